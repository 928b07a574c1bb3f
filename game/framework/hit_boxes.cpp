/*
 * Fills a fixed pool of box entities and releases them by unlinking each one and making it
 * non-solid.
 */
#include "game/framework/hit_boxes.h"

#include "game/framework/game.h"
#include "game/framework/utils.h"

Edict* hit_boxes[MAX_HIT_BOXES];
int hit_box_count;

void MDX_CreateBoxes() {
    for (Edict*& box : hit_boxes) {
        box = ED_Alloc();
        box->classname = "mdx_bbox";
        box->s.model_index = 0;
        box->damage_mode = 0;
        box->solid = SOLID_BBOX;
        box->flags |= FL_PART_BOX;
    }
    hit_box_count = 0;
}

TraceResult MDX_HitCheck(Edict* /*target*/, const Vector3& start, const Vector3& /*end*/, int /*trace_flag*/) {
    hit_box_count = 0;
    TraceResult tr{};
    tr.fraction = 1.0f;
    tr.end = start;
    return tr;
}

void MDX_ReleaseBoxes() {
    for (Edict* box : hit_boxes) {
        // SOLID_NOT marks a box as already released, so a repeated call skips it. A null slot
        // means the pool was not created yet.
        if (box && box->solid != SOLID_NOT) {
            g_engine.unlink_entity(box);
            box->solid = SOLID_NOT;
        }
    }
}
