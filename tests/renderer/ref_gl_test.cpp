// The OpenGL renderer without a display (SDL's off-screen video driver and a
// software OpenGL): pictures, font characters, fills and raw frames land in
// the frame where they should. Skipped where no off-screen OpenGL exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/system.h"
#include "renderer/ref_gl_start.h"
#include "renderer/ref_test_env.h"
#include "shared/ref_api.h"
#include "support/bsp_read.h"
#include "support/environment.h"

// The software OpenGL driver keeps allocations for the life of the process,
// many of them in modules it has unloaded again (nothing to name in a leak
// suppression): leak checks are off in this program alone. The renderer's
// own code is leak-checked through the null renderer's tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using reftest::Tga;
using reftest::WriteFile;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

class RefGlTest : public reftest::EngineScratch {
protected:
    ReadPixelsFn read_pixels = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bvpic = std::string(BV_BINARY_DIR) + "/bin/bvpic ";
        std::filesystem::create_directories(Game() / "pics");
        ASSERT_EQ(system((bvpic + "font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bvpic + "palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        WriteFile(Game() / "pics/test.tga", Tga(4, 4, 10, 200, 30));
        // One effect picture of the pack's six: fire is a plain red square.
        std::filesystem::create_directories(Game() / "pics/fx");
        WriteFile(Game() / "pics/fx/fire.tga", Tga(8, 8, 255, 0, 0));
        if (!reftest::StartGlRenderer()) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
    // RGB of screen pixel (x, y) in a w x h read-back of the top-left corner.
    static std::vector<int> Pixel(const std::vector<uint8_t>& rgba, int w, int h, int x, int y) {
        const uint8_t* p = &rgba[size_t(((h - 1 - y) * w + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(RefGlTest, DrawsPicturesCharactersFillsAndRawFrames) {
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "/pics/test.tga");
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    ref.GetPicSize(&w, &h, "nothing");
    EXPECT_EQ(w, 0);

    ref.BeginDisplayFrame(0);
    ref.FillRect(0, 0, 16, 16, 15);                  // palette white
    ref.FillRectColor(16, 0, 16, 16, 1, 0, 0, 1);    // red
    ref.DrawChar(32, 0, 11);                         // the block cursor glyph
    ref.DrawChar(48, 0, 11 | 128);                   // ... in the second colour
    ref.DrawPic(64, 0, "test.tga");
    uint8_t palette[768] = {};
    palette[3 * 1 + 2] = 255;   // raw colour 1 is blue
    const uint8_t raw[4] = {0, 1, 1, 0};
    ref.SetRawPalette(palette);
    ref.DrawRawFrame(80, 0, 8, 8, 2, 2, raw);
    ref.SetRawPalette(nullptr);

    const int rw = 96, rh = 16;
    std::vector<uint8_t> rgba(size_t(rw * rh * 4));
    ASSERT_EQ(read_pixels(0, 0, rw, rh, rgba.data()), 1);
    ref.EndDisplayFrame();

    EXPECT_EQ(Pixel(rgba, rw, rh, 5, 5), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 20, 5), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 34, 3), (std::vector<int>{255, 255, 255}));   // inside the glyph
    EXPECT_EQ(Pixel(rgba, rw, rh, 32, 3), (std::vector<int>{0, 0, 0}));         // its left margin
    EXPECT_EQ(Pixel(rgba, rw, rh, 34, 12), (std::vector<int>{0, 0, 0}));        // below the 8-pixel cell
    const std::vector<int> second = Pixel(rgba, rw, rh, 50, 3);
    EXPECT_GT(second[0], second[2]);                                             // gold, not white
    EXPECT_EQ(Pixel(rgba, rw, rh, 65, 1), (std::vector<int>{10, 200, 30}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 69, 1), (std::vector<int>{0, 0, 0}));         // right of the 4 x 4 picture
    EXPECT_EQ(Pixel(rgba, rw, rh, 81, 1), (std::vector<int>{0, 0, 0}));         // raw colour 0
    EXPECT_EQ(Pixel(rgba, rw, rh, 86, 1), (std::vector<int>{0, 0, 255}));       // raw colour 1
}

TEST_F(RefGlTest, FrameDumpWritesOnlyPlainNamesInTheGameFolder) {
    Cmd_ExecuteLine("framedump ../escape");
    Cmd_ExecuteLine("framedump shot");
    ref.BeginDisplayFrame(0);
    ref.FillRect(0, 0, 640, 480, 15);
    ref.EndDisplayFrame();
    const std::string dump = reftest::ReadText(Game() / "shot.tga");
    ASSERT_EQ(dump.size(), 18u + 640u * 480u * 3u);
    EXPECT_EQ(uint8_t(dump[18]), 255);
    EXPECT_FALSE(std::filesystem::exists(root / "escape.tga"));
    EXPECT_NE(TakeConsole().find("framedump: bad name"), std::string::npos);
}

// ---------------------------------------------------------------- maps and models

// A view from (x, y, z) looking along +x, filling the 640 x 480 window.
RefDefinition View(float x, float y, float z) {
    RefDefinition v{};
    v.width = 640;
    v.height = 480;
    v.fov_x = 90;
    v.fov_y = 73.74f;
    v.view_origin = {x, y, z};
    return v;
}

void Put32(reftest::Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
void Put16(reftest::Bytes& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(unsigned(v) >> 8);
}

// A model of one triangle and two frames: md2, or mdx with one object.
reftest::Bytes TriangleModel(bool mdx) {
    const int header = mdx ? 92 : 68;
    const int skins = header, st = skins + 64, tris = st + 12, frames = tris + 12, objects = frames + 2 * 52;
    const int end = mdx ? objects + 32 + 2 * 24 : objects;
    reftest::Bytes b(size_t(end), 0);
    memcpy(b.data(), mdx ? "BVMX" : "BVM2", 4);
    const int words[] = {0, mdx ? 1 : 8, 16, 16, 52, 1, 3, 3, 1};
    for (int i = 1; i < 9; ++i) Put32(b, size_t(i) * 4, words[i]);
    if (mdx) {
        const int rest[] = {2, skins, st, 1, tris, frames, objects, 0, 0, 0, 0, objects + 32, end, 0};
        for (int i = 0; i < 14; ++i) Put32(b, size_t(9 + i) * 4, rest[i]);
        Put32(b, size_t(objects) + 4, 1);   // object 0: triangle 0, one triangle
        Put32(b, size_t(objects) + 12, 3);
    } else {
        const int rest[] = {0, 2, skins, st, tris, frames, end, end};
        for (int i = 0; i < 8; ++i) Put32(b, size_t(9 + i) * 4, rest[i]);
    }
    memcpy(&b[size_t(skins)], "models/tri/skin.tga", 19);
    for (int k = 0; k < 3; ++k) {
        Put16(b, size_t(st + k * 4), k * 8);
        Put16(b, size_t(st + k * 4 + 2), k * 4);
        Put16(b, size_t(tris + k * 2), k);
        Put16(b, size_t(tris + 6 + k * 2), k);
    }
    for (int f = 0; f < 2; ++f) {
        const size_t at = size_t(frames + f * 52);
        for (int k = 0; k < 3; ++k) {
            const float one = 1.0f;
            memcpy(&b[at + size_t(k) * 4], &one, 4);
        }
        const uint8_t corners[3][3] = {{0, 0, 0}, {32, 0, 0}, {0, 0, 32}};
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k) b[at + 40 + size_t(v) * 4 + size_t(k)] = uint8_t(corners[v][k] + f);
    }
    return b;
}

TEST_F(RefGlTest, BrokenModelFilesAreRefusedAndFramesAreClamped) {
    struct Case {
        const char* what;
        bool mdx_only;
        int md2_at, mdx_at;   // byte offsets of the field (-1: not in that format)
        int value;            // -1000: the file's length
    } const cases[] = {
        {"magic", false, 0, 0, 0},
        {"version", false, 4, 4, 7},
        {"skin width", false, 8, 8, 0},
        {"skin count", false, 20, 20, 33},
        {"vertex count", false, 24, 24, 0},
        {"texture coordinate count", false, 28, 28, 0},
        {"triangle count", false, 32, 32, 0},
        {"frame count", false, 40, 36, 0},
        {"frame count too big", false, 40, 36, 100000},
        {"frame size", false, 16, 16, 51},
        {"skin names past the end", false, 44, 40, -1000},
        {"coordinates past the end", false, 48, 44, -1000},
        {"triangles past the end", false, 52, 52, -1000},
        {"frames past the end", false, 56, 56, -1000},
        {"end past the file", false, 64, 84, -999},
        {"triangle vertex index", false, 68 + 64 + 12, 92 + 64 + 12, 3},
        {"triangle coordinate index", false, 68 + 64 + 12 + 6, 92 + 64 + 12 + 6, 3},
        {"object count", true, -1, 48, 0},
        {"object count too big", true, -1, 48, 9},
        {"object triangles past the model", true, -1, 92 + 64 + 12 + 12 + 104, 1},
        {"objects past the end", true, -1, 60, -1000},
    };
    std::filesystem::create_directories(Game() / "models/tri");
    for (bool mdx : {false, true}) {
        const std::string good = std::string("models/tri/good") + (mdx ? ".mdx" : ".md2");
        WriteFile(Game() / good, TriangleModel(mdx));
        ASSERT_NE(ref.LoadModel(good.c_str()), nullptr) << good;
        int n = 0;
        for (const Case& c : cases) {
            const int at = mdx ? c.mdx_at : c.md2_at;
            if (at < 0) continue;
            SCOPED_TRACE(std::string(c.what) + (mdx ? " (mdx)" : " (md2)"));
            reftest::Bytes b = TriangleModel(mdx);
            Put32(b, size_t(at), c.value == -1000 ? int(b.size()) : c.value == -999 ? int(b.size()) + 1 : c.value);
            const std::string name = "models/tri/bad" + std::to_string(n++) + (mdx ? ".mdx" : ".md2");
            WriteFile(Game() / name, b);
            EXPECT_EQ(ref.LoadModel(name.c_str()), nullptr);
        }
        for (size_t cut : {size_t(0), size_t(30), TriangleModel(mdx).size() - 1}) {
            reftest::Bytes b = TriangleModel(mdx);
            b.resize(cut);
            const std::string name = "models/tri/cut" + std::to_string(cut) + (mdx ? ".mdx" : ".md2");
            WriteFile(Game() / name, b);
            EXPECT_EQ(ref.LoadModel(name.c_str()), nullptr) << "cut to " << cut;
        }
    }
    // Frame numbers beyond the model are clamped when drawn.
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    ref.BeginLevelLoad("room");
    RefEntity ents[2]{};
    for (int i = 0; i < 2; ++i) {
        ents[i].model = ref.LoadModel(i ? "models/tri/good.mdx" : "models/tri/good.md2");
        ents[i].origin = {64, float(i * 40 - 20), 40};
        ents[i].frame = i ? 100000 : -3;
        ents[i].old_frame = i ? -1 : 7;
        ents[i].back_lerp = 0.5f;
        ents[i].skin_number = 40;
    }
    ref.EndLevelLoad();
    RefDefinition v = View(0, 0, 48);
    v.entity_count = 2;
    v.entities = ents;
    ref.BeginDisplayFrame(0);
    ref.RenderScene(&v);
    ref.EndDisplayFrame();
}

TEST_F(RefGlTest, BrokenMapRenderLumpsAreRefusedOrDrawnUnlit) {
    const reftest::Bytes good = reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp");
    bsp_read::Map m;
    ASSERT_EQ(bsp_read::Parse(good, m), "");
    ASSERT_FALSE(m.faces.empty());
    const int faces = int(m.faces.size());
    enum Width { I32, I16 };
    struct Case {
        const char* what;
        int lump, record_size, record, field;   // lump -1: the header's entry of lump `record`
        Width width;
        int value;
        bool refused;
    } const cases[] = {
        {"face plane", 6, 20, 0, 0, I16, int(m.planes.size()), true},
        {"face side", 6, 20, 0, 2, I16, 2, true},
        {"face first edge", 6, 20, 0, 4, I32, int(m.surfEdges.size()), true},
        {"face first edge negative", 6, 20, 0, 4, I32, -1, true},
        {"face edge count", 6, 20, 0, 8, I16, 2, true},
        {"face edge count negative", 6, 20, 0, 8, I16, -4, true},
        {"face texture info", 6, 20, 0, 10, I16, int(m.texinfo.size()), true},
        {"face texture info negative", 6, 20, 0, 10, I16, -1, true},
        {"face light past the lump", 6, 20, 0, 16, I32, int(m.light.size()) - 3, false},
        {"texture axis past any map (1e30)", 5, 76, 0, 0, I32, 0x7149F2CA, false},
        {"surface edge", 12, 4, 0, 0, I32, int(m.edges.size()), true},
        {"surface edge zero", 12, 4, 0, 0, I32, 0, true},
        {"edge vertex", 11, 4, 1, 0, I16, int(m.vertices.size()), true},
        {"leaf face", 9, 2, 0, 0, I16, faces, true},
        {"leaf face range", 8, 28, 1, 22, I16, int(m.leafFaces.size()) + 1, true},
        {"node face range", 4, 28, 0, 26, I16, faces + 1, true},
        {"model face range", 13, 48, 0, 44, I32, faces + 1, true},
        {"faces lump size", -1, 0, 6, 4, I32, m.length[6] - 1, true},
        {"light lump cut short", -1, 0, 7, 4, I32, 2, false},
        {"vertices lump past the file", -1, 0, 2, 4, I32, int(good.size()), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name each time: the same map twice in a row is kept loaded.
        const std::string name = "broken" + std::to_string(n++);
        reftest::Bytes b = good;
        const size_t at = c.lump < 0 ? size_t(8 + c.record * 8 + c.field)
                                     : size_t(m.offset[c.lump] + c.record * c.record_size + c.field);
        if (c.width == I32) Put32(b, at, c.value);
        else Put16(b, at, c.value);
        WriteFile(Game() / ("maps/" + name + ".bsp"), b);
        bool refused = false;
        try {
            ref.BeginLevelLoad(name.c_str());
        } catch (const ComError& e) {
            refused = true;
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        }
        EXPECT_EQ(refused, c.refused);
        if (refused) continue;
        // It loaded: it draws without reading out of bounds.
        RefDefinition v = View(0, 0, 48);
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        ref.EndDisplayFrame();
    }
    for (size_t cut : {size_t(10), good.size() / 2}) {
        reftest::Bytes b = good;
        b.resize(cut);
        WriteFile(Game() / "maps/cut.bsp", b);
        EXPECT_THROW(ref.BeginLevelLoad("cut"), ComError) << "cut to " << cut;
    }
}

// A leaf's first leaf face with its top bit set, or a range past the leaf
// face table: with the library's model rules the level is refused under the
// leaf loader's own message; without them a range past the table is refused
// as a broken map and a top bit inside the table is an index like any other.
TEST_F(RefGlTest, LeafFaceNumbersPastTheTableRefuseTheLevel) {
    reftest::Bytes good = reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp");
    bsp_read::Map m;
    ASSERT_EQ(bsp_read::Parse(good, m), "");
    // Room for a leaf face number with its top bit set inside the table: the
    // leaf face lump grows to 0x8001 entries (all face 0) at the file's end.
    const int32_t table = 0x8001;
    reftest::Bytes big = good;
    const size_t at = big.size();
    big.resize(at + size_t(table) * 2, 0);
    Put32(big, 8 + 9 * 8, int32_t(at));
    Put32(big, 8 + 9 * 8 + 4, table * 2);
    auto* record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* what;
        bool big_table;
        int first, count;   // of leaf 1
        bool library;
        const char* refusal;   // "" loads
    } const cases[] = {
        {"top bit, library", true, 0x8000, 1, true, "Mod_LoadLeafs: bad firstleafface number\n"},
        {"top bit, no library", true, 0x8000, 1, false, ""},
        {"past the table, library", false, int(m.leafFaces.size()), 1, true,
         "Mod_LoadLeafs: bad firstleafface number\n"},
        {"past the table, no library", false, int(m.leafFaces.size()), 1, false, "bad leaf face range"},
        {"inside the table, library", false, 0, 1, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reftest::Bytes b = c.big_table ? big : good;
        const size_t leaf = size_t(m.offset[8] + 28);
        reftest::Put16(b, leaf + 20, c.first);
        reftest::Put16(b, leaf + 22, c.count);
        const std::string name = "leaves" + std::to_string(n++);
        WriteFile(Game() / ("maps/" + name + ".bsp"), b);
        record->switches.model_fixes = c.library;
        std::string refusal;
        try {
            ref.BeginLevelLoad(name.c_str());
            ref.EndLevelLoad();
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            refusal = e.text;
        }
        if (c.refusal[0] == 0) EXPECT_EQ(refusal, "");
        else EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
    record->switches.model_fixes = 0;
}

TEST_F(RefGlTest, MissingTextureIsACheckerNamedOnce) {
    WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    TakeConsole();
    ref.BeginLevelLoad("room");
    ref.EndLevelLoad();
    RefDefinition v = View(-100, 0, 100);
    v.view_angles = {45, 0, 0};   // down at the floor
    std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
    for (int frame = 0; frame < 3; ++frame) {
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        if (frame == 2) {
            ASSERT_EQ(read_pixels(0, 0, 640, 480, rgba.data()), 1);
        }
        ref.EndDisplayFrame();
    }
    const std::string console = TakeConsole();
    const std::string line = "Can't find texture: textures/floor/concrete";
    const size_t first = console.find(line);
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_EQ(console.find(line, first + 1), std::string::npos) << "named more than once";
    // The checker's magenta squares, lit: red and blue equal, no green.
    int magenta = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] > 20 && rgba[i + 1] == 0 && std::abs(int(rgba[i]) - int(rgba[i + 2])) <= 2) magenta++;
    EXPECT_GT(magenta, 640 * 480 / 10);
    Cmd_ExecuteLine("imagelist");
    Cmd_ExecuteLine("modellist");
    const std::string lists = TakeConsole();
    EXPECT_NE(lists.find("images,"), std::string::npos);
    EXPECT_NE(lists.find("maps/room.bsp"), std::string::npos);
}


// Renderer effects: a kind with its picture is drawn with it (fire: the red
// square written above), a kind whose picture is missing with the plain dot
// (glow: white), named once at start-up; a kind the renderer does not know is
// not drawn; an effect is gone once its life is over.
TEST_F(RefGlTest, EffectsAreDrawnWithTheirPicturesOrAPlainDot) {
    const std::string console = TakeConsole();
    EXPECT_NE(console.find("Effect picture pics/fx/glow.tga is missing: its effects are drawn as plain dots"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("pics/fx/fire.tga is missing"), std::string::npos) << console;
    const Vector3 still{0, 0, 0};
    ref.SpawnParticleEffect(110, 0, Vector3{100, -40, 0}, still, 0, 1, 1, 1, 0, 40, 40, 40, 40);   // fire
    ref.SpawnParticleEffect(20, 0, Vector3{100, 40, 0}, still, 0, 1, 1, 1, 0, 40, 40, 40, 40);     // glow
    ref.SpawnParticleEffect(3, 0, Vector3{100, 0, 0}, still, 0, 1, 1, 1, 0, 40, 40, 40, 40);       // unknown
    RefDefinition v = View(0, 0, 0);
    std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
    for (float time : {1.0f, 3.0f}) {
        SCOPED_TRACE(time);
        v.time = time;
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        ASSERT_EQ(read_pixels(0, 0, 640, 480, rgba.data()), 1);
        ref.EndDisplayFrame();
        // 40 units wide at 100 ahead: 128 pixels, centred at x 448 (fire) and 192 (glow).
        const std::vector<int> fire = Pixel(rgba, 640, 480, 448 + 40, 240 + 40);
        const std::vector<int> glow = Pixel(rgba, 640, 480, 192, 240);
        const std::vector<int> unknown = Pixel(rgba, 640, 480, 320, 240);
        if (time < 2) {
            EXPECT_EQ(fire, (std::vector<int>{255, 0, 0}));
            EXPECT_GT(glow[0], 200);
            EXPECT_GT(glow[1], 150);   // the warm white dot, not the red fire picture
        } else {
            EXPECT_EQ(fire, (std::vector<int>{0, 0, 0}));
            EXPECT_EQ(glow, (std::vector<int>{0, 0, 0}));
        }
        EXPECT_EQ(unknown, (std::vector<int>{0, 0, 0}));
    }
}


// An effect moves with its velocity, reaches its end size after its growth
// time and fades over its life: fire (the red square) from 40 units right of
// the view line, moving left at 80 units a second, 20 units wide growing to
// 40 in half a second, alpha 1 to 0 over one second.
TEST_F(RefGlTest, EffectsMoveGrowAndFade) {
    ref.SpawnParticleEffect(110, 0, Vector3{100, -40, 0}, Vector3{0, 80, 0}, 0, 1, 1, 0, 0.5f, 20, 40, 20, 40);
    RefDefinition v = View(0, 0, 0);
    std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
    struct Frame {
        float time;
        int inside, outside;   // x of a pixel inside the square and one just outside
        int red_min, red_max;
    };
    // At birth: 64 pixels wide at x 448. Half a second on: at the view line
    // (x 320), 128 wide, at half alpha.
    for (const Frame& f : {Frame{1.0f, 448 + 25, 448 + 40, 250, 255}, Frame{1.5f, 320 + 55, 320 + 70, 100, 160}}) {
        SCOPED_TRACE(f.time);
        v.time = f.time;
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        ASSERT_EQ(read_pixels(0, 0, 640, 480, rgba.data()), 1);
        ref.EndDisplayFrame();
        const std::vector<int> in = Pixel(rgba, 640, 480, f.inside, 240);
        EXPECT_GE(in[0], f.red_min);
        EXPECT_LE(in[0], f.red_max);
        EXPECT_EQ(in[1], 0);
        EXPECT_EQ(Pixel(rgba, 640, 480, f.outside, 240), (std::vector<int>{0, 0, 0}));
    }
}

}  // namespace
