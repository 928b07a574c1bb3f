// Small pieces the story scripts of the later episodes are built from: their
// own voice lines, trigger brushes, scene sounds on a player, the weapon
// parts of a story character and its special-job moves.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/voice_line.h"

// One recorded line of a story character (kind: the mood a listening
// player's HUD shows).
constexpr VoiceLine EP_StoryLine(const char* text, const char* sound, int kind = 1) {
    return VoiceLine{nullptr, text, text, sound, 0, {}, 0.0f, 0, kind, 0, 0};
}

// Plays a scene sound on the player (voice channel, full volume, normal
// attenuation).
void EP_PlayOnPlayer(Edict* player, const char* sound);
// The flag byte of both weapon parts: 0 drawn, 3 holstered.
constexpr uint8_t EP_WEAPONS_DRAWN = 0;
constexpr uint8_t EP_WEAPONS_HOLSTERED = 3;
void EP_SetWeaponParts(Edict* character, uint8_t flags);

// The character's special-job moves: the walk to its goal (whose frames
// call EP_SpecialMoveThink) and the work on the spot (which ends in
// EP_SpecialMoveEnd). Null for a type without them.
const CastMove* EP_SpecialWalk(const Edict* character);
const CastMove* EP_SpecialWork(const Edict* character);
// Starts a move from its first frame; a null move changes nothing.
void EP_StartMove(Edict* character, const CastMove* move);

// The standing box of a scared character's marker, set before the marker
// drops to the floor.
inline void EP_SetMarkerBox(Edict* ent) {
    ent->mins = {-16.0f, -16.0f, -24.0f};
    ent->maxs = {16.0f, 16.0f, 48.0f};
}
