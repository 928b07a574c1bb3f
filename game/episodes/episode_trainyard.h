// Trainyard (episode 5): two drifters tell of the way through the sewers,
// and three trigger brushes tell the player what is still missing.
#pragma once

#include "game/base/records.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_journal.h"

constexpr int TY_LUKE = 68;
constexpr int TY_HANN = 69;

namespace trainyard {
constexpr uint32_t LUKE_CLUE1 = 0x1;
constexpr uint32_t LUKE_CLUE2 = 0x2;
constexpr uint32_t HANN_CLUE1 = 0x4;
constexpr uint32_t HANN_CLUE2 = 0x8;          // the valve handle
constexpr uint32_t SEWER_WAY = 0x20;          // either drifter's first clue
constexpr uint32_t FUSE_BLOWN = 0x40;
}  // namespace trainyard

int EP_Trainyard_Speech(Edict* speaker, Edict* listener, int mode);
int EP_Trainyard_HireRequest(Edict* player, Edict* character);

inline constexpr EpisodeBodies TRAINYARD_BODIES = {
    .build_journal_page = EP_Trainyard_JournalPage,
    .on_character_speech = EP_Trainyard_Speech,
    .on_hire_request = EP_Trainyard_HireRequest,
};

// Map entities.
void Spawn_misc_ty_afraid(Edict* ent);
void Spawn_ai_ty_mo_boundry(Edict* ent);
void Spawn_ai_ty_fuseblown(Edict* ent);
void Spawn_ai_ty_valvehandle(Edict* ent);
void EP_Trainyard_BoundaryTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Trainyard_FuseTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Trainyard_ValveTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
