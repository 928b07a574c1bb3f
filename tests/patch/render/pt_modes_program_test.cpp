// The program's video size with and without the library, headless: a size
// below the minimum is refused with its message, a size of its own restarts
// the null renderer at that size (it has no window to resize), and the
// configuration keeps it. Without the library there is no vid_size at all.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PtModesProgram, VidSizeIsCheckedAppliedAndSaved) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        base.Write("main/small.cfg", "vid_size 630x480\n");
        base.Write("main/size.cfg", "vid_size 800x600\n");
        base.Write("main/show.cfg", "echo sizes now\ngl_mode\nvid_size\n");
        // Each file runs from the console once the first frame is drawn; a
        // size change takes effect at the next frame's video check.
        const std::string keys =
            "until ref.log EndDisplayFrame\nframes 5\n"
            "type exec small.cfg\npress Return\nframes 5\n"
            "type exec size.cfg\npress Return\nframes 5\n"
            "type exec show.cfg\npress Return\nframes 5\n"
            "type quit\npress Return\n";
        // The mode list decides the null renderer's size (no fixed size); a
        // set gamma keeps the first start to one renderer load.
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "null_width", "0", "+set", "null_height", "0", "+set", "vid_gamma", "1", "+echo", "up"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(out.find("sizes now"), std::string::npos) << "the key script did not reach the console\n" << out;
        const std::string config = base.Read("main/config.cfg");
        if (with) {
            EXPECT_NE(out.find("vid_size must be at least 640x480"), std::string::npos) << out;
            // Headless: 640x480 and 1024x768; 800x600 is the spare entry.
            EXPECT_NE(out.find("\"gl_mode\" is \"2 (800x600)\""), std::string::npos) << out;
            EXPECT_NE(out.find("\"vid_size\" is \"800x600\""), std::string::npos) << out;
            EXPECT_EQ(Count(r.log, "Init"), 2u) << r.log;
            EXPECT_NE(config.find("set vid_size \"800x600\""), std::string::npos) << config;
        } else {
            EXPECT_NE(out.find("Unknown command \"vid_size\""), std::string::npos) << out;
            EXPECT_EQ(Count(r.log, "Init"), 1u) << r.log;
            EXPECT_EQ(config.find("vid_size"), std::string::npos) << config;
        }
    }
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A first start (no configuration, no size on the command line) draws the
// sample level at the size the README tells a new player: the library's
// first size, or the engine's first mode without it.
TEST(PtModesProgram, TheFirstStartOpensTheWindowTheReadmeNames) {
    const std::string readme = ReadFile(std::filesystem::path(BV_SOURCE_DIR) / "README.md");
    const struct {
        PatchMode mode;
        const char* readme_words;
        const char* view;   // the first scene's view rectangle
    } cases[] = {
        {PatchMode::With, "opens a 1024 x 768 window", "RenderScene 0 0 1024 768 "},
        {PatchMode::Without, "without the library opens a 1280 x 720 window", "RenderScene 0 0 1280 720 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readme_words);
        EXPECT_NE(readme.find(c.readme_words), std::string::npos) << "the README does not say it";
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        PlaceGameLibrary(base);
        const std::filesystem::path log = base.root / "ref.log";
        setenv("REF_NULL_LOG", log.c_str(), 1);
        const ProgramResult r = RunProgramUntil(base.root, {"+set", "vid_ref", "null"}, log, "RenderScene ", 120);
        unsetenv("REF_NULL_LOG");
        const std::string drawn = ReadFile(log);
        const size_t first = drawn.find("RenderScene ");
        ASSERT_NE(first, std::string::npos) << "the level was not drawn\n" << r.output;
        EXPECT_EQ(drawn.compare(first, std::string(c.view).size(), c.view), 0)
            << drawn.substr(first, drawn.find('\n', first) - first);
    }
}

}  // namespace
