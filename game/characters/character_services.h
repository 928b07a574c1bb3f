// What the framework calls of the characters, their sighting memory and the
// route nodes. Until the character code is built, these keep the least
// behaviour the framework relies on: no characters sight anything, the
// route-node set stays empty, and character classnames spawn as markers.
#pragma once

#include <cstdint>

#include "game/framework/records.h"

// The level's route-node set; the route code fills it.
struct NavNodeSet {
    int32_t node_count;
    int32_t modified;      // set when dynamic node dropping changed it
    const Vector3* node_origins;   // node_count positions, by node number; null while empty
};

void AI_SightingSweep(int budget);
void AI_UpdateEnemySightings();
// Non-zero when `other` lies in front of `self` (within about 72 degrees of its facing).
int AI_InFront(const Edict* self, const Edict* other);
// Think of a temporary goal marker: clears its owner's goal and frees it.
void AI_GoalMarkerFree(Edict* marker);
// Ground check of a character or prop: a short trace down.
void Cast_CheckGround(Edict* ent);
// 1 when the box has floor under it (no drop deeper than the step limit).
int M_CheckFooting(Edict* ent);
// Tilts a prop to the floor under it; 0 when it rests steadily.
int M_AlignToSlope(Edict* ent);

// The closest route node to the entity (its number), or -1 when there is
// none; also remembered in the entity's nav_node.
int NAV_ClosestNode(Edict* ent, int box_kind, int refresh, int avoid_enemy);
// The position of route node `node` of the level's set; false when the set
// has no such node.
bool NAV_NodeOrigin(int node, Vector3& origin);

void NAV_LoadNodes(NavNodeSet* set, const char* map_name);
// Frees the set (null allowed); the caller forgets its pointer.
void NAV_FreeNodeSet(NavNodeSet* set);
// Raised at every world spawn; the route code compares it.
void NAV_NextLevelSerial();
int NAV_LevelSerial();

void Cast_SpawnStandIn(Edict* ent);
