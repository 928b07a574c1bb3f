// The reverb in the program: on the reverb rooms level, standing in the
// tall hall, a short pick-up tone is played and the mixer's output goes to
// the capture device. With the library's reverb on, the hall's echo goes on
// after the tone has ended; with it off, or without the library, the mix is
// silent there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

// The 16-bit samples of a captured WAV file (both channels, in order).
std::vector<int> CapturedSamples(const fs::path& capture) {
    std::ifstream f(capture, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int> samples;
    for (size_t at = 44; at + 2 <= b.size(); at += 2) samples.push_back(int16_t(uint16_t(b[at] | b[at + 1] << 8)));
    return samples;
}

constexpr int kRate = 22050;

TEST(ReverbProgram, TheHallsEchoOutlastsTheToneOnlyWithTheReverbOn) {
    struct Case {
        const char* what;
        PatchMode mode;
        const char* reverb;
        bool tail;
    };
    const Case cases[] = {
        {"library, reverb new", PatchMode::With, "2", true},
        {"library, reverb off", PatchMode::With, "0", false},
        {"no library", PatchMode::Without, "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceProgram(base.root, c.mode);
        // The tone (0.3 s, misc/w_pkup.wav) is played once the level is
        // drawn; s_show lists it in the console log as it plays. The two
        // seconds after that are the length of the capture to look at.
        base.Write("main/play.cfg", "bind F9 \"s_show 1;play misc/w_pkup.wav\"\nbind F11 \"s_show 0;quit\"\n");
        const std::string keys =
            "until ref.log RenderScene \npress F9\nuntil main/jconsole.log misc/w_pkup\nwait 2000\npress F11\n";
        const fs::path capture = base.root / "capture.wav";
        setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "logfile", "2", "+set", "s_reverb", c.reverb, "+exec", "play.cfg",
                                      "+map", "reverb"});
        unsetenv("BRAMVEL_SOUND");
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;

        const std::vector<int> samples = CapturedSamples(capture);
        // The tone's end: the last loud sample (its peak is 0.18 of full
        // scale; the level's start may have sounded before it, nothing after).
        size_t end = samples.size();
        while (end > 0 && std::abs(samples[end - 1]) < 2000) --end;
        ASSERT_GT(end, 0u) << "the tone was never heard\n" << out;
        // From 0.3 s after its end to 1 s: the engine's own short echo taps of
        // the player's sounds are over by then.
        const size_t from = end + size_t(2 * kRate * 3 / 10), to = end + size_t(2 * kRate);
        ASSERT_GE(samples.size(), to) << "the capture ends too soon\n" << out;
        int heard = 0, peak = 0;
        for (size_t i = from; i < to; ++i) {
            heard += std::abs(samples[i]) > 8;
            peak = std::max(peak, std::abs(samples[i]));
        }
        RecordProperty(std::string(c.what) + " tail samples", heard);
        if (c.tail) {
            EXPECT_GT(heard, 1000) << "peak " << peak;
        } else {
            EXPECT_LT(heard, 100) << "peak " << peak;
        }
    }
}

}  // namespace
