// The library's drawing of the engine's coloured text (scoreboard lines,
// tinted names) over the null renderer's call log: each letter fits the
// step it is drawn at, so neighbours do not run into each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/client/screen/scr_hud.h"
#include "engine/foundation/cvar.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "shared/patch_layout.h"
#include "tests/engine/client/screen/scr_test_env.h"
#include "engine/client/cl_main.h"

namespace {

class PtConsoleText : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        MakeActive();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    }
    void TearDown() override {
        engine_patch_record = saved_;
        ClientScreen::TearDown();
    }
    PatchRecord saved_{};
};

struct Cell {
    int x, y, c;
    float xs;
};

TEST_F(PtConsoleText, ScoreboardLettersFitTheirSteps) {
    // A scoreboard's heading and a line of a player, as the game writes them.
    const char* programs[] = {
        "xv 0 yv 0 dmstr 773 \"NAME         ping time hits\"",
        "xv 0 yv 8 ds 999 999 27 0 0",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        TakeLog();
        Scr_RunLayoutProgram(program, 2);
        std::vector<Cell> cells;
        for (const auto& line : TakeLog()) {
            Cell c{};
            float r, g, b, ys;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %f %f %f %f %f", &c.x, &c.y, &c.c, &r, &g, &b, &c.xs,
                       &ys) == 8)
                cells.push_back(c);
        }
        ASSERT_GE(cells.size(), 3u);
        for (size_t i = 1; i < cells.size(); ++i) {
            const int step = cells[i].x - cells[i - 1].x;
            ASSERT_GT(step, 0);
            // A letter's cell is no wider than the step to the next.
            EXPECT_LE(8.0f * cells[i - 1].xs, float(step) + 0.01f) << "letter " << char(cells[i - 1].c);
        }
    }
}

// A layout's plain and highlighted strings are upper-cased by the library;
// the accented letters among them (the font's cells for the small ones, as
// the character map writes them) are drawn at their capitals' cells, never
// as the download bar's pieces at 128..131.
TEST_F(PtConsoleText, AccentedLettersOfALayoutStringDrawAsTheirCapitals) {
    struct Case {
        const char* program;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"xv 0 yv 0 string \"f{cil\"", {'F', 14, 'C', 'I', 'L'}},
        {"xv 0 yv 0 string2 \"m}s a~n\"", {'M', 15, 'S', 'A', 16, 'N'}},
        {"xv 0 yv 0 string \"^`\x05\"", {17, 21, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TakeLog();
        Scr_RunLayoutProgram(c.program, 2);
        std::vector<int> drawn;
        for (const auto& line : TakeLog()) {
            int x = 0, y = 0, code = 0;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &code) == 3) drawn.push_back(code);
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

}  // namespace
