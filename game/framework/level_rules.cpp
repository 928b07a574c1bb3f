#include "game/framework/level_rules.h"

#include "game/framework/game.h"
#include "game/player/player_services.h"

void G_CheckDeathmatchRules() {}

void G_ExitLevel() {
    level.exit_intermission = 0;
    level.intermission_time = 0.0f;
    G_EndClientFrames();
    if (level.weapons_holstered) {
        // The first player gets back the weapon the level had holstered.
        level.weapons_holstered = 0;
        Player_ApplyHolster(&g_edicts[1]);
    }
}
