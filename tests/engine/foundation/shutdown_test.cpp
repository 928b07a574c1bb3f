// Taking the foundation layers down: everything they held goes back to the
// zone, and the next start finds none of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/command_layers.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/foundation/foundation_testing.h"

namespace {

namespace fs = std::filesystem;

std::string g_heard;
void Hear(const char* text) { g_heard += text; }

TEST(LayerShutdown, EverythingHeldIsFreedAndTheNextStartBeginsEmpty) {
    Com_ShutdownLayers();
    const int blocks = Z_BlockCount();
    const int bytes = Z_BytesInUse();
    const int generation = Cvar_Generation();

    char tmpl[] = "/tmp/bv_shutdown_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "main");

    // A running engine's worth: commands, an alias, variables (one with a
    // change waiting for the next game), a search path and a link, text
    // still pending and a tokenised line.
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_RegisterHostVariables();
    Com_Seams().con_add_text = Hear;
    Cmd_AddCommand("probe", [] {});
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    FS_SetLink("maps/a", "maps/b");
    Cvar_FindOrCreate("later", "0", CVAR_LATCHED);
    Com_WriteServerState(2);
    Cbuf_AddText("alias greet \"echo hi\"\nset later 5\n");
    Cbuf_ExecuteAll();
    Cbuf_AddText("echo never run\n");
    Cmd_Tokenize("one two three", 0);
    ASSERT_NE(Cvar_Find("later")->latched_text, nullptr);
    ASSERT_GT(Z_BlockCount(), blocks);

    Com_ShutdownLayers();
    EXPECT_EQ(Z_BlockCount(), blocks);
    EXPECT_EQ(Z_BytesInUse(), bytes);
    EXPECT_EQ(Cvar_Generation(), generation + 1);
    EXPECT_EQ(Cvar_First(), nullptr);
    EXPECT_EQ(Cmd_Exists("probe"), 0);
    EXPECT_EQ(Cmd_CompleteName("gre"), nullptr);
    EXPECT_EQ(Cmd_ArgCount(), 0);
    EXPECT_EQ(Cbuf_PendingLength(), 0);
    EXPECT_EQ(FS_SearchPaths(), nullptr);
    EXPECT_EQ(FS_Links(), nullptr);
    EXPECT_STREQ(FS_GameDir(), "");
    EXPECT_EQ(Com_ReadServerState(), 0);
    // The console's slot is a no-op again.
    g_heard.clear();
    Com_Print("nobody hears this\n");
    EXPECT_EQ(g_heard, "");

    // The next start knows nothing of the last: the variable comes back
    // with its default and no waiting change, the pending text is gone.
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = Hear;
    const ConsoleVariable* later = Cvar_FindOrCreate("later", "0", CVAR_LATCHED);
    EXPECT_STREQ(later->text, "0");
    EXPECT_EQ(later->latched_text, nullptr);
    Cbuf_ExecuteAll();
    EXPECT_EQ(g_heard.find("never run"), std::string::npos);
    Com_ShutdownLayers();
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
