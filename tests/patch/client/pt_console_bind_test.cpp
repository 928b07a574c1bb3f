// Console line kinds on a bound engine: the level byte of a server print
// picks the kind of the text that follows and reaches the engine as its low
// two bits; other prints are sorted by their text and the chat colour; the
// kind lands in the rows the text begins and is gone for the next print;
// each kind but plain text draws in its colour.
#include <gtest/gtest.h>

#include <string>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_console_bind.h"
#include "support/command_layers.h"
#include "engine/client/cl_main.h"

namespace {

class PtConsoleBindTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        con_state.row_width = -1;
        Con_FitToScreen();
        con_state.initialized = 1;
    }
    void TearDown() override { engine_patch_record = saved_; }
    // The kind stored for the row of the newest line (a row after a newline
    // begins only with the next character).
    static int LastKind() { return con_state.row_kinds[size_t(Con_RowOf(con_state.write_line))]; }
    PatchRecord saved_{};
};

TEST_F(PtConsoleBindTest, PrintsGetTheirKind) {
    struct Case {
        int level;        // -1: not a server print
        bool chat;        // printed in the chat colour
        const char* text;
        int kind;
        int engine_level;
    };
    const Case cases[] = {
        {9, false, "green news\n", 5, 1},
        {4, false, "red news\n", 4, 0},
        {31, false, "last kind\n", 10, 3},
        {3, true, "player: hello\n", 3, 3},
        {3, true, ":player: hello\n", 1, 3},
        {3, true, "> alert\n", 2, 3},
        {2, false, "plain print\n", 0, 2},
        {-1, false, "\x01" "marked chat\n", 1, -1},
        {-1, false, "engine text\n", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.level >= 0) {
            const auto split = engine_patch_record.client.print_level;
            ASSERT_NE(split, nullptr);
            EXPECT_EQ(split(c.level), c.engine_level);
        }
        Con_SetChatHighlight(c.chat ? 1 : 0);
        Con_AddText(c.text);
        Con_SetChatHighlight(0);
        EXPECT_EQ(LastKind(), c.kind);
        EXPECT_EQ(con_state.print_kind, 0);
    }
}

TEST_F(PtConsoleBindTest, TheKindOfALevelIsNotLeftForTheNextPrint) {
    engine_patch_record.client.print_level(20);
    Con_AddText("violet\n");
    EXPECT_EQ(LastKind(), 8);
    Con_AddText("after it\n");
    EXPECT_EQ(LastKind(), 0);
}

TEST_F(PtConsoleBindTest, KindsDrawInTheirColours) {
    const auto colour = engine_patch_record.client.line_colour;
    ASSERT_NE(colour, nullptr);
    float rgb[3] = {};
    EXPECT_EQ(colour(0, rgb), 0);   // plain text keeps the engine's font
    EXPECT_EQ(colour(11, rgb), 0);
    ASSERT_EQ(colour(5, rgb), 1);
    EXPECT_EQ(rgb[0], 0.5f);
    EXPECT_EQ(rgb[1], 1.0f);
    EXPECT_EQ(rgb[2], 0.5f);
    ASSERT_EQ(colour(2, rgb), 1);
    EXPECT_EQ(rgb[2], 0.5f);
}

// The library's own alerts (the redownload hint after a map-version error)
// reach the engine's console in the alert kind; the error line before it
// stays plain.
TEST_F(PtConsoleBindTest, TheRedownloadHintIsAnAlert) {
    // The library prints through the engine's services into its console.
    CL_InstallNetServices();
    Con_InstallSeams();
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    Cvar_SetForced("cl_redownload", "0");
    const auto error = engine_patch_record.net.hooks.map_version_error;
    ASSERT_NE(error, nullptr);
    error("maps/town.bsp", 1, "2");
    // The hint's rows (it wraps on the narrow console), all in the alert kind.
    int line = con_state.write_line;
    auto kind = [](int l) { return int(con_state.row_kinds[size_t(Con_RowOf(l))]); };
    while (kind(line) & CON_ROW_CONTINUED) {
        EXPECT_EQ(kind(line) & 0x7F, 2);
        --line;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Con_RowText(line)), 8), "Escribe ");
    EXPECT_EQ(kind(line), 2);
    EXPECT_EQ(kind(line - 2) & 0x7F, 0) << "the error line is plain";
}

// The renderer's messages through the engine's print import: the same text
// again at once is printed once; another text, and the first again after it,
// are printed.
TEST_F(PtConsoleBindTest, ARendererMessageRepeatedAtOnceIsPrintedOnce) {
    Con_InstallSeams();
    const int before = con_state.write_line;
    for (const char* text : {"texture missing\n", "texture missing\n", "other\n", "texture missing\n"})
        Vid_RendererPrint(REF_PRINT_ALL, "%s", text);
    EXPECT_EQ(con_state.write_line - before, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Con_RowText(con_state.write_line)), 7), "texture");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Con_RowText(con_state.write_line - 1)), 5), "other");
}

}  // namespace
