// Box and point traces through the node tree, against the brushes of the
// leaves the move passes.
#include <array>
#include <cmath>

#include "engine/foundation/cm_local.h"
#include "engine/foundation/common.h"

namespace {

// Traces stop this far in front of what they hit, so the end position never
// lies on a plane and the next move starts clear of it.
constexpr float DIST_EPSILON = 0.03125f;
constexpr int MAX_POSITION_LEAFS = 1024;

// One trace at a time.
struct TraceWork {
    Vector3 start;
    Vector3 end;
    Vector3 mins;
    Vector3 maxs;
    Vector3 extents;
    bool is_point;
    int mask;
    TraceResult result;
};
TraceWork tw;
uint32_t check_stamp;

void NextCheckStamp() {
    if (++check_stamp == 0) {
        // Wrapped: no brush may keep a stamp that now reads as current.
        for (int i = 0; i <= cm_map.brush_count; i++) cm_map.brushes[static_cast<size_t>(i)].check_stamp = 0;
        check_stamp = 1;
    }
}

void ClipMoveToBrush(const CmBrush& brush) {
    if (!brush.side_count) return;
    cm_counters.brush_clips++;
    float enter_fraction = -1;
    float leave_fraction = 1;
    const MapPlane* clip_plane = nullptr;
    const CmBrushSide* lead_side = nullptr;
    bool gets_out = false;
    bool starts_out = false;

    for (int i = 0; i < brush.side_count; i++) {
        const CmBrushSide& side = cm_map.sides[static_cast<size_t>(brush.first_side + i)];
        const MapPlane& plane = cm_map.planes[static_cast<size_t>(side.plane)];
        float dist;
        if (!tw.is_point) {
            // Move the plane out by the box: the corner that lies deepest
            // behind the plane touches it first.
            Vector3 offset;
            for (int j = 0; j < 3; j++) offset[j] = plane.normal[j] < 0 ? tw.maxs[j] : tw.mins[j];
            dist = plane.dist - CM_Dot(offset, plane.normal);
        } else {
            dist = plane.dist;
        }
        const float d1 = CM_Dot(tw.start, plane.normal) - dist;
        const float d2 = CM_Dot(tw.end, plane.normal) - dist;
        if (d2 > 0) gets_out = true;
        if (d1 > 0) starts_out = true;
        // Completely in front of this side: the move misses the brush.
        if (d1 > 0 && d2 >= d1) return;
        if (d1 <= 0 && d2 <= 0) continue;
        if (d1 > d2) {
            const float f = (d1 - DIST_EPSILON) / (d1 - d2);
            if (f > enter_fraction) {
                enter_fraction = f;
                clip_plane = &plane;
                lead_side = &side;
            }
        } else {
            const float f = (d1 + DIST_EPSILON) / (d1 - d2);
            if (f < leave_fraction) leave_fraction = f;
        }
    }

    if (!starts_out) {
        tw.result.start_solid = 1;
        if (!gets_out) tw.result.all_solid = 1;
        return;
    }
    if (enter_fraction < leave_fraction && enter_fraction > -1 && enter_fraction < tw.result.fraction && clip_plane) {
        tw.result.fraction = enter_fraction < 0 ? 0 : enter_fraction;
        tw.result.plane = *clip_plane;
        tw.result.surface = &lead_side->surface->c;
        tw.result.contents = brush.contents;
    }
}

void BoxInsideBrush(const CmBrush& brush) {
    if (!brush.side_count) return;
    for (int i = 0; i < brush.side_count; i++) {
        const CmBrushSide& side = cm_map.sides[static_cast<size_t>(brush.first_side + i)];
        const MapPlane& plane = cm_map.planes[static_cast<size_t>(side.plane)];
        Vector3 offset;
        for (int j = 0; j < 3; j++) offset[j] = plane.normal[j] < 0 ? tw.maxs[j] : tw.mins[j];
        const float dist = plane.dist - CM_Dot(offset, plane.normal);
        if (CM_Dot(tw.start, plane.normal) - dist > 0) return;
    }
    tw.result.start_solid = 1;
    tw.result.all_solid = 1;
    tw.result.fraction = 0;
    tw.result.contents = brush.contents;
}

// Runs `test` on each brush of the leaf that meets the mask and was not
// visited yet in this trace, until `done` says the answer is settled.
template <typename Test, typename Done>
void ForLeafBrushes(int leaf_number, Test test, Done done) {
    const CmLeaf& leaf = cm_map.leaves[static_cast<size_t>(leaf_number)];
    if (!(leaf.contents & tw.mask)) return;
    for (int k = 0; k < leaf.leaf_brush_count; k++) {
        CmBrush& brush = cm_map.brushes[cm_map.leaf_brushes[static_cast<size_t>(leaf.first_leaf_brush + k)]];
        if (brush.check_stamp == check_stamp) continue;
        brush.check_stamp = check_stamp;
        if (!(brush.contents & tw.mask)) continue;
        test(brush);
        if (done()) return;
    }
}

void TraceToLeaf(int leaf) {
    ForLeafBrushes(leaf, ClipMoveToBrush, [] { return tw.result.fraction == 0; });
}

void TestInLeaf(int leaf) {
    ForLeafBrushes(leaf, BoxInsideBrush, [] { return tw.result.fraction == 0; });
}

void RecursiveTrace(int num, float p1f, float p2f, const Vector3& p1, const Vector3& p2) {
    // Something nearer was hit already.
    if (tw.result.fraction <= p1f) return;
    if (num < 0) {
        TraceToLeaf(-1 - num);
        return;
    }
    const CmNode& node = cm_map.nodes[static_cast<size_t>(num)];
    const MapPlane& plane = cm_map.planes[static_cast<size_t>(node.plane)];
    float t1;
    float t2;
    float offset;
    if (plane.type < 3) {
        t1 = p1[plane.type] - plane.dist;
        t2 = p2[plane.type] - plane.dist;
        offset = tw.extents[plane.type];
    } else {
        t1 = CM_Dot(plane.normal, p1) - plane.dist;
        t2 = CM_Dot(plane.normal, p2) - plane.dist;
        if (tw.is_point) {
            offset = 0;
        } else {
            offset = std::fabs(tw.extents[0] * plane.normal[0]) + std::fabs(tw.extents[1] * plane.normal[1]) +
                     std::fabs(tw.extents[2] * plane.normal[2]);
        }
    }

    if (t1 >= offset && t2 >= offset) {
        RecursiveTrace(node.children[0], p1f, p2f, p1, p2);
        return;
    }
    if (t1 < -offset && t2 < -offset) {
        RecursiveTrace(node.children[1], p1f, p2f, p1, p2);
        return;
    }

    // The move crosses the plane: trace the near side up to just past the
    // split, then the far side from just before it.
    int side;
    float near_fraction;
    float far_fraction;
    if (t1 < t2) {
        side = 1;
        near_fraction = (t1 - offset + DIST_EPSILON) / (t1 - t2);
        far_fraction = (t1 + offset + DIST_EPSILON) / (t1 - t2);
    } else if (t1 > t2) {
        side = 0;
        near_fraction = (t1 + offset + DIST_EPSILON) / (t1 - t2);
        far_fraction = (t1 - offset - DIST_EPSILON) / (t1 - t2);
    } else {
        side = 0;
        near_fraction = 1;
        far_fraction = 0;
    }
    // Written so that a NaN (from a broken plane) ends up inside 0..1 as well.
    if (!(near_fraction >= 0)) near_fraction = 0;
    if (!(near_fraction <= 1)) near_fraction = 1;
    if (!(far_fraction >= 0)) far_fraction = 0;
    if (!(far_fraction <= 1)) far_fraction = 1;

    Vector3 mid;
    float mid_f = p1f + (p2f - p1f) * near_fraction;
    for (int i = 0; i < 3; i++) mid[i] = p1[i] + near_fraction * (p2[i] - p1[i]);
    RecursiveTrace(node.children[side], p1f, mid_f, p1, mid);

    mid_f = p1f + (p2f - p1f) * far_fraction;
    for (int i = 0; i < 3; i++) mid[i] = p1[i] + far_fraction * (p2[i] - p1[i]);
    RecursiveTrace(node.children[side ^ 1], mid_f, p2f, mid, p2);
}

bool AnyAngle(const Vector3& angles) { return angles[0] != 0 || angles[1] != 0 || angles[2] != 0; }

// Into the frame whose axes the vectors give: x forward, y left, z up.
Vector3 IntoFrame(const Vector3& v, const Vector3& forward, const Vector3& right, const Vector3& up) {
    return {CM_Dot(v, forward), -CM_Dot(v, right), CM_Dot(v, up)};
}

}  // namespace

TraceResult CM_TraceBox(const Vector3& start, const Vector3& end, const Vector3& mins, const Vector3& maxs,
                        int head_node, int mask) {
    NextCheckStamp();
    cm_counters.traces++;
    tw.result = TraceResult{};
    tw.result.fraction = 1;
    tw.result.surface = &cm_null_surface.c;
    tw.result.end = end;
    if (!cm_map.node_count) return tw.result;
    head_node = CM_UsableNode(head_node, "CM_TraceBox");

    tw.mask = mask;
    tw.start = start;
    tw.end = end;
    tw.mins = mins;
    tw.maxs = maxs;

    if (start == end) {
        // A box at rest: is it inside anything?
        Vector3 c1;
        Vector3 c2;
        for (int i = 0; i < 3; i++) {
            c1[i] = start[i] + mins[i] - 1;
            c2[i] = start[i] + maxs[i] + 1;
        }
        std::array<int, MAX_POSITION_LEAFS> leafs;
        int top_node;
        const int count = CM_BoxLeafsFrom(c1, c2, leafs.data(), MAX_POSITION_LEAFS, &top_node, head_node);
        for (int i = 0; i < count; i++) {
            TestInLeaf(leafs[static_cast<size_t>(i)]);
            if (tw.result.all_solid) break;
        }
        tw.result.end = start;
        return tw.result;
    }

    const Vector3 zero{0, 0, 0};
    tw.is_point = mins == zero && maxs == zero;
    for (int i = 0; i < 3; i++) tw.extents[i] = tw.is_point ? 0 : (-mins[i] > maxs[i] ? -mins[i] : maxs[i]);

    RecursiveTrace(head_node, 0, 1, start, end);

    if (tw.result.fraction == 1) {
        tw.result.end = end;
    } else {
        for (int i = 0; i < 3; i++) tw.result.end[i] = start[i] + tw.result.fraction * (end[i] - start[i]);
    }
    return tw.result;
}

TraceResult CM_TraceBoxRotated(const Vector3& start, const Vector3& end, const Vector3& mins, const Vector3& maxs,
                               int head_node, int mask, const Vector3& origin, const Vector3& angles) {
    Vector3 local_start;
    Vector3 local_end;
    for (int i = 0; i < 3; i++) {
        local_start[i] = start[i] - origin[i];
        local_end[i] = end[i] - origin[i];
    }
    // The box hull is axis-aligned by construction; only models turn.
    const bool rotated = head_node != cm_box_head_node && AnyAngle(angles);
    if (rotated) {
        Vector3 forward;
        Vector3 right;
        Vector3 up;
        Ang_ToVectors(angles, &forward, &right, &up);
        local_start = IntoFrame(local_start, forward, right, up);
        local_end = IntoFrame(local_end, forward, right, up);
    }

    TraceResult trace = CM_TraceBox(local_start, local_end, mins, maxs, head_node, mask);

    if (rotated && trace.fraction != 1) {
        const Vector3 back{-angles[0], -angles[1], -angles[2]};
        Vector3 forward;
        Vector3 right;
        Vector3 up;
        Ang_ToVectors(back, &forward, &right, &up);
        trace.plane.normal = IntoFrame(trace.plane.normal, forward, right, up);
    }
    for (int i = 0; i < 3; i++) trace.end[i] = start[i] + trace.fraction * (end[i] - start[i]);
    return trace;
}
