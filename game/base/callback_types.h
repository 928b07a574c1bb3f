// Signatures of the functions the game stores in entity and record slots.
// Every function stored in such a slot is also listed by name in the
// callback registry (callback_table.h), so saved games can name it by number.
#pragma once

#include "shared/collision_records.h"
#include "shared/shared.h"

struct Edict;

// (self): prethink, think, mover end functions, idle, search, duck, talk.
using SelfFn = void (*)(Edict* self);
// (self, other): blocked, sight, catch_fire, backoff.
using PairFn = void (*)(Edict* self, Edict* other);
// (self, other, plane, surface): plane and surface may be null.
using TouchFn = void (*)(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
// (self, other, activator).
using UseFn = void (*)(Edict* self, Edict* other, Edict* activator);
// (self, other, knockback, damage, model part, object within the part).
using PainFn = void (*)(Edict* self, Edict* other, float knockback, int damage, int part, int object);
// (self, inflictor, attacker, damage, point, model part, object within the part).
using DieFn = void (*)(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point,
                       int part, int object);
// (self, shooter, seconds to impact): a character is warned of a shot.
using DodgeFn = void (*)(Edict* self, Edict* shooter, float eta);
// (self) -> non-zero when it acted: attack, long_attack, checkattack.
using DecideFn = int (*)(Edict* self);
// (self, other, number): avoid (face flag) and sighting-record responses.
using PairIntFn = void (*)(Edict* self, Edict* other, int number);
