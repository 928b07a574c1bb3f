// Character start-up, use and the corpse: the defaults the start fills, the
// map keys that name other entities, characters hidden until triggered, the
// use callback and the corpse that goes after a minute unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Spawns a thug from a list of map keys into a small ground hall and checks what its start-up, use
// and death leave behind. Enter writes the map text, loads it, connects client 1 when asked and
// returns the first thug. Defaults set at spawn are read at once, while targets, leaders and
// hidden spawns are checked after running frames, since the first think deals with them. Warnings
// are looked up in the developer prints that the fake engine keeps.
constexpr const char* INFO = "\\name\\Visitor\\skin\\male_thug/001 002 003\\ver\\120";

class CastStartTest : public WorldTest {
protected:
    // The ground hall with a thug and the extra entities; a player when asked.
    Edict* Enter(Keys keys, const std::string& extra = "", bool with_player = false) {
        // A default origin is added only when the case gives none, so the key never occurs twice.
        // The printed messages expected below contain this default, (-500 -100 24).
        bool has_origin = false;
        for (const auto& k : keys) {
            has_origin = has_origin || k.first == "origin";
        }
        if (!has_origin) {
            keys.push_back({"origin", "-500 -100 24"});
        }
        // The thug under test is written before the extra entities, so FindClass meets it first
        // even when extra holds another thug.
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock("cast_thug", keys) + extra);
        // The player joins after the map is loaded, as entity 1.
        if (with_player) {
            char info[MAX_INFO_STRING];
            std::strcpy(info, INFO);
            EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
            exports->client_begin(Ent(1));
        }
        return FindClass("cast_thug");
    }

    // Looks for the text anywhere in a line, so callers may leave out the parts of a message that
    // vary.
    bool Printed(const std::string& text) const {
        for (const std::string& line : Fake().dev_prints) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// Keys go straight to Enter; health and moral are the values expected after the spawn.
struct DefaultsCase {
    const char* name;
    Keys keys;
    int health;
    int moral;
};

class CastDefaultsTest : public CastStartTest, public ::testing::WithParamInterface<DefaultsCase> {};

// No frame is run: the defaults must be in place as soon as the spawn is done.
TEST_P(CastDefaultsTest, StartFillsHealthAndMoral) {
    const DefaultsCase& c = GetParam();
    Edict* e = Enter(c.keys);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->health, c.health);
    // The maximum follows the final health, so a friend raised to 200 also has 200 as its maximum.
    EXPECT_EQ(e->health_max, c.health);
    EXPECT_EQ(e->moral, c.moral);
    EXPECT_EQ(e->clip_mask, 0x2020003);
    EXPECT_EQ(e->damage_mode, 2);
    EXPECT_NE(e->aiflags & 0x2000000, 0) << "may talk";
    EXPECT_FLOAT_EQ(e->attack_range, 2000.0f) << "the thug's own range, not the start-up's 1024";
    EXPECT_FLOAT_EQ(e->sight_range, 2048.0f);
    EXPECT_EQ(e->checkattack, AI_CheckAttack);
    EXPECT_FLOAT_EQ(e->stand_height, 48.0f);
}

// Each case gives its own origin because the sign of x decides the default moral: x 20 gives 6 and
// x -20 gives -6. A moral key overrides that. Health is raised to 200 for a friend without a
// health key, while a friend with 150 and a stranger keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Cases, CastDefaultsTest,
    ::testing::Values(
        DefaultsCase{"friend_at_100_gets_200", {{"cast_group", "1"}, {"name", "Pal"}, {"origin", "20 -100 24"}}, 200, 6},
        DefaultsCase{"friend_at_150_keeps_it",
                     {{"cast_group", "1"}, {"name", "Pal"}, {"health", "150"}, {"origin", "20 -100 24"}}, 150, 6},
        DefaultsCase{"stranger_keeps_100", {{"cast_group", "2"}, {"origin", "20 -100 24"}}, 100, 6},
        DefaultsCase{"negative_x_negative_moral", {{"origin", "-20 -100 24"}}, 100, -6},
        DefaultsCase{"moral_given_is_kept", {{"moral", "3"}, {"origin", "20 -100 24"}}, 100, 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastStartTest, ItemKeyIsLookedUpAndABadOneReported) {
    Edict* e = Enter({{"item", "weapon_pistol"}});
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->item, nullptr);
    EXPECT_STREQ(e->item->classname, "weapon_pistol");

    // The game is started afresh before the second map, so the two spawns do not mix.
    Restart({});
    e = Enter({{"item", "weapon_nonsense"}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->item, nullptr);
    // A bad item leaves the character in play with no item, and the message names class, place and
    // key.
    EXPECT_TRUE(Printed("cast_thug at (-500 -100 24) has bad item: weapon_nonsense"));
}

// These words parse as real floating-point values. A NaN compares unequal to everything, itself
// included, so the equality with zero also shows that none got through.
TEST_F(CastStartTest, NonNumericTimersWaitNothing) {
    Edict* e = Enter({{"reactdelay", "nan"}, {"gun_noise_delay", "inf"}, {"delay", "-nan"}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->reactdelay, 0.0f);
    EXPECT_EQ(e->gun_noise_delay, 0.0f);
    EXPECT_EQ(e->delay, 0.0f);
}

// A null character_name leaves the name key out of the map text.
struct CornerCase {
    const char* name;
    const char* character_name;
    bool held;
};

class CastCornerTest : public CastStartTest, public ::testing::WithParamInterface<CornerCase> {};

// The thug at x -500 starts facing yaw 90 and the corner lies at x -200 with the same y, so a
// final yaw of 0 proves that it turned.
TEST_P(CastCornerTest, APathCornerTargetTurnsTheCharacterToIt) {
    const CornerCase& c = GetParam();
    Keys keys = {{"target", "c1"}, {"angle", "90"}};
    if (c.character_name) {
        keys.push_back({"name", c.character_name});
    }
    Edict* e = Enter(keys, EntityBlock("path_corner", {{"origin", "-200 -100 24"}, {"targetname", "c1"}}));
    ASSERT_NE(e, nullptr);
    RunFrames(1);   // the first think
    EXPECT_EQ(e->think, Cast_Think);
    EXPECT_NEAR(e->ideal_yaw, 0.0f, 0.5f) << "the corner lies east";
    EXPECT_NEAR(e->s.angles[1], 0.0f, 0.5f);
    EXPECT_EQ(e->currentmove, e->move_stand);
    EXPECT_EQ(e->goal_ent, nullptr) << "the stand routine takes the target up later";
    if (c.held) {
        // The hold is three seconds from the think that set it; the tolerance allows for one frame
        // of 0.1 s.
        EXPECT_NEAR(e->hold_until, level.time + 3.0f, 0.11f);
    } else {
        EXPECT_EQ(e->hold_until, 0.0f);
    }
}

// Both cases differ in nothing but the name, so the name alone decides about the hold.
INSTANTIATE_TEST_SUITE_P(Cases, CastCornerTest,
                         ::testing::Values(CornerCase{"anyone_is_held", "Fred", true},
                                           CornerCase{"the_intro_walker_is_not", "IntroGuy", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Gives the thug several faulty keys at once. Each has its own message, and none may stop the
// character from thinking.
TEST_F(CastStartTest, UnmatchedNamesArePrintedAndDropped) {
    Edict* e = Enter({{"target", "nowhere"},
                      {"guard_target", "nospot"},
                      {"leader_target", "nobody"},
                      {"combattarget", "box"},
                      {"health_target2", "t2"},
                      {"cast_group", "1"}},
                     EntityBlock("info_null", {{"origin", "0 0 24"}, {"targetname", "box"}}));
    ASSERT_NE(e, nullptr);
    // The names are resolved in the first think, when the other entities of the map exist.
    RunFrames(1);
    EXPECT_EQ(e->target, nullptr);
    EXPECT_EQ(e->guard_ent, nullptr);
    EXPECT_EQ(e->leader, nullptr);
    EXPECT_TRUE(Printed("cast_thug can't find target nowhere at"));
    EXPECT_TRUE(Printed("cast_thug at (-500 -100 24) has an un-matched guard_target (nospot)"));
    EXPECT_TRUE(Printed("cast_thug has un-matched leader_target at:"));
    // This target does exist but is of the wrong class, so the message differs from the un-matched
    // ones and names what was found.
    EXPECT_TRUE(Printed("has a bad combattarget box : info_null at (0 0 24)"));
    EXPECT_TRUE(Printed("Warning: cast_thug has health_target2 without a health_threshold2 at"));
    EXPECT_TRUE(Printed("** WARNING: friendly cast_thug without a NAME."));
    EXPECT_EQ(e->think, Cast_Think) << "the character stays";
}

// The key says "boss" and the character is called "Boss", so the match ignores case.
TEST_F(CastStartTest, LeaderTargetFindsTheNamedCharacter) {
    Edict* e = Enter({{"leader_target", "boss"}},
                     EntityBlock("cast_thug", {{"origin", "-300 -100 24"}, {"name", "Boss"}}));
    ASSERT_NE(e, nullptr);
    RunFrames(1);
    ASSERT_NE(e->leader, nullptr);
    EXPECT_STREQ(e->leader->name, "Boss");
}

// Both spawnflags values used, 2 and 3, hide the character; the extra bit 1 in 3 makes it hostile
// to a player who triggers it.
struct HiddenCase {
    const char* name;
    int spawnflags;
    bool by_player;
    bool hostile;
};

class CastHiddenTest : public CastStartTest, public ::testing::WithParamInterface<HiddenCase> {};

// Checks the same fields before and after the use: hidden, the thug is not sent, not solid and has
// no think; afterwards it stands in play with the ordinary think and use callbacks.
TEST_P(CastHiddenTest, HiddenUntilUsedThenInPlay) {
    const HiddenCase& c = GetParam();
    // The relay is there as an activator that is not a player.
    Edict* e = Enter({{"spawnflags", std::to_string(c.spawnflags)}, {"targetname", "late"}},
                     EntityBlock("trigger_relay", {{"origin", "0 0 24"}, {"target", "late"}}), true);
    ASSERT_NE(e, nullptr);
    RunFrames(2);
    EXPECT_NE(e->server_flags & SERVER_FLAG_NOT_SENT, 0);
    EXPECT_EQ(e->solid, SOLID_NOT);
    EXPECT_EQ(e->think, nullptr);
    EXPECT_EQ(e->use, Cast_TriggeredSpawnUse);
    EXPECT_EQ(CountClass("cast_origin"), 1);

    Edict* activator = c.by_player ? Ent(1) : FindClass("trigger_relay");
    ASSERT_NE(activator, nullptr);
    // The callback is called directly, in place of firing the relay. The frames after it let the
    // start-up finish.
    e->use(e, activator, activator);
    RunFrames(2);
    EXPECT_EQ(e->server_flags & SERVER_FLAG_NOT_SENT, 0);
    EXPECT_EQ(e->solid, SOLID_BBOX);
    EXPECT_EQ(e->movetype, MOVETYPE_STEP);
    EXPECT_EQ(e->think, Cast_Think);
    EXPECT_EQ(e->use, Cast_Use);
    EXPECT_GT(e->character_index, 0);
    EXPECT_EQ(CountClass("cast_origin"), 1) << "the start marker is kept";
    const SightingRecord* record = AI_GetSighting(e, Ent(1));
    if (c.hostile) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->relation, SIGHT_ENEMY);
        EXPECT_NE(record->flags & SIGHT_FLAG_HOSTILE, 0u);
    } else {
        // Having no record of the player at all is as good as having one that is not an enemy.
        EXPECT_TRUE(!record || record->relation != SIGHT_ENEMY);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CastHiddenTest,
                         ::testing::Values(HiddenCase{"hostile_flag_by_player", 3, true, true},
                                           HiddenCase{"hostile_flag_by_relay", 3, false, false},
                                           HiddenCase{"plain_by_player", 2, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastStartTest, UseTurnsAStrangerIntoAnEnemyAndNeedsAnActivator) {
    Edict* e = Enter({}, "", true);
    ASSERT_NE(e, nullptr);
    RunFrames(2);
    Cast_Use(e, nullptr, nullptr);   // nothing to act on
    EXPECT_EQ(e->enemy, nullptr);

    Edict* player = Ent(1);
    // Makes sure there is a record of the player to work on.
    AI_RecordSighting(e, player, 400.0f);
    SightingRecord* record = AI_GetSighting(e, player);
    ASSERT_NE(record, nullptr);
    // The test needs a stranger, so a friend is turned neutral first. The record is unlinked
    // before it is linked under the new relation.
    if (record->relation == SIGHT_FRIEND) {
        AI_UnlinkMemory(e, record);
        AI_LinkMemory(e, record, SIGHT_NEUTRAL);
    }
    Cast_Use(e, player, player);
    // The record is fetched again, so the check does not depend on the old pointer.
    record = AI_GetSighting(e, player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->relation, SIGHT_ENEMY);
}

// A null deadticks leaves the key out and so tests the default time; "-1" keeps the corpse for
// good.
struct CorpseCase {
    const char* name;
    const char* deadticks;
    bool player_near;
    bool vanishes;
};

class CastCorpseTest : public CastStartTest, public ::testing::WithParamInterface<CorpseCase> {};

// Kills the thug, lets up to 900 frames of 0.1 s pass and looks whether the corpse has been taken
// out of play.
TEST_P(CastCorpseTest, AnUnseenCorpseLeavesABloodTrailAndVanishes) {
    const CorpseCase& c = GetParam();
    Keys keys = {{"origin", "200 -300 24"}};
    if (c.deadticks) {
        keys.push_back({"deadticks", c.deadticks});
    }
    Edict* e = Enter(keys, "", true);
    ASSERT_NE(e, nullptr);
    Edict* player = Ent(1);
    // The player stands far off and looks away, or right beside the body.
    player->s.origin = c.player_near ? Vector3{120, -300, 24} : Vector3{-900, 300, 24};
    // Yaw 180 looks toward -x. From the far place at x -900, the body at x 200 lies behind the
    // player.
    player->client->ps.view_angles = {0, 180, 0};
    g_engine.link_entity(player);
    RunFrames(3);
    const Vector3 up = {0, 0, 1};
    // Killed, not burst into gibs.
    e->health = 10;
    // A hit of 50 against health 10 kills and still leaves a body to lie there.
    Combat_Damage(e, Ent(0), Ent(0), nullptr, e->s.origin, &up, 50, 0, 0, MOD_NONE);
    // Taken after the killing hit, so its own blood effects do not count as the trail.
    const size_t marks_before = Fake().multicasts.size();
    // A minute and a half of level time; the corpse goes after about 62 s.
    for (int i = 0; i < 900 && !(e->server_flags & SERVER_FLAG_NOT_SENT); ++i) {
        // The player is put back in every frame, so that movement during the level's frames cannot
        // carry him away from the chosen place.
        player->s.origin = c.player_near ? Vector3{120, -300, 24} : Vector3{-900, 300, 24};
        Frame();
    }
    EXPECT_NE(e->server_flags & SERVER_FLAG_DEAD_CHARACTER, 0) << "laid as a corpse";
    if (c.vanishes) {
        EXPECT_NE(e->server_flags & SERVER_FLAG_NOT_SENT, 0);
        // The entity is not freed: it is hidden, made not solid and left without a think, so the
        // pointer can still be read here.
        EXPECT_EQ(e->solid, SOLID_NOT);
        EXPECT_EQ(e->think, nullptr);
        EXPECT_GE(level.time, 60.0f);
        EXPECT_GT(Fake().multicasts.size(), marks_before) << "blood marks";
    } else {
        EXPECT_EQ(e->server_flags & SERVER_FLAG_NOT_SENT, 0);
    }
}

// The second and third cases each change one thing against the first, the key or the player's
// place, and either is enough to keep the corpse.
INSTANTIATE_TEST_SUITE_P(Cases, CastCorpseTest,
                         ::testing::Values(CorpseCase{"unseen_goes", nullptr, false, true},
                                           CorpseCase{"kept_for_ever", "-1", false, false},
                                           CorpseCase{"watched_stays", nullptr, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
