// A music disc for tests: hand-made WAV files as music/trackNN.wav in a
// scratch folder on the file system's search list, and the CD started on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/client/sound/cd_audio.h"
#include "engine/foundation/files.h"

namespace cdenv {

namespace fs = std::filesystem;

// A PCM WAV file; every frame holds `value` in each channel.
inline std::vector<uint8_t> Wav(int frames, int rate = 22050, int width = 2, int channels = 1, int value = 1000) {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t bytes = uint32_t(frames * width * channels);
    tag("RIFF");
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(uint32_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * width * channels));
    u16(uint32_t(width * channels));
    u16(uint32_t(width * 8));
    tag("data");
    u32(bytes);
    for (int i = 0; i < frames * channels; ++i) {
        if (width == 2)
            u16(uint32_t(uint16_t(int16_t(value))));
        else
            b.push_back(uint8_t(value));
    }
    return b;
}

struct Disc {
    fs::path dir;
    bool mounted = false;
    Disc() {
        char tmpl[] = "/tmp/bv_disc_XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
        fs::create_directories(dir / "music");
    }
    // The folder joins the search list with its first track (after the
    // test's start-up has set up the file system).
    void Mount() {
        if (!mounted) FS_AddSearchDir(dir.c_str());
        mounted = true;
    }
    ~Disc() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Track(int n, const std::vector<uint8_t>& bytes) {
        Mount();
        char name[32];
        snprintf(name, sizeof(name), "music/track%02d.wav", n);
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

}  // namespace cdenv
