// The game's state records and the engine's services as the library keeps
// them: every floor of the library reads these, so they live on the lowest.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "shared/shared.h"
#include "game/base/game.h"
#include "game/base/team_cash.h"

EngineServices g_engine;
EngineServices g_engine_raw;
GameExports g_exports;
Edict* g_edicts;
GameLocals game;
LevelLocals level;
SpawnTemp spawn_temp;
SightingRecord* g_sighting_pool;
uint8_t* level_spare_block;
int32_t g_object_bounds_count;
ObjectBoundsSet* g_object_bounds_table[MAX_OBJECT_BOUNDS];
GameVariables gv;
// The cash match's banks and the flag of a begun game: the items and the
// captions read them, the world entities and the player code keep them.
TeamCash team_cash;
int g_game_begun;

[[noreturn]] void G_Error(const char* fmt, ...) {
    char text[MAX_FORMAT_CHARS];
    va_list ap;
    va_start(ap, fmt);
    if (std::vsnprintf(text, sizeof(text), fmt, ap) < 0) {
        text[0] = 0;
    }
    va_end(ap);
    g_engine.game_error("%s", text);
    // The service unwinds to the engine's recovery point and never returns.
    std::abort();
}
