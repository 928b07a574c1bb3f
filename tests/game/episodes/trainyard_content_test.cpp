// The trainyard level (content/maps/ty1.map) played through on the real
// game code: the drifters' clues, their small talk and curses by the last
// talk key, the blown-fuse and valve-handle triggers, and the level with
// any one named entity missing.
#include <cctype>

#include "game/combat/combat.h"
#include "game/episodes/episode_trainyard.h"
#include "story_level.h"

namespace {

using namespace trainyard;

// gtest builds a new fixture and runs SetUp for each test, so each one begins with ty1 loaded anew
// and doesn't depend on the clues told or triggers spent by another. The base SetUp must come
// before Load.
class TrainyardTest : public StoryLevelTest {
protected:
    void SetUp() override {
        StoryLevelTest::SetUp();
        Load("ty1");
    }
};

TEST_F(TrainyardTest, TheLevelHoldsTheDriftersTheValveAndTheTriggers) {
    EXPECT_EQ(level.episode, EPISODE_TRAINYARD);
    EXPECT_NE(EP_FindCharacterByIndex(TY_LUKE), nullptr);
    EXPECT_NE(EP_FindCharacterByIndex(TY_HANN), nullptr);
    for (const char* classname : {"item_valve", "ai_ty_fuseblown", "ai_ty_valvehandle", "ai_ty_mo_boundry",
                                  "misc_ty_afraid"}) {
        EXPECT_GE(CountClass(classname), 1) << classname;
    }
    const Edict* marker = FindClass("misc_ty_afraid");
    EXPECT_EQ(marker->solid, SOLID_NOT);
    EXPECT_EQ(marker->aiflags & 0x10000000, 0x10000000);
    EXPECT_NEAR(marker->s.origin[2], 24.0f, 0.5f) << "dropped to the floor";
}

// Talks to Hann until his clues run out. Flags() is compared whole after each talk, not by single
// bits, so a stray bit fails the test as surely as a lacking one.
TEST_F(TrainyardTest, HannFirstGivesTheSewerThenTheValveHandle) {
    Edict* hann = Named(TY_HANN);
    Edict* luke = Named(TY_LUKE);
    EXPECT_EQ(Talk(hann), 1);
    EXPECT_EQ(OnlyPlayed(), "actors/male/hann/clue1.wav");
    // One talk sets two bits here: the clue itself and the way into the sewer.
    EXPECT_EQ(Flags(), HANN_CLUE1 | SEWER_WAY);
    Talk(hann);
    EXPECT_EQ(OnlyPlayed(), "actors/male/hann/clue2.wav");
    EXPECT_EQ(Flags(), HANN_CLUE1 | SEWER_WAY | HANN_CLUE2);
    Talk(hann);
    // rfind with position 0 can match only at the start, so this is a starts-with test: whichever
    // numbered small-talk line is picked passes.
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/hann/rand", 0), 0u) << OnlyPlayed();
    EXPECT_EQ(Flags(), HANN_CLUE1 | SEWER_WAY | HANN_CLUE2);

    // Luke has his own two clues; the sewer bit is already there.
    Talk(luke);
    EXPECT_EQ(OnlyPlayed(), "actors/male/luke/clue1.wav");
    Talk(luke);
    EXPECT_EQ(OnlyPlayed(), "actors/male/luke/clue2.wav");
    // Masked to Luke's two bits, because Hann's are still set in the same word.
    EXPECT_EQ(Flags() & (LUKE_CLUE1 | LUKE_CLUE2), LUKE_CLUE1 | LUKE_CLUE2);

    EXPECT_EQ(EP_OnHireRequest(player, luke), 1) << "the common hire";
    EXPECT_EQ(Talk(luke, 3), 0);
    EXPECT_EQ(EP_OnSighting(luke, player, Meet(luke)), 0);
}

// With the talked flag set, the same Talk(luke, 2) has two outcomes: after key3 Luke curses and
// the flag stays, after key1 he makes small talk and the flag is cleared.
TEST_F(TrainyardTest, AfterAWarningTheLastTalkKeyDecides) {
    Edict* luke = Named(TY_LUKE);
    SightingRecord* record = Meet(luke);
    ASSERT_NE(record, nullptr);
    record->flags |= SIGHT_FLAG_TALKED;
    Key(luke, "key3");
    Pass(2.0f);
    Talk(luke, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/luke/hostile", 0), 0u) << OnlyPlayed();
    EXPECT_TRUE(record->flags & SIGHT_FLAG_TALKED);
    Key(luke, "key1");
    Pass(2.0f);
    // Set again so that the second half stands by itself and the last check shows a real clearing.
    record->flags |= SIGHT_FLAG_TALKED;
    Talk(luke, 2);
    EXPECT_EQ(OnlyPlayed().rfind("actors/male/luke/rand", 0), 0u) << OnlyPlayed();
    EXPECT_FALSE(record->flags & SIGHT_FLAG_TALKED);
}

TEST_F(TrainyardTest, TheFuseIsToldOnceAndTheValveOnlyWithoutOne) {
    Edict* fuse = FindClass("ai_ty_fuseblown");
    StepInto(fuse);
    EXPECT_EQ(Flags(), FUSE_BLOWN);
    EXPECT_TRUE(WasPlayed("scenaric/need_fuse.wav"));
    // The same file must now be absent, so WasPlayed has to speak of the latest step alone, not of
    // the whole test.
    StepInto(fuse);
    EXPECT_FALSE(WasPlayed("scenaric/need_fuse.wav"));

    // Carrying the valve: nothing, and the trigger stays armed.
    Edict* panel = FindClass("ai_ty_valvehandle");
    const ItemDef* valve = Item_FindByName("Valve");
    ASSERT_NE(valve, nullptr);
    player->client->pers.inventory[Item_Index(valve)] = 1;
    StepInto(panel);
    EXPECT_TRUE(Played().empty());
    // A trigger that still has its touch function can fire later; the next steps rely on that.
    EXPECT_NE(panel->touch, nullptr);
    // Without it: told once.
    player->client->pers.inventory[Item_Index(valve)] = 0;
    StepInto(panel);
    EXPECT_TRUE(WasPlayed("scenaric/need_valvehandle.wav"));
    StepInto(panel);
    EXPECT_FALSE(WasPlayed("scenaric/need_valvehandle.wav"));
    EXPECT_EQ(Flags(), FUSE_BLOWN) << "the panel sets no bit";

    // The boundary does nothing to a player.
    StepInto(FindClass("ai_ty_mo_boundry"));
    EXPECT_TRUE(Played().empty());
}

// Derives from StoryLevelTest and not from TrainyardTest, whose SetUp would already have loaded
// the whole level. The parameter is the key and value that pick the entity to leave out.
class TrainyardMissingTest : public StoryLevelTest,
                             public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(TrainyardMissingTest, TheScriptsRunWithoutIt) {
    // Loaded first just to get at the entity text, which is then cut and handed to Load.
    CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/ty1.bsp");
    const std::string text = Without(CM_EntityText(), GetParam().first, GetParam().second);
    // If the pair matched nothing, the text would come back unchanged and the run would prove
    // nothing about a missing entity.
    ASSERT_NE(text, std::string(CM_EntityText()));
    Load("ty1", &text);
    for (int i = 1; i < exports->num_edicts; ++i) {
        Edict* c = Ent(i);
        if (c->in_use && (c->server_flags & SERVER_FLAG_CHARACTER) && !c->client) {
            Meet(c);
            // Three plain talks are enough to pass both clues and reach the small talk; modes 2
            // and 3 follow. The damage comes last, so the talk and hire calls run on an unharmed
            // character.
            for (int mode : {0, 0, 0, 2, 3}) {
                Talk(c, mode);
            }
            EP_OnHireRequest(player, c);
            Combat_Damage(c, player, player, nullptr, c->s.origin, nullptr, 500, 0, 0, 0);
        }
    }
    for (const char* classname : {"ai_ty_fuseblown", "ai_ty_valvehandle", "ai_ty_mo_boundry"}) {
        // The trigger may be the very entity that was left out, hence the null check.
        if (Edict* t = FindClass(classname)) {
            StepInto(t);
        }
    }
    // Nothing is expected of the outcome: the test passes when the scripts get through these
    // frames without crashing.
    RunFrames(5);
}

INSTANTIATE_TEST_SUITE_P(EachNamedEntity, TrainyardMissingTest,
                         ::testing::Values(std::pair{"name", "Luke"}, std::pair{"name", "Hann"},
                                           std::pair{"classname", "item_valve"},
                                           std::pair{"classname", "ai_ty_fuseblown"},
                                           std::pair{"classname", "ai_ty_valvehandle"},
                                           std::pair{"classname", "ai_ty_mo_boundry"},
                                           std::pair{"classname", "misc_ty_afraid"}),
                         [](const auto& param_info) {
                             std::string name = std::string(param_info.param.first) + "_" + param_info.param.second;
                             for (char& c : name) {
                                 // Test names can't hold arbitrary characters, so others become
                                 // underscores. The cast matters because isalnum is undefined for
                                 // negative char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
