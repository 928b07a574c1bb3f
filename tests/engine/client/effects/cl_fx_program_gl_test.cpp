// An explosion on a real screen: the program plays a small demo of the sample
// level through the OpenGL renderer under a virtual X display (software
// driver). The viewer stands still; from demo frame kFirstBlast on, an
// explosion goes off every frame in front of it. Two frames are dumped, one
// before the first explosion and one while they go off: fire-coloured pixels
// must fill the middle of the second and be (nearly) absent from the first.
//
// The demo runs with "timedemo 1": neither the server nor the client waits for
// the clock, so every host frame sends one demo frame and draws it. The
// script's waits therefore count drawn frames (two waits a frame: the command
// buffer runs before the server and again in the client's frame), and a busy
// machine only makes the run slower, never shifts the dumps against the
// demo. The program's own timedemo report confirms the frames drawn.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/environment.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kQuietFrames = 60;    // demo frames before the first explosion
constexpr int kBlastFrames = 100;   // frames with an explosion each
constexpr int kCalmDump = 30;       // drawn frames after the start: before the explosions
constexpr int kBoomDump = 110;      // while they go off (the sign-on takes a few frames)
constexpr int kWaitsPerFrame = 2;

// The listing: the viewer in the sample level's west room looking east at a
// spot 200 units ahead, where the explosions (kind 6, size 30) go off.
std::string Listing() {
    std::string text =
        "serverdata 0 - \"Explosion\"\n"
        "configstring 33 \"maps/sample.bsp\"\n"
        "lightstyle 0 \"m\"\n"
        "stufftext \"precache\\n\"\n"
        "frame\n"
        "player origin -440 0 46 angles 0 0 0 fov 90\n"
        "hold " + std::to_string(kQuietFrames - 1) + "\n";
    for (int i = 0; i < kBlastFrames; ++i) text += "frame\ntent 6 -240 0 8 0 0 1 30 10\n";
    text += "frame\nhold 60\n";
    return text;
}

// Waits for `frames` drawn frames.
std::string Waits(int frames) {
    std::string text;
    for (int i = 0; i < frames * kWaitsPerFrame; ++i) text += "wait\n";
    return text;
}

// The frame count of the timedemo report ("%i frames, ..."), -1 without one.
int FramesDrawn(const std::string& out) {
    const size_t at = out.find(" frames, ");
    if (at == std::string::npos) return -1;
    size_t start = at;
    while (start > 0 && isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
    return start < at ? atoi(out.c_str() + start) : -1;
}

// Fire colours: bright, clearly more red than blue, not grey.
bool FireColoured(const uint8_t* c) { return c[0] >= 180 && c[0] - c[2] >= 70 && c[1] >= 40; }

// Fire-coloured pixels in the middle third of the picture.
int FirePixels(const Picture& p) {
    int n = 0;
    for (int y = p.height / 3; y < p.height * 2 / 3; ++y)
        for (int x = p.width / 3; x < p.width * 2 / 3; ++x) n += FireColoured(&p.rgb[(size_t(y) * p.width + x) * 3]);
    return n;
}

TEST(FxProgramGl, AnExplosionIsDrawnWithItsFirePictures) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    const fs::path tool = fs::path(BV_BINARY_DIR) / "bin/bvdemo";
    ASSERT_TRUE(fs::exists(tool)) << "the demo writer is not built";

    base.Write("boom.txt", Listing());
    fs::create_directories(base.Main() / "demos");
    const std::string write = tool.string() + " " + (base.root / "boom.txt").string() + " " +
                              (base.Main() / "demos/boom.rcd").string();
    ASSERT_EQ(system(write.c_str()), 0) << write;

    base.Write("main/boom.cfg", "timedemo 1\ndemomap boom.rcd\n" + Waits(kCalmDump) + "framedump calm\n" +
                                    Waits(kBoomDump - kCalmDump) + "framedump boom\n" + Waits(10) + "quit\n");
    const std::string out = RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set",
                                                     "vid_fullscreen", "0", "+exec", "boom.cfg"});
    Picture calm, boom;
    ASSERT_TRUE(ReadDump(base.Main() / "calm.tga", calm)) << "no frame dump; the program said:\n" << out;
    ASSERT_TRUE(ReadDump(base.Main() / "boom.tga", boom)) << "no second dump; the program said:\n" << out;
    if (std::getenv("BV_KEEP_FX_FRAMES")) {
        for (const char* name : {"calm.tga", "boom.tga"})
            fs::copy_file(base.Main() / name, fs::path("/tmp") / name, fs::copy_options::overwrite_existing);
    }
    EXPECT_GE(FramesDrawn(out), kBoomDump - 20) << out;
    ASSERT_EQ(boom.width, 640);
    ASSERT_EQ(boom.height, 480);
    EXPECT_EQ(out.find("is missing: its effects are drawn as plain dots"), std::string::npos) << out;
    const int before = FirePixels(calm), during = FirePixels(boom);
    const int middle = (640 / 3) * (480 / 3);
    EXPECT_GT(during, middle / 10) << "the explosion is not drawn (fire-coloured pixels: " << during << ")";
    EXPECT_LT(before, during / 10) << "fire colours before the explosion: " << before;
}

}  // namespace
