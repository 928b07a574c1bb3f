// The headless key script's readiness wait: "until FILE TEXT" holds the
// following keys back until the file holds the text, however the text
// arrives in pieces.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl_keyscript.h"
#include "platform/platform_testing.h"
#include "platform/sdl_window.h"

namespace fs = std::filesystem;

namespace {

// Runs key scripts against the window layer's event queue, each test in its own temporary
// directory. Script writes the file and points WIN_KEY_SCRIPT at it; the test then steps the
// script by hand with SdlWin_RunKeyScript and counts what reached the queue with KeysPosted. The
// environment variable outlives a test, so TearDown unsets it before it resets the script.
class KeyScript : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/bv_keyscript_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        SdlWin_ClearEvents();
    }
    void TearDown() override {
        unsetenv("WIN_KEY_SCRIPT");
        SdlWin_ResetKeyScript();
        SdlWin_ClearEvents();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    void Script(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the script is reset.
        std::ofstream(dir / "keys.txt") << text;
        setenv("WIN_KEY_SCRIPT", (dir / "keys.txt").c_str(), 1);
        SdlWin_ResetKeyScript();
    }
    void Append(const std::string& text) { std::ofstream(dir / "ready.log", std::ios::app) << text; }
    // The key events the script posted since the last look.
    int KeysPosted() {
        int keys = 0;
        WinEvent e;
        // Events of other kinds are taken off too, so the next count starts from an empty queue.
        while (SdlWin_NextEvent(&e))
            if (e.kind == WIN_EVENT_KEY) ++keys;
        return keys;
    }
};

TEST_F(KeyScript, UntilHoldsTheKeysBackUntilTheFileHoldsTheText) {
    Script("until " + (dir / "ready.log").string() + " level ready\npress Escape\n");
    SdlWin_RunKeyScript();
    EXPECT_EQ(KeysPosted(), 0) << "no file yet";
    Append("loading\nlevel re");
    SdlWin_RunKeyScript();
    EXPECT_EQ(KeysPosted(), 0) << "half of the text";
    Append("ady\n");
    SdlWin_RunKeyScript();
    EXPECT_EQ(KeysPosted(), 2) << "the text straddles two reads: Escape down and up";
    SdlWin_RunKeyScript();
    EXPECT_EQ(KeysPosted(), 0);
}

TEST_F(KeyScript, UntilWithoutATextIsSkipped) {
    Script("until " + (dir / "ready.log").string() + "\npress Escape\n");
    SdlWin_RunKeyScript();
    EXPECT_EQ(KeysPosted(), 2);
}

}  // namespace
