// The end of a player's game frame: what the client is shown and hears of
// the player's own body. The view's roll, bob, kicks and falls, the damage
// feedback, the screen blend, water, drowning, lava and slime, footsteps,
// effects, the looping weapon sound, the status values and the animation
// frame of the player model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "game/base/temp_entity.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/player_view_local.h"
#include "shared/entity_effects.h"
#include "shared/message_kinds.h"
#include "shared/dm_flags.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/stat_slots.h"
#include "shared/render_flags.h"
#include "shared/entity_events.h"

namespace {

constexpr float INTERMISSION_FOV = 90.0f;
constexpr float VEHICLE_FOV = 105.0f;
constexpr float VIEW_OFFSET_LOW = -22.0f;
constexpr float VIEW_OFFSET_HIGH = 50.0f;
constexpr float VIEW_OFFSET_SIDE = 14.0f;
// The 0x8000 bit is also FL_THRUSTER, so a player with the thruster passes VehicleTest as well and
// takes the vehicle branches in Player_EndServerFrame, Falling's skip included.
constexpr uint32_t FL_VEHICLE_TESTS = 0x2000 | 0x4000 | 0x8000;
constexpr uint32_t FL_THRUSTER = 0x8000;
constexpr uint32_t FL_IN_WATER = 0x8;
constexpr int SURFACE_MARK_RIPPLE = 2;
constexpr float RIPPLE_INTERVAL = 0.75f;
constexpr int DEATH_DROWNING = 17;
constexpr int DEATH_SLIME = 18;
constexpr int DEATH_LAVA = 19;
constexpr int DEATH_FALLING = 22;
constexpr int ANIM_PRIORITY_DEATH = 6;
constexpr int ANIM_PRIORITY_JUMP = 3;
constexpr int ANIM_PRIORITY_LAND = 2;
constexpr int ANIM_PRIORITY_MOVE = 1;
constexpr int ANIM_PRIORITY_STAND_ATTACK = 0;
constexpr int HELP_FLASH_NEW = 255;
// The climbing frames 222 to 229 lie directly after the jump frames 215 to 221 that
// Player_AnimationRange hands out. Climb tells by this range whether climbing is already under
// way.
constexpr int CLIMB_FIRST = 222;
constexpr int CLIMB_LAST = 229;
constexpr float LADDER_STEP_INTERVAL = 0.2f;

// The per-frame values of the player being finished.
struct FrameValues {
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    float xyspeed;
    float bob_move;
    int bob_cycle;
    float bob_fraction;
};
// One record is shared by all players, so it holds values for one player at a time.
// Player_EndServerFrame fills the vectors first and the speed and bob later; a helper that reads a
// field must run after that field is set.
FrameValues fv;

// A console variable that was not registered counts as 0, which switches its effect off instead of
// reading through a null pointer.
float CvarValue(const ConsoleVariable* v) {
    return v ? v->value : 0.0f;
}

bool VehicleTest(const Edict* ent) {
    return (ent->flags & FL_VEHICLE_TESTS) != 0;
}

// The five power-up timers (end frames), in the order their tints are tried.
int FramesLeft(const GameClient* client, int n) {
    // Indices 0 to 3 live in damage_timers and the last one in powerup_timer. The timers hold the
    // frame number at which they end: a timer of 500 at frame 470 gives 30, and zero or less means
    // it has run out.
    const float timer = n < 4 ? client->damage_timers[n] : client->powerup_timer;
    return static_cast<int>(timer) - level.framenum;
}

bool Invulnerable(const GameClient* client) {
    return FramesLeft(client, POWERUP_INVULNERABLE) > 0;
}

bool SuitRunning(const GameClient* client) {
    return FramesLeft(client, POWERUP_SUIT) > 0;
}

// A power-up shows while more than 30 frames remain, then blinks.
bool PowerupShows(int left) {
    // Bit 4 gives the blink: 30 to 28 show, 27 to 24 are hidden, 23 to 20 show, and so on. The
    // last three frames, 3 to 1, are hidden.
    return left > 30 || (left > 0 && (left & 4));
}

void PlaySound(Edict* ent, int channel, const char* name) {
    g_engine.entity_sound(ent, channel, g_engine.register_sound(name), 1.0f, ATTN_NORM, 0.0f);
}

// Finds the liquid's surface by tracing from 128 units above the player down to his origin. What
// the trace meets selects the splash colour and the spot where ripples are laid.
void Splash(Edict* ent) {
    Vector3 start = ent->s.origin;
    start[2] += 128.0f;
    const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, ent->s.origin, ent, MASK_SPLASH);
    int colour = 2;
    if (tr.contents & CONTENTS_SLIME) {
        colour = 4;
    } else if (tr.contents & CONTENTS_LAVA) {
        colour = 5;
    }
    // The texture name is tested last, so it overrides a colour already chosen from the contents.
    // It also keeps ripples away, since they need colour 2.
    if (tr.surface && std::strcmp(tr.surface->name, "*brwater") == 0) {
        colour = 3;
    }
    TE_Write(TE_SPLASH, {8, tr.end, tr.plane.normal, colour});
    g_engine.send_multicast(tr.end, MC_VISIBLE);

    GameClient* client = ent->client;
    if (client->ripple_time > level.time) {
        client->ripple_time = 0.0f;   // left over from an earlier level
    }
    // A ripple_time of 0 means no ripple has been made yet and lets the first one through at once.
    // After that, bobbing in and out of the water leaves new marks no sooner than 0.75 s apart.
    if (colour == 2 && (client->ripple_time == 0.0f || level.time >= client->ripple_time + RIPPLE_INTERVAL)) {
        client->ripple_time = level.time;
        for (const int size : {8, 32, 16}) {
            G_SpawnSurfaceMark(SURFACE_MARK_RIPPLE, size, size, tr.entity, tr.end, tr.plane.normal);
        }
    }
}

// Deals damage that no player caused: entity 0 fills both entity arguments after the victim, the
// direction is straight up, the point is the player's origin and the knockback argument is 0.
void Damage(Edict* ent, int amount, int flags, int cause) {
    const Vector3 up = {0.0f, 0.0f, 1.0f};
    Combat_Damage(ent, &g_edicts[0], &g_edicts[0], &up, ent->s.origin, nullptr, amount, 0, flags, cause);
}

// ---------------------------------------------------------------------------

void WorldEffects(Edict* ent) {
    // Entry, exit, diving and surfacing are found by comparing this frame's water level with the
    // one kept in old_water_level. Drowning and burning follow from the present level alone.
    GameClient* client = ent->client;
    // Leaving here keeps old_water_level as it was, so the first frame after noclip is compared
    // with the level from before it. The air is refilled so that no drowning is pending then.
    if (ent->movetype == MOVETYPE_NOCLIP) {
        ent->air_until = level.time + 12.0f;
        return;
    }
    const int level_now = ent->water_level;
    const int level_before = client->old_water_level;
    client->old_water_level = level_now;
    const bool lava = (ent->water_type & CONTENTS_LAVA) != 0;
    const bool slime = (ent->water_type & CONTENTS_SLIME) != 0;

    if (!level_before && level_now) {
        Player_MakeNoise(ent, ent->s.origin, NOISE_IMPACT);
        PlaySound(ent, CHAN_BODY, lava ? "actors/player/lava_in.wav" : "actors/player/male/watr_in.wav");
        ent->flags |= FL_IN_WATER;
        ent->damage_debounce_until = level.time - 1.0f;
    }
    if (level_before && !level_now) {
        Player_MakeNoise(ent, ent->s.origin, NOISE_IMPACT);
        PlaySound(ent, CHAN_BODY, "actors/player/male/watr_out.wav");
        ent->flags &= ~FL_IN_WATER;
    }
    // Level 3 is the only one at which air runs out. A jump straight from 0 to 3 passes both this
    // test and the entry test above in the same frame.
    if (level_before != 3 && level_now == 3) {
        PlaySound(ent, CHAN_BODY, "actors/player/male/watr_un.wav");
        Splash(ent);
    }
    if (level_before == 3 && level_now != 3) {
        // Air was last set to 12 s in the final frame before the dive. Dive at 100 and air_until
        // is 112: surfacing at 100.5 is silent, at 105 it gives the light gasp, and at 113 the
        // desperate one, which also makes noise.
        if (ent->air_until < level.time) {
            PlaySound(ent, CHAN_VOICE, "*gasp1.wav");
            Player_MakeNoise(ent, ent->s.origin, NOISE_IMPACT);
        } else if (ent->air_until < level.time + 11.0f) {
            PlaySound(ent, CHAN_VOICE, "*gasp2.wav");
        }
        Splash(ent);
    }

    if (level_now == 3) {
        const bool breather = FramesLeft(client, POWERUP_REBREATHER) > 0 || SuitRunning(client);
        if (breather) {
            // Renewing the air in every frame means that the player still has 10 s to reach the
            // surface once the breather or suit runs out.
            ent->air_until = level.time + 10.0f;
            const int left = std::max(FramesLeft(client, POWERUP_REBREATHER), FramesLeft(client, POWERUP_SUIT));
            // The longer of the two timers is used, so having both running still gives one breath
            // every 25 frames. Each breath makes a noise and flips breather_sound.
            if (left % 25 == 0) {
                client->breather_sound ^= 1;
                Player_MakeNoise(ent, ent->s.origin, NOISE_IMPACT);
            }
        }
        // All three tests matter: the air must be gone, a second must have passed since the last
        // drowning damage, and a dead player is left alone.
        if (ent->air_until < level.time && client->next_drown_time < level.time && ent->health > 0) {
            client->next_drown_time = level.time + 1.0f;
            // The first second without air costs 2, each further one 2 more,
            // up to 15; the next second's cost is kept in dmg.
            const int amount = std::clamp(ent->dmg, 2, 15);
            // From a start of 2 the costs run 2, 4, 6, 8, 10, 12, 14 and then stay at 15, because
            // 14 + 2 is cut back. The clamp above also covers a dmg that some other use left out
            // of range.
            ent->dmg = std::min(amount + 2, 15);
            if (ent->health <= amount) {
                PlaySound(ent, CHAN_VOICE, "actors/player/male/drown1.wav");
            } else {
                PlaySound(ent, CHAN_VOICE, (Com_Random15() & 1) ? "*gurp1.wav" : "*gurp2.wav");
            }
            // DamageFeedback plays a pain sound only when the time is strictly later than this
            // value. Setting it to the current time mutes that sound for this frame, so it cannot
            // replace the gurgle on the same channel.
            ent->pain_debounce_until = level.time;
            Damage(ent, amount, DAMAGE_NO_ARMOUR, DEATH_DROWNING);
        }
    } else {
        // Any frame with the water level below 3 restores the full 12 s of air and puts the
        // drowning cost back to its first step.
        ent->air_until = level.time + 12.0f;
        ent->dmg = 2;
    }

    if (level_now > 0 && (lava || slime)) {
        if (lava) {
            // The burn sound shares the pain timer with DamageFeedback, so it also holds back
            // ordinary pain sounds for the next second. It affects sound only; the damage below is
            // dealt in every frame.
            if (ent->health > 0 && ent->pain_debounce_until <= level.time && !Invulnerable(client)) {
                PlaySound(ent, CHAN_VOICE, (Com_Random15() & 1) ? "actors/player/burn1.wav" : "actors/player/burn2.wav");
                ent->pain_debounce_until = level.time + 1.0f;
            }
            // The damage grows with depth: wading at level 1 costs 3 a frame and full immersion 9,
            // or 1 and 3 with the suit. Against slime the suit helps completely, not just in part.
            Damage(ent, (SuitRunning(client) ? 1 : 3) * level_now, 0, DEATH_LAVA);
        }
        if (slime && !SuitRunning(client)) {
            Damage(ent, level_now, 0, DEATH_SLIME);
        }
    }
}

// Turns the damage counters gathered since the last feedback into a status flash, a pain sound, a
// screen tint and a view kick, then clears them so that the same hit is not shown twice.
void DamageFeedback(Edict* ent) {
    GameClient* client = ent->client;
    int16_t& flash = client->ps.stats[STAT_DAMAGE_FLASH];
    flash = 0;
    if (client->damage_blood || client->damage_fire) {
        flash |= 1;
    }
    // Bit 2 stands for hits taken by armour and stays off under god mode or invulnerability. Bit
    // 1, for blood or fire, has no such test.
    if (client->damage_armour && !(ent->flags & FL_GODMODE) && !Invulnerable(client)) {
        flash |= 2;
    }
    const int total = client->damage_armour + client->damage_power_armour + client->damage_blood + client->damage_fire;
    // This return also protects the division by total in the tint below.
    if (total == 0) {
        return;
    }
    // Raising the sum to 10 affects only the strength of the tint and the kick, so that a scratch
    // is still felt. The colour shares keep using the true total.
    const int count = std::max(total, 10);

    if (level.time > ent->pain_debounce_until && !(ent->flags & FL_GODMODE) && !Invulnerable(client)) {
        ent->pain_debounce_until = level.time + 0.7f;
        char sound[32];
        std::snprintf(sound, sizeof(sound), "*pain%i_%i.wav", Player_PainLevel(ent->health), 1 + (Com_Random15() & 1));
        PlaySound(ent, CHAN_VOICE, sound);
    }

    // A new hit adds to what is left of the last one: 0.1 left plus 30 points gives 0.4. The
    // result is held between 0.2 and 0.6, and ScreenBlend wears it down frame by frame.
    client->damage_alpha = std::clamp(std::max(client->damage_alpha, 0.0f) + count * 0.01f, 0.2f, 0.6f);
    Vector3 blend = {0.0f, 0.0f, 0.0f};
    // Mixes the colours by each part's share of the damage. With 30 blood and 10 armour, red
    // weighs 0.75 and white 0.25, which gives (1.0, 0.25, 0.25).
    const auto add = [&](int part, float r, float g, float b) {
        const float share = static_cast<float>(part) / static_cast<float>(total);
        blend[0] += r * share;
        blend[1] += g * share;
        blend[2] += b * share;
    };
    add(client->damage_power_armour, 0.0f, 1.0f, 0.0f);
    add(client->damage_armour, 1.0f, 1.0f, 1.0f);
    add(client->damage_blood, 1.0f, 0.0f, 0.0f);
    add(client->damage_fire, 0.9f, 0.6f, 0.0f);
    client->damage_blend = blend;
    // Fire ignores the 0.6 limit. This must come after the clamp, or the tint would be cut back.
    if (client->damage_fire) {
        client->damage_alpha = 1.0f;
    }

    const int knockback = client->damage_knockback;
    if (knockback && ent->health > 0) {
        // The kick is the knockback in percent of the remaining health, at least half the damage
        // count and at most 50. Knockback 20 with 30 damage gives 20 at health 100 but 40 at
        // health 50, so a weak player is shaken harder.
        const float kick = std::min(std::max(std::abs(knockback) * 100.0f / static_cast<float>(std::max(ent->health, 1)),
                                             count * 0.5f),
                                    50.0f);
        Vector3 v = {client->damage_from[0] - ent->s.origin[0], client->damage_from[1] - ent->s.origin[1],
                     client->damage_from[2] - ent->s.origin[2]};
        Vec_Normalize(v);
        // The direction to the damage is split over the view axes: a hit from the side rolls the
        // view, one from the front or back pitches it. With the 0.3 factor, neither angle exceeds
        // 15 degrees. ViewOffset fades both out until kick_end.
        client->kick_roll = Vec_Dot(v, fv.right) * kick * 0.3f;
        client->kick_pitch = -Vec_Dot(v, fv.forward) * kick * 0.3f;
        client->kick_end = level.time + 0.5f;
    }

    client->damage_power_armour = 0;
    client->damage_armour = 0;
    client->damage_blood = 0;
    client->damage_fire = 0;
    client->damage_knockback = 0;
}

void ViewOffset(Edict* ent) {
    GameClient* client = ent->client;
    // A dead player gets a fixed tilted view turned to killer_yaw. The early return keeps bob,
    // kicks and the fall dip out of it.
    if (ent->dead_state != DEAD_NO || ent->health <= 0) {
        client->ps.kick_angles = {0.0f, 0.0f, 0.0f};
        client->ps.view_angles = {-15.0f, client->killer_yaw, 40.0f};
        client->ps.view_offset = {0.0f, 0.0f, std::clamp(static_cast<float>(ent->view_height), VIEW_OFFSET_LOW,
                                                         VIEW_OFFSET_HIGH)};
        return;
    }
    Vector3 angles = client->kick_angles;
    // Goes from 1 to 0 over the half second that DamageFeedback sets. Once it is past, the stored
    // kicks are cleared as well.
    float r = 2.0f * (client->kick_end - level.time);
    if (r < 0.0f) {
        r = 0.0f;
        client->kick_pitch = 0.0f;
        client->kick_roll = 0.0f;
    }
    angles[PITCH] += client->kick_pitch * r;
    angles[ROLL] += client->kick_roll * r;

    // Goes from 1 to 0 over the 0.3 s set by Player_FallFeedback. A fall_value of 20 first adds 20
    // degrees of pitch and lowers the eye by 8 units further down.
    const float fall = std::max((client->fall_time - level.time) / 0.3f, 0.0f);
    angles[PITCH] += client->fall_value * fall;

    angles[PITCH] += CvarValue(gv.run_pitch) * Vec_Dot(ent->velocity, fv.forward);
    angles[ROLL] += CvarValue(gv.run_roll) * Vec_Dot(ent->velocity, fv.right);

    const bool crouched = (client->ps.move.move_flags & MOVE_CROUCHED) != 0;
    float delta = fv.bob_fraction * fv.xyspeed * CvarValue(gv.bob_pitch);
    angles[PITCH] += crouched ? delta * 6.0f : delta;
    delta = fv.bob_fraction * fv.xyspeed * CvarValue(gv.bob_roll);
    if (crouched) {
        delta *= 6.0f;
    }
    // bob_fraction is never negative, so the sign comes from the step count: odd cycles roll to
    // the other side, which makes the view sway left and right with alternate steps.
    if (fv.bob_cycle & 1) {
        delta = -delta;
    }
    angles[ROLL] += delta;
    client->ps.kick_angles = angles;

    Vector3 v = {0.0f, 0.0f, static_cast<float>(ent->view_height)};
    v[2] -= client->fall_value * fall * 0.4f;
    v[2] += std::min(fv.bob_fraction * fv.xyspeed * CvarValue(gv.bob_up), 6.0f);
    v[0] = std::clamp(v[0], -VIEW_OFFSET_SIDE, VIEW_OFFSET_SIDE);
    v[1] = std::clamp(v[1], -VIEW_OFFSET_SIDE, VIEW_OFFSET_SIDE);
    v[2] = std::clamp(v[2], VIEW_OFFSET_LOW, VIEW_OFFSET_HIGH);
    client->ps.view_offset = v;
}

void GunOffset(Edict* ent) {
    GameClient* client = ent->client;
    // The weapon sways with the same bob as the view. At speed 300 and a full bob fraction of 1
    // this gives 1.5 degrees of pitch and roll and 3 of yaw; yaw and roll change sides on odd
    // cycles, pitch does not.
    const float swing = fv.xyspeed * fv.bob_fraction;
    float roll = swing * 0.005f;
    float yaw = swing * 0.01f;
    if (fv.bob_cycle & 1) {
        roll = -roll;
        yaw = -yaw;
    }
    client->ps.weapon_angles = {swing * 0.005f, yaw, roll};
    Vector3 offset;
    for (int i = 0; i < 3; ++i) {
        offset[i] = fv.forward[i] * CvarValue(gv.gun_y) + fv.right[i] * CvarValue(gv.gun_x) -
                    fv.up[i] * CvarValue(gv.gun_z);
    }
    client->ps.weapon_offset = offset;
    (void)ent;
}

void Falling(Edict* ent) {
    GameClient* client = ent->client;
    if (ent->movetype == MOVETYPE_NOCLIP) {
        return;
    }
    float delta;
    // Catches a fall that was slowed without landing; here the whole earlier falling speed counts.
    // On the ground it is the change in speed that counts, and in free fall nothing does.
    if (client->old_velocity[2] < 0.0f && ent->velocity[2] > client->old_velocity[2] && !ent->groundentity) {
        delta = client->old_velocity[2];
    } else {
        if (!ent->groundentity) {
            return;
        }
        delta = ent->velocity[2] - client->old_velocity[2];
    }
    if (G_IsDeathmatch()) {
        delta *= 0.9f;
    }
    // The square makes hard landings count far more. Stopping from 600 gives 36, which hurts; in
    // deathmatch 600 becomes 540 and gives 29.16, which stays under the damage limit of 30.
    Player_FallFeedback(ent, delta * delta * 0.0001f);
}

void ScreenBlend(Edict* ent) {
    GameClient* client = ent->client;
    float* blend = client->ps.blend;
    blend[0] = blend[1] = blend[2] = blend[3] = 0.0f;

    // The liquid is tested at the eye, not at the feet, so view_offset must be set before this
    // runs. Otherwise the tint would lag behind crouching or the fall dip.
    const Vector3 eye = {ent->s.origin[0] + client->ps.view_offset[0], ent->s.origin[1] + client->ps.view_offset[1],
                         ent->s.origin[2] + client->ps.view_offset[2]};
    const int contents = g_engine.contents_at_point(eye);
    if (contents & CONTENTS_LIQUID) {
        client->ps.render_flags |= VRF_UNDERWATER;
    } else {
        client->ps.render_flags &= ~VRF_UNDERWATER;
    }
    if (contents & (CONTENTS_SOLID | CONTENTS_LAVA)) {
        Player_AddBlend(1.0f, 0.3f, 0.0f, 0.6f, blend);
    } else if (contents & CONTENTS_SLIME) {
        Player_AddBlend(0.0f, 0.1f, 0.05f, 0.6f, blend);
    } else if (contents & CONTENTS_WATER) {
        Player_AddBlend(0.03f, 0.04f, 0.03f, 0.4f, blend);
    }

    struct Tint {
        float r, g, b, a;
        const char* warning;
    };
    // The rows must stay in the order of the indices that FramesLeft takes, because the same n
    // selects both the timer and the tint.
    static constexpr Tint TINTS[POWERUP_COUNT] = {
        {0.0f, 0.0f, 1.0f, 0.08f, "items/damage2.wav"},  {1.0f, 0.2f, 0.5f, 0.08f, "items/quadfire2.wav"},
        {1.0f, 1.0f, 0.0f, 0.08f, "items/protect2.wav"}, {0.0f, 1.0f, 0.0f, 0.08f, "items/airout.wav"},
        {0.4f, 1.0f, 0.4f, 0.04f, "items/airout.wav"},
    };
    for (int n = 0; n < POWERUP_COUNT; ++n) {
        const int left = FramesLeft(client, n);
        if (left <= 0) {
            continue;
        }
        // An exact match plays the warning once, at the moment the blinking of PowerupShows
        // begins.
        if (left == 30) {
            PlaySound(ent, CHAN_ITEM, TINTS[n].warning);
        }
        if (PowerupShows(left)) {
            Player_AddBlend(TINTS[n].r, TINTS[n].g, TINTS[n].b, TINTS[n].a, blend);
        }
        // The first running power-up ends the search, even in a blink's hidden phase. One later in
        // the table gets neither tint nor warning sound while an earlier one runs.
        break;
    }

    if (level.fade[0] > level.time) {
        const float length = level.fade[1] > 0.0f ? level.fade[1] : 1.0f;
        // fade[0] is the end time and fade[1] the length. With 0.5 s left of a 2 s fade, part is
        // 0.25: a fade-out is then 0.75 black and a fade-in 0.25.
        const float part = std::clamp((level.fade[0] - level.time) / length, 0.0f, 1.0f);
        Player_AddBlend(0.0f, 0.0f, 0.0f, level.fade_out ? 1.0f - part : part, blend);
    } else if (level.fade_out) {
        Player_AddBlend(0.0f, 0.0f, 0.0f, 1.0f, blend);
    }

    if (client->damage_alpha > 0.0f) {
        Player_AddBlend(client->damage_blend[0], client->damage_blend[1], client->damage_blend[2], client->damage_alpha,
                        blend);
    }
    if (client->pickup_flash > 0.0f) {
        Player_AddBlend(0.85f, 0.7f, 0.3f, client->pickup_flash, blend);
    }
    // The tints wear off by a fixed step per call: 0.6 of damage is gone after 10 calls and fire's
    // 1.0 after 17. They are lowered after being drawn, so a new hit shows at full strength once.
    client->damage_alpha = std::max(client->damage_alpha - 0.06f, 0.0f);
    client->pickup_flash = std::max(client->pickup_flash - 0.1f, 0.0f);
}

void Events(Edict* ent) {
    // An event already set this frame, such as one from a fall, has priority, because the entity
    // holds a single event.
    if (ent->s.event || !ent->groundentity || fv.xyspeed <= 270.0f || VehicleTest(ent)) {
        return;
    }
    GameClient* client = ent->client;
    // A step sounds in the last frame before the bob enters a new cycle. At a bob_move of 0.25, a
    // time of 1.75 would reach 2.0 next, so the foot comes down now, once every four frames.
    if (static_cast<int>(client->bob_time + fv.bob_move) == fv.bob_cycle) {
        return;
    }
    const int kind = ent->ground_footstep;
    if (kind == FOOTSTEP_WATER) {
        if (fv.bob_cycle & 1) {
            ent->s.event = EVENT_WATER_FOOTSTEP;
        }
        return;
    }
    ent->s.event = EVENT_FOOTSTEP + kind;
}

void Effects(Edict* ent) {
    GameClient* client = ent->client;
    // Both fields are rebuilt from nothing in each call, so an effect ends by itself once its
    // condition no longer holds.
    ent->s.effects = 0;
    ent->s.render_flags = 0;
    if (ent->onfire_frames > 0) {
        ent->s.effects |= EF_FIRE_COLUMN;
        // A living player's count is not lowered here; on a dead one this line makes the fire burn
        // out.
        if (ent->health <= 0) {
            --ent->onfire_frames;
        }
    }
    if (ent->health > 0) {
        if (ent->flags & FL_POWER_ARMOR) {
            const int kind = Item_PowerArmourType(ent);
            if (kind == 1) {
                ent->s.effects |= EF_OVERLAY;
            } else if (kind == 2) {
                ent->s.effects |= EF_SHELL;
                ent->s.render_flags |= ERF_SHELL_GREEN;
            }
        }
        if (PowerupShows(FramesLeft(client, POWERUP_QUAD)) || PowerupShows(FramesLeft(client, POWERUP_DOUBLE_FIRE))) {
            ent->s.effects |= EF_SHELL_RED;
        }
        if (PowerupShows(FramesLeft(client, POWERUP_INVULNERABLE))) {
            ent->s.effects |= EF_SHELL_BLUE;
        }
        if (ent->flags & FL_GODMODE) {
            ent->s.effects |= EF_SHELL;
            ent->s.render_flags |= (ERF_SHELL_BLUE | ERF_SHELL_GREEN | ERF_SHELL_RED);
        }
    }
    if (G_IsDeathmatch() && Player_IsTeamplay() && client->pers.bagcash > 0) {
        ent->s.light_flags |= ELF_MONEY_BAG;
    } else {
        // Unlike the two fields above, light_flags is not reset at the start, so the bit has to be
        // removed by hand. Its other bits are left alone.
        ent->s.light_flags &= ~ELF_MONEY_BAG;
    }
}

void WeaponSound(Edict* ent) {
    GameClient* client = ent->client;
    if (client->help_seen != game.helpchanged) {
        client->help_seen = game.helpchanged;
        client->ps.stats[STAT_HELP_FLASH] = HELP_FLASH_NEW;
    }
    const ItemDef* weapon = client->pers.weapon;
    // The burning sound comes before the weapon's, since the entity has one looping sound. The
    // last branch sets 0 so that an earlier loop stops.
    if (ent->water_level > 0 && (ent->water_type & (CONTENTS_LAVA | CONTENTS_SLIME))) {
        ent->s.sound = g_engine.register_sound("actors/player/male/fry.wav");
    } else if (weapon && weapon->classname && std::strcmp(weapon->classname, "weapon_flamethrower") == 0) {
        ent->s.sound = g_engine.register_sound("weapons/flame_thrower/flamepilot.wav");
    } else {
        ent->s.sound = 0;
    }
}

// A ladder lies right in front of the player.
bool OnLadder(Edict* ent) {
    // The height is taken out of the view direction so that looking up or down the ladder still
    // probes one full unit straight ahead, using the player's own box.
    Vector3 flat = {fv.forward[0], fv.forward[1], 0.0f};
    Vec_Normalize(flat);
    Vector3 end;
    Vec_MultiplyAdd(ent->s.origin, 1.0f, flat, end);
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, end, ent, CONTENTS_LADDER);
    return tr.fraction < 1.0f && (tr.contents & CONTENTS_LADDER);
}

// Climbing steps through its frames as the player rises or sinks, with a
// ladder step sound at most every 0.2 s.
void Climb(Edict* ent) {
    GameClient* client = ent->client;
    const float z = ent->s.origin[2];
    // A frame outside the climbing range means that climbing has just begun. The height is noted
    // so that movement is measured from here.
    if (ent->s.frame < CLIMB_FIRST || ent->s.frame > CLIMB_LAST) {
        ent->s.frame = CLIMB_FIRST;
        client->ladder_height = z;
    }
    // The frame follows height and not time: a player hanging still keeps his pose, and each move
    // of more than one unit up or down advances one frame, with 229 wrapping to 222.
    if (std::fabs(z - client->ladder_height) > 1.0f) {
        ent->s.frame = ent->s.frame >= CLIMB_LAST ? CLIMB_FIRST : ent->s.frame + 1;
        client->ladder_height = z;
        if (!ent->s.event && level.time >= client->ladder_step_time) {
            ent->s.event = EVENT_LADDER_STEP;
            client->ladder_step_time = level.time + LADDER_STEP_INTERVAL;
        }
    }
    client->anim_priority = ANIM_PRIORITY_JUMP;
    client->anim_end = CLIMB_LAST;
}

// The animation of the player model: a running animation steps on while its
// inputs stay the same; otherwise a new one starts from the table.
void AnimationFrame(Edict* ent) {
    GameClient* client = ent->client;
    if (VehicleTest(ent)) {
        ent->s.frame = 0;
        return;
    }
    // A death animation runs to its last frame and holds there. Nothing below may replace it,
    // whatever the inputs are.
    if (client->anim_priority == ANIM_PRIORITY_DEATH) {
        if (ent->s.frame < client->anim_end) {
            ++ent->s.frame;
        }
        return;
    }
    const bool crouched = (client->ps.move.move_flags & MOVE_CROUCHED) != 0;
    const bool attack = (client->buttons & BUTTON_ATTACK) != 0;
    int fwd = 0;
    int side = 0;
    const float speed = fv.xyspeed;
    if (speed > 1.0f) {
        Vector3 dir = {ent->velocity[0], ent->velocity[1], 0.0f};
        Vec_Normalize(dir);
        // Velocity is reduced to a direction and compared with the view axes. Moving diagonally
        // gives about 0.7 on both with a level view, so fwd and side are both set. Above speed 200
        // fwd becomes 2 or -2, which selects running.
        const float f = Vec_Dot(dir, fv.forward);
        const float s = Vec_Dot(dir, fv.right);
        fwd = f > 0.5f ? 1 : f < -0.5f ? -1 : 0;
        side = s > 0.5f ? 1 : s < -0.5f ? -1 : 0;
        if (speed > 200.0f) {
            fwd *= 2;
        }
    }
    const int kind = Player_WeaponKind(ent);
    const bool in_air = !ent->groundentity;

    // Strafing the other way than the running animation strafes.
    const bool turning = side != 0 && client->anim_side == -side;
    const bool unchanged = client->anim_crouched == crouched && client->anim_fwd == fwd && client->anim_side == side &&
                           client->anim_weapon_kind == kind && client->anim_attack == attack;
    // The ladder trace is made only for a player off the ground, and it comes before the jump
    // handling, which would otherwise return first.
    if (in_air && OnLadder(ent)) {
        Climb(ent);
        return;
    }
    // In the air the jump steps to its last frame and waits. On landing the priority drops to
    // LAND, and the rest of the jump plays out up to 221 if the inputs are the same as at
    // take-off.
    if (client->anim_priority == ANIM_PRIORITY_JUMP) {
        if (!in_air) {
            client->anim_priority = ANIM_PRIORITY_LAND;
            client->anim_end = 221;
        } else if (ent->s.frame < client->anim_end) {
            ++ent->s.frame;
        }
        if (in_air) {
            return;
        }
    }
    if (unchanged && !in_air && client->anim_priority != ANIM_PRIORITY_JUMP) {
        // When the running animation has reached its end, control falls through and the table is
        // asked again, which is how cycles repeat. A changed input breaks off the old animation in
        // the same way.
        if (client->anim_reverse ? ent->s.frame > client->anim_end : ent->s.frame < client->anim_end) {
            ent->s.frame += client->anim_reverse ? -1 : 1;
            return;
        }
    }

    client->anim_crouched = crouched;
    client->anim_fwd = fwd;
    client->anim_side = side;
    client->anim_weapon_kind = kind;
    client->anim_attack = attack;
    const AnimRange range = Player_AnimationRange(in_air, crouched, attack, fwd, side, kind, turning);
    client->anim_priority = in_air ? ANIM_PRIORITY_JUMP
                                   : (fwd == 0 && side == 0 && attack ? ANIM_PRIORITY_STAND_ATTACK : ANIM_PRIORITY_MOVE);
    // The table expresses backward play as a first frame above the last one, so the direction must
    // be taken from the range itself.
    client->anim_reverse = range.first > range.last;
    ent->s.frame = range.first;
    client->anim_end = range.last;
}

}  // namespace

int Player_PainLevel(int health) {
    // Each limit belongs to the band above it: 24 gives 25, 25 gives 50 and 75 gives 100. The
    // result becomes part of the pain sound's file name.
    if (health < 25) {
        return 25;
    }
    if (health < 50) {
        return 50;
    }
    return health < 75 ? 75 : 100;
}

int Player_WeaponKind(const Edict* ent) {
    const GameClient* client = ent->client;
    const ItemDef* weapon = client->pers.weapon;
    // The noise record keeps the time its noise ends, two seconds after it
    // was made.
    if (!weapon || level.time - (ent->noise_time - NOISE_HOLD) >= 0.5f) {
        return 0;
    }
    if (weapon->classname && std::strstr(weapon->classname, "pistol")) {
        return 3;
    }
    // Kind 2 is a weapon that names its ammunition and kind 1 one that does not. The pistol test
    // comes first, because a pistol with ammunition would otherwise be kind 2.
    return weapon->ammo_name && weapon->ammo_name[0] ? 2 : 1;
}

// Picks the first and last model frame for a state. The tests run from the strongest state to the
// weakest: air, crouching, standing, pure strafing, then walking and running. Some results are
// random, so AnimationFrame calls it only when an animation starts.
AnimRange Player_AnimationRange(bool in_air, bool crouched, bool attack, int fwd, int side, int kind, bool turning) {
    if (in_air) {
        return {215, 221};
    }
    const bool moving = fwd != 0 || side != 0;
    if (crouched) {
        if (moving) {
            if (kind == 3) {
                return fwd < 0 ? AnimRange{373, 368} : AnimRange{368, 373};
            }
            return {340, 344};
        }
        if (attack) {
            return kind == 1 || kind == 3 ? AnimRange{363, 367} : AnimRange{334, 339};
        }
        return kind == 2 ? AnimRange{307, 333} : AnimRange{345, 362};
    }
    if (!moving) {
        if (attack) {
            if (kind == 1) {
                return (Com_Random15() & 1) ? AnimRange{197, 202} : AnimRange{190, 196};
            }
            return kind == 3 ? AnimRange{101, 104} : AnimRange{32, 36};
        }
        if (kind == 1) {
            return {171, 189};
        }
        return kind == 3 ? AnimRange{78, 100} : AnimRange{0, 31};
    }
    if (fwd == 0) {
        // Two frames bridge a change of strafing side. When they end, the sides match, turning is
        // false and the full strafe cycle follows.
        if (turning) {
            return kind == 3 ? AnimRange{153, 154} : AnimRange{125, 126};
        }
        if (side < 0) {
            return kind == 3 ? AnimRange{165, 170} : AnimRange{137, 142};
        }
        return kind == 3 ? AnimRange{159, 164} : AnimRange{131, 136};
    }
    // Kind 1 has no walking frames of its own, so it uses the running ones even at a slow fwd of 1
    // or -1.
    const bool running = fwd == 2 || fwd == -2 || kind == 1;
    AnimRange range;
    if (kind == 1 && attack) {
        range = {203, 208};
    } else if (running) {
        range = kind == 2 ? AnimRange{125, 130} : kind == 3 ? AnimRange{153, 158} : AnimRange{209, 214};
    } else {
        range = kind == 2 ? AnimRange{115, 124} : kind == 3 ? AnimRange{143, 152} : AnimRange{105, 114};
    }
    if (fwd < 0) {
        // Walking backward reuses the forward frames in reverse: 105 to 114 becomes 114 to 105,
        // which AnimationFrame recognises by the order.
        std::swap(range.first, range.last);
    }
    return range;
}

float Player_CalcRoll(const Vector3& angles, const Vector3& velocity) {
    Vector3 right;
    Ang_ToVectors(angles, nullptr, &right, nullptr);
    float side = Vec_Dot(velocity, right);
    const float sign = side < 0.0f ? -1.0f : 1.0f;
    side = std::fabs(side);
    const float speed = CvarValue(gv.sv_rollspeed);
    const float value = CvarValue(gv.sv_rollangle);
    // The lean grows in step with sideways speed up to sv_rollspeed and then stays at
    // sv_rollangle. With 200 and 2, a side speed of 100 gives 1 degree. A roll speed of 0 takes
    // the other branch, so nothing is divided by it.
    if (side < speed) {
        side = side * value / speed;
    } else {
        side = value;
    }
    return side * sign;
}

void Player_AddBlend(float r, float g, float b, float a, float* blend) {
    // Besides skipping an invisible layer, this keeps alpha above 0 for the division below when
    // the blend is still empty.
    if (a <= 0.0f) {
        return;
    }
    // Lays a new colour over the blend so far, which makes the order of calls matter. An alpha of
    // 0.5 over an existing 0.5 gives 0.75; the old colour then keeps two thirds of the weight and
    // the new one gets a third.
    const float alpha = blend[3] + (1.0f - blend[3]) * a;
    const float old = blend[3] / alpha;
    blend[0] = blend[0] * old + r * (1.0f - old);
    blend[1] = blend[1] * old + g * (1.0f - old);
    blend[2] = blend[2] * old + b * (1.0f - old);
    blend[3] = alpha;
}

void Player_FallFeedback(Edict* ent, float delta) {
    GameClient* client = ent->client;
    if (ent->water_level == 3) {
        return;
    }
    // Water softens the landing before any limit is tested. A fall worth 36 counts as 18 at level
    // 1 and 9 at level 2, so neither does damage.
    if (ent->water_level == 2) {
        delta *= 0.25f;
    } else if (ent->water_level == 1) {
        delta *= 0.5f;
    }
    if (delta < 1.0f) {
        return;
    }
    if (delta < 15.0f) {
        if (!VehicleTest(ent)) {
            ent->s.event = EVENT_FOOTSTEP + ent->ground_footstep;
        }
        return;
    }
    // This range, from 15 up, also dips the view. It must be set before ViewOffset runs, which is
    // why Falling is called earlier in the frame.
    client->fall_value = std::min(delta * 0.5f, 40.0f);
    client->fall_time = level.time + 0.3f;
    if (delta > 30.0f) {
        if (ent->health > 0) {
            ent->s.event = delta >= 55.0f ? EVENT_FAR_FALL : EVENT_FALL;
        }
        // Falling runs before DamageFeedback, so setting the timer to now mutes the pain sound in
        // this frame and leaves the fall event to be heard.
        ent->pain_debounce_until = level.time;
        const int damage = std::max(static_cast<int>(delta * 0.5f), 1);
        // The deathmatch flag takes away only the damage; the event, the view dip and the muted
        // pain sound remain.
        if (!(G_IsDeathmatch() && (Player_DmFlags() & DF_NO_FALLING))) {
            Damage(ent, damage, 0, DEATH_FALLING);
        }
        return;
    }
    ent->s.event = EVENT_SHORT_FALL + ent->ground_footstep;
}

void Player_EndServerFrame(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    client->weapon_thunk = 0;
    for (int i = 0; i < 3; ++i) {
        // Position and velocity are handed over before the early returns below, so they stay
        // current during intermission, camera scenes and freezes too.
        client->ps.move.origin[i] = Player_ToEighths(ent->s.origin[i]);
        client->ps.move.velocity[i] = Player_ToEighths(ent->velocity[i]);
    }

    // Intermission is tested before the camera and the camera before the freeze. All three return
    // before old_velocity is stored, so the next normal frame compares with the last normal one.
    if (level.intermission_time != 0.0f) {
        client->ps.blend[3] = 0.0f;
        client->ps.fov = INTERMISSION_FOV;
        Hud_SetStats(ent);
        return;
    }
    if (level.camera_active != 0.0f) {
        client->ps.blend[3] = 0.0f;
        ScreenBlend(ent);
        Hud_SetStats(ent);
        return;
    }
    if (level.freeze_time != 0.0f) {
        client->ps.blend[3] = 0.0f;
        Hud_SetStats(ent);
        return;
    }

    // WorldEffects can already deal damage, and the later steps read these axes to kick, tilt and
    // animate, so they are worked out first.
    Ang_ToVectors(client->aim_angles, &fv.forward, &fv.right, &fv.up);
    WorldEffects(ent);

    const bool vehicle = VehicleTest(ent);
    if (ent->dead_state == DEAD_NO) {
        float pitch = client->aim_angles[PITCH];
        // Angles above 180 are brought to the negative side, so that looking slightly up as 350
        // becomes -10 before the division.
        if (pitch > 180.0f) {
            pitch -= 360.0f;
        }
        if (vehicle) {
            client->ps.fov = std::max(client->ps.fov, VEHICLE_FOV);
            ent->s.angles[PITCH] = pitch;
        } else {
            const int third = static_cast<int>(pitch / 3.0f);
            // The model takes a third of the view's pitch in steps of 5: 50 gives 16 and then 15,
            // and -50 gives -15. A vehicle follows the pitch exactly.
            ent->s.angles[PITCH] = static_cast<float>(third - third % 5);
        }
        ent->s.angles[YAW] = client->aim_angles[YAW];
        const float roll = Player_CalcRoll(ent->s.angles, ent->velocity) * 4.0f;
        ent->s.angles[ROLL] = vehicle ? roll * 0.5f : roll;
    }

    fv.xyspeed = std::sqrt(ent->velocity[0] * ent->velocity[0] + ent->velocity[1] * ent->velocity[1]);
    // A player who has almost stopped starts the bob again from 0, so the view comes to rest in
    // the middle and the next walk begins with a fresh step.
    if (fv.xyspeed < 5.0f) {
        fv.bob_move = 0.0f;
        client->bob_time = 0.0f;
    } else if (ent->groundentity) {
        fv.bob_move = fv.xyspeed > 210.0f ? 0.25f : fv.xyspeed > 100.0f ? 0.125f : 0.0625f;
    }
    client->bob_time += fv.bob_move;
    float bob_time = client->bob_time;
    if (client->ps.move.move_flags & MOVE_CROUCHED) {
        bob_time *= 4.0f;
    }
    fv.bob_cycle = static_cast<int>(bob_time);
    // The sine's absolute value is 0 at whole numbers and 1 halfway between them. A bob_time of
    // 1.25 gives cycle 1 and a fraction of about 0.71.
    fv.bob_fraction = std::fabs(std::sin(bob_time * std::numbers::pi_v<float>));

    if (!vehicle) {
        Falling(ent);
    }
    // Must follow the damage from water and falls, so that it is shown in the same frame, and come
    // before ViewOffset and ScreenBlend, which use the kick and the tint set here.
    DamageFeedback(ent);
    if (vehicle) {
        client->ps.view_offset = {0.0f, 0.0f, static_cast<float>(ent->view_height)};
        GunOffset(ent);
    } else {
        ViewOffset(ent);
    }

    if (ent->flags & FL_THRUSTER) {
        // The thruster's kick moves 0.5 per frame towards 0 from either side, and the bounds stop
        // it from overshooting. It replaces the view kick as a whole.
        if (client->thrust_kick_pitch > 0.0f) {
            client->thrust_kick_pitch = std::max(client->thrust_kick_pitch - 0.5f, 0.0f);
        } else if (client->thrust_kick_pitch < 0.0f) {
            client->thrust_kick_pitch = std::min(client->thrust_kick_pitch + 0.5f, 0.0f);
        }
        client->ps.kick_angles = {client->thrust_kick_pitch, 0.0f, 0.0f};
    }

    ScreenBlend(ent);
    Hud_SetStats(ent);
    Events(ent);
    Effects(ent);
    WeaponSound(ent);
    AnimationFrame(ent);

    // Falling needs this frame's velocity next time to notice a sudden stop, so it is stored after
    // everything that compares with the old one.
    client->old_velocity = ent->velocity;
    client->old_view_angles = client->ps.view_angles;
    // The view kicks gathered here last one frame; ViewOffset has already used them, and keeping
    // them would add them again in the next frame.
    client->kick_angles = {0.0f, 0.0f, 0.0f};
    if (!(ent->flags & FL_THRUSTER)) {
        client->thrust_kick_pitch = 0.0f;
    }

    // An open scoreboard is sent again once every 32 frames, not in each one.
    if (client->show_scores && (level.framenum & 31) == 0) {
        Hud_ShowScoreboard(ent);
    }
}
