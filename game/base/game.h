// The game library's globals: the two copies of the engine's services, the
// entry table, the game, level and spawn records and the console variables
// the library reads.
#pragma once

#include "shared/cvar_record.h"
#include "shared/zone_tags.h"
#include "shared/game_api.h"
#include "game/base/records.h"
#include "game/base/limits.h"

// Working copy: every game call to the engine goes through it. Its print
// slots (0-3) hold the translating wrappers and its sound slots (4, 9) the
// caption hooks.
extern EngineServices g_engine;
// Untouched copy: used only by those wrappers and hooks.
extern EngineServices g_engine_raw;

extern GameExports g_exports;
extern Edict* g_edicts;             // == g_exports.edicts
extern GameLocals game;
extern LevelLocals level;
extern SpawnTemp spawn_temp;
extern SightingRecord* g_sighting_pool;   // SIGHTING_POOL_SIZE records
extern uint8_t* level_spare_block;  // 128 bytes, kept in level files only
constexpr int LEVEL_SPARE_BLOCK_SIZE = 128;

// Set once a player has begun in this level; cleared at every world spawn.
extern int g_game_begun;

// Object-bounds storage: filled by the engine, cleared by the game.
extern int32_t g_object_bounds_count;
extern ObjectBoundsSet* g_object_bounds_table[MAX_OBJECT_BOUNDS];

// Console variables registered by InitGame.
struct GameVariables {
    ConsoleVariable* gun_x;
    ConsoleVariable* gun_y;
    ConsoleVariable* gun_z;
    ConsoleVariable* sv_rollspeed;
    ConsoleVariable* sv_rollangle;
    ConsoleVariable* sv_maxvelocity;
    ConsoleVariable* sv_gravity;
    ConsoleVariable* dedicated;
    ConsoleVariable* cheats;
    ConsoleVariable* gamename;
    ConsoleVariable* gamedate;
    ConsoleVariable* maxclients;
    ConsoleVariable* deathmatch;
    ConsoleVariable* coop;
    ConsoleVariable* skill;
    ConsoleVariable* maxentities;
    ConsoleVariable* dmflags;
    ConsoleVariable* fraglimit;
    ConsoleVariable* timelimit;
    ConsoleVariable* cashlimit;
    ConsoleVariable* password;
    ConsoleVariable* filterban;
    ConsoleVariable* g_select_empty;
    ConsoleVariable* run_pitch;
    ConsoleVariable* run_roll;
    ConsoleVariable* bob_up;
    ConsoleVariable* bob_pitch;
    ConsoleVariable* bob_roll;
    ConsoleVariable* flood_msgs;
    ConsoleVariable* flood_persecond;
    ConsoleVariable* flood_waitdelay;
    ConsoleVariable* developer;
    ConsoleVariable* maxrate;
    ConsoleVariable* ai_debug_memory;
    ConsoleVariable* g_vehicle_test;
    ConsoleVariable* dm_locational_damage;
    ConsoleVariable* showlights;
    ConsoleVariable* r_directional_lighting;
    ConsoleVariable* cl_captions;
    ConsoleVariable* sv_runscale;
    ConsoleVariable* burn_enabled;
    ConsoleVariable* burn_size;
    ConsoleVariable* burn_intensity;
    ConsoleVariable* burn_r;
    ConsoleVariable* burn_g;
    ConsoleVariable* burn_b;
    ConsoleVariable* timescale;
    ConsoleVariable* teamplay;
    ConsoleVariable* g_cashspawndelay;
    ConsoleVariable* cl_parental_lock;
    ConsoleVariable* cl_parental_override;
    ConsoleVariable* dm_realmode;
    ConsoleVariable* g_mapcycle_file;
};
extern GameVariables gv;

// Limits of the entity array. The engine keeps one baseline per entity
// number, so the array never grows past MAX_EDICTS; it always has room for
// the world, the players, the corpse queue and the model-part boxes.

// The engine's game_error: an abort-game error that unwinds through the game.
[[noreturn]] void G_Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

inline int G_EntityNumber(const Edict* ent) { return static_cast<int>(ent - g_edicts); }
inline bool G_IsDeathmatch() { return gv.deathmatch && gv.deathmatch->value != 0.0f; }
