// Secret doors and sub-doors, built on the mover trips of the doors.
#include "game/world/world_secret_doors.h"

#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "game/world/world_doors.h"
#include "shared/entity_effects.h"

namespace {

constexpr int SECRET_ALWAYS_SHOOT = 0x1;
constexpr int SECRET_FIRST_LEFT = 0x2;
constexpr int SECRET_FIRST_DOWN = 0x4;
constexpr float SECRET_SPEED = 50.0f;
constexpr float SECRET_DEFAULT_WAIT = 5.0f;
constexpr int SECRET_DEFAULT_DAMAGE = 2;
constexpr float SECRET_PAUSE = 1.0f;

constexpr int SUBDOOR_START_OPEN = 0x1;
constexpr int SUBDOOR_REVERSE = 0x2;
constexpr int SUBDOOR_NO_CHARACTERS = 0x8;
constexpr int SUBDOOR_ANIMATED = 0x10;
constexpr int SUBDOOR_ROLL = 0x40;
constexpr int SUBDOOR_PITCH = 0x80;
constexpr int SUBDOOR_NO_USE_KEY = 0x100;
constexpr float SUBDOOR_DEFAULT_DISTANCE = 90.0f;
constexpr float SUBDOOR_DEFAULT_SPEED = 100.0f;
constexpr int SUBDOOR_DEFAULT_DAMAGE = 2;
constexpr float SUBDOOR_SETUP_DELAY = 0.1f;
constexpr float SUBDOOR_TRIGGER_MARGIN = 60.0f;
constexpr float SUBDOOR_TOUCH_REPEAT = 1.0f;
constexpr float SUBDOOR_MESSAGE_REPEAT = 5.0f;
constexpr float HANDLE_DEFAULT_TURN_TIME = 0.5f;
constexpr float HANDLE_TURN = 90.0f;


void SetModel(Edict* ent) {
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
}

void RegisterSecretSounds(MoverState& m) {
    m.sound_start = g_engine.register_sound("doors/dr1_strt.wav");
    m.sound_loop = g_engine.register_sound("doors/dr1_mid.wav");
    m.sound_end = g_engine.register_sound("doors/dr1_end.wav");
}

// A door without a targetname has nothing to trigger it by name, so shooting must open it; the
// flag gives a named door the same. Both the spawn and the closing step ask this, so the answer
// decides whether the door is armed again.
bool ShootsOpen(const Edict* door) {
    return !door->targetname || (door->spawnflags & SECRET_ALWAYS_SHOOT);
}

// Runs one straight leg of the cycle; `then` is the step that follows, so the cycle is a chain of
// callbacks rather than a state table.
void SecretMove(Edict* self, const Vector3& dest, SelfFn then) {
    MoverState& m = self->mover;
    m.speed = m.accel = m.decel = SECRET_SPEED;
    Mover_MoveCalc(self, dest, then);
}

// Uses the entity's single think slot, so a step still waiting there is replaced.
void After(Edict* self, float seconds, SelfFn then) {
    self->think = then;
    self->next_think = level.time + seconds;
}

// The turning axis of a swinging part chosen by its spawnflags.
Vector3 SwingAxis(int spawnflags) {
    if (spawnflags & SUBDOOR_ROLL) {
        return {0.0f, 0.0f, 1.0f};
    }
    if (spawnflags & SUBDOOR_PITCH) {
        return {1.0f, 0.0f, 0.0f};
    }
    return {0.0f, 1.0f, 0.0f};
}

// The mover record of a part that swings open on its hinge and stays open.
void SwingRecord(Edict* ent) {
    MoverState& m = ent->mover;
    // A swing turns in place: both ends share one origin and differ only in angles. position1,
    // position2 and the three rates must be final before this runs, since they are copied.
    m.start_origin = ent->s.origin;
    m.end_origin = ent->s.origin;
    m.start_angles = ent->position1;
    m.end_angles = ent->position2;
    m.speed = ent->speed;
    m.accel = ent->accel;
    m.decel = ent->decel;
    m.wait = -1.0f;
    m.state = MOVER_AT_BOTTOM;
}

bool IsBase(const Edict* ent) {
    return ent && ent->in_use && (ent->subdoor_state & SUBDOOR_BASE);
}

void OpenPart(Edict* part, Edict* activator) {
    part->message = nullptr;
    part->touch = nullptr;
    Mover_DoorGoUp(part, activator);
}

}  // namespace

// --- func_door_secret ---

void Spawn_func_door_secret(Edict* ent) {
    MoverState& m = ent->mover;
    RegisterSecretSounds(m);
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    ent->blocked = Mover_SecretBlocked;
    ent->use = Mover_SecretUse;
    if (ShootsOpen(ent)) {
        // Health 0 with damage on lets the first hit reach the die handler.
        ent->health = 0;
        ent->damage_mode = 1;
        ent->die = Mover_SecretKilled;
    }
    if (ent->dmg == 0) {
        ent->dmg = SECRET_DEFAULT_DAMAGE;
    }
    // Zero or a non-finite wait becomes 5 seconds, while a negative one is kept and makes
    // Mover_SecretOpen leave the door open.
    if (!std::isfinite(ent->wait) || ent->wait == 0.0f) {
        ent->wait = SECRET_DEFAULT_WAIT;
    }
    m.speed = m.accel = m.decel = SECRET_SPEED;
    m.wait = ent->wait;

    Vector3 forward;
    Vector3 right;
    Vector3 up;
    // The map's angles serve only to give the slide directions, so they must be read before being
    // zeroed; the model itself stays unrotated.
    Ang_ToVectors(ent->s.angles, &forward, &right, &up);
    ent->s.angles = {0.0f, 0.0f, 0.0f};
    // The closed place is where the map put the door: its origin brush's
    // centre, or no offset at all without one.
    m.start_origin = ent->s.origin;
    // The flag's value is 2, so this yields 1 without it and 1 - 2 = -1 with it, which flips the
    // sideways direction. Another bit value for the flag would change the distance too.
    const float side = 1.0f - static_cast<float>(ent->spawnflags & SECRET_FIRST_LEFT);
    if (ent->spawnflags & SECRET_FIRST_DOWN) {
        const float width = std::fabs(Vec_Dot(up, ent->size));
        for (int i = 0; i < 3; ++i) {
            ent->position1[i] = ent->s.origin[i] - width * up[i];
        }
    } else {
        // Facing yaw 0, right is {0, -1, 0}; a door of size {64, 8, 128} at the origin has width
        // 8, so position1 is {0, -8, 0}, just its own thickness away.
        const float width = std::fabs(Vec_Dot(right, ent->size));
        for (int i = 0; i < 3; ++i) {
            ent->position1[i] = ent->s.origin[i] + side * width * right[i];
        }
    }
    // The second leg starts from position1, not from the closed place: with the same door, length
    // is 64 and position2 becomes {64, -8, 0}.
    const float length = std::fabs(Vec_Dot(forward, ent->size));
    for (int i = 0; i < 3; ++i) {
        ent->position2[i] = ent->position1[i] + length * forward[i];
    }
    m.end_origin = ent->position2;
    m.state = MOVER_AT_BOTTOM;

    // Only a named door without the shoot flag can still have health here, because the branch
    // above sets the others to 0. It takes the ordinary door's die handler and needs its full
    // health shot away.
    if (ent->health != 0) {
        ent->damage_mode = 1;
        ent->die = Mover_DoorKilled;
        ent->health_max = ent->health;
    } else if (ent->targetname && ent->message) {
        g_engine.register_sound("misc/talk.wav");
        ent->touch = Mover_DoorMessageTouch;
    }
    // From here on, code that looks at the class name sees an ordinary door.
    ent->classname = "func_door";
    g_engine.link_entity(ent);
}

void Mover_SecretUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    // Only a closed door starts its cycle.
    if (self->mover.state != MOVER_AT_BOTTOM) {
        return;
    }
    // The state changes before the move, so a second use during the cycle is turned away by the
    // check above.
    self->mover.state = MOVER_GOING_UP;
    SecretMove(self, self->position1, Mover_SecretPulledBack);
    Mover_DoorAreaPortals(self, true);
}

void Mover_SecretPulledBack(Edict* self) {
    After(self, SECRET_PAUSE, Mover_SecretSlideAside);
}

void Mover_SecretSlideAside(Edict* self) {
    SecretMove(self, self->position2, Mover_SecretOpen);
}

void Mover_SecretOpen(Edict* self) {
    self->mover.state = MOVER_AT_TOP;
    if (self->wait < 0.0f) {
        return;   // stays open
    }
    After(self, self->wait, Mover_SecretSlideBack);
}

void Mover_SecretSlideBack(Edict* self) {
    self->mover.state = MOVER_GOING_DOWN;
    SecretMove(self, self->position1, Mover_SecretPushedBack);
}

void Mover_SecretPushedBack(Edict* self) {
    After(self, SECRET_PAUSE, Mover_SecretClose);
}

void Mover_SecretClose(Edict* self) {
    SecretMove(self, self->mover.start_origin, Mover_SecretClosed);
}

void Mover_SecretClosed(Edict* self) {
    // Set exactly rather than relying on where the move ended, so small errors cannot build up
    // over many cycles.
    self->s.origin = self->mover.start_origin;
    g_engine.link_entity(self);
    self->mover.state = MOVER_AT_BOTTOM;
    if (ShootsOpen(self)) {
        // Arms the door for the next shot, undoing the damage_mode 0 of Mover_SecretKilled.
        self->health = 0;
        self->damage_mode = 1;
    }
    // The portals close only after the door is back in place; Mover_SecretUse opened them as the
    // first leg began.
    Mover_DoorAreaPortals(self, false);
}

void Mover_SecretKilled(Edict* self, Edict* /*inflictor*/, Edict* attacker, int /*damage*/, const Vector3& /*point*/,
                        int /*part*/, int /*object*/) {
    // Damage goes off before the cycle starts, so further hits cannot fire the handler until
    // Mover_SecretClosed turns it on again; a door that stays open never gets there.
    self->damage_mode = 0;
    if (self->use) {
        self->use(self, attacker, attacker);
    }
}

// --- func_subdoor_base and its handle parts ---

void Spawn_func_subdoor_base(Edict* ent) {
    ent->s.angles = {0.0f, 0.0f, 0.0f};
    ent->move_dir = SwingAxis(ent->spawnflags);
    if (ent->spawnflags & SUBDOOR_REVERSE) {
        for (float& v : ent->move_dir) {
            v = -v;
        }
    }
    float distance = static_cast<float>(spawn_temp.distance);
    if (distance == 0.0f) {
        g_engine.debug_print("%s at %s with no distance set\n", ent->classname, G_VectorToString(ent->s.origin));
        distance = SUBDOOR_DEFAULT_DISTANCE;
    }
    ent->position1 = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        // With distance 90 on the default axis this is {0, 90, 0}; SUBDOOR_REVERSE has already
        // turned the axis, giving {0, -90, 0}.
        ent->position2[i] = distance * ent->move_dir[i];
    }
    ent->mover.distance = distance;
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    ent->blocked = Mover_DoorBlocked;
    ent->use = Mover_SubDoorUse;

    // Speed is settled first because it is the fallback handed on for accel and decel.
    ent->speed = Mover_SafeRate(ent->speed, SUBDOOR_DEFAULT_SPEED);
    ent->accel = Mover_SafeRate(ent->accel, ent->speed);
    ent->decel = Mover_SafeRate(ent->decel, ent->speed);
    ent->wait = -1.0f;
    if (ent->dmg == 0) {
        ent->dmg = SUBDOOR_DEFAULT_DAMAGE;
    }
    if (ent->sounds != 1) {
        RegisterSecretSounds(ent->mover);
    }
    // Swaps the ends so that opening swings the part back to angle 0: for 90 degrees, position1 is
    // {0, 90, 0} and position2 zero. The swap has to come before SwingRecord copies both.
    if (ent->spawnflags & SUBDOOR_START_OPEN) {
        ent->s.angles = ent->position2;
        ent->position2 = ent->position1;
        ent->position1 = ent->s.angles;
        for (float& v : ent->move_dir) {
            v = -v;
        }
    }
    if (ent->health != 0) {
        ent->damage_mode = 1;
        ent->die = Mover_DoorKilled;
        ent->health_max = ent->health;
    }
    if (ent->targetname && ent->message) {
        g_engine.register_sound("misc/talk.wav");
        ent->touch = Mover_SubDoorMessageTouch;
    }
    SwingRecord(ent);
    ent->mover.distance = distance;
    if (ent->spawnflags & SUBDOOR_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (!(ent->spawnflags & SUBDOOR_NO_USE_KEY)) {
        ent->activate_flags |= ACTIVATE_NEEDS_USE_KEY;
    }
    ent->subdoor_state |= SUBDOOR_BASE;
    g_engine.link_entity(ent);
    // Setup waits 0.1 seconds, because it walks the team chain and needs the handle parts spawned
    // and marked, in whatever order the map lists them.
    ent->think = Mover_SubDoorSetup;
    ent->next_think = level.time + SUBDOOR_SETUP_DELAY;
}

static void SpawnHandle(Edict* ent, int32_t flag) {
    ent->s.angles = {0.0f, 0.0f, 0.0f};
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    g_engine.link_entity(ent);
    ent->subdoor_state |= flag;
}

void Spawn_func_subdoor_handle1(Edict* ent) {
    SpawnHandle(ent, SUBDOOR_HANDLE1);
}

void Spawn_func_subdoor_handle2(Edict* ent) {
    SpawnHandle(ent, SUBDOOR_HANDLE2);
    // The second handle stands unseen in its place until Mover_SubDoorHandleDone swaps it for the
    // first.
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

void Mover_SubDoorSetup(Edict* base) {
    base->think = nullptr;
    Edict* master = base->teammaster ? base->teammaster : base;
    int members = 0;
    // The count bounds the walk, so a chain that loops back cannot hang the server.
    for (Edict* e = master; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        if (e->subdoor_state & SUBDOOR_HANDLE1) {
            base->handle = e;
        } else if (e->subdoor_state & SUBDOOR_HANDLE2) {
            base->handle2 = e;
        }
    }
    if (Edict* handle = base->handle) {
        const float turn = (base->spawnflags & SUBDOOR_REVERSE) ? HANDLE_TURN : -HANDLE_TURN;
        const int axis = (base->spawnflags & SUBDOOR_ROLL) ? 0 : (base->spawnflags & SUBDOOR_PITCH) ? 1 : 2;
        handle->s.angles[axis] += turn;
    }
    // The twin swings with the base, so it takes over the base's axis, angle, rates and wait
    // whatever the map gave it.
    if (Edict* twin = base->handle2) {
        twin->s.angles = {0.0f, 0.0f, 0.0f};
        twin->move_dir = base->move_dir;
        twin->position1 = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            twin->position2[i] = base->mover.distance * base->move_dir[i];
        }
        twin->speed = base->speed;
        twin->accel = base->accel;
        twin->decel = base->decel;
        twin->wait = base->wait;
        twin->dmg = base->dmg;
        if (base->spawnflags & SUBDOOR_START_OPEN) {
            const Vector3 first = twin->position1;
            twin->position1 = twin->position2;
            twin->position2 = first;
            for (float& v : twin->move_dir) {
                v = -v;
            }
        }
        SwingRecord(twin);
        twin->mover.distance = base->mover.distance;
        twin->mover.sound_start = base->mover.sound_start;
        twin->mover.sound_loop = base->mover.sound_loop;
        twin->mover.sound_end = base->mover.sound_end;
        g_engine.link_entity(twin);
    }

    // The trigger field: the team's boxes, widened.
    Vector3 mins = master->abs_min;
    Vector3 maxs = master->abs_max;
    members = 0;
    for (Edict* e = master->teamchain; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = std::fmin(mins[i], e->abs_min[i]);
            maxs[i] = std::fmax(maxs[i], e->abs_max[i]);
        }
    }
    // Only the horizontal sides grow; a team spanning x 0 to 64 gets a field from -60 to 124,
    // while its height stays as it is.
    for (int i = 0; i < 2; ++i) {
        mins[i] -= SUBDOOR_TRIGGER_MARGIN;
        maxs[i] += SUBDOOR_TRIGGER_MARGIN;
    }
    Edict* trigger = ED_Alloc();
    trigger->classname = "subdoor_trigger";
    // These are world coordinates from abs_min and abs_max, so the field is right only while the
    // trigger's own origin is zero.
    trigger->mins = mins;
    trigger->maxs = maxs;
    trigger->owner = base;
    trigger->solid = SOLID_TRIGGER;
    trigger->movetype = MOVETYPE_NONE;
    trigger->touch = Mover_SubDoorTriggerTouch;
    g_engine.link_entity(trigger);
    if (base->spawnflags & SUBDOOR_START_OPEN) {
        Mover_DoorAreaPortals(base, true);
    }
}

void Mover_SubDoorTriggerTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    Edict* base = self->owner;
    // Busy is set on the first accepted touch and not cleared here, so later touches end at this
    // test.
    if (!other || other->health <= 0 || !IsBase(base) || (base->subdoor_state & SUBDOOR_BUSY)) {
        return;
    }
    if ((other->server_flags & SERVER_FLAG_CHARACTER) && !other->client &&
        (base->spawnflags & SUBDOOR_NO_CHARACTERS)) {
        return;
    }
    if (level.time < self->touch_debounce_until) {
        return;
    }
    self->touch_debounce_until = level.time + SUBDOOR_TOUCH_REPEAT;

    Edict* handle = base->handle && base->handle->in_use ? base->handle : nullptr;
    float turn_time = handle ? handle->duration : 0.0f;
    // Written as a negated test so that NaN, infinity, zero and negative values all take the
    // half-second default.
    if (!(std::isfinite(turn_time) && turn_time > 0.0f)) {
        turn_time = HANDLE_DEFAULT_TURN_TIME;
    }
    base->subdoor_state |= SUBDOOR_BUSY;
    base->save_self = self;
    base->save_other = other;
    if (handle) {
        const int axis = (handle->spawnflags & SUBDOOR_ROLL) ? 2 : (handle->spawnflags & SUBDOOR_PITCH) ? 0 : 1;
        // The default 0.5 seconds turns the handle at 180 degrees a second, so it covers 90
        // degrees in that time.
        const float rate = HANDLE_TURN / turn_time;
        handle->angular_velocity[axis] = (handle->spawnflags & SUBDOOR_REVERSE) ? -rate : rate;
    }
    // A turn shorter than one frame has no frame to wait for, so the door opens within this very
    // touch.
    if (turn_time < FRAME_TIME) {
        Mover_SubDoorHandleDone(base);
        return;
    }
    // Whole frames past the turn (a hair's allowance for the division).
    const float frames = std::floor(turn_time / FRAME_TIME + 1e-4f) + 1.0f;
    // If a frame lasts 0.1 seconds, a 0.5 second turn gives floor(5.0001) + 1 = 6 frames.
    base->think = Mover_SubDoorHandleDone;
    base->next_think = level.time + frames * FRAME_TIME;
}

void Mover_SubDoorHandleDone(Edict* base) {
    base->think = nullptr;
    Edict* handle = base->handle;
    Edict* twin = base->handle2;
    // Both parts must still exist for the exchange: the turned handle goes unseen and non-solid
    // while the twin is shown in its place.
    if (handle && twin && handle->in_use && twin->in_use) {
        handle->angular_velocity = {0.0f, 0.0f, 0.0f};
        handle->solid = SOLID_NOT;
        handle->server_flags |= SERVER_FLAG_NOT_SENT;
        g_engine.link_entity(handle);
        twin->server_flags &= ~SERVER_FLAG_NOT_SENT;
        g_engine.link_entity(twin);
    }
    // The toucher may have been freed while the handle turned; a null activator is then passed on.
    Edict* toucher = base->save_other && base->save_other->in_use ? base->save_other : nullptr;
    Mover_SubDoorUse(base, toucher, toucher);
}

// Opens the base and its second part. Only the trigger field's touch marks
// the door busy, so a door opened from afar still turns its handle at the
// first touch.
void Mover_SubDoorUse(Edict* base, Edict* /*other*/, Edict* activator) {
    // Opening can fire targets that free either entity, so both are held first and checked again
    // before they are used further.
    const HeldEntity held = Mover_Hold(activator);
    const HeldEntity self = Mover_Hold(base);
    OpenPart(base, activator);
    if (!Mover_StillHeld(self)) {
        return;   // opening fired targets that removed the door
    }
    if (activator && Mover_StillHeld(held)) {
        activator->target_ent = base;
    }
    if (Edict* twin = base->handle2; twin && twin->in_use) {
        OpenPart(twin, activator);
        if (activator && Mover_StillHeld(held)) {
            activator->target_ent = twin;
        }
    }
}

void Mover_SubDoorMessageTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other || !other->client || !self->message || level.time < self->touch_debounce_until) {
        return;
    }
    self->touch_debounce_until = level.time + SUBDOOR_MESSAGE_REPEAT;
    g_engine.center_print(other, "%s", self->message);
}
