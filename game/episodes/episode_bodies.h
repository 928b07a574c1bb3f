// The episodes' bodies of the hooks: one record per episode, a null slot
// taking the hook's default. The dispatch (episode_hooks.cpp) picks the
// record of the level's episode.
#pragma once

#include "game/base/records.h"

struct EpisodeBodies {
    void (*build_journal_page)(Edict* player, int step) = nullptr;
    int (*on_sighting)(Edict* observer, Edict* seen, SightingRecord* record) = nullptr;
    int (*on_character_use)(Edict* character, Edict* other, Edict* activator) = nullptr;
    int (*on_character_speech)(Edict* speaker, Edict* listener, int mode) = nullptr;
    void (*on_item_pickup)(Edict* item, Edict* player) = nullptr;
    void (*run_script)(Edict* ent, const char* script) = nullptr;
    void (*on_ai_reset)(Edict* trigger, Edict* other) = nullptr;
    void (*on_character_spawn)(Edict* character) = nullptr;
    int (*on_hire_request)(Edict* player, Edict* character) = nullptr;
    void (*on_player_talk)(Edict* player, SightingRecord* record) = nullptr;
    int (*is_special_follower)(Edict* player, Edict* character) = nullptr;
    void (*on_special_order)(Edict* player, Edict* target) = nullptr;
    void (*special_move_think)(Edict* character) = nullptr;
    void (*special_move_end)(Edict* character) = nullptr;
    void (*on_hired)(Edict* player, Edict* character) = nullptr;
    void (*on_character_killed)(Edict* character) = nullptr;
    int (*can_open_locked_door)(Edict* player) = nullptr;
};

// The talk count of the door man's record, kept by the episodes whose door
// men count the player's visits.
void EP_CountDoorTalk(Edict* player, SightingRecord* record);
// The record of an episode (1 to 6); null for any other number.
const EpisodeBodies* EP_Bodies(int episode);
