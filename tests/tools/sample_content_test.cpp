// The sample game's built content as a player meets it: the files the build
// staged into the pack are read back and checked against what the game
// needs of them. A fault names each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kStage = fs::path(BV_BINARY_DIR) / "content" / "pak0";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The peak of a PCM WAV file as a fraction of full scale, or -1 when the
// file is not one.
double WavPeak(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return -1;
    int bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const size_t size = Le32(b, at + 4);
        const size_t body = at + 8;
        if (body + size > b.size()) return -1;
        if (id == "fmt " && size >= 16) bits = uint8_t(b[body + 14]) | uint8_t(b[body + 15]) << 8;
        if (id == "data") {
            double peak = 0;
            if (bits == 16) {
                for (size_t i = body; i + 1 < body + size; i += 2) {
                    const int16_t v = int16_t(uint16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
                    peak = std::max(peak, std::abs(double(v)) / 32768.0);
                }
            } else if (bits == 8) {
                for (size_t i = body; i < body + size; ++i)
                    peak = std::max(peak, std::abs(int(uint8_t(b[i])) - 128) / 128.0);
            } else {
                return -1;
            }
            return peak;
        }
        at = body + size + (size & 1);
    }
    return -1;
}

// Each sound peaks at no more than 0.3 of full scale, so that the sounds of
// a burst of fire (shot, casing, impacts and their echoes) mix at full
// volume without clipping.
TEST(SampleContent, SoundsLeaveRoomToMixWithoutClipping) {
    ASSERT_TRUE(fs::is_directory(kStage / "sound")) << "the sample game is not built";
    int checked = 0;
    for (const char* folder : {"sound", "music"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kStage / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
            ++checked;
            const double peak = WavPeak(ReadBytes(entry.path()));
            const std::string name = fs::relative(entry.path(), kStage).string();
            EXPECT_GE(peak, 0.0) << name << " is not a PCM WAV file";
            EXPECT_LE(peak, 0.301) << name << " peaks at " << peak << " of full scale";
        }
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
