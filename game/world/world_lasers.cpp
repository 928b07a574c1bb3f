// Lasers, the flame thrower and ground fire.
//
// A beam passes through characters, hurting each once, and stops at the
// first wall or thing that is not a character. Passed characters are taken
// out of the trace for the rest of it (not only the last one), so two
// overlapping bodies cannot hand the beam back and forth.
#include "game/world/world_lasers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/combat/combat_local.h"
#include "game/services/world_services.h"
#include "shared/temp_entity_kinds.h"
#include "shared/trace_masks.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Each of the four targets has a spawn function that fills in defaults and installs a think, and
// next_think is the switch: a time keeps the think running, zero stops it. Both lasers work
// through Laser_Trace, which aims, damages and leaves the beam's far end in old_origin. The flame
// emitter throws one ball per frame, and the balls then move and burn by their own think. Ground
// fire sends smoke puffs, burns by radius and frees itself when its time is up. Damage may free
// the entity that deals it, so spawn counts are compared before that entity is written again.
constexpr int LASER_ON = 0x1;
constexpr int LASER_WIDE = 0x40;
// Run-time state kept in the top bit of spawnflags: switching on, a change of aim and a finished
// pulse set it, and Laser_Trace clears it once the hit effect has been sent.
constexpr int32_t LASER_SHOW_HIT = static_cast<int32_t>(0x80000000u);
constexpr uint32_t FL_LASER_PROOF = 0x4;
constexpr float LASER_RANGE = 2048.0f;
constexpr float FRAME = 0.1f;

constexpr Vector3 BALL_MINS = {-16.0f, -16.0f, 0.0f};
constexpr Vector3 BALL_MAXS = {16.0f, 16.0f, 24.0f};
constexpr float BALL_SPEED = 100.0f;
constexpr float BALL_LIFE = 0.3f;
constexpr float BALL_BURN_RADIUS = 128.0f;
constexpr float SHOOT_THROUGH_STEP = 4.0f;
constexpr int MAX_SHOOT_THROUGH_STEPS = 64;
constexpr const char* FLAME_SOUNDS[] = {"weapons/flame_thrower/flame1.wav", "weapons/flame_thrower/flame2.wav",
                                        "weapons/flame_thrower/flame3.wav"};

constexpr int FIRE_LIGHT_SOURCE = 0x8;
constexpr int FIRE_LIGHT = 200;
constexpr int FIRE_ALPHA = 5;

struct ColourFlag {
    int flag;
    uint32_t skin;
};
// Order matters, since BeamState stops at the first flag that matches: with 0x2 and 0x8 both set,
// the 0x2 skin is used. With none set the skin stays as it was.
constexpr ColourFlag LASER_COLOURS[] = {
    {0x2, 0xF2F2F0F0u}, {0x4, 0xD0D1D2D3u}, {0x8, 0xF3F3F1F1u}, {0x10, 0xDCDDDEDFu}, {0x20, 0xE0E1E2E3u},
};

// The last smoke the flame balls raised from wood (game-wide).
WoodSmokeMark ball_smoke;

// An entity slot can be freed and filled again while a pointer to it is held, so being in use is
// not enough: the spawn count taken earlier must match too.
bool SameEntity(const Edict* ent, uint32_t spawn_count) {
    return ent->in_use && ED_SpawnCount(ent) == spawn_count;
}

void BeamState(Edict* self) {
    self->movetype = MOVETYPE_NONE;
    self->solid = SOLID_NOT;
    self->s.render_flags |= (ERF_BEAM | ERF_TRANSLUCENT);
    self->s.model_index = 1;
    self->s.frame = (self->spawnflags & LASER_WIDE) ? 16 : 4;
    for (const ColourFlag& c : LASER_COLOURS) {
        if (self->spawnflags & c.flag) {
            self->s.skin = static_cast<int32_t>(c.skin);
            break;
        }
    }
    self->mins = {-8.0f, -8.0f, -8.0f};
    self->maxs = {8.0f, 8.0f, 8.0f};
}

// A beam is its own activator whoever switched it on: its kills are the
// laser's.
void LaserOn(Edict* self) {
    self->activator = self;
    self->spawnflags |= LASER_ON | LASER_SHOW_HIT;
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
}

// Zero in next_think halts the beam. LaserOn does not undo that part, so its callers must trace or
// set next_think themselves.
void LaserOff(Edict* self) {
    self->spawnflags &= ~LASER_ON;
    self->next_think = 0.0f;
    self->server_flags |= SERVER_FLAG_NOT_SENT;
}

// Only the low byte of the packed skin goes out as the colour: 0xF2F2F0F0 gives 0xF0, which is
// 240.
void SendLaserHit(Edict* self, const TraceResult& tr, int count) {
    TE_Write(TE_PARTICLE_SPRAY, {count, tr.end, tr.plane.normal, self->s.skin & 0xff});
    g_engine.send_multicast(tr.end, MC_VISIBLE);
}

// Characters the beam has passed, taken out of the trace until it ends.
struct PassedSet {
    struct Entry {
        Edict* ent;
        uint32_t spawn_count;
        int32_t solid;
    };
    std::array<Entry, LASER_MAX_PASSES> entries{};
    int count = 0;

    // There is no bounds check here: Laser_Trace must stop before adding to a full set. Adding an
    // entity twice would save SOLID_NOT as its old value and leave it non-solid for good.
    void Add(Edict* ent) {
        entries[static_cast<size_t>(count++)] = {ent, ED_SpawnCount(ent), ent->solid};
        ent->solid = SOLID_NOT;
    }
    // Runs on every way out of Laser_Trace, the early return included. An entity that was freed
    // meanwhile, or whose solid was changed from SOLID_NOT by other code, keeps what it has now.
    ~PassedSet() {
        for (int i = 0; i < count; ++i) {
            Entry& e = entries[static_cast<size_t>(i)];
            if (SameEntity(e.ent, e.spawn_count) && e.ent->solid == SOLID_NOT) {
                e.ent->solid = e.solid;
            }
        }
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The beam.

int Laser_Trace(Edict* self) {
    const uint32_t self_count = ED_SpawnCount(self);
    if (self->enemy) {
        const Vector3 old_dir = self->move_dir;
        // Half the size added to the lower corner gives the centre of the enemy's box: a lower z
        // of 0 and a height of 56 aim at 28. This is redone at each trace, so the beam follows its
        // enemy.
        Vector3 aim = V_MA(self->enemy->abs_min, 0.5f, self->enemy->size);
        aim = V_Sub(aim, self->s.origin);
        Vec_Normalize(aim);
        self->move_dir = aim;
        if (aim[0] != old_dir[0] || aim[1] != old_dir[1] || aim[2] != old_dir[2]) {
            self->spawnflags |= LASER_SHOW_HIT;
        }
    }
    // A beam that just came on or turned shows the bigger effect.
    const int hit_count = (self->spawnflags & LASER_SHOW_HIT) ? 8 : 4;
    const Vector3 dir = self->move_dir;
    const Vector3 end = V_MA(self->s.origin, LASER_RANGE, dir);
    Vector3 start = self->s.origin;
    Edict* ignore = self;
    PassedSet passed;
    TraceResult tr{};
    // A character killed and removed uses up a trace without entering the set, so the pass limit
    // alone would not bound the loop. This caps it at 2 * 64 = 128 traces.
    for (int traces = 0; traces < 2 * LASER_MAX_PASSES; ++traces) {
        tr = g_engine.trace_box(start, nullptr, nullptr, end, ignore, MASK_BODIES);
        Edict* hit = tr.entity;
        if (!hit || tr.fraction >= 1.0f) {
            break;
        }
        // Decided before the damage, because afterwards the entity may be gone and could no longer
        // be asked.
        const bool passes = hit->in_use && G_IsCharacterOrClient(hit);
        // A 65th character ends the beam unhurt, as the set has no room left to remember its
        // solidity.
        if (passes && passed.count == LASER_MAX_PASSES) {
            break;
        }
        if (hit->damage_mode && !(hit->flags & FL_LASER_PROOF)) {
            Combat_Damage(hit, self, self->activator ? self->activator : self, &dir, tr.end, nullptr, self->dmg, 1,
                          DAMAGE_ENERGY, MOD_LASER);
            // The laser itself was freed by its own damage. Its slot may hold something else by
            // now, so neither old_origin nor next_think may be written.
            if (!SameEntity(self, self_count)) {
                return passed.count;
            }
        }
        if (passes && !hit->in_use) {
            // Killed and removed by the beam: it is out of the way now.
            start = tr.end;
            ignore = self;
            continue;
        }
        if (!passes) {
            // The flag outlasts a trace that meets nothing or only characters, so the effect waits
            // for the first other thing the beam ends on.
            if (self->spawnflags & LASER_SHOW_HIT) {
                self->spawnflags &= ~LASER_SHOW_HIT;
                SendLaserHit(self, tr, hit_count);
            }
            break;
        }
        // Added after the damage, so the value restored later is the one the character had once
        // hit, including any change its death made.
        passed.Add(hit);
        start = tr.end;
        ignore = hit;
    }
    self->s.old_origin = tr.end;
    self->next_think = level.time + FRAME;
    return passed.count;
}

void Laser_Think(Edict* self) {
    Laser_Trace(self);
}

void Laser_Use(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    if (self->spawnflags & LASER_ON) {
        LaserOff(self);
    } else {
        LaserOn(self);
        Laser_Trace(self);
    }
}

// Runs as the laser's first think, one second after spawning, so entities that spawn later in the
// level can be found by name. With an enemy the direction is worked out at each trace; the angles
// give a fixed direction only when there is neither enemy nor target.
void Laser_SetUp(Edict* self) {
    BeamState(self);
    if (!self->enemy) {
        if (self->target) {
            Edict* target = G_FindByField(nullptr, &Edict::targetname, self->target);
            if (!target) {
                g_engine.debug_print("%s at %s: %s is a bad target\n", self->classname,
                                     G_VectorToString(self->s.origin), self->target);
            }
            self->enemy = target;
        } else {
            G_AnglesToMoveDir(self->s.angles, self->move_dir);
        }
    }
    self->use = Laser_Use;
    self->think = Laser_Think;
    if (!self->dmg) {
        self->dmg = 1;
    }
    g_engine.link_entity(self);
    if (self->spawnflags & LASER_ON) {
        LaserOn(self);
        Laser_Trace(self);
    } else {
        LaserOff(self);
    }
}

void Spawn_target_laser(Edict* ent) {
    ent->think = Laser_SetUp;
    ent->next_think = level.time + 1.0f;
}

void Laser_PulseThink(Edict* self) {
    const uint32_t count = ED_SpawnCount(self);
    Laser_Trace(self);
    if (!SameEntity(self, count)) {
        return;
    }
    // Laser_Trace has just scheduled the next frame, so the pulse must set its own time after it:
    // with the default wait of 0.1 the gap is 0.1 + 0.1 = 0.2 seconds. Raising the flag again
    // gives the next pulse its hit effect.
    self->spawnflags |= LASER_SHOW_HIT;
    self->next_think = level.time + self->wait + FRAME;
}

void Laser_PulseUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    if (self->spawnflags & LASER_ON) {
        LaserOff(self);
    } else {
        LaserOn(self);
        self->next_think = level.time + self->wait + self->delay;
    }
}

// The direction comes straight from the angles and no target is looked up, so no delayed set-up is
// needed. A wait or delay of zero counts as unset.
void Spawn_target_zarn_laser(Edict* ent) {
    BeamState(ent);
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    if (!ent->dmg) {
        ent->dmg = 5;
    }
    if (ent->wait == 0.0f) {
        ent->wait = 0.1f;
    }
    if (ent->delay == 0.0f) {
        ent->delay = 0.1f;
    }
    ent->think = Laser_PulseThink;
    ent->use = Laser_PulseUse;
    g_engine.link_entity(ent);
    if (ent->spawnflags & LASER_ON) {
        LaserOn(ent);
        ent->next_think = level.time + ent->wait + ent->delay;
    } else {
        LaserOff(ent);
    }
}

// ---------------------------------------------------------------------------
// Flame balls.

Edict* Flame_ThrowBall(Edict* emitter, const Vector3& start, const Vector3& direction) {
    Edict* ball = ED_Alloc();
    ball->classname = "flame_ball";
    ball->owner = emitter;
    ball->movetype = MOVETYPE_NONE;
    ball->solid = SOLID_NOT;
    ball->velocity = V_Scale(direction, BALL_SPEED);
    ball->move_dir = direction;
    // The ball starts one whole velocity ahead, 100 units for a unit direction, or nearer if its
    // box meets something on the way. After that it moves only 10 units per frame.
    const Vector3 first = V_Add(start, ball->velocity);
    ball->s.origin = g_engine.trace_box(start, &BALL_MINS, &BALL_MAXS, first, emitter, MASK_WORLD).end;
    ball->dmg = emitter->dmg;
    // With 0.3 seconds of life and a think every 0.1, a ball gets about two moves before the think
    // that frees it.
    ball->timestamp = level.time + BALL_LIFE;
    ball->think = Flame_BallThink;
    ball->next_think = level.time + FRAME;
    ball->server_flags |= SERVER_FLAG_NOT_SENT;
    return ball;
}

void Flame_BallThink(Edict* ball) {
    if (level.time >= ball->timestamp) {
        ED_Free(ball);
        return;
    }
    Vector3 dir = ball->velocity;
    // Vec_Normalize leaves the unit vector in dir and returns the old length, so a speed of 100
    // gives 10 units to travel this frame.
    float remaining = Vec_Normalize(dir) * FRAME;
    Vector3 from = ball->s.origin;
    TraceResult tr{};
    tr.fraction = 1.0f;
    tr.end = from;
    bool hit = false;
    if (remaining > 0.0f) {
        for (int steps = 0;; ++steps) {
            tr = g_engine.trace_box(from, &BALL_MINS, &BALL_MAXS, V_MA(from, remaining, dir), ball->owner, MASK_WORLD);
            if (tr.fraction == 1.0f) {
                break;
            }
            if (!(tr.contents & CONTENTS_SHOOT_THROUGH)) {
                hit = true;
                break;
            }
            // Through see-through contents a few units at a time; a ball
            // that cannot get through this frame stays where it is.
            remaining -= Vec_Distance(from, tr.end) + SHOOT_THROUGH_STEP;
            // Each pass costs at least the 4-unit step. With 10 units to go and a block after 3,
            // 10 - (3 + 4) = 3 remain, and the next trace starts 4 units past the block. Putting
            // the origin in tr.end makes the branch without a hit leave the ball in place; it
            // still burns there.
            if (remaining <= 0.0f || steps + 1 >= MAX_SHOOT_THROUGH_STEPS) {
                tr.end = ball->s.origin;
                break;
            }
            from = V_MA(tr.end, SHOOT_THROUGH_STEP, dir);
        }
    }
    if (hit) {
        // Taking away 1.5 times the speed into the surface turns it round at half strength: 100
        // straight into a wall becomes 100 - 150 = -50. Motion along the surface is kept.
        const float into = Vec_Dot(ball->velocity, tr.plane.normal);
        ball->velocity = V_MA(ball->velocity, -into * 1.5f, tr.plane.normal);
        for (float& v : ball->velocity) {
            if (std::fabs(v) <= 0.1f) {
                v = 0.0f;
            }
        }
        // count marks a ball that has already bounced. Only the first bounce halves the whole
        // velocity as well, -50 to -25 in the case above.
        if (!ball->count) {
            ball->count = 1;
            ball->velocity = V_Scale(ball->velocity, 0.5f);
        }
        // Set 4 units off the surface so that the next trace does not begin against it.
        ball->s.origin = V_MA(tr.end, 4.0f, tr.plane.normal);
        Vector3 moving = ball->velocity;
        if (Vec_Normalize(moving) > 0.0f) {
            ball->move_dir = moving;
        }
        Fire_WoodSmoke(tr, ball_smoke, 32.0f);
    } else {
        ball->s.origin = tr.end;
    }
    const uint32_t count = ED_SpawnCount(ball);
    Combat_RadiusBurn(ball, ball->owner, static_cast<float>(ball->dmg), nullptr, BALL_BURN_RADIUS);
    if (SameEntity(ball, count)) {
        ball->next_think = level.time + FRAME;
    }
}

// fxdensity serves as the on/off switch here. When it is zero the think returns without scheduling
// itself, which ends the chain.
void Flame_EmitterThink(Edict* self) {
    if (!self->fxdensity) {
        return;
    }
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    Flame_ThrowBall(self, self->s.origin, forward);
    // Clamped because count indexes the sound table; it then runs 0, 1, 2 and back to 0.
    const int cycle = std::clamp(self->count, 0, 2);
    g_engine.entity_sound(self, CHAN_AUTO, g_engine.register_sound(FLAME_SOUNDS[cycle]), 1.0f, ATTN_NORMAL, 0.0f);
    self->count = (cycle + 1) % 3;
    self->s.light_flags = (ELF_BURNING | ELF_BURN_AT_ORIGIN);
    self->next_think = level.time + FRAME;
}

void Flame_EmitterUse(Edict* self, Edict* /*other*/, Edict* activator) {
    self->activator = activator;
    if (self->fxdensity) {
        self->s.light_flags = 0;
        self->fxdensity = 0;
        self->next_think = 0.0f;
    } else {
        self->fxdensity = 1;
        // Called directly, so the first ball leaves in the same frame as the use, and the think
        // schedules the ones after it.
        Flame_EmitterThink(self);
    }
}

void Spawn_target_flamethrower(Edict* ent) {
    ent->use = Flame_EmitterUse;
    ent->think = Flame_EmitterThink;
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_NOT;
    g_engine.set_model(ent, "models/weapons/sshell_md2/tris.md2");
    ent->s.render_flags |= ERF_BEAM;
    if (!ent->dmg) {
        ent->dmg = 2;
    }
    // The pitch is taken from deadticks and replaces the one in the angles.
    ent->s.angles[PITCH] = static_cast<float>(ent->deadticks);
    g_engine.link_entity(ent);
    if (ent->fxdensity) {
        ent->next_think = level.time + 0.2f;
    }
}

// ---------------------------------------------------------------------------
// Ground fire. Its elapsed time is `timestamp`, its last burn `mark_time`;
// `lightit` is set once it has raised itself and become a light source.

namespace {

// Zero counts as unset. fxdensity must be settled before dmg, which falls back to it: a fire with
// no values gets 10 for both. Restarts come through here too and clear the elapsed time, so a fire
// switched back on burns for its full duration again.
void FireStart(Edict* self, Edict* activator) {
    if (!self->fxdensity) {
        self->fxdensity = 10;
    }
    if (!self->deadticks) {
        self->deadticks = 3;
    }
    if (self->duration == 0.0f) {
        self->duration = 5.0f;
    }
    if (!self->dmg) {
        self->dmg = self->fxdensity;
    }
    if (self->reactdelay == 0.0f) {
        self->reactdelay = 1.0f;
    }
    self->alphalevel = FIRE_ALPHA;
    self->firetype = self->fxdensity;
    self->move_dir = {0.0f, 1.0f, 0.0f};
    self->timestamp = 0.0f;
    self->mark_time = 0.0f;
    if (!self->lightit) {
        // Only the first start raises the fire and adds its light: a toggled
        // fire neither climbs nor fills the level's light sources.
        self->lightit = 1;
        // Lifts the fire by 6 units for a density of 10. Height, colour and light must be final
        // before Light_AddSource, which copies them into the level's list.
        self->s.origin[2] += static_cast<float>(self->fxdensity) * 0.6f;
        if (self->_color[0] == 0.0f && self->_color[1] == 0.0f && self->_color[2] == 0.0f) {
            self->_color = {1.0f, 0.6f, 0.2f};
        }
        if (!self->light) {
            self->light = FIRE_LIGHT;
        }
        const int before = level.light_source_count;
        const int spawnflags = self->spawnflags;
        // Light_AddSource ignores an entity without this flag, so it is lent for the call and the
        // old spawnflags are put back.
        self->spawnflags |= FIRE_LIGHT_SOURCE;
        Light_AddSource(self);
        self->spawnflags = spawnflags;
        if (level.light_source_count > before) {
            Light_SendSources();   // a fire lit after the level's start is published too
        }
    }
    g_engine.link_entity(self);
    self->think = Fire_TargetThink;
    self->next_think = level.time + FRAME;
    G_FireTargets(self, activator ? activator : self);
}

}  // namespace

void Fire_TargetThink(Edict* self) {
    self->timestamp += FRAME;
    const int flames = std::clamp(self->deadticks, 0, FIRE_MAX_FLAMES_PER_FRAME);
    // A default fire gives 0.1 * 10 * 1 = 1, so the random offsets below are scaled by 3 units.
    // firetype is also the burn radius.
    const float spread = 0.1f * static_cast<float>(self->firetype) * self->reactdelay;
    for (int i = 0; i < flames; ++i) {
        Vector3 at = self->s.origin;
        at[0] += Com_RandomUnit() * 3.0f * spread;
        at[1] += Com_RandomUnit() * 3.0f * spread;
        TE_Write(TE_DARK_SMOKE_PUFF, {at, std::clamp(self->firetype, 0, 255), std::clamp(self->alphalevel, 0, 255)});
        g_engine.send_multicast(at, MC_VISIBLE);
    }
    const uint32_t count = ED_SpawnCount(self);
    // A mark_time of zero means no burn yet, so the first think burns at once and later burns come
    // a second apart. The 0.001 absorbs rounding in times built from steps of 0.1.
    if (self->dmg && (self->mark_time == 0.0f || level.time - self->mark_time >= 1.0f - 0.001f)) {
        self->mark_time = level.time;
        Combat_RadiusBurn(self, self, static_cast<float>(self->dmg), nullptr, static_cast<float>(self->firetype));
        if (!SameEntity(self, count)) {
            return;
        }
    }
    // A duration of -1 burns until switched off. Any other fire is freed at its end and cannot be
    // lit again.
    if (self->duration != -1.0f && self->timestamp >= self->duration - 0.001f) {
        ED_Free(self);
        return;
    }
    self->next_think = level.time + FRAME;
}

// A pending think means the fire is burning, and clearing it puts the fire out without freeing it.
// Otherwise it is started afresh.
void Fire_TargetUse(Edict* self, Edict* /*other*/, Edict* activator) {
    if (self->next_think > 0.0f && self->think == Fire_TargetThink) {
        self->next_think = 0.0f;
        return;
    }
    FireStart(self, activator);
}

// The fire burns from the moment it spawns, named or not; a targetname only lets it be switched.
void Spawn_target_fire(Edict* ent) {
    if (ent->targetname) {
        ent->use = Fire_TargetUse;
    }
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_NOT;
    FireStart(ent, ent);
}
