// The effects in the real program with the null renderer: the tour demo
// (demos/effects.rcd of the sample game, written by bvdemo) plays every
// temporary-entity kind, flash, event and trail, a flame stream, a burning
// entity, light-style changes, rain and snow; a deathmatch level shows the
// game's own login flash.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "renderer/gl/gl_fx_kinds.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The largest value of a RenderScene count ("particles 12") in the log.
int MostInScene(const std::string& log, const std::string& what) {
    const std::string key = " " + what + " ";
    int most = 0;
    for (size_t at = log.find("RenderScene "); at != std::string::npos; at = log.find("RenderScene ", at + 1)) {
        const size_t end = log.find('\n', at);
        const size_t field = log.find(key, at);
        if (field == std::string::npos || field > end) continue;
        most = std::max(most, atoi(log.c_str() + field + key.size()));
    }
    return most;
}

// The effect kinds of the SpawnParticleEffect lines in the log.
std::set<int> EffectKinds(const std::string& log) {
    const std::string key = "SpawnParticleEffect ";
    std::set<int> kinds;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        kinds.insert(atoi(log.c_str() + at + key.size()));
    return kinds;
}

struct LoggedRun {
    ProgramResult result;
    std::string log;
};

// Runs the program with the renderer's call log and the console log
// (main/jconsole.log) beside it, and the key script `keys`, which waits on
// either for the moment to quit.
LoggedRun RunWithLog(const ScratchBase& base, const std::string& keys, std::vector<std::string> args) {
    const fs::path log = base.root / "ref.log";
    base.Write("keys.txt", keys);
    setenv("REF_NULL_LOG", log.c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    args.insert(args.begin(), {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "developer", "1"});
    LoggedRun r;
    r.result = RunProgram(base.root, args, 100);
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    r.log = ReadFile(log);
    return r;
}

// The tour's frames come before its precache ends (a demo does not wait for
// "begin"): the level must still leave the loading plaque and draw scenes.
TEST(FxProgram, TheTourDemoPlaysEveryEffect) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    // A demo level starts a server, which loads the game library.
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The patch library holds a demo at its last frame (cl_demowait) and
    // the server would never stop: the tour ends as it does without it.
    const LoggedRun r = RunWithLog(
        base, "until main/jconsole.log Server was killed.\nframes 10\ntype quit\npress Return\n",
        {"+set", "cl_demowait", "0", "+demomap", "effects.rcd"});
    const std::string& out = r.result.output;
    ASSERT_TRUE(Has(out, "Loading ref_null.so")) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    EXPECT_FALSE(Has(out, "Error")) << out;
    EXPECT_FALSE(Has(out, "bad type")) << out;
    // The demo ran to its end (about 14 s): the server stopped after its
    // last block; then the player quits at the console. The console log
    // says so (the output also holds the key script's own words).
    EXPECT_TRUE(Has(base.Read("main/jconsole.log"), "Server was killed.")) << out;
    EXPECT_FALSE(Has(out, "gave up waiting")) << out;
    EXPECT_EQ(r.result.status, 0) << "the player quits: " << out;

    // Renderer effects of every family the tour shows.
    const std::set<int> kinds = EffectKinds(r.log);
    struct Family {
        int kind;
        const char* what;
    };
    for (const Family f : {Family{8, "impact and dust puffs"}, Family{9, "smoke puff"}, Family{10, "steam"},
                           Family{20, "explosion flash"}, Family{23, "piercing beam"}, Family{110, "fire and flames"},
                           Family{111, "fire"}, Family{116, "big fire"}, Family{128, "dark smoke"},
                           Family{1, "surface decal"}}) {
        EXPECT_TRUE(kinds.count(f.kind)) << f.what;
    }
    // The OpenGL renderer has a picture for every kind the tour spawns.
    for (int kind : kinds) EXPECT_NE(Gl_FxKind(kind), nullptr) << "ref_gl does not draw effect kind " << kind;
    bool blood = false;
    for (int k = 71; k <= 79; ++k) blood = blood || kinds.count(k);
    EXPECT_TRUE(blood) << "blood drops";
    EXPECT_TRUE(Has(r.log, "PlaceWorldEffect")) << "world effect";
    EXPECT_TRUE(Has(r.log, "SpawnParticleEffect 110 260 ")) << "flame rows";
    // The scene lists fill: particles, weather, dynamic lights, surface marks.
    EXPECT_GT(MostInScene(r.log, "particles"), 1000);
    EXPECT_GT(MostInScene(r.log, "weather"), 100);
    EXPECT_GT(MostInScene(r.log, "lights"), 3);
    EXPECT_GT(MostInScene(r.log, "marks"), 0);
}

TEST(FxProgram, ADeathmatchLevelShowsTheLoginFlash) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The message trace is on before the level starts: the flash can come in
    // the first frame after the player begins.
    base.Write("main/play.cfg",
               "cl_shownet 2\nbind F12 \"cl_shownet 0;quit\"\nmap sample\n");
    // Quits a little after the flash has come.
    const LoggedRun r = RunWithLog(base, "until main/jconsole.log svc_muzzleflash\nframes 20\npress F12\n",
                                   {"+set", "deathmatch", "1", "+exec", "play.cfg"});
    const std::string& out = r.result.output;
    ASSERT_TRUE(Has(out, "Loading ref_null.so")) << out;
    EXPECT_TRUE(Has(out, "svc_muzzleflash")) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    // The flash's light reached a rendered scene.
    EXPECT_GE(MostInScene(r.log, "lights"), 1) << r.log.substr(0, 4000);
}

}  // namespace
