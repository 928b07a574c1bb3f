// A character whose route leads over a plat works the buttons that call it:
// on the rides hall, a named plat waits raised; a relay sends it down, a
// floor button fires the relay and another targets the plat itself. Coming
// up to the plat's node the character presses the buttons at its own height
// and waits for the plat; a plat already at its node is simply walked onto.
#include <gtest/gtest.h>

#include <string>

#include "game/base/utils.h"
#include "game/characters/cast_thug.h"
#include "game/services/character_services.h"
#include "nav_test_support.h"

namespace {

int g_high_uses = 0;

void CountHighUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) { ++g_high_uses; }

class PlatCallTest : public NavTest {
protected:
    // The plat (*1, x -448..-320, sinking 94 to rest with its top at 7)
    // named "lift"; the relay "call" that sends it down; first a relay caller
    // high above the floor, then the wall button (*3, bottom 39) and the lift
    // button (*6, bottom 39) targeting the plat itself. The thug stands in
    // the middle of the hall; its goal lies 400 east, past its reach in a
    // straight line, at the end of a route over the plat.
    void Load() {
        g_high_uses = 0;
        const std::string text =
            WORLD_BLOCK + EntityBlock("func_plat", {{"model", "*1"}, {"lip", "8"}, {"targetname", "lift"}}) +
            EntityBlock("trigger_relay", {{"targetname", "call"}, {"target", "lift"}}) +
            EntityBlock("trigger_relay", {{"targetname", "high"}, {"target", "call"}, {"origin", "0 0 200"}}) +
            EntityBlock("func_button", {{"model", "*3"}, {"angle", "0"}, {"target", "call"}}) +
            EntityBlock("func_button", {{"model", "*6"}, {"angle", "0"}, {"target", "lift"}}) +
            EntityBlock("info_notnull", {{"targetname", "goal"}, {"origin", "400 0 25"}, {"radius", "16"}}) +
            EntityBlock("cast_thug", {{"origin", "0 0 24"}, {"angle", "180"}});
        LoadGameMap("rides", text);
        RunFrames(3);
        plat = FindClass("func_plat");
        wall_button = FindClass("func_button");
        lift_button = FindClass("func_button", wall_button);
        thug = FindClass("cast_thug");
        goal = G_PickTarget("goal");
        ASSERT_TRUE(plat && wall_button && lift_button && thug && goal);
        for (Edict* e = nullptr; (e = FindClass("trigger_relay", e)) != nullptr;) {
            if (e->targetname && std::string(e->targetname) == "high") e->use = CountHighUse;
        }
        // The route: where the thug stands, the plat's node where it rests
        // at the bottom, its landing at the top, and the goal's place.
        NavNode* floor_node = RawNode(thug->s.origin);
        plat_node = RawNode({-384, 0, 31}, NAV_NODE_PLAT);
        NavNode* landing = RawNode({-384, 0, 126}, NAV_NODE_LAND);
        NavNode* beyond = RawNode(goal->s.origin);
        plat_node->paired = landing->index;
        See(floor_node, plat_node);
        See(plat_node, landing);
        See(landing, beyond);
        floor_node->routes[beyond->index] = {plat_node->index, 900};
        plat_node->routes[beyond->index] = {landing->index, 800};
        landing->routes[beyond->index] = {beyond->index, 700};
    }

    // Sends the thug after the goal on the plat's top (to be reached within
    // 16 units), once.
    void Run() {
        thug->nav_node = -1;
        thug->nav_node_time = 0.0f;   // no node was found before the nodes were made
        thug->goal_ent = goal;
        thug->aiflags |= 0x200;
        thug->hold_until = 0.0f;
        thug->currentmove = &CAST_THUG_MOVES[THUG_RUN];
        AI_FrameRun(thug, 10.0f);
    }

    Edict* plat = nullptr;
    Edict* wall_button = nullptr;
    Edict* lift_button = nullptr;
    Edict* thug = nullptr;
    Edict* goal = nullptr;
    NavNode* plat_node = nullptr;
};

// The plat waits raised: the thug presses the buttons at its height (not
// the caller high above), through the relay and directly, stands for 2 s
// watching the plat, and the plat comes down.
TEST_F(PlatCallTest, ARaisedPlatAheadIsCalledAndWaitedFor) {
    Load();
    ASSERT_GT(plat->abs_max[2], 90.0f) << "the named plat waits raised";
    Run();
    EXPECT_NE(wall_button->mover.state, MOVER_AT_BOTTOM) << "the floor button of the relay is pressed";
    EXPECT_NE(lift_button->mover.state, MOVER_AT_BOTTOM) << "the button targeting the plat is pressed";
    EXPECT_EQ(g_high_uses, 0) << "the caller far above the thug's height is left alone";
    EXPECT_EQ(thug->target_ent, plat);
    EXPECT_FLOAT_EQ(thug->hold_until, level.time + 2.0f);
    EXPECT_EQ(thug->currentmove, thug->move_stand);
    bool came_down = false;
    for (int i = 0; i < 100 && !came_down; ++i) {
        Frame();
        came_down = plat->abs_max[2] < 20.0f;
    }
    EXPECT_TRUE(came_down) << "the plat's top is at " << plat->abs_max[2];
}

// A plat already resting at its node is walked onto: nothing is pressed and
// the thug does not stop to wait.
TEST_F(PlatCallTest, APlatAtItsNodeIsNotCalled) {
    Load();
    plat->s.origin = plat->position2;
    plat->mover.state = MOVER_AT_BOTTOM;
    g_engine.link_entity(plat);
    Run();
    EXPECT_EQ(wall_button->mover.state, MOVER_AT_BOTTOM);
    EXPECT_EQ(lift_button->mover.state, MOVER_AT_BOTTOM);
    EXPECT_EQ(thug->target_ent, nullptr);
    EXPECT_LT(thug->s.origin[0], 0.0f) << "it walks on toward the plat";
}

}  // namespace
