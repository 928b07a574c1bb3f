// Whether a box stands on floor, and the slope and edge handling of props
// that tip over: they lean with the floor and slide off an edge they hang
// over.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

namespace {

constexpr float STEP_DROP = 28.0f;
constexpr float TIP_DROP = 8.0f;
constexpr float TIP_BOX_FRACTION = 0.125f;
constexpr float SLOPE_PROBE = 32.0f;
constexpr float SLIDE_SPEED = 140.0f;
constexpr float SLIDE_LIFT = 85.0f;
constexpr float RAD_TO_DEG = 180.0f / static_cast<float>(M_PI);

struct Box {
    Vector3 mins;
    Vector3 maxs;
};

Box FootingBox(const Edict* ent) {
    if (!ent->tips_over) {
        return {ent->mins, ent->maxs};
    }
    Box box{ent->mins, ent->maxs};
    for (int i = 0; i < 2; ++i) {
        box.mins[i] *= TIP_BOX_FRACTION;
        box.maxs[i] *= TIP_BOX_FRACTION;
    }
    return box;
}

Vector3 Corner(const Edict* ent, const Box& box, int c, float z) {
    return {ent->s.origin[0] + ((c & 1) ? box.maxs[0] : box.mins[0]),
            ent->s.origin[1] + ((c & 2) ? box.maxs[1] : box.mins[1]), z};
}

// Floor under a point within `length`: its height in `floor_z`.
bool FloorBelow(Edict* ent, const Vector3& start, float length, float& floor_z) {
    Vector3 end = start;
    end[2] -= length;
    const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, ent, MASK_CHARACTER_CLIP);
    floor_z = tr.end[2];
    return tr.fraction < 1.0f && !tr.all_solid;
}

// Bit c set for each corner c of `box` without floor within twice `drop`,
// or whose floor lies more than `drop` below the highest floor found. With
// `centre`, the floor under the middle counts too, and without it the
// answer is -1.
int UnsupportedCorners(Edict* ent, const Box& box, float drop, bool centre) {
    const float bottom = ent->s.origin[2] + box.mins[2];
    float highest = -1e30f;
    if (centre) {
        const Vector3 middle = {ent->s.origin[0] + (box.mins[0] + box.maxs[0]) * 0.5f,
                                ent->s.origin[1] + (box.mins[1] + box.maxs[1]) * 0.5f, bottom};
        if (!FloorBelow(ent, middle, drop * 2.0f, highest)) {
            return -1;
        }
    }
    float corner_z[4];
    bool found[4];
    for (int c = 0; c < 4; ++c) {
        found[c] = FloorBelow(ent, Corner(ent, box, c, bottom), drop * 2.0f, corner_z[c]);
        if (found[c]) {
            highest = std::max(highest, corner_z[c]);
        }
    }
    int bits = 0;
    for (int c = 0; c < 4; ++c) {
        if (!found[c] || highest - corner_z[c] > drop) {
            bits |= 1 << c;
        }
    }
    return bits;
}

bool CornersInSolid(const Edict* ent, const Box& box) {
    const float z = ent->s.origin[2] + box.mins[2] - 1.0f;
    for (int c = 0; c < 4; ++c) {
        if (!(g_engine.contents_at_point(Corner(ent, box, c, z)) & CONTENTS_SOLID)) {
            return false;
        }
    }
    return true;
}

// Pitch and roll of a prop resting on a floor with this normal.
void LeanWithFloor(Edict* ent, const Vector3& normal) {
    const float slope = std::acos(std::clamp(normal[2], -1.0f, 1.0f)) * RAD_TO_DEG;
    if (slope == 0.0f) {
        ent->s.angles[0] = 0.0f;
        ent->s.angles[2] = 0.0f;
        return;
    }
    const float direction = std::atan2(normal[1], normal[0]);
    // Axis directions give the plain answers; others share the slope
    // between pitch and roll.
    ent->s.angles[0] = slope * std::cos(direction);
    ent->s.angles[2] = slope * std::sin(direction);
}

}  // namespace

int M_CheckFooting(Edict* ent) {
    const Box box = FootingBox(ent);
    if (CornersInSolid(ent, box)) {
        return 1;
    }
    const float drop = ent->tips_over ? TIP_DROP : STEP_DROP;
    return UnsupportedCorners(ent, box, drop, true) == 0 ? 1 : 0;
}

int M_AlignToSlope(Edict* ent) {
    if (!ent->tips_over) {
        return 0;
    }
    Vector3 below = ent->s.origin;
    below[2] -= SLOPE_PROBE;
    const TraceResult floor = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, below, ent, MASK_CHARACTER_CLIP);
    if (floor.fraction < 1.0f && !floor.all_solid) {
        LeanWithFloor(ent, floor.plane.normal);
    }

    const Box small = FootingBox(ent);
    if (CornersInSolid(ent, small) || UnsupportedCorners(ent, small, TIP_DROP, true) == 0) {
        return 0;
    }
    const int hanging = UnsupportedCorners(ent, {ent->mins, ent->maxs}, TIP_DROP, false);
    Vector3 slide = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        if (hanging & (1 << c)) {
            slide[0] += (c & 1) ? 1.0f : -1.0f;
            slide[1] += (c & 2) ? 1.0f : -1.0f;
        }
    }
    if (Vec_Normalize(slide) == 0.0f) {
        return 0;
    }
    if (!ent->being_pushed) {
        Vector3 angles;
        Vec_ToAngles(slide, angles);
        Vector3 up;
        Ang_ToVectors(angles, nullptr, nullptr, &up);
        ent->velocity = Cast_Add(Cast_Scaled(slide, SLIDE_SPEED), Cast_Scaled(up, SLIDE_LIFT));
        ent->movetype = MOVETYPE_TOSS;
    }
    ent->tipping = 1;
    ent->groundentity = nullptr;
    return 1;
}
