// A character's hold on the ground: finding and keeping its floor, sliding
// off steep slopes, footsteps, the bounce off another character's head, the
// slope-following body, getting out of solid, and the drop to the floor at
// start.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

namespace {

// Keeps a walking character on its floor. Cast_CheckGround traces a quarter unit down and sorts
// the result in a fixed order: stuck in solid, nothing below, too steep, another character's head,
// real floor. Only the last case sets groundentity, and footsteps and the body's lean follow from
// it. Cast_DropToFloor places a character on the floor below it and then runs the same check.
constexpr float RISING_SPEED = 100.0f;
constexpr float GROUND_PROBE = 0.25f;
constexpr float STEEPEST_FLOOR = 0.5f;
constexpr float SLIDE_FACTOR = 200.0f;
constexpr float SLIDE_BIAS = 0.1f;
constexpr float FOOTSTEP_DISTANCE = 40.0f;
constexpr float FOOTSTEP_INTERVAL = 0.2f;
constexpr int FOOTSTEP_EVENT_BASE = 2;
constexpr int FOOTSTEP_IN_LIQUID = 8;
constexpr float BOUNCE_SPEED = 200.0f;
constexpr float CROUCH_TOP = 24.0f;
constexpr float SLOPE_PROBE_DEPTH = 32.0f;
constexpr float SLOPE_PROBE_INSET = 4.0f;
constexpr float SLOPE_TURN_LIMIT = 12.0f;
constexpr float DROP_DISTANCE = 256.0f;
constexpr std::array<float, 3> UNSTICK_DISTANCES = {4.0f, 28.0f, 52.0f};

// Surface bits that name a floor material, in the order of their footstep kinds.
constexpr std::array<int, 8> MATERIAL_BITS = {SURF_CONCRETE, SURF_FABRIC, SURF_GRAVEL, SURF_METAL,
                                              SURF_METAL_LIGHT, SURF_TIN, SURF_TILE, SURF_WOOD};

// Liquid at the surface or one unit above the bottom of the box wins over any material. Otherwise
// the index of the first matching bit is the kind, so a floor with no known material gives 0, the
// same as concrete.
int FootstepKind(const Edict* ent, const TraceResult& tr) {
    Vector3 feet = ent->s.origin;
    feet[2] += ent->mins[2] + 1.0f;
    if ((tr.contents & CONTENTS_LIQUID) || (g_engine.contents_at_point(feet) & CONTENTS_LIQUID)) {
        return FOOTSTEP_IN_LIQUID;
    }
    const int flags = tr.surface ? tr.surface->flags : 0;
    for (size_t k = 0; k < MATERIAL_BITS.size(); ++k) {
        if (flags & MATERIAL_BITS[k]) {
            return static_cast<int>(k);
        }
    }
    return (flags & SURF_WATER) ? FOOTSTEP_IN_LIQUID : 0;
}

void Footstep(Edict* ent) {
    const float dx = ent->s.origin[0] - ent->last_ground_origin[0];
    const float dy = ent->s.origin[1] - ent->last_ground_origin[1];
    // Only horizontal travel counts, so a jump on the spot makes no step. A step needs both more
    // than 40 units and at least 0.2 s since the last one.
    if (std::sqrt(dx * dx + dy * dy) <= FOOTSTEP_DISTANCE || level.time - ent->last_step_time < FOOTSTEP_INTERVAL) {
        return;
    }
    // The dog sends no step event, but its step origin and time still move on below.
    if (!G_IsClass(ent, "cast_dog")) {
        // This uses the kind stored at the previous step; the trace below finds the one for the
        // next. Kind 0 becomes event 2 and kind 8 becomes event 10.
        ent->s.event = std::clamp(ent->ground_footstep, 0, FOOTSTEP_IN_LIQUID) + FOOTSTEP_EVENT_BASE;
    }
    ent->last_ground_origin = ent->s.origin;
    ent->last_step_time = level.time;
    Vector3 below = ent->s.origin;
    below[2] -= GROUND_PROBE;
    const TraceResult floor =
        g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, below, ent, MASK_STEP_LIQUID);
    ent->ground_footstep = FootstepKind(ent, floor);
}

// Landed on another character: thrown off, and the one below ducks.
void BounceOffHead(Edict* ent, Edict* below) {
    ent->velocity[0] = static_cast<float>(Com_Random15() % 400 - 200);
    ent->velocity[1] = static_cast<float>(Com_Random15() % 400 - 200);
    // 200 is above RISING_SPEED, so Cast_CheckGround leaves the character airborne at first
    // instead of landing it on the same head again.
    ent->velocity[2] = BOUNCE_SPEED;
    ent->nav_goal_node = 0;
    ent->groundentity = nullptr;
    if (below->client) {
        return;
    }
    // Only a character that is still taller than the crouched box and has a crouch move ducks. The
    // box must be linked again after its top changes, or the engine would go on using the old
    // bounds.
    if (below->maxs[2] > CROUCH_TOP && below->move_crouch_down) {
        below->currentmove = below->move_crouch_down;
        below->maxs[2] = CROUCH_TOP;
        g_engine.link_entity(below);
    }
    if (below->avoid) {
        below->avoid(below, ent, 0);
    }
}

// The body leans with the floor under its front and back.
void FollowSlope(Edict* ent) {
    static constexpr Vector3 PROBE_MINS = {-4, -4, 0};
    static constexpr Vector3 PROBE_MAXS = {4, 4, 4};
    Vector3 forward;
    Ang_ToVectors({0.0f, ent->s.angles[1], 0.0f}, &forward, nullptr, nullptr);
    const float reach = ent->maxs[0] - SLOPE_PROBE_INSET;
    Vector3 ends[2];
    for (int i = 0; i < 2; ++i) {
        Vector3 start;
        Vec_MultiplyAdd(ent->s.origin, i == 0 ? reach : -reach, forward, start);
        Vector3 end = start;
        end[2] = ent->s.origin[2] + ent->mins[2] - SLOPE_PROBE_DEPTH;
        const TraceResult tr = g_engine.trace_box(start, &PROBE_MINS, &PROBE_MAXS, end, ent, MASK_STEP);
        // Without floor under both ends there is no line to follow, so the body keeps the pitch it
        // has.
        if (tr.fraction == 1.0f || tr.all_solid) {
            return;
        }
        ends[i] = tr.end;
    }
    // Halving the height softens the lean: a rise of 12 over a run of 24 is treated as 6 over 24,
    // about 14 degrees instead of 27.
    Vector3 line = {ends[0][0] - ends[1][0], ends[0][1] - ends[1][1], (ends[0][2] - ends[1][2]) * 0.5f};
    Vector3 angles;
    Vec_ToAngles(line, angles);
    // The difference is taken the short way round, so 350 becomes -10. The clamp below then limits
    // one call to 12 degrees, which spreads a large change over several checks.
    float delta = std::fmod(angles[0] - ent->s.angles[0], 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    ent->s.angles[0] += std::clamp(delta, -SLOPE_TURN_LIMIT, SLOPE_TURN_LIMIT);
}

// Stuck in solid: the first free place around, nearest first.
void Unstick(Edict* ent) {
    // Each distance tries the 27 combinations of -1, 0 and 1 on the three axes. If none is free at
    // 4, 28 or 52 units, the character stays where it is.
    for (float distance : UNSTICK_DISTANCES) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    const Vector3 spot = {ent->s.origin[0] + dx * distance, ent->s.origin[1] + dy * distance,
                                          ent->s.origin[2] + dz * distance};
                    const TraceResult tr =
                        g_engine.trace_box(spot, &ent->mins, &ent->maxs, spot, ent, MASK_STEP);
                    if (!tr.all_solid && !tr.start_solid) {
                        ent->s.origin = spot;
                        g_engine.link_entity(ent);
                        return;
                    }
                }
            }
        }
    }
}

}  // namespace

void Cast_CheckGround(Edict* ent) {
    if ((ent->flags & (FL_FLY | FL_SWIM)) || ent->velocity[2] > RISING_SPEED) {
        ent->groundentity = nullptr;
        return;
    }
    Vector3 below = ent->s.origin;
    below[2] -= GROUND_PROBE;
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, below, ent, MASK_STEP);
    const bool alive = ent->health > 0;

    if (tr.all_solid) {
        ent->groundentity = nullptr;
        // A corpse in solid is left in place; only the living are moved out.
        if (alive) {
            Unstick(ent);
        }
        return;
    }
    if (tr.fraction == 1.0f) {
        ent->groundentity = nullptr;
        return;
    }
    // A normal below 0.5 means a slope steeper than 60 degrees. The push follows the normal and
    // weakens with steepness: a height of 0.4 gives speed 100, an upright wall 20.
    if (tr.plane.normal[2] < STEEPEST_FLOOR && !tr.start_solid) {
        ent->groundentity = nullptr;
        ent->velocity = Cast_Scaled(tr.plane.normal, (tr.plane.normal[2] + SLIDE_BIAS) * SLIDE_FACTOR);
        return;
    }
    if (tr.entity && tr.entity != ent && (tr.entity->server_flags & SERVER_FLAG_CHARACTER)) {
        BounceOffHead(ent, tr.entity);
        return;
    }
    // When the box starts in solid the trace's end is no use as a resting place, so the origin
    // stays.
    if (!tr.start_solid) {
        ent->s.origin = tr.end;
    }
    ent->groundentity = tr.entity ? tr.entity : &g_edicts[0];
    ent->groundentity_linkcount = ent->groundentity->link_count;
    ent->velocity[2] = 0.0f;
    Footstep(ent);
    if ((ent->aiflags & AIFLAG_SLOPE_BODY) && alive) {
        FollowSlope(ent);
    }
}

void Cast_DropToFloor(Edict* ent) {
    // Starting one unit up keeps a box that is placed flush with the floor from beginning its
    // trace inside it.
    ent->s.origin[2] += 1.0f;
    Vector3 end = ent->s.origin;
    end[2] -= DROP_DISTANCE;
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, end, ent, MASK_CHARACTER_CLIP);
    if (tr.fraction == 1.0f || tr.all_solid) {
        return;
    }
    ent->s.origin = tr.end;
    if (ent->solid != SOLID_TRIGGER) {
        g_engine.link_entity(ent);
        Cast_CheckGround(ent);
        Cast_CheckWaterLevel(ent);
    }
}
