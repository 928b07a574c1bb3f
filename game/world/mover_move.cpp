// Linear and angular moves of the movers, stepped by the 0.1 s game frame.
//
// A constant-speed move covers whole frames at `speed` and ends with one
// partial frame for the rest. An accelerated move counts per-frame
// distances: it speeds up by `accel`, cruises and slows down by `decel`,
// planning the slowing point so that the last step lands on the destination.
#include <cmath>
#include <limits>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"

namespace {

// A power of two, so the float copy used for the range check in Mover_WholeFrames is exact and the
// cap fits int64_t with room to spare.
constexpr int64_t MAX_MOVE_FRAMES = int64_t{1} << 40;

// The distance needed to reach speed v at a change of r per frame.
float RampDistance(float v, float r) {
    // Sum of the per-frame steps r, 2r, ... up to v. With v = 10 and r = 2 it gives 10 * (5 + 1) *
    // 0.5 = 30, the same as 2 + 4 + 6 + 8 + 10.
    return v * (v / r + 1.0f) * 0.5f;
}

}  // namespace

// Zero, negative, infinite and NaN values all take the fallback. The fallback itself is not
// checked, which is why callers with a doubtful default nest two calls.
float Mover_SafeRate(float value, float fallback) {
    return std::isfinite(value) && value > 0.0f ? value : fallback;
}

// Speed has to be settled first because accel and decel fall back to it. With every rate and
// default at 0 all three become 100, and equal rates select the constant-speed move in
// Mover_MoveCalc.
void Mover_CheckRates(Edict* ent, float default_speed, float default_accel, float default_decel) {
    MoverState& m = ent->mover;
    m.speed = Mover_SafeRate(m.speed, Mover_SafeRate(default_speed, MOVER_DEFAULT_SPEED));
    m.accel = Mover_SafeRate(m.accel, Mover_SafeRate(default_accel, m.speed));
    m.decel = Mover_SafeRate(m.decel, Mover_SafeRate(default_decel, m.speed));
}

// The part of a frame left over is dropped, so 0.35 s gives 3 frames; the final step of a move
// covers the rest.
int64_t Mover_WholeFrames(float seconds) {
    const float frames = std::floor(seconds / FRAME_TIME);
    // Written as a negated test so that NaN also ends up as one frame.
    if (!(frames >= 1.0f)) {
        return 1;
    }
    // Must come before the cast: converting a float that int64_t cannot hold is undefined.
    if (frames >= static_cast<float>(MAX_MOVE_FRAMES)) {
        return MAX_MOVE_FRAMES;
    }
    return static_cast<int64_t>(frames);
}

HeldEntity Mover_Hold(Edict* ent) {
    return {ent, ent ? ED_SpawnCount(ent) : 0u};
}

// A null entity counts as not held, so callers need no null check of their own.
bool Mover_StillHeld(const HeldEntity& held) {
    return held.ent && held.ent->in_use && ED_SpawnCount(held.ent) == held.spawn_count;
}

// A mover that is no team slave, or a slave without a master set, stands as its own master.
bool Mover_TeamMasterIsRunning(const Edict* ent) {
    const Edict* master = (ent->flags & FL_TEAMSLAVE) && ent->teammaster ? ent->teammaster : ent;
    return level.current_entity == master;
}

// Splits the way to `dest` into a unit direction and a remaining distance that the later steps
// count down. The speed is read as units per second on the constant path but as units per frame on
// the accelerated one. When the mover already stands at `dest` and its team master is running, a
// constant-speed move calls endfunc before this function returns, so the caller must set the
// mover's state beforehand.
void Mover_MoveCalc(Edict* ent, const Vector3& dest, SelfFn endfunc) {
    MoverState& m = ent->mover;
    // A record that never got its rates (or got nonsense from the map) moves
    // at the common default rather than dividing by nothing.
    m.speed = Mover_SafeRate(m.speed, MOVER_DEFAULT_SPEED);
    m.accel = Mover_SafeRate(m.accel, m.speed);
    m.decel = Mover_SafeRate(m.decel, m.speed);

    ent->velocity = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        m.dir[i] = dest[i] - ent->s.origin[i];
    }
    m.remaining_distance = Vec_Normalize(m.dir);
    m.endfunc = endfunc;

    // Only three identical rates give the constant-speed move; any difference selects the
    // accelerated one.
    if (m.speed == m.accel && m.speed == m.decel) {
        if (Mover_TeamMasterIsRunning(ent)) {
            Mover_MoveBegin(ent);
        } else {
            ent->think = Mover_MoveBegin;
            ent->next_think = level.time + FRAME_TIME;
        }
        return;
    }
    // Zero speed is the sign by which Mover_AccelThink knows that the trip still has to be
    // planned.
    m.current_speed = 0.0f;
    ent->think = Mover_AccelThink;
    ent->next_think = level.time + FRAME_TIME;
}

// At speed 100 a distance of 55 takes 5 whole frames for 50 units. The 5 units left are then
// covered by Mover_MoveFinal in one frame at 50 units per second.
void Mover_MoveBegin(Edict* ent) {
    MoverState& m = ent->mover;
    if (m.remaining_distance <= m.speed * FRAME_TIME) {
        Mover_MoveFinal(ent);
        return;
    }
    Vec_Scale(m.dir, m.speed, ent->velocity);
    const int64_t frames = Mover_WholeFrames(m.remaining_distance / m.speed);
    // Taken off in advance: the physics covers this distance before the next think runs.
    m.remaining_distance -= static_cast<float>(frames) * m.speed * FRAME_TIME;
    ent->think = Mover_MoveFinal;
    ent->next_think = level.time + static_cast<float>(frames) * FRAME_TIME;
}

// Last step of both kinds of linear move: the speed is chosen so that the remaining distance takes
// exactly one frame.
void Mover_MoveFinal(Edict* ent) {
    MoverState& m = ent->mover;
    if (m.remaining_distance == 0.0f) {
        Mover_MoveDone(ent);
        return;
    }
    Vec_Scale(m.dir, m.remaining_distance / FRAME_TIME, ent->velocity);
    ent->think = Mover_MoveDone;
    ent->next_think = level.time + FRAME_TIME;
}

// The velocity is cleared before endfunc because endfunc may start the next move, whose velocity
// would otherwise be wiped out.
void Mover_MoveDone(Edict* ent) {
    Mover_MakeRideNodes(ent);
    ent->velocity = {0, 0, 0};
    if (ent->mover.endfunc) {
        ent->mover.endfunc(ent);
    }
}

void Mover_AccelPlan(MoverState& m) {
    m.move_speed = m.speed;
    if (m.remaining_distance < m.accel) {
        m.current_speed = m.remaining_distance;
        return;
    }
    const float accel_dist = RampDistance(m.speed, m.accel);
    float decel_dist = RampDistance(m.speed, m.decel);
    if (m.remaining_distance - accel_dist - decel_dist < 0.0f) {
        // The trip is too short to reach full speed, so this finds the top speed whose two ramps
        // together fill the distance: the positive root of f * v * v + 2 * v - 2 * distance = 0,
        // where f is 1 / accel + 1 / decel. With accel and decel 2 and distance 60, f is 1 and v
        // is (22 - 2) / 2 = 10, which makes two ramps of 30 each.
        const float f = (m.accel + m.decel) / (m.accel * m.decel);
        m.move_speed = (std::sqrt(4.0f + 8.0f * f * m.remaining_distance) - 2.0f) / (2.0f * f);
        decel_dist = RampDistance(m.move_speed, m.decel);
    }
    m.decel_distance = decel_dist;
}

// Picks the distance of the coming frame. There are three cases in order: already in the slowing
// zone, cruising with a step that would cross into it, and still speeding up. A step that crosses
// the border leaves the speed of the following step in next_speed, so that the slowing starts part
// way through a frame.
void Mover_AccelStep(MoverState& m) {
    const auto set_next = [&m](float next) {
        // A pending speed this small (or no number at all) would stall the
        // mover: there is none.
        m.next_speed = next >= MOVER_MIN_NEXT_SPEED ? next : 0.0f;
    };

    if (m.remaining_distance <= m.decel_distance) {
        // Exactly on the border the speed is kept for one more step. With speed 10, decel 2 and 30
        // units left, the steps are 10, 8, 6, 4 and 2, which add up to 30.
        if (m.remaining_distance < m.decel_distance) {
            if (m.next_speed != 0.0f) {
                m.current_speed = m.next_speed;
                m.next_speed = 0.0f;
            } else if (m.current_speed > m.decel) {
                // Only done above decel, so the speed stays positive; a speed of zero would make
                // Mover_AccelThink plan the trip again.
                m.current_speed -= m.decel;
            }
        }
        return;
    }

    // p is the part still cruised and q the part that belongs to the slowing. With move_speed 10,
    // decel 2, a slowing zone of 30 and 34 units left, p is 4 and q is 6: this step stays at 10
    // and the next one is 10 - 2 * 6 / 10 = 8.8.
    if (m.current_speed == m.move_speed && m.remaining_distance - m.current_speed < m.decel_distance) {
        const float p = m.remaining_distance - m.decel_distance;
        const float q = m.move_speed * (1.0f - p / m.move_speed);
        m.current_speed = m.move_speed;
        set_next(m.move_speed - m.decel * q / (p + q));
        return;
    }

    if (m.current_speed < m.speed) {
        const float old = m.current_speed;
        m.current_speed = std::min(old + m.accel, m.speed);
        if (m.remaining_distance - m.current_speed < m.decel_distance) {
            const float p = m.remaining_distance - m.decel_distance;
            // Average speed while rising from the old speed to the planned top. From 8 toward 10
            // with decel 2, a slowing zone of 30 and 36 units left, mid is 9, p is 6 and q about
            // 3.33, so this step is about 9.36 and the next about 9.29.
            const float mid = (old + m.move_speed) * 0.5f;
            const float q = m.move_speed * (1.0f - p / mid);
            const float blend = (mid * p + m.move_speed * q) / (p + q);
            if (!std::isfinite(blend) || !(blend > 0.0f)) {
                // The blend would run backward or is no number: keep speeding
                // up toward the planned top speed and let the slowing zone
                // take over.
                m.current_speed = std::min(old + m.accel, m.move_speed);
                m.next_speed = 0.0f;
            } else {
                m.current_speed = blend;
                set_next(m.move_speed - m.decel * q / (p + q));
            }
        }
    }
}

void Mover_AccelThink(Edict* ent) {
    MoverState& m = ent->mover;
    // Accounts for the step the physics has just carried out; on the first think the speed is
    // still zero and nothing is taken off.
    m.remaining_distance -= m.current_speed;
    if (m.current_speed == 0.0f) {
        Mover_AccelPlan(m);
    }
    Mover_AccelStep(m);
    // This step would reach or pass the destination, so the exact rest is left to Mover_MoveFinal.
    if (m.current_speed >= m.remaining_distance) {
        Mover_MoveFinal(ent);
        return;
    }
    // Ten frames a second turn a per-frame distance into a velocity: 8 units per frame become 80
    // per second.
    Vec_Scale(m.dir, m.current_speed * 10.0f, ent->velocity);
    ent->think = Mover_AccelThink;
    ent->next_think = level.time + FRAME_TIME;
}

namespace {

// Looked up again at each step, so the state must be set before Mover_AngleMoveCalc and stay
// unchanged until the turn is done.
const Vector3& AngleDestination(const Edict* ent) {
    return ent->mover.state == MOVER_GOING_UP ? ent->mover.end_angles : ent->mover.start_angles;
}

}  // namespace

// Angular moves have no ramps: accel and decel play no part, and speed is in degrees per second.
void Mover_AngleMoveCalc(Edict* ent, SelfFn endfunc) {
    ent->mover.speed = Mover_SafeRate(ent->mover.speed, MOVER_DEFAULT_SPEED);
    ent->angular_velocity = {0, 0, 0};
    ent->mover.endfunc = endfunc;
    if (Mover_TeamMasterIsRunning(ent)) {
        Mover_AngleMoveBegin(ent);
    } else {
        ent->think = Mover_AngleMoveBegin;
        ent->next_think = level.time + FRAME_TIME;
    }
}

// The difference is taken as it stands, not wrapped to the shorter way round, so a turn of more
// than 180 degrees keeps its direction. A turn of 45 degrees at speed 100 runs 4 whole frames for
// 40 degrees and leaves 5 to the final step.
void Mover_AngleMoveBegin(Edict* ent) {
    const Vector3& dest = AngleDestination(ent);
    Vector3 delta;
    for (int i = 0; i < 3; ++i) {
        delta[i] = dest[i] - ent->s.angles[i];
    }
    const float travel_time = Vec_Length(delta) / ent->mover.speed;
    // Catches turns shorter than a frame as well as NaN, and keeps a zero travel time away from
    // the division below.
    if (!(travel_time >= FRAME_TIME)) {
        Mover_AngleMoveFinal(ent);
        return;
    }
    Vec_Scale(delta, 1.0f / travel_time, ent->angular_velocity);
    const int64_t frames = Mover_WholeFrames(travel_time);
    ent->think = Mover_AngleMoveFinal;
    ent->next_think = level.time + static_cast<float>(frames) * FRAME_TIME;
}

// Measures the rest anew from the current angles, so rounding errors of the whole frames are made
// up here.
void Mover_AngleMoveFinal(Edict* ent) {
    const Vector3& dest = AngleDestination(ent);
    Vector3 move;
    for (int i = 0; i < 3; ++i) {
        move[i] = dest[i] - ent->s.angles[i];
    }
    if (move[0] == 0.0f && move[1] == 0.0f && move[2] == 0.0f) {
        Mover_AngleMoveDone(ent);
        return;
    }
    Vec_Scale(move, 10.0f, ent->angular_velocity);
    ent->think = Mover_AngleMoveDone;
    ent->next_think = level.time + FRAME_TIME;
}

// As in Mover_MoveDone, the stop comes before endfunc so that a move started there keeps its
// velocity.
void Mover_AngleMoveDone(Edict* ent) {
    ent->angular_velocity = {0, 0, 0};
    if (ent->mover.endfunc) {
        ent->mover.endfunc(ent);
    }
}
