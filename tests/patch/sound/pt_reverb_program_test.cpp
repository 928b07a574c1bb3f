// The reverb in the program: on the reverb rooms level, a tone is played
// and the mixer's output goes to the capture device. With the library's
// reverb on, the hall's echo goes on after the tone has ended; with it off,
// or without the library, the mix is silent there. In each room the echo
// dies away in the time the room's estimate gives (60 dB, measured by
// integrating the echo's energy backwards), the hall's the slowest, and the
// yard under the open sky has the faintest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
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

// The sampling rate a captured WAV file names in its header.
int CapturedRate(const fs::path& capture) {
    std::ifstream f(capture, std::ios::binary);
    uint8_t h[28] = {};
    f.read(reinterpret_cast<char*>(h), sizeof h);
    return int(h[24] | h[25] << 8 | h[26] << 16 | uint32_t(h[27]) << 24);
}

// The bytes of `ms` milliseconds of the capture (16-bit stereo), for the key
// script's "grown" step.
std::string CaptureBytes(int ms) { return std::to_string(kRate * 4 * ms / 1000); }

// The mix frames of s_show's "Issue <frame>" lines after the first line
// holding `after`, in order.
std::vector<long> IssuedAfter(const fs::path& log, const std::string& after) {
    std::ifstream f(log);
    std::vector<long> frames;
    bool seen = false;
    for (std::string line; std::getline(f, line);) {
        if (!seen) {
            seen = line.find(after) != std::string::npos;
        } else if (const size_t at = line.find("Issue "); at != std::string::npos) {
            frames.push_back(std::atol(line.c_str() + at + 6));
        }
    }
    return frames;
}

TEST(ReverbProgram, TheHallsEchoOutlastsTheToneOnlyWithTheReverbOn) {
    struct Case {
        const char* what;
        PatchMode mode;
        const char* reverb;
        const char* khz;
        bool tail;
    };
    // Without the library the engine's own automatic echo (delayed copies of
    // the player's sounds, a second and more apart in a room as tall as the
    // hall) may switch itself on after some steps of the view; it runs only
    // when mixing at 22 kHz, so that case mixes at 11 kHz, where nothing
    // echoes at all.
    const Case cases[] = {
        {"library, reverb new", PatchMode::With, "2", "22", true},
        {"library, reverb off", PatchMode::With, "0", "22", false},
        {"no library", PatchMode::Without, "2", "11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceProgram(base.root, c.mode);
        // The tone (0.3 s, misc/w_pkup.wav) is played once the level is
        // drawn; s_show lists it in the console log as it plays. It is played
        // once more when a quarter second more has been played, when the
        // room's echo has surely been measured (a loaded machine may draw the
        // level before the first measure), and the second one is looked at.
        // A loaded machine may take seconds of the mixer's time to reach the
        // key, so the capture is counted from the line the second key's
        // binding prints once the tone is started: the tone begins where the
        // mix was painted to then, at most the mixer's lead past the capture's
        // end. The program quits once the capture holds 4 s more (the
        // capture keeps the mixer's time, however slow the machine): the
        // tone's 0.3 s, the lead and the second after the tone's end.
        base.Write("main/play.cfg", "bind F9 \"s_show 1;play misc/w_pkup.wav\"\n"
                                    "bind F10 \"play misc/w_pkup.wav;echo the second tone starts\"\n"
                                    "bind F11 \"s_show 0;quit\"\n");
        const std::string keys = "until ref.log RenderScene \npress F9\nuntil main/jconsole.log misc/w_pkup\ngrown capture.wav " +
                                 CaptureBytes(250) +
                                 "\npress F10\nuntil main/jconsole.log the second tone starts\ngrown capture.wav " +
                                 CaptureBytes(4000) + "\npress F11\n";
        const fs::path capture = base.root / "capture.wav";
        setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "logfile", "2", "+set", "s_reverb", c.reverb, "+set", "s_khz", c.khz,
                                      "+set", "cl_footsteps", "0", "+exec", "play.cfg", "+map", "reverb"});
        unsetenv("BRAMVEL_SOUND");
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;

        const std::vector<int> samples = CapturedSamples(capture);
        const int rate = CapturedRate(capture);
        ASSERT_EQ(rate, std::atoi(c.khz) == 11 ? 11025 : kRate) << out;
        // Where the mix started the second tone, and the next sound after
        // it: s_show's "Issue" lines (frames of the mix, which the capture
        // counts from its start) after the line its key printed. A loaded
        // machine's player may take steps of his own (their sounds are off
        // above) or sound otherwise at any time, so the tone is not told by
        // its loudness alone.
        const std::vector<long> issued = IssuedAfter(base.Main() / "jconsole.log", "the second tone starts");
        ASSERT_FALSE(issued.empty()) << "the second tone was never started\n" << out;
        const size_t start = size_t(issued[0]) * 2;
        const size_t next = issued.size() > 1 ? size_t(issued[1]) * 2 : SIZE_MAX;
        // The tone's end: its last loud sample (its peak is 0.18 of full
        // scale) within half a second of its start.
        size_t end = std::min(samples.size(), std::min(next, start + size_t(rate)));
        while (end > start && std::abs(samples[end - 1]) < 2000) --end;
        ASSERT_GT(end, start) << "the tone was never heard at frame " << issued[0] << "\n" << out;
        // From 0.3 s after its end to 1 s: the engine's own short echo taps of
        // the player's sounds are over by then. A sound started within it
        // ends the span; at least 0.3 s of it is looked at.
        const size_t from = end + size_t(2 * rate * 3 / 10), to = std::min(end + size_t(2 * rate), next);
        ASSERT_GE(to, from + size_t(2 * rate * 3 / 10))
            << "another sound started at frame " << next / 2 << ", within the tone's tail\n" << out;
        ASSERT_GE(samples.size(), to) << "the capture ends too soon\n" << out;
        int heard = 0, peak = 0;
        for (size_t i = from; i < to; ++i) {
            heard += std::abs(samples[i]) > 8;
            peak = std::max(peak, std::abs(samples[i]));
        }
        RecordProperty(std::string(c.what) + " tail samples", heard);
        // Where the tone and its tail were looked for, and how loud the
        // tail's first 0.3 s were (for a failure's message).
        int early = 0;
        for (size_t i = end; i < from && i < samples.size(); ++i) early = std::max(early, std::abs(samples[i]));
        const std::string where = "peak " + std::to_string(peak) + "; tone at frames " + std::to_string(start / 2) +
                                  ".." + std::to_string(end / 2) + ", tail " + std::to_string(from / 2) + ".." +
                                  std::to_string(to / 2) + " of " + std::to_string(samples.size() / 2) +
                                  ", its first 0.3 s peak at " + std::to_string(early) + "\n" + out;
        if (c.tail) {
            EXPECT_GT(heard, 1000) << where;
        } else {
            EXPECT_LT(heard, 100) << where;
        }
    }
}

// The echo after a tone, from a capture: its level where the tone ended (dB
// against the tone's peak) and its 60 dB decay time.
struct Echo {
    bool heard = false;
    double level_db = -200;
    double decay_ms = 0;
    std::string why;   // what was missing when not heard
};

Echo MeasureEcho(const std::vector<int>& samples) {
    Echo echo;
    const size_t frames = samples.size() / 2;
    auto at = [&](size_t f, int c) { return double(samples[2 * f + size_t(c)]); };
    auto loudness = [&](size_t f) { return std::max(std::abs(at(f, 0)), std::abs(at(f, 1))); };
    // The tone's end: its last frame above a quarter of its peak; its fade
    // is over at most 50 ms later, and from 60 ms on only the echo sounds.
    auto last_above = [&](double level) {
        size_t f = frames;
        while (f > 0 && loudness(f - 1) <= level) --f;
        return f;
    };
    double peak = 0;
    for (size_t f = 0; f < frames; ++f) peak = std::max(peak, loudness(f));
    size_t end = last_above(peak / 4);
    // The peak is the tone's own, over its 0.8 s: a louder sound earlier in
    // the capture (the level's start) must not count as the tone.
    peak = 0;
    for (size_t f = end > size_t(kRate * 8 / 10) ? end - size_t(kRate * 8 / 10) : 0; f < end; ++f)
        peak = std::max(peak, loudness(f));
    end = last_above(peak / 4);
    const size_t from = end + size_t(kRate * 6 / 100);
    const size_t floor_frames = size_t(kRate / 4);
    if (peak == 0 || end == 0 || frames < from + 2 * floor_frames) {
        echo.why = "no tone, or the capture ends too soon after it";
        return echo;
    }
    // The mix's rounding leaves a floor of a unit or so: its mean power over
    // the capture's last quarter second comes off every frame.
    double floor = 0;
    for (size_t f = frames - floor_frames; f < frames; ++f) floor += at(f, 0) * at(f, 0) + at(f, 1) * at(f, 1);
    floor /= double(floor_frames);
    // The energy still to come from each frame on (backward integration).
    std::vector<double> left(frames - from + 1, 0.0);
    for (size_t f = frames; f-- > from;) {
        const double e = at(f, 0) * at(f, 0) + at(f, 1) * at(f, 1) - floor;
        left[f - from] = left[f - from + 1] + std::max(e, 0.0);
    }
    if (left[0] <= 0) {
        echo.why = "silent after the tone";
        return echo;
    }
    // From 5 dB down to 25 dB down: a third of the 60 dB time.
    size_t at5 = 0, at25 = 0;
    for (size_t i = 0; i < left.size() && !at25; ++i) {
        const double db = 10 * std::log10(std::max(left[i], 1e-30) / left[0]);
        if (!at5 && db <= -5) at5 = i;
        if (db <= -25) at25 = i;
    }
    if (!at5 || !at25 || at25 <= at5) {
        echo.why = "the echo fades less than 25 dB";
        return echo;
    }
    echo.heard = true;
    echo.decay_ms = 3.0 * double(at25 - at5) * 1000 / kRate;
    // An exponential fade's power is its remaining energy over its time
    // constant; taken back to the tone's end at the measured rate.
    const double tau_frames = echo.decay_ms / 1000 * kRate / (6 * std::log(10.0));
    const double power = left[0] / tau_frames / 2 * std::exp(double(from - end) / tau_frames);
    echo.level_db = 10 * std::log10(power / (peak * peak));
    return echo;
}

// The rooms of the reverb level and their echo estimate worked by hand: from
// the start spot's view (40 units over the floor) the distance to the first
// wall along +x, -x, +y, -y, up and down (the traces reach 1200 units; the
// door and the lift are entities, which the traces pass); k is their mean
// over 1200, the time 200 + 2800 k ms, the mix -15 - 33 k dB (3 dB less over
// a rug or gravel). Under the open sky up and down count whole and the time
// takes the mean of the four walls only.
struct Room {
    const char* name;
    const char* spot;      // the start spot ("" the level's own; quoted on the command line, where "$" is a variable's value)
    float walls[6];
    bool open_sky;
    bool soft_floor;
    double time_ms() const {
        const double sides = (walls[0] + walls[1] + walls[2] + walls[3]) / 1200.0;
        return 200 + 2800 * (open_sky ? sides / 4 : k());
    }
    double mix_db() const { return -15 - 33 * k() - (soft_floor && !open_sky ? 3 : 0); }
    double k() const {
        const double sides = (walls[0] + walls[1] + walls[2] + walls[3]) / 1200.0;
        return open_sky ? (sides + 2) / 6 : (sides + (walls[4] + walls[5]) / 1200.0) / 6;
    }
};

TEST(ReverbProgram, EachRoomsEchoFadesInItsEstimatedTime) {
    const Room rooms[] = {
        // Hall 1184 x 1184, 352 high, the view at (300, 300, 64): k 0.378, 1258 ms, -27.5 dB.
        {"hall", "", {884, 300, 884, 300, 288, 64}, false, false},
        // Closet 96 x 160, 96 high, at (1248, 128, 64) out of the door's line: k 0.049, 337 ms, -19.6 dB.
        {"closet", "$closet", {48, 48, 32, 128, 32, 64}, false, true},
        // Pool room 800 x 600, 256 high, at (400, 1300, 64); the pool's water 100 units north
        // stops the trace: k 0.174, 688 ms, -20.8 dB.
        {"pool", "$pool", {400, 400, 100, 100, 192, 64}, false, false},
        // Yard 800 x 800 under the sky, at (1600, 800, 64): k 0.556, 1133 ms, -33.3 dB.
        {"yard", "$yard", {400, 400, 400, 400, 0, 0}, true, true},
    };
    std::vector<Echo> echoes;
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.name);
        ScratchBase base;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceProgram(base.root, PatchMode::With);
        // A low tone (0.8 s, 160 to 140 Hz), below the frequencies whose
        // echo fades sooner; three seconds of capture after it starts (in the
        // mixer's time, however slow a loaded machine makes it). It starts
        // half a second of mixing after the level is drawn: the room is
        // measured from where the player stands by then, and the level's
        // start sounds are over.
        base.Write("main/play.cfg",
                   "bind F9 \"s_show 1;play scenaric/tellwilly.wav\"\nbind F11 \"s_show 0;quit\"\n");
        const std::string keys = "until ref.log RenderScene \ngrown capture.wav " + CaptureBytes(500) +
                                 "\npress F9\nuntil main/jconsole.log scenaric/tellwilly\ngrown capture.wav " +
                                 CaptureBytes(3000) + "\npress F11\n";
        const fs::path capture = base.root / "capture.wav";
        setenv("BRAMVEL_SOUND", ("capture:" + capture.string()).c_str(), 1);
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "logfile", "2", "+set", "s_reverb", "2", "+exec", "play.cfg", "+map",
                                      "\"reverb" + std::string(room.spot) + "\""});
        unsetenv("BRAMVEL_SOUND");
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;
        const Echo echo = MeasureEcho(CapturedSamples(capture));
        ASSERT_TRUE(echo.heard) << echo.why << "\n" << out;
        RecordProperty(std::string(room.name) + " decay ms", std::to_string(echo.decay_ms));
        RecordProperty(std::string(room.name) + " level dB", std::to_string(echo.level_db));
        // The level also carries the loops' own gain, which grows with the
        // time: a few dB either way of the mix.
        EXPECT_NEAR(echo.decay_ms, room.time_ms(), 0.1 * room.time_ms()) << "the estimate's mix " << room.mix_db();
        EXPECT_NEAR(echo.level_db, room.mix_db(), 4.0) << "the estimate's time " << room.time_ms();
        echoes.push_back(echo);
    }
    ASSERT_EQ(echoes.size(), std::size(rooms));
    const Echo& hall = echoes.front();
    const Echo& yard = echoes.back();
    for (size_t i = 0; i < echoes.size(); ++i) {
        SCOPED_TRACE(rooms[i].name);
        if (i != 0) {
            EXPECT_GT(hall.decay_ms, echoes[i].decay_ms) << "the hall's echo fades slowest";
        }
        if (i + 1 != echoes.size()) {
            EXPECT_LT(yard.level_db, echoes[i].level_db) << "the yard's echo is the faintest";
        }
    }
}

}  // namespace
