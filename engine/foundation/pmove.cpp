// Shared player movement: one user command applied to a player's box.
//
// Everything is 32-bit float arithmetic in a fixed order (the build turns off
// contraction into fused multiply-adds), and every float-to-integer conversion
// truncates toward zero, so the server and the client's prediction reach
// bit-identical states from the same start and the same commands.
#include "engine/foundation/pmove.h"
#include "engine/foundation/foundation_testing.h"

#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

// Friction treats speeds below this as if they were this, so slow motion ends instead of fading
// out forever. In a 50 msec command ground friction takes 100 * 6 * 0.05 = 30 units per second
// from anyone moving slower than 100, while a player at 200 loses 60.
constexpr float MOVE_STOP_SPEED = 100.0f;
constexpr float MOVE_MAX_SPEED = 300.0f;
constexpr float MOVE_CROUCH_SPEED = 100.0f;
constexpr float MOVE_ACCELERATE = 10.0f;
constexpr float MOVE_WATER_ACCELERATE = 10.0f;
constexpr float MOVE_FRICTION = 6.0f;
constexpr float MOVE_WATER_FRICTION = 1.0f;
constexpr float MOVE_CURRENT_SPEED = 400.0f;
constexpr float MOVE_CONVEYOR_SPEED = 100.0f;
constexpr float MOVE_TEST_CAR_ACCELERATE = 3.0f;
constexpr float MOVE_STEP_HEIGHT = 18.0f;
constexpr float MOVE_JUMP_SPEED = 270.0f;

// Ground flatter than this can be stood on and stepped onto.
constexpr float MIN_WALK_NORMAL = 0.7f;
// Planes with a vertical part under this in size count as steep walls.
constexpr float STEEP_NORMAL = 0.6f;
// Command angles are 16-bit, with 65536 units to a full turn: 16384 units make 90 degrees.
constexpr float ANGLE_UNIT = 360.0f / 65536.0f;   // exact in float

constexpr int MAX_SLIDE_BUMPS = 4;
// Each bump adds at most one plane, so the plane array cannot overflow while this stays at least
// as large as MAX_SLIDE_BUMPS. Raise the two together.
constexpr int MAX_SLIDE_PLANES = 5;

constexpr int CURRENT_BITS = CONTENTS_CURRENT_0 | CONTENTS_CURRENT_90 | CONTENTS_CURRENT_180 | CONTENTS_CURRENT_270 |
                             CONTENTS_CURRENT_UP | CONTENTS_CURRENT_DOWN;

// The working record, cleared at the start of every move.
struct PmWork {
    Vector3 origin;           // world units
    Vector3 velocity;         // units per second
    Vector3 forward, right, up;
    float frame_time;         // seconds
    // Starts out pointing at pm_empty_surface and is replaced from traces that pass through
    // Pm_TraceBox, so its flags can be read without a null test.
    const SurfaceInfo* ground_surface;
    MapPlane ground_plane;
    int ground_contents;
    // Unlike origin, this is not scaled to world units. Pm_QuantizePosition casts it straight back
    // to the state's integers when no rounding is free, so scaling it here would drop the player
    // at an eighth of the real coordinates.
    Vector3 previous_origin;  // the state's 1/8-unit integers at the start
    // Found anew in each move by Pm_DetectLadder. It stays false while move_timer runs, because
    // the detection returns before its trace.
    bool ladder;
    int type;                 // PM_TYPE of this move (an unknown one counts as frozen)
};

// Both records are globals set up by Pm_PlayerMove, so the helpers work only inside a move, and
// two moves must not overlap: a second one started from a callback would overwrite the first one's
// working values.
PlayerMove* pm;
PmWork pmw;
// Survives between moves: the last steering direction of the test vehicles.
Vector3 pm_steer_target;

// Traces that report no surface get this one, so nothing below tests for none.
SurfaceInfo pm_empty_surface;

int Pm_Type() {
    return pmw.type;
}

bool Pm_IsTestVehicle(int type) {
    return type == PMT_TEST_CAR || type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER;
}

// Truncates toward zero into the 16-bit range. Positions and speeds beyond
// the range are held at its ends instead of wrapping around to the far side.
int16_t Pm_TruncToShort(float v) {
    // NaN is the one value unequal to itself. It has to be caught first, since both range tests
    // below are false for it and the integer cast would then be undefined.
    if (v != v) {
        return 0;
    }
    // The range tests come before the cast because converting a float outside the integer's range
    // is undefined. 40000.0 gives 32767, while -1.9 goes on to the cast and gives -1.
    if (v >= 32767.0f) {
        return 32767;
    }
    if (v <= -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

TraceResult Pm_TraceBox(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    TraceResult tr = pm->trace_fn(start, mins, maxs, end);
    if (!tr.surface) {
        tr.surface = &pm_empty_surface;
    }
    return tr;
}

// The player's own box.
TraceResult Pm_Trace(const Vector3& start, const Vector3& end) {
    return Pm_TraceBox(start, pm->box_min, pm->box_max, end);
}

// A null entity is ignored, and entities beyond PM_MAX_TOUCH are dropped. Duplicates are not
// filtered: ground checks and both slides of a stepped move can record the same entity again.
void Pm_AddTouch(Edict* entity) {
    if (entity && pm->touch_count < PM_MAX_TOUCH) {
        pm->touched[pm->touch_count++] = entity;
    }
}

int Pm_FootstepKind(int surface_flags) {
    static constexpr struct {
        int flag;
        int kind;
    } table[] = {
        {SURF_CONCRETE, FOOTSTEP_PAVEMENT},  {SURF_FABRIC, FOOTSTEP_RUG},     {SURF_GRAVEL, FOOTSTEP_GRAVEL},
        {SURF_METAL, FOOTSTEP_HEAVY_METAL},  {SURF_METAL_LIGHT, FOOTSTEP_LIGHT_METAL},
        {SURF_TIN, FOOTSTEP_TIN},            {SURF_TILE, FOOTSTEP_MARBLE},    {SURF_WOOD, FOOTSTEP_WOOD},
        {SURF_WATER, FOOTSTEP_WATER},
    };
    // The first matching row wins, so table order decides for a surface with several flags: metal
    // together with wood sounds like heavy metal. A surface with none of the flags falls through
    // to pavement.
    for (const auto& entry : table) {
        if (surface_flags & entry.flag) {
            return entry.kind;
        }
    }
    return FOOTSTEP_PAVEMENT;
}

// Free when the box at this 1/8-unit origin is not stuck in solid.
bool Pm_PositionFree(const int origin[3]) {
    // Noclip accepts any spot without a trace, so Pm_QuantizePosition takes its first in-range
    // rounding even inside a wall.
    if (Pm_Type() == PMT_NOCLIP) {
        return true;
    }
    Vector3 point;
    for (int i = 0; i < 3; i++) {
        point[i] = static_cast<float>(origin[i]) * 0.125f;
    }
    // A trace of zero length tests the box where it stands. It uses the current box_min and
    // box_max, so Pm_SetBounds must have run first.
    return !Pm_Trace(point, point).all_solid;
}

// Candidates are built as int so that they can be checked before narrowing: 32767 + 1 is rejected
// here instead of wrapping to -32768.
bool Pm_FitsShort(int v) {
    return v >= -32768 && v <= 32767;
}

// Flags and timer go together, because other steps test the timer alone: a leftover count would
// keep Pm_DetectLadder switched off and make Pm_SlideAlongPlanes restore the unclipped velocity.
void Pm_ClearTimedFlags() {
    pm->state.move_flags &= static_cast<uint8_t>(~MOVE_TIMED_FLAGS);
    pm->state.move_timer = 0;
}

// ---------------------------------------------------------------------------

void Pm_UpdateViewAngles() {
    const PlayerMoveState& s = pm->state;
    const UserCommand& cmd = pm->command;
    if (s.move_flags & MOVE_TELEPORTED) {
        const int yaw = cmd.angles[YAW] + s.angle_offsets[YAW];
        pm->view_angles = {0.0f, static_cast<float>(yaw) * ANGLE_UNIT, 0.0f};
    } else {
        for (int i = 0; i < 3; i++) {
            // The cast wraps the sum into one turn from -180 up to just under 180 degrees. For
            // example 30000 + 10000 = 40000 becomes -25536, about -140.3 degrees.
            const auto sum = static_cast<int16_t>(cmd.angles[i] + s.angle_offsets[i]);
            pm->view_angles[i] = static_cast<float>(sum) * ANGLE_UNIT;
        }
        float& pitch = pm->view_angles[PITCH];
        if (pitch > 89.0f && pitch < 180.0f) {
            pitch = 89.0f;
        } else if (pitch >= 180.0f && pitch < 271.0f) {
            pitch = 271.0f;
        }
    }
    // These vectors carry the full pitch and serve free flight, ladder detection and swimming. The
    // walking path in Pm_PlayerMove rebuilds them with a reduced pitch.
    Ang_ToVectors(pm->view_angles, &pmw.forward, &pmw.right, &pmw.up);
}

// Chooses box and eye height from the move type and the crouch flag. It has to run before the
// other steps that trace, because Pm_Trace reads the box from here, and before
// Pm_ClassifyPosition, which places its liquid samples by view_height.
void Pm_SetBounds() {
    const int type = Pm_Type();
    uint8_t& flags = pm->state.move_flags;
    pm->box_min[0] = -16.0f;
    pm->box_min[1] = -16.0f;
    pm->box_max[0] = 16.0f;
    pm->box_max[1] = 16.0f;
    if (type == PMT_GIBBED) {
        pm->box_min[2] = 0.0f;
        pm->box_max[2] = 16.0f;
        pm->view_height = 8.0f;
        return;
    }
    pm->box_min[2] = Pm_IsTestVehicle(type) ? -2.0f : -24.0f;

    if (Pm_IsTestVehicle(type)) {
        // keeps its crouch flag
    } else if (type == PMT_CORPSE) {
        flags |= MOVE_CROUCHED;
    } else if (pm->command.up_move < 0 && (flags & MOVE_GROUNDED)) {
        flags |= MOVE_CROUCHED;
    } else if (flags & MOVE_CROUCHED) {
        // Standing up is tried with the top already raised, so that the trace tests the full
        // height. Under a low ceiling the flag stays set and the top goes back to 24 below.
        pm->box_max[2] = 48.0f;
        if (!Pm_Trace(pmw.origin, pmw.origin).all_solid) {
            flags &= static_cast<uint8_t>(~MOVE_CROUCHED);
        }
    }

    if (flags & MOVE_CROUCHED) {
        pm->box_max[2] = 24.0f;
        pm->view_height = 18.0f;
    } else {
        pm->box_max[2] = 48.0f;
        pm->view_height = 36.0f;
    }
    if (Pm_IsTestVehicle(type)) {
        pm->box_min[0] = -32.0f;
        pm->box_min[1] = -32.0f;
        pm->box_max[0] = 32.0f;
        pm->box_max[1] = 32.0f;
    }
}

void Pm_RecoverStartPosition() {
    static constexpr int offsets[3] = {1, 0, -1};
    const int16_t* base = pm->state.origin;
    // A start that is already free stays where it is; only a stuck one is
    // moved to the first free neighbour.
    const int here[3] = {base[0], base[1], base[2]};
    if (Pm_PositionFree(here)) {
        return;
    }
    // Searches the 27 positions within one 1/8 unit on each axis. Offset +1 comes first and z is
    // the outermost loop, so spots above the start are tried before those level with it or below.
    for (int dz : offsets) {
        for (int dy : offsets) {
            for (int dx : offsets) {
                const int candidate[3] = {base[0] + dx, base[1] + dy, base[2] + dz};
                if (!Pm_FitsShort(candidate[0]) || !Pm_FitsShort(candidate[1]) || !Pm_FitsShort(candidate[2])) {
                    continue;
                }
                if (!Pm_PositionFree(candidate)) {
                    continue;
                }
                // All three copies of the start must agree. If previous_origin kept the stuck
                // position, the fallback in Pm_QuantizePosition would put the player back into
                // solid.
                for (int i = 0; i < 3; i++) {
                    pm->state.origin[i] = static_cast<int16_t>(candidate[i]);
                    pmw.origin[i] = static_cast<float>(candidate[i]) * 0.125f;
                    pmw.previous_origin[i] = static_cast<float>(candidate[i]);
                }
                return;
            }
        }
    }
    Com_DevPrint("Bad InitialSnapPosition\n");
}

// Works out ground, footstep sound and liquid depth for pmw.origin. Pm_PlayerMove calls it before
// moving, to choose the kind of movement, and again afterwards, so that the results describe the
// place reached.
void Pm_ClassifyPosition() {
    const int type = Pm_Type();
    PlayerMoveState& s = pm->state;
    const float rise_limit = (type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER) ? 360.0f : 180.0f;

    // Rising faster than the limit counts as airborne without a trace. Otherwise a player who has
    // just jumped at 270 would still find the floor within reach and be grounded again. The ground
    // plane, surface and contents keep their earlier values in this case.
    if (pmw.velocity[2] > rise_limit) {
        s.move_flags &= static_cast<uint8_t>(~MOVE_GROUNDED);
        pm->ground = nullptr;
    } else {
        const Vector3 below = {pmw.origin[0], pmw.origin[1], pmw.origin[2] - 0.25f};
        const TraceResult tr = Pm_Trace(pmw.origin, below);
        pmw.ground_plane = tr.plane;
        pmw.ground_surface = tr.surface;
        pmw.ground_contents = tr.contents;
        pm->footstep_kind = Pm_FootstepKind(tr.surface->flags);

        // A normal with z below 0.7 is steeper than about 45 degrees and gives no footing. A trace
        // that starts in solid still counts as ground, because its plane says nothing useful about
        // the slope.
        if (!tr.entity || (tr.plane.normal[2] < MIN_WALK_NORMAL && !tr.start_solid)) {
            pm->ground = nullptr;
            s.move_flags &= static_cast<uint8_t>(~MOVE_GROUNDED);
        } else {
            pm->ground = tr.entity;
            if (s.move_flags & MOVE_WATER_EXIT) {
                Pm_ClearTimedFlags();
            }
            // Runs just on the change from air to ground. Falling at 300 sets the landed flag with
            // a count of 18, and falling at 500 a count of 25; a count lasts about 8 msec.
            // Pm_TryJump refuses to jump while the flag is set.
            if (!(s.move_flags & MOVE_GROUNDED)) {
                s.move_flags |= MOVE_GROUNDED;
                if (pmw.velocity[2] < -200.0f) {
                    s.move_flags |= MOVE_LANDED;
                    s.move_timer = pmw.velocity[2] < -400.0f ? 25 : 18;
                }
            }
        }
        // Recorded even if the plane was too steep to stand on, so contact with a slope is still
        // reported.
        Pm_AddTouch(tr.entity);
    }

    // Liquid at the feet, the waist and the eyes.
    pm->water_depth = 0;
    pm->water_kind = 0;
    // Height of the eyes above the bottom of the box: 36 + 24 = 60 standing, with the waist sample
    // at 30, and 18 + 24 = 42 crouched, with the waist at 21. Each higher sample is taken only if
    // the one below it was liquid.
    const int full = static_cast<int>(pm->view_height - pm->box_min[2]);
    const int half = full / 2;
    Vector3 point = {pmw.origin[0], pmw.origin[1], pmw.origin[2] + pm->box_min[2] + 1.0f};
    int contents = pm->contents_fn(point);
    if (contents & CONTENTS_LIQUID) {
        pm->water_kind = contents;
        pm->water_depth = 1;
        point[2] = pmw.origin[2] + pm->box_min[2] + static_cast<float>(half);
        contents = pm->contents_fn(point);
        if (contents & CONTENTS_LIQUID) {
            pm->water_depth = 2;
            point[2] = pmw.origin[2] + pm->box_min[2] + static_cast<float>(full);
            contents = pm->contents_fn(point);
            if (contents & CONTENTS_LIQUID) {
                pm->water_depth = 3;
            }
        }
    }
    if (pm->water_depth == 1) {
        pm->footstep_kind = FOOTSTEP_WATER;
    }
}

// Takes a flat 20 units per second off a grounded corpse in each move, whatever the frame time:
// 300 becomes 280, and 20 or less becomes a full stop. In the air the velocity is left alone.
void Pm_DeadSlide() {
    if (!pm->ground) {
        return;
    }
    const float speed = Vec_Length(pmw.velocity) - 20.0f;
    if (speed <= 0.0f) {
        pmw.velocity = {0.0f, 0.0f, 0.0f};
    } else {
        Vec_Normalize(pmw.velocity);
        Vec_Scale(pmw.velocity, speed, pmw.velocity);
    }
}

// Ladders in front, and the leap out of water onto a ledge.
void Pm_DetectLadder() {
    // A running timer belongs to a landing, a teleport or a leap in progress. Returning here keeps
    // a leap from being started again on each command.
    if (pm->state.move_timer) {
        return;
    }
    pmw.ladder = false;
    Vector3 flat = {pmw.forward[0], pmw.forward[1], 0.0f};
    Vec_Normalize(flat);

    Vector3 spot;
    // Looks one unit ahead along the level view direction, so the player must be facing the ladder
    // and practically touching it.
    Vec_MultiplyAdd(pmw.origin, 1.0f, flat, spot);
    const TraceResult tr = Pm_Trace(pmw.origin, spot);
    if (tr.fraction < 1.0f && (tr.contents & CONTENTS_LADDER)) {
        pmw.ladder = true;
    }

    // The leap needs water at the waist but not at the eyes. There must be solid 30 units ahead
    // and 4 up, and nothing at all 16 units above that, which together mean a ledge with open
    // space on top.
    if (pm->water_depth != 2) {
        return;
    }
    Vec_MultiplyAdd(pmw.origin, 30.0f, flat, spot);
    spot[2] += 4.0f;
    if (!(pm->contents_fn(spot) & CONTENTS_SOLID)) {
        return;
    }
    spot[2] += 16.0f;
    if (pm->contents_fn(spot)) {
        return;
    }
    Vec_Scale(flat, 50.0f, pmw.velocity);
    pmw.velocity[2] = 350.0f;
    pm->state.move_flags |= MOVE_WATER_EXIT;
    // The largest count a byte holds, about two seconds at 8 msec each. The leap normally ends
    // sooner, when the player starts to fall or finds ground.
    pm->state.move_timer = 255;
}

void Pm_TryJump() {
    const int type = Pm_Type();
    PlayerMoveState& s = pm->state;
    const int up_move = pm->command.up_move;

    if (type == PMT_JETPACK) {
        if (up_move == 0) {
            return;
        }
        if (up_move > 0) {
            // Thrust grows with both the key value and the time: an up_move of 200 over 50 msec
            // adds 3 * 200 * 0.05 = 30, up to a climb of 500.
            pmw.velocity[2] += 3.0f * static_cast<float>(up_move) * pmw.frame_time;
            if (pmw.velocity[2] > 500.0f) {
                pmw.velocity[2] = 500.0f;
            }
        } else if (pmw.velocity[2] < 300.0f) {
            pmw.velocity[2] = -300.0f;
        }
        pm->ground = nullptr;
        return;
    }

    if ((s.move_flags & MOVE_LANDED) || type == PMT_TEST_THRUSTER) {
        return;
    }
    // Letting go of the jump key releases the latch. Since the latch is set by each ground jump,
    // holding the key down gives one jump and not a series of them.
    if (up_move < 10) {
        s.move_flags &= static_cast<uint8_t>(~MOVE_JUMP_LATCH);
        return;
    }
    if ((s.move_flags & MOVE_JUMP_LATCH) || type == PMT_CORPSE) {
        return;
    }

    // In deep liquid the upward speed is set, not added, so holding the key gives a steady rise
    // that depends on the liquid. A player sinking at 300 or faster gets no lift until friction
    // has slowed the fall.
    if (pm->water_depth >= 2) {
        pm->ground = nullptr;
        if (pmw.velocity[2] <= -300.0f) {
            return;
        }
        if (pm->water_kind & CONTENTS_WATER) {
            pmw.velocity[2] = 100.0f;
        } else if (pm->water_kind & CONTENTS_SLIME) {
            pmw.velocity[2] = 80.0f;
        } else {
            pmw.velocity[2] = 50.0f;
        }
        return;
    }

    if (type == PMT_TEST_CAR || type == PMT_TEST_BIKE) {
        // Hover lift while near the ground; no latch, so holding keeps lifting.
        const Vector3 below = {pmw.origin[0], pmw.origin[1], pmw.origin[2] - 48.0f};
        // The lift works within 48 units of a surface. Over 50 msec it adds 25 units per second,
        // up to 300, and the vehicle leaves the ground as soon as its vertical speed is positive.
        if (Pm_Trace(pmw.origin, below).fraction < 1.0f) {
            pmw.velocity[2] += 500.0f * pmw.frame_time;
            if (pmw.velocity[2] > 300.0f) {
                pmw.velocity[2] = 300.0f;
            }
            if (pmw.velocity[2] > 0.0f) {
                pm->ground = nullptr;
            }
        }
        return;
    }

    if (!pm->ground) {
        return;
    }
    s.move_flags |= MOVE_JUMP_LATCH;
    // Clearing the ground now makes the rest of this same move airborne: Pm_ApplyFriction skips
    // ground friction, and Pm_WalkMove takes its air branch instead of zeroing the jump speed.
    pm->ground = nullptr;
    // Upward motion adds to the jump and downward motion cannot weaken it: from 50 the result is
    // 320, and from -100 the sum of 170 is raised to 270.
    pmw.velocity[2] += MOVE_JUMP_SPEED;
    if (pmw.velocity[2] < MOVE_JUMP_SPEED) {
        pmw.velocity[2] = MOVE_JUMP_SPEED;
    }
}

void Pm_ApplyFriction() {
    const int type = Pm_Type();
    if (type == PMT_VEHICLE) {
        return;
    }
    Vector3& vel = pmw.velocity;
    const float speed = Vec_Length(vel);
    // Only the horizontal part is cleared, so a slow fall or sink goes on. The early return also
    // keeps the division by speed below away from zero.
    if (speed < 1.0f) {
        vel[0] = 0.0f;
        vel[1] = 0.0f;
        return;
    }

    float drop = 0.0f;
    if ((pm->ground && !(pmw.ground_surface->flags & SURF_SLICK)) || pmw.ladder) {
        float friction = MOVE_FRICTION;
        if (Pm_IsTestVehicle(type)) {
            friction = 0.6f;
            if (type == PMT_TEST_THRUSTER && speed > 1000.0f) {
                friction *= 0.3f;
            }
        }
        const float control = speed < MOVE_STOP_SPEED ? MOVE_STOP_SPEED : speed;
        drop += control * friction * pmw.frame_time;
    }
    // Liquid drag is proportional to speed and depth. Fully under at 200 units per second, a 50
    // msec command takes off 3 * 1 * 0.05 * 200 = 30. It comes on top of ground friction when the
    // player stands on the bottom.
    if (pm->water_depth >= 2 && !pmw.ladder) {
        drop += static_cast<float>(pm->water_depth) * MOVE_WATER_FRICTION * pmw.frame_time * speed;
    } else if (type == PMT_JETPACK) {
        drop += 2.0f * MOVE_WATER_FRICTION * pmw.frame_time * speed;
    }

    float new_speed = speed - drop;
    // Without this floor a drop larger than the speed would give a negative scale and send the
    // player backwards.
    if (new_speed < 0.0f) {
        new_speed = 0.0f;
    }
    new_speed /= speed;
    Vec_Scale(vel, new_speed, vel);
}

// Currents, conveyors and the ladder climb add to what the player asks for.
void Pm_AddPushVelocity(Vector3& wish) {
    const int forward_move = pm->command.forward_move;
    const int up_move = pm->command.up_move;

    // The climb applies while vertical speed is within 200 either way, so a fast fall past a
    // ladder is not caught at once. Pitch is negative looking up: at -15 or less, moving forward
    // climbs, and at 15 or more it descends. The result goes into the wish, which the caller still
    // limits.
    if (pmw.ladder && (pmw.velocity[2] >= -200.0f && pmw.velocity[2] <= 200.0f)) {
        const float pitch = pm->view_angles[PITCH];
        if (pitch <= -15.0f && forward_move > 0) {
            wish[2] = 200.0f;
        } else if (pitch >= 15.0f && forward_move > 0) {
            wish[2] = -200.0f;
        } else if (up_move > 0) {
            wish[2] = 200.0f;
        } else if (up_move < 0) {
            wish[2] = -200.0f;
        } else {
            wish[2] = 0.0f;
        }
        // Sideways speed is held to 25 so that a climbing player does not easily slide off the
        // ladder.
        for (int i = 0; i < 2; i++) {
            if (wish[i] < -25.0f) {
                wish[i] = -25.0f;
            } else if (wish[i] > 25.0f) {
                wish[i] = 25.0f;
            }
        }
    }

    // Directions add up without being normalized: currents 0 and 90 together give (1, 1, 0), and
    // opposite ones cancel out.
    auto current_direction = [](int contents) {
        Vector3 dir = {0.0f, 0.0f, 0.0f};
        if (contents & CONTENTS_CURRENT_0) dir[0] += 1.0f;
        if (contents & CONTENTS_CURRENT_90) dir[1] += 1.0f;
        if (contents & CONTENTS_CURRENT_180) dir[0] -= 1.0f;
        if (contents & CONTENTS_CURRENT_270) dir[1] -= 1.0f;
        if (contents & CONTENTS_CURRENT_UP) dir[2] += 1.0f;
        if (contents & CONTENTS_CURRENT_DOWN) dir[2] -= 1.0f;
        return dir;
    };

    if (pm->water_kind & CURRENT_BITS) {
        const Vector3 dir = current_direction(pm->water_kind);
        float push = MOVE_CURRENT_SPEED;
        // A player standing with just the feet in the liquid feels half the current, 200 instead
        // of 400.
        if (pm->water_depth == 1 && pm->ground) {
            push *= 0.5f;
        }
        Vec_MultiplyAdd(wish, push, dir, wish);
    }
    if (pm->ground && (pmw.ground_contents & CURRENT_BITS)) {
        const Vector3 dir = current_direction(pmw.ground_contents);
        Vec_MultiplyAdd(wish, MOVE_CONVEYOR_SPEED, dir, wish);
    }
}

void Pm_GroundAccelerate(Vector3 dir, float wish_speed, float accel) {
    const int type = Pm_Type();
    if (type == PMT_VEHICLE) {
        return;
    }
    Vector3& vel = pmw.velocity;
    const int forward_move = pm->command.forward_move;
    const bool bike_or_thruster = type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER;

    if (type == PMT_TEST_CAR || type == PMT_TEST_BIKE || (type == PMT_TEST_THRUSTER && forward_move >= 0)) {
        wish_speed *= 2.0f;
        // Vehicles gain speed more readily the faster they go: the factor is 0.02 at rest and 0.08
        // + 0.02 = 0.1 at 600 units per second.
        accel = accel * (Vec_Length(vel) / 600.0f * 0.08f + 0.02f);
        if (type == PMT_TEST_THRUSTER) {
            accel *= 0.75f;
        }
        const bool moving = vel[0] != 0.0f || vel[1] != 0.0f || vel[2] != 0.0f;
        // Wishing against the current motion gives no push, since the step below is multiplied by
        // wish_speed. Friction does the slowing, and the forward direction is handed on to the
        // steering.
        if (moving && Vec_Dot(vel, dir) < 0.0f) {
            wish_speed = 0.0f;
            dir = pmw.forward;
        }
    }

    if (!(bike_or_thruster && !pm->ground)) {
        // Only the shortfall along the wished direction is added. With an acceleration of 10, a
        // wish of 300 and 50 msec the step is 150; if the player already moves at 200 that way, it
        // is cut to the missing 100.
        const float add = wish_speed - Vec_Dot(vel, dir);
        if (add > 0.0f) {
            float step = accel * pmw.frame_time * wish_speed;
            if (step > add) {
                step = add;
            }
            Vec_MultiplyAdd(vel, step, dir, vel);
        }
    }

    // Steering of the test vehicles: turn the motion toward a target while
    // keeping its speed.
    const float speed = Vec_Length(vel);
    const bool steer = ((type == PMT_TEST_CAR || type == PMT_TEST_BIKE) && forward_move > 0) ||
                       (type == PMT_TEST_THRUSTER && speed != 0.0f);
    if (!steer) {
        return;
    }
    Vector3 along = {0.0f, 0.0f, 0.0f};
    Vec_NormalizeTo(vel, along);
    // Share of the way turned in this move: over 50 msec it is 0.1, a tenth of the target blended
    // with nine tenths of the present direction. A grounded thruster turns fully at once.
    const float weight = (type == PMT_TEST_THRUSTER && pm->ground) ? 1.0f : 2.0f * pmw.frame_time;
    const bool facing = Vec_Dot(pmw.forward, along) > 0.0f;

    Vector3 target;
    // With no horizontal wish the vehicle lines up with its own axis. When it is rolling backwards
    // the target is reversed, so that it keeps rolling backwards instead of being swung around.
    if (dir[0] == 0.0f && dir[1] == 0.0f) {
        target = pmw.forward;
        if (!facing) {
            Vec_Negate(target);
        }
    } else if (facing) {
        target = forward_move < 0 ? pmw.forward : dir;
    } else if (forward_move > 0) {
        // Facing against the motion while driving forward: turn toward the
        // wished direction, like any other forward drive.
        target = dir;
    } else {
        return;
    }
    pm_steer_target = target;

    Vector3 steered;
    Vec_Scale(target, weight, steered);
    Vec_MultiplyAdd(steered, 1.0f - weight, along, steered);
    Vec_Normalize(steered);
    Vec_Scale(steered, speed, vel);
}

void Pm_AccelerateInAir(const Vector3& dir, float wish_speed, float accel) {
    // The cap limits the speed that can be reached along the wished direction, while the step
    // below still uses the full wish. In the air a player can therefore gain up to 30 sideways
    // very quickly but cannot build up running speed straight ahead.
    const float capped = wish_speed > 30.0f ? 30.0f : wish_speed;
    const float add = capped - Vec_Dot(pmw.velocity, dir);
    if (add <= 0.0f) {
        return;
    }
    float step = accel * wish_speed * pmw.frame_time;
    if (step > add) {
        step = add;
    }
    Vec_MultiplyAdd(pmw.velocity, step, dir, pmw.velocity);
}

// Moves the box along the velocity for the frame time, sliding along what it
// hits.
void Pm_SlideAlongPlanes() {
    const int type = Pm_Type();
    Vector3& vel = pmw.velocity;
    Vector3& origin = pmw.origin;
    // The velocity on entry, kept for three later uses: detecting a reversal, restoring the speed
    // while a timer runs, and working out a bounce.
    const Vector3 primal = vel;
    Vector3 planes[MAX_SLIDE_PLANES];
    int plane_count = 0;
    float time_left = pmw.frame_time;

    for (int bump = 0; bump < MAX_SLIDE_BUMPS; bump++) {
        Vector3 end;
        Vec_MultiplyAdd(origin, time_left, vel, end);
        const TraceResult tr = Pm_Trace(origin, end);
        // Stuck in solid from start to end. Zeroing the vertical speed keeps gravity from building
        // up move after move.
        if (tr.all_solid) {
            vel[2] = 0.0f;
            return;
        }
        // Having moved, the box has left the planes it touched before, so they no longer limit the
        // velocity. They pile up only while it is blocked on the spot.
        if (tr.fraction > 0.0f) {
            origin = tr.end;
            plane_count = 0;
        }
        if (tr.fraction == 1.0f) {
            break;
        }
        Pm_AddTouch(tr.entity);
        // The remaining time shrinks by the part used: with 0.05 seconds left and a fraction of
        // 0.4, 0.03 seconds remain for the next bump.
        time_left -= time_left * tr.fraction;

        if (plane_count >= MAX_SLIDE_PLANES) {
            vel = {0.0f, 0.0f, 0.0f};
            break;
        }
        planes[plane_count++] = tr.plane.normal;
        const float nz = tr.plane.normal[2];
        if (nz > -STEEP_NORMAL && nz < STEEP_NORMAL) {
            pm->steep_hit = 1;
        }

        int i = 0;
        // Clips the velocity to one plane after another until the result does not run into any of
        // the others. If that never happens, i reaches plane_count and the box is in a crease or a
        // corner.
        for (; i < plane_count; i++) {
            Pm_ClipToPlane(vel, planes[i], vel, 1.01f);
            int j = 0;
            for (; j < plane_count; j++) {
                if (j != i && Vec_Dot(vel, planes[j]) < 0.0f) {
                    break;
                }
            }
            if (j == plane_count) {
                break;
            }
        }
        if (i == plane_count) {
            // Two planes leave one free direction, the line where they meet. Three or more make a
            // corner with no way out, so the motion stops.
            if (plane_count != 2) {
                vel = {0.0f, 0.0f, 0.0f};
                break;
            }
            // Caught in a crease: run along it.
            Vector3 crease;
            Vec_Cross(planes[0], planes[1], crease);
            Vec_Normalize(crease);
            Vec_Scale(crease, Vec_Dot(crease, vel), vel);
        }
        // A result that no longer points along the original motion would make the box shake back
        // and forth in a sloping corner, so it stops instead.
        if (Vec_Dot(vel, primal) <= 0.0f) {
            vel = {0.0f, 0.0f, 0.0f};
            break;
        }
    }

    // While a timer runs, collisions stop the position but not the speed. A leap out of water thus
    // keeps pushing at the ledge until it rises above it.
    if (pm->state.move_timer) {
        vel = primal;
    }
    if (pm->ground && vel[2] <= 0.0f) {
        // Keep to the ground when walking down stairs and slopes.
        const Vector3 below = {origin[0], origin[1], origin[2] - 400.0f * pmw.frame_time};
        const TraceResult tr = Pm_Trace(origin, below);
        if (tr.fraction < 1.0f && !tr.start_solid) {
            origin = tr.end;
        }
    }

    if (type == PMT_TEST_THRUSTER || type == PMT_VEHICLE) {
        const float primal_speed = Vec_Length(primal);
        // Looks up to a full second of travel ahead to find the surface that took the speed.
        // Normals with z between -0.8 and 0.5 pass, which leaves out floors and flat ceilings.
        if (primal_speed - Vec_Length(vel) > 10.0f) {
            // Bounce off what took the speed.
            Vector3 end;
            Vec_MultiplyAdd(origin, 1.0f, primal, end);
            const TraceResult tr = Pm_Trace(origin, end);
            const float nz = tr.plane.normal[2];
            if (tr.fraction < 1.0f && nz < 0.5f && nz > -0.8f) {
                Vector3 bounce;
                Vec_NormalizeTo(primal, bounce);
                // Adding the normal to the direction of travel turns it away from the wall: (0.71,
                // 0.71, 0) against a normal of (-1, 0, 0) gives (-0.29, 0.71, 0), which is then
                // stretched back to the full speed.
                Vec_MultiplyAdd(bounce, 1.0f, tr.plane.normal, bounce);
                Vec_Normalize(bounce);
                Vec_Scale(bounce, primal_speed, vel);
                if (nz > -0.3f) {
                    vel[2] += 180.0f;
                }
                pm->ground = nullptr;
            }
        }
    }
}

// Slides, and tries the same slide from a step height up; keeps whichever got
// farther, unless the stepped one does not land on walkable ground.
void Pm_SlideWithStep() {
    const Vector3 start_origin = pmw.origin;
    const Vector3 start_velocity = pmw.velocity;

    Pm_SlideAlongPlanes();
    const Vector3 plain_origin = pmw.origin;
    const Vector3 plain_velocity = pmw.velocity;

    Vector3 raised = start_origin;
    raised[2] += MOVE_STEP_HEIGHT;
    // No room above the head, so the plain slide, already in pmw, stands.
    if (Pm_Trace(raised, raised).all_solid) {
        return;
    }
    pmw.origin = raised;
    // The second slide must begin from the same velocity as the first, or the two distances could
    // not be compared.
    pmw.velocity = start_velocity;
    Pm_SlideAlongPlanes();

    // Puts the box back down by the step height, onto the stair if there is one.
    Vector3 down = pmw.origin;
    down[2] -= MOVE_STEP_HEIGHT;
    const TraceResult tr = Pm_Trace(pmw.origin, down);
    if (!tr.all_solid) {
        pmw.origin = tr.end;
    }

    // Height is left out of the comparison, because the raised attempt would otherwise gain
    // distance from the step itself.
    auto flat_distance_squared = [&](const Vector3& p) {
        const float dx = p[0] - start_origin[0];
        const float dy = p[1] - start_origin[1];
        return dx * dx + dy * dy;
    };
    if (flat_distance_squared(plain_origin) > flat_distance_squared(pmw.origin) ||
        tr.plane.normal[2] < MIN_WALK_NORMAL) {
        pmw.origin = plain_origin;
        pmw.velocity = plain_velocity;
    }
    // The vertical speed comes from the plain slide in either case, so climbing a step does not
    // change how fast the player rises or falls.
    pmw.velocity[2] = plain_velocity[2];
}

void Pm_SwimMove() {
    const float forward_move = pm->command.forward_move;
    const float side_move = pm->command.side_move;
    Vector3 wish;
    for (int i = 0; i < 3; i++) {
        // Uses the view at its full pitch, so looking down and moving forward swims downward.
        // up_move is added on the world's vertical axis, whatever the view.
        wish[i] = pmw.forward[i] * forward_move + pmw.right[i] * side_move;
    }
    if (!pm->command.forward_move && !pm->command.side_move && !pm->command.up_move) {
        wish[2] -= 60.0f;   // sink slowly
    } else {
        wish[2] += static_cast<float>(pm->command.up_move);
    }
    Pm_AddPushVelocity(wish);

    Vector3 wish_dir = {0.0f, 0.0f, 0.0f};
    float wish_speed = Vec_NormalizeTo(wish, wish_dir);
    if (wish_speed > MOVE_MAX_SPEED) {
        Vec_Scale(wish, MOVE_MAX_SPEED / wish_speed, wish);
        wish_speed = MOVE_MAX_SPEED;
    }
    // Swimming reaches half of walking speed: a full wish is limited to 300 and then halved to
    // 150.
    wish_speed *= 0.5f;
    Pm_GroundAccelerate(wish_dir, wish_speed, MOVE_WATER_ACCELERATE);
    Pm_SlideWithStep();
}

// Roll and pitch of the ground under a test vehicle, from box traces dropped
// on both sides and ahead and behind.
void Pm_ComputeGroundTilt() {
    const int type = Pm_Type();
    static constexpr Vector3 probe_min = {-4.0f, -4.0f, 0.0f};
    static constexpr Vector3 probe_max = {4.0f, 4.0f, 4.0f};

    // Drops a small box 10 units to either side along the axis and measures the slope of the line
    // between the two landing points. Both probes start at the vehicle's own height, so a tilted
    // axis does not skew the result.
    auto probe_pitch = [&](const Vector3& axis) {
        Vector3 first, second;
        Vec_MultiplyAdd(pmw.origin, 10.0f, axis, first);
        Vec_MultiplyAdd(pmw.origin, -10.0f, axis, second);
        first[2] = pmw.origin[2];
        second[2] = pmw.origin[2];
        Vector3 first_down = first, second_down = second;
        first_down[2] -= 128.0f;
        second_down[2] -= 128.0f;
        const TraceResult a = Pm_TraceBox(first, probe_min, probe_max, first_down);
        const TraceResult b = Pm_TraceBox(second, probe_min, probe_max, second_down);
        Vector3 dir, angles;
        for (int i = 0; i < 3; i++) {
            dir[i] = b.end[i] - a.end[i];
        }
        Vec_ToAngles(dir, angles);
        return angles[PITCH];
    };
    auto wrap = [](float angle) {
        if (angle > 180.0f) {
            angle -= 360.0f;
        } else if (angle < -180.0f) {
            angle += 360.0f;
        }
        return angle;
    };

    const float roll = type == PMT_TEST_BIKE ? wrap(probe_pitch(pmw.right)) : 0.0f;
    const float pitch = wrap(-probe_pitch(pmw.forward));
    // This is the one place here that writes the tilt, and just bike and thruster moves come this
    // way, so the last value stays in place after other moves.
    pm_ground_tilt = {pitch, 0.0f, roll};
}

void Pm_WalkMove() {
    const int type = Pm_Type();
    Vector3& vel = pmw.velocity;
    const float gravity = static_cast<float>(pm->state.gravity);
    float forward_move = pm->command.forward_move;
    float side_move = pm->command.side_move;
    if (type == PMT_TEST_THRUSTER && forward_move < 0.0f) {
        forward_move *= 0.1f;   // weak reverse
    }

    Vector3 wish;
    if (type == PMT_TEST_CAR) {
        pmw.right[2] = 0.0f;
        Vec_Normalize(pmw.forward);
        Vec_Normalize(pmw.right);
        for (int i = 0; i < 3; i++) {
            wish[i] = pmw.forward[i] * forward_move + pmw.right[i] * side_move;
        }
        wish[2] += static_cast<float>(pm->command.up_move);
    } else {
        if (type == PMT_TEST_THRUSTER) {
            side_move = 0.0f;
        }
        // Everyone but the test car wishes on the level; vertical speed then comes from jumps,
        // ladders, currents and gravity.
        for (int i = 0; i < 2; i++) {
            wish[i] = pmw.forward[i] * forward_move + pmw.right[i] * side_move;
        }
        wish[2] = 0.0f;
    }

    Pm_AddPushVelocity(wish);
    Vector3 wish_dir = {0.0f, 0.0f, 0.0f};
    float wish_speed = Vec_NormalizeTo(wish, wish_dir);
    float limit = (pm->state.move_flags & MOVE_CROUCHED) ? MOVE_CROUCH_SPEED : MOVE_MAX_SPEED;
    if (Pm_IsTestVehicle(type)) {
        limit *= 2.0f;
    }
    if (wish_speed > limit) {
        Vec_Scale(wish, limit / wish_speed, wish);
        wish_speed = limit;
    }

    if (type == PMT_TEST_CAR) {
        Pm_GroundAccelerate(wish_dir, wish_speed, MOVE_TEST_CAR_ACCELERATE);
        if (vel[0] != 0.0f || vel[1] != 0.0f || vel[2] != 0.0f) {
            Pm_SlideWithStep();
        }
    } else if (type == PMT_JETPACK && !pm->ground) {
        Pm_GroundAccelerate(wish_dir, wish_speed, MOVE_ACCELERATE / 6.0f);
        if (vel[0] != 0.0f || vel[1] != 0.0f || vel[2] != 0.0f) {
            Pm_SlideWithStep();
        }
    } else if (pmw.ladder) {
        Pm_GroundAccelerate(wish_dir, wish_speed, MOVE_ACCELERATE);
        if (wish[2] == 0.0f) {
            // Hang on: gravity only brakes the climb or the slide.
            const float pull = gravity * pmw.frame_time;
            if (vel[2] > 0.0f) {
                vel[2] -= pull;
                if (vel[2] < 0.0f) {
                    vel[2] = 0.0f;
                }
            } else {
                vel[2] += pull;
                if (vel[2] > 0.0f) {
                    vel[2] = 0.0f;
                }
            }
        }
        Pm_SlideWithStep();
    } else if (!pm->ground && type != PMT_TEST_BIKE && type != PMT_TEST_THRUSTER) {
        Pm_AccelerateInAir(wish_dir, wish_speed, MOVE_ACCELERATE);
        vel[2] -= gravity * pmw.frame_time;
        Pm_SlideWithStep();
    } else {
        if (pm->ground) {
            vel[2] = 0.0f;
        }
        Pm_GroundAccelerate(wish_dir, wish_speed, MOVE_ACCELERATE);
        vel[2] -= gravity * pmw.frame_time;
        // A walker with no horizontal speed skips the slide, so gravity cannot make someone
        // standing on a slope creep downhill.
        if (type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER || vel[0] != 0.0f || vel[1] != 0.0f) {
            Pm_SlideWithStep();
        }
        if (type == PMT_TEST_BIKE || type == PMT_TEST_THRUSTER) {
            Pm_ComputeGroundTilt();
        }
    }
}

// Flies without collision: the origin is moved directly, with no trace. Friction is half again as
// strong as on the ground, and the speed limit is three times the walking one.
void Pm_FreeFly() {
    Vector3& vel = pmw.velocity;
    pm->view_height = 40.0f;

    const float speed = Vec_Length(vel);
    if (speed < 1.0f) {
        vel = {0.0f, 0.0f, 0.0f};
    } else {
        const float control = speed < MOVE_STOP_SPEED ? MOVE_STOP_SPEED : speed;
        const float drop = control * (MOVE_FRICTION * 1.5f) * pmw.frame_time;
        float new_speed = speed - drop;
        if (new_speed < 0.0f) {
            new_speed = 0.0f;
        }
        new_speed /= speed;
        Vec_Scale(vel, new_speed, vel);
    }

    const float forward_move = static_cast<float>(pm->command.forward_move) * 3.0f;
    const float side_move = pm->command.side_move;
    Vec_Normalize(pmw.forward);
    Vec_Normalize(pmw.right);
    Vector3 wish;
    for (int i = 0; i < 3; i++) {
        wish[i] = pmw.forward[i] * forward_move + pmw.right[i] * side_move;
    }
    wish[2] += static_cast<float>(pm->command.up_move);

    Vector3 wish_dir = {0.0f, 0.0f, 0.0f};
    float wish_speed = Vec_NormalizeTo(wish, wish_dir);
    const float limit = MOVE_MAX_SPEED * 3.0f;
    if (wish_speed > limit) {
        Vec_Scale(wish, limit / wish_speed, wish);
        wish_speed = limit;
    }

    const float add = wish_speed - Vec_Dot(vel, wish_dir);
    if (add <= 0.0f) {
        return;
    }
    float step = MOVE_ACCELERATE * pmw.frame_time * wish_speed;
    if (step > add) {
        step = add;
    }
    Vec_MultiplyAdd(vel, step, wish_dir, vel);
    Vec_MultiplyAdd(pmw.origin, pmw.frame_time, vel, pmw.origin);
}

// Writes origin and velocity back in 1/8 units, choosing a rounding of the
// origin that leaves the box free.
void Pm_QuantizePosition() {
    PlayerMoveState& s = pm->state;
    for (int i = 0; i < 3; i++) {
        // 100.3 units per second becomes 802 and reads back as 100.25 in the next move. Speeds
        // beyond about 4096 are held at the end of the 16-bit range.
        s.velocity[i] = Pm_TruncToShort(pmw.velocity[i] * 8.0f);
    }

    int base[3];
    int sign[3];
    // An installed hook replaces the rounding and must fill both arrays. The search for a free
    // position below then runs on its values in the same way.
    if (const auto snap = engine_patch_record.view.hooks.snap_position) {
        const float origin[3] = {pmw.origin[0], pmw.origin[1], pmw.origin[2]};
        snap(origin, base, sign);
    } else {
        for (int i = 0; i < 3; i++) {
            // Truncation moves toward zero, so the other neighbour lies away from it. 10.3 gives
            // base 82 and sign 1, hence 82 or 83; -10.3 gives -82 or -83. A coordinate that fits
            // exactly gets sign 0 and is not moved.
            sign[i] = pmw.origin[i] >= 0.0f ? 1 : -1;
            base[i] = Pm_TruncToShort(pmw.origin[i] * 8.0f);
            if (static_cast<float>(base[i]) * 0.125f == pmw.origin[i]) {
                sign[i] = 0;
            }
        }
    }

    // Each number is a mask of axes to round the other way: 1 is x, 2 is y, 4 is z. The plain
    // truncation goes first, then z alone, since resting on a floor is the usual reason for a box
    // to be caught. The order decides the result, so it must match wherever moves are predicted.
    static constexpr int tries[8] = {0, 4, 1, 2, 3, 5, 6, 7};
    for (int bits : tries) {
        int candidate[3];
        for (int i = 0; i < 3; i++) {
            candidate[i] = base[i] + ((bits & (1 << i)) ? sign[i] : 0);
        }
        if (!Pm_FitsShort(candidate[0]) || !Pm_FitsShort(candidate[1]) || !Pm_FitsShort(candidate[2])) {
            continue;
        }
        if (Pm_PositionFree(candidate)) {
            for (int i = 0; i < 3; i++) {
                s.origin[i] = static_cast<int16_t>(candidate[i]);
            }
            return;
        }
    }
    // With no free rounding the player returns to where the move began. The new velocity has
    // already been stored and is kept.
    for (int i = 0; i < 3; i++) {
        s.origin[i] = static_cast<int16_t>(pmw.previous_origin[i]);
    }
}

}  // namespace

Vector3 pm_ground_tilt;

void Pm_ResetSteering() {
    pm_steer_target = {0.0f, 0.0f, 0.0f};
}

void Pm_ClipToPlane(const Vector3& in, const Vector3& normal, Vector3& out, float factor) {
    // A factor slightly above 1 leaves a small speed away from the plane: (100, 0, -50) on a floor
    // with 1.01 gives a backoff of -50.5 and a result of (100, 0, 0.5). The backoff is computed
    // before anything is written, so in and out may be the same vector.
    const float backoff = Vec_Dot(in, normal) * factor;
    for (int i = 0; i < 3; i++) {
        float v = in[i] - normal[i] * backoff;
        // Tiny leftovers are cleared so that a box resting against a plane does not creep.
        if (v > -0.1f && v < 0.1f) {
            v = 0.0f;
        }
        out[i] = v;
    }
}

// Runs one command on the caller's record. The state and the command go in; the state is updated,
// and the results cleared here are filled in. The order of steps matters: view, bounds, position
// check, timers, movement, a second position check and finally rounding back to integers.
void Pm_PlayerMove(PlayerMove* move) {
    pm = move;
    pm->touch_count = 0;
    pm->view_angles = {0.0f, 0.0f, 0.0f};
    pm->view_height = 0.0f;
    pm->ground = nullptr;
    pm->water_kind = 0;
    pm->water_depth = 0;
    pm->footstep_kind = 0;
    pm->steep_hit = 0;
    pmw = PmWork{};
    pmw.ground_surface = &pm_empty_surface;

    PlayerMoveState& s = pm->state;
    // A type from a damaged or hostile state is held still (and left as it is).
    pmw.type = (s.move_type >= 0 && s.move_type < PM_TYPE_COUNT) ? s.move_type : static_cast<int>(PMT_FROZEN);
    for (int i = 0; i < 3; i++) {
        pmw.origin[i] = static_cast<float>(s.origin[i]) * 0.125f;
        pmw.velocity[i] = static_cast<float>(s.velocity[i]) * 0.125f;
        pmw.previous_origin[i] = static_cast<float>(s.origin[i]);
    }
    pmw.frame_time = static_cast<float>(pm->command.msec) * 0.001f;

    const int type = Pm_Type();
    if (type == PMT_TEST_BIKE) {
        // The reduced value is written to the state itself, 800 becoming 320, and remains there
        // after the move. A caller that passes the state on to another move has to set gravity
        // again first.
        s.gravity = Pm_TruncToShort(static_cast<float>(s.gravity) * 0.4f);
    }
    Pm_UpdateViewAngles();

    // Leaves before the box is set up, which is fine because neither of the two calls traces in
    // this mode.
    if (type == PMT_NOCLIP) {
        Pm_FreeFly();
        Pm_QuantizePosition();
        return;
    }
    // Relies on the order of the PM_TYPE values: from PMT_CORPSE upward the player's input is
    // wiped, in the caller's command as well.
    if (type >= PMT_CORPSE) {
        pm->command.forward_move = 0;
        pm->command.side_move = 0;
        pm->command.up_move = 0;
    }
    if (type == PMT_FROZEN) {
        return;
    }

    Pm_SetBounds();
    // Must come after Pm_SetBounds, since the search tests the box at each spot, and before the
    // classification, which should see the corrected origin.
    if (pm->snap_on_entry) {
        Pm_RecoverStartPosition();
    }
    Pm_ClassifyPosition();
    if (type == PMT_CORPSE) {
        Pm_DeadSlide();
    }
    Pm_DetectLadder();

    if (s.move_timer) {
        // Timer counts are 8 msec long, so a 50 msec command takes off 6. Commands shorter than 8
        // msec still take off one, or the timer would never run out at high frame rates.
        int step = pm->command.msec >> 3;
        if (step == 0) {
            step = 1;
        }
        // Compared before subtracting, because the stored count is unsigned and would wrap around
        // to a large value.
        if (step >= s.move_timer) {
            Pm_ClearTimedFlags();
        } else {
            s.move_timer = static_cast<uint8_t>(s.move_timer - step);
        }
    }

    if (s.move_flags & MOVE_TELEPORTED) {
        // held in place until the timer runs out
    } else if (s.move_flags & MOVE_WATER_EXIT) {
        pmw.velocity[2] -= static_cast<float>(s.gravity) * pmw.frame_time;
        // The leap is over once the player starts to fall. From 350 with a gravity of 800 that
        // takes about 0.44 seconds, and normal control returns with the next command.
        if (pmw.velocity[2] < 0.0f) {
            Pm_ClearTimedFlags();
        }
        Pm_SlideWithStep();
    } else {
        // The jump goes before friction so that a player who leaves the ground in this command
        // loses no speed to it.
        Pm_TryJump();
        Pm_ApplyFriction();
        if (pm->water_depth >= 2) {
            Pm_SwimMove();
        } else {
            // Walking looks along a flattened view: a third of the pitch.
            Vector3 angles = pm->view_angles;
            if (angles[PITCH] > 180.0f) {
                angles[PITCH] -= 360.0f;
            }
            // Looking 60 degrees down counts as 20 here, which leaves about 0.94 of the forward
            // vector horizontal instead of 0.5. Looking at the floor therefore hardly slows a
            // walker.
            angles[PITCH] *= 1.0f / 3.0f;
            Ang_ToVectors(angles, &pmw.forward, &pmw.right, &pmw.up);
            Pm_WalkMove();
        }
    }

    Pm_ClassifyPosition();
    Pm_QuantizePosition();
}
