#include "game/characters/character_services.h"

#include "game/framework/game.h"
#include "game/framework/utils.h"

namespace {
int level_serial;
constexpr float IN_FRONT_DOT = 0.3f;
constexpr int CHARACTER_MASK = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTERCLIP | CONTENTS_MONSTER;
}  // namespace

void AI_SightingSweep(int /*budget*/) {}

void AI_UpdateEnemySightings() {}

int AI_InFront(const Edict* self, const Edict* other) {
    Vector3 forward;
    Ang_ToVectors(self->s.angles, &forward, nullptr, nullptr);
    Vector3 dir;
    for (int j = 0; j < 3; ++j) {
        dir[j] = other->s.origin[j] - self->s.origin[j];
    }
    Vec_Normalize(dir);
    return Vec_Dot(dir, forward) > IN_FRONT_DOT ? 1 : 0;
}

void AI_GoalMarkerFree(Edict* marker) {
    if (marker->owner && marker->owner->goal_ent == marker) {
        marker->owner->goal_ent = nullptr;
    }
    ED_Free(marker);
}

void Cast_CheckGround(Edict* ent) {
    Vector3 below = ent->s.origin;
    below[2] -= 0.25f;
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, below, ent, CHARACTER_MASK);
    if (tr.fraction == 1.0f || (tr.plane.normal[2] < 0.7f && !tr.start_solid) || !tr.entity) {
        ent->groundentity = nullptr;
        return;
    }
    ent->groundentity = tr.entity;
    ent->groundentity_linkcount = tr.entity->link_count;
}

void NAV_LoadNodes(NavNodeSet* set, const char* /*map_name*/) {
    if (set) {
        set->node_count = 0;
        set->modified = 0;
    }
}

void NAV_FreeNodeSet(NavNodeSet* set) {
    if (set) {
        g_engine.tag_free(set);
    }
}

void NAV_NextLevelSerial() {
    ++level_serial;
}

int NAV_LevelSerial() {
    return level_serial;
}

void Cast_SpawnStandIn(Edict* ent) {
    // Characters and AI markers wait in the level, invisible and not solid,
    // so that targets naming them still find them.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}
