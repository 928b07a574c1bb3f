// The bar door man of five episodes: greeting, cover charge, answers within
// 5 s, payment and the unlocked door, the raised price, brush-offs, the
// calm-down and the spawn rule; each case runs over the five copies.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/services/character_services.h"
#include "support/game_fixture.h"

namespace {

struct Copy {
    int episode;
    EpisodeFlags paid;
    EpisodeFlags greeted;
    EpisodeFlags warned;
    int welcome;
    const char* door;
};
const Copy COPIES[] = {
    {1, 0x80, 0x100, 0x40, 0, "bardoor_sr"},  {2, 0x80, 0x100, 0x40, 17, "bardoor_pv"},
    {3, 0x200, 0x400, 0x100, 19, "bardoor_sy"}, {4, 0x1, 0x2, 0x4, 18, "bardoor_st"},
    {6, 0x1, 0x2, 0x4, 20, "bardoor_rc"},
};

class DoorManTest : public GameTest {
protected:
    void Start(const Copy& copy, bool with_doors = true) {
        Restart({{"maxclients", "1"}});
        std::string map = "{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(copy.episode) + "\" }\n" +
                          EntityBlock("info_player_start", {{"origin", "0 0 0"}});
        Spawn(map, "bar_test");
        RunFrames(20);
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        player->client->pers.cash = 0;

        momo = ED_Alloc();
        momo->classname = "cast_thug";
        momo->name = "Momo";
        EP_SetNameIndex(momo);
        momo->s.origin = {64.0f, 0.0f, 0.0f};
        momo->server_flags |= SERVER_FLAG_CHARACTER;
        momo->health = 100;
        momo->gender = 1;
        momo->character_index = 1;
        level.characters[1] = momo;
        level.num_characters = 2;
        AI_RecordSighting(momo, player, 64.0f);
        ASSERT_NE(Record(), nullptr);

        door = other_door = open_door = nullptr;
        if (with_doors) {
            door = Door(copy.door, -1);
            other_door = Door(copy.door, -1);
            open_door = Door(copy.door, 0);
            Door(copy.door, 3);
            // Door names compare exactly.
            upper_door = Door(Upper(copy.door).c_str(), -1);
        }
    }

    static std::string Upper(std::string s) {
        for (char& c : s) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return s;
    }

    Edict* Door(const char* name, int key) {
        Edict* d = ED_Alloc();
        d->classname = "func_door";
        d->targetname = G_CopyString(name);
        d->key = key;
        return d;
    }

    SightingRecord* Record() { return AI_GetSighting(momo, player); }

    // The door man's lines said in the last talk (by line number; the two
    // recordings of the brush-off both count as line 16).
    std::set<int> Talk() {
        Fake().sounds.clear();
        EXPECT_EQ(EP_OnCharacterSpeech(momo, player, 0), 1);
        return Said(momo, VOICE_DOOR_MAN, 21);
    }

    std::set<int> Said(const Edict* who, const VoiceLine* table, int count) const {
        std::set<int> lines;
        for (const FakeSound& s : Fake().sounds) {
            if (s.ent != who || s.index <= 0) {
                continue;
            }
            const std::string& name = Fake().sound_names[static_cast<size_t>(s.index) - 1];
            for (int i = count - 1; i >= 0; --i) {
                if (name == table[i].sound) {
                    lines.insert(i);
                    break;
                }
            }
        }
        return lines;
    }

    void Answer(int answer) {
        ASSERT_EQ(Record()->response, EP_DoorAnswer);
        Fake().sounds.clear();
        Record()->response(player, momo, answer);
    }

    static bool AllIn(const std::set<int>& lines, int first, int count) {
        if (lines.size() != 1) {
            return false;
        }
        return *lines.begin() >= first && *lines.begin() < first + count;
    }

    Edict* player = nullptr;
    Edict* momo = nullptr;
    Edict* door = nullptr;
    Edict* other_door = nullptr;
    Edict* open_door = nullptr;
    Edict* upper_door = nullptr;
};

TEST_F(DoorManTest, GreetingPriceAnswerAndPaymentOpenTheBarDoor) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c);
        player->client->pers.cash = 9;

        // First talk: the welcome only.
        EXPECT_EQ(Talk(), std::set<int>{c.welcome});
        EXPECT_TRUE(EP_HasEpisodeFlag(player, c.greeted));
        EXPECT_EQ(player->client->pers.episode_flags & c.greeted, c.greeted);
        EXPECT_EQ(Record()->response, nullptr);

        // Second: the cover charge, and the answer routine armed.
        EXPECT_TRUE(AllIn(Talk(), 1, 3));
        EXPECT_EQ(Record()->talk_count, 1);
        EXPECT_TRUE(EP_HasEpisodeFlag(player, c.warned));
        EXPECT_EQ(Record()->response, EP_DoorAnswer);

        // Yes with 9: the player says so, the door man sends him away.
        Answer(0);
        EXPECT_TRUE(AllIn(Said(player, VOICE_PLAYER_PAY_YES, 2), 0, 2));
        EXPECT_EQ(player->response_ent, momo);
        EXPECT_FLOAT_EQ(player->last_response_time, level.time);
        EXPECT_TRUE(AllIn(Talk(), 7, 2));
        EXPECT_EQ(player->client->pers.cash, 9);
        EXPECT_EQ(player->response_ent, nullptr);
        EXPECT_EQ(Record()->response, nullptr);
        EXPECT_EQ(door->key, -1);

        // With 10: the door opens to the player's use, once, and only the
        // locked doors of exactly that name.
        player->client->pers.cash = 10;
        EP_DoorAnswer(player, momo, 0);
        EXPECT_EQ(Talk(), std::set<int>{10});
        EXPECT_EQ(player->client->pers.cash, 0);
        EXPECT_EQ(momo->currentcash, 10);
        EXPECT_TRUE(EP_HasEpisodeFlag(player, c.paid));
        for (Edict* d : {door, other_door}) {
            EXPECT_EQ(d->key, 0);
            EXPECT_EQ(d->targetname, nullptr);
        }
        EXPECT_STREQ(open_door->targetname, c.door);
        EXPECT_EQ(upper_door->key, -1);
        EXPECT_EQ(CountClass("func_door"), 5);

        // Paid: the player's answers say nothing and change nothing; the
        // door man only says whether he is coming in.
        Fake().sounds.clear();
        EP_DoorAnswer(player, momo, 0);
        EXPECT_TRUE(Fake().sounds.empty());
        EXPECT_EQ(player->response_ent, nullptr);
        EXPECT_TRUE(AllIn(Talk(), 12, 2));
        EXPECT_EQ(player->client->pers.cash, 0);
    }
}

TEST_F(DoorManTest, AnAnswerCountsForFiveSecondsAndANoGetsABrushOff) {
    struct Case {
        int answer;
        float age;
        int first;   // the lines the next talk says
        int count;
        bool paid;
    };
    const Case cases[] = {
        {0, 0.0f, 10, 1, true},  {0, 4.9f, 10, 1, true}, {0, 5.0f, 12, 5, false},
        {1, 0.0f, 13, 3, false}, {7, 0.0f, 13, 3, false},
    };
    for (const Copy& c : COPIES) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.door) + " answer " + std::to_string(k.answer) + " age " +
                         std::to_string(k.age));
            Start(c);
            player->client->pers.cash = 50;
            Talk();
            Talk();
            Fake().sounds.clear();
            EP_DoorAnswer(player, momo, k.answer);
            EXPECT_EQ(Said(player, VOICE_PLAYER_PAY_YES, 2).size(), k.answer == 0 ? 1u : 0u);
            EXPECT_EQ(Said(player, VOICE_PLAYER_PAY_NO, 2).size(), k.answer == 1 ? 1u : 0u);
            EXPECT_EQ(player->last_response, k.answer);
            player->last_response_time = level.time - k.age;
            const std::set<int> said = Talk();
            EXPECT_TRUE(AllIn(said, k.first, k.count)) << *said.begin();
            EXPECT_EQ(EP_HasEpisodeFlag(player, c.paid), k.paid);
            EXPECT_EQ(player->client->pers.cash, k.paid ? 40 : 50);
        }
    }
}

TEST_F(DoorManTest, TheQuestionIsArmedOnlyWhenHeAsksIt) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c);
        Talk();
        Talk();
        Record()->response = nullptr;
        std::set<int> seen;
        for (int i = 0; i < 200 && seen.size() < 5; ++i) {
            Record()->response = nullptr;
            level.time += 0.1f;
            const std::set<int> said = Talk();
            ASSERT_TRUE(AllIn(said, 12, 5));
            seen.insert(*said.begin());
            EXPECT_EQ(Record()->response != nullptr, *said.begin() == 12);
        }
        EXPECT_EQ(seen.size(), 5u);
    }
}

TEST_F(DoorManTest, AHostilePlayerPaysTwentyAndThirtyOnceHisTalkRaisedTheCount) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c);
        player->client->pers.cash = 100;
        Talk();   // welcome
        Record()->flags |= 0x8;

        // The warning names the raised price and sets the count to 2.
        EXPECT_EQ(Talk(), std::set<int>{5});
        EXPECT_EQ(Record()->talk_count, 2);
        // Unanswered, the next talk says the raised price again instead of a
        // price line, once; then only the question lines.
        EXPECT_EQ(Talk(), std::set<int>{5});
        EXPECT_TRUE(AllIn(Talk(), 12, 4));
        // Paying now costs 20.
        EP_DoorAnswer(player, momo, 0);
        Record()->flags &= ~0x20u;
        EXPECT_EQ(Talk(), std::set<int>{10});
        EXPECT_EQ(player->client->pers.cash, 80);
        EXPECT_EQ(momo->currentcash, 20);
        EXPECT_TRUE(AllIn(Talk(), 13, 2));   // paid, and hostile once: brush-offs

        // Another player's talk while warned raises the count: 30, and the
        // raised line is the second one.
        Start(c);
        player->client->pers.cash = 29;
        Talk();
        Record()->flags |= 0x8;
        Talk();
        EP_OnPlayerTalk(player, Record());
        EXPECT_EQ(Record()->talk_count, 3);
        EXPECT_EQ(Talk(), std::set<int>{6});
        EP_DoorAnswer(player, momo, 0);
        EXPECT_TRUE(AllIn(Talk(), 7, 2));
        player->client->pers.cash = 30;
        EP_DoorAnswer(player, momo, 0);
        EXPECT_EQ(Talk(), std::set<int>{10});
        EXPECT_EQ(player->client->pers.cash, 0);
    }
}

TEST_F(DoorManTest, TheCountWrapsAndAComebackIsGreetedShort) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c);
        Talk();
        Talk();
        Record()->talk_count = 254;
        for (int expected : {255, 0, 1}) {
            EP_OnPlayerTalk(player, Record());
            EXPECT_EQ(Record()->talk_count, expected);
        }
        // Unseen for over 8 s the warning lapses in the copy alone; the next
        // talk says he is back and asks again.
        Record()->last_seen_time = level.time - 8.5f;
        EXPECT_EQ(EP_OnSighting(momo, player, Record()), 1);
        EXPECT_FALSE(EP_HasEpisodeFlag(player, c.warned));
        EXPECT_EQ(player->client->pers.episode_flags & c.warned, c.warned);
        Record()->response = nullptr;
        EXPECT_EQ(Talk(), std::set<int>{9});
        EXPECT_EQ(Record()->response, EP_DoorAnswer);
        EXPECT_TRUE(EP_HasEpisodeFlag(player, c.warned));
    }
}

TEST_F(DoorManTest, BrushOffMarkSightingCalmDownAndSpawnRule) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c);
        // Other story talk marked his record: only brush-offs, nothing moves on.
        Record()->flags |= 0x10;
        const EpisodeFlags before = player->episode_flags;
        EXPECT_TRUE(AllIn(Talk(), 13, 2));
        EXPECT_EQ(player->episode_flags, before);
        EXPECT_EQ(Record()->talk_count, 0);

        // Hostile: he calms down at the next sighting.
        AI_MakeEnemy(momo, player, 0);
        AI_SetEnemy(momo, player);
        ASSERT_EQ(Record()->relation, SIGHT_ENEMY);
        Record()->last_seen_time = level.time;
        EXPECT_EQ(EP_OnSighting(momo, player, Record()), 1);
        EXPECT_EQ(momo->enemy, nullptr);
        EXPECT_EQ(Record()->relation, SIGHT_NEUTRAL);
        EXPECT_EQ(Record()->flags & 0x4, 0u);
        EXPECT_EQ(AI_GetSighting(momo, player), Record());

        // Anyone else, or seeing anyone else, is not his business.
        Edict* other = ED_Alloc();
        other->name_index = 1;   // a name no story script uses
        EXPECT_EQ(EP_OnSighting(other, player, Record()), 0);
        EXPECT_EQ(EP_OnSighting(momo, other, Record()), 0);
        EXPECT_EQ(EP_OnCharacterSpeech(other, player, 0), 0);
        EXPECT_EQ(EP_OnCharacterSpeech(momo, other, 0), 0);
        EXPECT_EQ(EP_OnCharacterSpeech(momo, player, 3), 0);

        // Spawned passive with both weapon parts holstered.
        momo->aiflags = 0;
        momo->s.parts[3].flags = momo->s.parts[4].flags = momo->s.parts[2].flags = 0;
        EP_OnCharacterSpawn(momo);
        EXPECT_EQ(momo->aiflags & 0x8000, 0x8000);
        EXPECT_EQ(momo->s.parts[3].flags, 3);
        EXPECT_EQ(momo->s.parts[4].flags, 3);
        EXPECT_EQ(momo->s.parts[2].flags, 0);
        other->aiflags = 0;
        EP_OnCharacterSpawn(other);
        EXPECT_EQ(other->aiflags, 0);
    }
}

TEST_F(DoorManTest, WithoutADoorThePaymentStillTakesTheCashAndTrainyardHasNoDoorMan) {
    for (const Copy& c : COPIES) {
        SCOPED_TRACE(c.door);
        Start(c, false);
        player->client->pers.cash = 15;
        Talk();
        Talk();
        EP_DoorAnswer(player, momo, 0);
        EXPECT_EQ(Talk(), std::set<int>{10});
        EXPECT_EQ(player->client->pers.cash, 5);
        EXPECT_TRUE(EP_HasEpisodeFlag(player, c.paid));
    }
    Start(COPIES[0]);
    level.episode = EPISODE_TRAINYARD;
    EXPECT_EQ(EP_DoorManCopy(EPISODE_TRAINYARD), nullptr);
    EXPECT_EQ(EP_OnCharacterSpeech(momo, player, 0), 0);
    EXPECT_EQ(EP_OnSighting(momo, player, Record()), 0);
    EXPECT_EQ(EP_DoorManTalk(momo, player), 0);
    // A talk with no record yet first makes one.
    level.episode = EPISODE_SKIDROW;
    AI_ForgetCharacter(momo);
    ASSERT_EQ(Record(), nullptr);
    EXPECT_EQ(Talk(), std::set<int>{0});
    EXPECT_NE(Record(), nullptr);
}

}  // namespace
