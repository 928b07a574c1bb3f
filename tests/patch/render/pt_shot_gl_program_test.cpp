// The `screenshot` command on a real screen (the OpenGL renderer under a
// virtual X display) in the sample level, taken in the same frame as a
// frame dump. Without the library: scrnshot/bramvelNN.tga, numbered on, an
// uncompressed TGA equal byte for byte to the dump; capture options change
// nothing. With it: the map's name, a run-length TGA whose view matches the
// dump where nothing was hidden and differs where the gun and HUD were, and
// a JPEG at the same time numbered on its own; the window has the stencil
// buffer the library asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The highest numbered file "<prefix>NN.<ext>" in the folder ("" none).
fs::path Latest(const fs::path& folder, const std::string& prefix, const std::string& ext) {
    for (int n = 99; n >= 0; --n) {
        char name[64];
        snprintf(name, sizeof name, "%s%02d.%s", prefix.c_str(), n, ext.c_str());
        if (fs::exists(folder / name)) return folder / name;
    }
    return {};
}

// A run-length TGA (type 10, 24 bits) into rows top to bottom, R, G, B.
bool ReadRleTga(const fs::path& path, Picture& p) {
    const std::vector<uint8_t> f = ReadBytes(path);
    if (f.size() < 18 || f[2] != 10 || f[16] != 24) return false;
    p.width = f[12] | f[13] << 8;
    p.height = f[14] | f[15] << 8;
    const size_t pixels = size_t(p.width) * size_t(p.height);
    std::vector<uint8_t> bgr;
    size_t at = 18;
    while (at < f.size() && bgr.size() < pixels * 3) {
        const int head = f[at++];
        const int count = (head & 127) + 1;
        const size_t need = head & 128 ? 3 : size_t(count) * 3;
        if (at + need > f.size()) return false;
        for (int i = 0; i < count; ++i) {
            const uint8_t* px = &f[at + (head & 128 ? 0 : size_t(i) * 3)];
            bgr.insert(bgr.end(), px, px + 3);
        }
        at += need;
    }
    if (bgr.size() != pixels * 3 || at != f.size()) return false;
    p.rgb.assign(bgr.size(), 0);
    const size_t row = size_t(p.width) * 3;
    for (int y = 0; y < p.height; ++y)
        for (size_t x = 0; x < row; x += 3) {
            const uint8_t* s = &bgr[size_t(p.height - 1 - y) * row + x];
            uint8_t* d = &p.rgb[size_t(y) * row + x];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return true;
}

bool JpegSize(const fs::path& path, int* w, int* h) {
    const std::vector<uint8_t> file = ReadBytes(path);
    if (file.size() < 4) return false;
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    *w = int(info.image_width);
    *h = int(info.image_height);
    jpeg_destroy_decompress(&info);
    return ok;
}

int Differs(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t k = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            n += std::abs(a.rgb[k] - b.rgb[k]) + std::abs(a.rgb[k + 1] - b.rgb[k + 1]) +
                         std::abs(a.rgb[k + 2] - b.rgb[k + 2]) > 6;
        }
    return n;
}

// Each round dumps the frame and asks for a screenshot in the same frame;
// the runs stop once the files they look for are there.
std::string RunShots(const ScratchBase& base, PatchMode mode, const std::string& round, const fs::path& wait_for) {
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    base.Write("main/shots.cfg", "con_notifytime 0\nmap sample\n"
                                 "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
                                 "alias shot \"" + round + ";w10;w10;shot\"\nw10\nshot\n");
    return RunUnderXvfbUntilDump(base.root,
                                 {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0",
                                  "+set", "screenshot_name", "1", "+exec", "shots.cfg"},
                                 base.Main() / "same.tga", 150, [&](const Picture&) { return fs::exists(wait_for); });
}

TEST(ScreenshotGlProgram, WithoutTheLibraryTheFileIsTheFrameAsAnUncompressedTga) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ScratchBase base;
    const fs::path folder = base.Main() / "scrnshot";
    const std::string out = RunShots(base, PatchMode::Without, "framedump same;screenshot nogun nohud", folder / "bramvel02.tga");
    ASSERT_TRUE(fs::exists(folder / "bramvel02.tga")) << out;
    // The last round's dump and screenshot come from the same frame.
    const fs::path latest = Latest(folder, "bramvel", "tga");
    const std::vector<uint8_t> shot = ReadBytes(latest);
    const std::vector<uint8_t> dump = ReadBytes(base.Main() / "same.tga");
    ASSERT_EQ(shot.size(), 18 + size_t(kWidth) * kHeight * 3) << latest;
    EXPECT_EQ(shot[2], 2);
    EXPECT_TRUE(shot == dump) << latest << " differs from the frame dump";
    EXPECT_NE(out.find("scrnshot/bramvel00.tga\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(Latest(folder, "bramvel", "jpg")));
    // The renderer's plain pixel format, without the library's report.
    EXPECT_EQ(out.find("GL PFD:"), std::string::npos) << out;
}

TEST(ScreenshotGlProgram, WithTheLibraryMapNamesRunLengthTgaJpegAndCaptureOptions) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ScratchBase base;
    const fs::path folder = base.Main() / "scrnshot";
    // A JPEG (default quality) and, in the round's dumped frame, a TGA
    // drawn again without the gun and the HUD.
    const std::string out = RunShots(base, PatchMode::With,
                                "screenshot;w10;screenshot_quality 0;framedump same;screenshot nogun nohud;w10;"
                                "screenshot_quality 95",
                                folder / "sample-02.tga");
    ASSERT_TRUE(fs::exists(folder / "sample-02.tga")) << out;
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(folder / "sample-00.jpg", &w, &h)) << out;
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_FALSE(fs::exists(folder / "bramvel00.tga"));

    Picture shot, dump;
    const fs::path latest = Latest(folder, "sample-", "tga");
    if (const char* keep = std::getenv("BV_KEEP_SHOTS")) {
        fs::copy_file(latest, fs::path(keep) / "shot.tga", fs::copy_options::overwrite_existing);
        fs::copy_file(base.Main() / "same.tga", fs::path(keep) / "same.tga", fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(ReadRleTga(latest, shot)) << latest;
    ASSERT_TRUE(ReadDump(base.Main() / "same.tga", dump));
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    // The world is drawn again the same (below the notify lines, which the
    // capture keeps: the dump's "Wrote" line of the same frame shows there);
    // only the gun, the crosshair and the HUD are gone.
    EXPECT_LE(Differs(shot, dump, 0, 40, kWidth / 2, kHeight / 4), kWidth / 100) << latest;
    EXPECT_GT(Differs(shot, dump, 0, kHeight / 2, kWidth, kHeight), 500) << latest;
    EXPECT_NE(out.find("Wrote "), std::string::npos) << out;
    // The library's GL set-up: a stencil buffer and the report of the format
    // and the texture limits.
    EXPECT_NE(out.find("stencil(8-bit)"), std::string::npos) << out;
    EXPECT_NE(out.find("GL_MAX_TEXTURE_SIZE: "), std::string::npos) << out;
}

}  // namespace
