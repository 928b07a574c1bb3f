// A character in liquid: how deep it stands, its breath, lava and slime
// burns, and the splash in and out.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/combat/combat.h"
#include "game/services/character_services.h"
#include "shared/sound_channels.h"

namespace {

constexpr float WAIST_HEIGHT = 26.0f;
constexpr float HEAD_HEIGHT = 22.0f;
constexpr int SUBMERGED = 3;
constexpr float SWIMMER_BREATH = 9.0f;
constexpr float WALKER_BREATH = 12.0f;
constexpr int DROWN_MAX = 15;
constexpr float DROWN_INTERVAL = 1.0f;
constexpr int LAVA_DAMAGE = 10;
constexpr float LAVA_INTERVAL = 0.2f;
constexpr int SLIME_DAMAGE = 4;
constexpr float SLIME_INTERVAL = 1.0f;

// Entity 0, the world, stands as both inflictor and attacker, so no character is credited with the
// harm.
void Hurt(Edict* ent, int damage, int flags, int cause) {
    Combat_Damage(ent, &g_edicts[0], &g_edicts[0], nullptr, ent->s.origin, nullptr, damage, 0, flags, cause);
}

void Splash(Edict* ent, const char* sound) {
    g_engine.entity_sound(ent, CHAN_BODY, g_engine.register_sound(sound), 1.0f, 1.0f, 0.0f);
}

}  // namespace

// Samples three points going up from the feet and stops at the first dry one. With mins[2] at -24
// they lie at -23, +3 and +25 from the origin. water_type keeps the contents at the feet, while
// the return value is that of the last point sampled, which may be dry.
int Cast_CheckWaterLevel(Edict* ent) {
    Vector3 point = ent->s.origin;
    point[2] += ent->mins[2] + 1.0f;
    int contents = g_engine.contents_at_point(point);
    if (!(contents & CONTENTS_LIQUID)) {
        ent->water_level = 0;
        ent->water_type = 0;
        return contents;
    }
    ent->water_type = contents;
    ent->water_level = 1;
    point[2] += WAIST_HEIGHT;
    contents = g_engine.contents_at_point(point);
    if (!(contents & CONTENTS_LIQUID)) {
        return contents;
    }
    ent->water_level = 2;
    point[2] += HEAD_HEIGHT;
    contents = g_engine.contents_at_point(point);
    if (contents & CONTENTS_LIQUID) {
        ent->water_level = SUBMERGED;
    }
    return contents;
}

void Cast_WaterEffects(Edict* ent) {
    const bool swimmer = (ent->flags & FL_SWIM) != 0;
    if (ent->health > 0) {
        // A swimmer suffocates out of liquid, anyone else when the head sample is in it.
        const bool out_of_breath = swimmer ? ent->water_level == 0 : ent->water_level >= SUBMERGED;
        if (out_of_breath) {
            if (ent->air_until < level.time && ent->pain_debounce_until <= level.time) {
                // Damage grows by 2 for each full second past the deadline: 0.5 seconds over gives
                // 2, 3.2 gives 8, and 7 would give 16 but is held to 15.
                const int seconds = static_cast<int>(std::floor(level.time - ent->air_until));
                const int damage = std::min(2 * seconds + 2, DROWN_MAX);
                ent->pain_debounce_until = level.time + DROWN_INTERVAL;
                Hurt(ent, damage, DAMAGE_NO_ARMOUR, MOD_DROWNING);
                // The damage can end with the entity freed, so nothing more of it may be touched.
                if (!ent->in_use) {
                    return;
                }
            }
        } else if (swimmer) {
            ent->air_until = level.time + SWIMMER_BREATH;
        } else {
            ent->air_until = level.time + WALKER_BREATH;
        }
    }

    if (ent->water_level > 0) {
        if ((ent->water_type & CONTENTS_LAVA) && !(ent->flags & CAST_FL_LAVA_PROOF) &&
            ent->damage_debounce_until < level.time) {
            // Lava and slime share one timer. Damage scales with depth: at level 3 lava takes 30
            // every 0.2 seconds, slime 12 every second.
            ent->damage_debounce_until = level.time + LAVA_INTERVAL;
            Hurt(ent, LAVA_DAMAGE * ent->water_level, 0, MOD_LAVA);
        } else if ((ent->water_type & CONTENTS_SLIME) && !(ent->flags & CAST_FL_SLIME_PROOF) &&
                   ent->damage_debounce_until < level.time) {
            ent->damage_debounce_until = level.time + SLIME_INTERVAL;
            Hurt(ent, SLIME_DAMAGE * ent->water_level, 0, MOD_ACID);
        }
        if (!ent->in_use) {
            return;
        }
        if (!(ent->flags & CAST_FL_INWATER)) {
            if (ent->dead_state == DEAD_NO && (ent->water_type & (CONTENTS_SLIME | CONTENTS_WATER))) {
                Splash(ent, "actors/player/male/watr_in.wav");
            }
            // The flag makes entry a single event, so the splash is not repeated on each call.
            // Lava alone and dead bodies enter silently. Clearing the timer lets the next burn
            // come without waiting out an earlier interval.
            ent->flags |= CAST_FL_INWATER;
            ent->damage_debounce_until = 0.0f;
        }
    } else if (ent->flags & CAST_FL_INWATER) {
        // Reached once on leaving, since the flag that led here is cleared right after.
        Splash(ent, "actors/player/male/watr_out.wav");
        ent->flags &= ~CAST_FL_INWATER;
    }
}
