// Trains and lifts along path corners: each leg runs from one corner to the
// next; at a corner the train fires the corner's pathtarget and waits, goes
// straight on, or stops (a toggle train pauses until its next use). A
// teleport corner puts the train there at once. The train stands at a corner
// with its lowest corner (origin + mins) on the corner's origin.
//
// Lifts are trains without the corners' acceleration, the travelling noise
// or the teleport event; their floor buttons ride along with them.
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "shared/entity_events.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

// Doubles as the running state. Find sets it for a train without a targetname, Next and
// MoveToCorner set it with each leg they start, and Use or a toggle stop in Wait clears it.
constexpr int32_t TRAIN_START_ON = 0x1;
constexpr int32_t TRAIN_TOGGLE = 0x2;
constexpr int32_t TRAIN_BLOCK_STOPS = 0x4;
constexpr int32_t TRAIN_LIGHT = 0x8;
constexpr int TRAIN_DEFAULT_DMG = 100;
constexpr float TRAIN_DEFAULT_SPEED = 100.0f;
constexpr float NOISE_DEFAULT_DELAY = 1.0f;
constexpr size_t NOISE_NAME_SIZE = 64;   // a sound file name (longer names are cut)
constexpr int32_t CORNER_TELEPORT = 0x1;
constexpr float MOVER_SOUND_ATTENUATION = 3.0f;
constexpr float NOISE_ATTENUATION = 1.0f;
// Enough for any chain of corners in one call (each teleport corner is
// followed by at most one more).
constexpr int MAX_CORNERS_PER_STEP = 2;

// What differs between a train and a lift.
struct RideKind {
    const char* find_name;
    const char* next_name;
    bool corner_accel;       // the corner's accel and decel shape the leg leaving it
    bool teleport_event;     // a teleport is sent as one (no interpolation)
    // Stored as think functions and as the end of a leg, which pass nothing but the entity. So
    // both must be the wrappers that put their own kind back in, or a lift would go on as a train
    // after its first leg.
    SelfFn next;
    SelfFn wait;
};
constexpr RideKind TRAIN = {"train_find", "train_next", true, true, Mover_TrainNext, Mover_TrainWait};
constexpr RideKind LIFT = {"lift_find", "lift_next", false, false, Mover_LiftNext, Mover_LiftWait};

// Subtracting mins turns the corner's spot into an origin: with the corner at z 100 and mins z -16
// the origin becomes 116, and 116 - 16 is 100 again.
Vector3 StandAt(const Edict* ent, const Edict* corner) {
    return {corner->s.origin[0] - ent->mins[0], corner->s.origin[1] - ent->mins[1],
            corner->s.origin[2] - ent->mins[2]};
}

// Runs as a think one frame after spawning and puts the train at its first corner. When it fails,
// it returns before goalentity is set, which is how Mover_LiftFind tells the two cases apart.
void Find(Edict* ent, const RideKind& kind) {
    if (!ent->target) {
        g_engine.debug_print("%s: no target\n", kind.find_name);
        return;
    }
    Edict* corner = G_PickTarget(ent->target);
    if (!corner) {
        g_engine.debug_print("%s: target %s not found\n", kind.find_name, ent->target);
        return;
    }
    if (kind.corner_accel) {
        Mover_CornerAccel(ent, corner);
    }
    // From here on target names the corner after the one the train stands at, so the first Next
    // heads for the second corner of the path.
    ent->target = corner->target;
    ent->s.origin = StandAt(ent, corner);
    g_engine.link_entity(ent);
    // Without a targetname nothing can fire the train by name, so it has to start by itself.
    if (!ent->targetname) {
        ent->spawnflags |= TRAIN_START_ON;
    }
    if (ent->spawnflags & TRAIN_START_ON) {
        ent->think = kind.next;
        ent->next_think = level.time + FRAME_TIME;
        // A train that starts by itself is its own activator, so Wait has an entity to pass on
        // when it fires a pathtarget.
        ent->activator = ent;
    }
    ent->goalentity = corner;
}

// Picks the next corner, passes through at most one teleport corner and starts the leg. The cycle
// is Next, the leg, Wait, then Next again. A missing target ends the path: no leg starts and the
// train stays where it is.
void Next(Edict* ent, const RideKind& kind) {
    Edict* corner = nullptr;
    for (int step = 0;; ++step) {
        if (!ent->target) {
            return;
        }
        corner = G_PickTarget(ent->target);
        if (!corner) {
            g_engine.debug_print("%s: bad target %s\n", kind.next_name, ent->target);
            return;
        }
        // The order matters. The leg about to start takes the values kept from the corner being
        // left, and only then does the new corner overwrite them for the leg after it. Swapped,
        // each corner would shape the leg that arrives at it.
        if (kind.corner_accel) {
            ent->mover.accel = ent->accel;
            ent->mover.decel = ent->decel;
            Mover_CornerAccel(ent, corner);
        }
        // Moved on before the teleport test, so that the next pass of the loop looks up the corner
        // behind the teleport and not the same one again.
        ent->target = corner->target;
        if (!(corner->spawnflags & CORNER_TELEPORT)) {
            break;
        }
        // The first teleport corner has step 0 and passes, since 0 + 1 is below 2; a second in a
        // row has step 1 and stops here. The train stays at the first one with no leg started.
        // Without this limit a ring of teleport corners would loop for ever.
        if (step + 1 >= MAX_CORNERS_PER_STEP) {
            g_engine.debug_print("connected teleport path_corners, see %s at %s\n",
                                 corner->classname ? corner->classname : "",
                                 G_VectorToString(corner->s.origin));
            return;
        }
        ent->s.origin = StandAt(ent, corner);
        ent->s.old_origin = ent->s.origin;
        if (kind.teleport_event) {
            ent->s.event = EVENT_TRAIN_TELEPORT;
        }
        g_engine.link_entity(ent);
    }

    // Copied now because Wait reads it from the train on arrival, when the corner itself may be
    // gone.
    ent->mover.wait = corner->wait;
    // Marks the corner being travelled to. Wait fires its pathtarget, and after a stop
    // MoveToCorner uses it to take up the same leg again.
    ent->target_ent = corner;
    Mover_RideStartSounds(ent);
    ent->mover.state = MOVER_AT_TOP;
    ent->mover.start_origin = ent->s.origin;
    ent->mover.end_origin = StandAt(ent, corner);
    Mover_StartLeg(ent, ent->mover.end_origin, kind.wait);
    ent->spawnflags |= TRAIN_START_ON;
    ent->goalentity = corner;
}

// Runs at the end of a leg. A wait of 0 goes straight on, a positive one starts Next that many
// seconds later, and a negative one stops a toggle train; without the toggle flag a negative wait
// schedules nothing here.
void Wait(Edict* ent, const RideKind& kind) {
    Edict* corner = ent->target_ent;
    if (corner && corner->in_use && corner->pathtarget) {
        // Firing the pathtarget can free the train or the corner, so both are recorded first and
        // checked before either is written to again.
        const HeldEntity held = Mover_Hold(ent);
        const HeldEntity held_corner = Mover_Hold(corner);
        const char* saved = corner->target;
        // G_FireTargets works on target, so the pathtarget stands in for it during the call. If
        // the old value were not put back, the next round of the path would take the pathtarget
        // for the following corner.
        corner->target = corner->pathtarget;
        G_FireTargets(corner, ent->activator);
        if (Mover_StillHeld(held_corner)) {
            corner->target = saved;
        }
        if (!Mover_StillHeld(held)) {
            return;   // the corner's targets took the train away
        }
    }
    const float wait = ent->mover.wait;
    // Returns before the end sounds, so the travelling loop is not cut at a corner the train
    // merely passes.
    if (wait == 0.0f) {
        kind.next(ent);
        return;
    }
    if (wait > 0.0f) {
        ent->think = kind.next;
        ent->next_think = level.time + wait;
    } else if (ent->spawnflags & TRAIN_TOGGLE) {
        // Next must come first: it sets target_ent to the following corner, which the next use
        // needs, but it also sets the running flag and begins a leg. The lines after it take the
        // flag, the speed and the pending think away again.
        kind.next(ent);   // sets up the next leg, then the train stops here
        ent->spawnflags &= ~TRAIN_START_ON;
        ent->velocity = {0, 0, 0};
        ent->next_think = 0.0f;
    }
    // After a toggle stop this also silences the loop that Next has just switched on.
    Mover_RideEndSounds(ent);
}

// Starts a leg from wherever the train stands to target_ent, either to resume after a stop or to
// obey an elevator. It changes neither target nor mover.wait, so arrival goes by the wait copied
// earlier.
void MoveToCorner(Edict* ent, const RideKind& kind) {
    Edict* corner = ent->target_ent;
    if (!corner || !corner->in_use) {
        return;
    }
    ent->mover.state = MOVER_AT_TOP;
    ent->mover.start_origin = ent->s.origin;
    ent->mover.end_origin = StandAt(ent, corner);
    Mover_StartLeg(ent, ent->mover.end_origin, kind.wait);
    ent->spawnflags |= TRAIN_START_ON;
}

// A running toggle train stops where it is, and a running train without that flag ignores the use.
// A stopped one resumes its broken leg, or begins with Next if it has never had a corner to go to.
void Use(Edict* ent, Edict* activator, const RideKind& kind) {
    ent->last_goal = ent->goalentity;
    ent->mover_rest_origin = ent->s.origin;
    ent->activator = activator;
    if (ent->spawnflags & TRAIN_START_ON) {
        if (!(ent->spawnflags & TRAIN_TOGGLE)) {
            return;
        }
        // target_ent is left alone, so a train halted halfway heads for the same corner on its
        // next use.
        ent->spawnflags &= ~TRAIN_START_ON;
        ent->velocity = {0, 0, 0};
        ent->next_think = 0.0f;
        return;
    }
    if (ent->target_ent) {
        MoveToCorner(ent, kind);
    } else {
        kind.next(ent);
    }
}

// Turning on the spot counts as moving too, so the noise also plays for a train that has only
// angular velocity.
bool IsMoving(const Edict* ent) {
    for (int i = 0; i < 3; ++i) {
        if (ent->velocity[i] != 0.0f || ent->angular_velocity[i] != 0.0f) {
            return true;
        }
    }
    return false;
}

bool Turns(const Edict* train) {
    return train->classname && std::strcmp(train->classname, "func_train_rotating") == 0;
}

// Where the travelling noise is heard: the middle of the train's box (the
// turning train's own origin).
Vector3 NoiseSpot(const Edict* train) {
    if (Turns(train)) {
        return train->s.origin;
    }
    // A brush model's origin can lie far from its brushes, so the linked box is used: edges at x
    // 100 and x 300 put the noise at x 200.
    return {(train->abs_min[0] + train->abs_max[0]) * 0.5f, (train->abs_min[1] + train->abs_max[1]) * 0.5f,
            (train->abs_min[2] + train->abs_max[2]) * 0.5f};
}

}  // namespace

// Slaves of a team stay silent, so a team that moves together is heard once. The loop set in
// s.sound goes on until Mover_RideEndSounds clears it.
void Mover_RideStartSounds(Edict* ent) {
    if (ent->flags & FL_TEAMSLAVE) {
        return;
    }
    if (ent->mover.sound_start) {
        g_engine.entity_sound(ent, CHAN_VOICE_EVERYWHERE, ent->mover.sound_start, 1.0f, MOVER_SOUND_ATTENUATION,
                              0.0f);
    }
    ent->s.sound = ent->mover.sound_loop;
}

void Mover_RideEndSounds(Edict* ent) {
    if (ent->flags & FL_TEAMSLAVE) {
        return;
    }
    if (ent->mover.sound_end) {
        g_engine.entity_sound(ent, CHAN_VOICE_EVERYWHERE, ent->mover.sound_end, 1.0f, MOVER_SOUND_ATTENUATION, 0.0f);
    }
    ent->s.sound = 0;
}

void Mover_StartLeg(Edict* ent, const Vector3& dest, SelfFn endfunc) {
    if (dest == ent->s.origin) {
        // Nothing to travel: the leg ends a frame later rather than inside
        // this call, so corners at one spot never chain without end.
        Edict* running = level.current_entity;
        // With no running entity set, Mover_MoveCalc does not end the leg inside this call. The
        // old value goes back at once, so the rest of the running think still sees the entity it
        // began with.
        level.current_entity = nullptr;
        Mover_MoveCalc(ent, dest, endfunc);
        level.current_entity = running;
        return;
    }
    Mover_MoveCalc(ent, dest, endfunc);
}

// The corner's accel is tested first, so its decel counts only when accel is zero. With neither
// set both values become the train's speed: 100 and 100 for a train of speed 100.
void Mover_CornerAccel(Edict* train, const Edict* corner) {
    if (corner->accel != 0.0f) {
        train->accel = 1.0f;
        train->decel = corner->accel;
    } else if (corner->decel != 0.0f) {
        train->accel = corner->decel;
        train->decel = 1.0f;
    } else {
        train->accel = train->mover.speed;
        train->decel = train->mover.speed;
    }
}

void Mover_TrainFind(Edict* train) { Find(train, TRAIN); }
void Mover_TrainNext(Edict* train) { Next(train, TRAIN); }
void Mover_TrainWait(Edict* train) { Wait(train, TRAIN); }
void Mover_TrainMoveToCorner(Edict* train) { MoveToCorner(train, TRAIN); }
void Mover_TrainUse(Edict* train, Edict* /*other*/, Edict* activator) { Use(train, activator, TRAIN); }

void Mover_LiftFind(Edict* lift) {
    Find(lift, LIFT);
    // Offsets are worth taking only once Find has put the lift at its first corner. Measured
    // earlier, they would refer to the place where the map left it.
    if (!lift->target2 || !lift->goalentity) {
        return;
    }
    // Each floor button keeps its height above the lift from here on.
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* button = &g_edicts[e];
        if (button->in_use && button->classname && std::strcmp(button->classname, "func_button") == 0 &&
            button->target2 && std::strcmp(button->target2, lift->target2) == 0) {
            // The cast cuts towards zero: a button at z 148.7 over a lift at z 100 keeps an offset
            // of 48.
            button->mover_offset = static_cast<int32_t>(button->s.origin[2] - lift->s.origin[2]);
        }
    }
}
void Mover_LiftNext(Edict* lift) { Next(lift, LIFT); }
void Mover_LiftWait(Edict* lift) { Wait(lift, LIFT); }
void Mover_LiftMoveToCorner(Edict* lift) { MoveToCorner(lift, LIFT); }
void Mover_LiftUse(Edict* lift, Edict* /*other*/, Edict* activator) { Use(lift, activator, LIFT); }

// Plays the noise again and again while the train moves, with reactdelay as the gap. It ends for
// good, by dropping its think, once the train is gone or has no loop sound.
void Mover_TrainNoiseThink(Edict* emitter) {
    const Edict* train = emitter->handle;
    if (!train || !train->in_use || !train->mover.sound_loop) {
        emitter->think = nullptr;
        return;
    }
    // A standing train is looked at again each frame, so the noise returns promptly when it sets
    // off.
    if (!IsMoving(train)) {
        emitter->next_think = level.time + FRAME_TIME;
        return;
    }
    emitter->s.origin = NoiseSpot(train);
    g_engine.link_entity(emitter);
    g_engine.sound_at_origin(&emitter->s.origin, emitter, CHAN_AUTO, train->mover.sound_loop, 1.0f, NOISE_ATTENUATION,
                             0.0f);
    emitter->next_think = level.time + Mover_SafeRate(train->reactdelay, NOISE_DEFAULT_DELAY);
}

// Keeps the emitter at the train between two plays. This needs an entity of its own, because the
// emitter's single next_think is taken up by the gap between plays. The links run from follower to
// emitter to train.
void Mover_TrainNoiseFollow(Edict* follower) {
    Edict* emitter = follower->handle;
    if (!emitter || !emitter->in_use || !emitter->handle || !emitter->handle->in_use) {
        follower->think = nullptr;
        return;
    }
    emitter->s.origin = NoiseSpot(emitter->handle);
    g_engine.link_entity(emitter);
    follower->next_think = level.time + FRAME_TIME;
}

// Needs spawn_temp.noise to be set, which Spawn_func_train checks. The name comes without its
// ending, so "rattle" becomes "rattle.wav".
void Mover_TrainSpawnNoise(Edict* train) {
    char name[NOISE_NAME_SIZE];
    std::snprintf(name, sizeof(name), "%s.wav", spawn_temp.noise);
    train->mover.sound_loop = g_engine.register_sound(name);
    train->reactdelay = Mover_SafeRate(train->reactdelay, NOISE_DEFAULT_DELAY);
    // Tested after the sound is registered: with no room for the two helpers the train still has
    // its sound_loop, which Mover_RideStartSounds uses.
    if (!World_RoomForCosmetic()) {
        return;
    }
    Edict* emitter = ED_Alloc();
    emitter->classname = "train_noise";
    emitter->handle = train;
    emitter->think = Mover_TrainNoiseThink;
    emitter->next_think = level.time + FRAME_TIME;
    Edict* follower = ED_Alloc();
    follower->classname = "train_noise_follow";
    follower->handle = emitter;
    follower->think = Mover_TrainNoiseFollow;
    follower->next_think = level.time + FRAME_TIME;
}

// A train that stops when blocked does no damage, whatever the map asked for. Otherwise 0 becomes
// 100 and other values are kept.
void Mover_TrainDamageRule(Edict* train) {
    if (train->spawnflags & TRAIN_BLOCK_STOPS) {
        train->dmg = 0;
    } else if (!train->dmg) {
        train->dmg = TRAIN_DEFAULT_DMG;
    }
}

void Spawn_func_train(Edict* ent) {
    ent->s.angles = {0, 0, 0};
    ent->movetype = MOVETYPE_PUSH;
    ent->blocked = Mover_TrainBlocked;
    Mover_TrainDamageRule(ent);
    ent->solid = SOLID_BSP;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    // Must precede the three copies below. Mover_CornerAccel later falls back on mover.speed, so
    // an unusable map value has to be replaced by then.
    ent->speed = Mover_SafeRate(ent->speed, TRAIN_DEFAULT_SPEED);
    ent->mover.speed = ent->speed;
    ent->mover.accel = ent->speed;
    ent->mover.decel = ent->speed;
    ent->use = Mover_TrainUse;
    if (ent->spawnflags & TRAIN_LIGHT) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
    // Linking works out abs_min, which the message about a missing target prints.
    g_engine.link_entity(ent);
    // The corners may spawn after the train, so the search for the first one waits a frame.
    if (ent->target) {
        ent->think = Mover_TrainFind;
        ent->next_think = level.time + FRAME_TIME;
    } else {
        g_engine.debug_print("func_train without a target at %s\n", G_VectorToString(ent->abs_min));
    }
    if (spawn_temp.noise) {
        Mover_TrainSpawnNoise(ent);
    }
}

// Sends the train straight to the corner named by the button's pathtarget, whatever the order of
// the path. A train with a think pending, travelling or waiting at a corner, ignores the call.
void Mover_ElevatorUse(Edict* self, Edict* other, Edict* /*activator*/) {
    Edict* train = self->movetarget;
    if (!train || !train->in_use || train->next_think != 0.0f) {
        return;
    }
    if (!other || !other->pathtarget) {
        g_engine.debug_print("elevator used with no pathtarget\n");
        return;
    }
    Edict* corner = G_PickTarget(other->pathtarget);
    if (!corner) {
        g_engine.debug_print("elevator used with bad pathtarget: %s\n", other->pathtarget);
        return;
    }
    train->target_ent = corner;
    Mover_TrainMoveToCorner(train);
}

// Waits a frame so that the train has spawned. The use function is set only at the very end, so an
// elevator that fails a check here does not react to being used.
void Mover_ElevatorInit(Edict* self) {
    if (!self->target) {
        g_engine.debug_print("trigger_elevator has no target\n");
        return;
    }
    self->movetarget = G_PickTarget(self->target);
    if (!self->movetarget) {
        g_engine.debug_print("trigger_elevator unable to find target %s\n", self->target);
        return;
    }
    // The match is exact, so a func_train_rotating is refused as well.
    if (!self->movetarget->classname || std::strcmp(self->movetarget->classname, "func_train") != 0) {
        g_engine.debug_print("trigger_elevator target %s is not a train\n", self->target);
        self->movetarget = nullptr;
        return;
    }
    self->use = Mover_ElevatorUse;
    self->server_flags |= SERVER_FLAG_NOT_SENT;
}

void Spawn_trigger_elevator(Edict* ent) {
    ent->think = Mover_ElevatorInit;
    ent->next_think = level.time + FRAME_TIME;
}
