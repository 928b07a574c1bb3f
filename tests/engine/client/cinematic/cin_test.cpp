// Cinematics: videos written by bvcin play at 14 frames per second with
// their palettes and decoded pictures, pause behind the console, drop frames
// after a stall, run the sound at their rate, and end with "nextserver";
// stills fade; bad, short and hostile files are refused with a message and
// nothing breaks; the picture loader clips and refuses bad pictures.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/client/cinematic/cin.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/sound/snd.h"
#include "tests/engine/client/cl_test_env.h"
#include "engine/client/cl_main.h"
#include "engine/foundation/foundation_testing.h"

namespace {

namespace fs = std::filesystem;
using clenv::Has;

struct Drawn {
    std::vector<std::vector<uint8_t>> frames;   // each picture drawn, as drawn
    std::vector<int> palettes;                  // first red value of each palette set; -1 the default
    std::vector<float> fills;                   // alpha of each black fill
    std::vector<std::string> stretched;
};
Drawn g_drawn;

class CinTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        clenv::Start();
        char tmpl[] = "/tmp/bv_cin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "video");
        fs::create_directories(dir / "pics");
        FS_AddSearchDir(dir.c_str());
        Cvar_SetForced("s_initsound", "0");
        cls.state = CONN_CONNECTED;
        cls.key_dest = KEYDEST_GAME;
        cls.real_time = 100000;
        cl.server_count = 7;
        video.width = 640;
        video.height = 480;
        g_drawn = Drawn{};
        ref.SetRawPalette = [](const uint8_t* p) { g_drawn.palettes.push_back(p ? p[3 * 255] : -1); };
        ref.DrawRawFrame = [](int x, int y, int w, int h, int columns, int rows, const uint8_t* data) {
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
            g_drawn.frames.emplace_back(data, data + columns * rows);
        };
        ref.FillRectColor = [](int, int, int, int, float, float, float, float a) { g_drawn.fills.push_back(a); };
        ref.DrawPicStretched = [](int, int, int, int, const char* name) { g_drawn.stretched.push_back(name); };
    }
    void TearDown() override {
        Cin_Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The file bvcin writes for the text.
    std::vector<uint8_t> Encode(const std::string& text) {
        const fs::path tool = fs::path(BV_BINARY_DIR) / "bin/bvcin";
        EXPECT_TRUE(fs::exists(tool)) << tool;
        std::ofstream(dir / "src.txt") << text;
        const std::string cmd = tool.string() + " " + (dir / "src.txt").string() + " " + (dir / "out.cin").string();
        EXPECT_EQ(system(cmd.c_str()), 0) << text;
        std::ifstream f(dir / "out.cin", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::string Reliable() {
        const SizeBuffer& m = cls.channel.message;
        return std::string(reinterpret_cast<const char*>(m.data), size_t(m.cur_size));
    }
    // One client frame `ms` after the last: the cinematic's step and drawing.
    static void Step(int ms) {
        cls.real_time += ms;
        Cin_RunFrame();
        if (cl.cinematic_time > 0 && cls.key_dest == KEYDEST_GAME) Cin_DrawFrame();
    }
    // Steps until the cinematic is over; the real time it took.
    static int RunToEnd(int step = 10, int limit = 20000) {
        const int start = cls.real_time;
        while (cl.cinematic_time > 0 && cls.real_time - start < limit) Step(step);
        return cls.real_time - start;
    }
};

// Two scenes of 14 frames, each with a palette; 32 x 24.
const char* kTwoScenes =
    "size 32 24\n"
    "palette ramp 10 20 30\n"
    "frames 14 gradient\n"
    "palette ramp 250 0 0\n"
    "frames 14 box 200\n";

uint8_t Gradient(int x, int y, int t) { return uint8_t((x + y + 4 * t) & 255); }

TEST_F(CinTest, VideoPlaysItsFramesAtFourteenASecondThenAsksForTheNextLevel) {
    Write("video/two.cin", Encode(kTwoScenes));
    Cin_Play("two.cin");
    ASSERT_GT(cl.cinematic_time, 0) << clenv::console;
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    EXPECT_EQ(cin.is_video, 1);
    const int took = RunToEnd();
    // 28 frames, each shown 1/14 s; the last leaves after its time is up.
    EXPECT_GE(took, 2000);
    EXPECT_LE(took, 2150);
    EXPECT_FALSE(Has(clenv::console, "Dropped frame")) << clenv::console;
    EXPECT_FALSE(Has(clenv::console, "Decompression")) << clenv::console;
    EXPECT_TRUE(Has(Reliable(), "nextserver 7\n"));
    EXPECT_EQ(cl.cinematic_time, 0);
    EXPECT_EQ(cin.file, nullptr);

    // Every frame was drawn as written, in order; the palettes came with
    // their frames and the default came back at the end.
    std::vector<std::vector<uint8_t>> distinct;
    for (const auto& f : g_drawn.frames)
        if (distinct.empty() || distinct.back() != f) distinct.push_back(f);
    // Frames are drawn one step behind the decoder: the video ends when its
    // last frame falls due, so 27 of the 28 are seen.
    ASSERT_EQ(distinct.size(), 27u);
    for (int t = 0; t < 14; ++t)
        for (int y = 0; y < 24; y += 7)
            for (int x = 0; x < 32; x += 5) EXPECT_EQ(distinct[size_t(t)][size_t(y * 32 + x)], Gradient(x, y, t));
    EXPECT_EQ(distinct[14][0], 0);                  // the ramp behind the box, top row
    EXPECT_EQ(distinct[14][size_t(12 * 32 + 1)], 200);   // the box at the left, mid height
    EXPECT_EQ(distinct[26][size_t(12 * 32 + 29)], 200);  // and further right later
    EXPECT_NE(distinct[26][size_t(12 * 32 + 21)], 200);
    EXPECT_EQ(g_drawn.palettes, (std::vector<int>{10, 250, -1}));
}

TEST_F(CinTest, ConsoleHaltsTheVideoAndItGoesOnAtTheSameFrame) {
    Write("video/two.cin", Encode(kTwoScenes));
    Cin_Play("two.cin");
    for (int i = 0; i < 50; ++i) Step(10);
    const int frame = cin.frame;
    cls.key_dest = KEYDEST_CONSOLE;
    for (int i = 0; i < 100; ++i) Step(10);
    EXPECT_EQ(cin.frame, frame);
    // With a menu up the default palette comes back; the video's returns after.
    cls.key_dest = KEYDEST_MENU;
    EXPECT_TRUE(Cin_DrawVideo());
    EXPECT_EQ(g_drawn.palettes.back(), -1);
    cls.key_dest = KEYDEST_GAME;
    Step(10);
    EXPECT_EQ(g_drawn.palettes.back(), 10);
    EXPECT_LE(cin.frame, frame + 1);
    const int rest = RunToEnd();
    EXPECT_GE(500 + rest, 2000 - 80);
    EXPECT_LE(500 + rest, 2150);
    EXPECT_FALSE(Has(clenv::console, "Dropped frame")) << clenv::console;
}

TEST_F(CinTest, AStallDropsFramesInsteadOfCatchingUp) {
    Write("video/two.cin", Encode(kTwoScenes));
    Cin_Play("two.cin");
    while (cin.frame < 2) Step(10);
    Step(3 * 1000 / 14 + 10);
    EXPECT_TRUE(Has(clenv::console, "Dropped frame: 5 > 3\n")) << clenv::console;
    // The video goes on from the current time: one frame, not three.
    EXPECT_EQ(cin.frame, 3);
}

TEST_F(CinTest, FramesAreDecodedOneAhead) {
    Write("video/two.cin", Encode(kTwoScenes));
    Cin_Play("two.cin");
    EXPECT_EQ(cin.frame, 1);
    EXPECT_EQ(cin.picture, nullptr);
    ASSERT_NE(cin.pending_picture, nullptr);
    EXPECT_EQ(cin.pending_picture[33], Gradient(1, 1, 0));
}

TEST_F(CinTest, AMissingVideoAsksForTheNextLevelAtOnce) {
    Cin_Play("nothing.cin");
    EXPECT_EQ(cl.cinematic_time, 0);
    EXPECT_TRUE(Has(Reliable(), "nextserver 7\n"));
    // A name that leaves the folder is no video either.
    SZ_Reset(&cls.channel.message);
    Cin_Play("../../etc/passwd");
    EXPECT_EQ(cl.cinematic_time, 0);
    EXPECT_TRUE(Has(Reliable(), "nextserver 7\n"));
}

// Offsets in a file bvcin wrote (no palette on the first frame).
constexpr size_t kFirstFrame = CIN_HEADER_SIZE + CIN_TABLE_SIZE;

void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(CinTest, BadShortAndHostileFilesAreRefused) {
    const std::vector<uint8_t> good = Encode("size 8 6\nsound 22050 2 1\ntone 440 0.5\nframes 4 gradient\n");
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        Put32(&b, at, v);
        return b;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    const size_t size_at = kFirstFrame + 4;
    const size_t length_at = kFirstFrame + 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* printed;   // "" nothing in particular
        const char* raised;    // abort-game message, "" none
    };
    const Case cases[] = {
        {"good", good, "", ""},
        {"empty", {}, "Bad cinematic file video/x.cin", ""},
        {"short header", cut(10), "Bad cinematic file video/x.cin", ""},
        {"tables cut", cut(CIN_HEADER_SIZE + 100), "Bad cinematic file video/x.cin", ""},
        {"width 0", with(0, 0), "Bad cinematic file", ""},
        {"width 1025", with(0, 1025), "Bad cinematic file", ""},
        {"height 2^31", with(4, 0x80000000u), "Bad cinematic file", ""},
        {"rate 7999", with(8, 7999), "Bad cinematic file", ""},
        {"rate 48001", with(8, 48001), "Bad cinematic file", ""},
        {"sound width 0", with(12, 0), "Bad cinematic file", ""},
        {"sound width 3", with(12, 3), "Bad cinematic file", ""},
        {"channels 3", with(16, 3), "Bad cinematic file", ""},
        {"no frames", cut(kFirstFrame), "", ""},
        {"frame cut", cut(kFirstFrame + 12), "", ""},
        {"frame size 0", with(size_at, 0), "", "Bad compressed frame size"},
        {"frame size 131073", with(size_at, 131073), "", "Bad compressed frame size"},
        {"frame size negative", with(size_at, 0xfffffff0u), "", "Bad compressed frame size"},
        {"decoded length larger", with(length_at, 8 * 6 + 1), "", "Bad decoded frame length"},
        {"decoded length 2^32 - 1", with(length_at, 0xffffffffu), "", "Bad decoded frame length"},
        {"end at once", with(kFirstFrame, CIN_COMMAND_END), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cin_Stop();
        SZ_Reset(&cls.channel.message);
        clenv::console.clear();
        Write("video/x.cin", c.file);
        std::string raised;
        try {
            Cin_Play("x.cin");
            RunToEnd();
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            raised = e.what();
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_TRUE(Has(clenv::console, c.printed)) << clenv::console;
        if (c.raised[0]) {
            // The client drops the connection, which stops the cinematic.
            Cin_Stop();
            EXPECT_EQ(cin.file, nullptr);
            continue;
        }
        // Whatever it was, the next level is asked for and nothing is left open.
        EXPECT_EQ(cl.cinematic_time, 0);
        EXPECT_TRUE(Has(Reliable(), "nextserver 7\n")) << c.what;
        EXPECT_EQ(cin.file, nullptr);
    }
}

TEST_F(CinTest, ACodeIntoAContextWithoutATreeStopsThatFrame) {
    // A one-colour frame: the encoder gives context 9 a second byte so that
    // it has a tree. Remove that count and the stream leads nowhere.
    std::vector<uint8_t> b = Encode("size 4 4\nframes 2 fill 9\n");
    ASSERT_GT(b[CIN_HEADER_SIZE + 9 * 256 + 9], 0);
    ASSERT_EQ(b[CIN_HEADER_SIZE + 9 * 256 + 10], 1);
    b[CIN_HEADER_SIZE + 9 * 256 + 10] = 0;
    Write("video/x.cin", b);
    Cin_Play("x.cin");
    EXPECT_TRUE(Has(clenv::console, "Bad compressed frame 0\n")) << clenv::console;
    RunToEnd();
    EXPECT_TRUE(Has(Reliable(), "nextserver 7\n"));
}

TEST_F(CinTest, MutatedVideosNeverBreakTheClient) {
    const std::vector<uint8_t> good = Encode(kTwoScenes);
    std::mt19937 random(1234);
    int raised = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> b = good;
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header and the first frames, where the fields are.
            const size_t span = random() % 2 ? 200 : b.size();
            const size_t at = random() % 3 == 0 ? random() % 20 : kFirstFrame + random() % std::min(span, b.size() - kFirstFrame);
            b[at] = uint8_t(random());
        }
        if (random() % 4 == 0) b.resize(random() % b.size());
        Write("video/x.cin", b);
        Cin_Stop();
        try {
            Cin_Play("x.cin");
            RunToEnd(35, 4000);
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME) << e.what();
            ++raised;
        }
    }
    Cin_Stop();
    EXPECT_EQ(cin.file, nullptr);
    EXPECT_GT(raised, 0);
}

TEST_F(CinTest, ClearingTheLevelClosesTheVideo) {
    Write("video/two.cin", Encode(kTwoScenes));
    Cin_Play("two.cin");
    Step(10);
    ASSERT_NE(cin.file, nullptr);
    CL_ClearLevelState();
    Cin_RunFrame();
    EXPECT_EQ(cin.file, nullptr);
    EXPECT_EQ(cin.picture, nullptr);
    EXPECT_EQ(cin.trees, nullptr);
    EXPECT_EQ(g_drawn.palettes.back(), -1);
}

TEST_F(CinTest, TgaStillFadesInHoldsAndFadesOutThenTheMainMenu) {
    Cin_Play("end.tga");
    EXPECT_EQ(cin.frame, -1);
    EXPECT_STREQ(cin.still_name, "/pics/end.tga");
    struct Moment {
        int at;          // ms after the start
        float alpha;     // of the black over the picture
    };
    const Moment moments[] = {{0, 1.0f}, {1500, 0.5f}, {3000, 0.0f}, {4500, 0.0f}, {6000, 0.0f}, {7500, 0.5f},
                              {8990, 1.0f}};
    const int start = cls.real_time;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.at);
        cls.real_time = start + m.at;
        g_drawn.fills.clear();
        EXPECT_TRUE(Cin_DrawStill());
        ASSERT_EQ(g_drawn.fills.size(), 1u);
        EXPECT_NEAR(g_drawn.fills[0], m.alpha, 0.01);
        EXPECT_EQ(g_drawn.stretched.back(), "/pics/end.tga");
    }
    cls.real_time = start + 9000;
    g_drawn.fills.clear();
    EXPECT_FALSE(Cin_DrawStill());
    EXPECT_EQ(g_drawn.fills, std::vector<float>{1.0f});
    EXPECT_EQ(cls.key_dest, KEYDEST_MENU);
    EXPECT_GT(Menu_Depth(), 0);
}

// A hand-made 8-bit picture: header, the given row data, a palette.
std::vector<uint8_t> Pcx(int xmax, int ymax, const std::vector<uint8_t>& data, bool with_palette = true) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x0a;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = uint8_t(xmax);
    b[9] = uint8_t(xmax >> 8);
    b[10] = uint8_t(ymax);
    b[11] = uint8_t(ymax >> 8);
    b.insert(b.end(), data.begin(), data.end());
    if (with_palette)
        for (int i = 0; i < 768; ++i) b.push_back(uint8_t(i * 7));
    return b;
}

TEST_F(CinTest, PcxPicturesLoadClipOrAreRefused) {
    // 4 x 2: a run of 3 and a byte; a run of 1 and a run of 9 that reaches past the row.
    const std::vector<uint8_t> rows = {0xC3, 5, 6, 0xC1, 0xC9, 0xC9, 7};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> pixels;   // empty: no picture
        const char* printed;
    };
    std::vector<uint8_t> short_file = Pcx(3, 1, rows);
    short_file.resize(895);
    std::vector<uint8_t> bad_kind = Pcx(3, 1, rows);
    bad_kind[1] = 3;
    std::vector<uint8_t> bad_bits = Pcx(3, 1, rows);
    bad_bits[3] = 4;
    const Case cases[] = {
        {"good, the long run cut at the row's end", Pcx(3, 1, rows), {5, 5, 5, 6, 0xC9, 7, 7, 7}, ""},
        {"too short for a palette", short_file, {}, "Bad pcx file pics/p.pcx\n"},
        {"version 3", bad_kind, {}, "Bad pcx file pics/p.pcx\n"},
        {"4 bits", bad_bits, {}, "Bad pcx file pics/p.pcx\n"},
        {"640 wide", Pcx(640, 1, rows), {}, "Bad pcx file"},
        {"480 high", Pcx(3, 480, rows), {}, "Bad pcx file"},
        {"65535 wide", Pcx(65535, 1, rows), {}, "Bad pcx file"},
        {"data past the end", Pcx(639, 479, {0xC1, 1}), {}, "PCX file pics/p.pcx was malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("pics/p.pcx", c.file);
        clenv::console.clear();
        uint8_t* picture = nullptr;
        uint8_t palette[768] = {};
        int width = 0, height = 0;
        const int before = Z_BlockCount();
        Cin_LoadPcx("pics/p.pcx", &picture, palette, &width, &height);
        EXPECT_TRUE(Has(clenv::console, c.printed)) << clenv::console;
        if (c.pixels.empty()) {
            EXPECT_EQ(picture, nullptr);
            EXPECT_EQ(Z_BlockCount(), before);   // the file's block is released too
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(std::vector<uint8_t>(picture, picture + 8), c.pixels);
        EXPECT_EQ(palette[1], 7);
        Z_Free(picture);
        EXPECT_EQ(Z_BlockCount(), before);
    }
    // A ".pcx" cinematic: a missing picture is reported.
    Cin_Play("none.pcx");
    EXPECT_TRUE(Has(clenv::console, "pics/none.pcx not found.\n"));
    EXPECT_EQ(cl.cinematic_time, 0);
    Write("pics/p.pcx", Pcx(3, 1, rows));
    Cin_Play("p.pcx");
    EXPECT_EQ(cl.cinematic_time, 1);
    EXPECT_EQ(cin.palette[2], 14);
}

TEST_F(CinTest, TheVideoSoundRateRestartsTheSoundAndTheEndRestoresIt) {
    Cvar_SetForced("s_initsound", "1");
    Cvar_FindOrCreate("vid_ref", "null", 0);
    setenv("BRAMVEL_SOUND", "null", 1);
    Cvar_SetForced("s_khz", "11");
    S_Startup();
    ASSERT_EQ(S_OutputRate(), 11025);
    Write("video/loud.cin", Encode("size 8 6\nsound 22050 2 2\ntone 440 0.5\nframes 14 gradient\n"));
    Cin_Play("loud.cin");
    EXPECT_EQ(S_OutputRate(), 22050);
    EXPECT_STREQ(Cvar_String("s_khz"), "11");
    EXPECT_GT(S_RawSamplesAhead(), 0);   // the first frame's sound is queued
    RunToEnd();
    EXPECT_EQ(S_OutputRate(), 11025);
    // A silent video leaves the sound as it is.
    Write("video/quiet.cin", Encode("size 8 6\nframes 3 gradient\n"));
    Cin_Play("quiet.cin");
    EXPECT_EQ(S_OutputRate(), 11025);
    EXPECT_EQ(cin.sound_restart_needed, 0);
    RunToEnd();
    S_StopSystem();
}

}  // namespace
