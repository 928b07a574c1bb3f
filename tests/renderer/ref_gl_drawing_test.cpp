// The OpenGL renderer's model, world and entity drawing off-screen, with its
// patch record as the renderer leaves it (no library) and with the switches
// the library turns on: model files by lower-case name, short files, frame
// warnings, dewobbled runners and the model list's marks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/system.h"
#include "renderer/ref_test_env.h"
#include "shared/ref_api.h"
#include "support/environment.h"

// See ref_gl_test.cpp: the software OpenGL driver keeps its allocations.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace fs = std::filesystem;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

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
        Vid_SetRendererDir(BV_OUT_DIR);
        Sys_SetExitThrows(true);
        Cvar_SetString("vid_ref", "gl");
        Cvar_SetString("vid_gamma", "1");
        Cvar_SetString("gl_mode", "3");
        try {
            Vid_Startup();
        } catch (const SysExitRequest&) {
        }
        if (!video.renderer_loaded) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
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
};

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

}  // namespace
