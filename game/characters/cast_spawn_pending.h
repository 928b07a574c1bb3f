// Stand-in for the common spawn steps of the character types until the
// shared type skeleton is merged: the box, the parts in their slots with
// their skins and object bounds, and the defaults every type sets.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/records.h"

// Part slots of a character's entity state.
constexpr int PENDING_PART_HEAD = 0;
constexpr int PENDING_PART_LEGS = 1;
constexpr int PENDING_PART_BODY = 2;
constexpr int PENDING_PART_WEAPON = 3;
constexpr int PENDING_PART_SECOND_PISTOL = 4;
constexpr int PENDING_PART_CIGAR = 5;
constexpr int PENDING_PART_HAT = 6;
constexpr uint8_t PENDING_WEAPON_HOLSTERED = 3;

// The three skin codes of `art_skins` (head, body, legs), each three digits
// and terminated, or empty when the key gives none there.
using CastPendingSkinCodes = std::array<std::array<char, 4>, 3>;
CastPendingSkinCodes CastPending_ReadSkinCodes(const char* art_skins);

// Box, step movement, solid box and the state's skin number from `skin`
// (below 1 counts as 1).
void CastPending_SetBody(Edict* ent, const Vector3& mins, const Vector3& maxs);
// Clears the eight parts.
void CastPending_ClearParts(Edict* ent);
// Adds a part in its slot: model, skins (`code` from art_skins, else the
// state's skin number; weapons and extras 0), flag byte and object bounds
// (from `bounds_file`, or the model itself when null).
void CastPending_AddPart(Edict* ent, int slot, const char* model, const char* code, uint8_t flags,
                  const char* bounds_file = nullptr);
// The cigar (count bit 1) and the first hat whose count bit is set (2, 4, 8).
void CastPending_AddExtras(Edict* ent, const char* folder, const char* cigar_bounds);
