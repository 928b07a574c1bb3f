// The model writer: md2 and mdx files written by bvmodel, read back word by
// word; bounds per object and frame follow the boxes and their shifts; bad
// descriptions write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kTool = fs::path(BV_BINARY_DIR) / "bin/bvmodel";

class ModelToolTest : public ::testing::Test {
public:
    fs::path root;
    void SetUp() override {
        char tmpl[] = "/tmp/bv_model_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_TRUE(fs::exists(kTool)) << kTool;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // `lines`: description lines given on the command line.
    int Run(const std::string& description, const std::string& out_name, const std::vector<std::string>& lines = {}) {
        std::ofstream(root / "in.model") << description;
        std::string cmd = "'" + kTool.string() + "' '" + (root / "in.model").string() + "' '" +
                          (root / out_name).string() + "'";
        for (const std::string& line : lines) cmd += " '" + line + "'";
        cmd += " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    std::vector<uint8_t> Read(const std::string& name) {
        std::ifstream f(root / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
           static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

float Float(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t bits = Word(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

const char* BODY =
    "frames 6\n"
    "skin 32 16\n"
    "skinname players/test/body.tga\n"
    "object head   # the top\n"
    "box -4 -4 40 4 4 48\n"
    "object legs\n"
    "box -8 -8 -24 8 8 0\n"
    "box 8 -8 -24 0 8 -12\n"   // corners in any order
    "shift 2 3 0 0 -10\n"
    "shiftall 4 5 1 0 -5\n";

TEST_F(ModelToolTest, MdxHeaderObjectsAndBounds) {
    ASSERT_EQ(Run(BODY, "body.mdx"), 0);
    const std::vector<uint8_t> b = Read("body.mdx");
    ASSERT_GE(b.size(), 92u);
    EXPECT_EQ(std::memcmp(b.data(), "BVMX", 4), 0);
    EXPECT_EQ(Word(b, 9 * 4), 6u);    // frames
    EXPECT_EQ(Word(b, 12 * 4), 2u);   // objects
    EXPECT_EQ(Word(b, 21 * 4), b.size());
    EXPECT_EQ(Word(b, 6 * 4), 24u);   // three boxes of 8 corners
    EXPECT_EQ(Word(b, 8 * 4), 36u);   // and 12 triangles each
    const size_t bounds = Word(b, 20 * 4);
    ASSERT_EQ(bounds + 2 * 6 * 24, b.size());

    struct Row {
        int object, frame;
        float mins[3], maxs[3];
    };
    const Row rows[] = {
        {0, 0, {-4, -4, 40}, {4, 4, 48}},
        {0, 2, {-4, -4, 40}, {4, 4, 48}},    // the shift moved the legs only
        {0, 4, {-3, -4, 35}, {5, 4, 43}},    // shiftall moved both
        {1, 0, {-8, -8, -24}, {8, 8, 0}},
        {1, 3, {-8, -8, -34}, {8, 8, -10}},
        {1, 5, {-7, -8, -29}, {9, 8, -5}},
    };
    for (const Row& r : rows) {
        const size_t at = bounds + (static_cast<size_t>(r.object) * 6 + r.frame) * 24;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(Float(b, at + 4 * i), r.mins[i]) << r.object << "/" << r.frame;
            EXPECT_FLOAT_EQ(Float(b, at + 12 + 4 * i), r.maxs[i]) << r.object << "/" << r.frame;
        }
    }
    // The object table: the legs' triangles follow the head's.
    const size_t objects = Word(b, 15 * 4);
    EXPECT_EQ(Word(b, objects + 0), 0u);
    EXPECT_EQ(Word(b, objects + 4), 12u);
    EXPECT_EQ(Word(b, objects + 32), 12u);
    EXPECT_EQ(Word(b, objects + 36), 24u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[objects + 48]), "legs");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[Word(b, 10 * 4)]), "players/test/body.tga");
}

TEST_F(ModelToolTest, Md2FramesDecodeToTheBoxes) {
    ASSERT_EQ(Run(BODY, "tris.md2"), 0);
    const std::vector<uint8_t> b = Read("tris.md2");
    ASSERT_GE(b.size(), 68u);
    EXPECT_EQ(std::memcmp(b.data(), "BVM2", 4), 0);
    EXPECT_EQ(Word(b, 4), 8u);
    EXPECT_EQ(Word(b, 6 * 4), 24u);
    EXPECT_EQ(Word(b, 10 * 4), 6u);
    EXPECT_EQ(Word(b, 16 * 4), b.size());
    const uint32_t frame_size = Word(b, 4 * 4);
    EXPECT_EQ(frame_size, 40u + 4 * 24);
    // Vertex 8 + 0 is the legs' first corner (-8 -8 -24); on frame 3 it lies 10 lower.
    for (int frame : {0, 3}) {
        const size_t at = Word(b, 14 * 4) + frame * frame_size;
        const size_t v = at + 40 + 8 * 4;
        float decoded[3];
        for (int i = 0; i < 3; ++i) {
            decoded[i] = b[v + i] * Float(b, at + 4 * i) + Float(b, at + 12 + 4 * i);
        }
        EXPECT_NEAR(decoded[0], -8.0f, 0.5f);
        EXPECT_NEAR(decoded[2], frame == 3 ? -34.0f : -24.0f, 0.5f);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 24])), "frame" + std::to_string(frame));
    }
}

// A description split into a shared shape (in a sub-folder, included) and
// its own frames writes the same bytes as the whole text in one file; select
// sends later shifts to an earlier object; a swing moves by sin of the phase.
TEST_F(ModelToolTest, IncludesSelectAndSwings) {
    fs::create_directories(root / "parts");
    std::ofstream(root / "parts" / "shape.model") << "object head\nbox -4 -4 40 4 4 48\n"
                                                     "include legs.model\n";
    std::ofstream(root / "parts" / "legs.model") << "object legs\nbox -8 -8 -24 8 8 0\n";
    const char* whole =
        "frames 8\n"
        "object head\nbox -4 -4 40 4 4 48\n"
        "object legs\nbox -8 -8 -24 8 8 0\n"
        "shift 2 3 0 0 -10\n";
    const char* split =
        "frames 6\n"
        "include parts/shape.model\n"
        "frames 8\n"   // raised after the include
        "select legs\n"
        "shift 2 3 0 0 -10\n";
    ASSERT_EQ(Run(whole, "whole.mdx"), 0);
    ASSERT_EQ(Run(split, "split.mdx"), 0);
    EXPECT_EQ(Read("whole.mdx"), Read("split.mdx"));

    ASSERT_EQ(Run("frames 8\ninclude parts/shape.model\nselect head\nswing 2 7 4 0 0 10\n", "swing.mdx"), 0);
    const std::vector<uint8_t> b = Read("swing.mdx");
    ASSERT_GE(b.size(), 92u);
    const size_t bounds = Word(b, 20 * 4);
    ASSERT_EQ(bounds + 2 * 8 * 24, b.size());
    const struct {
        int object, frame;
        float min_z;
    } rows[] = {
        {0, 0, 40}, {0, 2, 40},    // before the swing, and its first frame at rest
        {0, 3, 50}, {0, 4, 40},    // a quarter period: the full swing; half: back
        {0, 5, 30}, {0, 7, 50},    // three quarters: the other way; a new cycle
        {1, 3, -24},               // the legs were not selected
    };
    for (const auto& r : rows) {
        const size_t at = bounds + (static_cast<size_t>(r.object) * 8 + r.frame) * 24;
        EXPECT_NEAR(Float(b, at + 8), r.min_z, 1e-4) << r.object << "/" << r.frame;
    }
    // The object table keeps the file order: head first, though the legs
    // were selected last.
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[Word(b, 15 * 4) + 16]), "head");
}

TEST_F(ModelToolTest, BadIncludesSelectsAndSwingsWriteNothing) {
    std::ofstream(root / "loop.model") << "include loop.model\n";
    std::ofstream(root / "broken.model") << "box 0 0 0 1 1\n";
    const char* bad[] = {
        "include missing.model\n",
        "include loop.model\n",                                  // includes itself forever
        "include broken.model\n",                                // an error inside the included file
        "include\n",
        "box 0 0 0 1 1 1\nselect nobody\n",
        "frames 4\nbox 0 0 0 1 1 1\nswing 0 3 1 0 0 1\n",        // period below 2
        "frames 4\nbox 0 0 0 1 1 1\nswing 0 3 0 0 1\n",          // no period
        "frames 4\nbox 0 0 0 1 1 1\nswing 0 4 4 0 0 1\n",        // past the last frame
        "frames 4\nbox 0 0 0 1 1 1\nshift 0 3 0 0 1\nframes 3\n",  // drops a shifted frame
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.mdx"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.mdx")) << text;
    }
}

TEST_F(ModelToolTest, BadDescriptionsWriteNothing) {
    const char* bad[] = {
        "box 0 0 0 1 1\n",                 // five numbers
        "frames 0\nbox 0 0 0 1 1 1\n",
        "frames 2\nbox 0 0 0 1 1 1\nshift 1 2 0 0 1\n",   // past the last frame
        "object a\n",                      // no box
        "spin 1\n",
        "box 0 0 0 1 1 1 7\n",             // a word too many
        "object a\nbox 0 0 0 1 1 1\nobject b\nbox 0 0 0 1 1 1\nobject c\nbox 0 0 0 1 1 1\n"
        "object d\nbox 0 0 0 1 1 1\nobject e\nbox 0 0 0 1 1 1\nobject f\nbox 0 0 0 1 1 1\n"
        "object g\nbox 0 0 0 1 1 1\nobject h\nbox 0 0 0 1 1 1\nobject i\nbox 0 0 0 1 1 1\n",
        "box 0 0 0 nan 1 1\n",
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.mdx"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.mdx")) << text;
    }
    EXPECT_NE(Run("box 0 0 0 1 1 1\n", "out.obj"), 0);
}

// A region makes the later boxes show a rectangle of the skin on their +x
// face, upright as seen from +x: its four corners follow the skin's own
// four, and the +x face's two triangles take them -y, -z at the bottom left.
// "region all" goes back to the whole skin; bad rectangles write nothing.
TEST_F(ModelToolTest, RegionsLabelBoxFaces) {
    ASSERT_EQ(Run("skin 256 128\nbox 0 0 0 1 1 1\nregion 10 20 74 28\nbox 0 -8 0 1 8 6\nregion all\n"
                  "box 0 0 0 1 1 1\n",
                  "label.md2"),
              0);
    const std::vector<uint8_t> b = Read("label.md2");
    ASSERT_GE(b.size(), 68u);
    ASSERT_EQ(Word(b, 7 * 4), 8u);   // the skin's corners, then the region's
    const size_t st = Word(b, 12 * 4);
    auto s_t = [&](int i) {
        return std::pair<int, int>(b.at(st + i * 4) | b.at(st + i * 4 + 1) << 8,
                                   b.at(st + i * 4 + 2) | b.at(st + i * 4 + 3) << 8);
    };
    EXPECT_EQ(s_t(3), (std::pair<int, int>(255, 127)));
    EXPECT_EQ(s_t(4), (std::pair<int, int>(10, 28)));   // -y, -z: bottom left
    EXPECT_EQ(s_t(5), (std::pair<int, int>(10, 20)));   // -y, +z: top left
    EXPECT_EQ(s_t(6), (std::pair<int, int>(74, 28)));   // +y, -z: bottom right
    EXPECT_EQ(s_t(7), (std::pair<int, int>(74, 20)));   // +y, +z: top right
    // Triangles (12 bytes: 3 vertices, 3 texture coordinates): the first box
    // and the last use the skin's corners, the middle one the region's.
    const size_t tris = Word(b, 13 * 4);
    for (int t = 0; t < 36; ++t)
        for (int k = 0; k < 3; ++k) {
            const int index = b.at(tris + t * 12 + 6 + k * 2) | b.at(tris + t * 12 + 7 + k * 2) << 8;
            if (t >= 12 && t < 24) EXPECT_GE(index, 4) << t;
            else EXPECT_LT(index, 4) << t;
        }
    // The +x face's corners: vertex 1 (-y, -z) takes the bottom left.
    const size_t plus_x = tris + (12 + 10) * 12;
    EXPECT_EQ(b.at(plus_x) | b.at(plus_x + 1) << 8, 8 + 1);
    EXPECT_EQ(b.at(plus_x + 6) | b.at(plus_x + 7) << 8, 4);
    for (const char* bad : {"region 10 20 10 28\nbox 0 0 0 1 1 1\n", "region 10 20 74\nbox 0 0 0 1 1 1\n",
                            "region -1 0 4 4\nbox 0 0 0 1 1 1\n", "region some\nbox 0 0 0 1 1 1\n"}) {
        EXPECT_NE(Run(bad, "bad.md2"), 0) << bad;
        EXPECT_FALSE(fs::exists(root / "bad.md2")) << bad;
    }
}

TEST_F(ModelToolTest, SpriteFramesAndTheirPictures) {
    ASSERT_EQ(Run("# two frames of smoke\nframe 32 48 16 40 sprites/smoke_1.tga\nframe 64 64 32 32 sprites/smoke_2.tga\n",
                  "smoke.sp2"),
              0);
    const auto b = Read("smoke.sp2");
    ASSERT_EQ(b.size(), 12u + 2 * (16 + 64));
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BVS2");
    EXPECT_EQ(Word(b, 4), 2u);
    EXPECT_EQ(Word(b, 8), 2u);
    struct Frame {
        uint32_t w, h, x, y;
        const char* picture;
    };
    const Frame frames[] = {{32, 48, 16, 40, "sprites/smoke_1.tga"}, {64, 64, 32, 32, "sprites/smoke_2.tga"}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = 12 + i * 80;
        EXPECT_EQ(Word(b, at), frames[i].w);
        EXPECT_EQ(Word(b, at + 4), frames[i].h);
        EXPECT_EQ(Word(b, at + 8), frames[i].x);
        EXPECT_EQ(Word(b, at + 12), frames[i].y);
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[at + 16]), frames[i].picture);
        EXPECT_EQ(b[at + 16 + 63], 0);
    }
}

TEST_F(ModelToolTest, BadSpritesWriteNothing) {
    const char* bad[] = {
        "",                                            // no frame
        "frame 32 32 0 0\n",                           // no picture
        "frame 0 32 0 0 a.tga\n",                      // empty size
        "frame 32 2000 0 0 a.tga\n",                   // too big
        "frame 32 32 0 0 ../a.tga\n",                  // leaves the game folder
        "frame 32 32 0 0 /a.tga\n",
        "frame 32 32 0 0 c:a.tga\n",
        "frame 32 32 0 0 a.tga extra\n",
        "box 0 0 0 1 1 1\n",                           // a model, not a sprite
        "frame 32 32 0 0 sprites/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.tga\n",
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.sp2"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.sp2")) << text;
    }
    std::string many;
    for (int i = 0; i < 33; ++i) {
        many += "frame 8 8 4 4 a.tga\n";
    }
    EXPECT_NE(Run(many, "bad.sp2"), 0);
}

// Named frame runs and files cut short (fixtures for the loaders).
TEST_F(ModelToolTest, FrameNamesAndCutFiles) {
    ASSERT_EQ(Run("frames 12\nnames 0 5 run\nnames 6 10 Stand\nbox 0 0 0 8 8 8\n", "named.md2"), 0);
    const std::vector<uint8_t> b = Read("named.md2");
    const uint32_t frame_size = Word(b, 16), frames_at = Word(b, 56);
    const char* expected[] = {"run01", "run02", "run03", "run04", "run05", "run06", "Stand01",
                              "Stand02", "Stand03", "Stand04", "Stand05", "frame11"};
    for (int f = 0; f < 12; ++f)
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[frames_at + f * frame_size + 24]), expected[f]) << f;

    ASSERT_EQ(Run("frames 2\nbox 0 0 0 8 8 8\ncut 100\n", "cut.md2"), 0);
    EXPECT_EQ(Read("cut.md2").size(), 100u);
    ASSERT_EQ(Run("frames 2\nbox 0 0 0 8 8 8\ncut 100000\n", "whole.md2"), 0);
    EXPECT_EQ(Read("whole.md2").size(), size_t(Word(Read("whole.md2"), 64))) << "a cut past the end keeps the file";

    const char* bad[] = {
        "frames 4\nnames 2 4 run\nbox 0 0 0 1 1 1\n",              // past the last frame
        "frames 4\nnames 2 1 run\nbox 0 0 0 1 1 1\n",              // backwards
        "frames 4\nnames 0 1 abcdefghijklmn\nbox 0 0 0 1 1 1\n",   // 14 characters
        "frames 200\nnames 0 99 run\nbox 0 0 0 1 1 1\n",           // 100 frames
        "cut 0\nbox 0 0 0 1 1 1\n",
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.md2"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.md2")) << text;
    }
}

// One shape serves many sizes: the lines after the paths come first (the
// frame count that "last" then names), `turn` lays x along y and `fit`
// stretches the frame-0 bounds onto the box, swings scaled with it; round
// bars are octagons of three boxes, tapers one such bar per step.
TEST_F(ModelToolTest, ShapesFittedTurnedAndRound) {
    const char* shape =
        "object base\nbox 0 -2 0 8 2 2\n"
        "object top\ncylinder z 4 0 2 6 2\nswing 0 last 4 0 0 1\n";
    struct Case {
        std::vector<std::string> lines;
        int frames;
        float mins[3], maxs[3];   // the whole model on frame 0
        float top_z_frame1;       // the top object's highest point a quarter swing on
    };
    const Case cases[] = {
        {{}, 1, {0, -2, 0}, {8, 2, 6}, 0},
        {{"frames 8"}, 8, {0, -2, 0}, {8, 2, 6}, 7},
        {{"frames 8", "fit -16 -4 -10 16 4 14"}, 8, {-16, -4, -10}, {16, 4, 14}, 18},   // z doubled: swing 2
        {{"frames 8", "turn"}, 8, {-2, -8, 0}, {2, 0, 6}, 7},
        {{"frames 8", "turn", "fit -4 -32 0 4 32 12"}, 8, {-4, -32, 0}, {4, 32, 12}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "no lines" : c.lines.back());
        ASSERT_EQ(Run(shape, "shape.mdx", c.lines), 0);
        const std::vector<uint8_t> b = Read("shape.mdx");
        ASSERT_GE(b.size(), 92u);
        ASSERT_EQ(Word(b, 9 * 4), static_cast<uint32_t>(c.frames));
        EXPECT_EQ(Word(b, 6 * 4), 8u + 24u) << "a box and a bar of three boxes";
        const size_t bounds = Word(b, 20 * 4);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int o = 0; o < 2; ++o) {
            const size_t at = bounds + static_cast<size_t>(o * c.frames) * 24;
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], Float(b, at + 4 * i));
                hi[i] = std::max(hi[i], Float(b, at + 12 + 4 * i));
            }
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], c.mins[i], 1e-3) << "axis " << i;
            EXPECT_NEAR(hi[i], c.maxs[i], 1e-3) << "axis " << i;
        }
        if (c.frames > 1) {
            EXPECT_NEAR(Float(b, bounds + static_cast<size_t>(c.frames + 1) * 24 + 20), c.top_z_frame1, 1e-3);
        }
    }

    // A taper narrows step by step: a cone of four steps from radius 8 to 2.
    ASSERT_EQ(Run("taper z 0 0 0 8 8 2 4\n", "cone.md2"), 0);
    const std::vector<uint8_t> cone = Read("cone.md2");
    EXPECT_EQ(Word(cone, 6 * 4), 4u * 24u);
    const size_t at = Word(cone, 14 * 4);
    const float scale_x = Float(cone, at), min_x = Float(cone, at + 12);
    const float scale_z = Float(cone, at + 8), min_z = Float(cone, at + 20);
    float widest_top = 0;   // the widest corner of the last step (z 6..8)
    for (uint32_t v = 0; v < Word(cone, 6 * 4); ++v) {
        const float x = cone[at + 40 + v * 4] * scale_x + min_x;
        const float z = cone[at + 40 + v * 4 + 2] * scale_z + min_z;
        if (z > 6.5f) widest_top = std::max(widest_top, std::fabs(x));
    }
    EXPECT_NEAR(min_x, -8.0f, 0.1f);
    EXPECT_NEAR(widest_top, 2.0f, 0.1f);

    const char* bad[] = {
        "cylinder w 0 0 0 1 1\n",          // no such axis
        "cylinder z 0 0 0 1 0\n",          // no radius
        "cylinder z 0 0 0 1\n",
        "taper z 0 0 0 4 2 1 0\n",         // no steps
        "taper z 0 0 0 4 2 1 17\n",        // too many
        "box 0 0 0 1 1 1\nfit 0 0 0 1 1\n",
        "box 0 0 0 1 1 1\nfit 0 0 2 1 1 1\n",   // min above max
        "frames 2\nbox 0 0 0 1 1 1\nswing 0 lost 2 0 0 1\n",
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.mdx"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.mdx")) << text;
    }
}

// A travel moves the whole finished model, objects named after it too, in
// the units the fit leaves: two parts fitted to different scales go the
// same way by the same amount, evenly from nothing on its first frame to
// all of it on its last, and stay there after it; travels add up.
TEST_F(ModelToolTest, TravelsMoveTheFittedModelAsOne) {
    const char* shape =
        "object base\nbox 0 -2 0 8 2 2\n"
        "object top\nbox 2 -1 2 6 1 6\n";
    // A part stretched four times along x and another left as it is.
    const std::vector<std::string> moves = {"frames 12", "travel 2 6 40 0 -4", "travel 6 last 20 0 0"};
    std::vector<std::string> wide = moves, plain = moves;
    wide.push_back("fit -16 -2 0 16 2 6");
    ASSERT_EQ(Run(shape, "wide.mdx", wide), 0);
    ASSERT_EQ(Run(shape, "plain.mdx", plain), 0);
    struct Row {
        int frame;
        float dx, dz;   // how far every object has gone
    };
    const Row rows[] = {{0, 0, 0}, {2, 0, 0}, {4, 20, -2}, {6, 40, -4}, {8, 48, -4}, {11, 60, -4}};
    for (const char* name : {"wide.mdx", "plain.mdx"}) {
        const std::vector<uint8_t> b = Read(name);
        ASSERT_GE(b.size(), 92u) << name;
        ASSERT_EQ(Word(b, 9 * 4), 12u) << name;
        const size_t bounds = Word(b, 20 * 4);
        for (int o = 0; o < 2; ++o) {
            const size_t first = bounds + static_cast<size_t>(o * 12) * 24;
            for (const Row& r : rows) {
                const size_t at = first + static_cast<size_t>(r.frame) * 24;
                SCOPED_TRACE(std::string(name) + " object " + std::to_string(o) + " frame " + std::to_string(r.frame));
                EXPECT_NEAR(Float(b, at) - Float(b, first), r.dx, 1e-3);
                EXPECT_NEAR(Float(b, at + 4) - Float(b, first + 4), 0, 1e-3);
                EXPECT_NEAR(Float(b, at + 8) - Float(b, first + 8), r.dz, 1e-3);
                EXPECT_NEAR(Float(b, at + 12) - Float(b, first + 12), r.dx, 1e-3) << "the boxes keep their size";
            }
        }
    }
    // The vertices go with the bounds: the md2's first corner on the last frame.
    ASSERT_EQ(Run(shape, "wide.md2", wide), 0);
    const std::vector<uint8_t> b = Read("wide.md2");
    ASSERT_GE(b.size(), 68u);
    const size_t last = Word(b, 14 * 4) + 11 * Word(b, 4 * 4);
    EXPECT_NEAR(b[last + 40] * Float(b, last) + Float(b, last + 12), -16.0f + 60.0f, 0.5f);

    const char* bad[] = {
        "frames 4\nbox 0 0 0 1 1 1\ntravel 0 4 1 0 0\n",             // past the last frame
        "frames 4\nbox 0 0 0 1 1 1\ntravel 3 2 1 0 0\n",             // backwards
        "frames 4\nbox 0 0 0 1 1 1\ntravel 0 3 1 0\n",               // two numbers
        "frames 4\ntravel 0 3 1 0 0\nbox 0 0 0 1 1 1\nframes 3\n",  // drops a travelled frame
    };
    for (const char* text : bad) {
        EXPECT_NE(Run(text, "bad.mdx"), 0) << text;
        EXPECT_FALSE(fs::exists(root / "bad.mdx")) << text;
    }
}

}  // namespace
