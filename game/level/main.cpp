// The library's entry: GetGameAPI, start-up with the console variables the
// game registers, shut-down, and the accessors the engine reads.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/registry_room.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/text/captions.h"
#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/match_rules.h"
#include "game/items/items.h"
#include "game/level/install_hooks.h"
#include "game/level/save.h"
#include "game/base/server_commands.h"
#include "game/level/spawn.h"
#include "game/level/translate.h"
#include "game/services/player_services.h"
#include "shared/cvar_rows.h"


namespace {

// The shared routines of this library print through the engine.
void SharedPrint(const char* text) {
    // The text goes in as an argument rather than as the format, so a percent sign in it prints as
    // it is.
    g_engine.debug_print("%s", text);
}

constexpr int LATCH_SERVER = CVAR_SERVERINFO | CVAR_LATCHED;   // 20

// Each row gives a variable's name, default text, flags and the gv pointer to fill. A new variable
// needs a field in gv and a row here. The gamedate default is the day this source was compiled,
// not the day the program runs.
constexpr CvarRow VARIABLES[] = {
    {"gun_x", "0", 0, &gv.gun_x},
    {"gun_y", "0", 0, &gv.gun_y},
    {"gun_z", "0", 0, &gv.gun_z},
    {"sv_rollspeed", "200", 0, &gv.sv_rollspeed},
    {"sv_rollangle", "0", 0, &gv.sv_rollangle},
    {"sv_maxvelocity", "2000", 0, &gv.sv_maxvelocity},
    {"sv_gravity", "800", 0, &gv.sv_gravity},
    {"dedicated", "0", CVAR_WRITE_PROTECTED, &gv.dedicated},
    {"cheats", "0", LATCH_SERVER, &gv.cheats},
    {"gamename", "main", LATCH_SERVER, &gv.gamename},
    {"gamedate", __DATE__, LATCH_SERVER, &gv.gamedate},
    {"maxclients", "4", LATCH_SERVER, &gv.maxclients},
    {"deathmatch", "0", CVAR_LATCHED, &gv.deathmatch},
    {"coop", "0", CVAR_LATCHED, &gv.coop},
    {"skill", "1", CVAR_LATCHED, &gv.skill},
    {"maxentities", "2048", CVAR_LATCHED, &gv.maxentities},
    {"dmflags", "0", CVAR_ARCHIVE | CVAR_SERVERINFO, &gv.dmflags},
    {"fraglimit", "0", CVAR_SERVERINFO, &gv.fraglimit},
    {"timelimit", "0", CVAR_SERVERINFO, &gv.timelimit},
    {"cashlimit", "0", CVAR_SERVERINFO, &gv.cashlimit},
    {"password", "", CVAR_USERINFO, &gv.password},
    {"filterban", "1", 0, &gv.filterban},
    {"g_select_empty", "0", CVAR_ARCHIVE, &gv.g_select_empty},
    {"run_pitch", "0.002", 0, &gv.run_pitch},
    {"run_roll", "0.005", 0, &gv.run_roll},
    {"bob_up", "0.005", 0, &gv.bob_up},
    {"bob_pitch", "0.002", 0, &gv.bob_pitch},
    {"bob_roll", "0.002", 0, &gv.bob_roll},
    {"flood_msgs", "4", 0, &gv.flood_msgs},
    {"flood_persecond", "4", 0, &gv.flood_persecond},
    {"flood_waitdelay", "10", 0, &gv.flood_waitdelay},
    {"developer", "0", 0, &gv.developer},
    {"maxrate", "25000", CVAR_SERVERINFO, &gv.maxrate},
    {"ai_debug_memory", "0", 0, &gv.ai_debug_memory},
    {"g_vehicle_test", "0", CVAR_LATCHED, &gv.g_vehicle_test},
    {"dm_locational_damage", "0", CVAR_SERVERINFO, &gv.dm_locational_damage},
    {"showlights", "0", 0, &gv.showlights},
    {"r_directional_lighting", "1", CVAR_ARCHIVE, &gv.r_directional_lighting},
    {"cl_captions", "0", CVAR_ARCHIVE, &gv.cl_captions},
    {"sv_runscale", "1.0", 0, &gv.sv_runscale},
    {"burn_enabled", "0", 0, &gv.burn_enabled},
    {"burn_size", "48", 0, &gv.burn_size},
    {"burn_intensity", "0.03", 0, &gv.burn_intensity},
    {"burn_r", "1.0", 0, &gv.burn_r},
    {"burn_g", "1.0", 0, &gv.burn_g},
    {"burn_b", "1.0", 0, &gv.burn_b},
    {"timescale", "1.0", 0, &gv.timescale},
    {"teamplay", "0", LATCH_SERVER, &gv.teamplay},
    {"g_cashspawndelay", "5", CVAR_ARCHIVE | CVAR_LATCHED, &gv.g_cashspawndelay},
    {"cl_parental_lock", "0", CVAR_WRITE_PROTECTED, &gv.cl_parental_lock},
    {"cl_parental_override", "0", CVAR_WRITE_PROTECTED, &gv.cl_parental_override},
    {"dm_realmode", "0", LATCH_SERVER, &gv.dm_realmode},
    {"g_mapcycle_file", "", 0, &gv.g_mapcycle_file},
};

}  // namespace

// Builds both sides of the interface: the engine's services are copied in and adjusted, then the
// game's own table is filled and returned. The returned table is a global, so InitGame and
// ShutdownGame can go on changing its entity fields after the engine has the pointer.
GameExports* GetGameAPI(EngineServices* services) {
    Game_InstallHooks();
    g_engine = *services;
    // Keeps the engine's own functions, free of the replacements made to g_engine below.
    g_engine_raw = *services;
    // The replacements have to follow the copy, which would overwrite them.
    g_engine.broadcast_print = Trans_BroadcastPrint;
    g_engine.debug_print = Trans_DevPrint;
    g_engine.client_print = Trans_ClientPrint;
    g_engine.center_print = Trans_CentrePrint;
    // Runs after the four print replacements, so this call and the caption hooks receive a table
    // that already holds them.
    Registry_InstallCounting(&g_engine);
    Caption_InstallHooks(g_engine);
    // SharedPrint looks up g_engine.debug_print at each call, so shared messages take the same
    // path as the game's own.
    Shared_SetPrint(SharedPrint);

    // Zeroes the whole table, including the entity pointer and the counts, which stay empty until
    // InitGame sets them.
    g_exports = GameExports{};
    g_exports.api_version = GAME_API_VERSION;
    g_exports.init_game = InitGame;
    g_exports.shutdown_game = ShutdownGame;
    g_exports.spawn_map_entities = ED_LoadFromFile;
    g_exports.write_game = Save_WriteGame;
    g_exports.read_game = Save_ReadGame;
    g_exports.write_level = Save_WriteLevel;
    g_exports.read_level = ReadLevel;
    g_exports.client_connect = Player_Connect;
    g_exports.client_begin = Player_Begin;
    g_exports.client_userinfo_changed = Player_UserinfoChanged;
    g_exports.client_disconnect = Player_Disconnect;
    g_exports.client_command = Player_Command;
    g_exports.client_think = Player_Think;
    g_exports.run_frame = G_RunFrame;
    g_exports.server_command = G_ServerCommand;
    g_exports.object_bounds_count = G_GetSharedRecord;
    g_exports.object_bounds_table = G_GetObjectBoundsTable;
    g_exports.light_source_count = G_GetLightSourceCount;
    // Lets the engine step through the entity array without knowing the game's full Edict layout.
    g_exports.edict_size = static_cast<int32_t>(sizeof(Edict));
    return &g_exports;
}

void InitGame() {
    g_engine.debug_print("==== InitGame ====\n");

    // Has to come before the sizes below, which read gv.maxclients and gv.maxentities.
    Cvar_RegisterRows(VARIABLES, g_engine.cvar_get);

    // Wipes the whole record, so maxclients, maxentities and clients must be set after this line.
    game = GameLocals{};
    G_ClearAddressFilters();
    Item_SetCount();
    game.helpmessage1[0] = 0;
    game.helpmessage2[0] = 0;

    // The players first: the entity array must hold them, the corpse queue
    // and room for the level. The array never passes the engine's baselines.
    game.maxclients = std::clamp(G_IntegerOf(gv.maxclients), 1, MAX_GAME_CLIENTS);
    const int wanted_entities = G_IntegerOf(gv.maxentities);
    // The lower bound counts the world, the players, the corpse queue and some free slots; with 4
    // players that is 5 + BODY_QUEUE_SIZE + MIN_FREE_EDICTS. std::clamp needs its lower bound not
    // to exceed the upper, so a larger MAX_GAME_CLIENTS or queue must still fit in MAX_EDICTS.
    game.maxentities = std::clamp(wanted_entities, game.maxclients + 1 + BODY_QUEUE_SIZE + MIN_FREE_EDICTS, MAX_EDICTS);
    if (game.maxentities != wanted_entities) {
        g_engine.debug_print("maxentities %i is out of range, using %i\n", wanted_entities, game.maxentities);
    }

    // This block and the ones below carry ZONE_TAG_GAME, so they last across level changes and are
    // released together in ShutdownGame rather than one by one.
    g_edicts = static_cast<Edict*>(
        g_engine.tag_alloc(static_cast<int>(sizeof(Edict)) * game.maxentities, ZONE_TAG_GAME));
    // The engine reaches the entities through g_exports, so these two fields must change whenever
    // g_edicts or its size does.
    g_exports.edicts = g_edicts;
    g_exports.max_edicts = game.maxentities;

    g_sighting_pool = static_cast<SightingRecord*>(
        g_engine.tag_alloc(static_cast<int>(sizeof(SightingRecord)) * SIGHTING_POOL_SIZE, ZONE_TAG_GAME));
    level_spare_block = static_cast<uint8_t*>(g_engine.tag_alloc(LEVEL_SPARE_BLOCK_SIZE, ZONE_TAG_GAME));

    game.clients = static_cast<GameClient*>(
        g_engine.tag_alloc(static_cast<int>(sizeof(GameClient)) * game.maxclients, ZONE_TAG_GAME));
    // The world plus one slot per player, so 5 with 4 players. G_RunFrame loops up to this count,
    // and the player slots are inside it even while nobody is connected.
    g_exports.num_edicts = game.maxclients + 1;
}

// Releases what InitGame and the modules built up. The modules clean up first, while the tagged
// memory they may refer to still exists; then the level and game tags are freed, and finally the
// pointers into them are cleared.
void ShutdownGame() {
    // Printed before Trans_Shutdown, because debug_print was routed through Trans_DevPrint.
    g_engine.debug_print("==== ShutdownGame ====\n");
    NAV_FreeNodeSet(level.node_set);
    // The level record outlives this call, so the freed pointer must not stay in it.
    level.node_set = nullptr;
    Player_ClearLightPaint();
    Caption_Shutdown();
    EP_FreeJournal();
    Trans_Shutdown();
    g_engine.free_tag(ZONE_TAG_LEVEL);
    g_engine.free_tag(ZONE_TAG_GAME);
    g_engine.clear_object_bounds();
    // The tagged memory is gone, so each pointer into it is cleared on both the game's side and
    // the engine's. With num_edicts at 0 an entity loop has nothing to visit.
    g_edicts = nullptr;
    g_exports.edicts = nullptr;
    g_exports.num_edicts = 0;
    g_exports.max_edicts = 0;
    game.clients = nullptr;
    g_sighting_pool = nullptr;
    level_spare_block = nullptr;
}

int32_t* G_GetSharedRecord() {
    // Hands out the address rather than the value, so the holder of the pointer sees later changes
    // to the count.
    return &g_object_bounds_count;
}

ObjectBoundsSet** G_GetObjectBoundsTable() {
    return g_object_bounds_table;
}

int G_GetLightSourceCount() {
    // Returned by value, so the engine has to ask again after the count changes.
    return level.light_source_count;
}
