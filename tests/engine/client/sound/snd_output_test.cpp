// The output layer over a device whose paths the test fails or holds busy:
// the fallback from the ring to the block queue, the worked-last-time flags,
// the Retry/Cancel answer, and the block queue's limits.
#include "tests/engine/client/sound/snd_test_env.h"
#include "engine/client/sound/sound_testing.h"
#include "engine/client/video/vid.h"

namespace {

using sndenv::SoundTest;

SND_OPEN g_ring_result = SND_OPEN_OK;
SND_OPEN g_queue_result = SND_OPEN_OK;
int g_ring_opens = 0, g_queue_opens = 0, g_boxes = 0;
SND_BOX g_box_answer = SND_BOX_CANCEL;

SND_OPEN Ring(int speed, uint8_t* ring, int bytes) {
    ++g_ring_opens;
    if (g_ring_result != SND_OPEN_OK) return g_ring_result;
    return SndDev_Null().open_ring(speed, ring, bytes);
}
SND_OPEN Queue(int speed) {
    ++g_queue_opens;
    if (g_queue_result != SND_OPEN_OK) return g_queue_result;
    return SndDev_Null().open_queue(speed);
}
SND_BOX Box(const char*, const char*) {
    ++g_boxes;
    // Retry once, then the answer the test chose.
    if (g_boxes == 1) return SND_BOX_RETRY;
    return g_box_answer;
}

class SoundOutputTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        setenv("BRAMVEL_SOUND", "null", 1);
        S_Startup();   // the variables
        S_StopSystem();
        Snd_ResetOutputFlags();
    }
    // The null device with the test's faults in its open slots.
    static void UseFaultyDevice(SND_OPEN ring, SND_OPEN queue) {
        g_ring_result = ring;
        g_queue_result = queue;
        g_ring_opens = g_queue_opens = g_boxes = 0;
        const char* error = nullptr;
        SndDev_Select(true, &error);
        SndDevice& d = SndDev_Current();
        d.open_ring = Ring;
        d.open_queue = Queue;
        d.busy_box = Box;
        clenv::console.clear();
    }
};

TEST_F(SoundOutputTest, FallbackOrderAndFlags) {
    struct Step {
        SND_OPEN ring, queue;
        const char* wavonly;
        int ring_opens, queue_opens;   // tries in this start
        int running;
        const char* message;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"ring works", {{SND_OPEN_OK, SND_OPEN_OK, "0", 1, 0, 1, "dsound init succeeded"}}},
        {"ring fails, queue works, then only the queue",
         {{SND_OPEN_FAILED, SND_OPEN_OK, "0", 1, 1, 1, "Wave sound init succeeded"},
          {SND_OPEN_OK, SND_OPEN_OK, "0", 0, 1, 1, "Initializing wave sound"}}},
        {"both fail, then neither is tried",
         {{SND_OPEN_FAILED, SND_OPEN_FAILED, "0", 1, 1, 0, "Wave sound init failed"},
          {SND_OPEN_OK, SND_OPEN_OK, "0", 0, 0, 0, ""}}},
        {"busy without a window is cancelled and skips the queue",
         {{SND_OPEN_BUSY, SND_OPEN_OK, "0", 1, 0, 0, "failed, hardware already in use"}}},
        {"wave only", {{SND_OPEN_OK, SND_OPEN_OK, "1", 0, 1, 1, "Wave sound init succeeded"}}},
        {"wave only after it failed", {{SND_OPEN_OK, SND_OPEN_FAILED, "1", 0, 1, 0, "Wave sound init failed"},
                                       {SND_OPEN_OK, SND_OPEN_OK, "1", 0, 0, 0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snd_ResetOutputFlags();
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            Cvar_SetForced("s_wavonly", s.wavonly);
            UseFaultyDevice(s.ring, s.queue);
            EXPECT_EQ(Snd_InitOutput(), s.running);
            EXPECT_EQ(g_ring_opens, s.ring_opens);
            EXPECT_EQ(g_queue_opens, s.queue_opens);
            EXPECT_EQ(g_boxes, 0);
            EXPECT_NE(clenv::console.find(s.message), std::string::npos) << clenv::console;
            Snd_ShutdownOutput();
        }
    }
    Cvar_SetForced("s_wavonly", "0");
}

TEST_F(SoundOutputTest, BusyDeviceAsksOnlyWithAWindow) {
    int window = 0;
    video.window = &window;
    struct Case {
        SND_BOX answer;
        int running;
        int queue_opens;
    };
    for (const Case& c : {Case{SND_BOX_CANCEL, 0, 0}, Case{SND_BOX_RETRY, 0, 0}}) {
        Snd_ResetOutputFlags();
        UseFaultyDevice(SND_OPEN_BUSY, SND_OPEN_OK);
        g_box_answer = c.answer;
        if (c.answer == SND_BOX_RETRY) {
            // Retry until the device is free: the third try opens it.
            SndDev_Current().open_ring = [](int speed, uint8_t* ring, int bytes) {
                return ++g_ring_opens < 3 ? SND_OPEN_BUSY : SndDev_Null().open_ring(speed, ring, bytes);
            };
            EXPECT_EQ(Snd_InitOutput(), 1);
            EXPECT_EQ(g_ring_opens, 3);
            EXPECT_EQ(g_boxes, 2);
        } else {
            EXPECT_EQ(Snd_InitOutput(), c.running);
            EXPECT_EQ(g_ring_opens, 2);   // Retry once, then Cancel
            EXPECT_EQ(g_boxes, 2);
            EXPECT_EQ(g_queue_opens, c.queue_opens);
        }
        Snd_ShutdownOutput();
    }
    video.window = nullptr;
}

// The window losing the focus lets go of the ring device until the focus
// comes back; the block queue plays on in the background.
TEST_F(SoundOutputTest, OnlyTheRingDeviceIsPausedWithoutTheFocus) {
    struct Case {
        const char* what;
        const char* wavonly;
        std::vector<int> pauses;   // the device's pause calls: lose the focus, then regain it
    };
    const Case cases[] = {
        {"ring", "0", {1, 0}},
        {"block queue", "1", {}},
    };
    static std::vector<int> pauses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snd_ResetOutputFlags();
        Cvar_SetForced("s_wavonly", c.wavonly);
        UseFaultyDevice(SND_OPEN_OK, SND_OPEN_OK);
        ASSERT_EQ(Snd_InitOutput(), 1);
        pauses.clear();
        SndDev_Current().pause = [](int paused) {
            pauses.push_back(paused);
            SndDev_Null().pause(paused);
        };
        Vid_OnAppActivation(0, 0);
        Vid_OnAppActivation(1, 0);
        EXPECT_EQ(pauses, c.pauses);
        Snd_ShutdownOutput();
    }
    Cvar_SetForced("s_wavonly", "0");
}

TEST_F(SoundOutputTest, BlockQueueKeepsItsLimits) {
    Cvar_SetForced("s_wavonly", "1");
    Snd_ResetOutputFlags();
    setenv("BRAMVEL_SOUND", "null", 1);
    S_Startup();
    ASSERT_EQ(snd.started, 1);
    EXPECT_EQ(dma.submission_chunk, 512);
    static int max_queued, sent_blocks, since_restart, last_painted;
    max_queued = sent_blocks = since_restart = last_painted = 0;
    SndDev_Current().queue = [](const uint8_t* data, int bytes) {
        const int r = SndDev_Null().queue(data, bytes);
        ++sent_blocks;
        // Never a block that was not painted yet (counted from a restart of the paint time).
        if (snd.painted < last_painted) since_restart = 0;
        last_painted = snd.painted;
        EXPECT_LE(++since_restart * 256, snd.painted);
        max_queued = std::max(max_queued, SndDev_Null().queued_bytes());
        return r;
    };
    Run(3000, 7);
    EXPECT_LE(max_queued, 16 * 1024);
    EXPECT_GE(max_queued, 8 * 1024);
    // About as many blocks as the clock played (3 s at 22050 Hz = 258 blocks).
    EXPECT_GE(sent_blocks, 250);
    EXPECT_LE(sent_blocks, 280);

    // The paint time restarts near 0x40000000; the block counters follow, so
    // blocks keep flowing afterwards.
    const int full = dma.samples / dma.channels;
    snd.buffers = PAINT_TIME_WRAP / full;
    snd.painted += snd.buffers * full;
    Run(1000, 7);
    EXPECT_LT(snd.painted, PAINT_TIME_WRAP);
    const int before = sent_blocks;
    Run(1000, 7);
    EXPECT_GE(sent_blocks - before, 80);
    Cvar_SetForced("s_wavonly", "0");
}

}  // namespace
