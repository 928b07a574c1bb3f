// Entity drawing on the drawing level in the real program, with the OpenGL
// renderer under a virtual display, with and without the patch library:
// frame dumps from the level's "lookout" start, which looks west at a health
// pack on the floor and a blue laser running along the wall behind it. With
// the library the pack's shade pulses from frame to frame and the laser adds
// its light to the wall; without it the pack keeps one shade and the laser
// is mixed over the wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640, kHeight = 480;

// A box of the picture, [x0, x1) x [y0, y1).
struct Box {
    int x0, y0, x1, y1;
};

// Where the pieces lie in the lookout's view (640 x 480).
constexpr Box kPack = {310, 316, 328, 350};                                  // the health pack on the floor
constexpr Box kBeam = {200, 238, 600, 256};                                  // the laser, across the wall
constexpr Box kWall[] = {{200, 216, 600, 232}, {200, 262, 600, 280}};        // the wall above and below it
constexpr Box kStill[] = {{0, 0, kWidth, 180}, {0, 400, kWidth, kHeight}};   // ceiling, walls, near floor

// The pulse: 0.02 of the shade at 7 radians a second.
constexpr double kPulsePeriodMs = 2 * M_PI / 7 * 1000;

// Mean of one channel (0 red, 1 green, 2 blue; 3 all three summed) over a box.
double Mean(const Picture& p, const Box& b, int channel = 3) {
    double sum = 0;
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const size_t k = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            sum += channel == 3 ? p.rgb[k] + p.rgb[k + 1] + p.rgb[k + 2] : p.rgb[k + size_t(channel)];
            n++;
        }
    return n ? sum / n : 0;
}

// Pixels of a box that differ between two dumps of one size.
int Changed(const Picture& a, const Picture& b, const Box& box) {
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const size_t k = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            n += std::abs(a.rgb[k] - b.rgb[k]) + std::abs(a.rgb[k + 1] - b.rgb[k + 1]) +
                     std::abs(a.rgb[k + 2] - b.rgb[k + 2]) >
                 6;
        }
    return n;
}

// The level is drawn (not the loading screen or the console): the floor
// near the player lit.
bool LevelShown(const Picture& p) {
    return p.width == kWidth && p.height == kHeight && Mean(p, {0, 420, kWidth, kHeight}) > 60;
}

// What the dumps of one run showed once the view had settled.
struct Watch {
    Picture last;
    double pack_low = 1e9, pack_high = -1e9;   // the pack's brightness, lowest and highest
    int dumps = 0;
    Clock::duration watched{};
};

// Runs the drawing level from the lookout and dumps the view again and
// again. The view has settled when everything but the pack and the laser
// (the laser's colour flickers between two reds every frame, either way)
// stays the same for half a second. From then on the pack is measured in
// every dump; the run ends once at least `dumps` dumps over at least
// `watch` have been measured and `enough` says so.
Watch WatchLookout(PatchMode mode, Clock::duration watch, int dumps,
                   const std::function<bool(const Watch&)>& enough, std::string* out) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    base.Write("main/lookout.cfg", "con_notifytime 0\nmap \"drawing$lookout\"\n"
                                   "alias d \"framedump view;wait;wait;wait;d\"\nd\n");
    Picture still;
    auto still_since = Clock::now();
    bool settled = false;
    Clock::time_point settled_at{};
    Watch w;
    const std::vector<std::string> args = {"+set", "vid_ref",  "gl",        "+set",  "gl_mode", "3",
                                           "+set", "vid_fullscreen", "0",   "+set",  "vid_gamma", "1",
                                           "+set", "crosshair", "0",        "+exec", "lookout.cfg"};
    *out = RunUnderXvfbUntilDump(base.root, args, base.Main() / "view.tga", 150, [&](const Picture& p) {
        const auto now = Clock::now();
        if (!settled) {
            bool same = LevelShown(p) && still.rgb.size() == p.rgb.size();
            for (const Box& b : kStill) same = same && Changed(still, p, b) < 50;
            if (!same) {
                still = p;
                still_since = now;
                return false;
            }
            if (now - still_since < std::chrono::milliseconds(500)) return false;
            settled = true;
            settled_at = now;
        }
        const double pack = Mean(p, kPack);
        w.pack_low = std::min(w.pack_low, pack);
        w.pack_high = std::max(w.pack_high, pack);
        w.dumps++;
        w.watched = now - settled_at;
        w.last = p;
        if (const char* keep = std::getenv("BV_KEEP_FRAMES"))
            fs::copy_file(base.Main() / "view.tga",
                          fs::path(keep) / (mode == PatchMode::With ? "lookout_with.tga" : "lookout_without.tga"),
                          fs::copy_options::overwrite_existing);
        return w.dumps >= dumps && w.watched >= watch && enough(w);
    });
    return w;
}

TEST(EntityDrawingGlProgram, PulseAndAdditiveLaserWithAndWithoutTheLibrary) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    // Two whole pulses at least, and enough dumps to meet the pulse at
    // different points of its swing.
    const auto two_pulses = std::chrono::milliseconds(int(2 * kPulsePeriodMs));
    constexpr int kDumps = 8;
    constexpr double kSwing = 8;   // of the pack's mean R + G + B
    std::string out_with, out_without;
    const Watch with = WatchLookout(
        PatchMode::With, two_pulses, kDumps, [](const Watch& w) { return w.pack_high - w.pack_low >= kSwing; },
        &out_with);
    ASSERT_TRUE(LevelShown(with.last)) << out_with;
    // Without the library the pack is watched as long as it took to see the
    // swing with it.
    const Watch without = WatchLookout(PatchMode::Without, std::max<Clock::duration>(with.watched, two_pulses),
                                       std::max(with.dumps, kDumps), [](const Watch&) { return true; }, &out_without);
    ASSERT_TRUE(LevelShown(without.last)) << out_without;

    // The white pack is there either way, brighter than the floor and wall
    // beside it.
    for (const Watch* w : {&with, &without}) {
        SCOPED_TRACE(w == &with ? "with the library" : "without it");
        EXPECT_GT(Mean(w->last, kPack), Mean(w->last, {kPack.x0 - 20, kPack.y0, kPack.x0 - 4, kPack.y1}) + 40);
    }
    EXPECT_GE(with.pack_high - with.pack_low, kSwing) << with.dumps << " dumps";
    EXPECT_LT(without.pack_high - without.pack_low, 1.0) << without.dumps << " dumps";

    // The wall beside the laser looks the same both ways. On the laser the
    // library adds the beam's light to the wall: every channel at least as
    // bright as the wall beside it. Without it the beam is mixed over the
    // wall, which keeps 0.7 of its own light (the beam's alpha is 0.3): the
    // wall's red, which the blue beam hardly has, drops below the wall's
    // beside it, and lies 0.3 of the wall's red below the added beam's (the
    // beam's shade changes from frame to frame between four blues, by up to
    // 4 in red).
    for (const Box& b : kWall) EXPECT_NEAR(Mean(with.last, b), Mean(without.last, b), 6);
    double wall[3];
    for (const int channel : {0, 1, 2}) {
        SCOPED_TRACE(channel);
        wall[channel] = (Mean(with.last, kWall[0], channel) + Mean(with.last, kWall[1], channel)) / 2;
        EXPECT_GE(Mean(with.last, kBeam, channel), wall[channel]);
    }
    const double added = Mean(with.last, kBeam, 0), mixed = Mean(without.last, kBeam, 0);
    EXPECT_LT(mixed, wall[0] - 2);
    EXPECT_GT(added - mixed, 0.3 * wall[0] - 6);
}

}  // namespace
