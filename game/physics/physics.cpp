// The physics entry by movement type and the moves shared by the movement
// types: thinking, the in-place test, velocity limits, gravity, contact
// callbacks, velocity clipping, the sliding fly move and the plain push.
#include "game/physics/physics.h"

#include <array>
#include <cmath>

#include "game/physics/physics_local.h"
#include "game/base/utils.h"

namespace {

constexpr int MAX_BUMPS = 4;
// Each bump adds at most one plane, so keep this at or above MAX_BUMPS, or a corner could hit the
// limit and stop the mover early.
constexpr int MAX_CLIP_PLANES = 5;
constexpr float STOP_EPSILON = 0.1f;
// A normal z of 0.7 is a slope of about 45 degrees; anything steeper is not ground.
constexpr float FLOOR_NORMAL_Z = 0.7f;
constexpr float CLIMB_LIFT_SPEED = 60.0f;     // a slide up a slope faster than this gets half a frame of lift
constexpr float TURN_BACK_SPEED = -32.0f;     // a climber that meets a character backs away
constexpr float OFF_HEAD_SIDE_SPEED = 128.0f;
constexpr float OFF_HEAD_UP_SPEED = 220.0f;

bool IsClient(const Edict* ent) {
    return ent && ent->client != nullptr;
}

// Contact with a character, or with a player before any progress: a climber
// backs away, something on top of the other slides off, anything else stops.
int ContactWithCharacter(Edict* ent, const Edict* other) {
    // Taking FL_FLY off here also keeps Phys_Step from calling Climb later in the same frame,
    // which would overwrite the backward velocity. Facing (1, 0, 0) gives (-32, 0, 0).
    if (ent->flags & FL_FLY) {
        Vector3 facing;
        Ang_ToVectors(ent->s.angles, &facing, nullptr, nullptr);
        Vec_Scale(facing, TURN_BACK_SPEED, ent->velocity);
        ent->velocity[2] = 0.0f;
        ent->flags &= ~FL_FLY;
        if (ent->move_end_climb) {
            ent->currentmove = ent->move_end_climb;
        }
        return PHYS_BLOCKED_ALL;
    }
    // The test uses the origin of ent, not the bottom of its box: with other at z 100 and maxs[2]
    // 32, ent counts as on top only above 132.
    if (ent->s.origin[2] > other->s.origin[2] + other->maxs[2]) {
        ent->velocity[0] = Com_RandomUnit() * OFF_HEAD_SIDE_SPEED;
        ent->velocity[1] = Com_RandomUnit() * OFF_HEAD_SIDE_SPEED;
        ent->velocity[2] = OFF_HEAD_UP_SPEED;
        // Phys_Step looks for this result so that it does not put the old horizontal speed back
        // over the shove.
        return PHYS_MOVE_OFF_HEAD;
    }
    ent->velocity = {0.0f, 0.0f, 0.0f};
    return PHYS_BLOCKED_ALL;
}

}  // namespace

// Returns 1 when no think ran and 0 when one did. The think may free the entity, so callers test
// in_use before going on.
int Phys_RunThink(Edict* ent) {
    const float think_at = ent->next_think;
    if (think_at <= 0.0f || think_at > level.time + THINK_TIME_SLACK) {
        return 1;
    }
    // Cleared before the call, so that a think can set its own next time; clearing it afterwards
    // would wipe that out.
    ent->next_think = 0.0f;
    if (!ent->think) {
        return 1;
    }
    ent->think(ent);
    return 0;
}

Edict* Phys_TestPosition(Edict* ent) {
    const TraceResult tr = Phys_TraceEntity(ent, ent->s.origin, ent->s.origin, Phys_EntityMask(ent));
    // The first edict only serves as a non-null "blocked" answer; it does not tell which entity is
    // in the way.
    return tr.start_solid ? g_edicts : nullptr;
}

// Each axis is limited by itself, so a diagonal speed can still exceed the limit.
void Phys_ClampVelocity(Edict* ent) {
    const float limit = Phys_MaxVelocity();
    for (float& v : ent->velocity) {
        // Comparisons with NaN are false, so without this test it would slip past both limits
        // below.
        if (std::isnan(v)) {
            v = 0.0f;   // a broken velocity would carry the entity anywhere
        } else if (v > limit) {
            v = limit;
        } else if (v < -limit) {
            v = -limit;
        }
    }
}

void Phys_AddGravity(Edict* ent) {
    // A gravity_scale of 0 leaves the entity floating and a negative one makes it rise.
    ent->velocity[2] -= ent->gravity_scale * Phys_Gravity() * FRAME_TIME;
}

// Either callback may free an entity, so callers must check in_use afterwards. The second callback
// gets no plane or surface.
void Phys_Impact(Edict* ent, TraceResult& trace) {
    Edict* other = trace.entity;
    if (ent->touch && ent->solid != SOLID_NOT) {
        ent->touch(ent, other, &trace.plane, trace.surface);
    }
    if (other && other->touch && other->solid != SOLID_NOT) {
        other->touch(other, ent, nullptr, nullptr);
    }
}

// Takes the part of the velocity that goes into the plane, times overbounce, back out. Falling at
// -50 onto normal (0, 0, 1), z becomes 0 with overbounce 1, 25 with 1.5 and 50 with 2. A ceiling
// (negative normal z) sets neither blocked bit. in and out may be the same vector, because backoff
// is worked out first and each component is read before it is written.
int Phys_ClipVelocity(const Vector3& in, const Vector3& normal, Vector3& out, float overbounce) {
    int blocked = 0;
    if (normal[2] > 0.0f) {
        blocked |= PHYS_BLOCKED_FLOOR;
    }
    if (normal[2] == 0.0f) {
        blocked |= PHYS_BLOCKED_WALL;
    }
    const float backoff = Vec_Dot(in, normal) * overbounce;
    for (int i = 0; i < 3; ++i) {
        const float change = normal[i] * backoff;
        out[i] = in[i] - change;
        // Tiny leftovers are zeroed so that rounding does not leave the entity creeping along or
        // into the plane.
        if (out[i] > -STOP_EPSILON && out[i] < STOP_EPSILON) {
            out[i] = 0.0f;
        }
    }
    return blocked;
}

// Moves for the given time, clipping the velocity at each obstacle and spending the remaining time
// along the new direction. The entity is not linked here; the caller does that, as Phys_Step does.
int Phys_FlyMove(Edict* ent, float time, int mask) {
    const Vector3 primal_velocity = ent->velocity;
    Vector3 original_velocity = ent->velocity;
    std::array<Vector3, MAX_CLIP_PLANES> planes{};
    int plane_count = 0;
    int blocked = 0;
    float time_left = time;
    // Ground is found anew by each move: it stays null unless a bump below lands on a floor.
    ent->groundentity = nullptr;

    for (int bump = 0; bump < MAX_BUMPS; ++bump) {
        Vector3 end;
        Vec_MultiplyAdd(ent->s.origin, time_left, ent->velocity, end);
        TraceResult trace = Phys_TraceEntity(ent, ent->s.origin, end, mask);

        if (trace.all_solid) {
            ent->velocity = {0.0f, 0.0f, 0.0f};
            return PHYS_BLOCKED_ALL;
        }
        Edict* hit = trace.entity;
        // Handled before the origin is advanced and before Phys_Impact, so the mover stays where
        // the last bump left it and no touch callbacks run.
        if (G_HasCharacterFlag(hit) || (IsClient(hit) && trace.fraction == 0.0f)) {
            return ContactWithCharacter(ent, hit);
        }
        if (trace.fraction > 0.0f && !IsClient(hit)) {
            ent->s.origin = trace.end;
            // Real progress leaves the earlier planes behind, so clipping starts afresh from the
            // current velocity. Planes pile up only while the mover is stuck at one spot.
            original_velocity = ent->velocity;
            plane_count = 0;
        }
        if (trace.fraction == 1.0f) {
            // This also ends a move that slid along something first: the blocked bits gathered so
            // far are dropped and the result is still PHYS_MOVE_WHOLE.
            return PHYS_MOVE_WHOLE;
        }

        if (trace.plane.normal[2] > FLOOR_NORMAL_Z) {
            blocked |= PHYS_BLOCKED_FLOOR;
            // Only brush models become ground here; other solids with a flat top still set the
            // floor bit.
            if (hit && hit->solid == SOLID_BSP) {
                ent->groundentity = hit;
                ent->groundentity_linkcount = hit->link_count;
            }
        }
        if (trace.plane.normal[2] == 0.0f) {
            blocked |= PHYS_BLOCKED_WALL;
        }

        Phys_Impact(ent, trace);
        if (!ent->in_use) {
            return blocked;
        }

        // The fraction refers to the time still left, not the whole frame: 0.1 s cut at 0.25
        // leaves 0.075 s for the next bump.
        time_left -= time_left * trace.fraction;
        if (plane_count >= MAX_CLIP_PLANES) {
            ent->velocity = {0.0f, 0.0f, 0.0f};
            return PHYS_BLOCKED_ALL;
        }
        planes[static_cast<size_t>(plane_count++)] = trace.plane.normal;

        // A velocity that slides along one plane without going into any other.
        Vector3 new_velocity{};
        int i = 0;
        for (; i < plane_count; ++i) {
            Phys_ClipVelocity(original_velocity, planes[static_cast<size_t>(i)], new_velocity, 1.0f);
            int j = 0;
            for (; j < plane_count; ++j) {
                // Equal planes are skipped, since rounding could make the clipped velocity seem to
                // enter the very plane it was clipped to.
                if (j != i && planes[static_cast<size_t>(i)] != planes[static_cast<size_t>(j)] &&
                    Vec_Dot(new_velocity, planes[static_cast<size_t>(j)]) < 0.0f) {
                    break;
                }
            }
            if (j == plane_count) {
                break;
            }
        }
        if (i != plane_count) {
            ent->velocity = new_velocity;
            if (ent->velocity[2] > CLIMB_LIFT_SPEED && !(ent->flags & FL_FLY)) {
                // Gives back half a frame of normal gravity, so a mover sliding up a slope loses
                // less height; climbers get no gravity and need none back.
                ent->velocity[2] += Phys_Gravity() * FRAME_TIME * 0.5f;
            }
        } else {
            // A single plane always yields a slide, so at least two are held here. Two planes
            // leave the line where they meet as a way out; three or more leave none.
            if (plane_count != 2) {
                ent->velocity = {0.0f, 0.0f, 0.0f};
                return PHYS_BLOCKED_CORNER;
            }
            Vector3 crease;
            Vec_Cross(planes[0], planes[1], crease);
            Vec_Scale(crease, Vec_Dot(crease, ent->velocity), ent->velocity);
        }

        // Never turn back against the first direction: that would jitter in corners.
        if (Vec_Dot(ent->velocity, primal_velocity) <= 0.0f) {
            // A dot of exactly zero stops the mover too, as when a head-on hit on a wall leaves no
            // velocity.
            ent->velocity = {0.0f, 0.0f, 0.0f};
            return blocked;
        }
    }
    return blocked;
}

// One straight move without sliding: whatever remains of the push after a hit is lost. Returns the
// last trace; the mover itself may have been freed by a touch, so callers check in_use.
TraceResult Phys_PushEntity(Edict* ent, const Vector3& push) {
    const Vector3 start = ent->s.origin;
    Vector3 end;
    for (int i = 0; i < 3; ++i) {
        end[i] = start[i] + push[i];
    }
    const int mask = Phys_EntityMask(ent);
    TraceResult trace{};
    // Each retry follows the freeing of the entity hit, so the number of
    // entities bounds the loop.
    for (int attempt = 0; attempt <= MAX_EDICTS; ++attempt) {
        trace = Phys_TraceEntity(ent, start, end, mask);
        ent->s.origin = trace.end;
        // Linked before Phys_Impact, so the touch callbacks find the mover at the point of
        // contact.
        g_engine.link_entity(ent);
        if (trace.fraction == 1.0f) {
            break;
        }
        Phys_Impact(ent, trace);
        // The thing hit went away while the mover stays: move again from the start.
        if (trace.entity && !trace.entity->in_use && ent->in_use) {
            ent->s.origin = start;
            g_engine.link_entity(ent);
            continue;
        }
        break;
    }
    if (ent->in_use) {
        G_TouchOverlappingTriggers(ent);
    }
    return trace;
}

void Phys_None(Edict* ent) {
    Phys_RunThink(ent);
}

void Phys_Noclip(Edict* ent) {
    // A frame in which the think ran ends here, without turning or moving.
    if (!Phys_RunThink(ent)) {
        return;
    }
    if (!ent->in_use) {
        return;
    }
    Vec_MultiplyAdd(ent->s.angles, FRAME_TIME, ent->angular_velocity, ent->s.angles);
    // No trace is made, so the entity passes through solids, and no triggers are touched.
    Vec_MultiplyAdd(ent->s.origin, FRAME_TIME, ent->velocity, ent->s.origin);
    g_engine.link_entity(ent);
}

// Runs one entity for one frame. A new movement type needs a case here, or it ends in G_Error.
void SV_Physics(Edict* ent) {
    if (ent->prethink) {
        ent->prethink(ent);
        if (!ent->in_use) {
            return;
        }
    }
    switch (ent->movetype) {
    case MOVETYPE_NONE:
        Phys_None(ent);
        break;
    case MOVETYPE_NOCLIP:
        Phys_Noclip(ent);
        break;
    case MOVETYPE_PUSH:
    case MOVETYPE_STOP:
        Phys_Pusher(ent);
        break;
    case MOVETYPE_STEP:
        Phys_Step(ent);
        break;
    case MOVETYPE_FLY:
    case MOVETYPE_TOSS:
    case MOVETYPE_FLYMISSILE:
    case MOVETYPE_BOUNCE:
    case MOVETYPE_BOUNCE_FACING:
    case MOVETYPE_ROLL_SLIDE:
        Phys_Toss(ent);
        break;
    default:
        G_Error("SV_Physics: bad movetype %i", ent->movetype);
    }
}
