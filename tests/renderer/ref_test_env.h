// A scratch engine for the renderer tests: a game folder on disk with the
// file system, commands and variables started, the console captured, and small
// picture files written byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "support/command_layers.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace reftest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline std::string& Console() {
    static std::string text;
    return text;
}
inline void RecordConsole(const char* text) { Console() += text; }

inline void Put16(Bytes& b, size_t at, int v) {
    b[at] = uint8_t(v & 255);
    b[at + 1] = uint8_t((v >> 8) & 255);
}

// An 8-bit PCX: every pixel `index`, rows run-length coded, with or without
// the palette at the end.
inline Bytes Pcx(int w, int h, uint8_t index, bool palette = true) {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Put16(b, 8, w - 1);
    Put16(b, 10, h - 1);
    b[65] = 1;
    Put16(b, 66, w);
    for (int y = 0; y < h; ++y) {
        for (int left = w; left > 0;) {
            const int n = left > 63 ? 63 : left;
            b.push_back(uint8_t(0xC0 | n));
            b.push_back(index);
            left -= n;
        }
    }
    if (palette) {
        b.push_back(12);
        for (int i = 0; i < 256; ++i) {
            b.push_back(uint8_t(i));
            b.push_back(uint8_t(255 - i));
            b.push_back(uint8_t(i / 2));
        }
    }
    return b;
}

// An uncompressed 32-bit TGA of one colour, top row first.
inline Bytes Tga(int w, int h, uint8_t r = 10, uint8_t g = 20, uint8_t bl = 30, uint8_t a = 255) {
    Bytes b(18, 0);
    b[2] = 2;
    Put16(b, 12, w);
    Put16(b, 14, h);
    b[16] = 32;
    b[17] = 0x28;
    for (int i = 0; i < w * h; ++i) {
        b.push_back(bl);
        b.push_back(g);
        b.push_back(r);
        b.push_back(a);
    }
    return b;
}

inline void WriteFile(const fs::path& path, const Bytes& data) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Engine pieces the video layer needs, over a scratch base folder whose game
// folder is root/main.
class EngineScratch : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        char tmpl[] = "/tmp/bv_ref_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root / "main");
        RestartCommandLayers();
        Console().clear();
        Com_Seams().con_add_text = RecordConsole;
        Cvar_SetForced("basedir", root.c_str());
        FS_Init();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Game() const { return root / "main"; }
    std::string TakeConsole() {
        std::string out;
        out.swap(Console());
        return out;
    }
};

}  // namespace reftest
