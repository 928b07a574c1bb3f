// The turning train: travels its corners with its origin on each corner and
// turns by the corner's `rotate` over the leg that leaves it, taking the
// corner's `duration` seconds for that leg when given (its `speed` when not).
// Two corners at one spot with a duration make a leg that only turns.
//
// Its upkeep: path_origin is the corner it last left, path_angles its angles
// at the end of the current leg, _color the turn of the next leg (the map's
// `rotate`), train_turning the TRAIN_TURNING bits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/combat/combat.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

constexpr int32_t TRAIN_START_ON = 0x1;
constexpr int32_t TRAIN_TOGGLE = 0x2;
constexpr int32_t TRAIN_LIGHT = 0x8;
constexpr int32_t CORNER_TELEPORT = 0x1;
constexpr int KILLING_DMG = 666;
constexpr int MAX_CORNERS_PER_STEP = 2;
constexpr float MOVER_SOUND_ATTENUATION = 3.0f;

bool Has(const Edict* train, int32_t bit) {
    return (train->train_turning & bit) != 0;
}

void Set(Edict* train, int32_t bit, bool on) {
    train->train_turning = on ? (train->train_turning | bit) : (train->train_turning & ~bit);
}

// A speed the leg can divide by: the train's default when the map gave none.
float LegSpeed(float speed) {
    return Mover_SafeRate(speed, MOVER_DEFAULT_SPEED);
}

// Starts the leg toward `dest`: accelerated when the rates differ, else at
// constant speed with the team start rule. A leg with nothing to travel
// never ends inside this call.
void Move(Edict* train, const Vector3& dest, SelfFn endfunc) {
    MoverState& m = train->mover;
    train->mover_rest_origin = train->s.origin;
    train->mover_last_origin = dest;
    train->velocity = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        m.dir[i] = dest[i] - train->s.origin[i];
    }
    m.remaining_distance = Vec_Normalize(m.dir);
    m.endfunc = endfunc;
    if (!Has(train, TURN_ONLY) && (m.speed != m.accel || m.speed != m.decel)) {
        m.speed = LegSpeed(m.speed);
        m.accel = Mover_SafeRate(m.accel, m.speed);
        m.decel = Mover_SafeRate(m.decel, m.speed);
        m.current_speed = 0.0f;
        train->think = Mover_AccelThink;
        train->next_think = level.time + FRAME_TIME;
        return;
    }
    if (Mover_TeamMasterIsRunning(train) && (Has(train, TURN_ONLY) || m.remaining_distance > 0.0f)) {
        Mover_RotTrainBegin(train);
    } else {
        train->think = Mover_RotTrainBegin;
        train->next_think = level.time + FRAME_TIME;
    }
}

}  // namespace

void Mover_RotTrainBegin(Edict* train) {
    if (Has(train, TURN_ONLY)) {
        // Only turning: the leg lasts its duration, then ends where it stands.
        train->think = Mover_MoveFinal;
        train->next_think = level.time + static_cast<float>(Mover_WholeFrames(train->segment_duration)) * FRAME_TIME;
        return;
    }
    train->mover.speed = LegSpeed(train->mover.speed);
    Mover_MoveBegin(train);
}

void Mover_RotTrainFind(Edict* train) {
    if (!train->target) {
        g_engine.debug_print("train_find: no target\n");
        return;
    }
    Edict* corner = G_PickTarget(train->target);
    if (!corner) {
        g_engine.debug_print("train_find: target %s not found\n", train->target);
        return;
    }
    Mover_CornerAccel(train, corner);
    train->target = corner->target;
    if (corner->speed != 0.0f) {
        train->speed = corner->speed;
    }
    train->duration = corner->duration;
    train->_color = corner->_color;
    train->path_origin = corner->s.origin;
    train->s.origin = corner->s.origin;
    Set(train, TURN_FIRST_SEGMENT, true);
    g_engine.link_entity(train);
    if (!train->targetname) {
        train->spawnflags |= TRAIN_START_ON;
    }
    if (train->spawnflags & TRAIN_START_ON) {
        train->think = Mover_RotTrainNext;
        train->next_think = level.time + FRAME_TIME;
        train->activator = train;
    }
    train->goalentity = corner;
}

void Mover_RotTrainNext(Edict* train) {
    Edict* corner = nullptr;
    for (int step = 0;; ++step) {
        if (!train->target) {
            return;
        }
        corner = G_PickTarget(train->target);
        if (!corner) {
            g_engine.debug_print("train_next: bad target %s\n", train->target);
            return;
        }
        train->mover.accel = train->accel;
        train->mover.decel = train->decel;
        Mover_CornerAccel(train, corner);
        train->target = corner->target;
        if (!(corner->spawnflags & CORNER_TELEPORT)) {
            break;
        }
        if (step + 1 >= MAX_CORNERS_PER_STEP) {
            g_engine.debug_print("connected teleport path_corners, see %s at %s\n",
                                 corner->classname ? corner->classname : "", G_VectorToString(corner->s.origin));
            return;
        }
        train->s.origin = corner->s.origin;
        train->s.old_origin = corner->s.origin;
        g_engine.link_entity(train);
    }

    MoverState& m = train->mover;
    const bool first = Has(train, TURN_FIRST_SEGMENT);
    Set(train, TURN_ONLY, false);
    if (!first) {
        train->s.angles = train->path_angles;
    }
    const Vector3& rotate = train->_color;
    const float length = Vec_Distance(train->path_origin, corner->s.origin);
    const float d = train->duration;
    float travel_speed = train->speed;
    if (d != 0.0f && std::isfinite(d)) {
        if (length == 0.0f) {
            Set(train, TURN_ONLY, true);
            for (int i = 0; i < 3; ++i) {
                train->angular_velocity[i] = rotate[i] != 0.0f ? rotate[i] / d : 0.0f;
            }
            if (!first) {
                m.speed = m.accel = m.decel = 0.0f;
            }
        } else {
            travel_speed = length / d;
        }
    }
    if (!Has(train, TURN_ONLY)) {
        travel_speed = LegSpeed(travel_speed);
        m.speed = m.accel = m.decel = travel_speed;
        // The turn is spread over exactly the frames the move will take:
        // its whole frames and a last partial one when something is left
        // (a leg shorter than one frame still takes that frame).
        float frames = 1.0f;
        if (length > travel_speed * FRAME_TIME) {
            const float whole = static_cast<float>(Mover_WholeFrames(length / travel_speed));
            frames = whole + (length - whole * travel_speed * FRAME_TIME != 0.0f ? 1.0f : 0.0f);
        }
        for (int i = 0; i < 3; ++i) {
            train->angular_velocity[i] = rotate[i] != 0.0f ? rotate[i] / frames * 10.0f : 0.0f;
        }
    }

    if (corner->speed != 0.0f) {
        train->speed = corner->speed;
    }
    train->segment_duration = train->duration;
    train->duration = corner->duration;
    train->path_origin = corner->s.origin;
    for (int i = 0; i < 3; ++i) {
        train->path_angles[i] = train->s.angles[i] + rotate[i];
    }
    train->_color = corner->_color;
    m.wait = corner->wait;
    train->target_ent = corner;
    if (m.sound_start && !(train->flags & FL_TEAMSLAVE)) {
        g_engine.entity_sound(train, CHAN_VOICE_EVERYWHERE, m.sound_start, 1.0f, MOVER_SOUND_ATTENUATION, 0.0f);
    }
    m.state = MOVER_AT_TOP;
    Set(train, TURN_FIRST_SEGMENT, false);
    Move(train, corner->s.origin, Mover_RotTrainWait);
    train->spawnflags |= TRAIN_START_ON;
    train->goalentity = corner;
}

void Mover_RotTrainWait(Edict* train) {
    Edict* corner = train->target_ent;
    if (corner && corner->in_use && corner->pathtarget) {
        const HeldEntity held = Mover_Hold(train);
        const HeldEntity held_corner = Mover_Hold(corner);
        const char* saved = corner->target;
        corner->target = corner->pathtarget;
        G_FireTargets(corner, train->activator);
        if (Mover_StillHeld(held_corner)) {
            corner->target = saved;
        }
        if (!Mover_StillHeld(held)) {
            return;
        }
    }
    const float wait = train->mover.wait;
    if (wait == 0.0f) {
        Mover_RotTrainNext(train);
        return;
    }
    train->angular_velocity = {0, 0, 0};
    train->s.angles = train->path_angles;
    if (wait > 0.0f) {
        train->think = Mover_RotTrainNext;
        train->next_think = level.time + wait;
    } else if (train->spawnflags & TRAIN_TOGGLE) {
        Mover_RotTrainNext(train);   // sets up the next leg, then the train pauses here
        train->turn_saved_velocity = train->angular_velocity;
        Set(train, TURN_PAUSED, true);
        train->spawnflags &= ~TRAIN_START_ON;
        train->velocity = {0, 0, 0};
        train->angular_velocity = {0, 0, 0};
        train->next_think = 0.0f;
    }
}

void Mover_RotTrainMoveToCorner(Edict* train) {
    Edict* corner = train->target_ent;
    if (!corner || !corner->in_use) {
        return;
    }
    train->mover.state = MOVER_AT_TOP;
    Move(train, corner->s.origin, Mover_RotTrainWait);
    train->spawnflags |= TRAIN_START_ON;
}

void Mover_RotTrainUse(Edict* train, Edict* /*other*/, Edict* activator) {
    train->activator = activator;
    if (train->spawnflags & TRAIN_START_ON) {
        if (!(train->spawnflags & TRAIN_TOGGLE)) {
            return;
        }
        // Stopped mid-leg: the turn stops too and is given back on the next use.
        train->turn_saved_velocity = train->angular_velocity;
        Set(train, TURN_PAUSED, true);
        train->spawnflags &= ~TRAIN_START_ON;
        train->velocity = {0, 0, 0};
        train->angular_velocity = {0, 0, 0};
        train->next_think = 0.0f;
        return;
    }
    if (train->target_ent) {
        Mover_RotTrainMoveToCorner(train);
        if (Has(train, TURN_PAUSED)) {
            train->angular_velocity = train->turn_saved_velocity;
            Set(train, TURN_PAUSED, false);
        }
    } else {
        Mover_RotTrainNext(train);
    }
}

void Mover_RotTrainTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (other && other->health > 0) {
        Combat_Damage(other, self, self, nullptr, other->s.origin, nullptr, KILLING_DMG, 1, 0, MOD_CRUSHED);
    }
}

void Spawn_func_train_rotating(Edict* ent) {
    ent->s.angles = {0, 0, 0};
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    ent->blocked = Mover_TrainBlocked;
    Mover_TrainDamageRule(ent);
    ent->mover.speed = ent->speed;
    ent->mover.accel = ent->speed;
    ent->mover.decel = ent->speed;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->use = Mover_RotTrainUse;
    if (ent->spawnflags & TRAIN_LIGHT) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
    // Whatever way it turns, the train stays inside a cube about its origin
    // big enough for twice its modelled reach.
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i) {
        reach = std::max({reach, std::fabs(ent->mins[i]), std::fabs(ent->maxs[i] * 2.0f)});
    }
    ent->mins = {-reach, -reach, -reach};
    ent->maxs = {reach, reach, reach};
    g_engine.link_entity(ent);
    if (ent->dmg == KILLING_DMG) {
        ent->touch = Mover_RotTrainTouch;
    }
    if (ent->target) {
        ent->think = Mover_RotTrainFind;
        ent->next_think = level.time + FRAME_TIME;
    } else {
        g_engine.debug_print("func_train_rotating without a target at %s\n", G_VectorToString(ent->abs_min));
    }
    if (spawn_temp.noise) {
        Mover_TrainSpawnNoise(ent);
    }
}
