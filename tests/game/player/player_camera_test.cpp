// Cut-scene cameras: speed sequences, movement along the camera's axes, the
// aim at a target, the fade, the field of view, the end of the view and a
// player who joins while a camera runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_intermission.h"
#include "shared/player_state.h"
#include "support/game_fixture.h"

namespace {

// Runs cut-scene cameras by hand in a small world and checks their speed, path and aim, what
// players see through them, and what they get back at the end. A test makes a camera entity with
// Camera, fills in its fields and starts it with Player_CameraBeginPath or Player_CameraBegin.
// Step then advances the level clock itself, without running whole frames, and moves the camera.
// Results are read from the shared level fields and the clients' player state. The fixture spawns
// a world with one start spot first; tests that need another player limit or map restart and spawn
// again.
class CameraTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "10 20 24"}, {"angle", "90"}}));
    }

    // Slots count from 0 here, and entity 0 is the world, so slot 0 is entity 1.
    Edict* Join(int slot) {
        char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    Edict* Camera(const Vector3& origin) {
        Edict* cam = ED_Alloc();
        cam->classname = "misc_cutscene_camera";
        cam->s.origin = origin;
        cam->timestamp = level.time;
        return cam;
    }

    // Advances the level by one step and moves the camera.
    void Step(Edict* cam) {
        // The clock moves before the camera does, and is computed from the frame number so that
        // rounding errors do not add up over many steps.
        level.framenum++;
        level.time = static_cast<float>(level.framenum * 0.1);
        Player_CameraMove(cam);
    }
};

struct SpeedCase {
    float speed, accel, decel, delay, reactdelay;
    std::vector<float> expected;   // the speed factor after each step
};

TEST_F(CameraTest, SpeedRisesAfterTheDelayAndFallsAfterTheMotion) {
    // In the second row the delay of 0.15 passes between steps one and two; then 4 per second adds
    // 0.4 a step, and 1.2 is held at 1. In the third the motion ends at 0.25, so the third step is
    // the first to lose 0.3: 0.7, 0.4, 0.1, then 0 and not -0.2. The first row has a decel of 5
    // and still keeps its speed.
    const SpeedCase cases[] = {
        {0.5f, 0.0f, 5.0f, 0.0f, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},                       // accel 0: kept
        {0.0f, 4.0f, 4.0f, 0.15f, 10.0f, {0.0f, 0.4f, 0.8f, 1.0f, 1.0f}},                // waits, rises, holds at 1
        {1.0f, 2.0f, 3.0f, 0.0f, 0.25f, {1.0f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f, 0.0f}},     // falls, not below 0
    };
    for (const SpeedCase& c : cases) {
        // The level clock runs on from case to case, so the delays have to count from each
        // camera's own start.
        Edict* cam = Camera({0, 0, 0});
        cam->speed = c.speed;
        cam->accel = c.accel;
        cam->decel = c.decel;
        cam->delay = c.delay;
        cam->reactdelay = c.reactdelay;
        Player_CameraBeginPath(cam);
        std::vector<float> seen;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Step(cam);
            // Rounded to three decimals so that the whole list can be compared exactly with the
            // literals.
            seen.push_back(std::round(cam->speed * 1000.0f) / 1000.0f);
        }
        EXPECT_EQ(seen, c.expected) << "accel " << c.accel;
        EXPECT_EQ(level.notice_active, 0);
        EXPECT_FLOAT_EQ(level.camera_active, level.time + 0.1f);
    }
}

TEST_F(CameraTest, PathMovesTurnsAndAimsAndFadesOnce) {
    Edict* player = Join(0);
    Edict* cam = Camera({0, 0, 100});
    cam->speed = 1.0f;
    cam->cameravel = {10, 0, 0};
    cam->cameravelrel = {0, 0, 20};   // up along the camera's own axis
    cam->_color = {0, 30, 0};         // rotate
    cam->cameraangle = {0, 90, 0};
    cam->deadticks = 70;
    cam->duration = 0.3f;
    cam->reactdelay = 1.0f;
    Player_CameraBeginPath(cam);
    EXPECT_FLOAT_EQ(cam->s.angles[1], 90.0f);
    EXPECT_EQ(player->client->ps.move.move_type, PMT_FROZEN);
    EXPECT_FLOAT_EQ(player->client->ps.fov, 70.0f);
    // One step is 0.1 seconds at speed factor 1: the turn of 30 takes the yaw from 90 to 93, the
    // velocity of 10 gives x = 1, and the relative 20 lifts z from 100 to 102.
    Step(cam);
    EXPECT_FLOAT_EQ(cam->s.angles[1], 93.0f);
    EXPECT_NEAR(cam->s.origin[0], 1.0f, 1e-4);
    EXPECT_NEAR(cam->s.origin[2], 102.0f, 1e-4);
    EXPECT_EQ(player->s.origin, cam->s.origin);
    // The movement state holds positions in eighths of a unit: 102 * 8 = 816.
    EXPECT_EQ(player->client->ps.move.origin[2], 816);
    EXPECT_EQ(level.fade_out, 0);
    // Nine steps in all, 0.9 seconds: the fade has to begin before the motion's 1.0 seconds are
    // over.
    for (int i = 0; i < 8; ++i) {
        Step(cam);
    }
    EXPECT_EQ(level.fade_out, 1);
    EXPECT_FLOAT_EQ(level.fade[1], 0.3f);
    EXPECT_FLOAT_EQ(cam->duration, 0.0f);
    const float fade_end = level.fade[0];
    Step(cam);
    EXPECT_FLOAT_EQ(level.fade[0], fade_end);   // started once

    // A target to look at; freed, it is not aimed at; on it, no NaN.
    Edict* target = ED_Alloc();
    target->s.origin = cam->s.origin;
    // Straight along the x axis, so aiming at it means yaw 0.
    target->s.origin[0] += 100.0f;
    cam->target2_ent = target;
    // Stops the turning, so that the aim alone decides the angles.
    cam->_color = {};
    Step(cam);
    EXPECT_NEAR(cam->s.angles[1], 0.0f, 1e-3);
    EXPECT_EQ(level.camera_angles, cam->s.angles);
    ED_Free(target);
    // A value the aim would not produce: if it survives the step, the freed target was ignored
    // although the camera still points to it.
    cam->s.angles[1] = 45.0f;
    Step(cam);
    EXPECT_FLOAT_EQ(cam->s.angles[1], 45.0f);
    Edict* same = ED_Alloc();
    same->s.origin = cam->s.origin;
    cam->target2_ent = same;
    Step(cam);
    for (float a : cam->s.angles) {
        EXPECT_FALSE(std::isnan(a));
    }
}

TEST_F(CameraTest, FieldOfViewIsKeptBelowOneAndCappedAt160) {
    Edict* player = Join(0);
    const std::pair<int, float> cases[] = {{0, 90.0f}, {-5, 90.0f}, {70, 70.0f}, {500, 160.0f}};
    for (const auto& [deadticks, fov] : cases) {
        // Reset for each row, so that a kept value is told apart from one left by the row before.
        player->client->ps.fov = 90.0f;
        Edict* cam = Camera({0, 0, 0});
        cam->deadticks = deadticks;
        Player_CameraBegin(cam);
        EXPECT_FLOAT_EQ(player->client->ps.fov, fov) << deadticks;
    }
}

TEST_F(CameraTest, EndRestoresThePlayerAndRebuildsTheViewWeapon) {
    Edict* player = Join(0);
    // Taken before any camera runs; each round of the loop must bring the player back here, since
    // the next camera starts from there.
    const Vector3 start = player->s.origin;
    GameClient* client = player->client;
    struct WeaponCase {
        const char* weapon;
        int parts;
        const char* part1;
    };
    const WeaponCase cases[] = {
        {"Shotgun", 3, "models/weapons/shotgun/shell.mdx"},
        {"Tommygun", 1, nullptr},
        {"Bazooka", 4, "models/weapons/v_rocket_launcher/shell_a.mdx"},
    };
    for (const WeaponCase& c : cases) {
        client->pers.weapon = Item_FindByName(c.weapon);
        ASSERT_NE(client->pers.weapon, nullptr);
        Edict* cam = Camera({500, 0, 300});
        cam->deadticks = 60;
        Player_CameraBegin(cam);
        EXPECT_EQ(player->s.origin, cam->s.origin);
        Player_CameraEnd();
        EXPECT_FLOAT_EQ(client->ps.fov, 90.0f);
        EXPECT_EQ(player->s.origin, start);
        EXPECT_EQ(client->ps.move.origin[0], static_cast<int16_t>(start[0] * 8));
        EXPECT_EQ(level.camera_active, 0.0f);
        EXPECT_EQ(level.notice_countdown, 5);
        EXPECT_EQ(client->ps.unsent, c.parts) << c.weapon;
        if (c.part1) {
            // Model indices start at 1, the list of names at 0.
            EXPECT_EQ(Fake().models[client->ps.weapon_parts[1].model_index - 1], c.part1);
        }
    }
    client->pers.pistol_mods = 4;
    client->pers.weapon = Item_FindByName("Pistol");
    // No camera was begun since the last end, yet the view weapon is still rebuilt, now with the
    // model that the pistol's mods select.
    Player_CameraEnd();
    EXPECT_EQ(Fake().models[client->ps.weapon_model - 1], "models/weapons/v_colt/magnum.mdx");
}

TEST_F(CameraTest, ALateJoinerSeesTheCameraWithTheOwnFieldOfView) {
    Restart({{"maxclients", "1"}});
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "10 20 24"}}));
    Edict* cam = Camera({64, 0, 200});
    cam->deadticks = 50;
    Player_CameraBegin(cam);   // nobody in the level yet: entity 1 is skipped
    char info[MAX_INFO_STRING] = "\\name\\late\\skin\\male_thug/001 002 003\\fov\\100";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    EXPECT_EQ(player->s.origin, (Vector3{64, 0, 200}));
    EXPECT_EQ(player->client->ps.move.move_type, PMT_FROZEN);
    // The player asked for 100 in his info; all that is required is that the camera's 50 is not
    // forced on him.
    EXPECT_NE(player->client->ps.fov, 50.0f);
    Player_CameraEnd();   // the saved position is the world origin: no crash
}

TEST_F(CameraTest, APawnShopMapFreezesAtTheCameraOrigin) {
    Restart({{"maxclients", "1"}});
    // No camera entity is made here; the map name is what brings about the freeze.
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "10 20 24"}}), "pawn_shop");
    Edict* player = Join(0);
    EXPECT_EQ(player->client->ps.move.move_type, PMT_FROZEN);
    EXPECT_NE(level.freeze_time, 0.0f);
    EXPECT_EQ(player->s.origin[0], 10.0f);   // the body stays at its spot
}

}  // namespace
