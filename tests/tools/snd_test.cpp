// bvsnd, the sound writer: the bytes it writes (header, samples, loop marks),
// the frequency of its tones, its repeatability and its refusals.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built bvsnd program on short texts and checks the WAV files it leaves behind. Run
// writes the text into a fresh temporary folder, starts the tool as a child process and hands back
// its exit status. Read then loads an output file as raw bytes. The small helpers decode those
// bytes here, without the tool's own code, and Power measures how strong one frequency is in the
// decoded samples. Every test calls Run before Read, because the files exist only after a run.
const fs::path kTool = fs::path(BV_BINARY_DIR) / "bin/bvsnd";

// Little-endian, as RIFF files store numbers. There is no bounds check, so the caller must know
// that four bytes follow `at`.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// The two bytes are joined unsigned and only then narrowed, which brings the sign back: 00 80
// becomes 0x8000 and so -32768.
int S16(const std::vector<uint8_t>& b, size_t at) { return int16_t(uint16_t(b[at] | b[at + 1] << 8)); }
std::string Tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

// Offset of a chunk's header, walking from the first chunk after "WAVE".
size_t FindChunk(const std::vector<uint8_t>& b, const char* tag) {
    // The first 12 bytes are "RIFF", the file length and "WAVE".
    size_t at = 12;
    while (at + 8 <= b.size()) {
        if (Tag(b, at) == tag) return at;
        // A chunk with an odd length is followed by a pad byte that its length leaves out. 1103
        // data bytes advance by 8 + 1104, and 1104 bytes advance by the same.
        at += 8 + ((U32(b, at + 4) + 1) & ~1u);
    }
    // Zero can mean "not found" because no chunk starts before offset 12.
    return 0;
}

// Power of one frequency in a block of samples (Goertzel).
double Power(const std::vector<double>& x, double freq, double rate) {
    // The recurrence needs one cosine for the whole block, and s1 and s2 hold its last two
    // outputs.
    const double k = 2 * std::cos(2 * std::numbers::pi * freq / rate);
    double s1 = 0, s2 = 0;
    for (const double v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The squared magnitude is not divided by the block length, so compare only results from
    // blocks of equal length.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// Gives each test its own folder, so that files from one test cannot satisfy another.
class BvsndTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kTool)) << kTool;
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/bv_snd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error code remove_all reports a failed removal here instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs bvsnd on `text` into dir/out; returns the exit status, output in *log.
    int Run(const std::string& text, std::string* log = nullptr) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the tool starts.
        std::ofstream(dir / "sounds.txt") << text;
        const std::string cmd = kTool.string() + " " + (dir / "sounds.txt").string() + " " + (dir / "out").string() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return -1;
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof(buf), p)) out += buf;
        if (log) *log = out;
        // pclose gives a wait status, whose exit code means something only after a normal exit. A
        // tool killed by a signal gives -1, which matches neither the 0 nor the 1 the tests
        // expect.
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A file that cannot be opened gives an empty vector, so check the size before indexing.
    std::vector<uint8_t> Read(const std::string& name) {
        std::ifstream f(dir / "out" / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
};

TEST_F(BvsndTest, HeaderAndSamplesFollowTheLine) {
    struct Case {
        const char* line;
        int rate, bits, frames;
        int first, last;  // expected first and last sample as stored (8-bit unsigned)
    };
    // The frame count is the rate times the length, rounded: 11025 * 0.1 = 1102.5 gives 1103, and
    // 44100 * 0.001 = 44.1 gives 44. Samples of 8 bits are stored with 128 added, so 64 reads back
    // as 192 and -128 as 0.
    const Case cases[] = {
        {"c16.wav rate=22050 len=0.5 dc=16384", 22050, 16, 11025, 16384, 16384},
        {"c8.wav rate=11025 bits=8 len=0.1 dc=64", 11025, 8, 1103, 192, 192},
        {"neg.wav rate=8000 len=0.01 dc=-32768", 8000, 16, 80, -32768, -32768},
        {"\"dir with blank/s.wav\" rate=44100 bits=8 len=0.001 dc=-128", 44100, 8, 44, 0, 0},
        {"fade.wav rate=1000 len=1 dc=0 tone=0 amp=1 env=0.5:0.5", 1000, 16, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Run(std::string(c.line) + "\n"), 0);
        std::string name = c.line;
        // A quoted name runs to the second quote and may hold blanks. A bare one ends at the first
        // blank.
        name = name[0] == '"' ? name.substr(1, name.find('"', 1) - 1) : name.substr(0, name.find(' '));
        const std::vector<uint8_t> b = Read(name);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(Tag(b, 0), "RIFF");
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(Tag(b, 8), "WAVE");
        const size_t fmt = FindChunk(b, "fmt ");
        ASSERT_NE(fmt, 0u);
        EXPECT_EQ(U32(b, fmt + 8) & 0xffff, 1u);            // PCM
        EXPECT_EQ(U32(b, fmt + 8) >> 16, 1u);               // mono
        EXPECT_EQ(int(U32(b, fmt + 12)), c.rate);
        // The upper half of this word is the bits per sample, the lower half the bytes per frame.
        EXPECT_EQ(int(U32(b, fmt + 20) >> 16), c.bits);
        const size_t data = FindChunk(b, "data");
        ASSERT_NE(data, 0u);
        const int width = c.bits / 8;
        ASSERT_EQ(int(U32(b, data + 4)), c.frames * width);
        // Must hold before `at` indexes the samples, since S16 checks nothing.
        ASSERT_LE(data + 8 + size_t(c.frames * width), b.size());
        const auto at = [&](int i) { return width == 2 ? S16(b, data + 8 + size_t(2 * i)) : int(b[data + 8 + size_t(i)]); };
        EXPECT_EQ(at(0), c.first);
        EXPECT_EQ(at(c.frames - 1), c.last);
        EXPECT_EQ(FindChunk(b, "cue "), 0u);
    }
}

TEST_F(BvsndTest, ToneHasItsFrequencyAndSweepMoves) {
    ASSERT_EQ(Run("t.wav rate=22050 len=1 tone=1000 amp=0.5\n"
                  "s.wav rate=22050 len=1 tone=500:2000 amp=0.5\n"),
              0);
    const auto samples = [&](const char* name, int from, int count) {
        const std::vector<uint8_t> b = Read(name);
        const size_t data = FindChunk(b, "data") + 8;
        std::vector<double> x;
        for (int i = from; i < from + count; ++i) x.push_back(S16(b, data + size_t(2 * i)));
        return x;
    };
    const std::vector<double> t = samples("t.wav", 0, 22050);
    double peak = 0;
    for (const double v : t) peak = std::max(peak, std::abs(v));
    // Half of full scale, 0.5 * 32767, is 16383.5.
    EXPECT_NEAR(peak, 16384, 2);
    // Over one whole second 900, 1000 and 1100 Hz all complete whole cycles, so a clean tone leaks
    // almost nothing into its neighbours.
    EXPECT_GT(Power(t, 1000, 22050), 100 * Power(t, 900, 22050));
    EXPECT_GT(Power(t, 1000, 22050), 100 * Power(t, 1100, 22050));
    // The sweep's start is near 500 Hz and its end near 2000 Hz.
    const std::vector<double> head = samples("s.wav", 0, 1024), tail = samples("s.wav", 22050 - 1024, 1024);
    // 1024 samples last about 46 ms, in which an even sweep over 1500 Hz moves about 70 Hz. Both
    // probes therefore lie close to their end of the sweep.
    EXPECT_GT(Power(head, 520, 22050), 10 * Power(head, 1950, 22050));
    EXPECT_GT(Power(tail, 1950, 22050), 10 * Power(tail, 520, 22050));
}

TEST_F(BvsndTest, LoopWritesCueAndMark) {
    ASSERT_EQ(Run("a.wav rate=10000 len=1 dc=5 loop=0.25\n"
                  "b.wav rate=10000 len=1 dc=5 loop=0.25:0.5\n"),
              0);
    const std::vector<uint8_t> a = Read("a.wav"), b = Read("b.wav");
    const size_t cue = FindChunk(a, "cue ");
    ASSERT_NE(cue, 0u);
    // The sample offset is the last field of the first cue point: 8 header bytes, 4 for the count
    // and 20 of earlier fields. 0.25 s at 10000 Hz is 2500.
    EXPECT_EQ(U32(a, cue + 32), 2500u);
    EXPECT_EQ(FindChunk(a, "LIST"), 0u);
    const size_t list = FindChunk(b, "LIST");
    ASSERT_NE(list, 0u);
    EXPECT_EQ(U32(b, FindChunk(b, "cue ") + 32), 2500u);
    EXPECT_EQ(Tag(b, list + 28), "mark");
    // The second loop number is a length and not an end position: 0.5 s gives 5000 samples,
    // counted from the cue at 2500.
    EXPECT_EQ(U32(b, list + 24), 5000u);
    ASSERT_NE(FindChunk(b, "data"), 0u);
}

TEST_F(BvsndTest, SameTextGivesSameBytesAndSeedsDiffer) {
    const std::string text = "n.wav len=0.2 noise=7 tone=300:900 env=0.01:0.1\nm.wav len=0.2 noise=8 tone=300:900 env=0.01:0.1\n";
    ASSERT_EQ(Run(text), 0);
    const std::vector<uint8_t> first = Read("n.wav");
    // The second run writes over the same files, so `first` has to be read before it.
    ASSERT_EQ(Run(text), 0);
    EXPECT_EQ(Read("n.wav"), first);
    EXPECT_NE(Read("m.wav"), first);
}

TEST_F(BvsndTest, BadLinesWriteNothing) {
    const char* bad[] = {
        "x.wav rate=22050",              // no length
        "x.wav len=1 bits=12",           // width
        "x.wav len=1 rate=999",          // rate below range
        "x.wav len=1 rate=200000",       // rate above range
        "x.wav len=1 amp=2",             // amplitude
        "x.wav len=1 bits=8 dc=128",     // constant outside 8-bit
        "x.wav len=1 loop=1",            // loop at the end
        "x.wav len=1 loop=0.5:0.6",      // loop past the end
        "x.wav len=1 tone=abc",          // number
        "x.wav len=1 volume=3",          // unknown key
        "x.wav len=1 tone",              // not key=value
        "../x.wav len=1",                // leaves the folder
        "/x.wav len=1",                  // absolute
        "x.pcx len=1",                   // not a sound
        "\"x y.wav len=1",               // unterminated quote
        "ok.wav len=1\nok.wav len=2",    // named twice
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::string log;
        // The good line comes first, so a tool that wrote each sound as it read it would leave
        // good.wav behind. Its absence shows that the whole text is checked before anything is
        // written.
        EXPECT_EQ(Run(std::string("good.wav len=0.1\n") + line + "\n", &log), 1);
        EXPECT_NE(log.find("sounds.txt:"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir / "out" / "good.wav"));
    }
}

}  // namespace
