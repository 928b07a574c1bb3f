// What the sound system plays, read back from the capture device with the
// clock driven by the test: exact levels, tone frequency, placement, loops,
// pitched copies, reverb taps, start times and saturation.
#include <cmath>
#include <numbers>

#include "engine/foundation/engine_patch_record.h"
#include "tests/engine/client/sound/snd_test_env.h"

namespace {

using sndenv::Frame;
using sndenv::SoundTest;

// Goertzel recurrence: s1 and s2 carry the last two filter states, and the closing formula turns
// them into the squared magnitude at `freq`. The result is not normalised by length, so only
// powers taken over the same samples can be compared, as the tests here do with ratios.
double Power(const std::vector<double>& x, double freq, double rate) {
    const double k = 2 * std::cos(2 * std::numbers::pi * freq / rate);
    double s1 = 0, s2 = 0;
    for (const double v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// A constant input makes every played sample predictable, so rounding shows. 255 x 179 = 45645,
// and 45645 x 16384 / 65536 = 11411.25. The shift rounds down, which gives 11411 for the positive
// level and -11412 for the negative one. In the 8-bit case 64 x 31 x 8 x 0.7 = 11110.4 gives
// 11110.
TEST_F(SoundTest, LocalSoundLevelsAreExact) {
    struct Case {
        const char* line;
        int expected;
    };
    // s_volume 0.7: the 16-bit path scales by 255 x 179 / 65536, the 8-bit
    // path through the volume table's row 31.
    const Case cases[] = {
        {"c16.wav rate=22050 len=0.2 dc=16384", 11411},
        {"c8.wav rate=22050 bits=8 len=0.2 dc=64", 11110},
        {"n16.wav rate=22050 len=0.2 dc=-16384", -11412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteSounds(c.line);
        Start();
        // The text up to the first space is the file name; the rest of the line describes the
        // sound to WriteSounds.
        const std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
        S_StartLocalSound(name.c_str());
        Run(400);
        const std::vector<Frame> frames = Captured();
        const int first = FirstNonZero(frames);
        ASSERT_GE(first, 0);
        // 0.2 s at 22050 Hz is 4410 frames. The comparison is strict because the frame at first +
        // 4410 is read too, after the loop.
        ASSERT_GT(frames.size(), size_t(first + 4410));
        for (int i = first; i < first + 4410; ++i) {
            ASSERT_EQ(frames[size_t(i)].left, c.expected) << i;
            ASSERT_EQ(frames[size_t(i)].right, c.expected) << i;
        }
        // The frame right after the last sample must be silent, so a sound that runs even one
        // frame too long fails here.
        EXPECT_EQ(frames[size_t(first + 4410)].left, 0);
    }
}

// Samples stored at 22050 Hz have to be converted for 44100 Hz output. Played unconverted they
// would run twice as fast and move the 1000 Hz tone to 2000 Hz, one of the frequencies compared
// below.
TEST_F(SoundTest, ToneKeepsItsFrequencyAtTheHigherRate) {
    WriteSounds("tone.wav rate=22050 len=0.5 tone=1000 amp=0.5");
    // Set before Start, whose console output reports the chosen rate.
    Cvar_SetForced("s_khz", "44");
    Start();
    EXPECT_NE(clenv::console.find("sound sampling rate: 44100"), std::string::npos);
    S_StartLocalSound("tone.wav");
    Run(700);
    const std::vector<Frame> frames = Captured();
    EXPECT_EQ(CaptureRate(), 44100);
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    ASSERT_GT(frames.size(), size_t(first + 16384));
    std::vector<double> x;
    // 16384 frames are about 0.37 s at 44100 Hz, so the stretch lies wholly inside the half-second
    // tone and no silence dilutes the power.
    for (int i = first; i < first + 16384; ++i) x.push_back(frames[size_t(i)].left);
    const double at = Power(x, 1000, 44100);
    EXPECT_GT(at, 100 * Power(x, 500, 44100));
    EXPECT_GT(at, 100 * Power(x, 1100, 44100));
    EXPECT_GT(at, 100 * Power(x, 2000, 44100));
}

// Each case plays one sound and reads the volumes the mixer gave its channel, not the captured
// output. Volume falls linearly past 80 units and is then split by the direction to the listener's
// right. For {-100, -30, 0} the distance is 104.4, the remaining volume 0.988 and the sideways
// part 0.287: left 255 x 0.988 x 0.356 = 89, right 162 + 89 = 251.
TEST_F(SoundTest, PlacementAroundTheListener) {
    struct Case {
        Vector3 origin;
        float attenuation;
        int left, right;   // channel volumes
    };
    // Listener at the origin looking along +x; its right is -y.
    const Case cases[] = {
        {{0, -1080, 0}, 1, 0, 127},     // (1080 - 80) x 0.0005 = half volume, all right
        {{0, 1080, 0}, 1, 127, 0},
        {{0, -60, 0}, 1, 0, 255},       // within 80 units: full volume
        {{0, -2080, 0}, 1, 0, 0},       // 80 + 1 / 0.0005: silent
        {{600, 0, 0}, 1, 94, 94},       // ahead: 255 x 0.74, half on each side
        {{0, -1080, 0}, 0, 255, 255},   // no attenuation: full on both sides
        {{0, -246.67f, 0}, 3, 0, 127},  // static: 0.003 per unit past 80
        {{-100, -30, 0}, 1, 89, 251},   // behind, a little right: the right side adds the left
    };
    WriteSounds("c.wav rate=22050 len=1 dc=16384");
    Start();
    Sfx* sfx = Sound("c.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin[1] << " att " << c.attenuation);
        S_QueueSound(&c.origin, 5, 1, sfx, 1.0f, c.attenuation, 0);
        // The sound is only a pending record until the clock advances; this short run moves it to
        // a channel and sets its volumes.
        Run(20);
        const SoundChannel* ch = nullptr;
        // The channel is found by the entity number given to S_QueueSound, since the slot the
        // mixer picks is not fixed by the test.
        for (const SoundChannel& k : snd.channels)
            if (k.entity == 5 && k.sfx) ch = &k;
        if (c.left == 0 && c.right == 0) {
            EXPECT_EQ(ch, nullptr);   // cleared when silent
        } else {
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->left_volume, c.left);
            EXPECT_EQ(ch->right_volume, c.right);
        }
        // The sound lasts a second and only a moment of it has played. Without this stop the next
        // case could find the old channel of entity 5.
        S_StopAllSounds();
    }
}

// Follows the half-volume case of the placement test through to the captured samples, where the
// channel volume is further scaled by the master volume of 179.
TEST_F(SoundTest, RightSideSoundIsCapturedOnTheRightOnly) {
    WriteSounds("c.wav rate=22050 len=0.2 dc=16384");
    Start();
    const Vector3 origin{0, -1080, 0};
    S_QueueSound(&origin, 5, 1, Sound("c.wav"), 1.0f, 1.0f, 0);
    Run(400);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    // 127 x 179 = 22733; x 16384 >> 16.
    EXPECT_EQ(frames[size_t(first + 100)].right, 5683);
    // A left volume of 0 must give exact silence, not just a low level.
    EXPECT_EQ(frames[size_t(first + 100)].left, 0);
}

// A sound due in the middle of a mixing pass must start on its exact frame, not at the next pass
// boundary. The frames on both sides of the begin time are compared.
TEST_F(SoundTest, ChunkSplitsExactlyAtTheBeginTime) {
    WriteSounds("c.wav rate=22050 len=0.1 dc=16384");
    Start();
    Run(20);
    const int painted = snd.painted;
    S_QueueSound(nullptr, 1, 0, Sound("c.wav"), 1.0f, 1.0f, 0.01f);
    // The begin time has to be read now, while the record is still pending; once the sound starts,
    // it leaves this list.
    const int begin = snd.pending_list.next->begin;
    // A begin time already passed by the mixer could not be hit exactly, so the test needs it to
    // lie ahead of what is painted.
    ASSERT_GT(begin, painted);
    Run(400);
    const std::vector<Frame> frames = Captured();
    // The capture starts at paint time 0.
    ASSERT_GT(frames.size(), size_t(begin + 1));
    EXPECT_EQ(frames[size_t(begin - 1)].left, 0);
    EXPECT_EQ(frames[size_t(begin)].left, 11411);
    // Rules out any earlier sound in the capture, which the check of the single frame before
    // `begin` would miss.
    EXPECT_EQ(FirstNonZero(frames), begin);
}

// Both files are 2205 frames long. Frame 100 has both, 2 x 11411 = 22822; frame 3000 lies past the
// end of once.wav; frame 11000 is several lengths of loop.wav further on, so sound there proves
// repeated looping.
TEST_F(SoundTest, LoopingSoundKeepsPlaying) {
    WriteSounds("loop.wav rate=22050 len=0.1 dc=16384 loop=0.05\nonce.wav rate=22050 len=0.1 dc=16384");
    Start();
    S_StartLocalSound("loop.wav");
    S_QueueSound(nullptr, 1, 2, Sound("once.wav"), 1.0f, 1.0f, 0);
    Run(600);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    // 11025 frames are half a second, enough to cover the last frame read, 11000.
    ASSERT_GT(frames.size(), size_t(first + 11025));
    // Both sounds for their first 0.1 s (saturating), then the loop alone.
    EXPECT_EQ(frames[size_t(first + 100)].left, 22822);
    EXPECT_EQ(frames[size_t(first + 3000)].left, 11411);
    EXPECT_EQ(frames[size_t(first + 11000)].left, 11411);
}

// Sounds that entities carry are started by the mixer from the current frame's entity list,
// without S_QueueSound. Entities with the same sound are merged into one channel whose volumes are
// the sum of their own.
TEST_F(SoundTest, EntitiesWithOneLoopingSoundShareAChannel) {
    WriteSounds("hum.wav rate=22050 len=0.5 dc=1000 loop=0");
    Start();
    S_OpenRegistration();
    // Slot 3 of the sound table is what `indices` refers to below: the first two entities hum,
    // index 0 means no sound, and the last two indices must be ignored rather than looked up.
    cl.sound_precache[3] = S_RegisterSfx("hum.wav");
    S_CloseRegistration();
    cl.sound_prepared = 1;
    cl.frame.entity_count = 5;
    cl.frame.first_entity = 0;
    const int indices[] = {3, 3, 0, 400, -1};   // 400 and -1 lie outside the table
    for (int i = 0; i < 5; ++i) {
        cl.parse_ring[i].number = 10 + i;
        cl.parse_ring[i].sound = indices[i];
        cl.parse_ring[i].origin = Vector3{0, -1080, 0};
    }
    Run(10);
    int channels = 0;   // 1000 units past full volume at 0.003 per unit: silent
    for (const SoundChannel& ch : snd.channels) {
        if (!ch.sfx) continue;
        ++channels;
        EXPECT_TRUE(ch.auto_sound);
    }
    EXPECT_EQ(channels, 0);
    // Moving the entities is enough: their volumes are worked out again from the current origins
    // on the next run.
    for (int i = 0; i < 5; ++i) cl.parse_ring[i].origin = Vector3{0, -180, 0};
    Run(10);
    channels = 0;
    for (const SoundChannel& ch : snd.channels) {
        if (!ch.sfx) continue;
        ++channels;
        EXPECT_TRUE(ch.auto_sound);
        // (180 - 80) x 0.003 = 0.3: 255 x 0.7 = 178 each, summed and capped.
        EXPECT_EQ(ch.right_volume, 255);
        // Both humming entities are due right of the listener, so nothing reaches the left side.
        EXPECT_EQ(ch.left_volume, 0);
    }
    EXPECT_EQ(channels, 1);
    // Now (1000 - 80) x 0.003 = 2.76, past silence, so this entity adds nothing. The shared
    // channel drops from the capped 255 to the other entity's 178.
    cl.parse_ring[1].origin = Vector3{0, 1000, 0};
    Run(10);
    for (const SoundChannel& ch : snd.channels) {
        if (ch.sfx) {
            EXPECT_EQ(ch.right_volume, 178);
        }
    }
}

// A negative time offset is taken as a pitch factor of its absolute value. The pitched sound is a
// separate Sfx record with its own cache, and that record must be released when its channel ends.
TEST_F(SoundTest, PitchedCopyPlaysLongerAndIsFreed) {
    WriteSounds("c.wav rate=22050 len=0.1 dc=16384");
    Start();
    Sfx* sfx = Sound("c.wav");
    // The copy is expected in the next new record, so the old count is its index.
    const int records = snd.known_count;
    // Offset -0.5: half the pitch, twice the length (2205 -> 4410 samples).
    S_QueueSound(nullptr, 1, 0, sfx, 1.0f, 1.0f, -0.5f);
    ASSERT_EQ(snd.known_count, records + 1);
    const Sfx& copy = snd.known[records];
    EXPECT_EQ(copy.pitch, 0.5f);
    ASSERT_NE(copy.cache, nullptr);
    EXPECT_EQ(copy.cache->length, 4410);
    Run(400);
    // The channel ended and the copy went with it.
    EXPECT_EQ(snd.known[records].name[0], 0);
    EXPECT_EQ(snd.known[records].cache, nullptr);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    // Frames 4409 and 4410 bracket the stretched length, so the copy must play to its last sample
    // and not beyond.
    EXPECT_EQ(frames[size_t(first + 4409)].left, 11411);
    EXPECT_EQ(frames[size_t(first + 4410)].left, 0);
}

// Covers the ways a copy can end other than playing out: clamped extremes, dropped while pending,
// silenced by distance, kept across a registration, and removed at shutdown.
TEST_F(SoundTest, PitchedCopiesAreFreedOnEveryPath) {
    WriteSounds("c.wav rate=22050 len=0.1 dc=16384");
    Start();
    Sfx* sfx = Sound("c.wav");
    const int base = snd.known_count;
    // Counts the used records past the base by their names, because a freed record may still lie
    // below known_count.
    const auto copies = [&] {
        int n = 0;
        for (int i = base; i < snd.known_count; ++i) n += snd.known[i].name[0] != 0;
        return n;
    };
    // Factor held to 0.25..4: byte offsets far out of range do not make huge copies.
    S_QueueSound(nullptr, 1, 0, sfx, 1.0f, 1.0f, -0.001f);
    // Factor 0.001 is raised to 0.25, giving 2205 x 4 = 8820 samples. Below, factor 64 is cut to
    // 4, giving 2205 / 4 = 551.
    EXPECT_EQ(snd.known[base].cache->length, 2205 * 4);
    S_QueueSound(nullptr, 1, 0, sfx, 1.0f, 1.0f, -64.0f);
    EXPECT_EQ(snd.known[base + 1].cache->length, 2205 / 4);
    EXPECT_EQ(copies(), 2);
    // Pending records dropped by silencing.
    S_SilenceAll();
    EXPECT_EQ(copies(), 0);
    // A channel cleared at zero volume.
    const Vector3 far{0, -5000, 0};
    // (5000 - 80) x 0.0005 = 2.46, past silence, so the channel is cleared as soon as its volumes
    // are worked out.
    S_QueueSound(&far, 7, 1, sfx, 1.0f, 1.0f, -0.5f);
    Run(20);
    EXPECT_EQ(copies(), 0);
    // Registration end with nothing playing it.
    S_QueueSound(nullptr, 1, 0, sfx, 1.0f, 1.0f, -0.5f);
    Run(20);
    EXPECT_EQ(copies(), 1);
    // At half pitch the copy lasts 0.2 s and is still sounding, so closing a registration that
    // names only the source file must not free it.
    S_OpenRegistration();
    S_RegisterSfx("c.wav");
    S_CloseRegistration();
    EXPECT_EQ(copies(), 1);   // still playing
    S_StopSystem();
    EXPECT_EQ(snd.known_count, 0);
}

// Each tap repeats the sound 1000 frames later at half the previous volume. The delay is longer
// than the 221-frame sound, so taps never overlap and each level can be read alone.
TEST_F(SoundTest, ReverbTapsAtVolscalePowers) {
    WriteSounds("c.wav rate=22050 len=0.01 dc=16384\nb.wav rate=22050 bits=8 len=0.01 dc=64");
    Start();
    Cvar_SetForced("s_reverb_test", "1");
    Cvar_SetForced("s_reverb_count", "4");
    Cvar_SetForced("s_reverb_delay", "1000");
    Cvar_SetForced("s_reverb_volscale", "0.5");
    S_StartLocalSound("c.wav");   // entity 1: the local player
    Run(400);
    const std::vector<Frame> frames = Captured();
    const int first = FirstNonZero(frames);
    ASSERT_GE(first, 0);
    // The last frame read is 3 x 1000 + 225 = 3225 past the first.
    ASSERT_GT(frames.size(), size_t(first + 3300));
    // Tap i: (int)(0.5^i x 255 x 179) x 16384 >> 16.
    const int expected[] = {11411, 5705, 2852, 1426};
    for (int tap = 0; tap < 4; ++tap) {
        SCOPED_TRACE(tap);
        EXPECT_EQ(frames[size_t(first + tap * 1000 + 10)].left, expected[tap]);
        EXPECT_EQ(frames[size_t(first + tap * 1000 + 225)].left, 0);   // 221 samples long
    }
}

// The echoes follow the player's own sounds: entity 1's in the program's
// own rule; with the patch library the local player's entity, which in a
// network game is not the first client's.
TEST_F(SoundTest, ReverbFollowsTheOwnPlayer) {
    // Client numbers count from 0 and entities from 1, so the third client has player number 2 and
    // its own sounds come from entity 3.
    WriteSounds("c.wav rate=22050 len=0.01 dc=16384");
    struct Case {
        const char* what;
        int library;
        int player_number;
        int entity;   // 0: the local player's own sound
        bool echo;
    };
    const Case cases[] = {
        {"first client", 0, 0, 0, true},
        {"third client, program's rule: entity 1 only", 0, 2, 0, false},
        {"third client with the library", 1, 2, 0, true},
        {"the first client's sound heard by the third, with the library", 1, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        Cvar_SetForced("s_reverb_test", "1");
        Cvar_SetForced("s_reverb_count", "4");
        Cvar_SetForced("s_reverb_delay", "1000");
        Cvar_SetForced("s_reverb_volscale", "0.5");
        // Selects the rule for this case. The record and the player number are shared state, hence
        // the reset at the end of the loop body.
        engine_patch_record.sound.own_player_local = uint8_t(c.library);
        cl.player_number = c.player_number;
        if (c.entity)
            S_QueueSound(nullptr, c.entity, 0, S_RegisterSfx("c.wav"), 1.0f, 0.0f, 0.0f);
        else
            S_StartLocalSound("c.wav");
        Run(400);
        const std::vector<Frame> frames = Captured();
        const int first = FirstNonZero(frames);
        ASSERT_GE(first, 0);
        ASSERT_GT(frames.size(), size_t(first + 1300));
        EXPECT_NE(frames[size_t(first + 10)].left, 0);
        // The direct sound is over after 221 frames, so anything at frame 1010 is the first echo.
        EXPECT_EQ(frames[size_t(first + 1000 + 10)].left != 0, c.echo);
        engine_patch_record.sound.own_player_local = 0;
        cl.player_number = 0;
    }
}

// The 16-bit sound must hold its channel until the last echo ends, 221 + 3 x 1000 = 3221 frames,
// while the 8-bit one lets go after its own 221. Calling the mixer directly stops it at exact
// frames, which Run would not.
TEST_F(SoundTest, ReverbChannelKeepsItsTailAndEightBitEnds) {
    WriteSounds("c.wav rate=22050 len=0.01 dc=16384\nb.wav rate=22050 bits=8 len=0.01 dc=64");
    Start();
    Cvar_SetForced("s_reverb_test", "1");
    Cvar_SetForced("s_reverb_count", "4");
    Cvar_SetForced("s_reverb_delay", "1000");
    struct Case {
        const char* name;
        int lifetime;   // frames the channel lives
    };
    for (const Case& c : {Case{"c.wav", 221 + 3000}, Case{"b.wav", 221}}) {
        SCOPED_TRACE(c.name);
        S_StartLocalSound(c.name);
        const int start = snd.painted;
        // The argument is an absolute paint time, not a count. One frame before the end the
        // channel must still be in use; at the end it must be free.
        S_MixChannels(start + c.lifetime - 1);
        bool alive = false;
        for (const SoundChannel& ch : snd.channels) alive |= ch.sfx != nullptr;
        EXPECT_TRUE(alive);
        S_MixChannels(start + c.lifetime);
        alive = false;
        for (const SoundChannel& ch : snd.channels) alive |= ch.sfx != nullptr;
        EXPECT_FALSE(alive);
    }
}

// Sums outside the output range must stop at the limits instead of wrapping round. The 8-bit
// output is unsigned, so its limits are 0 and 255.
TEST_F(SoundTest, OutputSaturates) {
    WriteSounds("p.wav rate=22050 len=0.1 dc=32767\nm.wav rate=22050 len=0.1 dc=-32768");
    Cvar_SetForced("s_volume", "1");
    Start();
    // Two channels of full scale overflow the 16-bit range.
    uint8_t ring8[4096];
    // Both rings hold 4096 single samples, or 2048 stereo frames. The size must stay a power of
    // two for the index mask below.
    int16_t ring16[4096];
    struct Case {
        const char* name;
        int bits;
        int expected;
    };
    for (const Case& c : {Case{"p.wav", 16, 32767}, Case{"m.wav", 16, -32768}, Case{"p.wav", 8, 255},
                          Case{"m.wav", 8, 0}}) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.bits);
        // Only 100 of the 2205 frames are mixed per case, so the previous case's sounds would
        // otherwise join the sum.
        S_StopAllSounds();
        S_QueueSound(nullptr, 1, 1, Sound(c.name), 1.0f, 1.0f, 0);
        S_QueueSound(nullptr, 1, 2, Sound(c.name), 1.0f, 1.0f, 0);
        // The global output buffer is pointed at local arrays for one mixing call and must be
        // restored before they go out of scope.
        const DmaBuffer saved = dma;
        dma.sample_bits = c.bits;
        dma.samples = 4096;
        dma.buffer = c.bits == 8 ? ring8 : reinterpret_cast<uint8_t*>(ring16);
        const int start = snd.painted;
        S_MixChannels(start + 100);
        // Frame 10 of the mixed stretch: two samples per frame, wrapped to the ring. The left
        // sample is at this index and the right one follows.
        const int at = (start * 2 + 20) & 4095;
        EXPECT_EQ(c.bits == 8 ? int(ring8[at]) : int(ring16[at]), c.expected);
        EXPECT_EQ(c.bits == 8 ? int(ring8[at + 1]) : int(ring16[at + 1]), c.expected);
        dma = saved;
    }
}

// The tone advances 0.1 radian per frame, so one period is about 62.8 frames.
TEST_F(SoundTest, TestToneHasItsFrequencyAndAmplitude) {
    Start();
    Cvar_SetForced("s_testsound", "1");
    Run(2000);
    const std::vector<Frame> frames = Captured();
    ASSERT_GT(frames.size(), size_t(30000));
    int peak = 0;
    std::vector<double> x;
    for (size_t i = 0; i < 16384; ++i) {
        peak = std::max(peak, std::abs(frames[i + 1000].left));
        x.push_back(frames[i + 1000].left);
        ASSERT_EQ(frames[i + 1000].left, frames[i + 1000].right);
    }
    // The peak is 5120000 >> 8 = 20000, but samples need not fall exactly on the crest, hence the
    // small margin.
    EXPECT_GE(peak, 19990);
    EXPECT_LE(peak, 20000);
    const double f = 0.1 * 22050 / (2 * std::numbers::pi);   // about 351 Hz
    EXPECT_GT(Power(x, f, 22050), 100 * Power(x, f * 1.2, 22050));
    // Exact at a sample: (int)(sin(t x 0.1) x 5120000) >> 8.
    EXPECT_EQ(frames[12345].left, int(std::sin(12345 * 0.1) * 5120000) >> 8);
}

}  // namespace
