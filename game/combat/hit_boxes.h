// Which body part a shot struck: a pool of 32 box entities, made at every
// level start, is laid over the visible objects of a segmented model for
// one trace and taken away again.
#pragma once

#include "shared/collision_records.h"
#include "game/base/records.h"
#include "game/base/limits.h"

// Boxes placed by the last test.
extern int hit_box_count;

// Creates the 32 box entities (classname "mdx_bbox").
void MDX_CreateBoxes();
// Box entity i of the pool; null before the pool exists.
Edict* MDX_Box(int i);
// With trace_flag > 0: places the boxes over `target`, traces from start to
// end (ignoring the target) and releases them; otherwise only places them
// (unlinked) and returns a cleared result. A part box that was hit carries
// the part in `count` and the object in `dmg`.
TraceResult MDX_HitCheck(Edict* target, const Vector3& start, const Vector3& end, int trace_flag);
void MDX_ReleaseBoxes();
// The box of object `object` of part `part` in the entity's current frame;
// null when it has none.
const ObjectBoundsFrame* MDX_ObjectBounds(const Edict* ent, int part, int object);
