// The scaled HUD in the program: on a 1920 x 1080 null screen with `hudsize`
// 5 the library puts "scale" into the player's user info (what `dumpuser`
// shows the server) and draws the status bar in an 1493 x 840 projection;
// without the library, or with one built for another engine, neither happens.
#include <gtest/gtest.h>

#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace {

TEST(HudProgram, TheScaleReachesTheUserInfoAndTheProjectionOnlyWithTheLibrary) {
    struct Case {
        const char* what;
        PatchMode mode;
        bool scaled;
    };
    const Case cases[] = {
        {"library", PatchMode::With, true},
        {"no library", PatchMode::Without, false},
        {"library of another engine", PatchMode::OtherBuild, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        // F5 runs the commands once the level is drawn (a bound key works the
        // same with and without the library's typed-character path).
        base.Write("main/dump.cfg", "dumpuser 0\nquit\n");
        const std::string keys = "until ref.log RenderScene \nframes 5\npress F5\n";
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "null_width", "1920", "+set", "null_height", "1080", "+set", "hudsize",
                                      "5", "+bind", "F5", "exec dump.cfg", "+map", "sample"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        const size_t dump = out.find("userinfo\n--------\n");
        ASSERT_NE(dump, std::string::npos) << out;
        const size_t key = out.find("scale", dump);
        if (c.scaled) {
            ASSERT_NE(key, std::string::npos) << out.substr(dump);
            const std::string line = out.substr(key, out.find('\n', key) - key);
            EXPECT_NE(line.find("0.778"), std::string::npos) << line;
            EXPECT_NE(r.log.find("Set2dSize 1493 840\n"), std::string::npos) << "the status bar is scaled";
            EXPECT_NE(r.log.find("Set2dSize 0 0\n"), std::string::npos) << "and the projection put back";
        } else {
            EXPECT_EQ(key, std::string::npos) << out.substr(dump);
            EXPECT_EQ(r.log.find("Set2dSize"), std::string::npos);
        }
    }
}

}  // namespace
