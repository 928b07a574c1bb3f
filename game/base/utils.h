// Entity utilities: allocation with a reuse delay, searches, target firing,
// trigger touching, telefrag, surface marks and vector conveniences.
#pragma once

#include <cstring>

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
// The entity's classname is `name` (false for no entity or no classname).
inline bool G_IsClass(const Edict* ent, const char* name) {
    return ent && ent->classname && std::strcmp(ent->classname, name) == 0;
}
// What "character" means depends on the question, so each meaning has its
// own name:
// the body carries the character server flag (characters, and the player
// bodies that are flagged so, such as corpses in the queue);
inline bool G_HasCharacterFlag(const Edict* ent) {
    return ent && (ent->server_flags & SERVER_FLAG_CHARACTER) != 0;
}
// a character: a flagged body that is no player;
inline bool G_IsCharacter(const Edict* ent) {
    return ent && !ent->client && (ent->server_flags & SERVER_FLAG_CHARACTER) != 0;
}
// a character whose slot is in use;
inline bool G_IsCharacterInUse(const Edict* ent) {
    return ent && ent->in_use && G_IsCharacter(ent);
}
// a character or a player.
inline bool G_IsCharacterOrClient(const Edict* ent) {
    return ent && (ent->client || (ent->server_flags & SERVER_FLAG_CHARACTER));
}
// A fresh in-use entity; a full array ends the level ("ED_Alloc: no free edicts").
Edict* ED_Alloc();
void ED_Free(Edict* ent);
// A row ED_Alloc may take again now: not in use, and freed at the level's
// start or long enough ago that no client still shows what stood there.
bool ED_RowReusable(const Edict* e);
// Raised each time the slot is handed out: code that calls out (targets,
// damage) and may lose its own entity keeps it and compares afterwards.
uint32_t ED_SpawnCount(const Edict* ent);
// A level-memory copy with the \n escape and the font's code page applied.
char* ED_NewString(const char* text);

// The next in-use entity after `from` (from the world when null) whose text
// field is set and equals `text` ignoring case (letter case too with
// `exact_case`: the names scripts and locks compare); null at the end.
Edict* G_FindByField(Edict* from, const char* Edict::*field, const char* text, bool exact_case = false);
// The next in-use solid entity after `from` whose box centre lies within
// `radius` of `centre`.
Edict* G_FindInRadius(Edict* from, const Vector3& centre, float radius);
// A random entity among the first 8 whose targetname equals `name`.
Edict* G_PickTarget(const char* name);
void G_FireTargets(Edict* ent, Edict* activator);
void Think_Delay(Edict* ent);
void G_TouchOverlappingTriggers(Edict* ent);
// A brush trigger that is not sent to clients and calls `touch`; a map
// entity without a brush model is removed with a developer note. False when
// it was removed.
bool G_SetUpTriggerBrush(Edict* ent, TouchFn touch);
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
// Non-zero when `other` lies in front of `self` (facing with pitch, dot above 0.2).
int AI_InFront(const Edict* self, const Edict* other);
// A copy in level memory (freed at the next level start).
char* G_CopyString(const char* text);
int G_IsFemale(const Edict* ent);
// A developer's trace on the console: printed only while `developer` is set,
// so that it never fills the lines over the game (captions print as they
// are). Texts past 256 characters are cut.
void G_DeveloperPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Surface-mark temporary entity kinds.
constexpr int SURFACE_MARK_BLOOD = 0;
