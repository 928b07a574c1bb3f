// Cut-scene chains: shot lengths (defaults, rounding, bad waits), the order
// of shots and the end of the view, once per level, exact-case camera names,
// the precache list, the shot's line and speaker, and a save in the middle
// of a chain that reloads and runs on alike.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/level/save.h"
#include "game/world/world_cameras.h"
#include "support/fake_engine.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

class CutSceneTest : public GameTest {
protected:
    // The directory is made by the save test alone. The check for an empty path keeps the other
    // tests from calling remove_all on a path that was never set.
    void TearDown() override {
        GameTest::TearDown();
        if (!base.empty()) {
            std::filesystem::remove_all(base);
        }
    }

    // A usable starter "go" on the cameras of `cameras` (entity blocks).
    void Level(const std::string& cameras, const std::vector<std::pair<std::string, std::string>>& starter = {}) {
        // Works on a copy of the caller's keys and adds the name "go". The target cam1 is added
        // only when the caller gave none, so a test can point the starter elsewhere.
        auto keys = starter;
        keys.push_back({"targetname", "go"});
        bool has_target = false;
        for (const auto& k : keys) {
            has_target = has_target || k.first == "target";
        }
        if (!has_target) {
            keys.push_back({"target", "cam1"});
        }
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "10 20 24"}}) +
              EntityBlock("misc_use_cutscene", keys) + cameras);
    }

    // Brings a real client into slot 1 through connect and then begin, in the order the game
    // expects. Tests that check the frozen view or the restored position need it.
    Edict* Join() {
        // A writable array and not a string literal, because connect takes a buffer of the full
        // info string size.
        char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        return Ent(1);
    }

    Edict* Starter() { return FindClass("misc_use_cutscene"); }
    Edict* Named(const char* name) {
        // Passing the last hit back to FindClass goes on from there, so all cameras are looked at.
        // The name compare is case-sensitive, and null means that no camera has the name.
        for (Edict* e = nullptr; (e = FindClass("misc_cutscene_camera", e));) {
            if (e->targetname && std::string(e->targetname) == name) {
                return e;
            }
        }
        return nullptr;
    }
    // Calls the use callback directly, without another entity or an activator, so a cut scene can
    // start with no player in the game.
    void Start() { Starter()->use(Starter(), nullptr, nullptr); }

    // Frames from now until `done` holds (at most `limit`).
    template <typename Done>
    int FramesUntil(Done done, int limit = 400) {
        // The condition is looked at after each frame, so the smallest result is 1. Minus one
        // means that the limit ran out, which callers catch by asking for a result above 0.
        for (int n = 1; n <= limit; ++n) {
            RunFrames(1);
            if (done()) {
                return n;
            }
        }
        return -1;
    }

    std::filesystem::path base;
};

// Writes one camera block. A null next camera makes it the end of the chain, and a null wait
// leaves the key out, so the default shot length applies.
std::string Cam(const char* name, const char* next, const char* wait, const char* origin = "100 0 40") {
    std::vector<std::pair<std::string, std::string>> keys = {{"targetname", name}, {"origin", origin}};
    if (next) {
        keys.push_back({"target", next});
    }
    if (wait) {
        keys.push_back({"wait", wait});
    }
    return EntityBlock("misc_cutscene_camera", keys);
}

// At ten ticks a second, 1.5 s gives 15, 0.25 s gives 2.5 rounded to 3, and 0.04 s gives 0. A wait
// of 0 or one that is not a number takes the default, and a huge one stops at a million ticks, so
// it cannot overflow the count.
TEST(CutSceneShots, TicksForAWait) {
    const struct {
        float wait;
        int default_ticks;
        int ticks;
    } cases[] = {
        {0.0f, CAMERA_FIRST_SHOT_TICKS, 25}, {0.0f, CAMERA_LATER_SHOT_TICKS, 50}, {1.5f, 50, 15},
        {0.25f, 50, 3},   // not a whole tick: rounded, so the count reaches 0
        {0.04f, 50, 0},   {-1.0f, 25, 0},   // never below 0
        {-0.07f, 25, 0},  {NAN, 25, 25},    {1e30f, 25, 1000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Camera_ShotTicks(c.wait, c.default_ticks), c.ticks) << c.wait;
    }
}

// Runs a two-camera chain from the start to the end of the view, with both waits left out, so the
// first shot and the later one each use their own default.
TEST_F(CutSceneTest, DefaultShotsHoldTwoAndAHalfThenFiveSecondsAndTheViewComesBack) {
    Level(Cam("cam1", "cam2", nullptr) + Cam("cam2", nullptr, nullptr, "300 0 40"));
    Edict* player = Join();
    const Vector3 before = player->s.origin;
    Start();
    Edict* starter = Starter();
    EXPECT_EQ(starter->target_ent, Named("cam1"));
    EXPECT_NE(level.camera_active, 0.0f);
    EXPECT_EQ(player->client->ps.move.move_type, PMT_FROZEN);
    // 25 ticks held, the next tick moves on; then 50 ticks and the end.
    EXPECT_EQ(FramesUntil([&] { return starter->target_ent == Named("cam2"); }), 26);
    EXPECT_EQ(FramesUntil([&] { return starter->think == nullptr; }), 51);
    EXPECT_EQ(level.camera_active, 0.0f);
    // The player gets the old position back, so a cut scene must not leave them standing where a
    // camera was.
    EXPECT_EQ(player->s.origin[0], before[0]);
    EXPECT_EQ(player->s.origin[1], before[1]);
    // The cameras stand where they started (8 in from the key without an
    // eye point), ready for another run.
    EXPECT_FLOAT_EQ(Named("cam2")->s.origin[0], 308.0f);
}

// The players stay frozen until the chain ends, so a wait that the countdown could step past
// without meeting 0 would hold them for good.
TEST_F(CutSceneTest, BadWaitsNeverFreezeThePlayers) {
    for (const char* wait : {"-3", "0.25", "0.04"}) {
        SCOPED_TRACE(wait);
        Level(Cam("cam1", "cam2", wait) + Cam("cam2", nullptr, wait));
        Join();
        Start();
        const int frames = FramesUntil([&] { return Starter()->think == nullptr; });
        EXPECT_GT(frames, 0) << "the chain ends";
        // The longest case is 0.25: 3 ticks and one to move on make 4 frames a shot, or 8 for
        // both. The other two waits give 0 ticks and end in about 2 frames.
        EXPECT_LE(frames, 10);
        EXPECT_EQ(level.camera_active, 0.0f);
    }
}

TEST_F(CutSceneTest, OncePerLevelAndCamerasFoundOnlyByExactName) {
    Level(Cam("cam1", nullptr, "1"));
    Join();
    Start();
    ASSERT_GT(FramesUntil([&] { return Starter()->think == nullptr; }), 0);
    // The starter's count is its supply of runs. It has reached 0, so the second start below must
    // leave think empty and the view with the player.
    EXPECT_EQ(Starter()->count, 0);
    Start();   // used up
    EXPECT_EQ(Starter()->think, nullptr);
    EXPECT_EQ(level.camera_active, 0.0f);

    // The starter's target is still cam1, and this camera differs from it in one capital letter
    // alone. The lookup must fail, and no view may be taken.
    Level(Cam("Cam1", nullptr, "1"));
    Join();
    Start();
    EXPECT_EQ(Starter()->count, 0) << "the try is spent";
    EXPECT_EQ(Starter()->think, nullptr);
    EXPECT_EQ(level.camera_active, 0.0f);
}

TEST_F(CutSceneTest, TouchStartsATriggerWithoutTargetnameOnce) {
    // Without a targetname nothing can fire this trigger, so it gets a touch callback and no use
    // callback, the other way in from the starters above.
    Spawn(WORLD_BLOCK + EntityBlock("misc_cutscene_trigger", {{"target", "cam1"}, {"model", "*1"}}) +
          Cam("cam1", nullptr, "1"));
    Edict* trigger = FindClass("misc_cutscene_trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->use, nullptr);
    ASSERT_EQ(trigger->touch, Camera_StarterTouch);
    EXPECT_EQ(trigger->solid, SOLID_TRIGGER);
    EXPECT_TRUE(trigger->server_flags & SERVER_FLAG_NOT_SENT);
    // The world does the touching, which shows that the start does not ask for a player.
    trigger->touch(trigger, Ent(0), nullptr, nullptr);
    EXPECT_EQ(trigger->target_ent, Named("cam1"));
    ASSERT_GT(FramesUntil([&] { return trigger->think == nullptr; }), 0);
    // The first run has ended, but the touch has been spent along with it, so touching again must
    // not set a think.
    trigger->touch(trigger, Ent(0), nullptr, nullptr);
    EXPECT_EQ(trigger->think, nullptr);
}

TEST_F(CutSceneTest, CameraSpawnPlacesTheEyeAndDefaultsTheView) {
    Spawn(WORLD_BLOCK +
          EntityBlock("misc_cutscene_camera", {{"targetname", "a"}, {"cameraorigin", "1 2 100"}, {"angle", "90"}}) +
          EntityBlock("misc_cutscene_camera", {{"targetname", "b"}, {"origin", "10 10 10"}, {"deadticks", "70"}}));
    Edict* a = Named("a");
    Edict* b = Named("b");
    // The eye point's height 100 becomes an origin at 100 - 40 = 60, so the camera entity stands
    // 40 units below its eye.
    EXPECT_FLOAT_EQ(a->s.origin[2], 60.0f);
    EXPECT_FLOAT_EQ(a->s.angles[1], 0.0f);
    // Camera a gives no deadticks and gets 90, while b's own value of 70 is kept.
    EXPECT_EQ(a->deadticks, 90);
    // Without an eye point the origin key is used, moved 8 units: 10 + 8 = 18.
    EXPECT_FLOAT_EQ(b->s.origin[0], 18.0f);
    EXPECT_EQ(b->deadticks, 70);
    EXPECT_TRUE(a->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_EQ(a->solid, SOLID_NOT);
}

TEST_F(CutSceneTest, PrecacheListRegistersByEndingAndRefusesBadNames) {
    SpawnWorld();
    // Empties the lists that the world's own spawn has filled, so the exact comparisons below see
    // nothing but what this call registers.
    Fake().models.clear();
    Fake().sound_names.clear();
    // The double space must not produce an empty name, and the .txt entry is passed over without
    // an error. The other three go to the sound, model and image lists by their endings.
    Camera_Precache("actors/a/hello.wav  models/b/tris.md2 pics/c.pcx other.txt");
    EXPECT_EQ(Fake().sound_names, std::vector<std::string>{"actors/a/hello.wav"});
    EXPECT_EQ(Fake().models, std::vector<std::string>{"models/b/tris.md2"});
    // The image list was not cleared, so only its last entry is compared.
    EXPECT_EQ(Fake().images.back(), "pics/c.pcx");
    // A bad entry is refused wherever it stands in the list: the second string begins with a good
    // name and must still raise the error.
    for (const std::string& bad : {std::string("abcd"), std::string("ok.wav abc"), std::string(64, 'x')}) {
        EXPECT_THROW(Camera_Precache(bad), GameErrorRaised) << bad;
    }
    // The starter's name key feeds the same list while the map spawns, so a bad second entry there
    // stops the level from loading.
    EXPECT_THROW(Spawn(WORLD_BLOCK + EntityBlock("misc_use_cutscene", {{"name", "a.md2 b.md"}})), GameErrorRaised);
}

TEST_F(CutSceneTest, ShotLineFromTheCameraOrItsSpeakerAndScriptsOnlyForAPlayer) {
    Restart({{"developer", "0"}});   // the missing speaker is told without developer
    // The first camera speaks its own line. The second names a speaker who is not in the level, so
    // its line must be dropped and reported.
    Level(EntityBlock("misc_cutscene_camera", {{"targetname", "cam1"}, {"target", "cam2"}, {"wait", "0.5"},
                                               {"name", "world/line_one.wav"}, {"scriptname", "talk"}}) +
              EntityBlock("misc_cutscene_camera", {{"targetname", "cam2"}, {"wait", "0.5"},
                                                   {"name", "world/line_two.wav"}, {"sight_target", "Nobody"}}),
          {{"scriptname", "after"}, {"duration", "7"}});
    EXPECT_FLOAT_EQ(level.fade[1], 60.0f) << "a starter with a duration starts the display at 60 s";
    // Forgets the sounds made while the level spawned, so the counts below cover the cut scene
    // alone.
    Fake().sounds.clear();
    Start();   // nobody in slot 1: the scripts are skipped
    // Starting the scene replaces the 60 with the starter's own duration of 7, and the entry
    // beside it holds the time at which those 7 seconds are over.
    EXPECT_FLOAT_EQ(level.fade[1], 7.0f);
    EXPECT_FLOAT_EQ(level.fade[0], level.time + 7.0f);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].ent, Named("cam1"));
    EXPECT_EQ(Fake().sounds[0].attenuation, 0.0f);
    // Sound indices count from 1, like those of models, so 1 is taken off to find the name in the
    // list.
    EXPECT_EQ(Fake().sound_names[Fake().sounds[0].index - 1], "world/line_one.wav");
    ASSERT_GT(FramesUntil([&] { return Starter()->target_ent == Named("cam2"); }), 0);
    EXPECT_EQ(Fake().sounds.size(), 1u) << "an absent speaker says nothing";
    EXPECT_TRUE(Fake().Printed("EP_GetCharacter: couldn't find Nobody\n")) << Fake().DevText();
    EXPECT_GT(FramesUntil([&] { return Starter()->think == nullptr; }), 0);
}

TEST_F(CutSceneTest, SaveInTheMiddleOfAChainReloadsAndRunsOnAlike) {
    base = TextFixture_NewBase("cutscene_save");
    // The first shot is short and still. The second moves by velocity and acceleration, so the
    // save has to carry motion as well as the place in the chain.
    Level(Cam("cam1", "cam2", "1") +
          EntityBlock("misc_cutscene_camera",
                      {{"targetname", "cam2"}, {"cameravel", "40 0 0"}, {"accel", "3"}, {"reactdelay", "9"}}));
    Join();
    Start();
    // The first shot takes 10 ticks and one to move on, so 15 frames end about 4 frames into the
    // second.
    RunFrames(15);   // into the moving second shot
    Edict* starter = Starter();
    ASSERT_EQ(starter->target_ent, Named("cam2"));
    const std::string path = (base / "cut.sav").string();
    Save_WriteLevel(path.c_str());
    const float saved_time = level.time;
    struct Step {
        float wait, x, camera_active;
        // Compares the floats exactly: after a load the run has to be the same, not merely close.
        bool operator==(const Step&) const = default;
    };
    // Looks the starter and camera up again on each frame, so the same code serves before and
    // after the load. Its 60 frames outlast what is left of the second shot, about 47, so the end
    // of the chain is recorded too.
    auto run = [&] {
        std::vector<Step> steps;
        for (int i = 0; i < 60; ++i) {
            RunFrames(1);
            const Edict* cam = Named("cam2");
            steps.push_back({Starter()->wait, cam->s.origin[0], level.camera_active});
        }
        return steps;
    };
    // Goes on from the save without loading to get the reference run. This moves level.time ahead,
    // so the later check against the saved time shows that the load really went back.
    const std::vector<Step> straight_on = run();
    EXPECT_EQ(Starter()->think, nullptr) << "the chain ended";
    exports->read_level(path.c_str());
    EXPECT_EQ(level.time, saved_time);
    // The callback and the current camera must both be back, or the chain would stand still or
    // start over at the first shot.
    EXPECT_EQ(Starter()->think, Camera_StarterThink);
    EXPECT_EQ(Starter()->target_ent, Named("cam2"));
    const std::vector<Step> reloaded = run();
    EXPECT_TRUE(reloaded == straight_on);
}

}  // namespace
