// The program draws a level through the OpenGL renderer under a virtual X
// display with the software driver: the sample level and a small test map,
// each from its player start (the view is the player's own), dumped with
// "framedump" and compared with a reviewed reference picture by the mean
// absolute difference of 16 x 16 pixel block averages. A change that draws
// nothing, draws black or loses its textures fails.
//
// The references are tests/renderer/reference/<map>.txt. To renew one after
// a reviewed change: BV_WRITE_REFERENCE=1 runs the test, writes the file and
// leaves the frame as /tmp/<map>_view.tga for review.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480, kBlock = 16;
constexpr double kTolerance = 12.0;   // mean absolute difference of block averages, 0..255

// Average colour of every block, row by row.
std::vector<double> Blocks(const Picture& p) {
    std::vector<double> out;
    for (int by = 0; by + kBlock <= p.height; by += kBlock)
        for (int bx = 0; bx + kBlock <= p.width; bx += kBlock)
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) sum += p.rgb[(size_t(y) * p.width + x) * 3 + k];
                out.push_back(sum / (kBlock * kBlock));
            }
    return out;
}

// Texture detail: the mean spread of brightness inside the blocks.
double Detail(const Picture& p) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + kBlock <= p.height; by += kBlock)
        for (int bx = 0; bx + kBlock <= p.width; bx += kBlock) {
            double sum = 0, sq = 0;
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
                    const double l = (c[0] + c[1] + c[2]) / 3.0;
                    sum += l;
                    sq += l * l;
                }
            const double n = kBlock * kBlock, mean = sum / n;
            total += std::sqrt(std::max(0.0, sq / n - mean * mean));
            blocks++;
        }
    return blocks ? total / blocks : 0;
}

fs::path ReferencePath(const std::string& map) {
    return fs::path(BV_SOURCE_DIR) / "tests/renderer/reference" / (map + ".txt");
}

std::vector<double> ReadReference(const std::string& map) {
    std::ifstream in(ReferencePath(map));
    std::vector<double> v;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double x;
        while (fields >> x) v.push_back(x);
    }
    return v;
}

void WriteReference(const std::string& map, const std::vector<double>& blocks) {
    std::ofstream out(ReferencePath(map));
    out << "# Block averages (R G B per 16 x 16 block, rows of 40) of the view from " << map
        << "'s player start.\n";
    for (size_t i = 0; i < blocks.size(); i += 3)
        out << int(std::lround(blocks[i])) << ' ' << int(std::lround(blocks[i + 1])) << ' '
            << int(std::lround(blocks[i + 2])) << '\n';
}

// Starts `map` in the program, waits until the view has settled, dumps it.
Picture DrawMap(const std::string& map, const fs::path& extra_map = {}) {
    ScratchBase base;
    // The game library is looked for in the folder the program runs in.
    fs::create_symlink(fs::path(BV_OUT_DIR) / "playrules.so", base.root / "playrules.so");
    if (!extra_map.empty()) {
        fs::create_directories(base.Main() / "maps");
        fs::copy_file(extra_map, base.Main() / "maps" / (map + ".bsp"));
    }
    // The map command holds the rest of the script until the level has
    // begun. "wait" counts host frames, which run faster than drawn frames:
    // leave room for several drawn frames before and after the dump.
    std::string script = "map " + map + "\n";
    for (int i = 0; i < 300; ++i) script += "wait\n";
    script += "framedump view\n";
    for (int i = 0; i < 300; ++i) script += "wait\n";
    script += "quit\n";
    base.Write("main/view.cfg", script);
    const std::string out = RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set",
                                                     "vid_fullscreen", "0", "+exec", "view.cfg"});
    Picture p;
    EXPECT_TRUE(ReadDump(base.Main() / "view.tga", p)) << "no frame dump; the program said:\n" << out;
    if (std::getenv("BV_WRITE_REFERENCE") && p.width) fs::copy_file(base.Main() / "view.tga", "/tmp/" + map + "_view.tga",
                                                                     fs::copy_options::overwrite_existing);
    return p;
}

void CompareWithReference(const std::string& map, const Picture& p) {
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    const std::vector<double> blocks = Blocks(p);
    if (std::getenv("BV_WRITE_REFERENCE")) WriteReference(map, blocks);
    const std::vector<double> ref = ReadReference(map);
    ASSERT_EQ(ref.size(), blocks.size()) << ReferencePath(map);
    double diff = 0, brightness = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        diff += std::fabs(ref[i] - blocks[i]);
        brightness += blocks[i];
    }
    diff /= double(ref.size());
    brightness /= double(ref.size());
    EXPECT_LE(diff, kTolerance) << "the view differs from the reviewed picture";
    EXPECT_GT(brightness, 40) << "the view is (nearly) black";
    EXPECT_GT(Detail(p), 2.0) << "the view has no texture detail";
}

TEST(RefGlScene, SampleLevelFromThePlayerStart) {
    const Picture p = DrawMap("sample");
    CompareWithReference("sample", p);
}

TEST(RefGlScene, RenderRoomFromThePlayerStart) {
    const fs::path map = fs::path(BV_FIXTURE_DIR) / "maps/render_room.bsp";
    ASSERT_TRUE(fs::exists(map)) << map;
    const Picture p = DrawMap("render_room", map);
    CompareWithReference("render_room", p);
}

}  // namespace
