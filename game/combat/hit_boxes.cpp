/*
 * Finds which part of a segmented model a line hits by fitting pooled box entities to the model's
 * bounds for its current frame and tracing against them. MDX_CreateBoxes has to run first, since
 * MDX_HitCheck returns a clear trace when the pool is missing. The tests share the same boxes, so
 * read the part and object from a box that was hit before the next test overwrites them. Taking
 * the boxes away only unlinks them; the entities stay allocated.
 */
#include "game/combat/hit_boxes.h"

#include <algorithm>
#include <array>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "shared/trace_masks.h"

// Set to 0 at the start of each test and not lowered by the release, so it can still be read
// afterwards.
int hit_box_count;

namespace {

// Entity numbers, not pointers: a game load reallocates the entity array.
std::array<int, MAX_HIT_BOXES> box_numbers;

constexpr int PLAYER_MODEL_PART = 3;   // the part that never gets a box
constexpr float SCALE_DROP = 24.0f;

TraceResult ClearTrace(const Vector3& end) {
    TraceResult tr{};
    tr.fraction = 1.0f;
    tr.end = end;
    return tr;
}

// Turns a model-space vector into world space. `right` is subtracted because the model's y axis
// points left: (0, 1, 0) comes out as -right.
Vector3 Rotate(const Vector3& v, const Vector3& forward, const Vector3& right, const Vector3& up) {
    Vector3 out;
    for (int k = 0; k < 3; ++k) {
        out[k] = forward[k] * v[0] - right[k] * v[1] + up[k] * v[2];
    }
    return out;
}

}  // namespace

void MDX_CreateBoxes() {
    for (int& number : box_numbers) {
        Edict* box = ED_Alloc();
        box->classname = "mdx_bbox";
        box->s.model_index = 0;
        box->damage_mode = 0;
        box->solid = SOLID_BBOX;
        box->flags |= FL_PART_BOX;
        number = G_EntityNumber(box);
    }
    hit_box_count = 0;
}

Edict* MDX_Box(int i) {
    if (i < 0 || i >= MAX_HIT_BOXES || !g_edicts) {
        return nullptr;
    }
    const int number = box_numbers[static_cast<size_t>(i)];
    // Entity 0 is the world and also what an unset slot holds. Together with the flag test below,
    // this turns a stale number into null instead of some unrelated entity.
    if (number <= 0 || number >= g_exports.num_edicts) {
        return nullptr;
    }
    Edict* box = &g_edicts[number];
    return (box->flags & FL_PART_BOX) ? box : nullptr;
}

const ObjectBoundsFrame* MDX_ObjectBounds(const Edict* ent, int part, int object) {
    if (part < 0 || part >= MAX_MODEL_PARTS || object < 0 || object >= 8) {
        return nullptr;
    }
    const int number = ent->s.parts[part].object_bounds[object];
    // Numbers count from 1 and 0 means no bounds, so number 5 reads table entry 4.
    if (number < 1 || number > std::min(g_object_bounds_count, MAX_OBJECT_BOUNDS)) {
        return nullptr;
    }
    return ObjectBounds_Frame(g_object_bounds_table[number - 1], ent->s.frame);
}

TraceResult MDX_HitCheck(Edict* target, const Vector3& start, const Vector3& end, int trace_flag) {
    hit_box_count = 0;
    if (!MDX_Box(0)) {
        return ClearTrace(end);
    }
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(target->s.angles, &forward, &right, &up);
    // An entity spawned without a scale has its normal size.
    const float scale = target->scale > 0.0f ? target->scale : 1.0f;
    Vector3 base = target->s.origin;
    if (scale != 1.0f) {
        // Scaling happens around the origin, and this shift keeps the point 24 units below it in
        // place. At scale 0.5 that point would rise to -12, and lowering the base by 12 brings it
        // back to -24.
        base[2] -= (1.0f - scale) * SCALE_DROP;
    }

    for (int i = 0; i < MAX_MODEL_PARTS; ++i) {
        const ModelPart& part = target->s.parts[i];
        if (i == PLAYER_MODEL_PART || part.model_index == 0) {
            continue;
        }
        // The list ends at the first 0, so entries after a gap are not reached.
        for (int j = 0; j < 8 && part.object_bounds[j] != 0; ++j) {
            // Bit j of the part's flags leaves out object j.
            if (part.flags & (1 << j)) {
                continue;
            }
            const ObjectBoundsFrame* bounds = MDX_ObjectBounds(target, i, j);
            if (!bounds) {
                continue;
            }
            if (hit_box_count >= MAX_HIT_BOXES) {
                // Boxes already linked are taken out of the world before the error is raised.
                MDX_ReleaseBoxes();
                G_Error("MDX_HitCheck: too many bbox parts: %d\n", hit_box_count + 1);
            }
            Edict* box = MDX_Box(hit_box_count);
            if (!box) {
                continue;
            }
            hit_box_count++;
            const Vector3 mins = {bounds->mins[0] * scale, bounds->mins[1] * scale, bounds->mins[2] * scale};
            const Vector3 maxs = {bounds->maxs[0] * scale, bounds->maxs[1] * scale, bounds->maxs[2] * scale};
            Vector3 centre;
            Vector3 half;
            for (int k = 0; k < 3; ++k) {
                // The centre is rotated to place the box, while the half size is rotated
                // separately to find its extent around that centre.
                centre[k] = (mins[k] + maxs[k]) * 0.5f;
                half[k] = (maxs[k] - mins[k]) * 0.5f;
            }
            const Vector3 offset = Rotate(centre, forward, right, up);
            for (int k = 0; k < 3; ++k) {
                box->s.origin[k] = base[k] + offset[k];
            }
            box->s.angles = target->s.angles;
            // The extent of all eight rotated corners.
            Vector3 lo = {0, 0, 0};
            Vector3 hi = {0, 0, 0};
            for (int c = 0; c < 8; ++c) {
                // The bits of c choose the signs: c = 5 gives +x, -y, +z.
                const Vector3 corner = {(c & 1) ? half[0] : -half[0], (c & 2) ? half[1] : -half[1],
                                        (c & 4) ? half[2] : -half[2]};
                const Vector3 r = Rotate(corner, forward, right, up);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = c == 0 ? r[k] : std::min(lo[k], r[k]);
                    hi[k] = c == 0 ? r[k] : std::max(hi[k], r[k]);
                }
            }
            // The bounds stay aligned to the axes, so a turned box grows: halves of 4 by 4 at 45
            // degrees become about 5.7 each way.
            box->mins = lo;
            box->maxs = hi;
            box->count = i;
            box->dmg = j;
            if (trace_flag > 0) {
                box->solid = SOLID_BBOX;
                g_engine.link_entity(box);
            }
        }
    }
    if (trace_flag < 1) {
        return ClearTrace(end);
    }
    // The target is skipped so that its own bounding box does not stop the trace before the part
    // boxes are reached.
    const TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, target, MASK_CORPSE);
    MDX_ReleaseBoxes();
    return tr;
}

void MDX_ReleaseBoxes() {
    for (int i = 0; i < MAX_HIT_BOXES; ++i) {
        Edict* box = MDX_Box(i);
        // `solid` doubles as the mark for a box still to be taken out, so a second release does
        // nothing.
        if (box && box->solid != SOLID_NOT) {
            g_engine.unlink_entity(box);
            box->solid = SOLID_NOT;
        }
    }
}
