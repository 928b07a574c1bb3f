/*
 * Reads the match settings from gv afresh at each call, keeping no copy.
 */
#include "game/base/match_rules.h"

#include "game/base/game.h"

bool Player_IsSet(const ConsoleVariable* v) {
    return v && v->value != 0.0f;
}

int G_IntegerOf(const ConsoleVariable* v) {
    // NaN alone is unequal to itself.
    if (!v || !(v->value == v->value)) {
        return 0;
    }
    // Clamped before the cast, which is undefined beyond int's range.
    if (v->value >= 1.0e9f) {
        return 1000000000;
    }
    if (v->value <= -1.0e9f) {
        return -1000000000;
    }
    return static_cast<int>(v->value);
}

bool Player_IsCoop() {
    // Deathmatch wins when both are set.
    return !G_IsDeathmatch() && Player_IsSet(gv.coop);
}

bool Player_IsTeamplay() {
    return Player_IsSet(gv.teamplay);
}

int Player_DmFlags() {
    return G_IntegerOf(gv.dmflags);
}
