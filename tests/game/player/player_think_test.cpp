// The player's think on a real map with the shared player movement: user
// commands move the body, land it on floors and heads, touch triggers and
// whatever the move ran into, push props, latch buttons, and use things
// with "+activate"; frozen and dead players do not walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The shared movement is the engine's; the game tests link it directly so
// the game calls the very routine the server hands it.
#include "engine/foundation/pmove.cpp"

#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "support/world_fixture.h"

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
    Step(ent, Command(0, 0, 200));
    EXPECT_GT(ent->s.origin[2], STAND_Z);
    EXPECT_EQ(ent->groundentity, nullptr);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].channel, 2);
    const std::string name = Fake().sound_names[static_cast<size_t>(Fake().sounds[0].index - 1)];
    EXPECT_TRUE(name == "*jump1.wav" || name == "*jump2.wav" || name == "*jump3.wav") << name;
    Step(ent, Command(0, 0, 200));   // already in the air: no second sound
    EXPECT_EQ(Fake().sounds.size(), 1u);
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
