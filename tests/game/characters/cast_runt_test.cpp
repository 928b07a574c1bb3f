// The runt carrying the flashlight on the route course: its runs cast the
// beam's spot, and ducking under a crouching node or standing up again hands
// it straight back to its crouched walk or its run; a runt without the light
// casts no spot and stops after each.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/base/ai_flags.h"
#include "game/base/utils.h"
#include "game/services/cast_routines.h"
#include "nav_test_support.h"

namespace {

constexpr float FLOOR_Z = 24.125f;

struct LightCase {
    const char* name;
    const char* item;   // the runt's item key; null for none
    bool beam;
};

class RuntLightTest : public NavTest, public ::testing::WithParamInterface<LightCase> {};

// West of the course's wall (x 768..784, y -512..-256) the runt sets out for
// a goal east of it; the route goes round the wall's north end through a
// crouching node.
TEST_P(RuntLightTest, ItRunsWithTheBeamAndKeepsMovingThroughItsCrouches) {
    const LightCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> keys = {
        {"origin", "600 -400 24"}, {"angle", "0"}, {"target", "east_goal"}};
    if (c.item) {
        keys.push_back({"item", c.item});
    }
    LoadGameMap("nav_course", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
                                  EntityBlock("cast_runt", keys) +
                                  EntityBlock("info_notnull", {{"targetname", "east_goal"}, {"origin", "950 -300 24"}}));
    // Nodes round the wall's north end, the one past its end a crouching one;
    // the routes between them settle as the optimiser's passes run.
    Create({600, -300, FLOOR_Z});
    Create({700, -150, FLOOR_Z}, NAV_NODE_DUCKING);
    Create({860, -150, FLOOR_Z});
    Create({950, -300, FLOOR_Z});
    for (int n = 0; n < Set()->count; ++n) {
        NAV_FindVisibleNodes(Set(), Set()->nodes[n]);
    }
    NAV_RebuildRoutes(Set());
    Fake_SetCvar("nav_optimize", "1000000");
    for (int slice = 0; slice < 500; ++slice) {
        level.time += 0.1f;
        NAV_OptimizeStep(Set());
    }
    Edict* runt = FindClass("cast_runt");
    ASSERT_NE(runt, nullptr);
    Edict* goal = G_PickTarget("east_goal");
    Edict* onward = SpawnBox({1500, -300, 24}, {}, {}, MOVETYPE_NONE, SOLID_NOT);
    ASSERT_NE(goal, nullptr);
    goal->aiflags |= AIFLAG_KEEP_GOAL;   // it waits there, not walking home

    // Through the level's frames: spots seen while it moves, and what follows
    // its ducking down and its standing up. Once it waits crouched at its
    // goal it is given the next one, to be taken up later (as path corners
    // and story scripts do): only its standing up can start it sooner.
    int spots = 0;
    const CastMove* after_crouch = nullptr;
    const CastMove* after_stand_up = nullptr;
    const CastMove* before = runt->currentmove;
    for (int frame = 0; frame < 900 && !after_stand_up; ++frame) {
        RunFrames(1);
        const CastMove* now = runt->currentmove;
        if (now != before && before == runt->move_crouch_down && !after_crouch) {
            after_crouch = now;
        }
        if (now != before && before == runt->move_stand_up) {
            after_stand_up = now;
        }
        if (now == runt->move_crstand && runt->goal_ent == goal) {
            runt->goal_ent = onward;
            runt->goal_wait_time = level.time + 60.0f;
        }
        before = now;
        spots += CountClass("light_spot");
    }
    ASSERT_NE(after_crouch, nullptr) << c.name << ": it never ducked";
    ASSERT_NE(after_stand_up, nullptr) << c.name << ": it never stood up";
    EXPECT_GT(runt->s.origin[0], 784.0f) << c.name << ": it got round the wall";
    if (c.beam) {
        EXPECT_GT(spots, 0) << c.name;
        EXPECT_EQ(after_crouch, runt->move_crwalk) << c.name << ": on crouched, straight from ducking";
        EXPECT_TRUE(after_stand_up == runt->move_run || after_stand_up == runt->move_runwalk)
            << c.name << ": running on, straight from standing up";
        const float x = runt->s.origin[0];
        RunFrames(5);
        EXPECT_GT(runt->s.origin[0], x + 40.0f) << c.name << ": toward its next goal";
    } else {
        EXPECT_EQ(spots, 0) << c.name;
        EXPECT_EQ(after_crouch, runt->move_runwalk) << c.name << ": its stand sends it on; it crouches in its walk later";
        EXPECT_EQ(after_stand_up, runt->move_stand) << c.name << ": it waits for its next goal";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntLightTest,
                         ::testing::Values(LightCase{"with_the_flashlight", "item_flashlight", true},
                                           LightCase{"with_another_item", "item_cashroll", false},
                                           LightCase{"empty_handed", nullptr, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
