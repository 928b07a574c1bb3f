// The flamethrower's flame: a puff that drifts from the muzzle, slides
// along walls and burns everything around it.
#include <cmath>
#include <cstring>

#include "game/base/game_hooks.h"
#include "game/base/noise_kinds.h"
#include "game/base/temp_entity.h"
#include "game/combat/combat_local.h"
#include "game/combat/fire.h"
#include "game/combat/fire_lists.h"
#include "game/base/utils.h"

namespace {

// In units a second: Fire_FlameThink covers a tenth of this per step, so a puff at full speed
// moves 75 units at a time.
constexpr float FLAME_SPEED = 750.0f;
constexpr float FLAME_RANGE = 600.0f;
constexpr float FLAME_LIFETIME = 0.8f;
constexpr float FLAME_BURN_RADIUS = 128.0f;
constexpr Vector3 PUFF_MINS = {-16, -16, 0};
constexpr Vector3 PUFF_MAXS = {16, 16, 24};
constexpr Vector3 NOZZLE_MINS = {-2, -2, -4};
constexpr Vector3 NOZZLE_MAXS = {2, 2, 4};

// Game-wide: the last smoke the flame weapon raised from wood.
WoodSmokeMark weapon_smoke;

}  // namespace

// Replaces the shared mark with a fresh one, dropping the time and spot that earlier flames left
// in it.
void Fire_ClearSmokeTime() {
    weapon_smoke = WoodSmokeMark{};
}

// Raises dust where a trace ended on wood and notes the time and spot in the caller's mark. A puff
// is held back only when the last one is both under 0.5 seconds old and nearer than `spacing`.
// With a spacing of 32, a hit 20 units away after 0.3 seconds is skipped, while one 40 units away
// gets its puff.
void Fire_WoodSmoke(const TraceResult& tr, WoodSmokeMark& mark, float spacing) {
    // The word may stand anywhere in the surface name, but the match is case-sensitive.
    if (!tr.surface || !std::strstr(tr.surface->name, "wood")) {
        return;
    }
    if (mark.time > level.time) {
        mark.time = 0.0f;   // left over from an earlier level
    }
    // A time of 0 stands for no earlier puff, so the stored spot is not looked at then.
    if (mark.time > 0.0f && level.time - mark.time < 0.5f && Vec_Distance(tr.end, mark.spot) < spacing) {
        return;
    }
    mark.time = level.time;
    mark.spot = tr.end;
    // The puff sits 16 units off the surface and then 12 lower; on a level floor that leaves it 4
    // units above the ground.
    Vector3 at = V_MA(tr.end, 16.0f, tr.plane.normal);
    at[2] -= 12.0f;
    TE_Write(TE_DUST_PUFF, {at, 48, 0});
    g_engine.send_multicast(tr.end, MC_VISIBLE);
}

// Either burns at once, when the muzzle is too close to a wall, or sends off one puff that does
// its burning in Fire_FlameThink. `start` is output only: its old value is not read, and it
// receives the nozzle position unless the shooter is too deep in water to fire.
void Fire_Flame(Edict* shooter, Vector3& start, const Vector3& direction, int damage, int knockback, int cause) {
    if (shooter->water_level >= 2) {
        return;
    }
    Vector3 dir = direction;
    Vec_Normalize(dir);
    Vector3 angles;
    Vec_ToAngles(dir, angles);
    Vector3 right;
    Ang_ToVectors(angles, nullptr, &right, nullptr);

    Vector3 nozzle = shooter->s.origin;
    nozzle[2] += 32.5f;
    nozzle = V_MA(nozzle, 24.0f, dir);
    nozzle = V_MA(nozzle, 7.0f, right);
    nozzle[2] -= 5.5f;
    // Kept before the lift because the puff leaves from a lower point than the range trace. For a
    // level shot from height 0 this is 32.5 - 5.5 = 27, the trace runs at 35 and the puff starts
    // at 23.
    const Vector3 below_nozzle = nozzle;
    nozzle[2] += 8.0f;
    start = nozzle;

    const Vector3 far = V_MA(nozzle, FLAME_RANGE, dir);
    const TraceResult tr = g_engine.trace_box(nozzle, &NOZZLE_MINS, &NOZZLE_MAXS, far, shooter, MASK_WORLD);
    g_game_hooks.make_noise(shooter, nozzle, NOISE_GUNSHOT);

    constexpr int FLAGS = DAMAGE_NO_ARMOUR | DAMAGE_NO_KNOCKBACK;
    // FLAME_SPEED * 0.8 equals FLAME_RANGE, so the product is the free distance in units: a
    // fraction of 0.05 gives 30 and blows back, 0.06 gives 36 and does not. Characters skip this
    // branch.
    if (!G_IsCharacter(shooter) && (tr.start_solid || tr.fraction * FLAME_SPEED * 0.8f < 32.0f)) {
        // Point-blank against a wall: the flame blows back.
        if (tr.entity && tr.entity->damage_mode) {
            Combat_Damage(tr.entity, shooter, shooter, &dir, tr.end, &tr.plane.normal, damage, knockback, FLAGS,
                          cause);
        }
        Combat_Damage(shooter, shooter, shooter, &dir, tr.end, &tr.plane.normal, damage, knockback, FLAGS, cause);
        G_Sound(shooter, CHAN_BODY, "world/fire.wav");
        return;
    }

    Vector3 puff_start = below_nozzle;
    puff_start[2] -= 4.0f;
    puff_start = V_MA(puff_start, 3.0f, right);
    Edict* puff = ED_Alloc();
    puff->classname = "flame";
    puff->movetype = MOVETYPE_NONE;
    puff->solid = SOLID_NOT;
    puff->velocity = V_Scale(dir, FLAME_SPEED);
    puff->move_dir = dir;
    // The puff starts 0.14 seconds into its flight, 105 units out; tracing that first stretch
    // stops it at a wall instead of placing it beyond.
    const Vector3 first_step = V_MA(puff_start, 0.14f, puff->velocity);
    puff->s.origin =
        g_engine.trace_box(puff_start, &PUFF_MINS, &PUFF_MAXS, first_step, shooter, MASK_WORLD).end;
    puff->dmg = damage;
    puff->owner = shooter;
    puff->think = Fire_FlameThink;
    puff->next_think = level.time + 0.1f;
    // The end time is set once and checked before each move; with thinks 0.1 seconds apart the
    // puff burns around seven times.
    puff->timestamp = level.time + FLAME_LIFETIME;

    // A character with its enemy closer than 64 units deals 2 damage right away, without waiting
    // for the puff's first think.
    if (G_IsCharacter(shooter) && shooter->enemy &&
        Vec_Distance(shooter->enemy->s.origin, shooter->s.origin) < 64.0f) {
        const Vector3 zero = {0, 0, 0};
        Combat_Damage(shooter->enemy, shooter, shooter, &dir, shooter->s.origin, &zero, 2, knockback, FLAGS, cause);
    }
}

// One step of the puff: move for 0.1 seconds, turn off a solid surface, burn the surroundings and
// book the next step. Once the end time is reached it is freed without a last burn.
void Fire_FlameThink(Edict* self) {
    if (level.time >= self->timestamp) {
        ED_Free(self);
        return;
    }
    Vector3 dir = self->velocity;
    float remaining = Vec_Normalize(dir) * 0.1f;
    Vector3 from = self->s.origin;
    TraceResult tr{};
    // Through see-through surfaces 4 units at a time.
    for (int steps = 0; steps < 256; ++steps) {
        tr = g_engine.trace_box(from, &PUFF_MINS, &PUFF_MAXS, V_MA(from, remaining, dir), self->owner, MASK_WORLD);
        if (tr.fraction == 1.0f || !(tr.contents & CONTENTS_SHOOT_THROUGH)) {
            break;
        }
        remaining -= Vec_Distance(from, tr.end) + 4.0f;
        if (remaining <= 0.0f) {
            break;
        }
        from = V_MA(tr.end, 4.0f, dir);
    }
    // The loop can also end on a see-through surface with no distance left; the puff then just
    // stops there and must not bounce.
    if (tr.fraction < 1.0f && !(tr.contents & CONTENTS_SHOOT_THROUGH)) {
        const float into = Vec_Dot(self->velocity, tr.plane.normal);
        // A factor of 1 would leave only the slide along the wall; the extra half pushes the puff
        // off it. Head-on at 750, `into` is -750 and the puff leaves at 375, which the first hit
        // then halves to 187.5.
        self->velocity = V_MA(self->velocity, -into * 1.5f, tr.plane.normal);
        for (float& v : self->velocity) {
            if (std::fabs(v) < 0.1f) {
                v = 0.0f;
            }
        }
        // `count` remembers the first hit, so the speed is halved only once.
        if (!self->count) {
            self->count = 1;
            self->velocity = V_Scale(self->velocity, 0.5f);
        }
        // Four units of clearance keep the next trace from starting right against the surface.
        self->s.origin = V_MA(tr.end, 4.0f, tr.plane.normal);
        Fire_WoodSmoke(tr, weapon_smoke, 32.0f * (G_IsDeathmatch() ? 2.0f : 1.0f));
    } else {
        self->s.origin = tr.end;
    }
    const float splash = static_cast<float>(self->dmg) * (G_IsDeathmatch() ? 3.0f : 1.0f);
    Combat_RadiusDamage(self, self->owner, splash, nullptr, FLAME_BURN_RADIUS, MOD_BURNING);
    self->next_think = level.time + 0.1f;
}
