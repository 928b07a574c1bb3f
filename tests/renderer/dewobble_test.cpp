// Dewobbling of animated alias models: the smoothing of one coordinate over
// its neighbours, the split of frames into sequences by name, and the
// high-precision copy of a file written by bvmodel from the drawing level's
// runner (its tables moved, its sequences smoothed and nothing else), also
// for every cut of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/gl/gl_dewobble.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int32_t Word(const Bytes& b, int index) {
    int32_t v;
    memcpy(&v, &b.at(size_t(index) * 4), 4);
    return v;
}

constexpr int kMdxOffsets[] = {10, 11, 13, 14, 15, 20, 21};

// The layout the renderer reads from an mdx header, for a file of `length`.
DewobbleLayout LayoutOf(const Bytes& b, int length) {
    return DewobbleLayout{Word(b, 9), Word(b, 6), Word(b, 4), Word(b, 14), length, Word(b, 21), kMdxOffsets, 7};
}

Bytes RunBvmodel(const std::string& description_file) {
    char tmpl[] = "/tmp/bv_dewobble_XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    const fs::path out = fs::path(tmpl) / "model.mdx";
    const std::string cmd = std::string(BV_BINARY_DIR) + "/bin/bvmodel '" + description_file + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out, std::ios::binary);
    Bytes b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    fs::remove_all(tmpl);
    return b;
}

Bytes Runner() { return RunBvmodel(std::string(BV_SOURCE_DIR) + "/content/models/drawing/runner.model"); }

TEST(Dewobble, SmoothingCountsTheNeighboursAboveAndBelow) {
    struct Case {
        std::vector<uint8_t> values;
        int j;
        int expected;   // 8.8 fixed point
    } const cases[] = {
        {{7, 7, 7, 7, 7}, 2, 7 * 256},                        // flat: unchanged
        {{5, 6, 6, 6, 6}, 0, int((4.0f / 5 + 5) * 256)},      // all four neighbours higher (wrapping): 4/5 up
        {{9, 8, 8, 8, 8}, 0, int((-4.0f / 5 + 9) * 256)},     // all lower: 4/5 down
        {{1, 2, 3, 4, 5, 6, 7}, 3, 4 * 256},                  // a steady ramp stays
        {{10, 20, 10, 20, 10, 20}, 1, int((-2.0f / 5 + 20) * 256)},
        {{3, 4, 5}, 1, 4 * 256},                              // three frames: one neighbour a side
        {{3, 4, 4}, 0, int((2.0f / 3 + 3) * 256)},
        {{0, 255, 255, 255, 255}, 0, int(4.0f / 5 * 256)},    // the ends of the byte range
        {{255, 0, 0, 0, 0}, 0, int((-4.0f / 5 + 255) * 256)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Dewobble_Smooth(c.values.data(), int(c.values.size()), c.j), c.expected)
            << "frame " << c.j << " of " << c.values.size();
    }
}

TEST(Dewobble, SequencesFollowTheFrameNames) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } const cases[] = {
        {"run01", "run06", true},   {"run01", "stand01", false}, {"RUN01", "run02", true},
        {"run1", "run10", false},   {"run9", "run0", true},      {"walk", "walk", true},
        {"abcdefghijklmn01", "ABCDEFGHIJKLMN99", true},          {"run01", "run0a", false},
    };
    for (const Case& c : cases) {
        uint8_t a[DEWOBBLE_NAME] = {}, b[DEWOBBLE_NAME] = {};
        memcpy(a, c.a, strlen(c.a));
        memcpy(b, c.b, strlen(c.b));
        EXPECT_EQ(Dewobble_SameSequence(a, b), c.same) << c.a << " / " << c.b;
    }
}

TEST(Dewobble, HighPrecisionCopySmoothsEachSequenceAndMovesTheTables) {
    const Bytes b = Runner();
    ASSERT_GT(b.size(), 92u);
    const DewobbleLayout l = LayoutOf(b, int(b.size()));
    ASSERT_EQ(l.frames, 16);
    Bytes out;
    ASSERT_TRUE(Dewobble_File(b.data(), l, out));
    const int verts = l.vertices, extra = l.frames * verts * 3;
    ASSERT_EQ(out.size(), b.size() + size_t(extra));
    EXPECT_EQ(Word(out, 4), verts * 7 + 40);
    // Tables before the frames stay, those behind them move, the size follows.
    for (int w : {10, 11, 13, 14}) EXPECT_EQ(Word(out, w), Word(b, w)) << "word " << w;
    for (int w : {15, 20, 21}) EXPECT_EQ(Word(out, w), Word(b, w) + extra) << "word " << w;
    const size_t behind = size_t(l.ofs_frames) + size_t(l.frames * l.frame_size);
    EXPECT_TRUE(std::equal(b.begin() + long(behind), b.end(), out.begin() + long(behind) + extra));

    // run01..run06 and stand01..stand10 are smoothed apart, each as a ring.
    const int new_size = verts * 7 + 40;
    int changed = 0;
    for (const auto& [first, n] : {std::pair{0, 6}, std::pair{6, 10}})
        for (int v = 0; v < verts; ++v)
            for (int k = 0; k < 3; ++k) {
                std::vector<uint8_t> q(static_cast<size_t>(n));
                for (int j = 0; j < n; ++j) q[size_t(j)] = b[size_t(l.ofs_frames + (first + j) * l.frame_size + 40 + v * 4 + k)];
                for (int j = 0; j < n; ++j) {
                    const size_t at = size_t(l.ofs_frames + (first + j) * new_size);
                    const int whole = out[at + 40 + size_t(v * 4 + k)];
                    const int fraction = int8_t(out[at + 40 + size_t(verts * 4 + v * 3 + k)]);
                    const int expected = Dewobble_Smooth(q.data(), n, j);
                    ASSERT_EQ(whole * 256 + fraction, expected) << "frame " << first + j << " vertex " << v << " axis " << k;
                    changed += expected != q[size_t(j)] * 256;
                }
            }
    EXPECT_GT(changed, 0) << "the runner's frames should wobble";
    // Frame headers (scale, translate, name) and normals are copied.
    for (int f = 0; f < l.frames; ++f) {
        const size_t from = size_t(l.ofs_frames + f * l.frame_size), to = size_t(l.ofs_frames + f * new_size);
        EXPECT_EQ(memcmp(&b[from], &out[to], 40), 0) << f;
        for (int v = 0; v < verts; ++v) EXPECT_EQ(b[from + 40 + size_t(v * 4 + 3)], out[to + 40 + size_t(v * 4 + 3)]);
    }
}

TEST(Dewobble, FilesThatDoNotQualifyAreLeftAlone) {
    const Bytes b = Runner();
    Bytes out;
    DewobbleLayout l = LayoutOf(b, int(b.size()));
    l.frames = 4;   // four frames or fewer
    EXPECT_FALSE(Dewobble_File(b.data(), l, out));
    l = LayoutOf(b, int(b.size()));
    l.frame_size = l.vertices * 7 + 40;   // already high-precision
    EXPECT_FALSE(Dewobble_File(b.data(), l, out));
    l = LayoutOf(b, int(b.size()));
    l.frames = 0x7FFFFFFF;   // a count whose sizes overflow 32 bits
    l.vertices = 0x10000;
    l.frame_size = l.vertices * 4 + 40;
    EXPECT_FALSE(Dewobble_File(b.data(), l, out));
    EXPECT_TRUE(out.empty());

    // Sequences of at most two frames: nothing to smooth.
    char tmpl[] = "/tmp/bv_dewobble_pairs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path desc = fs::path(tmpl) / "pairs.model";
    std::ofstream(desc) << "frames 6\nnames 0 1 a\nnames 2 3 b\nnames 4 5 c\nbox 0 0 0 8 8 8\nswing 0 5 2 0 0 4\n";
    const Bytes pairs = RunBvmodel(desc.string());
    fs::remove_all(tmpl);
    EXPECT_FALSE(Dewobble_File(pairs.data(), LayoutOf(pairs, int(pairs.size())), out));
    EXPECT_TRUE(out.empty());
}

// Every cut of the file, with its size word rewritten to agree (a header
// that lies about its frames): only a cut behind the frame block is copied,
// and nothing outside the cut is read.
TEST(Dewobble, CutFilesAreNeverReadPastTheirEnd) {
    const Bytes whole = Runner();
    const DewobbleLayout full = LayoutOf(whole, int(whole.size()));
    const size_t block_end = size_t(full.ofs_frames + full.frames * full.frame_size);
    for (size_t cut = 92; cut < whole.size(); cut += 5) {
        Bytes b(whole.begin(), whole.begin() + long(cut));
        b.shrink_to_fit();
        DewobbleLayout l = LayoutOf(whole, int(cut));
        l.header_end = int(cut);
        Bytes out;
        EXPECT_EQ(Dewobble_File(b.data(), l, out), cut >= block_end) << cut;
        if (!out.empty()) {
            EXPECT_EQ(out.size(), cut + size_t(full.frames * full.vertices * 3));
        }
    }
}

}  // namespace
