// The program plays sound: "map sample" with the null renderer and the
// capture device; the player jumps and the jump's sound is in the capture,
// and a long burst of fire mixes without clipping.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The 16-bit samples of a captured WAV file (both channels, in order).
std::vector<int> CapturedSamples(const fs::path& capture) {
    std::ifstream f(capture, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int> samples;
    for (size_t at = 44; at + 2 <= b.size(); at += 2) samples.push_back(int16_t(uint16_t(b[at] | b[at + 1] << 8)));
    return samples;
}

TEST(SndProgram, JumpIsHeardInTheCapture) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The steps sit on keys the key script presses as the program gets
    // there: the level drawn (the renderer's log), then the jump's sound
    // playing (listed by s_show in the console log). A second more lets the
    // quarter-second sound reach the capture.
    base.Write("main/play.cfg", "bind F8 \"s_show 1\"\nbind F9 soundlist\nbind F10 +moveup\n"
                                "bind F11 \"s_show 0;soundlist;quit\"\nmap sample\n");
    base.Write("keys.txt", "until ref.log RenderScene \nframes 20\npress F9\npress F8\ndown F10\n"
                           "until main/jconsole.log actors/player/male/jump\nup F10\nwait 1000\npress F11\n");
    const fs::path capture = base.root / "capture.wav";
    setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
    setenv("REF_NULL_LOG", (base.root / "ref.log").c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult r =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "logfile", "2", "+exec", "play.cfg"}, 100);
    unsetenv("BRAMVEL_SOUND");
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "sound sampling rate: 22050")) << r.output;
    // The jump resolved to the male folder and was loaded.
    EXPECT_TRUE(Has(r.output, ": actors/player/male/jump")) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR:")) << r.output;

    std::ifstream f(capture, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 44u) << r.output;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(b[22], 2);   // stereo
    int loud = 0;
    for (size_t at = 44; at + 2 <= b.size(); at += 2)
        if (std::abs(int(int16_t(uint16_t(b[at] | b[at + 1] << 8)))) > 1000) ++loud;
    // A jump sound is a quarter of a second: thousands of loud samples.
    EXPECT_GT(loud, 2000) << r.output;
}

// Five seconds of Tommygun fire at the default volume (shots, casings,
// impacts and their echoes, all at once) reach the speakers whole: the
// mixer never has to clip a sample to full scale.
TEST(SndProgram, ABurstOfFireMixesWithoutClipping) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The level drawn, the gun given and drawn, the trigger held until the
    // first shot is heard (s_show lists it), then for five seconds more.
    base.Write("main/play.cfg", "bind F8 \"give all;use Tommygun\"\nbind F9 \"s_show 1\"\n"
                                "bind F10 +attack\nbind F11 \"s_show 0;quit\"\nmap sample\n");
    base.Write("keys.txt", "until ref.log RenderScene \nframes 20\npress F8\npress F9\ndown F10\n"
                           "until main/jconsole.log weapons/machinegun/machgf\nwait 5000\nup F10\nwait 500\n"
                           "press F11\n");
    const fs::path capture = base.root / "capture.wav";
    setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
    setenv("REF_NULL_LOG", (base.root / "ref.log").c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    // "give" needs developer 1.
    const ProgramResult r = RunProgram(
        base.root, {"+set", "developer", "1", "+set", "vid_ref", "null", "+set", "logfile", "2", "+exec", "play.cfg"},
        100);
    unsetenv("BRAMVEL_SOUND");
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR:")) << r.output;
    EXPECT_TRUE(Has(r.output, " weapons/machinegun/machgf")) << "the gun was never heard:\n" << r.output;

    const std::vector<int> samples = CapturedSamples(capture);
    int clipped = 0, loud = 0;
    for (const int v : samples) {
        clipped += v >= 32767 || v <= -32768;
        loud += std::abs(v) > 2000;
    }
    // Five seconds of stereo at 22050: over 220000 samples; the shots
    // fill a good part of them.
    EXPECT_GT(samples.size(), 220000u) << r.output;
    EXPECT_GT(loud, 20000) << "the burst was not heard";
    EXPECT_EQ(clipped, 0) << "of " << loud << " loud samples";
    RecordProperty("loud_samples", loud);
    RecordProperty("clipped_samples", clipped);
}

}  // namespace
