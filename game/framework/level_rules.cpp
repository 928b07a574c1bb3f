#include "game/framework/level_rules.h"

#include "game/framework/game.h"

void G_CheckDeathmatchRules() {}

void G_ExitLevel() {
    level.exit_intermission = 0;
    level.intermission_time = 0.0f;
    G_EndClientFrames();
}
