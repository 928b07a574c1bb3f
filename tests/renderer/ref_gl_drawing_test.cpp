// The OpenGL renderer's model, world and entity drawing off-screen, with its
// patch record as the renderer leaves it (no library) and with the switches
// the library turns on: model files by lower-case name, short files, frame
// warnings, dewobbled runners and the model list's marks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

#include "engine/client/cl_main.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/system.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_modes.h"
#include "patch/render/pt_renderer.h"
#include "renderer/ref_gl_start.h"
#include "shared/patch_record.h"
#include "renderer/ref_test_env.h"
#include "shared/ref_api.h"
#include "support/environment.h"

// See ref_gl_test.cpp: the software OpenGL driver keeps its allocations.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace fs = std::filesystem;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

// The renderer started by the patch library, as the program starts it when
// the library is loaded. False when it did not load.
bool StartGlWithTheLibrary() {
    Patch_UseEngine(&engine_patch_record);
    Patch_Vid_Bind();
    engine_patch_record.operations.Vid_InitRenderer = Patch_Vid_PatchRenderer;
    const bool started = reftest::StartGlRenderer();
    engine_patch_record.operations.Vid_InitRenderer = nullptr;
    return started;
}

class RefGlDrawingTest : public reftest::EngineScratch {
protected:
    ReadPixelsFn read_pixels = nullptr;
    RefPatchRecord* record = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bin = std::string(BV_BINARY_DIR) + "/bin/";
        fs::create_directories(Game() / "pics");
        fs::create_directories(Game() / "models/drawing");
        ASSERT_EQ(system((bin + "bvpic font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bin + "bvpic palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        // The drawing level's models, written from their descriptions.
        const fs::path src = fs::path(BV_SOURCE_DIR) / "content/models/drawing";
        for (const char* m : {"runner.mdx", "crate4.md2", "short.mdx"}) {
            const std::string desc = (src / (std::string(m).substr(0, std::string(m).find('.')) + ".model")).string();
            ASSERT_EQ(system((bin + "bvmodel " + desc + " " + (Game() / "models/drawing" / m).string()).c_str()), 0) << m;
        }
        reftest::WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
        // The drawing level and its textures, as the sample game's pack has them.
        const fs::path pack = fs::path(BV_BINARY_DIR) / "content/pak0";
        ASSERT_TRUE(fs::exists(pack / "maps/drawing.bsp")) << pack;
        fs::create_directories(Game() / "maps");
        fs::copy_file(pack / "maps/drawing.bsp", Game() / "maps/drawing.bsp");
        fs::copy(pack / "textures", Game() / "textures", fs::copy_options::recursive);
        // Plain skins: red and blue.
        reftest::WriteFile(Game() / "models/drawing/red.tga", reftest::Tga(8, 8, 255, 0, 0));
        reftest::WriteFile(Game() / "models/drawing/blue.tga", reftest::Tga(8, 8, 0, 0, 255));
        reftest::WriteFile(Game() / "models/drawing/grey.tga", reftest::Tga(8, 8, 100, 100, 100));
        if (!reftest::StartGlRenderer()) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
        ASSERT_NE(read_pixels, nullptr);
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
    // A new level in the box room: the models of the last one are freed.
    void NewLevel() {
        ref.BeginLevelLoad("room");
        ref.EndLevelLoad();
    }
    void Draw(const RefDefinition& v) {
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        ref.EndDisplayFrame();
    }
    // The frame's RGB, top row first (the scene is drawn twice: the first
    // frame uploads what changed).
    std::vector<uint8_t> Frame(const RefDefinition& v, const char* keep_as = nullptr) {
        std::vector<uint8_t> rgba(size_t(640 * 480 * 4)), rgb(size_t(640 * 480 * 3));
        for (int i = 0; i < 2; ++i) {
            ref.BeginDisplayFrame(0);
            ref.RenderScene(&v);
            if (i == 1) {
                EXPECT_EQ(read_pixels(0, 0, 640, 480, rgba.data()), 1);
            }
            ref.EndDisplayFrame();
        }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[size_t((y * 640 + x) * 3 + k)] = rgba[size_t(((479 - y) * 640 + x) * 4 + k)];
        if (keep_as && getenv("BV_KEEP_FRAMES")) WriteTga(std::string("/tmp/") + keep_as + ".tga", rgb);
        return rgb;
    }
    static void WriteTga(const std::string& path, const std::vector<uint8_t>& rgb) {
        reftest::Bytes b(18, 0);
        b[2] = 2;
        reftest::Put16(b, 12, 640);
        reftest::Put16(b, 14, 480);
        b[16] = 24;
        b[17] = 0x20;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            b.push_back(rgb[i + 2]);
            b.push_back(rgb[i + 1]);
            b.push_back(rgb[i]);
        }
        reftest::WriteFile(path, b);
    }
    RefModel* Skinned(const char* model, const char* skin, RefImage** image) {
        *image = ref.LoadSkin(skin);
        return ref.LoadModel(model);
    }

    // The renderer started again as the library starts it: its window asks
    // for a stencil buffer. The record and test hook of the new load.
    void RestartWithStencilBuffer();

    // The drawing level loaded with the small crate in the given skin: an
    // entity of it (its model null when the crate did not load).
    RefEntity LevelWithCrate(const char* skin_name) {
        ref.BeginLevelLoad("drawing");
        RefEntity e{};
        e.skin = ref.LoadSkin(skin_name);
        e.model = ref.LoadModel("models/drawing/crate4.md2");
        ref.EndLevelLoad();
        return e;
    }
};

// The renderer's start as the library makes it: the GL set-up switch on
// before Init, so the window asks for 8 stencil bits.
int InitAsTheLibraryDoes(void* instance, WindowProc window_proc) {
    auto* r = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (r) r->switches.gl_setup = 1;
    return ref.Init(instance, window_proc);
}

void RefGlDrawingTest::RestartWithStencilBuffer() {
    Vid_Shutdown();
    engine_patch_record.operations.Vid_InitRenderer = InitAsTheLibraryDoes;
    const bool started = reftest::StartGlRenderer();
    engine_patch_record.operations.Vid_InitRenderer = nullptr;
    ASSERT_TRUE(started);
    record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(read_pixels, nullptr);
}

// The beams a test hands the renderer in place of the library's table.
std::vector<RefBeam>& TestBeams() {
    static std::vector<RefBeam> beams;
    return beams;
}
int TestBeamList(RefBeam* out, int max) {
    int n = 0;
    for (const RefBeam& b : TestBeams())
        if (n < max) out[n++] = b;
    return n;
}

int Luma(const std::vector<uint8_t>& rgb, int x, int y) {
    const uint8_t* p = &rgb[size_t((y * 640 + x) * 3)];
    return p[0] + p[1] + p[2];
}

// A view from (x, y, z) looking along +x, filling the 640 x 480 window.
RefDefinition View(float x, float y, float z) {
    RefDefinition v{};
    v.width = 640;
    v.height = 480;
    v.fov_x = 90;
    v.fov_y = 73.74f;
    v.view_origin = {x, y, z};
    return v;
}

// The mark of a model's line in "modellist" ('?' when it is not listed).
char ListMark(const std::string& list, const std::string& name) {
    const size_t at = list.find(" : " + name + "\n");
    if (at == std::string::npos) return '?';
    const size_t line = list.rfind('\n', at);
    return list[line == std::string::npos ? 0 : line + 1];
}

TEST_F(RefGlDrawingTest, ModelLoadingWithAndWithoutTheLibrary) {
    const int short_length = int(fs::file_size(Game() / "models/drawing/short.mdx"));
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the library" : "without it");
        record->switches.model_fixes = patched;
        NewLevel();
        TakeConsole();
        RefModel* runner = ref.LoadModel("models/Drawing/RUNNER.mdx");
        ASSERT_NE(runner, nullptr);
        EXPECT_EQ(ref.LoadModel("models/drawing/runner.mdx"), runner) << "one model by its lower-case name";
        RefModel* crate = ref.LoadModel("models/drawing/crate4.md2");
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(record->screen.model_frames(runner), 16);
        EXPECT_EQ(record->screen.model_frames(crate), 4);

        // The runner cut inside its frames: refused, or loaded with the
        // whole frames inside the file after a warning.
        RefModel* cut = ref.LoadModel("models/drawing/short.mdx");
        std::string console = TakeConsole();
        const std::string warning = "warning: models/drawing/short.mdx has a bad filesize (" +
                                    std::to_string(short_length) + " < ";
        if (!patched) {
            EXPECT_EQ(cut, nullptr);
            EXPECT_EQ(console.find(warning), std::string::npos) << console;
        } else {
            ASSERT_NE(cut, nullptr) << console;
            EXPECT_NE(console.find(warning), std::string::npos) << console;
            const int frames = record->screen.model_frames(cut);
            EXPECT_GT(frames, 1);
            EXPECT_LT(frames, 16);
        }

        Cmd_ExecuteLine("modellist");
        const std::string list = TakeConsole();
        EXPECT_EQ(ListMark(list, "models/drawing/runner.mdx"), patched ? 'D' : 'X') << list;
        EXPECT_EQ(ListMark(list, "models/drawing/crate4.md2"), patched ? ' ' : 'A') << list;
        if (patched) {
            EXPECT_EQ(ListMark(list, "models/drawing/short.mdx"), ' ') << "a short file is not smoothed";
        }

        // Frames beyond the model: named (with the library where the
        // player sees it), then frame 0 drawn.
        RefEntity ents[2]{};
        ents[0].model = runner;
        ents[0].origin = {64, -20, 0};
        ents[0].frame = 3;
        ents[0].old_frame = 2;
        ents[0].back_lerp = 0.5f;
        ents[1].model = crate;
        ents[1].origin = {64, 20, 0};
        ents[1].frame = 9;
        ents[1].old_frame = -1;
        RefDefinition v = View(0, 0, 40);
        v.entity_count = 2;
        v.entities = ents;
        Draw(v);
        console = TakeConsole();
        EXPECT_EQ(console.find("R_DrawAliasModel models/drawing/runner.mdx"), std::string::npos) << console;
        const bool shown = console.find("R_DrawAliasModel models/drawing/crate4.md2: no such frame 9\n") != std::string::npos;
        EXPECT_EQ(shown, patched) << console;
        EXPECT_EQ(console.find("R_DrawAliasModel models/drawing/crate4.md2: no such oldframe -1\n") != std::string::npos,
                  patched) << console;
    }
}

// r_dewobble 0 leaves the runner as its file has it.
TEST_F(RefGlDrawingTest, DewobblingFollowsItsVariable) {
    record->switches.model_fixes = 1;
    Cvar_SetString("r_dewobble", "0");
    NewLevel();
    ASSERT_NE(ref.LoadModel("models/drawing/runner.mdx"), nullptr);
    TakeConsole();
    Cmd_ExecuteLine("modellist");
    EXPECT_EQ(ListMark(TakeConsole(), "models/drawing/runner.mdx"), ' ');
    Cvar_SetString("r_dewobble", "1");
    NewLevel();
    ASSERT_NE(ref.LoadModel("models/drawing/runner.mdx"), nullptr);
    Cmd_ExecuteLine("modellist");
    EXPECT_EQ(ListMark(TakeConsole(), "models/drawing/runner.mdx"), 'D');
}

// The fence is one texture high: its top row is clear and stays clear with
// the library (clamped at its edge), where wrapping brings the rail at the
// texture's foot in as a line along the fence's top. The windows mix the
// hall behind them at 33 and 66.
TEST_F(RefGlDrawingTest, FenceTopAndWindowsOfTheDrawingLevel) {
    RefDefinition v = View(-100, 0, 32);
    record->switches.world_chains = 1;
    ref.BeginLevelLoad("drawing");
    ref.EndLevelLoad();
    {
        const std::vector<uint8_t> rgb = Frame(v, "fence");
        // The fence's top edge: z 64 at x 64, seen from 164 units at z 32.
        const int top = int(std::lround(240 - 32.0 / 164.0 / 0.75 * 240));
        // Between the bars the rows just under the top look like the rows
        // just above it (the hall behind), not like the rail.
        int seam = 0, gaps = 0;
        for (int x = 200; x < 440; ++x) {
            const int above = Luma(rgb, x, top - 4), inside = Luma(rgb, x, top + 2), below = Luma(rgb, x, top + 8);
            if (std::abs(below - above) > 40) continue;   // a bar
            gaps++;
            if (std::abs(inside - above) > 60) seam++;
        }
        ASSERT_GT(gaps, 40);
        EXPECT_LT(seam, gaps / 10) << "a line along the fence's top";
    }
    // The windows straight ahead, 66 below 33, the grey wall behind both:
    // the pale blue of the glass shows twice as strongly in the lower one.
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the library" : "without it");
        record->switches.world_chains = patched;
        const std::vector<uint8_t> rgb = Frame(View(100, 16, 64), "windows");
        auto blueness = [&](int y) {
            double sum = 0;
            for (int x = 280; x < 360; ++x) sum += rgb[size_t((y * 640 + x) * 3 + 2)] - rgb[size_t((y * 640 + x) * 3)];
            return sum / 80;
        };
        const double low = blueness(330), high = blueness(150);
        ASSERT_GT(high, 3);
        EXPECT_NEAR(low / high, 2.0, 0.5) << low << " / " << high;
    }
}

// A fence whose edges are clear and whose bars are faint (alpha 0.2): with
// the library's image rules it is marked to be tested at alpha 0.05 and
// drawn among the translucent surfaces, so the bars show; with the plain
// test at 0.4 they vanish.
TEST_F(RefGlDrawingTest, FencesWithClearEdgesKeepTheirFaintTexels) {
    reftest::Bytes fence(18, 0);
    fence[2] = 2;
    reftest::Put16(fence, 12, 64);
    reftest::Put16(fence, 14, 64);
    fence[16] = 32;
    fence[17] = 0x28;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool bar = (x % 16) >= 6 && (x % 16) < 10 && y >= 4 && y < 60;
            for (uint8_t c : {uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(bar ? 51 : 0)}) fence.push_back(c);
        }
    reftest::WriteFile(Game() / "textures/wall/fence.tga", fence);
    record->switches.world_chains = 1;
    const RefDefinition v = View(-100, 0, 32);
    long fence_luma[2] = {};
    for (const int rules : {0, 1}) {
        SCOPED_TRACE(rules ? "with the image rules" : "without");
        record->switches.hires = rules;
        record->services.image_reload();
        ref.BeginLevelLoad("drawing");
        ref.EndLevelLoad();
        const std::vector<uint8_t> rgb = Frame(v, rules ? "faint_fence_marked" : "faint_fence_plain");
        for (int y = 200; y < 280; ++y)
            for (int x = 200; x < 440; ++x) fence_luma[rules] += Luma(rgb, x, y);
    }
    record->switches.hires = 0;
    record->switches.world_chains = 0;
    EXPECT_GT(fence_luma[1], fence_luma[0] + 200000) << "the faint bars do not show";
}

// A crate 100 units above the floor throws a shadow of alpha 0.3 (the floor
// under it drawn at 0.7 of its light); at 180 units none. The crate is full
// bright: only its shadow differs with the library.
TEST_F(RefGlDrawingTest, ShadowsFadeWithHeight) {
    RefEntity e = LevelWithCrate("models/drawing/red.tga");
    ASSERT_NE(e.model, nullptr);
    e.flags = 0x8;   // full bright
    RefDefinition v = View(-160, 0, 150);
    v.view_angles = {50, 0, 0};   // down at the floor ahead
    v.entity_count = 1;
    v.entities = &e;
    for (const float height : {100.0f, 180.0f}) {
        SCOPED_TRACE("at " + std::to_string(int(height)));
        e.origin = {0, -60, height};
        record->switches.entity_drawing = 0;
        const std::vector<uint8_t> plain = Frame(v, "shadow_plain");
        record->switches.entity_drawing = 1;
        const std::vector<uint8_t> shaded = Frame(v, height < 150 ? "shadow_100" : "shadow_180");
        record->switches.entity_drawing = 0;
        std::vector<double> ratios;
        for (size_t i = 0; i < plain.size(); i += 3) {
            const int a = plain[i] + plain[i + 1] + plain[i + 2], b = shaded[i] + shaded[i + 1] + shaded[i + 2];
            if (a > 60 && b < a - 12) ratios.push_back(double(b) / a);
        }
        if (height > 175) {
            EXPECT_LT(ratios.size(), 20u) << "a shadow at " << height;
            continue;
        }
        ASSERT_GT(ratios.size(), 300u) << "no shadow";
        std::sort(ratios.begin(), ratios.end());
        EXPECT_NEAR(ratios[ratios.size() / 2], 0.7, 0.06);
    }
}

// The view weapon: cl_gunalpha 0.5 mixes it half with what lies behind; 1
// leaves it whole; without the library the variable does nothing. A weapon
// the client already made see-through keeps its own alpha (not taken twice).
TEST_F(RefGlDrawingTest, GunAlpha) {
    RefEntity e = LevelWithCrate("models/drawing/red.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {-60, 0, 20};
    e.flags = 0x4 | 0x10 | 0x8;   // the view weapon, depth hack, full bright
    RefDefinition v = View(-120, 0, 32);
    const std::vector<uint8_t> behind = Frame(v);
    v.entity_count = 1;
    v.entities = &e;
    struct Case {
        bool patched;
        const char* alpha;
        double mix;   // of the gun's colour
        bool translucent;   // by the client, at 0.5
    } const cases[] = {{true, "1", 1.0, false}, {true, "0.5", 0.5, false}, {false, "0.5", 1.0, false},
                       {true, "0.5", 0.5, true}};
    // The gun drawn whole in each mode (with the library a full-bright
    // model still takes the directional light's floor on faces turned down).
    std::vector<uint8_t> wholes[2];
    for (const bool patched : {false, true}) {
        record->switches.entity_drawing = patched;
        Cvar_SetString("cl_gunalpha", "1");
        wholes[patched] = Frame(v);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.patched ? "with" : "without") + " the library at " + c.alpha);
        const std::vector<uint8_t>& whole = wholes[c.patched];
        record->switches.entity_drawing = c.patched;
        Cvar_SetString("cl_gunalpha", c.alpha);
        e.flags = c.translucent ? (0x4 | 0x10 | 0x8 | 0x20) : (0x4 | 0x10 | 0x8);
        e.alpha = c.translucent ? 0.5f : 0.0f;
        const std::vector<uint8_t> rgb = Frame(v, c.patched ? (c.mix < 1 ? "gun_half" : "gun_whole") : "gun_plain");
        int checked = 0;
        double error = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            if (whole[i] < 120 || whole[i + 1] > 40 || whole[i + 2] > 40) continue;   // the red gun, drawn whole
            const double expected = c.mix * whole[i] + (1 - c.mix) * behind[i];
            error += std::fabs(rgb[i] - expected);
            checked++;
        }
        ASSERT_GT(checked, 1000);
        EXPECT_LT(error / checked, 8.0);
    }
    Cvar_SetString("cl_gunalpha", "1");
}

// Two translucent parts of one character at one distance: with the library
// the body is drawn before the legs whatever their order in the frame, so
// the legs' colour lies on top.
TEST_F(RefGlDrawingTest, BodyBeforeLegsAtEqualDistance) {
    ref.BeginLevelLoad("drawing");
    RefImage *red = nullptr, *blue = nullptr;
    // The same runner under two names (the names alone rank them).
    fs::copy_file(Game() / "models/drawing/runner.mdx", Game() / "models/drawing/legs.mdx");
    fs::copy_file(Game() / "models/drawing/runner.mdx", Game() / "models/drawing/body.mdx");
    RefModel* legs = Skinned("models/drawing/legs.mdx", "models/drawing/blue.tga", &blue);
    RefModel* body = Skinned("models/drawing/body.mdx", "models/drawing/red.tga", &red);
    ref.EndLevelLoad();
    ASSERT_NE(legs, nullptr);
    ASSERT_NE(body, nullptr);
    RefEntity ents[2]{};
    ents[0].model = legs;
    ents[0].skin = blue;
    ents[1].model = body;
    ents[1].skin = red;
    for (RefEntity& e : ents) {
        e.origin = {0, 0, 0};
        e.flags = 0x20 | 0x8;   // translucent, full bright
        e.alpha = 0.6f;
    }
    RefDefinition v = View(-100, 0, 24);
    v.entity_count = 2;
    v.entities = ents;
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the library" : "without it");
        record->switches.entity_drawing = patched;
        const std::vector<uint8_t> rgb = Frame(v, "parts");
        long red_sum = 0, blue_sum = 0;
        for (int y = 200; y < 280; ++y)
            for (int x = 300; x < 340; ++x) {
                red_sum += rgb[size_t((y * 640 + x) * 3)];
                blue_sum += rgb[size_t((y * 640 + x) * 3 + 2)];
            }
        // Drawn last lies on top: legs last with the library, body last
        // (the frame's order) without.
        if (patched) {
            EXPECT_GT(blue_sum, red_sum);
        } else {
            EXPECT_GT(red_sum, blue_sum);
        }
    }
    record->switches.entity_drawing = 0;
}

// Bright team skins: with the library's combine switch the skin is doubled
// over a fixed shade of 0.75 (a face ahead is otherwise shaded 0.7);
// without the switch the flag does nothing.
TEST_F(RefGlDrawingTest, BrightTeamSkins) {
    RefEntity e = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {-40, 0, 8};
    RefDefinition v = View(-120, 0, 20);
    v.entity_count = 1;
    v.entities = &e;
    struct Case {
        bool bright_skins;
        int flags;
        double scale;   // of the plain skin's face
    } const cases[] = {{true, 0x8, 1.0}, {true, 0x20000 | 0x8, 2 * 0.75 / 0.7}, {false, 0x20000 | 0x8, 1.0}};
    double plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bright_skins ? "switch on" : "switch off") + ", flags " + std::to_string(c.flags));
        record->switches.bright_skins = c.bright_skins;
        e.flags = c.flags;
        const std::vector<uint8_t> rgb = Frame(v);
        const double grey = Luma(rgb, 320, 250) / 3.0;
        if (c.scale == 1.0 && plain == 0) plain = grey;
        ASSERT_GT(plain, 20);
        EXPECT_NEAR(grey / plain, c.scale, 0.08);
    }
    record->switches.bright_skins = 0;
}

// gl_dynamic with the library: 1 lights surfaces (and models), other values
// models only; without it anything but 0 lights surfaces.
TEST_F(RefGlDrawingTest, DynamicLightsFollowGlDynamic) {
    // The level's own light dimmed, so that the lamp's shows on the floor.
    Cvar_SetString("gl_modulate", "0.4");
    ref.BeginLevelLoad("drawing");
    ref.EndLevelLoad();
    SceneLight light{};
    light.origin = {-40, 0, 16};
    light.intensity = 200;
    light.red = light.green = light.blue = 1;
    RefDefinition v = View(-120, 0, 60);
    v.view_angles = {40, 0, 0};   // down at the floor round the light
    const std::vector<uint8_t> dark = Frame(v);
    v.light_count = 1;
    v.lights = &light;
    struct Case {
        bool patched;
        const char* dynamic;
        bool floor_lit;
    } const cases[] = {
        {false, "1", true}, {false, "2", true}, {false, "0", false},
        {true, "1", true},  {true, "2", false}, {true, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.patched ? "with" : "without") + " the library, gl_dynamic " + c.dynamic);
        record->switches.world_chains = c.patched;
        Cvar_SetString("gl_dynamic", c.dynamic);
        const std::vector<uint8_t> rgb = Frame(v, (std::string("dynamic_") + (c.patched ? "p" : "u") + c.dynamic).c_str());
        long gain = 0;
        for (int y = 200; y < 400; ++y)
            for (int x = 220; x < 420; ++x) gain += Luma(rgb, x, y) - Luma(dark, x, y);
        const double mean = double(gain) / (200 * 200);
        if (c.floor_lit) {
            EXPECT_GT(mean, 30);
        } else {
            EXPECT_LT(std::fabs(mean), 2);
        }
    }
    Cvar_SetString("gl_dynamic", "1");
    Cvar_SetString("gl_modulate", "1");
    record->switches.world_chains = 0;
}

// A darkening light (negative colour, as a burnt-out lamp's) over the
// floor: with the library's chains the floor keeps a quarter of its own
// light under it; without them it goes black.
TEST_F(RefGlDrawingTest, ADarkeningLightLeavesAQuarterOfTheFloorsLight) {
    ref.BeginLevelLoad("drawing");
    ref.EndLevelLoad();
    SceneLight light{};
    light.origin = {-40, 0, 16};
    light.intensity = 200;
    light.red = light.green = light.blue = -4;
    RefDefinition v = View(-120, 0, 60);
    v.view_angles = {40, 0, 0};   // down at the floor round the light
    // The middle of the view: the floor under the light.
    auto mean = [&](const std::vector<uint8_t>& rgb) {
        double sum = 0;
        for (int y = 260; y < 300; ++y)
            for (int x = 300; x < 340; ++x) sum += Luma(rgb, x, y);
        return sum / (40 * 40);
    };
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the library" : "without it");
        record->switches.world_chains = patched;
        v.light_count = 0;
        const double lit = mean(Frame(v));
        ASSERT_GT(lit, 40);
        v.light_count = 1;
        v.lights = &light;
        const double darkened = mean(Frame(v));
        if (patched) EXPECT_NEAR(darkened / lit, 0.25, 0.06);
        else EXPECT_LT(darkened, 3);
    }
    record->switches.world_chains = 0;
}

// The box room with every texture drawn at twice its size (texture axes of
// length 0.5), as maps/halfscale.bsp.
void WriteHalfScaleRoom(const fs::path& game) {
    reftest::Bytes map = reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp");
    auto i32 = [&](size_t at) { return int(map[at] | map[at + 1] << 8 | map[at + 2] << 16 | map[at + 3] << 24); };
    const int ofs = i32(8 + 5 * 8), len = i32(8 + 5 * 8 + 4);
    for (int r = 0; r < len / 76; ++r)
        for (int a = 0; a < 2; ++a)
            for (int k = 0; k < 3; ++k) {
                const size_t at = size_t(ofs + r * 76 + (a * 4 + k) * 4);
                float f;
                std::memcpy(&f, &map[at], 4);
                f *= 0.5f;
                std::memcpy(&map[at], &f, 4);
            }
    reftest::WriteFile(game / "maps/halfscale.bsp", map);
}

// The half-scale box room: a lamp on the floor lights a disc of its radius
// with the library's chains, where counted in texels it would reach twice
// as far.
TEST_F(RefGlDrawingTest, DynamicLightsReachAsFarOnScaledTextures) {
    WriteHalfScaleRoom(Game());
    Cvar_SetString("gl_modulate", "0.4");
    ref.BeginLevelLoad("halfscale");
    ref.EndLevelLoad();
    SceneLight light{};
    light.origin = {0, 0, 8};
    light.intensity = 60;
    light.red = light.green = light.blue = 1;
    RefDefinition v = View(0, 0, 120);
    v.view_angles = {90, 0, 0};   // straight down at the floor
    int lit[2] = {};
    for (const int chains : {0, 1}) {
        SCOPED_TRACE(chains ? "with the library's chains" : "without");
        record->switches.world_chains = uint8_t(chains);
        v.light_count = 0;
        const std::vector<uint8_t> dark = Frame(v);
        v.light_count = 1;
        v.lights = &light;
        const std::vector<uint8_t> rgb = Frame(v, chains ? "scaled_light_p" : "scaled_light_u");
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) lit[chains] += Luma(rgb, x, y) > Luma(dark, x, y) + 6;
    }
    record->switches.world_chains = 0;
    Cvar_SetString("gl_modulate", "1");
    ASSERT_GT(lit[1], 500) << "the lamp lights nothing";
    EXPECT_GT(lit[0], 2 * lit[1]);
}

// A crate beside a lamp: the lamp lights it, unless the library says a
// demo is held at speed 0 (then the model keeps the level's light alone).
int g_paused = 0;
int Paused() { return g_paused; }

TEST_F(RefGlDrawingTest, AHeldDemoKeepsTheLightOfModels) {
    Cvar_SetString("gl_modulate", "0.4");
    RefEntity e = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {0, 0, 0};
    SceneLight light{};
    light.origin = {-20, 0, 30};
    light.intensity = 300;
    light.red = light.green = light.blue = 1;
    RefDefinition v = View(-100, 0, 40);
    v.view_angles = {20, 0, 0};
    v.entity_count = 1;
    v.entities = &e;
    auto sum = [&](bool lit) {
        v.light_count = lit ? 1 : 0;
        v.lights = &light;
        // The crate's middle, in the middle of the view.
        const std::vector<uint8_t> rgb = Frame(v, lit ? "held_lit" : "held_dark");
        long total = 0;
        for (int y = 230; y < 250; ++y)
            for (int x = 310; x < 330; ++x) total += Luma(rgb, x, y);
        return total;
    };
    const long dark = sum(false);
    record->rules.demo_paused = Paused;
    for (const int paused : {0, 1}) {
        SCOPED_TRACE(paused ? "held" : "playing");
        g_paused = paused;
        const long lit = sum(true);
        if (paused) EXPECT_LT(std::labs(lit - dark), dark / 100);
        else EXPECT_GT(lit, dark + dark / 20);
    }
    record->rules.demo_paused = nullptr;
    Cvar_SetString("gl_modulate", "1");
}

// The 66 window seen from the hall. Without the library glass is drawn
// unlit. With its chains glass is drawn over its lightmap, whose light is
// filled evenly at gl_modulate's full level when the level loads: at
// modulate 1 the glass looks as unlit glass does (its own darker light from
// the map is gone), at 0.5 it is darker by the filled level.
TEST_F(RefGlDrawingTest, TranslucentSurfacesAreLitByTheirFilledLight) {
    double glass[2][2] = {};
    const char* levels[2] = {"1", "0.5"};
    for (const bool patched : {false, true}) {
        record->switches.world_chains = patched;
        for (int m = 0; m < 2; ++m) {
            Cvar_SetString("gl_modulate", levels[m]);
            NewLevel();   // the map loads again under the switch and modulate
            ref.BeginLevelLoad("drawing");
            ref.EndLevelLoad();
            const std::vector<uint8_t> rgb = Frame(View(100, 16, 30), patched ? "glass_patched" : "glass_plain");
            double sum = 0;
            for (int y = 240; y < 270; ++y)
                for (int x = 300; x < 340; ++x) sum += Luma(rgb, x, y);
            glass[patched][m] = sum / (30 * 40);
        }
    }
    record->switches.world_chains = 0;
    Cvar_SetString("gl_modulate", "1");
    EXPECT_NEAR(glass[1][0], glass[0][0], 24) << "full light: as unlit glass";
    EXPECT_LT(glass[1][1], glass[0][1] - 60) << "half modulate: the filled light darkens the glass";
}

// Two tanks' frosted sides seen from the east at half modulate: the south
// side lies against a window pane, the north one two units off its pane.
// With the library's chains the north side is drawn over its filled light
// (darker by half), the south one, lying in the window, unlit as before;
// without the chains both are drawn unlit alike.
TEST_F(RefGlDrawingTest, ATranslucentSideAgainstAWindowIsDrawnUnlit) {
    reftest::WriteFile(Game() / "maps/tanks.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/tanks.bsp"));
    Cvar_SetString("gl_modulate", "0.5");
    RefDefinition v = View(160, 0, 32);
    v.view_angles = {0, 180, 0};   // +y to the right: the south tank on the left
    double south[2] = {}, north[2] = {};
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the chains" : "without");
        record->switches.world_chains = patched;
        NewLevel();   // the tanks load under the switch
        ref.BeginLevelLoad("tanks");
        ref.EndLevelLoad();
        const std::vector<uint8_t> rgb = Frame(v, patched ? "tanks_patched" : "tanks_plain");
        auto mean = [&](int x0) {
            double sum = 0;
            for (int y = 200; y < 280; ++y)
                for (int x = x0; x < x0 + 80; ++x) sum += Luma(rgb, x, y);
            return sum / (80 * 80);
        };
        south[patched] = mean(67);
        north[patched] = mean(493);
    }
    record->switches.world_chains = 0;
    Cvar_SetString("gl_modulate", "1");
    EXPECT_NEAR(south[0], north[0], 12) << "without the chains both sides are unlit";
    EXPECT_NEAR(south[1], south[0], 12) << "the side in the window stays unlit";
    EXPECT_LT(north[1], north[0] - 60) << "the side in the open is lit by its filled light";
}

// A see-through crate behind the 66 window: with the library it is drawn
// before the window that hides it, so the glass lies over it; without, it
// is drawn over the glass.
TEST_F(RefGlDrawingTest, TranslucentEntitiesBehindWindowsAreDrawnFirst) {
    RefEntity e = LevelWithCrate("models/drawing/red.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {200, 16, 8};
    e.flags = 0x20 | 0x8;   // translucent, full bright
    e.alpha = 0.9f;
    RefDefinition v = View(100, 16, 30);
    v.entity_count = 1;
    v.entities = &e;
    double redness[2] = {};
    for (const bool patched : {false, true}) {
        record->switches.world_chains = patched;
        record->switches.entity_drawing = patched;
        const std::vector<uint8_t> rgb = Frame(v, patched ? "behind_patched" : "behind_plain");
        double sum = 0;
        for (int y = 240; y < 270; ++y)
            for (int x = 300; x < 340; ++x) sum += rgb[size_t((y * 640 + x) * 3)] - rgb[size_t((y * 640 + x) * 3 + 2)];
        redness[patched] = sum / (30 * 40);
    }
    record->switches.world_chains = 0;
    record->switches.entity_drawing = 0;
    EXPECT_GT(redness[0], 60) << "the crate should show red through the glass";
    EXPECT_LT(redness[1], redness[0] - 40) << "the glass should lie over the crate";
}

// The lift of the lift-window level with its red window in front of the
// hall's blue glass, seen from the west. With the library's chains the
// lift's window joins the hall's glass in one order, far to near, so the
// nearer red lies over the blue (seen at full modulate, where lit glass
// looks as unlit glass does), and it is drawn over its filled light (at
// half modulate darker by half where it stands alone, above the hall's
// glass). Without them the lift draws its glass at once, unlit, and the
// hall's glass goes over it.
TEST_F(RefGlDrawingTest, ALiftsWindowIsSortedAndLitWithTheHallsGlass) {
    reftest::WriteFile(Game() / "maps/lift_window.bsp",
                       reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/lift_window.bsp"));
    reftest::WriteFile(Game() / "textures/glass/red.tga", reftest::Tga(16, 16, 255, 0, 0));
    reftest::WriteFile(Game() / "textures/glass/blue.tga", reftest::Tga(16, 16, 0, 0, 255));
    RefEntity lift{};
    RefDefinition v = View(0, 0, 40);
    v.entity_count = 1;
    v.entities = &lift;
    // Red less blue over a block of the view.
    auto redness = [](const std::vector<uint8_t>& rgb, int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 280; x < 360; ++x) sum += rgb[size_t((y * 640 + x) * 3)] - rgb[size_t((y * 640 + x) * 3 + 2)];
        return sum / ((y1 - y0) * 80);
    };
    double both[2] = {}, alone[2] = {};
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the chains" : "without");
        record->switches.world_chains = patched;
        for (const bool half : {false, true}) {
            Cvar_SetString("gl_modulate", half ? "0.5" : "1");
            NewLevel();   // the level loads under the switch and modulate
            ref.BeginLevelLoad("lift_window");
            lift.model = ref.LoadModel("*1");
            ref.EndLevelLoad();
            ASSERT_NE(lift.model, nullptr);
            const std::string keep = std::string("lift_window_") + (patched ? "p" : "u") + (half ? "_half" : "");
            const std::vector<uint8_t> rgb = Frame(v, keep.c_str());
            if (half) alone[patched] = redness(rgb, 80, 120);   // the lift's pane over the wall
            else both[patched] = redness(rgb, 220, 260);        // both panes, at eye height
        }
    }
    record->switches.world_chains = 0;
    Cvar_SetString("gl_modulate", "1");
    EXPECT_GT(both[1], 30) << "the lift's nearer glass should lie over the hall's";
    EXPECT_LT(both[0], both[1] - 60) << "without the chains the hall's glass goes over the lift's";
    EXPECT_GT(alone[0], 100) << "the lift's glass is not where the test looks";
    EXPECT_LT(alone[1], alone[0] - 40) << "the lift's glass should be drawn over its filled light";
}

// A lamp just over the top of the lift, raised 40 units by its entity: the
// lamp lights the lift's top with and without the library (the light taken
// into the lift's own space, where the top lies 40 units lower).
TEST_F(RefGlDrawingTest, DynamicLightsLightAMovedLift) {
    reftest::WriteFile(Game() / "maps/lift_window.bsp",
                       reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/lift_window.bsp"));
    Cvar_SetString("gl_modulate", "0.4");
    RefEntity lift{};
    lift.origin = {0, 0, 40};
    SceneLight light{};
    light.origin = {70, 0, 64};
    light.intensity = 60;
    light.red = light.green = light.blue = 3;   // the dark concrete shows little of a plain lamp
    RefDefinition v = View(70, 0, 140);
    v.view_angles = {90, 0, 0};   // straight down at the lift's top (z 48)
    v.entity_count = 1;
    v.entities = &lift;
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the chains" : "without");
        record->switches.world_chains = patched;
        NewLevel();
        ref.BeginLevelLoad("lift_window");
        lift.model = ref.LoadModel("*1");
        ref.EndLevelLoad();
        ASSERT_NE(lift.model, nullptr);
        v.light_count = 0;
        const std::vector<uint8_t> dark = Frame(v);
        v.light_count = 1;
        v.lights = &light;
        const std::vector<uint8_t> lit = Frame(v, patched ? "lift_lamp_p" : "lift_lamp_u");
        double gain = 0;
        for (int y = 210; y < 270; ++y)
            for (int x = 290; x < 350; ++x) gain += Luma(lit, x, y) - Luma(dark, x, y);
        EXPECT_GT(gain / (60 * 60), 20) << "the lamp leaves the lift's top dark";
    }
    record->switches.world_chains = 0;
    Cvar_SetString("gl_modulate", "1");
}

// A crate floating 40 units over the floor of the half-scale room (texels
// two units wide), a weak lamp 5 units over the floor and 12 units aside.
// With the library's chains the crate takes the lamp's light as the floor
// under it does: 12 units are 6 texels, under one light sample, so they
// count as 6 and the lamp (10 units of reach left over the floor) reaches
// it. Without the chains the lamp is 37 units away in a straight line,
// beyond its reach of 15.
TEST_F(RefGlDrawingTest, AModelTakesTheLampLightOfTheFloorUnderIt) {
    WriteHalfScaleRoom(Game());
    ref.BeginLevelLoad("halfscale");
    RefEntity e{};
    e.skin = ref.LoadSkin("models/drawing/grey.tga");
    e.model = ref.LoadModel("models/drawing/crate4.md2");
    ref.EndLevelLoad();
    ASSERT_NE(e.model, nullptr);
    e.origin = {0, 0, 40};
    SceneLight light{};
    light.origin = {12, 0, 5};
    light.intensity = 15;
    light.red = light.green = light.blue = 40;
    RefDefinition v = View(-100, 0, 52);
    v.entity_count = 1;
    v.entities = &e;
    auto crate = [&](bool lamp, const char* keep) {
        v.light_count = lamp ? 1 : 0;
        v.lights = &light;
        const std::vector<uint8_t> rgb = Frame(v, keep);
        double sum = 0;
        for (int y = 230; y < 250; ++y)
            for (int x = 310; x < 330; ++x) sum += Luma(rgb, x, y);
        return sum / (20 * 20);
    };
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the chains" : "without");
        record->switches.world_chains = patched;
        const double dark = crate(false, patched ? "floor_dark_p" : "floor_dark_u"), lit = crate(true, patched ? "floor_lamp_p" : "floor_lamp_u");
        ASSERT_GT(dark, 20) << "the crate is not where the test looks";
        if (patched) EXPECT_GT(lit, dark + 40);
        else EXPECT_NEAR(lit, dark, 2);
    }
    record->switches.world_chains = 0;
}

// A full model table, met while the client registers a level (two levels of
// 254 models each, one after the other, with the effects' five gibs). Without
// the library the models past the table are refused and the level plays on
// without them. With the library started as it starts the renderer, every
// model is freed, the registration is abandoned with its frame (no error) and
// the next one registers the whole level; a second full table within 5 s
// fails the level.
TEST_F(RefGlDrawingTest, FullModelTableRegistersTheLevelAgain) {
    const reftest::Bytes crate = reftest::ReadBytes(Game() / "models/drawing/crate4.md2");
    const reftest::Bytes runner = reftest::ReadBytes(Game() / "models/drawing/runner.mdx");
    constexpr int kPerLevel = MAX_MODELS - 2;
    auto name = [](int i) { return "models/many/m" + std::to_string(i) + ".md2"; };
    for (int i = 0; i < 2 * kPerLevel; ++i) reftest::WriteFile(Game() / name(i), crate);
    for (int i = 1; i <= 5; ++i)
        reftest::WriteFile(Game() / ("models/props/gibs/gib" + std::to_string(i) + ".mdx"), runner);
    CL_InstallPatchRecord();
    // The level's configstrings: its map, then its own models.
    auto level = [&](const char* map, int first) {
        memset(&cl, 0, sizeof(cl));
        Str_Copy(cl.config_strings[CONFIG_MODELS + 1], map, CONFIGSTRING_SIZE);
        for (int i = 0; i < kPerLevel; ++i)
            Str_Copy(cl.config_strings[CONFIG_MODELS + 2 + i], name(first + i).c_str(), CONFIGSTRING_SIZE);
        cls.state = CONN_ACTIVE;
    };
    // The level registered: the level of the abandoning throw (-1: none).
    auto prepare = [] {
        try {
            View_PrepareLevel();
        } catch (const ComError& e) {
            return int(e.level);
        }
        return -1;
    };
    // Every model of the level has its handle.
    auto all_registered = [&] {
        for (int i = 0; i < kPerLevel; ++i) {
            const RefModel* m = cl.model_draw[2 + i];
            if (!m || record->screen.model_kind(m) != REF_MODEL_MD2) return false;
        }
        return true;
    };

    // Without the library.
    level("maps/drawing.bsp", 0);
    EXPECT_EQ(prepare(), -1);
    EXPECT_TRUE(all_registered());
    level("maps/room.bsp", kPerLevel);
    TakeConsole();
    EXPECT_EQ(prepare(), -1);
    EXPECT_EQ(cl.refresh_prepared, 1);
    EXPECT_NE(TakeConsole().find("Model table full: "), std::string::npos);
    EXPECT_FALSE(all_registered());

    // With the library, which starts the renderer.
    Vid_Shutdown();
    ASSERT_TRUE(StartGlWithTheLibrary());
    record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->attached, 1u);
    level("maps/drawing.bsp", 0);
    EXPECT_EQ(prepare(), -1);
    EXPECT_TRUE(all_registered());
    level("maps/room.bsp", kPerLevel);
    TakeConsole();
    const auto refreshed = std::chrono::steady_clock::now();
    EXPECT_EQ(prepare(), int(ERROR_ABORT_FRAME));
    EXPECT_EQ(cl.refresh_prepared, 0);
    std::string console = TakeConsole();
    EXPECT_NE(console.find("Model limit reached, refreshing...\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
    // The next frame's registration: the whole level fits.
    EXPECT_EQ(prepare(), -1);
    EXPECT_EQ(cl.refresh_prepared, 1);
    EXPECT_TRUE(all_registered());
    console = TakeConsole();
    EXPECT_EQ(console.find("Model limit reached"), std::string::npos) << console;
    // The level after: the table fills again, too soon after the refresh.
    level("maps/drawing.bsp", 0);
    const int thrown = prepare();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - refreshed).count();
    if (seconds < 4.5) {
        EXPECT_EQ(thrown, int(ERROR_ABORT_GAME)) << "a second refresh within " << seconds << " s";
    }
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
}

// A gl_mode that names no mode (99) at a renderer start. Without the library
// the window takes mode 3's size, whatever size worked before; with it, the
// size of the last gl_mode that opened a window.
TEST_F(RefGlDrawingTest, AModeThatNamesNoSizeFallsBackToTheLastThatWorked) {
    auto start = [](const char* mode) {
        Vid_Shutdown();
        Cvar_SetString("gl_mode", mode);
        try {
            Vid_Startup();
        } catch (const SysExitRequest&) {
        }
        return video.renderer_loaded;
    };
    // Without the library: 1280x720, then mode 3's 640x480.
    ASSERT_TRUE(start("0"));
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    ASSERT_TRUE(start("99"));
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);

    // With the library, which starts the renderer and lists the modes: a
    // size of the player's own, then the mode that names none.
    Vid_Shutdown();
    CL_InstallPatchRecord();
    Patch_UseEngine(&engine_patch_record);
    Patch_Vid_Bind();
    Patch_Vid_ModesBind();
    engine_patch_record.operations.Vid_InitRenderer = Patch_Vid_PatchRenderer;
    engine_patch_record.video.mode_size = Patch_Vid_GetModeInfo;
    Cvar_SetString("vid_size", "1000x700");
    Cvar_SetString("vid_fullscreen", "0");
    EXPECT_TRUE(start("3"));
    const int first_w = video.width, first_h = video.height;
    const bool second = start("99");
    const int second_w = video.width, second_h = video.height;
    engine_patch_record.operations.Vid_InitRenderer = nullptr;
    engine_patch_record.video.mode_size = nullptr;
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
    Patch_Vid_ModesBind();
    Cvar_SetString("vid_size", "");
    Cvar_SetString("gl_mode", "3");
    EXPECT_EQ(first_w, 1000);
    EXPECT_EQ(first_h, 700);
    ASSERT_TRUE(second);
    EXPECT_EQ(second_w, 1000);
    EXPECT_EQ(second_h, 700);
}

// Shadows darken each pixel once. With a stencil buffer (the window the
// library asks for) the stencil keeps it so across every shadow of the
// frame: where two models' shadows overlap the floor is as dark as under one. Without one
// the depth step per triangle keeps a model's own triangles from darkening
// twice.
TEST_F(RefGlDrawingTest, ShadowsDarkenOncePerPixelWithAndWithoutAStencilBuffer) {
    ASSERT_NO_FATAL_FAILURE(RestartWithStencilBuffer());
    const int stencil_bits = record->gl.stencil_bits;
    ASSERT_GE(stencil_bits, 8) << "the window has no stencil buffer";
    record->switches.stencil_pass = 1;

    const RefEntity crate = LevelWithCrate("models/drawing/red.tga");
    ASSERT_NE(crate.model, nullptr);
    RefEntity e[2]{crate, crate};
    for (RefEntity& x : e) {
        x.flags = 0x8;
        x.origin = {0, -60, 100};
    }
    // The second a little aside: its shadow lies half over the first's.
    e[1].origin = {6, -54, 100};
    RefDefinition v = View(-160, 0, 150);
    v.view_angles = {50, 0, 0};
    v.entities = e;
    struct Case {
        bool stencil;
        int copies;
    } const cases[] = {{true, 1}, {true, 2}, {false, 1}};   // (depth steps cannot keep two models apart)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + (c.stencil ? " with the stencil" : " with depth steps"));
        record->gl.stencil_bits = c.stencil ? stencil_bits : 0;
        v.entity_count = c.copies;
        record->switches.entity_drawing = 0;
        const std::vector<uint8_t> plain = Frame(v);
        record->switches.entity_drawing = 1;
        const std::vector<uint8_t> shaded = Frame(v, c.stencil ? (c.copies == 2 ? "stencil_two" : "stencil_one") : "depth_one");
        record->switches.entity_drawing = 0;
        std::vector<double> ratios;
        for (size_t i = 0; i < plain.size(); i += 3) {
            const int a = plain[i] + plain[i + 1] + plain[i + 2], b = shaded[i] + shaded[i + 1] + shaded[i + 2];
            if (a > 60 && b < a - 12) ratios.push_back(double(b) / a);
        }
        ASSERT_GT(ratios.size(), 300u) << "no shadow";
        std::sort(ratios.begin(), ratios.end());
        EXPECT_NEAR(ratios[ratios.size() / 2], 0.7, 0.06);
        // Twice darkened would be 0.49.
        EXPECT_GT(ratios[ratios.size() / 50], 0.6) << "pixels darkened more than once";
    }
    record->gl.stencil_bits = stencil_bits;
}

// The stencil pass over translucency. A curtain of half-see-through
// particles behind the 66 window, reaching past its south edge into clear
// air: with the library's switches and a stencil buffer the particles seen
// through the glass are drawn with the pass's scaled alpha (the windows in
// view average 0.495: byte 128 becomes 79), those beside the glass as they
// are; without the switches or without stencil bits every particle is drawn
// as the renderer alone draws it. The pass leaves the stencil test off: a
// view without glass drawn after it is the same as before it. Translucent
// models mark too, except depth-hacked ones.
TEST_F(RefGlDrawingTest, TheStencilPassScalesWhatIsSeenThroughTranslucentSurfaces) {
    ASSERT_NO_FATAL_FAILURE(RestartWithStencilBuffer());
    const int stencil_bits = record->gl.stencil_bits;
    ASSERT_GE(stencil_bits, 8) << "the window has no stencil buffer";
    ref.BeginLevelLoad("drawing");
    ref.EndLevelLoad();

    std::vector<SceneParticle> curtain;
    for (float y = -80; y <= 20; y += 1.0f)
        for (float z = 30; z <= 60; z += 1.0f) {
            SceneParticle p{};
            p.origin = {200, y, z};
            p.colour = 15;   // the palette's white end
            p.alpha = 0.5f;
            curtain.push_back(p);
        }
    RefDefinition bare = View(100, 16, 50);
    RefDefinition with_curtain = bare;
    with_curtain.particles = curtain.data();
    with_curtain.particle_count = int(curtain.size());
    RefDefinition no_glass = View(100, 16, 50);
    no_glass.view_angles = {0, 180, 0};   // west, down the hall: no window in view

    // What the curtain adds to a box of the screen, summed over R, G, B.
    auto added = [&](const std::vector<uint8_t>& with, const std::vector<uint8_t>& without, int x0, int x1) {
        double sum = 0;
        for (int y = 230; y < 280; ++y)
            for (int x = x0; x < x1; ++x) sum += Luma(with, x, y) - Luma(without, x, y);
        return sum / ((x1 - x0) * 50);
    };
    struct Case {
        const char* what;
        bool entity_drawing, stencil_switch;
        int bits;
        bool scaled;
    } const cases[] = {
        {"without the library", false, false, stencil_bits, false},
        {"the library without stencil bits", true, true, 0, false},
        {"the library without its stencil switch", true, false, stencil_bits, false},
        {"the library with a stencil buffer", true, true, stencil_bits, true},
    };
    double glass_plain = 0, air_plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->switches.entity_drawing = c.entity_drawing;
        record->switches.world_chains = c.entity_drawing;
        record->switches.stencil_pass = c.stencil_switch;
        record->gl.stencil_bits = c.bits;
        // The level loads under the case's switches, as the program loads it.
        NewLevel();
        ref.BeginLevelLoad("drawing");
        ref.EndLevelLoad();
        const std::vector<uint8_t> away_before = Frame(no_glass);
        const std::vector<uint8_t> without = Frame(bare);
        const std::vector<uint8_t> with = Frame(with_curtain, c.scaled ? "stencil_pass_on" : "stencil_pass_off");
        // Through the glass (the curtain's middle) and beside it in clear air.
        const double glass = added(with, without, 300, 380);
        const double air = added(with, without, 588, 624);
        ASSERT_GT(glass, 20) << "the curtain should show through the glass";
        ASSERT_GT(air, 20) << "the curtain should show beside the glass";
        if (glass_plain == 0) {
            glass_plain = glass;
            air_plain = air;
        }
        EXPECT_NEAR(air / air_plain, 1.0, 0.02) << "beside the glass the particles are drawn as they are";
        if (c.scaled) {
            // One layer of alpha 79/255 where there was 128/255: about 0.62
            // of the light added, less where the dots overlap.
            EXPECT_LT(glass / glass_plain, 0.8) << "through the glass the particles take the pass's alpha";
            EXPECT_GT(glass / glass_plain, 0.45);
        } else {
            EXPECT_NEAR(glass / glass_plain, 1.0, 0.02);
        }
        const std::vector<uint8_t> away_after = Frame(no_glass);
        EXPECT_TRUE(away_after == away_before) << "the stencil test was left on";
    }

    // A see-through crate in front of the curtain's clear-air end marks
    // what is seen through it; the same crate depth-hacked (as the view
    // weapon is) leaves the area unmarked and the particles as they are.
    RefEntity crate = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(crate.model, nullptr);
    crate.origin = {150, -28.7f, 36};
    crate.alpha = 0.5f;
    double over_crate[2] = {};
    for (const bool hacked : {false, true}) {
        SCOPED_TRACE(hacked ? "depth-hacked" : "plain");
        crate.flags = 0x20 | 0x8 | (hacked ? 0x10 : 0);
        RefDefinition bare_crate = bare, curtain_crate = with_curtain;
        bare_crate.entities = curtain_crate.entities = &crate;
        bare_crate.entity_count = curtain_crate.entity_count = 1;
        const std::vector<uint8_t> without = Frame(bare_crate);
        over_crate[hacked] = added(Frame(curtain_crate, hacked ? "stencil_crate_hacked" : "stencil_crate"), without, 588, 624);
        EXPECT_GT(over_crate[hacked], 10) << "the curtain should show through the crate";
    }
    EXPECT_GT(over_crate[1], over_crate[0] * 1.2) << "a depth-hacked model should leave its pixels unmarked";
    record->gl.stencil_bits = stencil_bits;
    record->switches.entity_drawing = 0;
    record->switches.world_chains = 0;
    record->switches.stencil_pass = 0;
}

// The stencil pass runs the steps after the translucent surfaces (beams,
// laser beams, particles) a second time inside the marked area: only in
// frames with a see-through surface in view. The windows of the drawing
// level lie in the leaf of a viewer between the fence and the glass also
// when they are behind the viewer; such a frame runs the steps once and
// draws what it draws with the pass off. A see-through model marks too when
// it is in view, unless it is depth-hacked (it never marks). Each run asks
// the library's beam slot once.
int g_beam_list_calls = 0;
int CountingBeamList(RefBeam* out, int max) {
    ++g_beam_list_calls;
    return TestBeamList(out, max);
}

TEST_F(RefGlDrawingTest, TheStencilPassRunsTheLaterStepsTwiceOnlyWithSomethingSeeThroughInView) {
    ASSERT_NO_FATAL_FAILURE(RestartWithStencilBuffer());
    const int stencil_bits = record->gl.stencil_bits;
    ASSERT_GE(stencil_bits, 8) << "the window has no stencil buffer";
    const RefEntity crate = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(crate.model, nullptr);
    record->switches.entity_drawing = 1;
    record->switches.world_chains = 1;
    record->switches.laser_beams = 1;
    record->slots.beam_list = CountingBeamList;
    // A beam in front of the viewer whichever way it looks: it ends 60
    // units ahead.
    auto ahead_beam = [](float yaw) {
        const float c = std::cos(yaw * float(M_PI) / 180.0f), s = std::sin(yaw * float(M_PI) / 180.0f);
        RefBeam b{};
        b.age = 100;
        b.colour[1] = 1;
        b.start = {100 + 30 * c - 20 * s, 16 + 30 * s + 20 * c, 40};
        b.end = {100 + 60 * c, 16 + 60 * s, 50};
        b.normal = {-c, -s, 0};
        return b;
    };
    enum { NO_CRATE, CRATE_BEHIND, CRATE_AHEAD, CRATE_AHEAD_HACKED };
    struct Case {
        const char* what;
        float yaw;
        int crate;
        bool pass;
        int runs;
    } const cases[] = {
        {"the glass ahead", 0, NO_CRATE, true, 2},
        {"the glass at the view's left edge", 60, NO_CRATE, true, 2},
        {"the glass behind the viewer", 180, NO_CRATE, true, 1},
        {"the glass beside the view", 270, NO_CRATE, true, 1},
        {"the glass ahead, the pass switched off", 0, NO_CRATE, false, 1},
        {"the glass and a see-through crate behind the viewer", 180, CRATE_BEHIND, true, 1},
        {"the glass behind, a see-through crate ahead", 180, CRATE_AHEAD, true, 2},
        {"the glass behind, a depth-hacked see-through crate ahead", 180, CRATE_AHEAD_HACKED, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestBeams() = {ahead_beam(c.yaw)};
        RefDefinition v = View(100, 16, 50);
        v.view_angles = {0, c.yaw, 0};
        // Looking west the crate stands 60 units ahead, or 70 behind.
        RefEntity see_through = crate;
        see_through.origin = {c.crate == CRATE_BEHIND ? 170.0f : 40.0f, 16, 36};
        see_through.alpha = 0.5f;
        see_through.flags = 0x20 | 0x8 | (c.crate == CRATE_AHEAD_HACKED ? 0x10 : 0);
        if (c.crate != NO_CRATE) {
            v.entities = &see_through;
            v.entity_count = 1;
        }
        record->switches.stencil_pass = c.pass;
        record->gl.stencil_bits = stencil_bits;
        Draw(v);   // the view's lightmaps and textures uploaded
        g_beam_list_calls = 0;
        const std::vector<uint8_t> frame = Frame(v);
        EXPECT_EQ(g_beam_list_calls, 2 * c.runs) << "runs of the later steps in two frames";
        if (c.runs == 1 && c.pass) {
            // Nothing see-through in view: the pass changes nothing.
            record->switches.stencil_pass = 0;
            EXPECT_TRUE(Frame(v) == frame) << "the pass changed a frame with nothing see-through in view";
        }
    }
    record->switches.stencil_pass = 0;
    record->switches.laser_beams = 0;
    record->switches.entity_drawing = 0;
    record->switches.world_chains = 0;
    record->slots.beam_list = nullptr;
    TestBeams().clear();
}

// Directional light shades a face by the way its winding says it looks. A
// flat tray lying under taller things on it (a set of tableware, litter
// beside a can) keeps its top lit from above as the tray alone does: it was
// shaded as a face turned to the floor (near black) when faces were taken to
// look away from the model's middle.
TEST_F(RefGlDrawingTest, FlatPartsUnderTallerOnesAreLitFromAbove) {
    const std::string bin = std::string(BV_BINARY_DIR) + "/bin/";
    struct Shape {
        const char* name;
        const char* text;
    } const shapes[] = {
        {"tray", "skinname models/drawing/grey.tga\nbox -24 -24 0 24 24 1\n"},
        // The same tray with a bottle at one corner and a can at another.
        {"trayset", "skinname models/drawing/grey.tga\nbox -24 -24 0 24 24 1\nbox 14 14 1 20 20 30\n"
                    "object can\nbox -20 14 1 -14 20 12\n"},
    };
    for (const Shape& shape : shapes) {
        const fs::path desc = Game() / (std::string(shape.name) + ".model");
        reftest::WriteFile(desc, reftest::Bytes(shape.text, shape.text + strlen(shape.text)));
        const std::string out = (Game() / "models/drawing" / (std::string(shape.name) + ".md2")).string();
        ASSERT_EQ(system((bin + "bvmodel " + desc.string() + " " + out).c_str()), 0) << shape.name;
    }
    ref.BeginLevelLoad("drawing");
    RefEntity e{};
    e.skin = ref.LoadSkin("models/drawing/grey.tga");
    RefModel* tray = ref.LoadModel("models/drawing/tray.md2");
    RefModel* trayset = ref.LoadModel("models/drawing/trayset.md2");
    ref.EndLevelLoad();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(trayset, nullptr);
    e.origin = {-40, 0, 0};
    e.flags = 0x2000;   // no shadow: the tray's own top is measured
    // From above and behind, looking down at the tray's middle.
    RefDefinition v = View(-100, 0, 60);
    v.view_angles = {45, 0, 0};
    v.entity_count = 1;
    v.entities = &e;
    // The tray's top away from the bottle and the can: the middle of the view
    // and a little toward the viewer.
    auto top = [&](const std::vector<uint8_t>& rgb) {
        double sum = 0;
        for (int y = 250; y < 280; ++y)
            for (int x = 290; x < 350; ++x) sum += Luma(rgb, x, y);
        return sum / (30 * 60);
    };
    for (const bool patched : {false, true}) {
        SCOPED_TRACE(patched ? "with the library's directional light" : "without it");
        record->switches.entity_drawing = patched;
        e.model = tray;
        const double alone = top(Frame(v, patched ? "tray_p" : "tray_u"));
        e.model = trayset;
        const double set = top(Frame(v, patched ? "trayset_p" : "trayset_u"));
        e.model = nullptr;
        const double floor = top(Frame(v));
        EXPECT_GT(std::fabs(alone - floor), 10) << "the tray is not where the test looks";
        EXPECT_NEAR(set / alone, 1.0, 0.05) << "the tray's top under the bottle and the can";
    }
    record->switches.entity_drawing = 0;
}

// The library's laser beams: with its switch the renderer draws each beam
// its slot lists, the body for the first 300 ms and the end glow for 800;
// without the switch nothing, and a listed beam that is too old or not in
// the world is left out.
TEST_F(RefGlDrawingTest, LaserBeamsFromTheLibrarysTable) {
    // No level: the beam alone on black. It runs across the view to the
    // middle of the screen, where it ends on a wall facing the viewer.
    RefDefinition v = View(0, 0, 0);
    record->slots.beam_list = TestBeamList;
    struct Case {
        const char* what;
        bool on;
        int age;
        float end_x;   // of the beam's end (NaN: not in the world)
        bool body, glow;
    } const cases[] = {
        {"fired now", true, 0, 200, true, true},
        {"150 ms old", true, 150, 200, true, true},
        {"500 ms old: only the glow", true, 500, 200, false, true},
        {"800 ms old", true, 800, 200, false, false},
        {"without the switch", false, 0, 200, false, false},
        {"an end not in the world", true, 0, NAN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefBeam b{};
        b.age = c.age;
        b.colour[1] = 1;   // green
        b.start = {200, -150, 0};
        b.end = {c.end_x, 0, 0};
        b.normal = {-1, 0, 0};
        TestBeams() = {b};
        record->switches.laser_beams = c.on;
        const std::vector<uint8_t> rgb = Frame(v, c.body ? "beam_body" : (c.glow ? "beam_glow" : nullptr));
        int body = 0, glow = 0, other = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t* p = &rgb[size_t((y * 640 + x) * 3)];
                if (std::max({p[0], p[1], p[2]}) <= 6) continue;   // black, or the faintest edge
                const bool green = p[0] < p[1] / 2 && p[2] < p[1] / 2;
                const int dx = x - 320, dy = y - 240;
                if (!green || std::abs(dy) > 16) other++;
                else if (dx * dx + dy * dy <= 12 * 12) glow++;
                else if (std::abs(dx) > 40) body++;
            }
        EXPECT_EQ(body > 100, c.body) << body;
        EXPECT_EQ(glow > 8, c.glow) << glow;
        EXPECT_EQ(other, 0);
    }
    record->switches.laser_beams = 0;
    TestBeams().clear();
}

// Two half-transparent beams on top of each other: with the library's entity
// drawing they add their light (the second over the first gives the whole
// colour), without it each mixes in (three quarters of it).
TEST_F(RefGlDrawingTest, BeamsAddTheirLightWithTheLibrary) {
    RefDefinition v = View(0, 0, 0);
    RefEntity beams[2]{};
    for (RefEntity& b : beams) {
        b.flags = 0x80;   // a beam
        b.origin = {100, -40, 0};
        b.old_origin = {100, 40, 0};
        b.frame = 16;
        b.alpha = 0.5f;
        b.skin_number = 8;   // a mid grey
    }
    v.entity_count = 2;
    v.entities = beams;
    int luma[2] = {};
    for (int on = 0; on < 2; ++on) {
        record->switches.entity_drawing = uint8_t(on);
        luma[on] = Luma(Frame(v, on ? "beams_added" : "beams_mixed"), 320, 240);
    }
    record->switches.entity_drawing = 0;
    ASSERT_GT(luma[0], 30) << "no beam drawn";
    EXPECT_NEAR(double(luma[1]) / luma[0], 4.0 / 3.0, 0.08);
}

// Effect pictures are not lit by the level, so gl_intensity, which makes up
// for the lightmaps' darkening, leaves them alone: with and without the
// library (which starts the renderer and uploads its images) a fire of a
// mid red is drawn in that red through the gamma table only.
TEST_F(RefGlDrawingTest, EffectPicturesTakeTheGammaButNotTheIntensity) {
    fs::create_directories(Game() / "pics/fx");
    reftest::WriteFile(Game() / "pics/fx/fire.tga", reftest::Tga(8, 8, 100, 0, 0));
    // The gamma table of vid_gamma 1 (the tests' start).
    const int lit = int(std::lround(255.0 * std::pow((100 + 0.5) / 255.5, 1.4)));
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "with the library" : "without the library");
        Vid_Shutdown();
        Cvar_SetString("gl_intensity", "2");
        if (library) CL_InstallPatchRecord();
        ASSERT_TRUE(library ? StartGlWithTheLibrary() : reftest::StartGlRenderer());
        record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
        ASSERT_EQ(record->attached, library ? 1u : 0u);
        // Fire (it adds its light) 40 units wide, 100 ahead: on black, its colour.
        ref.SpawnParticleEffect(110, 0, Vector3{100, 0, 0}, Vector3{0, 0, 0}, 0, 10, 1, 1, 0, 40, 40, 40, 40);
        RefDefinition v = View(0, 0, 0);
        v.time = 1;
        const std::vector<uint8_t> rgb = Frame(v);
        const uint8_t* p = &rgb[size_t((240 * 640 + 320) * 3)];
        EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({lit, 0, 0}));
        Patch_UseEngine(nullptr);
        Patch_Vid_Bind();
    }
    Cvar_SetString("gl_intensity", "1");
}

// Where the gamma table is built, the library brings gl_intensity to at
// most 2 and vid_gamma to at least 0.5, and at an upload gl_maxtexsize to at
// least 256; the renderer alone leaves all three.
TEST_F(RefGlDrawingTest, TheLibraryKeepsItsImageVariablesWithinBounds) {
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "with the library" : "without the library");
        Vid_Shutdown();
        Cvar_SetString("gl_intensity", "3");
        Cvar_SetString("vid_gamma", "0.3");
        Cvar_SetString("gl_maxtexsize", "128");
        if (library) {
            CL_InstallPatchRecord();
            Patch_UseEngine(&engine_patch_record);
            Patch_Vid_Bind();
            engine_patch_record.operations.Vid_InitRenderer = Patch_Vid_PatchRenderer;
        }
        try {
            Vid_Startup();
        } catch (const SysExitRequest&) {
        }
        engine_patch_record.operations.Vid_InitRenderer = nullptr;
        ASSERT_TRUE(video.renderer_loaded);
        EXPECT_STREQ(Cvar_String("gl_intensity"), library ? "2" : "3");
        EXPECT_STREQ(Cvar_String("vid_gamma"), library ? "0.5" : "0.3");
        int w = 0, h = 0;
        ref.GetPicSize(&w, &h, "/pics/palette.pcx");
        ASSERT_GT(w, 0);
        EXPECT_STREQ(Cvar_String("gl_maxtexsize"), library ? "256" : "128");
        Patch_UseEngine(nullptr);
        Patch_Vid_Bind();
    }
    Cvar_SetString("gl_intensity", "1");
    Cvar_SetString("vid_gamma", "1");
    Cvar_SetString("gl_maxtexsize", "1024");
}

// The processor time of the whole process (the software driver draws on
// threads of its own), in seconds.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Half a unit before Louie's west wall, looking along it: the wall is seen
// nearly edge-on from close by, which a software rasterizer's anisotropic
// filtering paid with minutes of processor time for one frame. With the
// library asking its default anisotropy, that view costs about what a view
// across the yard costs (a ratio of processor times in one run).
TEST_F(RefGlDrawingTest, AWallSeenEdgeOnFromCloseByCostsNoMoreThanAViewAcrossTheYard) {
    const fs::path pack = fs::path(BV_BINARY_DIR) / "content/pak0";
    ASSERT_TRUE(fs::exists(pack / "maps/pv_h.bsp")) << pack;
    fs::copy_file(pack / "maps/pv_h.bsp", Game() / "maps/pv_h.bsp");
    // The library starts the renderer and brings gl_anisotropy to what the
    // driver offers, as at the program's next frame.
    Vid_Shutdown();
    CL_InstallPatchRecord();
    ASSERT_TRUE(StartGlWithTheLibrary());
    read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
    ASSERT_NE(read_pixels, nullptr);
    Cvar_SetString("gl_anisotropy", "16");
    Patch_Hires_ApplyAnisotropy();
    ref.BeginLevelLoad("pv_h");
    ref.EndLevelLoad();
    auto cost = [&](const Vector3& origin, float yaw) {
        RefDefinition v = View(origin[0], origin[1], origin[2]);
        v.view_angles = {0, yaw, 0};
        Draw(v);   // what the view brings in is uploaded
        const double before = ProcessSeconds();
        Frame(v);   // two frames, the last read back
        return ProcessSeconds() - before;
    };
    const double across = cost({-1000, 400, 70}, 0);
    const double along = cost({-1023.5f, 400, 70}, -97);
    EXPECT_LT(along, 3 * across) << along << " s along the wall, " << across << " s across the yard";
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
}

// An entity marked to pulse: with the library's directional light its shade
// rises and falls by 0.02 with sin(7 t); unmarked, or without the library,
// the time changes nothing.
TEST_F(RefGlDrawingTest, MarkedEntitiesPulse) {
    RefEntity e = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {0, 0, 0};
    RefDefinition v = View(-100, 0, 40);
    v.view_angles = {20, 0, 0};
    v.entity_count = 1;
    v.entities = &e;
    auto sum = [&](float time) {
        v.time = time;
        const std::vector<uint8_t> rgb = Frame(v);
        long total = 0;
        for (uint8_t c : rgb) total += c;
        return total;
    };
    const float high = float(M_PI) / 14, low = 3 * float(M_PI) / 14;   // sin(7 t) = 1 and -1
    struct Case {
        const char* what;
        bool library;
        int flags;
        bool pulses;
    } const cases[] = {
        {"marked, library", true, 0x200, true},
        {"unmarked, library", true, 0, false},
        {"marked, no library", false, 0x200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->switches.entity_drawing = c.library;
        e.flags = c.flags;
        const long bright = sum(high), dark = sum(low);
        if (c.pulses) EXPECT_GT(bright, dark + 2000);
        else EXPECT_LT(std::labs(bright - dark), 500);
    }
    record->switches.entity_drawing = 0;
}

// The library's directional light: off, "original" (the renderer's own
// shade plus the lights near the model) and "h~brido" (a floor from the
// light under it plus those lights) each draw the crate differently under a
// light beside it; a view drawn without the world (a menu's model view) is
// not lit by the level's lights at any setting.
TEST_F(RefGlDrawingTest, DirectionalLightingSettingsDrawDifferently) {
    RefEntity e = LevelWithCrate("models/drawing/grey.tga");
    ASSERT_NE(e.model, nullptr);
    e.origin = {0, 0, 0};
    e.flags = 0x2000;   // no shadow
    RefDefinition v = View(-100, 0, 40);
    v.view_angles = {20, 0, 0};
    v.entity_count = 1;
    v.entities = &e;
    SceneLight light{};
    light.origin = {-20, 40, 30};
    light.red = 1;
    light.green = 0.2f;
    light.blue = 0.2f;
    light.intensity = 200;
    v.light_count = 1;
    v.lights = &light;
    record->switches.entity_drawing = 1;
    auto frame_at = [&](const char* setting, int view_flags) {
        Cvar_SetString("r_directional_lighting", setting);
        v.render_flags = view_flags;
        return Frame(v);
    };
    auto differ = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        long d = 0;
        for (size_t i = 0; i < a.size(); ++i) d += std::labs(long(a[i]) - long(b[i]));
        return d;
    };
    const std::vector<uint8_t> off = frame_at("0", 0), original = frame_at("1", 0), hybrid = frame_at("2", 0);
    EXPECT_GT(differ(off, original), 50000);
    EXPECT_GT(differ(off, hybrid), 50000);
    EXPECT_GT(differ(original, hybrid), 5000);
    const std::vector<uint8_t> apart_off = frame_at("0", VIEW_NO_WORLD_MODEL | 2);
    EXPECT_EQ(differ(apart_off, frame_at("2", VIEW_NO_WORLD_MODEL | 2)), 0);
    EXPECT_EQ(differ(apart_off, frame_at("1", VIEW_NO_WORLD_MODEL | 2)), 0);
    Cvar_SetString("r_directional_lighting", "2");
    record->switches.entity_drawing = 0;
}

// Frames beyond a model are named by the step that meets them: the cull
// step (its mdx form for segmented models) looks at both frames before it
// may drop the entity, then the drawing; the view weapon is never culled,
// so only the drawing names its frames. Each step names a missing frame of a
// model once, however often it is drawn, while another missing frame is
// named in its turn. Without the library the lines are developer messages.
TEST_F(RefGlDrawingTest, FramesBeyondTheModelAreNamedByTheCullAndTheDrawSteps) {
    NewLevel();
    RefModel* runner = ref.LoadModel("models/drawing/runner.mdx");
    RefModel* crate = ref.LoadModel("models/drawing/crate4.md2");
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(crate, nullptr);
    const std::string c = "models/drawing/crate4.md2", r = "models/drawing/runner.mdx";
    const Vector3 ahead = {64, 0, 0}, behind = {-300, 0, 40};
    struct Case {
        const char* what;
        RefModel* model;
        int frame, old_frame, flags;
        Vector3 origin;
        bool patched;
        std::string lines;
    } const cases[] = {
        {"both past the end", crate, 4, -1, 0, ahead, true,
         "R_CullAliasModel " + c + ": no such frame 4\n" + "R_CullAliasModel " + c + ": no such oldframe -1\n" +
             "R_DrawAliasModel " + c + ": no such frame 4\n" + "R_DrawAliasModel " + c + ": no such oldframe -1\n"},
        {"the last frames", crate, 3, 3, 0, ahead, true, ""},
        {"an mdx model", runner, 16, 15, 0, ahead, true,
         "R_CullAliasModel_MDX " + r + ": no such frame 16\n" + "R_DrawAliasModel " + r + ": no such frame 16\n"},
        {"culled after its warning", crate, 1, 7, 0, behind, true, "R_CullAliasModel " + c + ": no such oldframe 7\n"},
        {"the view weapon", crate, 9, 0, 0x4, ahead, true, "R_DrawAliasModel " + c + ": no such frame 9\n"},
        {"without the library", crate, 4, -1, 0, ahead, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        record->switches.model_fixes = k.patched;
        RefEntity e{};
        e.model = k.model;
        e.frame = k.frame;
        e.old_frame = k.old_frame;
        e.flags = k.flags;
        e.origin = k.origin;
        RefDefinition v = View(0, 0, 40);
        v.entity_count = 1;
        v.entities = &e;
        TakeConsole();
        Draw(v);
        EXPECT_EQ(TakeConsole(), k.lines);
        Draw(v);
        EXPECT_EQ(TakeConsole(), "") << "named once, not at every draw";
    }
    // Another missing frame of a model already warned about is named.
    record->switches.model_fixes = 1;
    RefEntity e{};
    e.model = crate;
    e.frame = 5;
    e.old_frame = 3;
    e.origin = ahead;
    RefDefinition v = View(0, 0, 40);
    v.entity_count = 1;
    v.entities = &e;
    TakeConsole();
    Draw(v);
    EXPECT_EQ(TakeConsole(), "R_CullAliasModel " + c + ": no such frame 5\n" + "R_DrawAliasModel " + c +
                                 ": no such frame 5\n");
    record->switches.model_fixes = 0;
}

}  // namespace
