// The small geometric questions every decision of the AI rests on: can I see
// him, is he in front of me, can I shoot him from here, is there room and
// floor to step aside, am I about to walk off a ledge, is my leader too near
// or too far.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Answers come from traces through g_engine.trace_box, from dot products of unit vectors and from
// distances between origins. AI_ProbeSidestep tries points through SidestepFree, which asks
// AI_ClearShot whether the enemy can be hit from there, and that repeats ShotLineClear's trace.
// Several routines also write to the character: AI_ClearShot may raise a dead one's view height,
// AI_StepBackFromLedge undoes a move, and the turning and leaping routines set its yaw or
// velocity.
constexpr float SQUARE_DOT = 0.98f;
constexpr float SQUARE_BONUS_RANGE = 1024.0f;
constexpr float SQUARE_BONUS = 0.1f;
constexpr float SIDE_OFFSET = 16.0f;
constexpr float SIDE_MARGIN = 8.0f;

constexpr float SHOT_STEEPEST = 0.8f;
constexpr float SHOT_AIM_DROP = 8.0f;
constexpr float SHOT_SKIP = 12.0f;
constexpr float SHOT_CLOSE_ENOUGH = 14.0f;
constexpr int SHOT_MAX_PASSES = 32;
constexpr float SHOT_WIDE_RANGE = 384.0f;
constexpr float DEAD_EYE_HEIGHT = 32.0f;

constexpr float SIDESTEP_LIFT = 16.0f;
constexpr float SIDESTEP_FLOOR = 64.0f;
constexpr float LEDGE_CORNER = 14.0f;
constexpr float LEDGE_DEPTH = 16.0f;
constexpr float NEAR_MOVING = 72.0f;
constexpr float FACE_NODE_WALK = 15.0f;

constexpr float LEADER_SHARED_MOVER = 64.0f;
constexpr float LEADER_TOO_NEAR = 48.0f;
constexpr float LEADER_TOO_FAR = 140.0f;

Vector3 Forward(const Vector3& angles) {
    Vector3 forward;
    Ang_ToVectors(angles, &forward, nullptr, nullptr);
    return forward;
}

Vector3 YawForward(float yaw) {
    return Forward({0.0f, yaw, 0.0f});
}

Vector3 Between(const Vector3& from, const Vector3& to) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

bool Moving(const Edict* ent) {
    return ent->velocity[0] != 0.0f || ent->velocity[1] != 0.0f || ent->velocity[2] != 0.0f;
}

// The mover the entity rides (a ground entity other than the world), or null.
const Edict* MoverUnder(const Edict* ent) {
    const Edict* ground = ent->groundentity;
    return ground && ground != &g_edicts[0] ? ground : nullptr;
}

// Whether a shot line may go on through what it hit.
bool PassesThrough(const Edict* self, const TraceResult& tr) {
    // The world is left out here, so for world geometry only the contents and surface tests below
    // can let the shot through.
    if (tr.entity && tr.entity != &g_edicts[0] && (tr.entity->s.light_flags & ELF_SEE_THROUGH)) {
        return true;
    }
    if (tr.contents & CONTENTS_SHOOT_THROUGH) {
        return true;
    }
    if (tr.surface && (tr.surface->flags & SURF_SEE_THROUGH)) {
        return true;
    }
    // Only a passive character may shoot through a window, and only when the window is translucent
    // as well.
    return (self->aiflags & AIFLAG_PASSIVE) && (tr.contents & CONTENTS_WINDOW) &&
           (tr.contents & CONTENTS_TRANSLUCENT);
}

// One try of the clear-shot line from the current eye points.
bool ShotLineClear(Edict* self, Edict* target, int aim) {
    static constexpr Vector3 WIDE_MINS = {-12, -12, -12};
    static constexpr Vector3 WIDE_MAXS = {12, 12, 12};
    static constexpr Vector3 NARROW_MINS = {-8, -8, -4};
    static constexpr Vector3 NARROW_MAXS = {8, 8, 4};
    // An exact comparison: only an attack range of exactly 384 gets the 24-unit box, any other
    // value the box of 16 by 16 by 8. Without `aim` the trace is a bare line that only solids and
    // windows stop.
    const bool wide = self->attack_range == SHOT_WIDE_RANGE;
    const Vector3* mins = aim ? (wide ? &WIDE_MINS : &NARROW_MINS) : nullptr;
    const Vector3* maxs = aim ? (wide ? &WIDE_MAXS : &NARROW_MAXS) : nullptr;
    const int mask = aim ? MASK_SHOT : (CONTENTS_SOLID | CONTENTS_WINDOW);

    Vector3 start = Cast_EyePoint(self);
    Vector3 end = Cast_EyePoint(target);
    if (aim) {
        start[2] -= SHOT_AIM_DROP;
        end[2] -= SHOT_AIM_DROP;
    }
    Vector3 dir = Between(start, end);
    float left = Vec_Normalize(dir);
    // `dir` has length 1 here, so 0.8 refuses lines steeper than about 53 degrees, up or down.
    if (std::fabs(dir[2]) > SHOT_STEEPEST) {
        return false;
    }
    for (int pass = 0; pass < SHOT_MAX_PASSES; ++pass) {
        const TraceResult tr = g_engine.trace_box(start, mins, maxs, end, self, mask);
        if (tr.fraction == 1.0f || tr.entity == target) {
            return true;
        }
        if (!PassesThrough(self, tr)) {
            return false;
        }
        // Restart 12 units past the obstacle and take the flown distance and the skip off what is
        // left. With the target 100 units away, glass at 50 leaves 38 and a new trace starts at
        // 62; glass at 80 leaves 8, under 14, which already counts as reaching the target.
        left -= Vec_Distance(start, tr.end) + SHOT_SKIP;
        if (left < SHOT_CLOSE_ENOUGH) {
            return true;
        }
        Vec_MultiplyAdd(tr.end, SHOT_SKIP, dir, start);
    }
    // Still behind see-through obstacles after 32 passes counts as blocked, which also bounds the
    // loop.
    return false;
}

// A sidestep to the point at `offset` degrees off the facing; true when free
// with floor (and, with an enemy, a clear shot from there).
bool SidestepFree(Edict* self, float distance, float offset) {
    Vector3 mins = self->mins;
    // The bottom of the box is raised 16 units, so a kerb or stair lower than that does not block
    // the sidestep.
    mins[2] += SIDESTEP_LIFT;
    Vector3 point;
    Vec_MultiplyAdd(self->s.origin, distance, YawForward(self->s.angles[1] + offset), point);
    const TraceResult tr = g_engine.trace_box(self->s.origin, &mins, &self->maxs, point, self, MASK_SHOT);
    if (tr.fraction < 1.0f || tr.start_solid || tr.all_solid) {
        return false;
    }
    if (self->enemy) {
        const Vector3 origin = self->s.origin;
        // AI_ClearShot works from the character itself, so it is moved to the candidate point for
        // the call. The origin must be back before any return, or a mere probe would teleport it.
        self->s.origin = point;
        const int clear = AI_ClearShot(self, self->enemy, 1);
        self->s.origin = origin;
        if (!clear) {
            return false;
        }
    }
    Vector3 below = point;
    // The raised box sweeps down 64 units from 16 above foot level, so a floor up to 48 units
    // below the feet is accepted. A fraction of 1 means no floor was met.
    below[2] -= SIDESTEP_FLOOR;
    const TraceResult floor = g_engine.trace_box(point, &mins, &self->maxs, below, self, MASK_SHOT);
    return floor.fraction < 1.0f && !floor.all_solid;
}

}  // namespace

int AI_CanSee(const Edict* self, const Edict* other) {
    if (!self || !other) {
        return 0;
    }
    const TraceResult tr = g_engine.trace_box(Cast_EyePoint(self), nullptr, nullptr, Cast_EyePoint(other),
                                              const_cast<Edict*>(self), MASK_OPAQUE);
    return tr.fraction == 1.0f ? 1 : 0;
}

// Height is ignored, and the tolerance widens as the other comes near. From 1024 units on the dot
// product must exceed 0.98 (about 11 degrees); at 512 units the bonus is 0.05 and 0.93 is enough
// (about 21 degrees).
int AI_FacesSquarely(const Edict* self, const Edict* other) {
    Vector3 dir = Between(self->s.origin, other->s.origin);
    dir[2] = 0.0f;
    const float distance = Vec_Normalize(dir);
    const float bonus = distance < SQUARE_BONUS_RANGE ? (1.0f - distance / SQUARE_BONUS_RANGE) * SQUARE_BONUS : 0.0f;
    return Vec_Dot(dir, YawForward(self->s.angles[1])) > SQUARE_DOT - bonus ? 1 : 0;
}

// Unlike AI_FacesSquarely this counts pitch too and keeps the 0.98 limit at every distance.
int AI_AnglesPointAt(const Vector3& angles, const Vector3& from, const Vector3& to) {
    Vector3 dir = Between(from, to);
    Vec_Normalize(dir);
    return Vec_Dot(dir, Forward(angles)) > SQUARE_DOT ? 1 : 0;
}

// Compares the distances to two points 16 units to the right and left; the nearer one wins if the
// gap exceeds 8 units. For a distant other the gap is about 32 times the sine of its angle, so
// anything within roughly 14 degrees of straight ahead or straight behind gives 0.
int AI_SideOf(const Edict* self, const Edict* other) {
    Vector3 right;
    Ang_ToVectors({0.0f, self->s.angles[1], 0.0f}, nullptr, &right, nullptr);
    Vector3 right_point;
    Vector3 left_point;
    Vec_MultiplyAdd(self->s.origin, SIDE_OFFSET, right, right_point);
    Vec_MultiplyAdd(self->s.origin, -SIDE_OFFSET, right, left_point);
    const float to_right = Vec_Distance(other->s.origin, right_point);
    const float to_left = Vec_Distance(other->s.origin, left_point);
    if (to_left - to_right > SIDE_MARGIN) {
        return 2;
    }
    if (to_right - to_left > SIDE_MARGIN) {
        return 1;
    }
    return 0;
}

int AI_ClearShot(Edict* self, Edict* target, int aim) {
    if (!self || !target) {
        return 0;
    }
    if (ShotLineClear(self, target, aim)) {
        return 1;
    }
    if (self->dead_state && static_cast<float>(self->view_height) < DEAD_EYE_HEIGHT) {
        // A dead character whose eyes are below 32 units gets a second try from that height. The
        // raised view height stays, even when the second try fails.
        self->view_height = static_cast<int>(DEAD_EYE_HEIGHT);
        return ShotLineClear(self, target, aim) ? 1 : 0;
    }
    return 0;
}

int AI_TraceClear(const Vector3& point, const Vector3& mins, const Vector3& maxs, Edict* ignore, int mask) {
    // Start and end are the same point, so this tests the box in place; only a box wholly inside
    // solid fails.
    const TraceResult tr = g_engine.trace_box(point, &mins, &maxs, point, ignore, mask);
    return tr.all_solid ? 0 : 1;
}

// Returns the sign of the angle that worked, or 0 for none. With angle 90 and side 0 a random bit
// picks the first direction; if -90 is blocked, +90 is tried and 1 returned. A nonzero side gets
// one try only.
int AI_ProbeSidestep(Edict* self, float distance, float angle, int side) {
    float offset = angle;
    if (side < 0 || (side == 0 && (Com_Random15() & 1))) {
        offset = -angle;
    }
    if (SidestepFree(self, distance, offset)) {
        return offset < 0.0f ? -1 : 1;
    }
    // At distance 0 both directions end at the same point, so a second try would tell nothing new.
    if (side == 0 && distance != 0.0f && SidestepFree(self, distance, -offset)) {
        return -offset < 0.0f ? -1 : 1;
    }
    return 0;
}

int AI_StepBackFromLedge(Edict* self, const Vector3& previous_origin) {
    static constexpr float CORNERS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& corner : CORNERS) {
        const Vector3 start = {self->s.origin[0] + corner[0] * LEDGE_CORNER,
                               self->s.origin[1] + corner[1] * LEDGE_CORNER, self->s.origin[2]};
        Vector3 end = start;
        // Each corner, 14 units out on both axes, needs ground within 16 units below the feet:
        // with mins[2] at -24 the line ends 40 below the origin.
        end[2] = self->s.origin[2] + self->mins[2] - LEDGE_DEPTH;
        const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, self, MASK_CHARACTER_CLIP);
        if (tr.fraction == 1.0f) {
            // One corner without ground undoes the whole move. The entity is linked again because
            // its origin changed.
            self->s.origin = previous_origin;
            g_engine.link_entity(self);
            return 0;
        }
    }
    return 1;
}

void AI_Leap(Edict* self, float speed) {
    const float s = std::fabs(speed);
    self->velocity = Cast_Scaled(YawForward(self->s.angles[1]), s);
    // The upward speed equals the forward speed, a 45 degree leap; the sign of `speed` is dropped.
    // Clearing the ground entity marks the character as airborne.
    self->velocity[2] = s;
    self->groundentity = nullptr;
}

void AI_TurnAwayFrom(Edict* self, Edict* other) {
    if (!self || !other) {
        return;
    }
    const Vector3 away = Between(other->s.origin, self->s.origin);
    // A route node on the far side from the other, when the graph has one.
    Vector3 flee_point;
    // `away` is not normalized, so the flee point mirrors the other through the character: an
    // other 100 units east gives a point 100 units west.
    Vec_MultiplyAdd(self->s.origin, 1.0f, away, flee_point);
    Vector3 direction;
    if (NAV_FindFleeSpot(self, flee_point, direction)) {
        self->ideal_yaw = Cast_AngleMod(G_VectorToYaw(direction));
        return;
    }
    // Else away from the other, give or take 45 degrees.
    const float spread = static_cast<float>(Com_Random15() % 90) - 45.0f;
    self->ideal_yaw = Cast_AngleMod(G_VectorToYaw(away) + spread);
}

void AI_FaceGroundNode(Edict* self, Edict* mover) {
    if (!self || !mover || !mover->nav_flags) {
        return;
    }
    Vector3 node;
    if (!NAV_NodeOrigin(mover->nav_node, node)) {
        return;
    }
    // The yaw must be set before the turn, which works toward it. The walk then follows that yaw
    // even if the turn has not finished.
    self->ideal_yaw = G_VectorToYaw(Between(self->s.origin, node));
    M_TurnToIdealYaw(self);
    M_WalkInDirection(self, self->ideal_yaw, FACE_NODE_WALK);
}

int AI_NearMovingEntity(const Edict* self, const Edict* other) {
    const Edict* mover = MoverUnder(other);
    // When the other rides a mover, only the mover's velocity counts: someone walking on a stopped
    // lift is not moving here.
    if (mover ? !Moving(mover) : !Moving(other)) {
        return 0;
    }
    return Vec_Distance(self->s.origin, other->s.origin) < NEAR_MOVING ? 1 : 0;
}

int AI_LeaderOutOfRange(const Edict* self, const Edict* leader) {
    const float distance = Vec_Distance(self->s.origin, leader->s.origin);
    const bool leader_moves = Moving(leader);
    if (const Edict* mover = MoverUnder(leader)) {
        // On the leader's own mover there is no upper limit; only a moving leader closer than 64
        // units is out of range. A follower not on that mover is out of range at any distance.
        if (self->groundentity == mover) {
            return distance < LEADER_SHARED_MOVER && leader_moves ? 1 : 0;
        }
        return 1;
    }
    // A standing leader with the follower in front allows 48 to 140 units. Moving widens both
    // limits by half, and not being in front halves the upper one: a moving leader with the
    // follower behind allows 72 to 105.
    const float f = leader_moves ? 1.5f : 1.0f;
    const float k = AI_InFront(leader, self) ? 1.0f : 0.5f;
    return distance < LEADER_TOO_NEAR * f || distance > LEADER_TOO_FAR * k * f ? 1 : 0;
}
