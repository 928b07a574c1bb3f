// The client's screen update is what the file snapshot walk calls while it
// runs: a loading plaque that has outlived its time is taken down by it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/client/client.h"
#include "engine/client/screen/scr.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/patchlist.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace fs = std::filesystem;

namespace {

// Milliseconds returned by TestClock; time stands still unless the test adds to it.
uint32_t g_now = 0x10000;
uint32_t TestClock() { return g_now; }
std::string g_console;
void RecordConsole(const char* text) { g_console += text; }

TEST(ScrPatchUpdate, SnapshotWalkRunsTheClientScreenUpdate) {
    char tmpl[] = "/tmp/bv_scr_patch_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "install/main/sub");
    { FILE* f = fopen((root / "install/main/sub/a.txt").c_str(), "wb"); fputs("a", f); fclose(f); }
    // Done before the engine starts, so relative paths resolve inside the scratch install.
    ASSERT_EQ(chdir((root / "install").c_str()), 0);
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = RecordConsole;
    FS_Init();
    Sys_SetClock(TestClock);
    Sys_ElapsedMs();

    Scr_InstallSeams();
    // Set again so that, whatever hooks Scr_InstallSeams put in, printed text still lands in
    // g_console for the last check.
    Com_Seams().con_add_text = RecordConsole;
    cls.disable_screen = 1;
    // Ten minutes, 600000 ms, pass at once: the clock goes from 65536 to 665536. The test never
    // calls the screen update itself, so only the snapshot command can clear disable_screen.
    g_now += 10 * 60 * 1000;
    FS_SnapshotCommand();
    EXPECT_EQ(cls.disable_screen, 0);
    EXPECT_NE(g_console.find("Loading plaque timed out.\n"), std::string::npos) << g_console;

    Sys_SetClock(nullptr);
    std::error_code ec;
    // Leaves the scratch tree before deleting it; the error_code overloads keep a failed cleanup
    // from throwing.
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
}

}  // namespace
