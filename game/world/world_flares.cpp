// Light flares: glow sprites the client draws at a light, published as
// configstring rows while the level spawns.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/base/game.h"
#include "game/services/world_services.h"
#include "game/world/world_testing.h"
#include "shared/config_strings.h"

namespace {

constexpr int MAX_LIGHT_FLARES = 127;
constexpr int FLARE_EXTRA_FLAG = 0x4;        // spawnflag that adds 2 to the flags
constexpr int DEFAULT_FLARE_SIZE = 24;
constexpr int LAST_FLARE_COLOUR = 5;
constexpr int NORMALISED_COLOUR = 1;         // this colour carries a direction, not a place
constexpr float ROW_LIMIT = 99999.0f;        // keeps every field, and so the row, short

int flare_count;

double RowNumber(float v) {
    return std::isfinite(v) ? static_cast<double>(std::clamp(v, -ROW_LIMIT, ROW_LIMIT)) : 0.0;
}

}  // namespace

void Light_ResetFlares() {
    flare_count = 0;
}

int Light_FlareCount() {
    return flare_count;
}

void Light_AddFlare(Edict* ent) {
    if (flare_count >= MAX_LIGHT_FLARES) {
        g_engine.debug_print("Too many light flares, num_flares == MAX_LIGHTFLARES\n");
        return;
    }
    if (ent->health == 0) {
        ent->health = DEFAULT_FLARE_SIZE;
    }
    if (ent->dmg < 0 || ent->dmg > LAST_FLARE_COLOUR) {
        g_engine.debug_print("Not a valid flare color 0,1,2,3,4,5 only\n");
        return;
    }
    const int flags = (ent->style & 0xff) + ((ent->spawnflags & FLARE_EXTRA_FLAG) ? 2 : 0);
    Vector3 position = ent->s.origin;
    if (ent->dmg == NORMALISED_COLOUR) {
        Vec_Normalize(position);
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%3i %1i %4.1f %4.1f %4.1f %3.0f", flags, ent->dmg, RowNumber(position[0]),
                  RowNumber(position[1]), RowNumber(position[2]), RowNumber(static_cast<float>(ent->health)));
    g_engine.set_config_string(CONFIG_FLARES + flare_count, text);
    ++flare_count;
}
