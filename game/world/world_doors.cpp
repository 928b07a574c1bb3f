// Doors: spawning the sliding door, the swinging door and the movable water
// brush, the use rule (use key, locks, toggles, teams), the trigger field
// around a team, even speeds within a team, the message touch, shooting a
// door open, the swing away from the user and the area portals a door
// opens and shuts.
#include "game/world/world_doors.h"

#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "shared/entity_effects.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Speed to fall back on in two places: DoorRates repairs the entity's own speed with it, and
// Mover_DoorSyncSpeeds uses it again when a mover record holds an unusable speed.
constexpr float DOOR_DEFAULT_SPEED = 100.0f;
constexpr float DOOR_DEFAULT_WAIT = 3.0f;
constexpr int DOOR_DEFAULT_LIP = 8;
constexpr int DOOR_DEFAULT_DMG = 2;
constexpr int DOOR_SILENT = 1;
constexpr int SWING_DEFAULT_DISTANCE = 90;
constexpr float WATER_DEFAULT_SPEED = 25.0f;
// A water brush without a wait gets -1, which Spawn_func_water turns into the toggle flag, so such
// water stays where a use sent it until the next use.
constexpr float WATER_DEFAULT_WAIT = -1.0f;

// Swinging-door spawnflags that share bits with the sliding door's.
constexpr int32_t SWING_REVERSE = 0x2;
constexpr int32_t SWING_ROLL = 0x40;
constexpr int32_t SWING_PITCH = 0x80;
// func_water: render flag 0x20 with spawnflag 0x2.
constexpr int32_t WATER_TRANSLUCENT = 0x2;


// Added on the horizontal axes only; the field is as high as the team itself.
constexpr float TRIGGER_MARGIN = 60.0f;
constexpr float TRIGGER_REPEAT = 1.0f;
constexpr float MESSAGE_REPEAT = 5.0f;
constexpr int32_t TRIGGER_CAST_GROUP = 1;

// With a swing of 90 degrees the steps test the door at 1.8, 3.6, 5.4 and 7.2 degrees.
constexpr int SWING_TEST_STEPS = 4;      // 0.02, 0.04, 0.06, 0.08 of the swing
constexpr float SWING_TEST_STEP = 0.02f;

// A null name means the door is silent at that moment; Register turns it into sound index 0.
struct DoorSoundSet {
    const char* start;
    const char* loop;
    const char* end;
    const char* close_end;
};

// By `sounds`: 0, 2 and anything unlisted take the first set.
constexpr DoorSoundSet FIRST_SET = {"world/doors/dr1_strt.wav", "world/doors/dr1_mid.wav",
                                    "world/doors/dr1_end.wav", nullptr};
// The `sounds` value is the index into this table, so rows must keep their places and a new set
// belongs at the end.
constexpr DoorSoundSet SOUND_SETS[] = {
    FIRST_SET,                                                                                         // 0
    {nullptr, nullptr, nullptr, nullptr},                                                              // 1
    FIRST_SET,                                                                                         // 2
    {"world/doors/dr2_strt.wav", "world/doors/dr2_mid.wav", nullptr, "world/doors/dr2_endb.wav"},      // 3
    {"world/doors/dr3_strt.wav", "world/doors/dr3_mid.wav", nullptr, "world/doors/dr3_endb.wav"},      // 4
    {"world/doors/dr4_strt.wav", "world/doors/dr4_mid.wav", "world/doors/dr4_end.wav", nullptr},       // 5
    {"world/doors/dr5_strt.wav", "world/doors/dr5_mid.wav", "world/doors/dr5_end.wav", nullptr},       // 6
    {"world/doors/dr6_strt.wav", "world/doors/dr6_mid.wav", "world/doors/dr6_end.wav", nullptr},       // 7
    {"world/doors/dr7_strt.wav", "world/doors/dr7_mid.wav", "world/doors/dr7_end.wav", nullptr},       // 8
    {"world/doors/drawer_w1.wav", nullptr, "world/doors/drawer_w2.wav", nullptr},                      // 9
    {"world/doors/drawer_m1.wav", nullptr, "world/doors/drawer_m2.wav", nullptr},                      // 10
};
constexpr int SOUND_SET_COUNT = static_cast<int>(sizeof(SOUND_SETS) / sizeof(SOUND_SETS[0]));

int Register(const char* name) {
    return name ? g_engine.register_sound(name) : 0;
}

bool IsSlave(const Edict* ent) {
    return (ent->flags & FL_TEAMSLAVE) != 0;
}

// A wait of 0 (or no number) is the kind's default.
float WaitOr(float wait, float fallback) {
    // Negative waits pass through, so -1 stays -1. A NaN or an infinity takes the fallback as
    // well, which keeps later time sums finite.
    return std::isfinite(wait) && wait != 0.0f ? wait : fallback;
}

void SetModel(Edict* ent) {
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
}

// Closed and open positions of a sliding brush: open is `lip` short of the
// brush's own size along the move direction.
void SlidePositions(Edict* ent, int lip) {
    // The size comes from mins and maxs, so the callers set the model before calling this. The
    // move direction must be settled by then too.
    Vector3 size;
    for (int i = 0; i < 3; ++i) {
        size[i] = ent->maxs[i] - ent->mins[i];
    }
    // Absolute values keep the travel the same for opposite directions. A brush 64 units wide
    // moving along x with a lip of 8 travels 56, and its open position is the origin plus 56 along
    // the move direction.
    const float travel = std::fabs(ent->move_dir[0]) * size[0] + std::fabs(ent->move_dir[1]) * size[1] +
                         std::fabs(ent->move_dir[2]) * size[2] - static_cast<float>(lip);
    ent->mover.distance = travel;
    ent->position1 = ent->s.origin;
    Vec_MultiplyAdd(ent->position1, travel, ent->move_dir, ent->position2);
}

void SwapPositions(Edict* ent) {
    const Vector3 keep = ent->position1;
    ent->position1 = ent->position2;
    ent->position2 = keep;
}

// A door with health opens when shot down; otherwise one with a name and a
// message shows the message to whoever touches it first.
void ShootableOrMessage(Edict* ent, bool message_also_with_health) {
    // The starting health is kept in health_max because Mover_DoorKilled restores every team
    // member from it.
    if (ent->health > 0) {
        ent->damage_mode = 1;
        ent->die = Mover_DoorKilled;
        ent->health_max = ent->health;
    } else {
        // Negative health becomes 0, so the message test below and the choice of think in
        // Spawn_func_door both take the door for one that cannot be shot.
        ent->health = 0;
    }
    // Sliding doors pass false and show a message only without health; swinging doors pass true
    // and may have both.
    if (ent->targetname && ent->message && (message_also_with_health || ent->health == 0)) {
        g_engine.register_sound("misc/talk.wav");
        ent->touch = Mover_DoorMessageTouch;
    }
}

// The mover record gets its own copy, so this has to run after the defaults are filled in.
// Mover_DoorSyncSpeeds later rewrites the rates in the record.
void CopyRates(Edict* ent) {
    MoverState& m = ent->mover;
    m.speed = ent->speed;
    m.accel = ent->accel;
    m.decel = ent->decel;
    m.wait = ent->wait;
}

// Rates of a door: speed default 100, accel and decel default speed.
void DoorRates(Edict* ent) {
    // Speed is settled first because its result is the fallback for accel and decel. A door given
    // only a speed of 200 gets 200 for all three.
    ent->speed = Mover_SafeRate(ent->speed, DOOR_DEFAULT_SPEED);
    ent->accel = Mover_SafeRate(ent->accel, ent->speed);
    ent->decel = Mover_SafeRate(ent->decel, ent->speed);
    ent->wait = WaitOr(ent->wait, DOOR_DEFAULT_WAIT);
    // A damage of 0 counts as not set, so a map cannot ask for a harmless door this way.
    if (!ent->dmg) {
        ent->dmg = DOOR_DEFAULT_DMG;
    }
}

}  // namespace

// The range test comes before the index, so -1 or 11 gives the first set. All four fields are
// overwritten; set 9, for instance, leaves the loop and the closing end sound at 0.
void Mover_DoorSounds(Edict* door) {
    const DoorSoundSet& set =
        door->sounds >= 0 && door->sounds < SOUND_SET_COUNT ? SOUND_SETS[door->sounds] : FIRST_SET;
    MoverState& m = door->mover;
    m.sound_start = Register(set.start);
    m.sound_loop = Register(set.loop);
    m.sound_end = Register(set.end);
    m.close_sound_end = Register(set.close_end);
}

// --- spawning ---

void Spawn_func_door(Edict* ent) {
    if (ent->sounds != DOOR_SILENT) {
        Mover_DoorSounds(ent);
    }
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    ent->blocked = Mover_DoorBlocked;
    ent->use = Mover_DoorUse;
    DoorRates(ent);
    // A lip of 0 reads as not given and becomes 8. Water passes its lip on unchanged, so there 0
    // means the full size of the brush.
    SlidePositions(ent, spawn_temp.lip ? spawn_temp.lip : DOOR_DEFAULT_LIP);
    // Swapping makes position1 the place where the door stands now. The first use then moves it to
    // the spot the map drew it in, and the rest of the code needs no special case for doors that
    // start open.
    if (ent->spawnflags & DOOR_START_OPEN) {
        ent->s.origin = ent->position2;
        SwapPositions(ent);
    }

    // Bottom means resting at position1, which holds for a door that starts open as well, because
    // its positions were swapped.
    ent->mover.state = MOVER_AT_BOTTOM;
    ShootableOrMessage(ent, false);
    CopyRates(ent);
    // Copied after the swap, so the trip starts from where the brush really stands. Both angles
    // are equal because a sliding door does not turn.
    ent->mover.start_origin = ent->position1;
    ent->mover.end_origin = ent->position2;
    ent->mover.start_angles = ent->s.angles;
    ent->mover.end_angles = ent->s.angles;

    if (ent->spawnflags & DOOR_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (ent->spawnflags & DOOR_ANIMATED_FAST) {
        ent->s.effects |= EF_ANIM_FAST;
    }
    if (ent->spawnflags & DOOR_LIT) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
    // A door without a team is its own master, so code that begins at teammaster, such as
    // Mover_DoorKilled, finds it.
    if (!ent->team) {
        ent->teammaster = ent;
    }
    g_engine.link_entity(ent);

    // Both thinks walk the teamchain, which this function does not build, so they run a frame
    // later rather than at once.
    ent->next_think = level.time + FRAME_TIME;
    // A door that is shot open or has a name gets no trigger field and only evens out its speeds.
    // Mover_DoorSpawnTrigger does the same evening as its last step, so no door misses it.
    ent->think = ent->health || ent->targetname ? Mover_DoorSyncSpeeds : Mover_DoorSpawnTrigger;
    if (!(ent->spawnflags & DOOR_NO_USE_KEY)) {
        ent->activate_flags |= ACTIVATE_NEEDS_USE_KEY;
    }
}

void Spawn_func_door_rotating(Edict* ent) {
    // The swing is measured from zero angles: position1 is zero and position2 is the axis times
    // the distance. Angles set in the map are therefore dropped.
    ent->s.angles = {0, 0, 0};
    ent->move_dir = {0, 0, 0};
    // The axis is an index into the angles: 2 is roll, 0 is pitch and 1 is yaw, the default. Roll
    // wins when both flags are set.
    if (ent->spawnflags & SWING_ROLL) {
        ent->move_dir[2] = 1.0f;
    } else if (ent->spawnflags & SWING_PITCH) {
        ent->move_dir[0] = 1.0f;
    } else {
        ent->move_dir[1] = 1.0f;
    }
    if (ent->spawnflags & SWING_REVERSE) {
        Vec_Scale(ent->move_dir, -1.0f, ent->move_dir);
    }
    int distance = spawn_temp.distance;
    if (!distance) {
        g_engine.debug_print("%s at %s with no distance set\n", ent->classname ? ent->classname : "",
                             G_VectorToString(ent->s.origin));
        distance = SWING_DEFAULT_DISTANCE;
    }
    ent->position1 = {0, 0, 0};
    // The sign is carried by the axis. A reversed yaw door with distance 90 gets position2 (0,
    // -90, 0), while mover.distance stays at plus 90.
    Vec_Scale(ent->move_dir, static_cast<float>(distance), ent->position2);
    ent->mover.distance = static_cast<float>(distance);

    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    ent->blocked = Mover_DoorBlocked;
    ent->use = Mover_DoorUse;
    DoorRates(ent);
    if (ent->sounds != DOOR_SILENT) {
        Mover_DoorSounds(ent);
    }
    // The door now rests at the far angles, so the positions change places and the axis is negated
    // to point from the new start to the new end.
    if (ent->spawnflags & DOOR_START_OPEN) {
        ent->s.angles = ent->position2;
        SwapPositions(ent);
        Vec_Scale(ent->move_dir, -1.0f, ent->move_dir);
    }
    ShootableOrMessage(ent, true);

    CopyRates(ent);
    ent->mover.start_origin = ent->s.origin;
    ent->mover.end_origin = ent->s.origin;
    // Taken after the swap above. Mover_DoorSwingAway later flips end_angles in this record,
    // leaving position2 alone.
    ent->mover.start_angles = ent->position1;
    ent->mover.end_angles = ent->position2;
    ent->mover.state = MOVER_AT_BOTTOM;
    if (ent->spawnflags & DOOR_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (!ent->team) {
        ent->teammaster = ent;
    }
    g_engine.link_entity(ent);

    ent->next_think = level.time + FRAME_TIME;
    // A name alone keeps the trigger field away, but a named door with key -1 still gets one.
    // Health plays no part in this choice, unlike for the sliding door.
    ent->think = ent->targetname && ent->key != -1 ? Mover_DoorSyncSpeeds : Mover_DoorSpawnTrigger;
    // Set without a test, because the bit that lets a sliding door off the use key means reverse
    // here.
    ent->activate_flags |= ACTIVATE_NEEDS_USE_KEY;
    if (ent->spawnflags & DOOR_CRUSHER) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
}

void Spawn_func_water(Edict* ent) {
    G_AnglesToMoveDir(ent->s.angles, ent->move_dir);
    ent->movetype = MOVETYPE_PUSH;
    ent->solid = SOLID_BSP;
    SetModel(ent);
    // Both 1 and 2 give the same pair of sounds and other values leave water silent; the door rule
    // that 1 means silence does not hold here.
    if (ent->sounds == 1 || ent->sounds == 2) {
        ent->mover.sound_start = g_engine.register_sound("world/mov_watr.wav");
        ent->mover.sound_end = g_engine.register_sound("world/stp_watr.wav");
    }
    SlidePositions(ent, spawn_temp.lip);
    if (ent->spawnflags & DOOR_START_OPEN) {
        ent->s.origin = ent->position2;
        SwapPositions(ent);
    }
    ent->mover.start_origin = ent->position1;
    ent->mover.end_origin = ent->position2;
    ent->mover.start_angles = ent->s.angles;
    ent->mover.end_angles = ent->s.angles;
    ent->mover.state = MOVER_AT_BOTTOM;

    // Water moves at one speed: no acceleration.
    ent->speed = Mover_SafeRate(ent->speed, WATER_DEFAULT_SPEED);
    ent->accel = ent->decel = ent->speed;
    ent->wait = WaitOr(ent->wait, WATER_DEFAULT_WAIT);
    CopyRates(ent);
    // Tested after WaitOr, so a wait left out of the map, which has become -1, also makes the
    // water toggle.
    if (ent->wait == -1.0f) {
        ent->spawnflags |= DOOR_TOGGLE;
    }
    ent->use = Mover_DoorUse;
    // Moved and treated as a sliding door everywhere.
    ent->classname = "func_door";
    if (ent->spawnflags & WATER_TRANSLUCENT) {
        ent->s.render_flags |= ERF_TRANSLUCENT;
    }
    // No think is set, so water gets no trigger field and its speed is not evened out with a team.
    // It moves when its use is called.
    g_engine.link_entity(ent);
}

// --- use ---

void Mover_DoorUse(Edict* door, Edict* /*other*/, Edict* activator) {
    // Without an activator there is nobody to check and the door goes straight on to move.
    // Otherwise the rules depend on whether the door demands the use key.
    if (activator) {
        const bool missile = activator->movetype == MOVETYPE_FLYMISSILE;
        if (!(door->activate_flags & ACTIVATE_NEEDS_USE_KEY)) {
            // On a door without the use key rule, anything but a player is refused if the door has
            // a key, and a flying missile is refused in every case.
            if ((!activator->client && door->key != 0) || missile) {
                return;
            }
        } else if (activator->client) {
            if (!(door->activate_flags & ACTIVATE_AND_OPEN)) {
                return;   // the player has to press the use key
            }
            // The permission is good for one use. It is taken back before the door moves, so the
            // player has to press the key again next time.
            door->activate_flags &= ~ACTIVATE_AND_OPEN;
        } else if (door->key != 0 || missile) {
            return;
        }
    }

    Edict* self = door;
    // The checks above read the flags and key of the door that was used; from here on the master's
    // flags and state decide for the whole team.
    if (IsSlave(door)) {
        // Only a sliding door passes the use on to its master.
        if (!G_IsClass(door, "func_door") || !door->teammaster) {
            return;
        }
        self = door->teammaster;
    }

    // Both answers are read once before the loop, since moving the first member may change the
    // master's state and the team would then split into two directions.
    const bool toggle = (self->spawnflags & DOOR_TOGGLE) != 0;
    const bool opening = self->mover.state == MOVER_GOING_UP || self->mover.state == MOVER_AT_TOP;
    HeldEntity user = Mover_Hold(activator);
    int members = 0;
    // The count ends the walk even if the chain runs in a circle.
    for (Edict* member = self; member && members < MAX_EDICTS; ++members) {
        // Firing a member's targets may free members or the user: go on only
        // with what is still the same entity.
        const HeldEntity next = Mover_Hold(member->teamchain);
        // The message and its touch are dropped at the first accepted use, so the door no longer
        // speaks once it has been opened.
        member->message = nullptr;
        member->touch = nullptr;
        // Only a toggle door that is up or on its way up is sent down; one that is closed or
        // closing opens like any other.
        if (toggle && opening) {
            Mover_DoorGoDown(member);
        } else {
            // An earlier member's targets may have freed the user. The remaining members then open
            // without one instead of keeping a stale pointer.
            Edict* by = activator && Mover_StillHeld(user) ? activator : nullptr;
            // Mover_DoorSwingAway reads the user from here, so it has to be set before the trip
            // starts.
            member->target_ent = by;
            if (by) {
                by->target_ent = member;
            }
            Mover_DoorGoUp(member, by);
        }
        // A next member that is gone has no link worth following, so the walk stops here.
        if (!Mover_StillHeld(next)) {
            break;
        }
        member = next.ent;
    }
}

void Mover_DoorAreaPortals(Edict* door, bool open) {
    if (!door->target) {
        return;
    }
    // The door's target may name other things as well; only area portals with a style above 0,
    // their portal number, are switched.
    for (Edict* t = G_FindByField(nullptr, &Edict::targetname, door->target); t;
         t = G_FindByField(t, &Edict::targetname, door->target)) {
        if (t->classname && Str_ICompare(t->classname, "func_areaportal") == 0 && t->style > 0) {
            g_engine.set_area_portal(t->style, open ? 1 : 0);
        }
    }
}

// Works by trial: it turns the door a few degrees along its planned swing and asks whether it
// meets a box near the user. A door with a style, without a live user or already turning keeps its
// direction.
void Mover_DoorSwingAway(Edict* door) {
    Edict* user = door->target_ent;
    const Vector3& spin = door->angular_velocity;
    if (!user || !user->in_use || door->style != 0 || spin[0] != 0.0f || spin[1] != 0.0f || spin[2] != 0.0f) {
        return;
    }
    const Vector3 mins = {-12, -12, -4};
    const Vector3 maxs = {12, 12, 4};
    Vector3 centre;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (door->abs_min[i] + door->abs_max[i]) * 0.5f;
    }
    // A small box is swept from the user toward the middle of the door, and the place where it
    // stops is the spot the door must not swing into. The user is left out of the trace.
    const Vector3 spot = g_engine.trace_box(user->s.origin, &mins, &maxs, centre, user, MASK_SWING).end;

    // Turn the door a little way open: when it runs into the user's spot,
    // it swings the other way.
    const Vector3 rest = door->s.angles;
    for (int step = 1; step <= SWING_TEST_STEPS; ++step) {
        Vec_Scale(door->mover.end_angles, SWING_TEST_STEP * static_cast<float>(step), door->s.angles);
        // The door has to be linked at its trial angles, or the trace would still meet it at the
        // old ones.
        g_engine.link_entity(door);
        // Start and end are the same point, so start_solid simply tells whether the box overlaps
        // something there.
        if (g_engine.trace_box(spot, &mins, &maxs, spot, user, MASK_SWING).start_solid) {
            // An end of 90 degrees becomes -90 and stays so for later openings, until a test from
            // the other side flips it back.
            Vec_Scale(door->mover.end_angles, -1.0f, door->mover.end_angles);
            break;
        }
    }
    // Put back whether or not the swing was flipped, so the test leaves the door where it was.
    door->s.angles = rest;
    g_engine.link_entity(door);
}

// --- trigger field, speeds, touches, death ---

void Mover_DoorSpawnTrigger(Edict* door) {
    // One field serves the whole team, so only the master builds it.
    if (IsSlave(door)) {
        return;
    }
    Vector3 mins = door->abs_min;
    Vector3 maxs = door->abs_max;
    int members = 0;
    for (Edict* other = door->teamchain; other && members < MAX_EDICTS; other = other->teamchain, ++members) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = std::fmin(mins[i], other->abs_min[i]);
            maxs[i] = std::fmax(maxs[i], other->abs_max[i]);
        }
    }
    // A team reaching from 0 to 64 along x gets a field from -60 to 124. These are world
    // coordinates, which fit as mins and maxs because the trigger's origin is left alone.
    for (int i = 0; i < 2; ++i) {
        mins[i] -= TRIGGER_MARGIN;
        maxs[i] += TRIGGER_MARGIN;
    }

    Edict* trigger = ED_Alloc();
    trigger->classname = "door_trigger";
    trigger->mins = mins;
    trigger->maxs = maxs;
    trigger->owner = door;
    trigger->solid = SOLID_TRIGGER;
    trigger->movetype = MOVETYPE_NONE;
    trigger->touch = Mover_DoorTriggerTouch;
    g_engine.link_entity(trigger);

    // This door stands open without having made a trip, so its portals are opened here.
    if (door->spawnflags & DOOR_START_OPEN) {
        Mover_DoorAreaPortals(door, true);
    }
    Mover_DoorSyncSpeeds(door);
}

// The shortest travel at the master's speed sets the time for all. With a master at speed 100 and
// travels of 56 and 112, the time is 0.56 seconds and the speeds become 100 and 200. A master with
// the longer travel is sped up itself.
void Mover_DoorSyncSpeeds(Edict* door) {
    if (IsSlave(door)) {
        return;
    }
    // Members that do not travel keep their speeds and do not set the time.
    float shortest = 0.0f;
    int members = 0;
    for (Edict* e = door; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        const float travel = std::fabs(e->mover.distance);
        if (std::isfinite(travel) && travel > 0.0f && (shortest == 0.0f || travel < shortest)) {
            shortest = travel;
        }
    }
    const float time = shortest / Mover_SafeRate(door->mover.speed, DOOR_DEFAULT_SPEED);
    // If no member travels, the shortest stays 0 and so does the time. Leaving here avoids a
    // division by zero below; the negated test also catches NaN.
    if (!(time > 0.0f) || !std::isfinite(time)) {
        return;
    }
    members = 0;
    for (Edict* e = door; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        MoverState& m = e->mover;
        const float travel = std::fabs(m.distance);
        if (!std::isfinite(travel) || !(travel > 0.0f)) {
            continue;
        }
        const float old_speed = Mover_SafeRate(m.speed, DOOR_DEFAULT_SPEED);
        const float new_speed = travel / time;
        const float ratio = new_speed / old_speed;
        // Rates equal to the speed are set to the new speed exactly, so rounding cannot part them.
        // Others keep their proportion: an accel of 50 at speed 100 becomes 100 when the speed
        // rises to 200.
        m.accel = m.accel == old_speed ? new_speed : m.accel * ratio;
        m.decel = m.decel == old_speed ? new_speed : m.decel * ratio;
        m.speed = new_speed;
        Mover_CheckRates(e, new_speed, new_speed, new_speed);
    }
}

void Mover_DoorTriggerTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    Edict* door = self->owner;
    // A trigger whose door went away (or whose slot holds something else
    // now) opens nothing.
    if (!door || !door->in_use || door->use != Mover_DoorUse) {
        return;
    }
    if (other->health <= 0) {
        return;
    }
    // The flag holds back characters outside the one cast group; others who touch the field are
    // not asked for theirs.
    if ((other->server_flags & SERVER_FLAG_CHARACTER) && (door->spawnflags & DOOR_NO_CHARACTERS) &&
        other->cast_group != TRIGGER_CAST_GROUP) {
        return;
    }
    if (level.time < self->touch_debounce_until) {
        return;
    }
    // The timer sits on the trigger and is shared by all who touch it. It starts even if the use
    // below is refused: a touch at 10.0 seconds blocks the next until 11.0.
    self->touch_debounce_until = level.time + TRIGGER_REPEAT;
    // The toucher goes in as activator, so the key and use key rules apply to a touch as they do
    // to any other use.
    Mover_DoorUse(door, other, other);
}

void Mover_DoorMessageTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other->client && !(other->server_flags & SERVER_FLAG_CHARACTER)) {
        return;
    }
    if (level.time < self->touch_debounce_until) {
        return;
    }
    self->touch_debounce_until = level.time + MESSAGE_REPEAT;
    // Characters have no screen to show it on.
    if (other->client && self->message) {
        g_engine.center_print(other, "%s", self->message);
    }
}

void Mover_DoorKilled(Edict* self, Edict* /*inflictor*/, Edict* attacker, int /*damage*/, const Vector3& /*point*/,
                      int /*part*/, int /*object*/) {
    // Shooting any member counts for the team: the walk starts at the master, heals each member
    // and turns its damage_mode off before the door is used.
    Edict* master = self->teammaster ? self->teammaster : self;
    int members = 0;
    for (Edict* e = master; e && members < MAX_EDICTS; e = e->teamchain, ++members) {
        e->health = e->health_max;
        e->damage_mode = 0;
    }
    // Shot open: the shot stands for the use key a player would press.
    const HeldEntity held = Mover_Hold(master);
    master->activate_flags |= ACTIVATE_AND_OPEN;
    Mover_DoorUse(master, attacker, attacker);
    if (Mover_StillHeld(held)) {
        // Mover_DoorUse takes the flag back only on its path for players, so after a shot by
        // anyone else it would still be set.
        master->activate_flags &= ~ACTIVATE_AND_OPEN;   // not left over for a later touch
    }
}
