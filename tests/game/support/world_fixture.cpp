/*
 * Spawns entities on a compiled map and gives tests linked boxes, characters and single physics
 * passes. Both map loaders lead to Load, which reads the collision model first, because an empty
 * entity string is replaced by the text of the map then loaded, and clears the links before
 * spawning.
 */
#include "support/world_fixture.h"

#include <cstring>

#include "game/physics/physics.h"
#include "game/base/utils.h"

void WorldTest::Load(const std::string& path, const char* name, const std::string& entities) {
    CmWorld_Load(path);
    CmWorld_ClearLinks();
    Spawn(entities.empty() ? std::string(CM_EntityText()) : entities, name);
}

void WorldTest::LoadMap(const char* name, const std::string& entities) {
    Load(CmWorld_FixtureMap(name), name, entities);
}

void WorldTest::LoadGameMap(const char* name, const std::string& entities) {
    Load(CmWorld_GameMap(name), name, entities);
}

Edict* WorldTest::SpawnBox(const Vector3& origin, const Vector3& mins, const Vector3& maxs, int movetype,
                           int solid) {
    Edict* e = ED_Alloc();
    e->s.origin = origin;
    e->mins = mins;
    e->maxs = maxs;
    e->movetype = movetype;
    e->solid = solid;
    g_engine.link_entity(e);
    return e;
}

Edict* WorldTest::SpawnCharacter(const Vector3& origin) {
    Edict* e = SpawnBox(origin, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_STEP);
    e->server_flags |= SERVER_FLAG_CHARACTER;
    e->health = 100;
    e->health_max = 100;
    e->healspeed = -1;
    e->clip_mask = MASK_STEP;
    // SpawnBox linked the entity before its flags and clip mask were set, so it is linked again
    // with them in place.
    g_engine.link_entity(e);
    return e;
}

Edict* WorldTest::FindTarget(const char* name) {
    return G_FindByField(nullptr, &Edict::targetname, name);
}

void WorldTest::RunPhysics(Edict* ent) {
    SV_Physics(ent);
}
