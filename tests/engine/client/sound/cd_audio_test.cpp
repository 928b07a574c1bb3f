// Level music: which track a request plays, loop counting and the fallback
// track, music off and on in place, the drive's door, the `cd` command's
// texts, track files the drive refuses, and what reaches the mixer.
#include "tests/engine/client/sound/cd_test_env.h"
#include "tests/engine/client/sound/snd_test_env.h"

#include "engine/client/sound/cd_device.h"
#include "engine/client/sound/sound_testing.h"
#include "platform/platform_testing.h"

namespace {

using cdenv::Disc;
using cdenv::Wav;

uint32_t g_now = 1000;
uint32_t Now() { return g_now; }

// The music settings the cases change, back to their start-up values for the
// next case.
void PutMusicSettingsBack() {
    Cvar_SetForced("cd_nocd", "0");
    Cvar_SetForced("cd_loopcount", "4");
    Cvar_SetForced("cd_looptrack", "6");
}

class CdAudio : public ::testing::Test {
protected:
    Disc disc;
    void SetUp() override {
        clenv::Start();
        Sys_SetClock(Now);
        g_now = 1000;
        Sys_ElapsedMs();
    }
    void TearDown() override {
        CDAudio_Shutdown();
        PutMusicSettingsBack();
        Sys_SetClock(nullptr);
    }
    static std::string Command(const std::string& text) {
        clenv::console.clear();
        Cbuf_AddText(text.c_str());
        Cbuf_ExecuteAll();
        return clenv::console;
    }
    // Client frames of `step` ms; the drive follows the clock (no sound output).
    static void Run(int ms, int step = 10) {
        for (int t = 0; t < ms; t += step) {
            g_now += uint32_t(step);
            Sys_ElapsedMs();
            CDAudio_Update();
        }
    }
};

TEST_F(CdAudio, RequestsPickTracksOrStopTheMusic) {
    disc.Track(1, Wav(22050));
    disc.Track(3, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    disc.Track(5, Wav(22050));
    ASSERT_EQ(CDAudio_Init(), 0);
    EXPECT_TRUE(clenv::Has(clenv::console, "CD Audio Initialized\n"));
    EXPECT_EQ(cdaudio.max_track, 5);
    EXPECT_EQ(cdaudio.cd_valid, 1);

    struct Case {
        int request;
        int playing;        // -1: playback stopped
        const char* printed;
    };
    const Case cases[] = {
        {1, 1, ""},
        {5, 5, ""},
        {0, -1, ""},                                   // no track 0 on a disc
        {6, -1, ""},                                   // beyond the disc
        {-1, -1, ""},                                  // no remap entry
        {100, -1, ""},
        {1000000, -1, ""},
        {2, -1, "CDAudio: track 2 is not audio\n"},    // a gap below the last track
        {3, -1, "CDAudio: track 3 is not audio\n"},    // a file that is no WAV
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CDAudio_Play(1, 1);   // something plays before each request
        ASSERT_EQ(cdaudio.playing, 1);
        clenv::console.clear();
        CDAudio_Play(c.request, 1);
        EXPECT_EQ(clenv::console, c.printed);
        if (c.playing > 0) {
            EXPECT_EQ(cdaudio.playing, 1);
            EXPECT_EQ(cdaudio.play_track, c.playing);
        } else if (c.printed[0]) {
            EXPECT_EQ(cdaudio.play_track, 1);   // a refused track leaves the music alone
        } else {
            EXPECT_EQ(cdaudio.playing, 0);
        }
    }

    // The same track asked for again goes on where it is.
    CDAudio_Play(1, 1);
    Run(300);
    const int64_t at = CdDev_Position();
    EXPECT_GT(at, 0);
    CDAudio_Play(1, 1);
    EXPECT_EQ(CdDev_Position(), at);

    // "remap 5 7": 1 plays 5; 2 names 7, past the disc, and stops the music.
    Command("cd remap 5 7\n");
    EXPECT_EQ(Command("cd remap\n"), "  1 -> 5\n  2 -> 7\n");
    CDAudio_Play(1, 1);
    EXPECT_EQ(cdaudio.play_track, 5);
    CDAudio_Play(2, 1);
    EXPECT_EQ(cdaudio.playing, 0);
    // As many numbers as a command line holds, each beyond a track byte: the
    // table keeps bytes, entry 0 stays, and the music stops.
    std::string many = "cd remap";
    for (int i = 0; i < 120; ++i) many += " 300";
    Command(many + "\n");
    EXPECT_EQ(cdaudio.remap[1], 255);
    EXPECT_EQ(cdaudio.remap[0], 0);
    CDAudio_Play(1, 1);
    EXPECT_EQ(cdaudio.playing, 0);
    Command("cd reset\n");
    EXPECT_EQ(Command("cd remap\n"), "");
}

TEST_F(CdAudio, LoopsCountThenTheFallbackTrackLoopsForEver) {
    disc.Track(1, Wav(2205));    // 0.1 s
    disc.Track(6, Wav(4410));    // 0.2 s
    ASSERT_EQ(CDAudio_Init(), 0);
    CDAudio_Play(1, 1);
    std::vector<int> played{cdaudio.play_track};
    int counted = 0;
    for (int i = 0; i < 300 && played.size() < 7; ++i) {
        Run(10);
        if (cdaudio.loop_count != counted) {
            counted = cdaudio.loop_count;
            played.push_back(cdaudio.play_track);
        }
    }
    // Four plays of track 1 in all, then track 6 for good.
    EXPECT_EQ(played, (std::vector<int>{1, 1, 1, 1, 6, 6, 6}));
    Run(2000);
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(cdaudio.play_track, 6);
    EXPECT_GE(cdaudio.loop_count, 10);

    // A track that does not loop just ends.
    CDAudio_Play(1, 0);
    Run(300);
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.loop_count, 0);
}

TEST_F(CdAudio, MusicOffPausesAndOnResumesInPlace) {
    disc.Track(1, Wav(22050 * 2));
    ASSERT_EQ(CDAudio_Init(), 0);
    CDAudio_Play(1, 1);
    Run(500);
    Cvar_SetString("cd_nocd", "1");
    Run(10);
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.enabled, 0);
    const int64_t paused = CdDev_Position();
    EXPECT_NEAR(double(paused), 22050 * 0.51, 300);
    Run(1000);
    EXPECT_EQ(CdDev_Position(), paused);
    // Requests while off start nothing.
    CDAudio_Play(1, 1);
    EXPECT_EQ(cdaudio.playing, 0);
    Cvar_SetString("cd_nocd", "0");
    Run(10);
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_NEAR(double(CdDev_Position()), double(paused), 300);
    EXPECT_TRUE(clenv::Has(Command("cd info\n"), "1 tracks\nCurrently looping track 1\n"));
    Command("cd pause\n");
    EXPECT_EQ(Command("cd info\n"), "1 tracks\nPaused looping track 1\n");
}

TEST_F(CdAudio, EjectedDiscIsNotReadyUntilTheDoorCloses) {
    disc.Track(1, Wav(22050));
    ASSERT_EQ(CDAudio_Init(), 0);
    Command("cd play 1\n");
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(cdaudio.play_looping, 0);
    Command("cd eject\n");
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.cd_valid, 0);
    EXPECT_EQ(Command("cd play 1\n"), "No CD in player.\n");
    CDAudio_Play(1, 1);
    EXPECT_EQ(cdaudio.playing, 0);
    Command("cd close\n");
    EXPECT_EQ(Command("cd loop 1\n"), "");
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(cdaudio.play_looping, 1);
    // "off" stops, "on" allows music again; sub-commands ignore letter case.
    Command("cd OFF\n");
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.enabled, 0);
    Command("cd On\n");
    EXPECT_EQ(cdaudio.enabled, 1);
    Command("cd\n");
    Command("cd spin\n");
}

TEST_F(CdAudio, NoMusicFilesMeansNoDisc) {
    disc.Mount();
    clenv::Developer(true);
    ASSERT_EQ(CDAudio_Init(), 0);
    EXPECT_TRUE(clenv::Has(clenv::console, "CDAudio: no music tracks\n"));
    EXPECT_EQ(cdaudio.cd_valid, 0);
    EXPECT_EQ(cdaudio.enabled, 0);
    EXPECT_EQ(Command("cd play 1\n"), "CDAudio: no music tracks\nNo CD in player.\n");
    CDAudio_Shutdown();
    // Music switched off at start-up: the drive stays closed.
    Cvar_SetString("cd_nocd", "1");
    EXPECT_EQ(CDAudio_Init(), -1);
    EXPECT_EQ(cdaudio.initialized, 0);
}

TEST_F(CdAudio, NoticesOfOtherDevicesOrKindsAreNotHandled) {
    disc.Track(1, Wav(22050));
    ASSERT_EQ(CDAudio_Init(), 0);
    CDAudio_Play(1, 1);
    EXPECT_EQ(CDAudio_MessageHandler(nullptr, WIN_MSG_CD_NOTIFY, CD_NOTICE_SUCCESSFUL, CD_DEVICE_ID + 1), 1);
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(CDAudio_MessageHandler(nullptr, WIN_MSG_CD_NOTIFY, 77, CD_DEVICE_ID), 1);
    EXPECT_EQ(CDAudio_MessageHandler(nullptr, WIN_MSG_CD_NOTIFY, CD_NOTICE_ABORTED, CD_DEVICE_ID), 0);
    EXPECT_EQ(cdaudio.playing, 1);
    // A failure loses the disc until it is read again.
    EXPECT_EQ(CDAudio_MessageHandler(nullptr, WIN_MSG_CD_NOTIFY, CD_NOTICE_FAILURE, CD_DEVICE_ID), 0);
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.cd_valid, 0);
    CDAudio_Play(1, 1);
    EXPECT_EQ(cdaudio.playing, 1);
}

// Track file headers from a memory block.
struct Block {
    std::vector<uint8_t> bytes;
};
bool ReadBlock(void* context, int64_t offset, void* buffer, int length) {
    const auto* b = static_cast<const Block*>(context);
    if (offset < 0 || offset + length > int64_t(b->bytes.size())) return false;
    memcpy(buffer, b->bytes.data() + offset, size_t(length));
    return true;
}

TEST(CdTrackFiles, HeadersTheDriveTakesOrRefuses) {
    auto with = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    auto cut = [](std::vector<uint8_t> b, size_t size) {
        b.resize(size);
        return b;
    };
    const std::vector<uint8_t> good = Wav(100, 44100, 2, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int64_t frames;   // -1 refused
    };
    const Case cases[] = {
        {"16-bit stereo", good, 100},
        {"8-bit mono", Wav(50, 11025, 1, 1), 50},
        {"data past the file's end", cut(good, 44 + 40), 10},
        {"empty", {}, -1},
        {"header only", cut(good, 12), -1},
        {"cut inside fmt", cut(good, 30), -1},
        {"no data frames", cut(good, 44), -1},
        {"not RIFF", with(good, 0, {'R', 'I', 'F', 'X'}), -1},
        {"not PCM", with(good, 20, {3, 0}), -1},
        {"3 channels", with(good, 22, {3, 0}), -1},
        {"24 bits", with(good, 34, {24, 0}), -1},
        {"rate 0", with(good, 24, {0, 0, 0, 0}), -1},
        {"fmt shorter than 16", with(good, 16, {8, 0, 0, 0}), -1},
        {"chunk size near 2^32", with(good, 16, {0xf0, 0xff, 0xff, 0xff}), -1},
        {"data before fmt", with(good, 12, {'d', 'a', 't', 'a'}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block{c.file};
        CdTrackFormat format{};
        const bool ok = CdDev_ParseWav(ReadBlock, &block, int64_t(c.file.size()), &format);
        EXPECT_EQ(ok ? format.frames : -1, c.frames);
        if (ok) {
            EXPECT_LE(format.data_offset + format.frames * format.width * format.channels, int64_t(c.file.size()));
        }
    }
}

// With the mixer running: the track's samples reach the output as recorded
// (the game's volume does not scale music), loops follow each other without
// a gap, the raw ring is never overrun, and a pause silences within a frame.
class CdMixer : public sndenv::SoundTest {
protected:
    Disc disc;
    void TearDown() override {
        CDAudio_Shutdown();
        PutMusicSettingsBack();
        SoundTest::TearDown();
    }
    void Frames(int ms, int* most_ahead = nullptr) {
        for (int t = 0; t < ms; t += 10) {
            sndenv::g_clock_ms += 10;
            Sys_ElapsedMs();
            CDAudio_Update();
            if (most_ahead) *most_ahead = std::max(*most_ahead, S_RawSamplesAhead());
            S_UpdateListener(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, 1});
        }
    }
};

TEST_F(CdMixer, MusicLoopsIntoTheCaptureAndPausesInPlace) {
    disc.Track(1, Wav(4410, 22050, 2, 1, 1000));    // 0.2 s at 1000
    disc.Track(2, Wav(11025, 11025, 2, 2, -2000));  // 1 s at -2000, stereo 11 kHz
    Start();
    Cvar_SetString("cd_loopcount", "2");
    Cvar_SetString("cd_looptrack", "2");
    ASSERT_EQ(CDAudio_Init(), 0);
    CDAudio_Play(1, 1);
    int most_ahead = 0;
    Frames(1500, &most_ahead);
    EXPECT_LE(most_ahead, MAX_RAW_SAMPLES);
    EXPECT_EQ(cdaudio.play_track, 2);
    Command("cd pause\n");
    const int64_t paused_at = CdDev_Position();   // frames of track 2 (11025 Hz)
    Frames(1000);
    Command("cd resume\n");
    Frames(2000);
    const std::vector<sndenv::Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    // Track 1 twice (0.4 s), then track 2, all without a silent frame between.
    int ones = 0, twos = 0;
    size_t i = size_t(first);
    while (i < frames.size() && frames[i].left == 1000 && frames[i].right == 1000) ++ones, ++i;
    while (i < frames.size() && frames[i].left == -2000 && frames[i].right == -2000) ++twos, ++i;
    // (The capture may start a frame after the first piece was painted.)
    EXPECT_GE(ones, 8820 - 221);
    EXPECT_LE(ones, 8820);
    // Track 2 played once through and then up to where the pause found it.
    EXPECT_NEAR(twos, 22050 + double(paused_at) * 2, 4);
    // The pause: the mixer's look-ahead plays out, then silence for about a second.
    int silent = 0;
    while (i < frames.size() && frames[i].left == 0) ++silent, ++i;
    EXPECT_GT(silent, 22050 * 6 / 10);
    EXPECT_LT(silent, 22050 * 14 / 10);
    // Then track 2 goes on where it was, to its end and round again.
    int rest = 0;
    while (i < frames.size() && frames[i].left == -2000) ++rest, ++i;
    EXPECT_GT(rest, (11025 - paused_at) * 2);
}

}  // namespace
