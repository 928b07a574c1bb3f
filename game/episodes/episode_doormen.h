// The bar door man (name index 18) of five episodes: he greets the player,
// names the cover charge, takes it when the player answers yes and has the
// cash, and unlocks the bar door. One implementation, parameterised by the
// episode's row of DoorManCopy.
//
// How an episode body chains to him (an episode's record is its row of
// episode_hooks.cpp, written there or in the episode's header; each function
// below fits the record's slot as it is, or is called first from the
// episode's own body):
//
//   int EP_Skidrow_Speech(Edict* speaker, Edict* listener, int mode) {
//       if (EP_DoorManSpeech(speaker, listener, mode)) {
//           return 1;                       // the door man spoke
//       }
//       ...the episode's own talk...
//   }
//   int EP_Skidrow_Sighting(Edict* observer, Edict* seen, SightingRecord* r) {
//       if (EP_DoorManSighting(observer, seen, r)) {
//           return 1;
//       }
//       ...
//   }
//   void EP_Skidrow_CharacterSpawn(Edict* character) {
//       EP_DoorManSpawn(character);         // does nothing to anyone else
//       ...
//   }
//   record: .build_journal_page = EP_Skidrow_JournalPage (episode_journal.h),
//           .on_player_talk = EP_Skidrow_PlayerTalk, which counts the talk
//           through EP_CountDoorTalk (episode_bodies.h); an episode with no
//           talk of its own puts EP_CountDoorTalk in the slot itself.
//
// The answer routine EP_DoorAnswer is stored in the door man's sighting
// record while he waits for an answer; the player's talk keys call it as
// (player, door man, answer: 0 yes, 1 no).
#pragma once

#include <cstdint>

#include "game/services/episode_services.h"

constexpr int DOOR_MAN_NAME_INDEX = 18;
constexpr int DOOR_MAN_PRICE = 10;
constexpr int DOOR_MAN_PRICE_HOSTILE = 20;
constexpr int DOOR_MAN_PRICE_HOSTILE_AGAIN = 30;
constexpr float DOOR_MAN_ANSWER_WINDOW = 5.0f;    // an answer older than this is ignored
constexpr float DOOR_MAN_FORGET_TIME = 8.0f;      // unseen this long: the warned bit lapses

// An episode's copy: its progress bits, welcome line and door.
struct DoorManCopy {
    int32_t episode;
    EpisodeFlags paid;
    EpisodeFlags greeted;
    EpisodeFlags warned;
    int32_t welcome_line;       // line of the door man's voice table
    const char* door;           // targetname of the bar door (compared exactly)
};

// The copy of an episode number; null for trainyard and outside 1..6.
const DoorManCopy* EP_DoorManCopy(int episode);

// The door talk of the level's episode (door man, player) -> 1; 0 when the
// level's episode has no door man or either entity is unfit.
int EP_DoorManTalk(Edict* door_man, Edict* player);
// The speech hook's part: the door man (name index 18) speaking to a player
// in mode 0 or 2 runs the door talk and gives 1; anything else gives 0.
int EP_DoorManSpeech(Edict* speaker, Edict* listener, int mode);
// The sighting hook's part: the door man seeing a player lets a stale warning
// lapse and calms down when hostile; 1 for that case, else 0.
int EP_DoorManSighting(Edict* observer, Edict* seen, SightingRecord* record);
// The spawn hook's part: the door man is passive with his weapons holstered.
void EP_DoorManSpawn(Edict* character);
// The player's answer to the door man's question (0 yes, 1 no); stored as
// the record's response.
void EP_DoorAnswer(Edict* player, Edict* door_man, int answer);
