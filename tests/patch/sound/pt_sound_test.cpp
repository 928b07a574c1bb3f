// The library's sound extensions bound to the engine's sound system, heard
// through the capture device: per-model player sounds (each test sound its
// own tone), the model-sound table's growth and cap, the loader thread's
// ring (the 32nd start dropped, a delayed start keeping its time, stop and
// shut-down waiting for it), door sounds from the door's nearest edge, and
// the exact 8-bit painter.
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

#include "engine/client/entities/cl_ents.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/core/patch_variables.h"
#include "patch/sound/pt_sound.h"
#include "patch/sound/sound_testing.h"
#include "tests/engine/client/sound/snd_test_env.h"
#include "engine/client/cl_main.h"

namespace {

namespace fs = std::filesystem;
using sndenv::Frame;
using sndenv::SoundTest;

double Power(const std::vector<Frame>& frames, int from, int count, double freq) {
    const double k = 2 * std::cos(2 * std::numbers::pi * freq / 22050);
    double s1 = 0, s2 = 0;
    for (int i = from; i < from + count && i < int(frames.size()); ++i) {
        const double s = frames[size_t(i)].left + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

class PtSoundTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        Patch_ModelSoundsReset();
        Patch_SoundHoldLoader(false);
        // The cases share the process: the variables they change start afresh.
        Cvar_SetForced("s_models", "1");
        Cvar_SetForced("s_async", "1");
        clenv::Developer(false);
    }
    void TearDown() override {
        Patch_SoundHoldLoader(false);
        SoundTest::TearDown();
        engine_patch_record = saved_;
    }
    // Sounds written by bvsnd under a folder of the game (not only sound/).
    void WriteUnder(const std::string& folder, const std::string& lines) {
        const fs::path tool = fs::path(BV_BINARY_DIR) / "bin/bvsnd";
        ASSERT_TRUE(fs::exists(tool)) << tool;
        std::ofstream(dir / "more.txt") << lines;
        fs::create_directories(dir / folder);
        const std::string cmd = tool.string() + " " + (dir / "more.txt").string() + " " + (dir / folder).string();
        ASSERT_EQ(system(cmd.c_str()), 0) << lines;
    }
    static void Model(int entity, const char* model) {
        snprintf(cl.config_strings[CONFIG_PLAYERSKINS + entity - 1], CONFIGSTRING_SIZE, "p%d\\%s/skin", entity,
                 model);
    }
    // Waits (generously) until the loader took everything queued.
    static void WaitLoader() { Patch_SoundWaitLoads(0); }

    // A sound's record without its data (registering outside a level loads it).
    static Sfx* Unloaded(const std::string& name) {
        Sfx* sfx = S_FindName(name.c_str(), 1);
        EXPECT_NE(sfx, nullptr) << name;
        return sfx;
    }

    PatchRecord saved_{};
};

// Names as the table resolves them: the model's own file, its "_1" variant,
// the engine's male/female folders, and the names it leaves to the engine.
TEST_F(PtSoundTest, ModelSoundNames) {
    WriteUnder("players/male_thug", "pain25_1.wav len=0.1 tone=500");
    WriteUnder("players/thug", "jump1.wav len=0.1 tone=500\npain50_3.wav len=0.1 tone=500");
    Start();
    struct Case {
        const char* model;
        const char* sound;
        const char* resolved;   // null: the engine's own rule
    };
    const std::string long_name(60, 'a');
    const Case cases[] = {
        {"male_thug", "*pain25_1.wav", "#players/male_thug/pain25_1.wav"},
        {"male_thug", "*pain25_2.wav", "#players/male_thug/pain25_1.wav"},   // "_1" stands in
        {"male_thug", "*pain25_9.wav", "#players/male_thug/pain25_1.wav"},
        {"thug", "*pain50_3.wav", "#players/thug/pain50_3.wav"},
        {"thug", "*pain50_2.wav", "actors/player/male/pain50_2.wav"},      // no "_1" file either
        {"thug", "*jump1.wav", "#players/thug/jump1.wav"},
        {"nosounds", "*death1.wav", "actors/player/male/death1.wav"},
        {"female_a", "*death1.wav", "actors/player/female/death1.wav"},
        {"../thug", "*jump1.wav", nullptr},                                 // not a plain folder
        {"th ug", "*jump1.wav", nullptr},
        {"", "*jump1.wav", nullptr},
        {"thug", "*../jump1.wav", nullptr},
        {long_name.c_str(), "*jump1.wav", nullptr},                         // key past 63 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.sound);
        char out[64] = "";
        const int took = engine_patch_record.sound.hooks.player_sound(c.model, c.sound, out, int(sizeof out));
        EXPECT_EQ(took, c.resolved ? 1 : 0);
        if (c.resolved) {
            EXPECT_STREQ(out, c.resolved);
        }
    }
    // The same key again comes from the table (case counts).
    const int before = Patch_ModelSoundCount();
    char out[64];
    engine_patch_record.sound.hooks.player_sound("male_thug", "*pain25_2.wav", out, int(sizeof out));
    EXPECT_EQ(Patch_ModelSoundCount(), before);
    engine_patch_record.sound.hooks.player_sound("Male_thug", "*pain25_2.wav", out, int(sizeof out));
    EXPECT_EQ(Patch_ModelSoundCount(), before + 1);
    // s_models 0: the engine's rule for everyone.
    Cvar_SetForced("s_models", "0");
    EXPECT_EQ(engine_patch_record.sound.hooks.player_sound("male_thug", "*pain25_1.wav", out, int(sizeof out)), 0);
}

// The table doubles up to its cap; past it names still resolve, uncached; a
// registration empties it and keeps its storage.
TEST_F(PtSoundTest, ModelSoundTableGrowsToItsCap) {
    Start();
    char out[64];
    for (int i = 0; i < PT_MODEL_SOUND_CAP + 40; ++i) {
        const std::string sound = "*s" + std::to_string(i) + ".wav";
        ASSERT_EQ(Patch_ModelSound("thug", sound.c_str(), out, int(sizeof out)), 1);
        ASSERT_EQ(std::string(out), "actors/player/male/" + sound.substr(1));
        const int capacity = Patch_ModelSoundCapacity();
        ASSERT_TRUE(capacity >= 16 && (capacity & (capacity - 1)) == 0) << capacity;
    }
    EXPECT_EQ(Patch_ModelSoundCount(), PT_MODEL_SOUND_CAP);
    EXPECT_EQ(Patch_ModelSoundCapacity(), PT_MODEL_SOUND_CAP);
    S_OpenRegistration();
    EXPECT_EQ(Patch_ModelSoundCount(), 0);
    EXPECT_EQ(Patch_ModelSoundCapacity(), PT_MODEL_SOUND_CAP);
    S_CloseRegistration();
}

// Each player hears with its own model's sounds: the thug's "_1" tone for a
// "_2" request, the engine's male tone for a model without sounds. Loaded on
// the worker, started by the next listener updates.
TEST_F(PtSoundTest, PlayersSoundWithTheirModelsTones) {
    WriteUnder("players/male_thug", "pain25_1.wav len=0.4 tone=700 amp=0.5");
    WriteSounds("actors/player/male/pain25_1.wav len=0.4 tone=1900 amp=0.5");
    struct Case {
        int entity;
        const char* sound;
        double tone, other;
    };
    const Case cases[] = {{1, "*pain25_2.wav", 700, 1900}, {2, "*pain25_1.wav", 1900, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        Start();
        Model(1, "male_thug");
        Model(2, "plain");
        Sfx* placeholder = S_RegisterSfx(c.sound);
        ASSERT_NE(placeholder, nullptr);
        S_QueueSound(nullptr, c.entity, 0, placeholder, 1, 0, 0);
        WaitLoader();
        Run(600);
        const std::vector<Frame> frames = Captured();
        const int first = FirstNonZero(frames);
        ASSERT_GE(first, 0) << clenv::console;
        EXPECT_GT(Power(frames, first, 4096, c.tone), 100 * Power(frames, first, 4096, c.other));
    }
}

// With the worker held, 31 new sounds wait in the ring and the 32nd is
// dropped with its message; released, the 31 load and play.
TEST_F(PtSoundTest, TheThirtySecondQueuedSoundIsDropped) {
    std::string lines;
    for (int i = 0; i < 32; ++i) lines += "q" + std::to_string(i) + ".wav len=1 dc=1000\n";
    WriteSounds(lines);
    clenv::Developer(true);
    Start();
    Patch_SoundHoldLoader(true);
    std::vector<Sfx*> sounds;
    for (int i = 0; i < 32; ++i) sounds.push_back(Unloaded("q" + std::to_string(i) + ".wav"));
    for (Sfx* sfx : sounds) ASSERT_EQ(sfx->cache, nullptr);
    clenv::console.clear();
    for (int i = 0; i < 32; ++i) S_QueueSound(nullptr, 5 + i, 1, sounds[size_t(i)], 1, 0, 0);
    EXPECT_TRUE(clenv::Has(clenv::console, "AsyncSound dropped: q31.wav")) << clenv::console;
    EXPECT_FALSE(clenv::Has(clenv::console, "AsyncSound dropped: q30.wav"));
    Patch_SoundHoldLoader(false);
    WaitLoader();
    S_UpdateListener(origin_, Vector3{1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, 1});
    int playing = 0;
    for (const SoundChannel& ch : snd.channels) playing += ch.sfx ? 1 : 0;
    for (const PendingSound* ps = snd.pending_list.next; ps != &snd.pending_list; ps = ps->next) playing++;
    EXPECT_EQ(playing, 31);
    EXPECT_EQ(sounds[31]->cache, nullptr);   // the dropped one was never loaded
}

// A start asked 0.5 s ahead keeps that time although its data came 0.3 s late.
TEST_F(PtSoundTest, ADelayedStartKeepsItsTime) {
    WriteSounds("late.wav len=0.2 dc=8000");
    Start();
    Run(200);
    Patch_SoundHoldLoader(true);
    Sfx* sfx = Unloaded("late.wav");
    const int asked = snd.painted;
    S_QueueSound(nullptr, 5, 1, sfx, 1, 0, 0.5f);
    Run(300);
    Patch_SoundHoldLoader(false);
    WaitLoader();
    Run(900);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, asked + 11025, 0.08 * 22050) << "asked at " << asked;
}

// Stop and shut-down wait for the worker and drop what it had not loaded.
TEST_F(PtSoundTest, StopDropsTheQueueAndWaits) {
    WriteSounds("a.wav len=0.1 dc=1000\nb.wav len=0.1 dc=1000");
    Start();
    Patch_SoundHoldLoader(true);
    Sfx* a = Unloaded("a.wav");
    Sfx* b = Unloaded("b.wav");
    S_QueueSound(nullptr, 5, 1, a, 1, 0, 0);
    S_QueueSound(nullptr, 6, 1, b, 1, 0, 0);
    S_StopAllSounds();
    EXPECT_EQ(a->cache, nullptr);
    EXPECT_EQ(b->cache, nullptr);
    Patch_SoundHoldLoader(false);
    Run(100);
    for (const SoundChannel& ch : snd.channels) EXPECT_EQ(ch.sfx, nullptr);
    // Not in a level, or with s_async 0, the engine loads at once.
    Cvar_SetForced("s_async", "0");
    S_QueueSound(nullptr, 5, 1, a, 1, 0, 0);
    EXPECT_NE(a->cache, nullptr);
    Cvar_SetForced("s_async", "1");
    cls.state = CONN_CONNECTED;
    S_QueueSound(nullptr, 5, 1, b, 1, 0, 0);
    EXPECT_NE(b->cache, nullptr);
}

// A door's sound comes from the point of its box nearest to the listener,
// and a fixed-origin start by the door follows it.
TEST_F(PtSoundTest, DoorSoundsFromItsNearestEdge) {
    WriteSounds("door.wav len=0.5 dc=8000");
    Start();
    static InlineModel door{};
    door.mins = {200, -400, 0};
    door.maxs = {216, -100, 120};
    cl.frame.server_frame = 40;
    cl.model_clip[3] = &door;
    ClientEntity& ce = cl_entities[9];
    ce.server_frame_seen = 40;
    ce.current.solid = 31;
    ce.current.model_index = 3;
    ce.lerp_origin = {0, 0, 0};
    Listener({0, 0, 60});
    snd.listener_origin = {0, 0, 60};
    float origin[3] = {};
    engine_patch_record.sound.hooks.entity_origin(9, origin);
    EXPECT_EQ(origin[0], 200);
    EXPECT_EQ(origin[1], -100);
    EXPECT_EQ(origin[2], 60);
    EXPECT_EQ(engine_patch_record.sound.hooks.follow_entity(9), 1);
    EXPECT_EQ(engine_patch_record.sound.hooks.follow_entity(8), 0);   // not in the frame

    // Heard on the right (the listener's right is -y), at the edge's level.
    const Vector3 fixed{208, -250, 60};
    S_QueueSound(&fixed, 9, 1, Sound("door.wav"), 1, 1, 0);
    Run(100);
    const SoundChannel* ch = nullptr;
    for (const SoundChannel& c : snd.channels)
        if (c.entity == 9) ch = &c;
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->fixed_origin, 0);
    int left = 0, right = 0;
    S_StereoVolumes(Vector3{200, -100, 60}, ch->master_volume, ch->distance_multiplier, &left, &right);
    EXPECT_EQ(ch->left_volume, left);
    EXPECT_EQ(ch->right_volume, right);
    EXPECT_GT(right, left);
}

// 8-bit channels: every sample at the channel's exact left and right
// volumes (the engine's table keeps only 32 steps of them).
TEST_F(PtSoundTest, EightBitChannelsPaintExactVolumes) {
    WriteSounds("e8.wav bits=8 len=0.5 dc=64");
    Start();
    const Vector3 at{300, -500, 0};   // off to the right: two different volumes
    S_QueueSound(&at, 5, 1, Sound("e8.wav"), 1, 1, 0);
    Run(30);
    const SoundChannel* ch = nullptr;
    for (const SoundChannel& c : snd.channels)
        if (c.entity == 5) ch = &c;
    ASSERT_NE(ch, nullptr);
    const int left = ch->left_volume, right = ch->right_volume;
    ASSERT_NE(left % 8, 0) << "a volume between the table's steps shows the difference";
    ASSERT_NE(left, right);
    Run(300);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    const int mix = int(0.7f * 256);
    const Frame& f = frames[size_t(first + 2000)];
    EXPECT_EQ(f.left, (64 * left * mix) >> 8);
    EXPECT_EQ(f.right, (64 * right * mix) >> 8);
}

}  // namespace
