// The client with and without the patch library: the console history comes
// back from "conhist.txt" and is written again without duplicates, and the
// program without the library never reads or writes that file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace {

// Waits in the key script until the first frame is drawn (the console, as no
// level is started).
constexpr const char* kStartWait = "until ref.log EndDisplayFrame\nframes 10\n";

constexpr const char* kLastRun = "echo from the last run\nmap nowhere\n";

TEST(PtClientProgram, ConsoleHistoryOutlivesTheProgram) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        base.Write("conhist.txt", kLastRun);
        // The newest line of the last run comes back with Up; it and a new
        // line are entered, and the console's quit writes the history.
        const std::string keys = std::string(kStartWait) +
                                 "press Up\npress Return\nframes 5\n"
                                 "type echo typed now\npress Return\nframes 5\n"
                                 "type quit\npress Return\n";
        // A command on the command line keeps the sample level from starting:
        // the keys go to the console.
        const KeyRun r = RunWithKeys(base, keys, {"+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(out.find("typed now"), std::string::npos) << "the key script did not reach the console\n" << out;
        if (with) {
            EXPECT_NE(out.find("]echo from the last run"), std::string::npos) << out;
            // Newest first; the recalled line is kept once.
            EXPECT_EQ(base.Read("conhist.txt"), "quit\necho typed now\necho from the last run\nmap nowhere\n");
        } else {
            EXPECT_EQ(out.find("from the last run"), std::string::npos) << out;
            EXPECT_EQ(base.Read("conhist.txt"), kLastRun);
        }
    }
}

// in_mouse 2 asks for raw mouse motion; a headless client has none: with
// the library it says so once and goes on with in_mouse 1, without it the
// value is only an ordinary "mouse on".
TEST(PtClientProgram, RawMouseWithoutADeviceFallsBackToThePlainMouse) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        const std::string keys = std::string(kStartWait) + "type cvarlist\npress Return\nframes 5\n"
                                                           "type quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys, {"+set", "in_mouse", "2", "+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        // The variable list (typed: the key script has no underscore key).
        const size_t asked = out.find(" in_mouse \"");
        ASSERT_NE(asked, std::string::npos) << "the key script did not reach the console\n" << out;
        const size_t failed = out.find("Raw mouse input failed");
        if (with) {
            EXPECT_NE(failed, std::string::npos) << out;
            EXPECT_EQ(out.find("Raw mouse input failed", failed + 1), std::string::npos) << "told twice\n" << out;
            EXPECT_EQ(out.compare(asked, 13, " in_mouse \"1\""), 0) << out;
        } else {
            EXPECT_EQ(failed, std::string::npos) << out;
            EXPECT_EQ(out.compare(asked, 13, " in_mouse \"2\""), 0) << out;
        }
    }
}

// A game folder that never had a configuration of its own keeps none with
// the library (the player's settings of the base game are not copied into
// it at quit); the program without the library writes one.
TEST(PtClientProgram, AModFolderWithoutAConfigurationGetsNone) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        std::filesystem::create_directories(base.root / "mod");
        const std::string keys = std::string(kStartWait) + "type echo in the mod\npress Return\nframes 5\n"
                                                           "type quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys, {"+set", "game", "mod", "+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(out.find("]echo in the mod"), std::string::npos) << "the key script did not reach the console\n" << out;
        EXPECT_EQ(std::filesystem::exists(base.root / "mod" / "config.cfg"), !with) << out;
    }
}

// The window losing the focus: with the library the sound's mix-ahead is
// kept at least 0.2 s while other programs take the processor (the value is
// written back); without it the setting stays as the player left it.
TEST(PtClientProgram, LosingTheFocusRaisesTheSoundMixAhead) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        const std::string keys = std::string(kStartWait) + "focus 0\nframes 5\nfocus 1\nframes 5\n"
                                                           "type cvarlist\npress Return\nframes 5\n"
                                                           "type quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys, {"+set", "s_mixahead", "0.1", "+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        const size_t listed = out.find(" s_mixahead \"");
        ASSERT_NE(listed, std::string::npos) << "the key script did not reach the console\n" << out;
        const std::string want = with ? " s_mixahead \"0.2\"" : " s_mixahead \"0.1\"";
        EXPECT_EQ(out.substr(listed, want.size()), want) << out;
    }
}

}  // namespace

namespace {

// With the library pacing the frames (r_maxfps 20) most client frames do
// not render: their host_speeds line reports no render time, so no line
// shows more render time than the client frame took (a negative "cl"), and
// no more lines report render time than frames were drawn.
TEST(PtClientProgram, HostSpeedsReportNoRenderTimeForFramesThatDoNotRender) {
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    const std::string keys = "until ref.log RenderScene \nframes 400\nclose\n";
    const KeyRun r = RunWithKeys(base, keys, {"+set", "host_speeds", "1", "+set", "r_maxfps", "20", "+map", "sample"});
    std::istringstream in(r.result.output);
    int lines = 0, rendering = 0;
    for (std::string line; std::getline(in, line);) {
        int all = 0, sv = 0, gm = 0, cl = 0, rf = 0;
        const size_t at = line.find("all:");
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at, "all:%d sv:%d gm:%d cl:%d rf:%d", &all, &sv, &gm, &cl, &rf) != 5)
            continue;
        ++lines;
        if (rf > 0) ++rendering;
        EXPECT_GE(cl, 0) << line;
    }
    int drawn = 0;
    for (size_t at = r.log.find("BeginDisplayFrame"); at != std::string::npos; at = r.log.find("BeginDisplayFrame", at + 1))
        ++drawn;
    ASSERT_GT(lines, 50) << r.result.output;
    EXPECT_LE(rendering, drawn) << lines << " lines, " << drawn << " frames drawn";
}

}  // namespace

namespace {

// A demo named by an absolute path that is not there: with the library the
// game is aborted with "Couldn't open" and the path, not refused as a level
// name.
TEST(PtClientProgram, AMissingAbsoluteDemoPathCannotBeOpened) {
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    const std::string path = (base.root / "elsewhere" / "zz_missing.rcd").string();
    const std::string keys = "until main/jconsole.log Couldn't open\nframes 5\nclose\n";
    const KeyRun r = RunWithKeys(base, keys, {"+set", "logfile", "2", "+map", path});
    EXPECT_NE(r.result.output.find("Couldn't open " + path), std::string::npos) << r.result.output;
    EXPECT_EQ(r.result.output.find("Refused level"), std::string::npos) << r.result.output;
}

}  // namespace
