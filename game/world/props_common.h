// What every prop family shares: the spawn pattern (deathmatch removal, the
// prop flag, boxes that turn with the yaw, single or segmented models,
// companions), the carried item, loop animation, the metal pieces and the
// fade of burst props, and the temporary entities props send.
#pragma once

#include <array>
#include <initializer_list>

#include "game/base/records.h"
#include "shared/temp_entity_kinds.h"

// Materials (the surface flag a prop's hits sound like).
constexpr int PROP_SURFACE_RUG = 0x200000;
constexpr int PROP_SURFACE_HEAVY_METAL = 0x800000;
constexpr int PROP_SURFACE_LIGHT_METAL = 0x1000000;
constexpr int PROP_SURFACE_MARBLE = 0x4000000;
constexpr int PROP_SURFACE_WOOD = 0x8000000;

// Extra render flags (the entity state's second flag word).

constexpr float PROP_FRAME_TIME = 0.1f;

struct PropBox {
    Vector3 mins;
    Vector3 maxs;
};

// True (and the entity freed) in a deathmatch game.
bool Prop_RemovedInDeathmatch(Edict* ent);
// Server flag 8, solid and movement type.
void Prop_Begin(Edict* ent, int solid, int movetype);
// The box; `turns`: at yaw exactly 90 or 270 the x and y extents swap.
void Prop_SetBox(Edict* ent, const PropBox& box, bool turns);
// A single (.md2) model.
void Prop_SetModel(Edict* ent, const char* path);
// Clears the eight parts and adds these segmented parts in order, each with
// the low byte of the entity's skin on its eight skin bytes.
void Prop_SetParts(Edict* ent, std::initializer_list<const char*> paths);
// A table row's part list: up to eight paths, unused ones null.
using PropParts = std::array<const char*, 8>;
void Prop_SetPartList(Edict* ent, const PropParts& paths);
int Prop_PartCount(const PropParts& paths);
// Adds one more part (up to eight); false when all eight are taken.
bool Prop_AddPart(Edict* ent, const char* path);
// A companion entity carrying further parts: the prop's origin, angles and
// skin, server flag 8, `solid`, linked.
Edict* Prop_AddCompanion(Edict* prop, const PropParts& paths, int solid, int extra_flags, int fade_level,
                         int surface);
// The carried item from the spawn key `item` (a bad key: message, no item).
void Prop_TakeItem(Edict* ent);
// Drops the carried item (if any) at the entity and clears it.
void Prop_DropItem(Edict* ent);

// First think of props that settle on the floor.
void Prop_DropToFloorThink(Edict* self);

// Loop think: frame + 1 every 0.1 s, back to 0 after the last frame (the
// last frame is found by classname).
void Prop_LoopThink(Edict* self);
int Prop_LoopLastFrame(const char* classname);

// Counts down the fade counter `misstime`: fades over its last 20 thinks
// and frees the entity when it runs out. True when the entity was freed.
bool Prop_FadeStep(Edict* self);

// The metal pieces of a broken appliance, furniture or potted prop.
void Prop_ThrowMetalPieces(Edict* self);
// A sound carrier at `at` that plays `sound` after `delay` and frees itself
// `life` seconds later (skipped when the entity table is near full).
void Prop_SoundCarrier(const Vector3& at, const char* sound, float delay, float life);
void Prop_SoundCarrierThink(Edict* self);
void Prop_SoundCarrierFree(Edict* self);

// Temporary entities.
void Prop_SendSplash(const Vector3& at, int count, const Vector3& dir, int kind);
void Prop_SendExplosion(const Vector3& at, int dmg, int density);
void Prop_SendBloodBurst(const Vector3& at, int amount);

// A map number into a byte or a short: below `min` takes `fallback`, the rest
// clamped to `max` (never wrapped).
int Prop_MapNumber(int value, int min, int max, int fallback);

// A yaw (or any angle) brought into [0, 360).
float Prop_WrapAngle(float angle);
