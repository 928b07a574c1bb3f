// High-resolution replacements in the OpenGL renderer (off-screen), with the
// patch library's PNG reader and lookup in the renderer's record: a PNG
// under hires/ is drawn in place of its original at the original's size, a
// smaller one is named, a broken one leaves the original, see-through texels
// take their neighbours' colour, the image list marks replacements "H", and
// the record as the renderer leaves it loads the originals. Wall textures and
// skins of a registering level decode on the library's image worker. Turning
// r_hires off or on, or changing the game folder, reloads every image in
// place; a new game folder's models and map take the place of the base
// game's of the same name at the next registration; the sample game's own
// replacements load.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <png.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/system.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/render_testing.h"
#include "patch/render/pt_png.h"
#include "patch/core/pt_zone.h"
#include "renderer/ref_gl_start.h"
#include "renderer/ref_test_env.h"
#include "support/environment.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using reftest::Tga;
using reftest::WriteFile;
namespace fs = std::filesystem;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

// A PNG of one colour (alpha below 255: RGBA) written by the system library.
reftest::Bytes Png(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = a == 255 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    const int channels = a == 255 ? 3 : 4;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(channels));
    for (size_t i = 0; i < pixels.size(); i += size_t(channels)) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        if (channels == 4) pixels[i + 3] = a;
    }
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
    reftest::Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A colour channel as the library uploads pictures: through the gamma
// table of vid_gamma 1 (the tests' renderer start).
int Lit(int c) { return int(std::lround(255.0 * std::pow((c + 0.5) / 255.5, 1.4))); }

class RefGlHiresTest : public reftest::EngineScratch {
protected:
    ReadPixelsFn read_pixels = nullptr;
    RefPatchRecord* record = nullptr;
    PatchRecord engine{};

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bvpic = std::string(BV_BINARY_DIR) + "/bin/bvpic ";
        std::filesystem::create_directories(Game() / "pics");
        std::filesystem::create_directories(Game() / "hires/pics");
        ASSERT_EQ(system((bvpic + "font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bvpic + "palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        WriteFile(Game() / "pics/big.tga", Tga(64, 64, 200, 0, 0));
        WriteFile(Game() / "hires/pics/big.png", Png(512, 512, 0, 0, 200));
        WriteFile(Game() / "pics/small.tga", Tga(64, 64, 200, 0, 0));
        WriteFile(Game() / "hires/pics/small.png", Png(32, 32, 0, 200, 0));
        WriteFile(Game() / "pics/bad.tga", Tga(16, 16, 200, 0, 0));
        reftest::Bytes bad = Png(16, 16, 0, 200, 0);
        bad[28] = 1;   // interlaced
        WriteFile(Game() / "hires/pics/bad.png", bad);
        WriteFile(Game() / "pics/huge.tga", Tga(16, 16, 200, 0, 0));
        WriteFile(Game() / "hires/pics/huge.png", Png(4097, 2, 0, 200, 0));
        WriteFile(Game() / "pics/conback.tga", Tga(16, 16, 200, 0, 0));
        WriteFile(Game() / "pics/same.tga", Tga(8, 8, 200, 0, 0));
        WriteFile(Game() / "hires/pics/same.tga", Tga(16, 16, 0, 200, 200));
        WriteFile(Game() / "pics/other.tga", Tga(8, 8, 200, 0, 0));
        WriteFile(Game() / "hires/pics/other.tga", Tga(16, 16, 0, 200, 200));
        if (!reftest::StartGlRenderer()) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
        ASSERT_NE(read_pixels, nullptr);
        ASSERT_NE(record, nullptr);
        engine.services.FS_FileSearchRank = FS_FileSearchRank;
        // The engine's allocator under the library's lock, as the library's
        // set-up puts it: the image worker reads files through it.
        Patch_ZoneSetMainThread(false);
        engine.sound.hooks.zone_lock = Patch_ZoneLock;
        engine_patch_record.sound.hooks.zone_lock = Patch_ZoneLock;
        Patch_UseEngine(&engine);
        Patch_Hires_Bind();
    }
    void TearDown() override {
        Patch_ImageLoad_Stop();
        engine_patch_record.sound.hooks.zone_lock = nullptr;
        Patch_UseEngine(nullptr);
        Patch_Hires_Bind();
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
    std::vector<int> Drawn(const char* pic) {
        std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
        ref.BeginDisplayFrame(0);
        ref.DrawPic(0, 0, pic);
        read_pixels(0, 0, 640, 480, rgba.data());
        ref.EndDisplayFrame();
        // The centre of the picture and just past its right edge.
        auto at = [&](int x, int y) {
            const uint8_t* p = &rgba[size_t(((480 - 1 - y) * 640 + x) * 4)];
            return p[0] * 65536 + p[1] * 256 + p[2];
        };
        int w = 0, h = 0;
        ref.GetPicSize(&w, &h, pic);
        return {at(w / 2, h / 2), at(w + 1, h / 2), w, h};
    }
};

TEST_F(RefGlHiresTest, ReplacementsDrawAtTheOriginalSizeAndBadOnesLeaveIt) {
    // The renderer's own record: originals only.
    EXPECT_EQ(Drawn("/pics/same.tga"), (std::vector<int>{200 << 16, 0, 8, 8}));
    Cmd_ExecuteLine("imagelist");
    EXPECT_NE(TakeConsole().find("p    8    8 : /pics/same.tga"), std::string::npos);

    record->slots.png_read = Patch_Png_Decode;
    record->slots.png_free = Patch_Png_Free;
    record->slots.hires_lookup = Patch_Hires_Lookup;
    record->switches.hires = 1;
    TakeConsole();
    struct Case {
        const char* pic;
        int colour;       // at the picture's centre
        int w, h;         // GetPicSize
        const char* line; // printed while loading ("" none)
    };
    // The library's upload puts pictures through the gamma table, except
    // the console background.
    const Case cases[] = {
        {"/pics/big.tga", Lit(200), 64, 64, ""},
        {"/pics/other.tga", (Lit(200) << 8) + Lit(200), 8, 8, ""},
        {"/pics/small.tga", Lit(200) << 8, 64, 64, "hires file smaller than original: pics/small.tga\n"},
        {"/pics/bad.tga", Lit(200) << 16, 16, 16, "Bad PNG file: hires/pics/bad.png\n"},
        {"/pics/huge.tga", Lit(200) << 16, 16, 16,
         "PNG file too large (4097 x 2), the original is kept: hires/pics/huge.png\n"},
        {"/pics/conback.tga", 200 << 16, 16, 16, ""},
    };
    for (const Case& c : cases) {
        const std::vector<int> drawn = Drawn(c.pic);
        EXPECT_EQ(drawn[0], c.colour) << c.pic;
        EXPECT_EQ(drawn[1], 0) << c.pic << ": drawn past its display size";
        EXPECT_EQ(drawn[2], c.w) << c.pic;
        EXPECT_EQ(drawn[3], c.h) << c.pic;
        const std::string console = TakeConsole();
        if (c.line[0]) EXPECT_NE(console.find(c.line), std::string::npos) << console;
        else EXPECT_EQ(console.find("hires"), std::string::npos) << console;
    }
    Cmd_ExecuteLine("imagelist");
    const std::string list = TakeConsole();
    EXPECT_NE(list.find("H  512  512 : /pics/big.tga"), std::string::npos) << list;
    EXPECT_NE(list.find("    16   16 : /pics/bad.tga"), std::string::npos) << list;
    EXPECT_NE(list.find("H   16   16 : /pics/other.tga"), std::string::npos) << list;
    EXPECT_NE(list.find("     8    8 : /pics/same.tga"), std::string::npos) << list;
}

// A mipmapped texture whose sides are not powers of two keeps its size when
// the library keeps such sizes (the driver takes them), else it is brought
// down to powers of two. gl_anisotropy is brought to what the driver offers:
// above its limit the limit, below 1 raised to 1 (off), a text that is no number
// off.
TEST_F(RefGlHiresTest, TextureSizesAndAnisotropyFollowTheLibrary) {
    std::filesystem::create_directories(Game() / "models/odd");
    WriteFile(Game() / "models/odd/skin.tga", Tga(48, 24, 200, 0, 0));
    ASSERT_NE(ref.LoadSkin("models/odd/skin.tga"), nullptr);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "powers of two");
        record->switches.keep_npot = keep;
        record->services.image_reload();
        TakeConsole();
        Cmd_ExecuteLine("imagelist");
        const std::string list = TakeConsole();
        EXPECT_NE(list.find(keep ? "   48   24 : models/odd/skin.tga" : "   32   16 : models/odd/skin.tga"),
                  std::string::npos)
            << list;
    }
    record->switches.keep_npot = 0;

    engine.services.Cvar_Find = Cvar_Find;
    engine.services.Cvar_SetString = Cvar_SetString;
    Patch_Hires_Install(record);
    const float most = record->rules.max_anisotropy;
    ASSERT_GE(most, 1.0f);
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", double(most));
    struct Case {
        const char* asked;
        std::string kept;
    } const cases[] = {
        {"1000000", limit}, {"nan", "1"}, {"inf", "1"}, {"-3", "1"}, {"0", "1"}, {"0.5", "1"}, {"1", "1"},
        {"2", most >= 2 ? "2" : "1"},
    };
    Cvar_FindOrCreate("gl_anisotropy", "16", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Cvar_SetString("gl_anisotropy", c.asked);
        Patch_Hires_ApplyAnisotropy();
        EXPECT_EQ(std::string(Cvar_String("gl_anisotropy")), c.kept);
        EXPECT_EQ(Cvar_Find("gl_anisotropy")->modified, 0);
    }
}

// The anisotropy a texture was given, read from the renderer's GL context
// through the GL library it loaded.
struct TextureQuery {
    void (*get_integer)(unsigned, int*) = nullptr;
    void (*bind)(unsigned, unsigned) = nullptr;
    void (*get_parameter)(unsigned, unsigned, float*) = nullptr;
    static constexpr unsigned kTexture2d = 0x0DE1, kBinding2d = 0x8069, kMaxAnisotropy = 0x84FE;

    bool Load() {
        void* gl = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!gl) return false;
        get_integer = reinterpret_cast<decltype(get_integer)>(dlsym(gl, "glGetIntegerv"));
        bind = reinterpret_cast<decltype(bind)>(dlsym(gl, "glBindTexture"));
        get_parameter = reinterpret_cast<decltype(get_parameter)>(dlsym(gl, "glGetTexParameterfv"));
        return get_integer && bind && get_parameter;
    }
    // The texture the last upload left bound.
    unsigned Bound() const {
        int texture = 0;
        get_integer(kBinding2d, &texture);
        return unsigned(texture);
    }
    float Anisotropy(unsigned texture) const {
        bind(kTexture2d, texture);
        float level = 0;
        get_parameter(kTexture2d, kMaxAnisotropy, &level);
        return level;
    }
};

// With a driver that filters anisotropically, gl_anisotropy reaches every
// mipmapped image but pictures and sky, model skins included: at their
// upload and when the level changes later.
TEST_F(RefGlHiresTest, AnisotropyReachesSkinsButNotPicturesOrSky) {
    TextureQuery query;
    ASSERT_TRUE(query.Load());
    // The offered limit of a driver that filters anisotropically (the
    // renderer keeps a software rasterizer's at 1).
    record->rules.max_anisotropy = 16;
    engine.services.Cvar_Find = Cvar_Find;
    engine.services.Cvar_SetString = Cvar_SetString;
    Patch_Hires_Install(record);
    Cvar_FindOrCreate("gl_anisotropy", "8", 0);
    Cvar_SetString("gl_anisotropy", "8");
    Patch_Hires_ApplyAnisotropy();

    std::filesystem::create_directories(Game() / "models/aniso");
    std::filesystem::create_directories(Game() / "env");
    WriteFile(Game() / "models/aniso/skin.tga", Tga(16, 16, 200, 0, 0));
    WriteFile(Game() / "pics/aniso.tga", Tga(16, 16, 0, 200, 0));
    WriteFile(Game() / "env/aniso.tga", Tga(16, 16, 0, 0, 200));
    struct Case {
        const char* what;
        void (*load)(RefExports&);
        bool filtered;
        unsigned texture = 0;
    } cases[] = {
        {"skin", [](RefExports& r) { ASSERT_NE(r.LoadSkin("models/aniso/skin.tga"), nullptr); }, true},
        {"picture", [](RefExports& r) { ASSERT_NE(r.LoadPic("/pics/aniso.tga"), nullptr); }, false},
        {"sky", [](RefExports& r) { r.SetSkyName("aniso"); }, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.load(ref);
        c.texture = query.Bound();
        ASSERT_NE(c.texture, 0u);
        EXPECT_EQ(query.Anisotropy(c.texture), c.filtered ? 8.0f : 1.0f) << "at the upload";
    }
    Cvar_SetString("gl_anisotropy", "4");
    Patch_Hires_ApplyAnisotropy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(query.Anisotropy(c.texture), c.filtered ? 4.0f : 1.0f) << "after gl_anisotropy changed";
    }
}

// The picture the library asks to grey is drawn with each texel's brightest
// channel in all three; a skin named "...p1.pcx" that is missing is found as
// "....tga" with the library, and not without it.
int GreyFirst(const char* name) { return std::strcmp(name, "/pics/first.tga") == 0; }

TEST_F(RefGlHiresTest, GreyedPicturesAndTheTgaRetry) {
    WriteFile(Game() / "pics/first.tga", Tga(8, 8, 200, 100, 0));
    WriteFile(Game() / "pics/second.tga", Tga(8, 8, 200, 100, 0));
    record->rules.grey_picture = GreyFirst;
    EXPECT_EQ(Drawn("/pics/first.tga")[0], (200 << 16) + (200 << 8) + 200);
    EXPECT_EQ(Drawn("/pics/second.tga")[0], (200 << 16) + (100 << 8));
    record->rules.grey_picture = nullptr;

    std::filesystem::create_directories(Game() / "models/retry");
    for (const char* name : {"skin_.tga", "plain_.tga", "other_.tga"})
        WriteFile(Game() / "models/retry" / name, Tga(8, 8, 0, 200, 0));
    struct Case {
        const char* name;
        bool library, found;
    } const cases[] = {
        {"models/retry/skin_p1.pcx", true, true},
        {"models/retry/plain_p2.pcx", true, true},
        {"models/retry/skin_p3.pcx", true, false},
        {"models/retry/skin_q1.pcx", true, false},
        {"models/retry/other_p1.pcx", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.library ? " with the library" : " without"));
        record->switches.hires = c.library;
        record->slots.hires_lookup = Patch_Hires_Lookup;
        EXPECT_EQ(ref.LoadSkin(c.name) != nullptr, c.found);
    }
    record->switches.hires = 0;
}

// A picture drawn larger than its file: with the library a HUD or menu
// picture is smoothed between its texels, a crosshair (a file under
// "pics/ch", named by the engine "ch9" or by its path) stays sharp; without
// it every picture stays sharp.
TEST_F(RefGlHiresTest, ScaledPicturesAreSmoothedExceptCrosshairs) {
    // Two texels: red on the left, blue on the right.
    reftest::Bytes two = Tga(2, 1, 200, 0, 0);
    two[18 + 4] = 200;
    two[18 + 6] = 0;
    WriteFile(Game() / "pics/two.tga", two);
    WriteFile(Game() / "pics/ch9.tga", two);
    struct Case {
        const char* pic;
        bool library, smooth;
    } const cases[] = {
        {"/pics/two.tga", true, true},
        {"ch9", true, false},
        {"/pics/ch9.tga", true, false},
        {"/pics/two.tga", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pic) + (c.library ? " with the library" : " without"));
        record->switches.hires = c.library;
        record->services.image_reload();
        std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
        ref.BeginDisplayFrame(0);
        ref.DrawPicStretched(0, 0, 64, 16, c.pic);
        read_pixels(0, 0, 640, 480, rgba.data());
        ref.EndDisplayFrame();
        // A quarter of the way across: between the two texels' centres.
        const uint8_t* p = &rgba[size_t(((480 - 1 - 8) * 640 + 24) * 4)];
        ASSERT_TRUE(p[0] > 0 || p[2] > 0) << "not drawn";
        EXPECT_EQ(p[0] > 0 && p[2] > 0, c.smooth) << int(p[0]) << " " << int(p[2]);
    }
    record->switches.hires = 0;
}

// A smoothed picture stretched over the screen keeps its own colour out to
// its edges: the edge texels repeat, no border colour is mixed in.
TEST_F(RefGlHiresTest, ASmoothedPictureKeepsItsColourToItsEdges) {
    WriteFile(Game() / "pics/plain.tga", Tga(4, 4, 200, 0, 0));
    record->switches.hires = 1;
    record->services.image_reload();
    std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
    ref.BeginDisplayFrame(0);
    ref.DrawPicStretched(0, 0, 64, 64, "/pics/plain.tga");
    read_pixels(0, 0, 640, 480, rgba.data());
    ref.EndDisplayFrame();
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgba[size_t(((480 - 1 - y) * 640 + x) * 4)];
        return p[0] * 65536 + p[1] * 256 + p[2];
    };
    const int centre = at(32, 32);
    EXPECT_GT(centre, 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {0, 32}, {32, 0}, {63, 32}, {32, 63}})
        EXPECT_EQ(at(x, y), centre) << x << "," << y;
    record->switches.hires = 0;
}

// A slow disk: every decode on the worker takes a few milliseconds longer.
struct SlowJob {
    void (*load)(void*);
    void (*finish)(void*);
    void* arg;
};
std::array<SlowJob, 64> slow_jobs;
int slow_next = 0;
std::atomic<int> slow_on_main{0}, slow_on_worker{0};
std::thread::id main_thread;

void SlowLoad(void* arg) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    (std::this_thread::get_id() == main_thread ? slow_on_main : slow_on_worker)++;
    auto* job = static_cast<SlowJob*>(arg);
    job->load(job->arg);
}

void SlowFinish(void* arg) {
    auto* job = static_cast<SlowJob*>(arg);
    job->finish(job->arg);
}

// At most 15 jobs are in flight, so a slot is never reused while its job runs
// (a refused job takes none).
int SlowQueue(void (*load)(void*), void (*finish)(void*), void* arg) {
    SlowJob& job = slow_jobs[size_t(slow_next % int(slow_jobs.size()))];
    job = SlowJob{load, finish, arg};
    const int queued = Patch_ImageLoad_Queue(SlowLoad, SlowFinish, &job);
    slow_next += queued;
    return queued;
}

TEST_F(RefGlHiresTest, LevelTexturesDecodeOnTheWorker) {
    main_thread = std::this_thread::get_id();
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    std::filesystem::create_directories(Game() / "models/many");
    std::filesystem::create_directories(Game() / "hires/models/many");
    auto skin = [](int i) {
        char name[64];
        std::snprintf(name, sizeof name, "models/many/skin%04d.tga", i);
        return std::string(name);
    };
    for (int i = 0; i < 1100; ++i) WriteFile(Game() / skin(i), Tga(8, 8, uint8_t(i), 100, 0));
    WriteFile(Game() / "hires" / skin(0), Tga(32, 32, 0, 0, 200));                 // same format
    WriteFile(Game() / "hires/models/many/skin0001.png", Png(16, 16, 0, 200, 0));  // decoded PNG
    WriteFile(Game() / "hires/models/many/lonely.png", Png(16, 16, 0, 200, 0));    // no original
    reftest::Bytes broken = Tga(8, 8, 1, 2, 3);
    broken.resize(30);
    WriteFile(Game() / "models/many/broken.tga", broken);

    record->slots.png_read = Patch_Png_Decode;
    record->slots.png_free = Patch_Png_Free;
    record->slots.hires_lookup = Patch_Hires_Lookup;
    record->slots.image_queue = SlowQueue;
    record->slots.image_finish = Patch_ImageLoad_Finish;
    record->slots.image_wait = Patch_ImageLoad_WaitAll;
    record->switches.hires = 1;
    ASSERT_TRUE(Patch_ImageLoad_Start());

    // 40 new skins with a slow disk: at most 15 in flight, every one drawn
    // at its file's size once the level is registered.
    ref.BeginLevelLoad("room");
    int peak = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(ref.LoadSkin(skin(i).c_str()), nullptr) << i;
        peak = std::max(peak, Patch_ImageLoad_InFlight());
    }
    EXPECT_EQ(peak, 15);
    TakeConsole();
    EXPECT_EQ(ref.LoadSkin("models/many/missing.tga"), nullptr);
    EXPECT_NE(ref.LoadSkin("models/many/lonely.tga"), nullptr);
    // A damaged file is refused at once when the ring is full (null) and after
    // decoding when it was queued (its handle shows the checker): either way
    // it is reported once and never uploaded.
    ref.LoadSkin("models/many/broken.tga");
    ref.EndLevelLoad();
    EXPECT_EQ(Patch_ImageLoad_InFlight(), 0);
    EXPECT_GT(slow_on_worker.load(), 0);
    const std::string loading = TakeConsole();
    EXPECT_EQ(loading, "Can't find texture: models/many/missing.tga\nBad picture file models/many/broken.tga\n");
    Cmd_ExecuteLine("imagelist");
    const std::string list = TakeConsole();
    EXPECT_NE(list.find("H   32   32 : models/many/skin0000.tga"), std::string::npos) << list;
    EXPECT_NE(list.find("H   16   16 : models/many/skin0001.tga"), std::string::npos) << list;
    EXPECT_NE(list.find("H   16   16 : models/many/lonely.tga"), std::string::npos) << list;
    EXPECT_EQ(list.find("broken"), std::string::npos) << list;   // never uploaded
    for (int i = 2; i < 40; ++i)
        EXPECT_NE(list.find("     8    8 : " + skin(i)), std::string::npos) << skin(i) << "\n" << list;

    // The table's 1025th image is refused (null) without being queued, and
    // the level still ends with nothing in flight.
    ref.BeginLevelLoad("room");
    int loaded = 0;
    while (loaded < 1100 && ref.LoadSkin(skin(loaded).c_str())) ++loaded;
    EXPECT_LT(loaded, 1024);
    EXPECT_GT(loaded, 1000);
    EXPECT_EQ(ref.LoadSkin(skin(1099).c_str()), nullptr);
    ref.EndLevelLoad();
    EXPECT_EQ(Patch_ImageLoad_InFlight(), 0);
    Patch_ImageLoad_Stop();
}

void DecodeNothing(void*) {}
void FinishNothing(void*) {}

// A worker held at its first load: the main thread's queueing reads no
// file (a skin rewritten after it was queued loads as rewritten), and with
// every ring entry busy the next skins load on the main thread at once, one
// decode each, without waiting for the worker.
std::atomic<bool> g_hold{false};
void HeldLoad(void* arg) {
    while (g_hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SlowLoad(arg);
}
int HeldQueue(void (*load)(void*), void (*finish)(void*), void* arg) {
    SlowJob& job = slow_jobs[size_t(slow_next % int(slow_jobs.size()))];
    job = SlowJob{load, finish, arg};
    const int queued = Patch_ImageLoad_Queue(HeldLoad, SlowFinish, &job);
    slow_next += queued;
    return queued;
}

TEST_F(RefGlHiresTest, TheWorkerReadsTheFilesAndAFullRingNeverWaitsForIt) {
    main_thread = std::this_thread::get_id();
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    std::filesystem::create_directories(Game() / "models/held");
    auto skin = [](int i) { return "models/held/skin" + std::to_string(i) + ".tga"; };
    for (int i = 0; i < 20; ++i) WriteFile(Game() / skin(i), Tga(8, 8, 100, 100, 0));
    record->slots.png_read = Patch_Png_Decode;
    record->slots.png_free = Patch_Png_Free;
    record->slots.hires_lookup = Patch_Hires_Lookup;
    record->slots.image_queue = HeldQueue;
    record->slots.image_finish = Patch_ImageLoad_Finish;
    record->slots.image_wait = Patch_ImageLoad_WaitAll;
    record->switches.hires = 1;
    ASSERT_TRUE(Patch_ImageLoad_Start());
    slow_on_main = 0;
    g_hold = true;
    ref.BeginLevelLoad("room");
    ASSERT_NE(ref.LoadSkin(skin(0).c_str()), nullptr);
    WriteFile(Game() / skin(0), Tga(16, 16, 0, 100, 100));   // after it was queued
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < 20; ++i) ASSERT_NE(ref.LoadSkin(skin(i).c_str()), nullptr) << i;
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Patch_ImageLoad_InFlight(), 15);
    EXPECT_LT(waited, 5.0) << "the main thread waited for the held worker";
    g_hold = false;
    ref.EndLevelLoad();
    EXPECT_EQ(Patch_ImageLoad_InFlight(), 0);
    EXPECT_EQ(slow_on_main.load(), 0) << "a queued load ran on the main thread";
    Cmd_ExecuteLine("imagelist");
    const std::string list = TakeConsole();
    EXPECT_NE(list.find("   16   16 : " + skin(0)), std::string::npos) << list;
    for (int i = 1; i < 20; ++i) EXPECT_NE(list.find("    8    8 : " + skin(i)), std::string::npos) << skin(i);
    Patch_ImageLoad_Stop();
}

// Without the library's lock on the engine's allocator nothing goes to the
// worker: every skin loads on the main thread.
TEST_F(RefGlHiresTest, WithoutTheAllocatorsLockNothingIsQueued) {
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    WriteFile(Game() / "models/lock/skin.tga", Tga(8, 8, 1, 2, 3));
    Patch_Hires_Install(record);
    ASSERT_TRUE(Patch_ImageLoad_Start());
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        engine.sound.hooks.zone_lock = locked ? Patch_ZoneLock : nullptr;
        EXPECT_EQ(record->slots.image_queue(DecodeNothing, FinishNothing, nullptr), locked ? 1 : 0);
        Patch_ImageLoad_WaitAll();
    }
}

// Turning r_hires off and on loads every image again under the same record:
// the handles the level and the client hold stay good, and each shows the
// pixels and sizes of the setting now in force (a replacement at its
// original's display size; a skin that exists only as a replacement is the
// checker while replacements are off).
TEST_F(RefGlHiresTest, TurningReplacementsOffAndOnReloadsEveryImageInPlace) {
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    WriteFile(Game() / "models/flip/body.tga", Tga(8, 8, 200, 0, 0));
    WriteFile(Game() / "hires/models/flip/body.png", Png(16, 16, 0, 0, 200));
    WriteFile(Game() / "hires/models/flip/lonely.png", Png(16, 16, 0, 200, 0));
    engine.services.Cvar_Find = Cvar_Find;
    Cvar_FindOrCreate("r_hires", "1", 0);
    Patch_Hires_Install(record);
    ASSERT_TRUE(Patch_ImageLoad_Start());

    ref.BeginLevelLoad("room");
    RefImage* body = ref.LoadSkin("models/flip/body.tga");
    RefImage* lonely = ref.LoadSkin("models/flip/lonely.tga");
    ref.EndLevelLoad();
    RefImage* big = ref.LoadPic("/pics/big.tga");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(lonely, nullptr);
    ASSERT_NE(big, nullptr);

    struct Step {
        const char* setting;
        int colour;                        // at big.tga's centre, drawn at 64 x 64
        std::vector<std::string> listed;   // imagelist lines
        std::vector<std::string> absent;
    };
    const Step steps[] = {
        {"0", Lit(200) << 16,
         {"    64   64 : /pics/big.tga", "     8    8 : models/flip/body.tga"},
         {"lonely", "H "}},
        {"1", Lit(200),
         {"H  512  512 : /pics/big.tga", "H   16   16 : models/flip/body.tga", "H   16   16 : models/flip/lonely.tga"},
         {}},
        {"1", Lit(200), {"H  512  512 : /pics/big.tga", "H   16   16 : models/flip/lonely.tga"}, {}},   // unchanged
        {"0", Lit(200) << 16, {"    64   64 : /pics/big.tga", "     8    8 : models/flip/body.tga"}, {"lonely"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("r_hires ") + step.setting);
        TakeConsole();
        Cvar_SetString("r_hires", step.setting);
        Patch_Hires_CheckChange();
        const std::string reloading = TakeConsole();
        const bool off = !std::strcmp(step.setting, "0");
        EXPECT_EQ(reloading.find("Can't find texture: models/flip/lonely.tga") != std::string::npos, off) << reloading;
        // The same records answer the same names.
        EXPECT_EQ(ref.LoadPic("/pics/big.tga"), big);
        EXPECT_EQ(ref.LoadSkin("models/flip/body.tga"), body);
        EXPECT_EQ(Drawn("/pics/big.tga"), (std::vector<int>{step.colour, 0, 64, 64}));
        Cmd_ExecuteLine("imagelist");
        const std::string list = TakeConsole();
        for (const std::string& line : step.listed) EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
        for (const std::string& text : step.absent) EXPECT_EQ(list.find(text), std::string::npos) << text << "\n" << list;
    }
    Patch_ImageLoad_Stop();
}

int HasWindow() { return 1; }

// A change of game folder reloads every image in place from the new folder's
// search layers, through the engine's own switch: a PNG under hires/ in the
// game folder stands in for the base folder's original, a base folder's
// replacement never for the game folder's own original, and going back to
// the base game brings back what it showed. The handles stay good.
TEST_F(RefGlHiresTest, AGameFolderChangeReloadsEveryImageFromTheNewFolder) {
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    WriteFile(Game() / "models/mod/a.tga", Tga(8, 8, 200, 0, 0));
    WriteFile(Game() / "models/mod/b.tga", Tga(8, 8, 200, 0, 0));
    WriteFile(Game() / "hires/models/mod/b.png", Png(16, 16, 0, 0, 200));
    WriteFile(root / "mod/hires/models/mod/a.png", Png(32, 32, 0, 200, 0));
    WriteFile(root / "mod/models/mod/b.tga", Tga(4, 4, 200, 200, 0));
    engine.services.Cvar_Find = Cvar_Find;
    engine.video.Vid_HasWindow = HasWindow;
    Cvar_SetForced("dedicated", "0");
    Patch_Hires_Install(record);
    ASSERT_TRUE(Patch_ImageLoad_Start());
    engine_patch_record.video.game_dir_changed = Patch_Hires_GameDirChanged;

    ref.BeginLevelLoad("room");
    RefImage* a = ref.LoadSkin("models/mod/a.tga");
    RefImage* b = ref.LoadSkin("models/mod/b.tga");
    ref.EndLevelLoad();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct Step {
        const char* game;
        std::vector<std::string> listed;   // imagelist lines
    };
    const Step steps[] = {
        {"", {"     8    8 : models/mod/a.tga", "H   16   16 : models/mod/b.tga"}},
        {"mod", {"H   32   32 : models/mod/a.tga", "     4    4 : models/mod/b.tga"}},
        {"", {"     8    8 : models/mod/a.tga", "H   16   16 : models/mod/b.tga"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(std::string("game \"") + step.game + "\"");
        if (i > 0) FS_ChangeGameDir(step.game);
        EXPECT_EQ(ref.LoadSkin("models/mod/a.tga"), a);
        EXPECT_EQ(ref.LoadSkin("models/mod/b.tga"), b);
        TakeConsole();
        Cmd_ExecuteLine("imagelist");
        const std::string list = TakeConsole();
        for (const std::string& line : step.listed) EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
    }
    engine_patch_record.video.game_dir_changed = nullptr;
    Patch_ImageLoad_Stop();
}

// A model file written by the project's model tool from description lines.
void WriteModel(const fs::path& path, const std::string& description) {
    fs::create_directories(path.parent_path());
    const fs::path desc = fs::path(path).replace_extension(path.extension().string() + ".desc");
    WriteFile(desc, reftest::Bytes(description.begin(), description.end()));
    const std::string cmd = std::string(BV_BINARY_DIR) + "/bin/bvmodel '" + desc.string() + "' '" + path.string() + "'";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    fs::remove(desc);
}

// A change of game folder loads the models again from the new folder when
// they are next registered, each in its own slot: a mod's model with a base
// model's name takes its place under the same handle, a model only the base
// has stays as it was, a mod's damaged file leaves the slot empty as a first
// load of it would, a sprite is loaded again as a model is, and the
// same-named map is loaded again from the mod.
// Until the next registration the old models are still there to draw.
TEST_F(RefGlHiresTest, AGameFolderChangeReloadsModelsFromTheNewFolderUnderTheSameHandles) {
    const std::string fixtures = std::string(BV_FIXTURE_DIR) + "/maps/";
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(fixtures + "box_room.bsp"));
    WriteFile(Game() / "maps/other.bsp", reftest::ReadBytes(fixtures + "light_room.bsp"));
    WriteFile(root / "mod/maps/room.bsp", reftest::ReadBytes(fixtures + "light_room.bsp"));
    WriteFile(Game() / "models/mod/skin.tga", Tga(8, 8, 200, 0, 0));
    WriteModel(Game() / "models/mod/thing.md2", "skinname models/mod/skin.tga\nbox -8 -8 0 8 8 16\n");
    WriteModel(root / "mod/models/mod/thing.md2",
               "frames 3\nskinname models/mod/skin.tga\nbox -20 -20 0 20 20 40\nshift 1 2 0 0 8\n");
    WriteModel(Game() / "models/mod/keep.mdx", "frames 2\nskinname models/mod/skin.tga\nbox -4 -4 0 4 4 4\n");
    WriteModel(Game() / "models/mod/broken.md2", "skinname models/mod/skin.tga\nbox -8 -8 0 8 8 16\n");
    WriteModel(root / "mod/models/mod/broken.md2", "skinname models/mod/skin.tga\nbox -8 -8 0 8 8 16\ncut 40\n");
    WriteModel(Game() / "sprites/mod/glow.sp2", "frame 16 16 8 8 models/mod/skin.tga\n");
    WriteModel(root / "mod/sprites/mod/glow.sp2",
               "frame 16 16 8 8 models/mod/skin.tga\nframe 32 32 16 16 models/mod/skin.tga\n");
    // The model list's size column is the file's length.
    auto listed = [&](const fs::path& file) {
        return "  " + std::to_string(fs::file_size(file)) + " : sprites/mod/glow.sp2\n";
    };
    engine.services.Cvar_Find = Cvar_Find;
    engine.video.Vid_HasWindow = HasWindow;
    Cvar_SetForced("dedicated", "0");
    Patch_Hires_Install(record);
    engine_patch_record.video.game_dir_changed = Patch_Hires_GameDirChanged;
    const RefPatchScreen& q = record->screen;
    auto box = [&](RefModel* m, int frame) {
        float mins[3] = {}, maxs[3] = {};
        if (!q.model_frame_box(m, frame, mins, maxs)) return std::vector<float>{};
        return std::vector<float>{mins[0], mins[1], mins[2], maxs[0], maxs[1], maxs[2]};
    };

    // The other map's world, as the mod's room will be.
    ref.BeginLevelLoad("other");
    const std::vector<float> other_world = box(ref.LoadModel("maps/other.bsp"), 0);
    ref.EndLevelLoad();
    ref.BeginLevelLoad("room");
    RefModel* world = ref.LoadModel("maps/room.bsp");
    RefModel* thing = ref.LoadModel("models/mod/thing.md2");
    RefModel* keep = ref.LoadModel("models/mod/keep.mdx");
    RefModel* broken = ref.LoadModel("models/mod/broken.md2");
    RefModel* glow = ref.LoadModel("sprites/mod/glow.sp2");
    ref.EndLevelLoad();
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(broken, nullptr);
    const std::vector<float> base_world = box(world, 0);
    const std::vector<float> base_thing = box(thing, 0);
    const std::vector<float> base_keep = box(keep, 1);
    ASSERT_FALSE(base_world.empty());
    ASSERT_NE(base_world, other_world) << "the two maps cannot be told apart";

    FS_ChangeGameDir("mod");
    // Entities drawn before the level registers again still have their models.
    EXPECT_EQ(q.model_frames(thing), 1);
    EXPECT_EQ(box(thing, 0), base_thing);
    EXPECT_EQ(q.model_loaded(broken), 1);

    ref.BeginLevelLoad("room");
    EXPECT_EQ(box(ref.LoadModel("maps/room.bsp"), 0), other_world) << "the mod's map under the same name";
    EXPECT_EQ(ref.LoadModel("models/mod/thing.md2"), thing);
    EXPECT_EQ(ref.LoadModel("models/mod/keep.mdx"), keep);
    EXPECT_EQ(ref.LoadModel("models/mod/broken.md2"), nullptr);
    EXPECT_EQ(ref.LoadModel("sprites/mod/glow.sp2"), glow);
    ref.EndLevelLoad();
    EXPECT_EQ(q.model_frames(thing), 3);
    const struct {
        int frame;
        std::vector<float> box;
    } mod_frames[] = {{0, {-20, -20, 0, 20, 20, 40}}, {2, {-20, -20, 8, 20, 20, 48}}};
    for (const auto& f : mod_frames) {
        const std::vector<float> got = box(thing, f.frame);
        ASSERT_EQ(got.size(), f.box.size()) << "frame " << f.frame;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], f.box[k], 0.25f) << "frame " << f.frame;
    }
    EXPECT_EQ(q.model_frames(keep), 2);
    EXPECT_EQ(box(keep, 1), base_keep);
    EXPECT_EQ(q.model_loaded(broken), 0);
    TakeConsole();
    Cmd_ExecuteLine("modellist");
    const std::string list = TakeConsole();
    EXPECT_EQ(list.find("models/mod/broken.md2"), std::string::npos) << list;
    EXPECT_NE(list.find("models/mod/thing.md2"), std::string::npos) << list;
    EXPECT_NE(list.find(listed(root / "mod/sprites/mod/glow.sp2")), std::string::npos) << list;

    // Back to the base game: its own model again, still under the same handle.
    FS_ChangeGameDir("");
    ref.BeginLevelLoad("room");
    EXPECT_EQ(box(ref.LoadModel("maps/room.bsp"), 0), base_world);
    EXPECT_EQ(ref.LoadModel("models/mod/thing.md2"), thing);
    EXPECT_EQ(ref.LoadModel("sprites/mod/glow.sp2"), glow);
    ref.EndLevelLoad();
    EXPECT_EQ(q.model_frames(thing), 1);
    EXPECT_EQ(box(thing, 0), base_thing);
    TakeConsole();
    Cmd_ExecuteLine("modellist");
    const std::string back = TakeConsole();
    EXPECT_NE(back.find(listed(Game() / "sprites/mod/glow.sp2")), std::string::npos) << back;
    engine_patch_record.video.game_dir_changed = nullptr;
}

// The sample game's replacements, as its pack holds them: every PNG under
// hires/ has its original beside it, decodes, and stands in for that
// original while the sample level registers (marked "H", uploaded at its own
// size, never smaller than the original).
TEST_F(RefGlHiresTest, TheSampleGamesReplacementsLoadInPlaceOfTheirOriginals) {
    const fs::path pack = fs::path(BV_BINARY_DIR) / "content/pak0";
    ASSERT_TRUE(fs::exists(pack / "maps/sample.bsp")) << pack;
    fs::create_directories(Game() / "maps");
    fs::copy_file(pack / "maps/sample.bsp", Game() / "maps/sample.bsp");
    fs::copy(pack / "textures", Game() / "textures", fs::copy_options::recursive);
    fs::copy(pack / "hires", Game() / "hires", fs::copy_options::recursive);
    struct Replacement {
        std::string name;   // the texture's name: its path without extension
        int w, h;           // the PNG's header
    };
    std::vector<Replacement> replacements;
    for (const auto& entry : fs::recursive_directory_iterator(pack / "hires")) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), pack / "hires");
        ASSERT_EQ(rel.extension(), ".png") << rel;
        fs::path original = rel;
        original.replace_extension(".tga");
        EXPECT_TRUE(fs::exists(pack / original)) << rel << " replaces nothing";
        const reftest::Bytes png = reftest::ReadBytes(entry.path());
        ASSERT_GE(png.size(), 24u) << rel;
        auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
        fs::path name = rel;
        name.replace_extension();
        replacements.push_back({name.generic_string(), be32(16), be32(20)});
    }
    ASSERT_FALSE(replacements.empty());

    Patch_Hires_Install(record);
    ASSERT_TRUE(Patch_ImageLoad_Start());
    TakeConsole();
    ref.BeginLevelLoad("sample");
    ref.EndLevelLoad();
    const std::string loading = TakeConsole();
    EXPECT_EQ(loading.find("Bad PNG file"), std::string::npos) << loading;
    EXPECT_EQ(loading.find("hires file"), std::string::npos) << loading;
    Cmd_ExecuteLine("imagelist");
    const std::string list = TakeConsole();
    for (const Replacement& r : replacements) {
        char line[160];
        std::snprintf(line, sizeof line, "H %4i %4i : %s\n", r.w, r.h, r.name.c_str());
        EXPECT_NE(list.find(line), std::string::npos) << line << list;
    }
    Patch_ImageLoad_Stop();
}

}  // namespace
