// The player's think on a real map with the shared player movement: user
// commands move the body, land it on floors and heads, touch triggers and
// whatever the move ran into, push props, latch buttons, and use things
// with "+activate"; frozen and dead players do not walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The shared movement is the engine's; the game tests link it directly so
// the game calls the very routine the server hands it.
#include "engine/foundation/pmove.cpp"

#include "game/base/utils.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_testing.h"
#include "game/player/player_local.h"
#include "game/services/nav_services.h"
#include "game/characters/characters_testing.h"
#include "game/services/player_services.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"
#include "engine/foundation/foundation_testing.h"

namespace {

constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";
// The body rests 1/8 above a floor at 0 (the movement's grid).
constexpr float STAND_Z = 24.125f;

struct Touch {
    Edict* self;
    Edict* other;
    int plane_type;   // -1 without a plane
};
std::vector<Touch> touches;
void RecordTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* /*surface*/) {
    touches.push_back({self, other, plane ? plane->type : -1});
}

std::vector<std::pair<Edict*, Edict*>> uses;
void RecordUse(Edict* self, Edict* other, Edict* /*activator*/) {
    uses.emplace_back(self, other);
}

std::vector<Edict*> avoided;
void RecordAvoid(Edict* self, Edict* /*other*/, int /*number*/) {
    avoided.push_back(self);
}

class PlayerThinkTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        touches.clear();
        uses.clear();
        avoided.clear();
        Pm_ResetSteering();
    }

    // Loads the box room (interior -128..128, floor at 0, ceiling at 128) or
    // another fixture map and brings a player in at its start spot.
    Edict* EnterBoxRoom(const CvarList& vars = {}, const char* map = "box_room") {
        Restart(vars);
        g_engine.player_move = Pm_PlayerMove;
        LoadMap(map);
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        return Ent(1);
    }

    static UserCommand Command(int forward, int side = 0, int up = 0, int buttons = 0, float yaw = 0.0f) {
        UserCommand cmd{};
        cmd.msec = 100;
        cmd.forward_move = static_cast<int16_t>(forward);
        cmd.side_move = static_cast<int16_t>(side);
        cmd.up_move = static_cast<int16_t>(up);
        cmd.buttons = static_cast<uint8_t>(buttons);
        cmd.angles[YAW] = static_cast<int16_t>(yaw * 65536.0f / 360.0f);
        cmd.light_level = 77;
        return cmd;
    }

    // One game frame with one command of the player first, as the server runs them.
    void Step(Edict* ent, UserCommand cmd) {
        exports->client_think(ent, &cmd);
        RunFrames(1);
    }

    void Settle(Edict* ent, int frames = 10) {
        for (int i = 0; i < frames; ++i) {
            Step(ent, Command(0));
        }
    }
};

TEST_F(PlayerThinkTest, CommandsWalkThePlayerAcrossTheFloorToTheWall) {
    Edict* ent = EnterBoxRoom();
    EXPECT_EQ(ent->s.origin[2], 34.0f);   // the spot's height plus 10
    Settle(ent);
    EXPECT_FLOAT_EQ(ent->s.origin[2], STAND_Z);
    EXPECT_EQ(ent->groundentity, Ent(0));
    EXPECT_EQ(ent->view_height, 36);      // the movement's eye height for a standing body
    EXPECT_EQ(ent->client->ps.move.move_type, PMT_WALK);

    const float start_x = ent->s.origin[0];
    Step(ent, Command(300));
    EXPECT_GT(ent->s.origin[0], start_x);
    EXPECT_GT(ent->velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(ent->s.origin[1], 0.0f);
    for (int i = 0; i < 30; ++i) {
        Step(ent, Command(300));
    }
    // Stopped by the east wall at 128, the box 16 wide.
    EXPECT_LE(ent->s.origin[0], 112.0f);
    EXPECT_GT(ent->s.origin[0], 100.0f);
    EXPECT_FLOAT_EQ(ent->s.origin[2], STAND_Z);
    // The frame end sends the body's place in eighths.
    EXPECT_EQ(ent->client->ps.move.origin[0], static_cast<int16_t>(ent->s.origin[0] * 8));
}

TEST_F(PlayerThinkTest, ViewFollowsTheCommandAndTheBodyFacesIt) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    Step(ent, Command(0, 0, 0, 0, 90.0f));
    EXPECT_NEAR(ent->client->ps.view_angles[YAW], 90.0f, 0.01f);
    EXPECT_NEAR(ent->client->aim_angles[YAW], 90.0f, 0.01f);
    EXPECT_NEAR(ent->s.angles[YAW], 90.0f, 0.01f);
    EXPECT_NEAR(ent->client->resp.cmd_angles[YAW], 90.0f, 0.01f);
    EXPECT_EQ(ent->light, 77);
}

TEST_F(PlayerThinkTest, JumpFromTheGroundMakesASoundFallingOffDoesNot) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    Fake().sounds.clear();
    Step(ent, Command(0, 0, 9));   // below the jump threshold
    EXPECT_TRUE(Fake().sounds.empty());
    EXPECT_EQ(ent->noise_time, 0.0f);
    Step(ent, Command(0, 0, 200));
    // The characters hear it: a jump noise for the next two seconds.
    EXPECT_EQ(ent->noise_kind, NOISE_JUMP);
    EXPECT_GT(ent->noise_time, level.time);
    EXPECT_GT(ent->s.origin[2], STAND_Z);
    EXPECT_EQ(ent->groundentity, nullptr);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].channel, 2);
    const std::string name = Fake().sound_names[static_cast<size_t>(Fake().sounds[0].index - 1)];
    EXPECT_TRUE(name == "*jump1.wav" || name == "*jump2.wav" || name == "*jump3.wav") << name;
    Step(ent, Command(0, 0, 200));   // already in the air: no second sound
    EXPECT_EQ(Fake().sounds.size(), 1u);
}

// A set of nodes that all see each other but know no routes: the tidying
// step finds a route for every pair, so the builder counts as busy.
void AddUnroutedNodes(int count) {
    NavNodeSet* set = level.node_set;
    ASSERT_NE(set, nullptr);
    const int first = set->count;
    for (int n = 0; n < count; ++n) {
        auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
        node->index = set->count;
        node->origin = {-96.0f + 24.0f * static_cast<float>(n), 96.0f, 24.0f};
        node->paired = -1;
        for (int16_t& v : node->visible) v = -1;
        for (NavRoute& r : node->routes) r = {-1, 0};
        set->nodes[set->count++] = node;
        NAV_GridInsert(set, node);
    }
    for (int a = first; a < set->count; ++a) {
        for (int b = first; b < set->count; ++b) {
            if (a != b) set->nodes[a]->visible[set->nodes[a]->visible_count++] = static_cast<int16_t>(b);
        }
    }
}

TEST_F(PlayerThinkTest, RouteBuilderLoadReachesTheClientOnlyWithRouteDebugging) {
    struct Case {
        const char* nav_debug;
        bool shown;
    };
    // The level's nodes are saved when it ends: into a scratch folder.
    const std::filesystem::path base = TextFixture_NewBase("route_load");
    for (const Case c : {Case{"0", false}, Case{"1", true}}) {
        // A budget that reaches past the room's own nodes in one step.
        Edict* ent = EnterBoxRoom({{"basedir", base.c_str()},
                                   {"cddir", ""},
                                   {"game", ""},
                                   {"nav_dynamic", "1"},
                                   {"nav_optimize", "100000"},
                                   {"nav_debug", c.nav_debug}});
        Settle(ent);
        NAV_ResetOptimizer();
        AddUnroutedNodes(9);
        // A first pass mends the room's own routes (no new routes while the
        // set changes); after a quiet spell the next one finds the new ones.
        level.time += 10.0f;
        NAV_OptimizeStep(level.node_set);
        level.time += 10.0f;
        Step(ent, Command(0));
        if (c.shown) {
            EXPECT_GT(ent->client->route_load, 0.0f) << c.nav_debug;
            EXPECT_LE(ent->client->route_load, 1.0f) << c.nav_debug;
        } else {
            EXPECT_EQ(ent->client->route_load, 0.0f) << c.nav_debug;
        }
    }
    Restart({});
    std::filesystem::remove_all(base);
}

TEST_F(PlayerThinkTest, WalkingIntoATriggerTouchesIt) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    Edict* trigger = SpawnBox({64, 0, 24}, {-8, -8, -24}, {8, 8, 24}, MOVETYPE_NONE, SOLID_TRIGGER);
    trigger->touch = RecordTouch;
    Step(ent, Command(0));
    EXPECT_TRUE(touches.empty());
    for (int i = 0; i < 10 && touches.empty(); ++i) {
        Step(ent, Command(300));
    }
    ASSERT_FALSE(touches.empty());
    EXPECT_EQ(touches[0].self, trigger);
    EXPECT_EQ(touches[0].other, ent);
}

TEST_F(PlayerThinkTest, WhatTheMoveRanIntoIsTouchedOncePerCommand) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    Edict* crate = SpawnBox({60, 0, 16}, {-16, -16, -16}, {16, 16, 16}, MOVETYPE_NONE);
    crate->touch = RecordTouch;
    for (int i = 0; i < 6; ++i) {
        touches.clear();
        Step(ent, Command(300));
        EXPECT_LE(touches.size(), 1u);
    }
    EXPECT_EQ(touches.size(), 1u);   // still pressing against it
    EXPECT_EQ(touches[0].self, crate);
    EXPECT_LT(ent->s.origin[0], 60.0f - 32.0f + 0.5f);
}

TEST_F(PlayerThinkTest, UseButtonPushesTheNearbyPushableProp) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    Edict* near = SpawnBox({40, 0, 16}, {-8, -8, -16}, {8, 8, 16}, MOVETYPE_NONE);
    near->pushable = 1;
    near->touch = RecordTouch;
    Edict* not_pushable = SpawnBox({-30, 0, 16}, {-8, -8, -16}, {8, 8, 16}, MOVETYPE_NONE);
    not_pushable->touch = RecordTouch;
    Step(ent, Command(0, 0, 0, BUTTON_USE));
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].self, near);
    EXPECT_EQ(touches[0].plane_type, 123);
}

TEST_F(PlayerThinkTest, LandingOnAStandingCharacterThrowsThePlayerOffAndCrouchesIt) {
    // The liquids room is high enough to stand on a head (start spot at 400 0 24).
    Edict* ent = EnterBoxRoom({}, "liquids");
    Settle(ent);
    static const CastMove crouch{0, 0, nullptr, nullptr};
    Edict* character = SpawnCharacter({400, 0, 24});
    character->stand_height = 32.0f;
    character->move_crouch_down = &crouch;
    character->avoid = RecordAvoid;
    ent->s.origin = {400, 0, 150};
    ent->velocity = {0, 0, 0};
    g_engine.link_entity(ent);
    for (int i = 0; i < 10 && avoided.empty(); ++i) {
        Step(ent, Command(0));
    }
    ASSERT_EQ(avoided.size(), 1u);
    EXPECT_EQ(avoided[0], character);
    EXPECT_EQ(character->maxs[2], 24.0f);
    EXPECT_EQ(character->currentmove, &crouch);
}

TEST_F(PlayerThinkTest, ButtonsLatchUntilTheFrameStart) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    UserCommand cmd = Command(0, 0, 0, BUTTON_ATTACK);
    exports->client_think(ent, &cmd);
    EXPECT_EQ(ent->client->buttons, BUTTON_ATTACK);
    EXPECT_EQ(ent->client->latched_buttons, BUTTON_ATTACK);
    EXPECT_EQ(ent->client->weapon_thunk, 1);
    exports->client_think(ent, &cmd);   // held, not pressed again
    EXPECT_EQ(ent->client->oldbuttons, BUTTON_ATTACK);
    RunFrames(1);
    EXPECT_EQ(ent->client->latched_buttons, 0);
    EXPECT_EQ(ent->client->weapon_thunk, 0);
}

TEST_F(PlayerThinkTest, IntermissionFreezesAndAKeyAfterElevenSecondsEndsIt) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    const Vector3 before = ent->s.origin;
    level.intermission_time = level.time;
    Step(ent, Command(300, 0, 0, BUTTON_ANY));
    EXPECT_EQ(ent->client->ps.move.move_type, PMT_FROZEN);
    EXPECT_EQ(ent->s.origin, before);
    EXPECT_EQ(level.exit_intermission, 0);
    for (int i = 0; i < 110; ++i) {
        UserCommand cmd = Command(0, 0, 0, BUTTON_ANY);
        exports->client_think(ent, &cmd);
        ASSERT_EQ(level.exit_intermission, 0) << i;
        level.framenum++;
        level.time = static_cast<float>(level.framenum * 0.1);
    }
    UserCommand cmd = Command(0);
    exports->client_think(ent, &cmd);
    EXPECT_EQ(level.exit_intermission, 0);   // no key
    cmd = Command(0, 0, 0, BUTTON_ANY);
    exports->client_think(ent, &cmd);
    EXPECT_EQ(level.exit_intermission, 1);
}

TEST_F(PlayerThinkTest, TheDeadLieStillAndLookAtTheKiller) {
    Edict* ent = EnterBoxRoom({{"deathmatch", "1"}});
    Settle(ent);
    ent->health = -10;
    Player_Die(ent, Ent(0), Ent(0), 20, ent->s.origin, 0, 0);
    ent->client->killer_yaw = 45.0f;
    Step(ent, Command(300, 0, 0, 0, 180.0f));
    EXPECT_EQ(ent->client->ps.move.move_type, PMT_CORPSE);
    EXPECT_EQ(ent->client->ps.view_angles, (Vector3{-15.0f, 45.0f, 40.0f}));
    const float x = ent->s.origin[0];
    Settle(ent, 5);
    EXPECT_NEAR(ent->s.origin[0], x, 1.0f);
}

TEST_F(PlayerThinkTest, MovementTracesIgnoreThePlayerAndTheDeadPassCharacters) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    std::vector<std::pair<Edict*, int>> traces;
    FakeTraceFn world_trace = Fake().trace;
    Fake().trace = [&](const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end,
                       Edict* pass, int mask) {
        traces.emplace_back(pass, mask);
        return world_trace(start, mins, maxs, end, pass, mask);
    };
    Step(ent, Command(100));
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0].first, ent);
    EXPECT_EQ(traces[0].second, CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER);
    traces.clear();
    ent->health = 0;
    Step(ent, Command(100));
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0].second, CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP);
    Fake().trace = world_trace;
}

// ---------------------------------------------------------------------------
// Light paint (single player with burn_enabled): holding attack paints where
// the view meets a wall, at least half a brush from the last stroke.

const CvarList PAINT_VARS = {{"burn_enabled", "1"}, {"burn_size", "20"}, {"burn_r", "0.5"},
                             {"burn_g", "1"},       {"burn_b", "0"},     {"burn_intensity", "0.5"}};

// The light-paint messages sent, as their writes.
std::vector<std::vector<std::string>> PaintMessages() {
    std::vector<std::vector<std::string>> found;
    for (const FakeMulticast& m : Fake().multicasts) {
        if (m.writes.size() > 1 && m.writes[0] == "b 4" && m.writes[1] == "b 53") {
            EXPECT_EQ(m.kind, MC_ALL);
            found.push_back(m.writes);
        }
    }
    return found;
}

TEST_F(PlayerThinkTest, HeldAttackPaintsLightOnTheWallInView) {
    Edict* ent = EnterBoxRoom(PAINT_VARS);
    Settle(ent);
    Fake().multicasts.clear();
    Step(ent, Command(0, 0, 0, BUTTON_ATTACK));
    // The east wall at 128 (the trace stops just short), one unit out along
    // its normal, at eye height.
    const std::vector<std::string> first = {"b 4", "b 53", "p 126 0 60", "s 20", "b 127", "b 255", "b 0", "b 190"};
    ASSERT_EQ(PaintMessages(), std::vector<std::vector<std::string>>{first});
    EXPECT_EQ(Player_LightPaintCount(), 1);

    Step(ent, Command(0, 0, 0, BUTTON_ATTACK));   // the same spot: too near the last stroke
    EXPECT_EQ(Player_LightPaintCount(), 1);
    Step(ent, Command(0, 0, 0, BUTTON_ATTACK, 90.0f));   // the north wall
    EXPECT_EQ(Player_LightPaintCount(), 2);
    Step(ent, Command(0, 0, 0, 0, 90.0f));   // letting go forgets the last stroke
    Step(ent, Command(0, 0, 0, BUTTON_ATTACK, 90.0f));
    EXPECT_EQ(Player_LightPaintCount(), 3);
    EXPECT_EQ(PaintMessages().size(), 3u);
}

TEST_F(PlayerThinkTest, LightPaintNeedsTheSwitchASinglePlayerAndRoom) {
    struct Case {
        const char* enabled;
        const char* maxclients;
    };
    for (const Case c : {Case{"0", "1"}, Case{"1", "2"}}) {
        SCOPED_TRACE(std::string(c.enabled) + " " + c.maxclients);
        CvarList vars = PAINT_VARS;
        vars.emplace_back("burn_enabled", c.enabled);
        vars.emplace_back("maxclients", c.maxclients);
        Edict* ent = EnterBoxRoom(vars);
        Settle(ent);
        Fake().multicasts.clear();
        Step(ent, Command(0, 0, 0, BUTTON_ATTACK));
        EXPECT_TRUE(PaintMessages().empty());
        EXPECT_EQ(Player_LightPaintCount(), 0);
    }

    // A full buffer refuses the stroke until the paint is saved.
    Edict* ent = EnterBoxRoom(PAINT_VARS);
    Settle(ent);
    for (int i = 0; i < MAX_LIGHT_PAINT; ++i) {
        Player_AddLightPaint({0, 0, 0});
    }
    Fake().multicasts.clear();
    Step(ent, Command(0, 0, 0, BUTTON_ATTACK));
    EXPECT_TRUE(PaintMessages().empty());
    EXPECT_EQ(Player_LightPaintCount(), MAX_LIGHT_PAINT);
    EXPECT_TRUE(Fake().Printed("LightPaint buffers are full, you must save to continue painting.\n"));
}

// ---------------------------------------------------------------------------
// The test rides.

TEST_F(PlayerThinkTest, ThrusterKicksTheViewAndTellsOfCrashesAndScrapes) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    ent->flags |= FL_TEST_THRUSTER;
    ent->velocity = {50, 0, 0};
    UserCommand use = Command(0, 0, 0, BUTTON_USE);
    exports->client_think(ent, &use);   // pressed: latched at once
    exports->client_think(ent, &use);   // the thrust goes with the next command
    EXPECT_EQ(ent->client->thrust_kick_pitch, -20.0f);
    EXPECT_EQ(ent->duration, level.time + 4.0f);
    EXPECT_EQ(Fake().client_prints.back().second, "Sound Todo: Thruster\n");

    struct Case {
        Vector3 before;
        Vector3 after;
        int steep_hit;
        const char* told;   // nullptr: nothing
    };
    const Case cases[] = {
        {{400, 0, 0}, {100, 0, 0}, 0, "SOUND TODO: CRASH!\n"},
        {{400, 0, 0}, {100, 0, 0}, 1, "SOUND TODO: CRASH!\n"},     // the crash wins
        {{400, 0, 0}, {150, 0, 0}, 0, nullptr},                    // slowed by less than 300
        {{300, 0, 0}, {0, 0, 0}, 0, nullptr},                      // not above 300 before
        {{250, 250, 0}, {0, 0, 0}, 0, "SOUND TODO: CRASH!\n"},     // speed over all axes
        {{100, 0, 0}, {100, 0, 0}, 1, "SOUND TODO: Scraped wall\n"},
    };
    UserCommand cmd = Command(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before[0]);
        Fake().dev_prints.clear();
        ent->velocity = c.after;
        Player_RideSounds(ent, cmd, c.before, c.steep_hit);
        const bool crash = Fake().Printed("SOUND TODO: CRASH!\n");
        const bool scrape = Fake().Printed("SOUND TODO: Scraped wall\n");
        EXPECT_EQ(crash || scrape, c.told != nullptr);
        if (c.told) {
            EXPECT_TRUE(Fake().Printed(c.told));
            EXPECT_FALSE(crash && scrape);
        }
    }
    // The bike makes no thruster notes.
    ent->flags = FL_TEST_BIKE;
    Fake().dev_prints.clear();
    ent->velocity = {0, 0, 0};
    Player_RideSounds(ent, cmd, {400, 0, 0}, 1);
    EXPECT_FALSE(Fake().Printed("SOUND TODO: CRASH!\n"));
    EXPECT_FALSE(Fake().Printed("SOUND TODO: Scraped wall\n"));
}

// The motorcycle's engine through one ride: each command's sound, the
// looping sound, the ride state and when the next sound may come.
TEST_F(PlayerThinkTest, MotorcycleShiftsUpCruisesAndSlowsDown) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    ent->flags |= FL_TEST_BIKE;
    ent->biketime = 0.0f;
    ent->bikestate = 0;
    level.time = 10.0f;
    struct Step {
        int forward;
        float speed;
        float time;
        const char* sound;   // "" none
        const char* loop;    // "" none
        int state;
        float next;          // biketime afterwards
    };
    const Step ride[] = {
        {100, 20, 10.0f, "motorcycle/accel1.wav", "", 2, 11.8f},      // pulling away: first gear
        {100, 100, 10.5f, "", "", 2, 11.8f},                          // still first gear
        {100, 250, 11.9f, "motorcycle/accel2.wav", "", 2, 14.3f},     // (250 + 100) / 280: gear 1
        {100, 500, 14.4f, "motorcycle/accel3.wav", "", 2, 16.8f},     // gear 2
        {0, 350, 15.0f, "", "", 1, 16.8f},                            // letting go while the shift plays
        {100, 500, 15.1f, "motorcycle/accel3.wav", "", 2, 17.5f},     // back on the throttle
        {100, 800, 17.6f, "", "motorcycle/running.wav", 2, 10016.6f},  // gear 3: cruising
        {0, 700, 17.7f, "motorcycle/decel.wav", "", 1, 18.0f},        // letting go at speed in gear 3
        {0, 300, 17.8f, "", "", 1, 18.0f},                            // coasting, nothing due
        {0, 90, 19.5f, "motorcycle/idle.wav", "", 0, 21.9f},          // at rest: idling
        {0, 0, 22.0f, "motorcycle/idle.wav", "", 0, 24.4f},
    };
    for (const Step& s : ride) {
        SCOPED_TRACE(s.time);
        level.time = s.time;
        Fake().sounds.clear();
        ent->velocity = {s.speed, 0, 0};
        UserCommand cmd = Command(s.forward);
        Player_RideSounds(ent, cmd, ent->velocity, 0);
        if (s.sound[0]) {
            ASSERT_EQ(Fake().sounds.size(), 1u);
            EXPECT_EQ(Fake().sounds[0].channel, 2);
            EXPECT_EQ(Fake().sound_names[static_cast<size_t>(Fake().sounds[0].index - 1)], s.sound);
            EXPECT_EQ(Fake().sounds[0].volume, std::string(s.sound) == "motorcycle/idle.wav" ? 0.5f : 1.0f);
        } else {
            EXPECT_TRUE(Fake().sounds.empty());
        }
        const std::string loop = ent->s.sound ? Fake().sound_names[static_cast<size_t>(ent->s.sound - 1)] : "";
        EXPECT_EQ(loop, s.loop);
        EXPECT_EQ(ent->bikestate, s.state);
        EXPECT_NEAR(ent->biketime, s.next, 0.01f);
    }
}

TEST_F(PlayerThinkTest, EmptyJetPackSwitchesOffThroughItsUse) {
    Edict* ent = EnterBoxRoom();
    Settle(ent);
    ent->flags |= FL_JETPACK;
    ent->client->jetpack_power = 0.15f;
    Fake().sounds.clear();
    RunFrames(1);
    EXPECT_TRUE(ent->flags & FL_JETPACK);
    RunFrames(1);
    EXPECT_FALSE(ent->flags & FL_JETPACK);
    EXPECT_TRUE(Fake().Printed("SOUND TODO: JetPack disabled\n"));
    bool off_sound = false;
    for (const FakeSound& s : Fake().sounds) {
        off_sound |= Fake().sound_names[static_cast<size_t>(s.index - 1)] == "misc/jetpack_off.wav";
    }
    EXPECT_TRUE(off_sound);
}

// ---------------------------------------------------------------------------
// "+activate", at the door between the two door rooms (x -8..8, z 0..96; the
// player starts at -128 0 facing east).

struct ActivateCase {
    int key;
    bool named;        // a targetname that is not a key door's
    bool used;
    bool locked_sound;
};

class ActivateTest : public PlayerThinkTest, public ::testing::WithParamInterface<ActivateCase> {
protected:
    Edict* EnterDoorRooms() {
        Edict* ent = EnterBoxRoom({}, "door_rooms");
        Settle(ent);
        door = FindClass("func_door");
        door->activate_flags = 1;
        door->use = RecordUse;
        return ent;
    }

    void StandAt(Edict* ent, float x, float yaw) {
        ent->s.origin[0] = x;
        g_engine.link_entity(ent);
        Step(ent, Command(0, 0, 0, 0, yaw));
    }

    void Activate(Edict* ent) {
        Fake().sounds.clear();
        Fake().args = {"+activate"};
        exports->client_command(ent);
    }

    bool LockedSound() const {
        for (const FakeSound& s : Fake().sounds) {
            if (Fake().sound_names[static_cast<size_t>(s.index - 1)] == "world/doors/dr_locked.wav") {
                return true;
            }
        }
        return false;
    }

    Edict* door = nullptr;
};

TEST_P(ActivateTest, LookedAtObjectIsUsedByItsKeyRule) {
    const ActivateCase& c = GetParam();
    Edict* ent = EnterDoorRooms();
    door->key = c.key;
    door->targetname = c.named ? "gate" : nullptr;
    StandAt(ent, -60.0f, 0.0f);
    Activate(ent);
    EXPECT_EQ(uses.size(), c.used ? 1u : 0u);
    if (c.used) {
        EXPECT_EQ(uses[0].first, door);
        EXPECT_EQ(uses[0].second, ent);
        EXPECT_EQ(door->key, 0);
        EXPECT_TRUE(door->activate_flags & 2);
    }
    EXPECT_EQ(LockedSound(), c.locked_sound);
}

INSTANTIATE_TEST_SUITE_P(Keys, ActivateTest,
                         ::testing::Values(ActivateCase{0, false, true, false}, ActivateCase{-1, false, false, true},
                                           ActivateCase{-1, true, false, true}, ActivateCase{0, true, false, false},
                                           ActivateCase{3, false, false, true}));

TEST_F(ActivateTest, OnlyWhatIsNearAndInViewIsReached) {
    Edict* ent = EnterDoorRooms();
    Activate(ent);   // 120 units away
    EXPECT_TRUE(uses.empty());
    StandAt(ent, -60.0f, 180.0f);   // near, looking away
    Activate(ent);
    EXPECT_TRUE(uses.empty());
    StandAt(ent, -60.0f, 0.0f);
    Activate(ent);
    EXPECT_EQ(uses.size(), 1u);
}

}  // namespace
