// The poisonville story (episode 2): Louie, his papers in Nicki's safe, the
// two specialists who open it, Yolanda and the two guards she distracts,
// the fuse boxes and the dead-Louie trigger.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/callback_table.h"
#include "game/base/voice_line.h"
#include "game/base/sighting_record.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_journal.h"

// The player's progress bits of this episode.
enum PV_BIT : uint32_t {
    PV_LOUIE_MET = 0x1,
    PV_DOCS_TAKEN = 0x4,
    PV_DOCS_HANDED = 0x8,
    PV_SPECIALIST_HIRED = 0x10,
    PV_DOOR_WARNED = 0x40,
    PV_YOLANDA_PAID = 0x400,
    PV_YOLANDA_OFFERED = 0x800,
    PV_LOUIE_PAYBACK = 0x8000,
    PV_LOUIE_BUSTER = 0x10000,
    PV_LOUIE_QUESTIONS = 0x20000,
    PV_LOUIE_SAFE = 0x80000,
    PV_LOUIE_MUSCLE = 0x100000,
    PV_LOUIE_ENTRANCE = 0x200000,
    PV_LOUIE_FAVOR = 0x400000,
    PV_KEY_GIVEN = 0x800000,
    PV_HIRE_REFUSED = 0x1000000,
    PV_BUSTER_DEAD = 0x2000000,
    PV_FINGERS_DEAD = 0x4000000,
    PV_SAFE_OPEN = 0x8000000,
    PV_LOUIE_DEAD_SEEN = 0x10000000,
    PV_FUSE_FIRST_SEEN = 0x20000000,
    PV_FUSE_NEEDED = 0x40000000,
    PV_FUSE_SECOND_SEEN = 0x80000000,
};

// Story characters by name slot.
enum PV_NAME : int {
    PV_LOUIE = 5,
    PV_BUSTER = 16,
    PV_DOOR_MAN = 18,
    PV_YOLANDA = 36,
    PV_GUARD_SECOND = 39,
    PV_GUARD_FIRST = 40,
    PV_FINGERS = 44,
};

// Louie's single lines, in the order of his talk.
enum PV_LOUIE_LINE : int {
    PV_LOUIE_DIDNTKILL,
    PV_LOUIE_LINE_SAFE,
    PV_LOUIE_LINE_MUSCLE,
    PV_LOUIE_LINE_FAVOR,
    PV_LOUIE_MADEIT,
    PV_LOUIE_LINE_PAYBACK,
    PV_LOUIE_LINE_BUSTER,
    PV_LOUIE_LINE_ENTRANCE,
    PV_LOUIE_LINE_QUESTIONS,
    PV_LOUIE_KEY,
    PV_LOUIE_GOODLUCK,
    PV_LOUIE_STEP_COUNT
};
// The hired men's answers for Louie: 4 "sorry" lines first.
enum PV_HIRE_LINE : int {
    PV_LOUIESORRY = 0,
    PV_SORRY_COUNT = 4,
    PV_WORKALONE = 4,
    PV_BUSTER_INTRO = 5,
    PV_FINGERS_INTRO = 6,
    PV_BUSTER_DONE = 7,
    PV_FINGERS_DONE = 8,
    PV_HIRE_LINE_COUNT = 9
};
// Yolanda's distraction lines: the offer, two reminders, the go.
enum PV_DISTRACT_LINE : int { PV_DISTRACT_OFFER, PV_DISTRACT_LATER, PV_DISTRACT_HEREGO = 3 };

extern VoiceLine PV_LOUIE_STEPS[PV_LOUIE_STEP_COUNT];
extern VoiceLine PV_LOUIE_GETGOING[5];
extern VoiceLine PV_LOUIE_GETOUT[3];
extern VoiceLine PV_YOLANDA_BACKTHERE[5];
extern VoiceLine PV_YOLANDA_ANGRY[8];
extern VoiceLine PV_YOLANDA_WASSUP[5];
extern VoiceLine PV_YOLANDA_DISTRACT[4];
extern VoiceLine PV_GUARD_CHAT[10];
extern VoiceLine PV_GUARD_CUE[1];
extern VoiceLine PV_HIRE_MALE[PV_HIRE_LINE_COUNT];
extern VoiceLine PV_HIRE_FEMALE[PV_SORRY_COUNT];
extern VoiceLine PV_PLAYER_MONEY[2];
extern VoiceLine PV_PLAYER_NO_MONEY[2];
extern VoiceLine PV_PLAYER_NO_DOLLAR[1];

// The hook bodies of the episode.
int EP_Poisonville_OnSighting(Edict* observer, Edict* seen, SightingRecord* record);
int EP_Poisonville_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
void EP_Poisonville_OnItemPickup(Edict* item, Edict* player);
void EP_Poisonville_OnCharacterSpawn(Edict* character);
int EP_Poisonville_OnHireRequest(Edict* player, Edict* character);
int EP_Poisonville_IsSpecialFollower(Edict* player, Edict* character);
void EP_Poisonville_OnSpecialOrder(Edict* player, Edict* target);
void EP_Poisonville_SpecialMoveThink(Edict* character);
void EP_Poisonville_SpecialMoveEnd(Edict* character);
void EP_Poisonville_OnHired(Edict* player, Edict* character);
void EP_Poisonville_OnCharacterKilled(Edict* character);
int EP_Poisonville_CanOpenLockedDoor(Edict* player);
inline constexpr EpisodeBodies POISONVILLE_BODIES = {
    .build_journal_page = EP_Poisonville_JournalPage,
    .on_sighting = EP_Poisonville_OnSighting,
    .on_character_speech = EP_Poisonville_OnCharacterSpeech,
    .on_item_pickup = EP_Poisonville_OnItemPickup,
    .on_character_spawn = EP_Poisonville_OnCharacterSpawn,
    .on_hire_request = EP_Poisonville_OnHireRequest,
    .on_player_talk = EP_CountDoorTalk,
    .is_special_follower = EP_Poisonville_IsSpecialFollower,
    .on_special_order = EP_Poisonville_OnSpecialOrder,
    .special_move_think = EP_Poisonville_SpecialMoveThink,
    .special_move_end = EP_Poisonville_SpecialMoveEnd,
    .on_hired = EP_Poisonville_OnHired,
    .on_character_killed = EP_Poisonville_OnCharacterKilled,
    .can_open_locked_door = EP_Poisonville_CanOpenLockedDoor,
};

// Answer routines kept in records (player, character, answer: 0 yes, 1 no).
void EP_Poisonville_LouieAnswer(Edict* player, Edict* louie, int answer);
void EP_Poisonville_YolandaPay(Edict* player, Edict* yolanda, int answer);
// Think of Yolanda's marker: her walk there and the guards sent after her.
void EP_Poisonville_MarkerThink(Edict* marker);
// Touches of the story triggers.
void EP_Poisonville_FuseTouch(Edict* trigger, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Poisonville_DeadLouieTouch(Edict* trigger, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// Spawns of the story entities.
void Spawn_misc_pv_afraid(Edict* ent);
void Spawn_ai_pv_fuseblown1(Edict* ent);
void Spawn_ai_pv_fuseblown2(Edict* ent);
void Spawn_ai_pv_deadlouie(Edict* ent);

inline constexpr std::array<CallbackEntry, 5> POISONVILLE_CALLBACKS = {{
    {"EP_Poisonville_LouieAnswer", EP_Poisonville_LouieAnswer},
    {"EP_Poisonville_YolandaPay", EP_Poisonville_YolandaPay},
    {"EP_Poisonville_MarkerThink", EP_Poisonville_MarkerThink},
    {"EP_Poisonville_FuseTouch", EP_Poisonville_FuseTouch},
    {"EP_Poisonville_DeadLouieTouch", EP_Poisonville_DeadLouieTouch},
}};
