// The pool of 32 model-part hit boxes, made at every level start. Placing
// boxes over a segmented model's parts comes with the hit-test code; until
// then a test places no boxes.
#pragma once

#include "shared/collision_records.h"
#include "game/framework/records.h"

constexpr int MAX_HIT_BOXES = 32;

extern Edict* hit_boxes[MAX_HIT_BOXES];
extern int hit_box_count;      // boxes placed by the last test

// Creates the 32 box entities (classname "mdx_bbox").
void MDX_CreateBoxes();
// With trace_flag > 0: places the boxes over `target`, traces from start to
// end and releases them; otherwise only places them (unlinked) and returns a
// cleared result.
TraceResult MDX_HitCheck(Edict* target, const Vector3& start, const Vector3& end, int trace_flag);
void MDX_ReleaseBoxes();
