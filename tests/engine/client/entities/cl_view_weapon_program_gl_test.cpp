// Every weapon in hand on a real screen: with "give all" the program draws
// the sample level through the OpenGL renderer under a virtual X display and
// takes each weapon in turn; once the program says the weapon is up, it
// dumps a frame with the gun and one without it (cl_gun 0) until two such
// pairs in a row show the gun in the same place. The gun sits in
// the lower right, about a sixth of the screen high; each weapon has a look
// of its own; and no frame holds a pixel of the magenta placeholder checker
// of a missing texture or skin. The test steers the program through a
// script file that the program runs every few frames, so that every step
// waits on the program's own signals, not on a count of frames or seconds.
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
// and three tenths of the screen high (about a sixth; a long barrel reaching
// deep into the view stands higher), with little change elsewhere.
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

bool ReadPair(const fs::path& main, const std::string& n, Picture& with, Picture& without) {
    return ReadDump(main / ("gun" + n + ".tga"), with) && ReadDump(main / ("nogun" + n + ".tga"), without) &&
           with.width == kWidth && with.height == kHeight && without.width == kWidth && without.height == kHeight;
}

// The name of a weapon's pair of dumps, one of several.
std::string Dump(size_t weapon, int n) { return std::to_string(weapon) + "_" + std::to_string(n); }

// The last "<weapon> ready" line of the output: the weapon in hand, up.
std::string LastReady(const std::string& out) {
    const std::string signal = " ready\n";
    const size_t end = out.rfind(signal);
    if (end == std::string::npos) return "";
    const size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(ViewWeaponGl, EachWeaponIsDrawnLowRightWithItsOwnLookAndNoPlaceholder) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The program runs step<n>.cfg once it is there (looking every ten
    // frames); each step, written whole by the test (by renaming), echoes a
    // mark of its own and has the program look for the next one. No console
    // lines are shown over the view (con_notifytime 0) but in the frame that
    // prints them: a step dumps the frame after its own (one wait), so that
    // only the gun differs in a pair. "give" needs developer 1, which also
    // has the game say when a weapon is up and ready.
    int steps = 0;
    const auto step = [&](const std::string& text) {
        const std::string name = "step" + std::to_string(steps++) + ".cfg";
        base.Write("main/step.tmp", text + "\nalias poll \"exec step" + std::to_string(steps) + ".cfg;w10;poll\"\n");
        fs::rename(base.Main() / "step.tmp", base.Main() / name);
    };
    base.Write("main/guns.cfg", "con_notifytime 0\nmap sample\n"
                                "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
                                "alias poll \"exec step0.cfg;w10;poll\"\npoll\n");
    // Until the player is in the level, everything is given and a gun taken
    // again and again (the first step runs itself again); the gun ready
    // ends that. Then each weapon is taken (with everything given again, as
    // a player who has just picked it all up) until the program says it is
    // ready (another weapon ready instead, as taking one of two that share a
    // key may give, takes it again). From then on pairs are dumped until two
    // in a row show the gun in the same place: the view still eases the gun
    // out of its last raised frame for a moment after the game has it ready.
    // That settled pair is the one looked at. Each frame of a pair is dumped
    // by a step of its own, the next step written once the picture is there.
    base.Write("main/step0.cfg", "give all\nuse Tommygun\n");
    enum Phase { START, GIVEN, SELECT, DUMP, NOGUN, DONE };
    // Only a hang meets these: takes of a weapon that bring up another, and
    // pairs of it, before it counts as never seen.
    constexpr int kTries = 12, kDumps = 40;
    Phase phase = START;
    size_t weapon = 0;
    int attempt = 0, dumps = 0;
    std::string mark;
    size_t marked = std::string::npos;   // where the step's mark stands in the output
    std::array<bool, kWeapons.size()> up{};
    std::array<GunArea, kWeapons.size()> areas;
    std::array<int, kWeapons.size()> checker{};
    std::array<GunArea, kWeapons.size()> seen;   // each weapon's last pair
    GunArea last;   // the weapon's pair before, to see it settled
    const auto begin = [&](Phase next, const std::string& out) {
        phase = next;
        marked = std::string::npos;
        const std::string n = std::to_string(weapon);
        const std::string id = n + "." + std::to_string(attempt) + "." + std::to_string(dumps);
        if (next == GIVEN) {
            mark = "step given";
            step("echo " + mark);
        } else if (next == SELECT && LastReady(out) != kWeapons[weapon]) {
            mark = "step select " + id;
            step("echo " + mark + "\ngive all\nuse " + std::string(kWeapons[weapon]));
        } else if (next == NOGUN) {
            mark = "step without " + id;
            step("echo " + mark + "\ncl_gun 0\nwait\nframedump nogun" + Dump(weapon, dumps));
        } else if (next != DONE) {
            phase = DUMP;
            mark = "step with " + id;
            step("echo " + mark + "\ncl_gun 1\nwait\nframedump gun" + Dump(weapon, dumps));
        }
    };
    // The weapon's settled pair: whether it shows the gun up, and unlike
    // every weapon before it.
    const auto judge = [&](GunArea g, const Picture& with, const Picture& without, const std::string& name) {
        if (!HeldUp(g)) return;
        for (size_t j = 0; j < weapon; ++j)
            if (up[j] && Differing(g, areas[j]) <= 300) return;
        up[weapon] = true;
        areas[weapon] = std::move(g);
        checker[weapon] = CheckerPixels(with) + CheckerPixels(without);
        if (const char* keep = std::getenv("BV_KEEP_WEAPON_FRAMES")) {
            fs::copy_file(base.Main() / ("gun" + name + ".tga"),
                          fs::path(keep) / ("gun" + std::to_string(weapon) + ".tga"),
                          fs::copy_options::overwrite_existing);
        }
    };
    const auto next_weapon = [&](const std::string& out) {
        ++weapon;
        attempt = dumps = 0;
        last = GunArea{};
        begin(weapon == kWeapons.size() ? DONE : SELECT, out);
    };
    // Only a hang meets this limit: each step waits on the program.
    const std::string out = RunUnderXvfbUntilOutput(
        base.root, {"+set", "developer", "1", "+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0",
         "+exec", "guns.cfg"},
        600, [&](const std::string& text) {
            if (phase == START) {
                if (LastReady(text).empty()) return false;
                begin(GIVEN, text);
            }
            if (marked == std::string::npos) marked = text.find(mark);
            if (marked == std::string::npos) return false;
            const std::string after = text.substr(marked);
            switch (phase) {
                case GIVEN: begin(SELECT, text); break;
                case SELECT: {
                    const std::string raised = LastReady(after);
                    if (raised.empty()) break;
                    if (raised != kWeapons[weapon] && ++attempt == kTries) {
                        next_weapon(text);
                        break;
                    }
                    begin(raised == kWeapons[weapon] ? DUMP : SELECT, text);
                    break;
                }
                case DUMP:
                    if (fs::exists(base.Main() / ("gun" + Dump(weapon, dumps) + ".tga"))) begin(NOGUN, text);
                    break;
                case NOGUN: {
                    Picture with, without;
                    if (!fs::exists(base.Main() / ("nogun" + Dump(weapon, dumps) + ".tga"))) break;
                    const std::string name = Dump(weapon, dumps++);
                    GunArea g;
                    if (ReadPair(base.Main(), name, with, without)) g = Gun(with, without);
                    seen[weapon] = g;
                    // Settled: the gun drawn where it was in the weapon's pair
                    // before (within the measure of one look).
                    if (g.pixels > 0 && g.y0 == last.y0 && g.y1 == last.y1 && Differing(g, last) <= 300) {
                        judge(std::move(g), with, without, name);
                        next_weapon(text);
                        break;
                    }
                    last = std::move(g);
                    if (dumps == kDumps) next_weapon(text);
                    else begin(DUMP, text);
                    break;
                }
                default: break;
            }
            return phase == DONE;
        });
    for (size_t i = 0; i < kWeapons.size(); ++i) {
        SCOPED_TRACE(kWeapons[i]);
        if (!up[i] && seen[i].pixels > 0) {
            const GunArea& g = seen[i];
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
