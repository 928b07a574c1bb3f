// The program binding its renderers through the patch library: the null
// renderer is patched at every load (a vid_restart too) only when the library
// is bound; a renderer without the record, or with another version, ends the
// program with the library and loads as ever without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

// A renderer restart asked for before the first frame: that frame's video
// check applies it before anything is drawn, so the first drawn frame is the
// sign that both loads are done, and the program is then asked to quit. A
// set gamma keeps the first start to one load.
constexpr const char* kRestart = "vid_restart\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct NullRun {
    ProgramResult result;
    std::string log;
};

NullRun RunNull(const ScratchBase& base, const std::string& renderer, const char* patch_version = nullptr) {
    base.Write("main/restart.cfg", kRestart);
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    if (patch_version) setenv("REF_NULL_PATCH_VERSION", patch_version, 1);
    NullRun r;
    r.result = RunProgramUntil(base.root, {"+set", "vid_gamma", "1", "+set", "vid_ref", renderer, "+exec", "restart.cfg"},
                               log, "EndDisplayFrame", 120);
    unsetenv("REF_NULL_LOG");
    unsetenv("REF_NULL_PATCH_VERSION");
    r.log = ReadFile(log);
    return r;
}

TEST(RendererBindingProgram, TheNullRendererIsPatchedAtEachLoadOnlyWithTheLibraryBound) {
    struct Case {
        const char* what;
        PatchMode mode;
        const char* autoexec;
        bool patched;
    };
    const Case cases[] = {
        {"no library", PatchMode::Without, nullptr, false},
        {"library", PatchMode::With, nullptr, true},
        {"library of another engine", PatchMode::OtherBuild, nullptr, false},
        {"opted out", PatchMode::With, "set nopatch 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        if (c.autoexec) base.Write("main/autoexec.cfg", c.autoexec);
        PlaceProgram(base.root, c.mode);
        const NullRun r = RunNull(base, "null");
        EXPECT_EQ(r.result.status, 0) << r.result.output;
        // Start-up and the restart: two loads, both patched or neither.
        EXPECT_EQ(CountOf(r.log, "Init patched\n"), c.patched ? 2 : 0) << r.log;
        EXPECT_EQ(CountOf(r.log, "Init\n"), c.patched ? 0 : 2) << r.log;
        EXPECT_EQ(CountOf(r.log, "Shutdown\n"), 2) << r.log;
    }
}

// A renderer of another build: without a record, or with a record of
// another version.
TEST(RendererBindingProgram, AnUnrecognisedRendererEndsTheProgramOnlyWithTheLibrary) {
    const fs::path bare = fs::path(BV_BINARY_DIR) / "ref-test" / "ref_norecord.so";
    ASSERT_TRUE(fs::exists(bare)) << "the test renderer is not built";
    struct Case {
        const char* what;
        PatchMode mode;
        const char* renderer;
        const char* patch_version;
        bool fatal;
    };
    const Case cases[] = {
        {"no record, library", PatchMode::With, "norecord", nullptr, true},
        {"other version, library", PatchMode::With, "null", "1", true},
        {"no record, no library", PatchMode::Without, "norecord", nullptr, false},
        {"other version, no library", PatchMode::Without, "null", "1", false},
        {"no record, library of another engine", PatchMode::OtherBuild, "norecord", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        fs::create_symlink(bare, base.root / "ref_norecord.so");
        const NullRun r = RunNull(base, c.renderer, c.patch_version);
        const std::string& out = r.result.output;
        if (c.fatal) {
            EXPECT_NE(r.result.status, 0) << out;
            EXPECT_NE(out.find("Unrecognised REF_GL.DLL version"), std::string::npos) << out;
            EXPECT_EQ(r.log.find("Init"), std::string::npos) << "the renderer was started:\n" << r.log;
        } else {
            EXPECT_EQ(r.result.status, 0) << out;
            EXPECT_EQ(out.find("Unrecognised"), std::string::npos) << out;
            EXPECT_EQ(CountOf(r.log, "Init\n"), 2) << r.log;
        }
    }
}

}  // namespace
