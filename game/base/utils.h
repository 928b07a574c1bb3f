// Entity utilities: allocation with a reuse delay, searches, target firing,
// trigger touching, telefrag, surface marks and vector conveniences.
#pragma once

#include "shared/shared.h"
#include "game/base/records.h"
#include "shared/temp_entity_kinds.h"

void ED_Init(Edict* ent);
// A player entity with somebody in its slot. After a load a saved player's
// entity is in use while its slot stays empty until he comes back: nothing
// is sent to it.
inline bool G_PlayerConnected(const Edict* ent) {
    return ent && ent->in_use && ent->client && ent->client->pers.connected;
}
// A fresh in-use entity; a full array ends the level ("ED_Alloc: no free edicts").
Edict* ED_Alloc();
void ED_Free(Edict* ent);
// Raised each time the slot is handed out: code that calls out (targets,
// damage) and may lose its own entity keeps it and compares afterwards.
uint32_t ED_SpawnCount(const Edict* ent);

// The next in-use entity after `from` (from the world when null) whose text
// field is set and equals `text` ignoring case; null at the end.
Edict* G_FindByField(Edict* from, const char* Edict::*field, const char* text);
// The next in-use solid entity after `from` whose box centre lies within
// `radius` of `centre`.
Edict* G_FindInRadius(Edict* from, const Vector3& centre, float radius);
// A random entity among the first 8 whose targetname equals `name`.
Edict* G_PickTarget(const char* name);
void G_FireTargets(Edict* ent, Edict* activator);
void Think_Delay(Edict* ent);
void G_TouchOverlappingTriggers(Edict* ent);
bool G_SpawnSurfaceMark(int kind, int width, int height, Edict* hit, const Vector3& position,
                        const Vector3& normal);
bool G_SpawnEntitySurfaceMark(int kind, int width, int height, Edict* hit, const Vector3& position,
                              const Vector3& normal);

Vector3 G_ProjectOffset(const Vector3& origin, const Vector3& offset, const Vector3& forward,
                        const Vector3& right);
// The next of 8 rotating texts: valid until 8 more calls.
const char* G_VectorToString(const Vector3& v);
void G_AnglesToMoveDir(Vector3& angles, Vector3& move_dir);
float G_VectorToYaw(const Vector3& dir);
float G_YawBetween(const Edict* a, const Edict* b);
// A copy in level memory (freed at the next level start).
char* G_CopyString(const char* text);
int G_IsFemale(const Edict* ent);

// Surface-mark temporary entity and its message kind.
constexpr int SVC_TEMP_ENTITY = 4;
constexpr int SURFACE_MARK_BLOOD = 0;
