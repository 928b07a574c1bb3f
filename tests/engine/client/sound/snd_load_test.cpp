// Sound files: a table of good and broken WAV files through the loader, the
// conversion to the output rate, and the refusals of bad names and full tables.
#include "tests/engine/client/sound/snd_test_env.h"

namespace {

using sndenv::SoundTest;

// A hand-made WAV file, chunk by chunk.
struct Wav {
    // The chunks alone, without the RIFF header; Riff adds that. Leaving Riff out gives the "not
    // RIFF" case.
    std::vector<uint8_t> b;
    // Appends exactly four characters, so shorter names need their trailing space, as in "fmt ".
    // Returning the object lets a file be written as one chained expression.
    Wav& Tag(const char* t) {
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    // WAV numbers are little-endian: low byte first here, low half first in U32.
    Wav& U16(int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Wav& U32(uint32_t v) { return U16(int(v & 0xffff)).U16(int(v >> 16)); }
    // `size` can lengthen the chunk with zero bytes but not shorten it below 16, which is why the
    // short fmt case is built by hand.
    Wav& Fmt(int format, int channels, uint32_t rate, int bits, uint32_t size = 16) {
        Tag("fmt ").U32(size).U16(format).U16(channels).U32(rate).U32(rate * uint32_t(channels * bits / 8));
        U16(channels * bits / 8).U16(bits);
        for (uint32_t i = 16; i < size; ++i) b.push_back(0);
        return *this;
    }
    // `width` is the size of a whole frame, so 16-bit stereo passes 4. A given `declared` size
    // goes into the header while the bytes written stay count x width, which makes a file that
    // claims more than it has. One-byte samples are 200; wider ones repeat 0x00, 0x10, which reads
    // as 0x1000 in 16 bits.
    Wav& Data(int count, int width, uint32_t declared = 0xffffffff) {
        Tag("data").U32(declared != 0xffffffff ? declared : uint32_t(count * width));
        for (int i = 0; i < count * width; ++i) b.push_back(width == 1 ? 200 : (i & 1 ? 0x10 : 0));
        return *this;
    }
    // The loop start is the last of seven 4-byte fields, at bytes 24 to 27 of the body. A size of
    // 20 therefore cuts it off.
    Wav& Cue(uint32_t start, uint32_t size = 28) {
        Tag("cue ").U32(size);
        const size_t body = b.size();
        U32(1).U32(1).U32(0).Tag("data").U32(0).U32(0).U32(start);
        b.resize(body + size);   // a short chunk ends before the loop start
        return *this;
    }
    // The LIST size of 32 is 4 for "adtl", 8 for the ltxt header and 20 for its body. `length`
    // counts samples from the loop start.
    Wav& Mark(uint32_t length) { return Tag("LIST").U32(32).Tag("adtl").Tag("ltxt").U32(20).U32(1).U32(length).Tag("mark").U32(0).U32(0); }
    // The RIFF size counts the "WAVE" tag as well as the chunks, hence the added 4. The header
    // goes into a new object, so the builder itself is unchanged.
    std::vector<uint8_t> Riff() const {
        Wav w;
        w.Tag("RIFF").U32(uint32_t(b.size() + 4)).Tag("WAVE");
        w.b.insert(w.b.end(), b.begin(), b.end());
        return w.b;
    }
};

// Lengths follow the file's rate: 100 samples at 11025 Hz become 200, 100 at 44100 Hz become 50,
// and one sample at 1000 Hz becomes 22 (22.05 cut down). With a mark the sound ends at loop start
// plus mark length, 40 + 30 = 70. A loop start at or past the end is dropped and the sound plays
// once.
TEST_F(SoundTest, WavFilesGoodAndBroken) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int length;       // cache length at 22050 Hz; -1 refused
        int loop;         // cache loop start
        // Part of the console text, looked at only when the file should be refused.
        const char* message;
    };
    const Case cases[] = {
        {"16-bit mono", Wav().Fmt(1, 1, 22050, 16).Data(100, 2).Riff(), 100, -1, ""},
        {"8-bit at 11025 doubles", Wav().Fmt(1, 1, 11025, 8).Data(100, 1).Riff(), 200, -1, ""},
        {"44100 halves", Wav().Fmt(1, 1, 44100, 16).Data(100, 2).Riff(), 50, -1, ""},
        {"loop start", Wav().Fmt(1, 1, 22050, 16).Cue(40).Data(100, 2).Riff(), 100, 40, ""},
        {"loop and mark", Wav().Fmt(1, 1, 22050, 16).Cue(40).Mark(30).Data(100, 2).Riff(), 70, 40, ""},
        {"loop at the end", Wav().Fmt(1, 1, 22050, 16).Cue(100).Data(100, 2).Riff(), 100, -1, ""},
        {"loop near 2^32", Wav().Fmt(1, 1, 22050, 16).Cue(0xfffffff0u).Data(100, 2).Riff(), 100, -1, ""},
        {"short cue chunk", Wav().Fmt(1, 1, 22050, 16).Cue(5, 20).Data(100, 2).Riff(), 100, -1, ""},
        {"data cut to the file", Wav().Fmt(1, 1, 22050, 16).Data(100, 2, 100000).Riff(), 100, -1, ""},
        {"long fmt chunk", Wav().Fmt(1, 1, 22050, 16, 18).Data(10, 2).Riff(), 10, -1, ""},
        {"not RIFF", Wav().Fmt(1, 1, 22050, 16).Data(10, 2).b, -1, -1, "Missing RIFF/WAVE chunks"},
        {"no fmt", Wav().Data(10, 2).Riff(), -1, -1, "Missing fmt chunk"},
        {"short fmt", Wav().Tag("fmt ").U32(8).U32(0x00010001).U32(22050).Data(10, 2).Riff(), -1, -1,
         "Missing fmt chunk"},
        {"compressed", Wav().Fmt(2, 1, 22050, 16).Data(10, 2).Riff(), -1, -1, "Microsoft PCM format only"},
        {"no data", Wav().Fmt(1, 1, 22050, 16).Riff(), -1, -1, "Missing data chunk"},
        {"chunk size near 2^32", Wav().Fmt(1, 1, 22050, 16).Tag("junk").U32(0xfffffff0u).Data(10, 2).Riff(), -1, -1,
         "Missing data chunk"},
        {"4 bits", Wav().Fmt(1, 1, 22050, 4).Data(10, 1).Riff(), -1, -1, "not supported"},
        {"24 bits", Wav().Fmt(1, 1, 22050, 24).Data(10, 3).Riff(), -1, -1, "not supported"},
        {"3 channels", Wav().Fmt(1, 3, 22050, 16).Data(10, 6).Riff(), -1, -1, "not supported"},
        {"rate 999", Wav().Fmt(1, 1, 999, 16).Data(10, 2).Riff(), -1, -1, "not supported"},
        {"rate 0", Wav().Fmt(1, 1, 0, 16).Data(10, 2).Riff(), -1, -1, "not supported"},
        {"rate 192001", Wav().Fmt(1, 1, 192001, 16).Data(10, 2).Riff(), -1, -1, "not supported"},
        {"stereo", Wav().Fmt(1, 2, 22050, 16).Data(10, 4).Riff(), -1, -1, "is a stereo sample"},
        {"empty data", Wav().Fmt(1, 1, 22050, 16).Data(0, 2).Riff(), -1, -1, "not a size we keep"},
        {"one sample at 1000 Hz", Wav().Fmt(1, 1, 1000, 16).Data(1, 2).Riff(), 22, -1, ""},
    };
    Start();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each case gives a fresh record, so no case can be answered from a cache
        // loaded earlier.
        const std::string name = "t" + std::to_string(n++) + ".wav";
        WriteFile("sound/" + name, c.file);
        // Without this a message from an earlier refusal could satisfy the search below.
        clenv::console.clear();
        Sfx* sfx = S_FindName(name.c_str(), 1);
        ASSERT_NE(sfx, nullptr);
        const SoundCache* sc = S_LoadSfx(sfx);
        if (c.length < 0) {
            EXPECT_EQ(sc, nullptr);
            EXPECT_NE(clenv::console.find(c.message), std::string::npos) << clenv::console;
            continue;
        }
        ASSERT_NE(sc, nullptr) << clenv::console;
        EXPECT_EQ(sc->length, c.length);
        EXPECT_EQ(sc->loop_start, c.loop);
        // The cache states the output rate, not the file's own.
        EXPECT_EQ(sc->speed, 22050);
    }
}

// Unlike the other broken files, which are refused with a message, a loop running past the data
// raises an error: loop start 40 plus mark length 100 makes 140, but the file has 100 samples.
TEST_F(SoundTest, MarkPastTheDataAbortsTheGame) {
    Start();
    WriteFile("sound/bad.wav", Wav().Fmt(1, 1, 22050, 16).Cue(40).Mark(100).Data(100, 2).Riff());
    Sfx* sfx = S_FindName("bad.wav", 1);
    try {
        S_LoadSfx(sfx);
        FAIL() << "no error";
    } catch (const ComError& e) {
        // The level matters as much as the text: the error must end the game in progress.
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        EXPECT_STREQ(e.what(), "Sound bad.wav has a bad loop length");
    }
}

// Every file holds one constant value, so resampling must return the same value everywhere.
// Checking the last sample as well as the first shows that the conversion fills the cache to its
// end.
TEST_F(SoundTest, ConversionKeepsSamplesAndWidth) {
    // 8-bit bytes 200 become (200 - 128) x 256 in a 16-bit cache, or 72 in an
    // 8-bit one; 16-bit 0x1000 becomes its high byte 0x10.
    struct Case {
        std::vector<uint8_t> file;
        const char* loadas8bit;
        int width;
        int first;
    };
    const Case cases[] = {
        {Wav().Fmt(1, 1, 11025, 8).Data(8, 1).Riff(), "0", 1, 72},
        {Wav().Fmt(1, 1, 22050, 8).Data(8, 1).Riff(), "0", 1, 72},
        {Wav().Fmt(1, 1, 22050, 16).Data(8, 2).Riff(), "0", 2, 0x1000},
        {Wav().Fmt(1, 1, 22050, 16).Data(8, 2).Riff(), "1", 1, 0x10},
    };
    Start();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The setting takes effect while a file is being converted, so it has to be set before
        // S_LoadSfx.
        Cvar_SetForced("s_loadas8bit", c.loadas8bit);
        const std::string name = "w" + std::to_string(n++) + ".wav";
        WriteFile("sound/" + name, c.file);
        const SoundCache* sc = S_LoadSfx(S_FindName(name.c_str(), 1));
        ASSERT_NE(sc, nullptr);
        EXPECT_EQ(sc->width, c.width);
        // 8-bit cache samples are signed, although the bytes in the WAV file are unsigned around
        // 128: 200 is kept as 72. 16-bit samples are put together from two bytes, low byte first.
        const int first = c.width == 1 ? int(int8_t(sc->data[0])) : int(int16_t(sc->data[0] | sc->data[1] << 8));
        const int last = c.width == 1 ? int(int8_t(sc->data[sc->length - 1]))
                                      : int(int16_t(sc->data[2 * sc->length - 2] | sc->data[2 * sc->length - 1] << 8));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.first);
    }
    Cvar_SetForced("s_loadas8bit", "0");
}

// Each refusal must print its reason and leave the caller with a null pointer or nothing queued,
// never a truncated name.
TEST_F(SoundTest, BadNamesAndFullTablesAreRefused) {
    Start();
    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {"", "S_FindName: empty name"},
        {std::string(64, 'a'), "Sound name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        clenv::console.clear();
        EXPECT_EQ(S_RegisterSfx(c.name.c_str()), nullptr);
        EXPECT_NE(clenv::console.find(c.message), std::string::npos);
        // The same bad name through the path that plays at once: it must survive the failed lookup
        // and report it.
        S_StartLocalSound(c.name.c_str());
        EXPECT_NE(clenv::console.find("S_StartLocalSound: can't cache"), std::string::npos);
    }
    // A '*' name that grows past 63 characters for a female player.
    strcpy(cl.config_strings[CONFIG_PLAYERSKINS + 0], "anna\\female_x/skin");
    // At 49 characters the name itself fits, so registering it succeeds. The 48 after the star
    // grow past the limit once a player folder goes in front: with "actors/player/female/", 21 +
    // 48 = 69.
    const std::string star = "*" + std::string(44, 'j') + ".wav";
    Sfx* placeholder = S_RegisterSfx(star.c_str());
    ASSERT_NE(placeholder, nullptr);
    clenv::console.clear();
    S_QueueSound(nullptr, 1, 0, placeholder, 1, 1, 0);
    EXPECT_NE(clenv::console.find("Sound name too long"), std::string::npos);
    // The pending list is circular, so a head that points to itself means empty: the refused sound
    // left no record behind.
    EXPECT_EQ(snd.pending_list.next, &snd.pending_list);
    // `play` with names of every length.
    clenv::console.clear();
    Command("play " + std::string(70, 'p') + "\n");
    EXPECT_NE(clenv::console.find("Sound name too long"), std::string::npos);
    // A full table.
    for (int i = snd.known_count; i < MAX_SFX; ++i) ASSERT_NE(S_FindName(("f" + std::to_string(i)).c_str(), 1), nullptr);
    clenv::console.clear();
    // The table is full, so a new name gets null; no existing entry is given up for it.
    EXPECT_EQ(S_RegisterSfx("one_more.wav"), nullptr);
    EXPECT_NE(clenv::console.find("S_FindName: out of sfx_t"), std::string::npos);
}

// A name starting with '*' stands for a file in the player model's folder, and the choice is made
// when the sound is queued. Entity n uses skin entry n - 1, with the model between the backslash
// and the slash. Entries without a model, and entities that are not players, such as 0 and 300,
// fall back to male.
TEST_F(SoundTest, SexedNamesFollowThePlayerModel) {
    WriteSounds("actors/player/male/jump1.wav len=0.1 dc=100\nactors/player/female/jump1.wav len=0.1 dc=200");
    Start();
    strcpy(cl.config_strings[CONFIG_PLAYERSKINS + 0], "anna\\female/skin");
    strcpy(cl.config_strings[CONFIG_PLAYERSKINS + 1], "bob\\male/skin");
    strcpy(cl.config_strings[CONFIG_PLAYERSKINS + 2], "carl");
    struct Case {
        int entity;
        const char* expected;
    };
    const Case cases[] = {
        {1, "actors/player/female/jump1.wav"}, {2, "actors/player/male/jump1.wav"},
        {3, "actors/player/male/jump1.wav"},   {300, "actors/player/male/jump1.wav"},
        {0, "actors/player/male/jump1.wav"},
    };
    Sfx* star = S_RegisterSfx("*jump1.wav");
    ASSERT_NE(star, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        const Vector3 at{0, 0, 0};
        S_QueueSound(&at, c.entity, 0, star, 1, 1, 0);
        // The clock is not run, so the record is still pending and holds the resolved sound
        // instead of the placeholder.
        const PendingSound* ps = snd.pending_list.next;
        ASSERT_NE(ps, &snd.pending_list);
        EXPECT_STREQ(ps->sfx->name, c.expected);
        // Empties the list so that the next case finds its own record at the head.
        S_StopAllSounds();
    }
}

// Closing a registration frees sounds that were not named in it, except those a channel or a
// pending record still points to. Freeing those would leave the mixer reading released memory.
TEST_F(SoundTest, RegistrationEndKeepsWhatStillPlays) {
    WriteSounds("a.wav len=0.5 dc=100\nb.wav len=0.5 dc=100\nc.wav len=0.5 dc=100");
    Start();
    S_OpenRegistration();
    Sfx* a = S_RegisterSfx("a.wav");
    Sfx* b = S_RegisterSfx("b.wav");
    S_RegisterSfx("c.wav");
    S_CloseRegistration();
    // The data is in memory once the registration closes.
    ASSERT_NE(a->cache, nullptr);
    S_StartLocalSound("a.wav");   // a channel holds a
    Run(20);
    const Vector3 at{0, 0, 0};
    S_QueueSound(&at, 4, 0, b, 1, 1, 1.0f);   // pending a second from now
    // The next level names none of them: c goes, a and b stay while used.
    S_OpenRegistration();
    S_CloseRegistration();
    EXPECT_NE(a->cache, nullptr);
    EXPECT_STREQ(a->name, "a.wav");
    EXPECT_NE(b->cache, nullptr);
    // With 0 as the second argument the lookup only searches and never creates a record, so null
    // proves that c.wav was dropped.
    EXPECT_EQ(S_FindName("c.wav", 0), nullptr);
    // Long enough for b.wav to start after its one-second delay and play its half second, so both
    // kept caches are read to the end.
    Run(1500);   // both play out over the kept caches
}

// Out-of-range console values must be limited where they are read, before they reach the mixing
// arithmetic. The loop plays through such values; the checks after it pin the limits: volume at
// most 1, delay at most 22050 frames, echo count at least 1.
TEST_F(SoundTest, VariablesAreReadInRange) {
    WriteSounds("c.wav len=0.2 dc=32767");
    Start();
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"s_volume", "40"}, Case{"s_volume", "-3"}, Case{"s_reverb_delay", "1e9"},
                          Case{"s_reverb_count", "1000"}, Case{"s_reverb_volscale", "50"},
                          Case{"s_reverb_delay", "-5"}, Case{"s_reverb_count", "0"}}) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.text);
        // Reverb is on in every case, since delay, count and scale have no effect without it. The
        // full-scale sound makes the products as large as they can get.
        Cvar_SetForced("s_reverb_test", "1");
        Cvar_SetForced(c.name, c.text);
        S_StartLocalSound("c.wav");
        Run(300);   // the sanitizers catch overflowing products and sums
        // All four variables are put back, whichever one the case changed, so that each case tests
        // one bad value alone.
        Cvar_SetForced("s_volume", "0.7");
        Cvar_SetForced("s_reverb_delay", "1500");
        Cvar_SetForced("s_reverb_count", "4");
        Cvar_SetForced("s_reverb_volscale", "0.4");
    }
    EXPECT_EQ(S_Volume(), 0.7f);
    Cvar_SetForced("s_volume", "40");
    EXPECT_EQ(S_Volume(), 1.0f);
    Cvar_SetForced("s_reverb_delay", "1e9");
    EXPECT_EQ(S_ReverbDelay(), 22050);
    Cvar_SetForced("s_reverb_count", "0");
    EXPECT_EQ(S_ReverbCount(), 1);
}

// Raw samples go into a ring of stereo entries, converted to the output rate and scaled up. Calls
// with an unusable rate, width or channel count must leave the end of the queue where it was.
TEST_F(SoundTest, RawSamplesAreCheckedAndResampled) {
    Start();
    // Two stereo frames, low byte first: left 0x1000, right 0xf000, which is -0x1000 as a signed
    // value.
    const uint8_t stereo16[] = {0x00, 0x10, 0x00, 0xf0, 0x00, 0x10, 0x00, 0xf0};
    const uint8_t mono8[] = {192, 64};
    struct Bad {
        int rate, width, channels;
    };
    for (const Bad& b : {Bad{0, 2, 2}, Bad{-5, 2, 2}, Bad{22050, 3, 2}, Bad{22050, 2, 0}, Bad{22050, 2, 3}}) {
        const int before = snd.raw_end;
        clenv::console.clear();
        S_QueueRawSamples(2, b.rate, b.width, b.channels, stereo16);
        EXPECT_EQ(snd.raw_end, before);
        EXPECT_NE(clenv::console.find("refused"), std::string::npos);
    }
    // Puts the write position at a known place, so the entries checked below can be found from
    // `start`.
    snd.raw_end = snd.painted;
    const int start = snd.raw_end;
    S_QueueRawSamples(2, 22050, 2, 2, stereo16);
    ASSERT_EQ(snd.raw_end, start + 2);
    // Positions only grow, and the mask wraps them into the ring. 16-bit samples are stored times
    // 256.
    EXPECT_EQ(snd.raw[start & (MAX_RAW_SAMPLES - 1)].left, 0x1000 * 256);
    EXPECT_EQ(snd.raw[start & (MAX_RAW_SAMPLES - 1)].right, -0x1000 * 256);
    // 11025 Hz mono 8-bit doubles into 4 entries of (byte - 128) x 65536.
    S_QueueRawSamples(2, 11025, 1, 1, mono8);
    // The second call carries on where the first ended: 2 entries plus 2 x 2 = 6. Byte 192 fills
    // entries 2 and 3 with 64 x 65536 and byte 64 fills 4 and 5 with -64 x 65536. Mono goes to
    // both sides, so checking left in one and right in the other covers both.
    ASSERT_EQ(snd.raw_end, start + 6);
    EXPECT_EQ(snd.raw[(start + 2) & (MAX_RAW_SAMPLES - 1)].left, 64 * 65536);
    EXPECT_EQ(snd.raw[(start + 3) & (MAX_RAW_SAMPLES - 1)].left, 64 * 65536);
    EXPECT_EQ(snd.raw[(start + 5) & (MAX_RAW_SAMPLES - 1)].right, -64 * 65536);
}

// Sizes are in bytes of converted data: a.wav has 11025 samples of 2 bytes, 22050, and b.wav 5513
// samples of 1 byte. The total is 27563, so placeholders and files that were not found add
// nothing.
TEST_F(SoundTest, CommandsReport) {
    WriteSounds("a.wav len=0.5 dc=100 loop=0\nb.wav bits=8 len=0.25 dc=1");
    Start();
    S_OpenRegistration();
    S_RegisterSfx("a.wav");
    S_RegisterSfx("b.wav");
    S_RegisterSfx("*jump1.wav");
    S_RegisterSfx("missing.wav");
    S_CloseRegistration();
    const std::string list = Command("soundlist\n");
    // The L marks a looping sound; the line for b.wav has a space in its place.
    EXPECT_NE(list.find("L(16b)  22050 : a.wav"), std::string::npos) << list;
    EXPECT_NE(list.find(" ( 8b)   5513 : b.wav"), std::string::npos) << list;
    EXPECT_NE(list.find("  placeholder : *jump1.wav"), std::string::npos) << list;
    EXPECT_NE(list.find("  not loaded  : missing.wav"), std::string::npos) << list;
    EXPECT_NE(list.find("Total resident: 27563"), std::string::npos) << list;
    const std::string info = Command("soundinfo\n");
    EXPECT_NE(info.find("    1 stereo\n"), std::string::npos) << info;
    EXPECT_NE(info.find("32768 samples\n"), std::string::npos) << info;
    EXPECT_NE(info.find("22050 speed\n"), std::string::npos) << info;
    Command("soundlistout\n");
    std::ifstream log(std::string(FS_GameDir()) + "/sound.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The star is left out of the written name: *jump1.wav is logged as jump1.wav.
    EXPECT_NE(text.find("gi.soundindex (\"jump1.wav\");\n"), std::string::npos) << text;
    EXPECT_NE(text.find("gi.soundindex (\"a.wav\");\n"), std::string::npos) << text;
    // One command can start several sounds, and "a" is accepted without its extension. Both stay
    // pending, as the clock is not run.
    Command("play a b.wav\n");
    int playing = 0;
    // The list is circular, so the walk ends when it comes back to the head, not at a null
    // pointer.
    for (const PendingSound* ps = snd.pending_list.next; ps != &snd.pending_list; ps = ps->next) ++playing;
    EXPECT_EQ(playing, 2);
    Command("stopsound\n");
    EXPECT_EQ(snd.pending_list.next, &snd.pending_list);
    S_StopSystem();
    // Commands must still be harmless after shutdown: soundinfo may answer, but has no device
    // figures to print.
    EXPECT_EQ(Command("soundinfo\n").find("speed"), std::string::npos);
}

}  // namespace
