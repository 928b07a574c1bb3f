// Steeltown (episode 4): the waitress's kid brother David is held in the
// steel mill; the mill's kids give clues, David picks locks once he has
// joined, and the foreman Kroker, once he has turned on the player, gives in
// and opens the safe.
#pragma once

#include "game/base/records.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_journal.h"

// The episode's hook bodies.
void EP_Steeltown_Spawn(Edict* character);
int EP_Steeltown_Sighting(Edict* observer, Edict* seen, SightingRecord* record);
int EP_Steeltown_Speech(Edict* speaker, Edict* listener, int mode);
int EP_Steeltown_HireRequest(Edict* player, Edict* character);
int EP_Steeltown_IsSpecialFollower(Edict* player, Edict* character);
void EP_Steeltown_SpecialOrder(Edict* player, Edict* pointed);
void EP_Steeltown_SpecialMoveThink(Edict* character);
void EP_Steeltown_SpecialMoveEnd(Edict* character);
void EP_Steeltown_CharacterKilled(Edict* character);
int EP_Steeltown_LockedDoor(Edict* player);

inline constexpr EpisodeBodies STEELTOWN_BODIES = {
    .build_journal_page = EP_Steeltown_JournalPage,
    .on_sighting = EP_Steeltown_Sighting,
    .on_character_speech = EP_Steeltown_Speech,
    .on_character_spawn = EP_Steeltown_Spawn,
    .on_hire_request = EP_Steeltown_HireRequest,
    .on_player_talk = EP_CountDoorTalk,
    .is_special_follower = EP_Steeltown_IsSpecialFollower,
    .on_special_order = EP_Steeltown_SpecialOrder,
    .special_move_think = EP_Steeltown_SpecialMoveThink,
    .special_move_end = EP_Steeltown_SpecialMoveEnd,
    .on_character_killed = EP_Steeltown_CharacterKilled,
    .can_open_locked_door = EP_Steeltown_LockedDoor,
};

// Story characters by name index.
constexpr int ST_KROKER = 70;
constexpr int ST_KID_FIRST = 71;
constexpr int ST_KID_LAST = 78;
constexpr int ST_DAVID = 80;
constexpr int ST_WAITRESS = 81;
constexpr int ST_BRITTANY = 82;
constexpr int ST_MATHEW = 83;
constexpr int ST_PETE = 84;

// Progress bits.
namespace steeltown {
constexpr uint32_t KID_SCOLD = 0x8;              // the waitress scolds (set elsewhere)
constexpr uint32_t MATHEW_SENT = 0x10;
constexpr uint32_t MATHEW_MILL = 0x20;
constexpr uint32_t KROKER_GETOUT = 0x40;
constexpr uint32_t DAVID_KILLED = 0x100;
constexpr uint32_t DAVID_ASKED1 = 0x200;
constexpr uint32_t DAVID_ASKED2 = 0x400;
constexpr uint32_t DAVID_ASKED3 = 0x800;
constexpr uint32_t GOT_OFFICE_KEY = 0x1000;
constexpr uint32_t TOLD_OF_DAVID = 0x2000;
constexpr uint32_t MOKER_AWAY = 0x4000;
constexpr uint32_t SEE_WAITRESS = 0x8000;
constexpr uint32_t BRITTANY_CLUE = 0x10000;
constexpr uint32_t BRITTANY_TOLD = 0x20000;
constexpr uint32_t KID_GUNS = 0x40000;
constexpr uint32_t KID_LOCKPICK = 0x80000;
constexpr uint32_t KROKER_RAN = 0x100000;
constexpr uint32_t DAVID_DEAD_KNOWN = 0x200000;
constexpr uint32_t DAVID_DEAD_STRANGER = 0x400000;
constexpr uint32_t DAVID_JOINED = 0x800000;
}  // namespace steeltown

// Map entities.
void Spawn_misc_steeltown_afraid(Edict* ent);
void Spawn_misc_kroker_afraid(Edict* ent);
void Spawn_ai_moker_notinoffice(Edict* ent);
void EP_Steeltown_MokerTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
