// The smoothing tour (demos/smooth.rcd of the sample game, written by
// bvdemo at 20 updates a second) played headless with the null renderer's
// call log. With the library the 16:9 screen gets the widened field of
// view, the beam lights and the flamer's stream is drawn, and the view
// weapon's frames blend over the game's 100 ms; without it the client keeps
// the engine's view, blends the weapon over one 50 ms update and still
// draws the stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The largest value of a RenderScene count ("lights 3") in the log.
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

// The view weapon's lines (render flag 4) while it steps through frames
// 2, 3 and 4: how many show a frame blended from another, how many a frame
// held still.
struct WeaponFrames {
    int blended = 0, still = 0;
};
WeaponFrames WeaponSteps(const std::string& log) {
    WeaponFrames w;
    for (size_t at = log.find("Entity "); at != std::string::npos; at = log.find("Entity ", at + 1)) {
        const size_t frame_at = log.find(" frame ", at), end = log.find('\n', at);
        if (frame_at == std::string::npos || frame_at > end) continue;
        int frame = 0, old = 0, flags = 0;
        if (sscanf(log.c_str() + frame_at, " frame %d old %d flags %d", &frame, &old, &flags) != 3) continue;
        if (!(flags & 4) || frame < 2 || frame > 4) continue;
        ++(frame == old ? w.still : w.blended);
    }
    return w;
}

struct TourRun {
    KeyRun run;
    std::string console;
};

TourRun PlayTour(PatchMode mode) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    // The flamer's rows come after the beam; with the library the demo then
    // holds at its last frame instead of ending, so the rows are the signal.
    TourRun t;
    t.run = RunWithKeys(base, "until ref.log SpawnParticleEffect 110 260 \nframes 20\npress `\nframes 10\ntype quit\npress Return\n",
                        {"+set", "developer", "1", "+set", "logfile", "2", "+demomap", "smooth.rcd"}, 100);
    t.console = base.Read("main/jconsole.log");
    return t;
}

TEST(PtSmoothProgram, WithTheLibraryTheTourIsSmoothedAndWidened) {
    const TourRun t = PlayTour(PatchMode::With);
    const std::string& out = t.run.result.output;
    ASSERT_TRUE(Has(out, "Loading ref_null.so")) << out;
    EXPECT_EQ(t.run.result.status, 0) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    // 1280x720 is 16:9: fov 90 becomes 106.26 across, 73.74 high.
    EXPECT_TRUE(Has(t.run.log, "fov 106.26 73.7398")) << t.run.log.substr(0, 4000);
    EXPECT_FALSE(Has(t.run.log, "fov 90 58.7")) << "the engine's fov on a patched client";
    // The coloured beam's light, the stream's flame rows.
    EXPECT_GE(MostInScene(t.run.log, "lights"), 1);
    EXPECT_TRUE(Has(t.run.log, "SpawnParticleEffect 110 260 ")) << "flame rows";
    // A step every 100 ms blended over 100 ms: never drawn still between.
    const WeaponFrames w = WeaponSteps(t.run.log);
    EXPECT_GT(w.blended, 0);
    EXPECT_EQ(w.still, 0);
}

TEST(PtSmoothProgram, WithoutTheLibraryTheEngineViewStays) {
    const TourRun t = PlayTour(PatchMode::Without);
    const std::string& out = t.run.result.output;
    ASSERT_TRUE(Has(out, "Loading ref_null.so")) << out;
    EXPECT_EQ(t.run.result.status, 0) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    EXPECT_TRUE(Has(t.run.log, "fov 90 58.7")) << t.run.log.substr(0, 4000);
    EXPECT_FALSE(Has(t.run.log, "fov 106.26")) << "a widened fov without the library";
    EXPECT_TRUE(Has(t.run.log, "SpawnParticleEffect 110 260 ")) << "flame rows";
    // The engine blends each step over one update, then holds it still.
    const WeaponFrames w = WeaponSteps(t.run.log);
    EXPECT_GT(w.blended, 0);
    EXPECT_GT(w.still, 0);
}

}  // namespace
