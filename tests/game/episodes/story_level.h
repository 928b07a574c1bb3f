// A story level of the sample game played by one player on the real game
// code: the compiled map with its entity text, the player joined, and
// helpers to talk, answer, hire and touch as the player would, and to read
// back what was said and played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

class StoryLevelTest : public GameTest {
protected:
    // Loads the compiled level (or other entity text for it) and joins the player.
    // `name` is the level's name (default: the map's).
    void Load(const char* map, const std::string* entities = nullptr, const char* name = nullptr) {
        Restart({{"maxclients", "1"}, {"developer", "1"}});
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/" + map + ".bsp");
        CmWorld_ClearLinks();
        Spawn(entities ? *entities : CM_EntityText(), name ? name : map);
        RunFrames(3);   // doors find their speeds, markers drop to the floor
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "%s", "\\name\\Walker\\skin\\male_thug/001 002 003");
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        Fake().sounds.clear();
        Fake().dev_prints.clear();
    }

    // The level's entity text without the block that holds `key` "value".
    static std::string Without(const std::string& text, const std::string& key, const std::string& value) {
        const std::string needle = "\"" + key + "\" \"" + value + "\"";
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t open = text.find('{', at);
            if (open == std::string::npos) {
                out += text.substr(at);
                break;
            }
            const size_t close = text.find('}', open);
            const std::string block = text.substr(open, close - open + 1);
            out += text.substr(at, open - at);
            if (block.find(needle) == std::string::npos) {
                out += block;
            }
            at = close + 1;
        }
        return out;
    }

    // A story character by name index, alive or dead (the first in use).
    Edict* Named(int name_index) {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = Ent(i);
            if (e->in_use && (e->server_flags & SERVER_FLAG_CHARACTER) && e->name_index == name_index) {
                return e;
            }
        }
        return nullptr;
    }

    // The character's record of the player, made by a sighting when missing.
    SightingRecord* Meet(Edict* c) {
        AI_RecordSighting(c, player, Vec_Distance(c->s.origin, player->s.origin));
        return AI_GetSighting(c, player);
    }

    // The character speaks to the player (mode 0 friendly, 2 after a warning).
    int Talk(Edict* c, int mode = 0) {
        Fake().sounds.clear();
        return EP_OnCharacterSpeech(c, player, mode);
    }

    // The player stands 64 units in front of the character, looks at it and
    // presses a talk key; level time moves on past the key spacing first.
    void Key(Edict* c, const char* word) {
        Pass(1.1f);
        player->s.origin = {c->s.origin[0] - 64.0f, c->s.origin[1], c->s.origin[2]};
        player->client->aim_angles = {0.0f, 0.0f, 0.0f};
        g_engine.link_entity(player);
        Fake().args = {word};
        Fake().sounds.clear();
        exports->client_command(player);
    }

    // The player puts the talk key's answer to the character's question
    // (0 yes, 1 no), as the talk keys do.
    void Answer(Edict* c, int answer) {
        SightingRecord* record = AI_GetSighting(c, player);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->response, nullptr) << "no question open";
        Fake().sounds.clear();
        record->response(player, c, answer);
    }

    // Level time moves on without running frames (nobody else acts).
    void Pass(float seconds) {
        level.time += seconds;
        level.framenum += static_cast<int>(seconds * 10.0f);
    }

    // The sound files played since the last talk, key or answer.
    std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const FakeSound& s : Fake().sounds) {
            if (s.index >= 1 && s.index <= static_cast<int>(Fake().sound_names.size())) {
                out.push_back(Fake().sound_names[static_cast<size_t>(s.index) - 1]);
            }
        }
        return out;
    }
    bool WasPlayed(const std::string& file) const {
        const auto p = Played();
        return std::find(p.begin(), p.end(), file) != p.end();
    }
    // The one file played, or "" when there was none or more than one.
    std::string OnlyPlayed() const {
        const auto p = Played();
        return p.size() == 1 ? p[0] : std::string();
    }
    bool DevPrinted(const std::string& text) const {
        for (const std::string& line : Fake().dev_prints) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    uint32_t Flags() const { return static_cast<uint32_t>(player->episode_flags); }
    uint32_t Kept() const { return static_cast<uint32_t>(player->client->pers.episode_flags); }
    void SetFlags(uint32_t bits) {
        player->client->pers.episode_flags = static_cast<decltype(player->client->pers.episode_flags)>(bits);
        player->episode_flags = player->client->pers.episode_flags;
    }
    int Count(const char* pickup_name) const {
        const ItemDef* item = Item_FindByName(pickup_name);
        return item ? player->client->pers.inventory[Item_Index(item)] : -1;
    }
    // The entity with that target name (exact), or null.
    Edict* Targeted(const char* name) {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = Ent(i);
            if (e->in_use && e->targetname && std::strcmp(e->targetname, name) == 0) {
                return e;
            }
        }
        return nullptr;
    }
    // The player steps into a brush entity and touches what he stands in.
    void StepInto(const Edict* brush, float dx = 0.0f) {
        player->s.origin = {(brush->abs_min[0] + brush->abs_max[0]) * 0.5f + dx,
                            (brush->abs_min[1] + brush->abs_max[1]) * 0.5f, 24.0f};
        g_engine.link_entity(player);
        Fake().sounds.clear();
        G_TouchOverlappingTriggers(player);
    }

    Edict* player = nullptr;
};
