// A poisonville or shipyards level on the ground hall: the world entity of
// the episode, a player and the story characters by name, with helpers to
// read and set the player's progress bits and what a character last said.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/sighting_record.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "support/world_fixture.h"

class StoryTest : public WorldTest {
protected:
    // Spawns the world of `episode` with a player start and the extra text,
    // then brings the player in.
    void Start(int episode, const std::string& extra, const char* map = "testmap", const char* developer = "1") {
        Restart({{"maxclients", "1"}, {"developer", developer}, {"skill", "1"}});
        LoadGameMap("cast_ground", "{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(episode) +
                                       "\" }\n" + EntityBlock("info_player_start", {{"origin", "-900 -300 24"}}) +
                                       extra);
        std::strncpy(level.mapname, map, sizeof(level.mapname) - 1);
        char info[MAX_INFO_STRING];
        std::strcpy(info, "\\name\\Walker\\skin\\male_thug/001 002 003");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        RunFrames(2);
    }

    // A named character block at (x, y).
    static std::string Cast(const char* classname, const char* name, float x, float y,
                            std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"name", name});
        keys.push_back({"origin", std::to_string(x) + " " + std::to_string(y) + " 24"});
        return EntityBlock(classname, keys);
    }

    Edict* Named(int index) { return EP_FindCharacterByIndex(index); }

    uint32_t Bits() const { return static_cast<uint32_t>(player->episode_flags); }
    uint32_t KeptBits() const { return static_cast<uint32_t>(player->client->pers.episode_flags); }
    void SetBits(uint32_t bits) {
        player->episode_flags = static_cast<int32_t>(Bits() | bits);
        player->client->pers.episode_flags = static_cast<int32_t>(KeptBits() | bits);
    }
    // The talk key the player pressed last.
    void PressedKey(int key) { player->client->last_talk_key = key; }

    SightingRecord* Record(Edict* character) {
        if (!AI_GetSighting(character, player)) {
            AI_RecordSighting(character, player, 100.0f);
        }
        return AI_GetSighting(character, player);
    }

    int Stock(const char* pickup_name) {
        const ItemDef* item = Item_FindByName(pickup_name);
        return item ? player->client->pers.inventory[Item_Index(item)] : -1;
    }
    void Give(const char* pickup_name, int count) {
        const ItemDef* item = Item_FindByName(pickup_name);
        ASSERT_NE(item, nullptr) << pickup_name;
        player->client->pers.inventory[Item_Index(item)] = count;
    }

    // Lets time pass without running the level's thinks.
    void Later(float seconds) { level.time += seconds; }

    // True when a sound of that file was started on the entity.
    bool Played(const Edict* ent, const char* file) {
        for (const FakeSound& s : Fake().sounds) {
            if (s.ent == ent && s.index > 0 && static_cast<size_t>(s.index) <= Fake().sound_names.size() &&
                Fake().sound_names[static_cast<size_t>(s.index) - 1] == file) {
                return true;
            }
        }
        return false;
    }

    // A plain entity with a targetname whose use is counted.
    static inline int uses = 0;
    static void CountUse(Edict*, Edict*, Edict*) { ++uses; }
    Edict* Usable(const char* targetname) {
        Edict* e = ED_Alloc();
        e->classname = "func_wall";
        e->targetname = targetname;
        e->use = CountUse;
        return e;
    }

    Edict* player = nullptr;
};
