// Splash damage of explosions and flames, and setting things alight.
#include <cmath>
#include <string_view>

#include "game/base/game_hooks.h"
#include "game/base/ai_flags.h"
#include "game/combat/combat_local.h"
#include "game/base/utils.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {
// Hurts what stands around an inflictor, less the farther its centre lies from the inflictor's
// origin. Both entry points walk the entities in the radius, take the points from one linear
// falloff and ask for a clear path before hurting. Combat_RadiusDamage passes living characters
// and players caught by burning to BurnRule, which keeps its state in `onfire_frames`: zero and
// below is stored heat, above zero means alight. Combat_RadiusBurn skips that heat and damages the
// living directly with the burning cause.
constexpr int ONFIRE_IGNITES_BELOW = -20;

// The burning line a character says by gender and health.
VoiceLine* BurnLine(const Edict* ent, VoiceLine*& table) {
    // Health of 40 picks entry 6, 41 to 80 entry 7, and 81 upwards entry 8; the other table is
    // split at the same values. The table goes back to the caller, which needs it to turn the line
    // into an index.
    if (ent->gender == 2) {
        table = VOICE_FEMALE_PAIN;
        return &VOICE_FEMALE_PAIN[ent->health < 41 ? 6 : ent->health < 81 ? 7 : 8];
    }
    table = VOICE_MALE_PAIN;
    return &VOICE_MALE_PAIN[ent->health < 41 ? 10 : ent->health < 81 ? 11 : 12];
}

void SayBurnLine(Edict* ent, Edict* attacker) {
    VoiceLine* table = nullptr;
    const VoiceLine* line = BurnLine(ent, table);
    g_game_hooks.say_line(ent, attacker, table, static_cast<int>(line - table));
    // A talk time equal to the current time tells that a line was recorded in this very frame; its
    // sound then also goes out on the burn channel.
    if (ent->last_talk_time == level.time && ent->last_voice_line && ent->last_voice_line->sound) {
        G_Sound(ent, CHAN_BURN_VOICE, ent->last_voice_line->sound);
    }
}

// Flame splash on a living character or player: heat builds up until it
// ignites, then the fire is kept going.
void BurnRule(Edict* ent, Edict* inflictor, Edict* attacker, float points, float distance, float radius) {
    const bool deathmatch = G_IsDeathmatch();
    if (ent->onfire_frames < ONFIRE_IGNITES_BELOW) {
        ent->onfire_frames = 1;
        if (G_IsCharacter(ent)) {
            ent->aiflags &= ~AIFLAG_SILENT;
        }
        SayBurnLine(ent, attacker);
        ent->pain_debounce_until = level.time + 5.0f;
        if (G_IsCharacter(ent)) {
            ent->aiflags |= AIFLAG_SILENT;
        }
    } else if (ent->onfire_frames < 1) {
        // Only whole steps count, and they push the counter downwards. Outside deathmatch, a flame
        // at a quarter of its radius gives 3 * 0.75 = 2.25, so 2 a call: from 0 the eleventh call
        // reaches -22 and the twelfth ignites.
        const float heat = (deathmatch ? 1.0f : 3.0f) * (1.0f - distance / radius);
        ent->onfire_frames = static_cast<int8_t>(ent->onfire_frames - static_cast<int>(heat));
    }
    if (ent->onfire_frames < 1) {
        return;
    }
    ent->onfireent = G_IsCharacterOrClient(attacker) ? attacker : nullptr;
    // Ignition has just set the debounce five seconds ahead, so a fresh fire does not speak twice
    // in one call.
    if (deathmatch && ent->pain_debounce_until < level.time + 3.0f) {
        SayBurnLine(ent, attacker);
    }
    ent->onfire_frames = ent->client ? 25 : 50;
    if (ent->client && deathmatch) {
        ent->onfire_frames = 10;
        Combat_Damage(ent, inflictor, attacker, nullptr, ent->s.origin, nullptr, static_cast<int>(points), 0,
                      DAMAGE_RADIUS, MOD_BURNING);
    }
    if (ent->catch_fire) {
        ent->catch_fire(ent, attacker);
    }
    if (!ent->client) {
        ent->s.light_flags &= ~ELF_LIT;
    }
}

float SplashPoints(const Edict* inflictor, const Edict* ent, float damage, float radius, float& distance) {
    // With damage 120 and radius 200, a centre 50 units away takes 120 * 0.75 = 90. A centre
    // beyond the radius gives a negative result, which both callers drop.
    distance = Vec_Distance(inflictor->s.origin, V_Centre(ent));
    return damage * (1.0f - distance / radius);
}

}  // namespace

void Combat_RadiusDamage(Edict* inflictor, Edict* attacker, float damage, Edict* ignore, float radius, int cause) {
    // The falloff divides by the radius, so zero and negative values must stop here; written this
    // way the test also stops a NaN.
    if (!(radius > 0.0f)) {
        return;
    }
    const Vector3 origin = inflictor->s.origin;
    for (Edict* ent = G_FindInRadius(nullptr, origin, radius); ent; ent = G_FindInRadius(ent, origin, radius)) {
        if (ent == ignore || !ent->damage_mode) {
            continue;
        }
        float distance = 0.0f;
        float points = SplashPoints(inflictor, ent, damage, radius, distance);
        if (cause == MOD_BURNING && ent == attacker) {
            continue;
        }
        // A grenade thrown by a character does half damage to other characters and to its thrower,
        // but full damage to players.
        if (G_IsCharacter(ent) && inflictor->classname && std::string_view(inflictor->classname) == "grenade" &&
            G_IsCharacter(inflictor->owner)) {
            points *= 0.5f;
        }
        if (points <= 0.0f || !Combat_CanDamage(ent, inflictor)) {
            continue;
        }
        const Vector3 dir = V_Sub(ent->s.origin, origin);
        if (cause == MOD_BURNING && G_IsCharacterOrClient(ent) && ent->health > 0) {
            BurnRule(ent, inflictor, attacker, points, distance, radius);
            continue;
        }
        const Vector3 zero = {0, 0, 0};
        Combat_Damage(ent, inflictor, attacker, &dir, origin, &zero, static_cast<int>(points),
                      static_cast<int>(points), DAMAGE_RADIUS, cause);
    }
}

void Combat_RadiusBurn(Edict* inflictor, Edict* attacker, float damage, Edict* ignore, float radius) {
    if (!(radius > 0.0f)) {
        return;
    }
    const Vector3 origin = inflictor->s.origin;
    for (Edict* ent = G_FindInRadius(nullptr, origin, radius); ent; ent = G_FindInRadius(ent, origin, radius)) {
        if (ent == ignore || !ent->damage_mode) {
            continue;
        }
        float distance = 0.0f;
        const float points = SplashPoints(inflictor, ent, damage, radius, distance);
        if (points <= 0.0f || ent->health <= 0 || !G_IsCharacterOrClient(ent) || !Combat_CanDamage(ent, inflictor)) {
            continue;
        }
        const Vector3 zero = {0, 0, 0};
        // The zero direction and normal give the burn no heading, and the victim's own origin
        // serves as the point of the hit.
        Combat_Damage(ent, inflictor, attacker, &zero, ent->s.origin, &zero, static_cast<int>(points),
                      static_cast<int>(points), 0, MOD_BURNING);
    }
}
