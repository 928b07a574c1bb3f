// Every weapon in hand on a real screen: with "give all" the program draws
// the sample level through the OpenGL renderer under a virtual X display,
// selects each weapon in turn and dumps a frame with the gun and one
// without it (cl_gun 0), round after round, until every weapon has a pair
// that shows it up. The gun sits in the lower right, about a sixth of the
// screen high; each weapon has a look of its own; and no frame holds a
// pixel of the magenta placeholder checker of a missing texture or skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;

// The weapons in the order they are drawn, by the names "use" takes.
constexpr std::array<const char*, 10> kWeapons = {"Pipe",     "Crowbar",          "Pistol",           "SPistol",
                                                  "Shotgun",  "Tommygun",         "Heavy machinegun", "Grenade Launcher",
                                                  "Bazooka",  "FlameThrower"};

const uint8_t* Pixel(const Picture& p, int x, int y) { return &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3]; }

// The placeholder checker's magenta, however the model or wall is lit.
bool Checker(const uint8_t* c) {
    const int r = c[0], g = c[1], b = c[2];
    return r > 60 && b > 60 && g * 4 < std::min(r, b) && std::abs(r - b) * 5 < std::max(r, b);
}

int CheckerPixels(const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += Checker(Pixel(p, x, y));
    return n;
}

// Where the frames with and without the gun differ: the gun.
struct GunArea {
    std::vector<bool> mask;
    int pixels = 0, outside = 0;   // outside: differing pixels away from the lower right quarter
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
};

GunArea Gun(const Picture& with, const Picture& without) {
    GunArea g;
    g.mask.assign(size_t(kWidth) * kHeight, false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* a = Pixel(with, x, y);
            const uint8_t* b = Pixel(without, x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 24) continue;
            g.mask[size_t(y) * kWidth + size_t(x)] = true;
            ++g.pixels;
            if (x < kWidth / 2 || y < kHeight / 2) {
                ++g.outside;
                continue;
            }
            g.x0 = std::min(g.x0, x);
            g.y0 = std::min(g.y0, y);
            g.x1 = std::max(g.x1, x);
            g.y1 = std::max(g.y1, y);
        }
    return g;
}

// A gun held up: a solid shape in the lower right quarter, between a tenth
// and three tenths of the screen high (about a sixth; the bazooka's long
// barrel, raised as it sways, reaches 134 rows of 480), with little change
// elsewhere.
bool HeldUp(const GunArea& g) {
    const int height = g.y1 - g.y0 + 1;
    return g.pixels > 1500 && g.outside * 20 < g.pixels && height >= kHeight / 10 && height <= kHeight * 3 / 10;
}

// Pixels where one gun is drawn and the other not.
int Differing(const GunArea& a, const GunArea& b) {
    int n = 0;
    for (size_t k = 0; k < a.mask.size() && k < b.mask.size(); ++k) n += a.mask[k] != b.mask[k];
    return n;
}

bool ReadPair(const fs::path& main, size_t i, Picture& with, Picture& without) {
    const std::string n = std::to_string(i);
    return ReadDump(main / ("gun" + n + ".tga"), with) && ReadDump(main / ("nogun" + n + ".tga"), without) &&
           with.width == kWidth && with.height == kHeight && without.width == kWidth && without.height == kHeight;
}

TEST(ViewWeaponGl, EachWeaponIsDrawnLowRightWithItsOwnLookAndNoPlaceholder) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // Two aliases per weapon (a quoted text is at most 127 characters):
    // gunN gives everything (again: the first round may come before the
    // player is in the level; "give" needs developer 1), selects the weapon
    // and lets the change play out; dumpN dumps the pair and goes on to the
    // next weapon. After the last, round again. No console lines are shown
    // over the view (con_notifytime 0): only the gun differs in a pair.
    std::string cfg = "con_notifytime 0\nmap sample\nalias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
                      "alias w100 \"w10;w10;w10;w10;w10;w10;w10;w10;w10;w10\"\n";
    for (size_t i = 0; i < kWeapons.size(); ++i) {
        const std::string n = std::to_string(i);
        cfg += "alias gun" + n + " \"give all;use " + kWeapons[i] + ";w100;w100;dump" + n + "\"\n";
        cfg += "alias dump" + n + " \"cl_gun 1;framedump gun" + n + ";wait;wait;cl_gun 0;framedump nogun" + n +
               ";wait;wait;cl_gun 1;gun" + std::to_string((i + 1) % kWeapons.size()) + "\"\n";
    }
    cfg += "w100;gun0\n";
    base.Write("main/guns.cfg", cfg);

    std::array<bool, kWeapons.size()> up{};
    std::array<GunArea, kWeapons.size()> areas;
    std::array<int, kWeapons.size()> checker{};
    const auto all_up = [&](const Picture&) {
        for (size_t i = 0; i < kWeapons.size(); ++i) {
            Picture with, without;
            if (up[i] || !ReadPair(base.Main(), i, with, without)) continue;
            GunArea g = Gun(with, without);
            if (!HeldUp(g)) continue;
            // A pair that still shows another weapon (the change not over
            // yet, or refused) waits for the next round.
            bool another = false;
            for (size_t j = 0; j < kWeapons.size(); ++j) {
                if (up[j]) another = another || Differing(g, areas[j]) <= 300;
            }
            if (another) continue;
            up[i] = true;
            areas[i] = std::move(g);
            checker[i] = CheckerPixels(with) + CheckerPixels(without);
            if (const char* keep = std::getenv("BV_KEEP_WEAPON_FRAMES")) {
                fs::copy_file(base.Main() / ("gun" + std::to_string(i) + ".tga"),
                              fs::path(keep) / ("gun" + std::to_string(i) + ".tga"),
                              fs::copy_options::overwrite_existing);
            }
        }
        return std::all_of(up.begin(), up.end(), [](bool b) { return b; });
    };
    const std::string out = RunUnderXvfbUntilDump(
        base.root, {"+set", "developer", "1", "+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0",
         "+exec", "guns.cfg"},
        base.Main() / ("nogun" + std::to_string(kWeapons.size() - 1) + ".tga"), 360, all_up);
    for (size_t i = 0; i < kWeapons.size(); ++i) {
        SCOPED_TRACE(kWeapons[i]);
        Picture with, without;
        if (!up[i] && ReadPair(base.Main(), i, with, without)) {
            const GunArea g = Gun(with, without);
            ADD_FAILURE() << "never seen held up, or only looking like another weapon: " << g.pixels << " pixels differ, " << g.outside
                          << " away from the lower right, drawn over rows " << g.y0 << ".." << g.y1;
            continue;
        }
        ASSERT_TRUE(up[i]) << "no frames of it; the program said:\n" << out;
        EXPECT_EQ(checker[i], 0) << "placeholder checker pixels";
    }
    EXPECT_EQ(out.find("Can't find texture:"), std::string::npos) << out;
}

}  // namespace
