// The program plays the sample map's music: "map sample" names track 1,
// which loops `cd_loopcount` times before track 6 takes over; the capture
// device's file shows what was heard.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

// Power of one frequency in a stretch of samples (Goertzel).
double Power(const std::vector<double>& s, size_t from, size_t count, double hz, double rate) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double a = 0, b = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

TEST(CdProgram, SampleMapLoopsTrackOneThenTheFallbackTrack) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    const fs::path capture = base.root / "capture.wav";
    setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
    const ProgramResult r = RunProgram(
        base.root, {"+set", "vid_ref", "null", "+set", "cd_loopcount", "2", "+map", "sample"}, 28);
    unsetenv("BRAMVEL_SOUND");
    EXPECT_TRUE(r.output.find("CD Audio Initialized") != std::string::npos) << r.output;

    std::ifstream f(capture, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 44u) << r.output;
    const double rate = double(b[24] | b[25] << 8 | b[26] << 16);
    std::vector<double> left;
    for (size_t at = 44; at + 4 <= b.size(); at += 4) left.push_back(int16_t(uint16_t(b[at] | b[at + 1] << 8)));

    // Quarter seconds in which one track's low tone stands out.
    const size_t window = size_t(rate / 4);
    std::vector<int> heard;   // 1, 6 or 0 per window
    for (size_t at = 0; at + window <= left.size(); at += window) {
        const double one = Power(left, at, window, 220, rate);
        const double six = Power(left, at, window, 262, rate);
        const double floor = 1e9;
        heard.push_back(one > 4 * six && one > floor ? 1 : six > 4 * one && six > floor ? 6 : 0);
    }
    size_t start = 0;
    while (start < heard.size() && heard[start] != 1) ++start;
    ASSERT_LT(start, heard.size()) << "track 1 was never heard\n" << r.output;
    size_t change = start;
    while (change < heard.size() && heard[change] != 6) ++change;
    ASSERT_LT(change, heard.size()) << "track 6 never took over\n" << r.output;
    // Two loops of the two-second track 1, then track 6 (one loop would be
    // 2 s, three 6 s; a slow frame on a busy machine may stretch it a little).
    const double seconds = double(change - start) / 4;
    EXPECT_GE(seconds, 3.5) << r.output;
    EXPECT_LE(seconds, 5.0) << r.output;
    for (size_t i = start; i + 1 < change; ++i) EXPECT_NE(heard[i], 6) << i;
}

}  // namespace
