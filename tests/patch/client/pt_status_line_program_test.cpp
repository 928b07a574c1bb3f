// The frame-rate line low on the screen, in the program with the null
// renderer: with the library and showfps its characters grow with the
// screen's height (a 96th of it, never under 8 pixels), centred, their
// baseline 1.7 characters above the bottom; without the library there is no
// such line.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

// One run of characters drawn in a row, call after call.
struct DrawnRun {
    std::string text;
    int first_x = 0;
    int last_x = 0;
    double scale = 0;
};

// The runs of scaled characters drawn at the row y in the renderer's log.
std::vector<DrawnRun> RunsAtRow(const std::string& log, int row) {
    std::vector<DrawnRun> runs;
    std::istringstream in(log);
    std::string line;
    DrawnRun current;
    while (std::getline(in, line)) {
        int x = 0, y = 0, c = 0;
        double r = 0, g = 0, b = 0, xs = 0, ys = 0;
        if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %lf %lf %lf %lf %lf", &x, &y, &c, &r, &g, &b, &xs, &ys) ==
                8 &&
            y == row) {
            if (current.text.empty()) {
                current.first_x = x;
                current.scale = xs;
            }
            current.text += char(c);
            current.last_x = x;
            continue;
        }
        if (!current.text.empty()) runs.push_back(current);
        current = DrawnRun{};
    }
    return runs;
}

TEST(PtStatusLineProgram, TheFrameRateLineGrowsWithTheScreen) {
    struct Case {
        PatchMode mode;
        int width, height;
        int size;   // character size in pixels
    };
    const Case cases[] = {
        {PatchMode::With, 1280, 720, 8},     // 7.5 rounds down, then the floor of 8
        {PatchMode::With, 1920, 1080, 11},
        {PatchMode::With, 2560, 1440, 15},
        {PatchMode::Without, 1920, 1080, 11},
    };
    for (const Case& c : cases) {
        const bool with = c.mode == PatchMode::With;
        SCOPED_TRACE(std::string(with ? "library " : "no library ") + std::to_string(c.height));
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        // A command on the command line keeps the sample level from
        // starting: the console shows, with the line over it.
        const std::string keys = "until ref.log EndDisplayFrame\nframes 10\ntype quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "null_width", std::to_string(c.width), "+set", "null_height",
                                      std::to_string(c.height), "+set", "showfps", "1", "+echo", "at the console"});
        ASSERT_EQ(r.result.status, 0) << r.result.output;
        ASSERT_NE(r.log.find("EndDisplayFrame"), std::string::npos) << "no frame was drawn\n" << r.result.output;

        const auto frame_rate_lines = [&](int size) {
            std::vector<DrawnRun> lines;
            for (const DrawnRun& run : RunsAtRow(r.log, c.height - (size * 17 + 9) / 10 - size))
                if (run.text.rfind("FPS: ", 0) == 0) lines.push_back(run);
            return lines;
        };
        if (!with) {
            // Neither at the size of this screen nor at the smallest.
            EXPECT_TRUE(frame_rate_lines(c.size).empty());
            EXPECT_TRUE(frame_rate_lines(8).empty());
            continue;
        }
        const int size = c.size;
        const std::vector<DrawnRun> lines = frame_rate_lines(size);
        ASSERT_FALSE(lines.empty()) << "no frame-rate line of " << size << "-pixel characters";
        for (const DrawnRun& line : lines) {
            SCOPED_TRACE(line.text);
            int fps = -1, worst = -1;
            EXPECT_EQ(sscanf(line.text.c_str(), "FPS: %d | %d", &fps, &worst), 2);
            const int length = int(line.text.size());
            EXPECT_DOUBLE_EQ(line.scale, size / 8.0);
            EXPECT_EQ(line.first_x, (c.width - length * size) / 2);
            EXPECT_EQ(line.last_x - line.first_x, (length - 1) * size);
        }
    }
}

}  // namespace
