// r_hires turned off, and the game folder changed, in the running program,
// with the OpenGL renderer under a virtual display, on the sample level whose
// bricks, floors and doors have high-resolution replacements in the pack.
// With the patch library the image list marks the replacements "H" at their
// own size once the level is registered, and after the next drawn frame (the
// frame's video check, a frame dump tells it is over) the originals are back
// in their place; without the library the list shows the originals
// throughout and the setting changes nothing. A new game folder reloads the
// images from its own files with the library (the renderer keeps running),
// and restarts the renderer without it; either way the next level shows the
// new folder's models and map where they share a name with the base game's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

// The sample game's replacements (content/hires): 256 x 256 over 128 x 128
// originals.
constexpr const char* kReplaced[] = {"textures/wall/bricks", "textures/floor/concrete", "textures/floor/wood",
                                     "textures/doors/metal"};

// The image list printed after `marker` (from `from` on): its lines up to and
// including its closing count; "" when it is not complete yet.
std::string ListAfter(const std::string& out, const std::string& marker, size_t from = 0) {
    const size_t start = out.find(marker, from);
    if (start == std::string::npos) return "";
    const size_t count = out.find(" texels\n", start);
    if (count == std::string::npos) return "";
    return out.substr(start, count + 8 - start);
}

// The first list printed after the frame dumped once r_hires was set to 0.
std::string ListAfterTheFlush(const std::string& out) {
    const size_t wrote = out.find("flushed.tga\n");
    return wrote == std::string::npos ? "" : ListAfter(out, "==list==", wrote);
}

// The program under the virtual display with the GL renderer, running the
// given script, until the list that `list` finds is printed in full.
std::string RunGl(const ScratchBase& base, const char* script, std::string (*list)(const std::string&)) {
    return RunUnderXvfbUntilOutput(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "vid_gamma", "1",
         "+exec", script},
        150, [list](const std::string& out) { return !list(out).empty(); });
}

std::string RunLevel(PatchMode mode) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    // The lines after "map" wait until the level is registered (the server
    // holds them until the client begins). The list is printed again and
    // again once r_hires is set; the test reads the first one after the dump.
    base.Write("main/hires.cfg", "con_notifytime 0\nmap sample\n"
                                 "echo ==before==\nimagelist\n"
                                 "r_hires 0\nframedump flushed\n"
                                 "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
                                 "alias l \"echo ==list==;imagelist;w10;w10;l\"\nl\n");
    return RunGl(base, "hires.cfg", ListAfterTheFlush);
}

TEST(HiresGlProgram, WithTheLibraryTurningReplacementsOffDropsThemAtTheNextFrame) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const std::string out = RunLevel(PatchMode::With);
    const std::string before = ListAfter(out, "==before==");
    const std::string after = ListAfterTheFlush(out);
    ASSERT_FALSE(before.empty()) << out;
    ASSERT_FALSE(after.empty()) << out;
    for (const char* name : kReplaced) {
        SCOPED_TRACE(name);
        EXPECT_NE(before.find(std::string("H  256  256 : ") + name + "\n"), std::string::npos) << before;
        EXPECT_NE(after.find(std::string("   128  128 : ") + name + "\n"), std::string::npos) << after;
    }
    EXPECT_EQ(after.find("\nH "), std::string::npos) << "no replacement is left\n" << after;
    EXPECT_EQ(out.find("Bad PNG file"), std::string::npos) << out;
}

TEST(HiresGlProgram, WithoutTheLibraryTheOriginalsStayWhateverTheSetting) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const std::string out = RunLevel(PatchMode::Without);
    const std::string before = ListAfter(out, "==before==");
    const std::string after = ListAfterTheFlush(out);
    ASSERT_FALSE(before.empty()) << out;
    ASSERT_FALSE(after.empty()) << out;
    for (const char* name : kReplaced) {
        SCOPED_TRACE(name);
        EXPECT_NE(before.find(std::string("w  128  128 : ") + name + "\n"), std::string::npos) << before;
    }
    EXPECT_EQ(before.find("\nH "), std::string::npos) << before;
    // Every image of the level as it was after the setting changed (the
    // drawn frames may have loaded pictures since).
    size_t line = before.find('\n') + 1;
    for (size_t next; (next = before.find('\n', line)) != std::string::npos && before.find(" texels", line) > next;
         line = next + 1) {
        const std::string image = before.substr(line, next + 1 - line);
        EXPECT_NE(after.find(image), std::string::npos) << image << after;
    }
}

// An uncompressed 24-bit TGA of one colour.
void WriteTga(const fs::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    fs::create_directories(path.parent_path());
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(w);
    bytes[13] = uint8_t(w >> 8);
    bytes[14] = uint8_t(h);
    bytes[15] = uint8_t(h >> 8);
    bytes[16] = 24;
    for (int i = 0; i < w * h; ++i) bytes.insert(bytes.end(), {b, g, r});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The first list printed after a frame dumped once the game folder changed
// (a renderer restart, without the library, comes before the frame's drawing).
std::string ListAfterTheSwitch(const std::string& out) {
    const size_t wrote = out.find("switched.tga\n");
    return wrote == std::string::npos ? "" : ListAfter(out, "==list==", wrote);
}

// The sample level is registered, the server stopped (a running server holds
// a new game folder back for the next game) and the folder "mod" taken: it
// has its own bricks (a 32 x 32 original, which the base game's replacement
// does not stand in for) and a replacement of the console's backdrop.
std::string RunGameSwitch(PatchMode mode) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    WriteTga(base.root / "mod/textures/wall/bricks.tga", 32, 32, 40, 160, 40);
    const fs::path png = fs::path(BV_BINARY_DIR) / "content/pak0/hires/textures/floor/wood.png";
    EXPECT_TRUE(fs::exists(png)) << png;
    fs::create_directories(base.root / "mod/hires/pics");
    fs::copy_file(png, base.root / "mod/hires/pics/conback.png");
    // The new folder's autoexec starts the lists: it runs after whatever the
    // switch itself queued (a renderer restart without the library).
    base.Write("main/switch.cfg", "con_notifytime 0\nmap sample\n"
                                  "echo ==before==\nimagelist\n"
                                  "killserver\ngame mod\n");
    base.Write("mod/autoexec.cfg", "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n"
                                   "alias l \"echo ==list==;imagelist;framedump switched;w10;w10;l\"\nl\n");
    return RunGl(base, "switch.cfg", ListAfterTheSwitch);
}

TEST(HiresGlProgram, WithTheLibraryANewGameFolderReloadsTheImagesFromItsFiles) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const std::string out = RunGameSwitch(PatchMode::With);
    const std::string before = ListAfter(out, "==before==");
    const std::string after = ListAfterTheSwitch(out);
    ASSERT_FALSE(before.empty()) << out;
    ASSERT_FALSE(after.empty()) << out;
    EXPECT_NE(before.find("H  256  256 : textures/wall/bricks\n"), std::string::npos) << before;
    EXPECT_NE(before.find(" : /pics/conback.tga\n"), std::string::npos) << "drawn while the level loaded\n" << before;
    EXPECT_EQ(before.find("H  256  256 : /pics/conback.tga\n"), std::string::npos) << before;
    // The same images, now the new folder's: its own bricks, and the
    // backdrop's replacement.
    EXPECT_NE(after.find("    32   32 : textures/wall/bricks\n"), std::string::npos) << after;
    EXPECT_NE(after.find("H  256  256 : /pics/conback.tga\n"), std::string::npos) << after;
    // The renderer kept running: started once.
    EXPECT_EQ(CountOf(out, "GL_RENDERER:"), CountOf(out.substr(0, out.find("==before==")), "GL_RENDERER:")) << out;
}

TEST(HiresGlProgram, WithoutTheLibraryANewGameFolderRestartsTheRenderer) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    const std::string out = RunGameSwitch(PatchMode::Without);
    const std::string after = ListAfterTheSwitch(out);
    ASSERT_FALSE(after.empty()) << out;
    EXPECT_GT(CountOf(out, "GL_RENDERER:"), CountOf(out.substr(0, out.find("==before==")), "GL_RENDERER:")) << out;
    EXPECT_EQ(after.find("\nH "), std::string::npos) << after;
}

// The model list printed after `marker` (from `from` on): its lines up to and
// including its closing count; "" when it is not complete yet.
std::string ModelListAfter(const std::string& out, const std::string& marker, size_t from = 0) {
    const size_t start = out.find(marker, from);
    if (start == std::string::npos) return "";
    const size_t count = out.find(" bytes\n", start);
    if (count == std::string::npos) return "";
    return out.substr(start, count + 7 - start);
}

std::string ModelListAfterTheSwitch(const std::string& out) { return ModelListAfter(out, "==after=="); }

// The size a model list line gives the named model (-1: not listed).
long ListedSize(const std::string& list, const std::string& name) {
    const size_t at = list.find(" : " + name + "\n");
    if (at == std::string::npos) return -1;
    const size_t line = list.rfind('\n', at) + 1;
    return std::stol(list.substr(line + 1, at - line - 1));
}

// The line of the loaded map ("W <light bytes> : maps/..."), "" when none.
std::string WorldLine(const std::string& list) {
    const size_t at = list.find("\nW ");
    return at == std::string::npos ? "" : list.substr(at + 1, list.find('\n', at + 1) - at - 1);
}

constexpr const char* kGib = "models/props/gibs/gib1.mdx";   // the client registers it at every level

struct ModelSwitch {
    std::string out, before, after;
    long mod_size = 0;   // bytes of the new folder's model
};

// The sample level is registered, the server stopped and the folder "mod"
// taken, whose autoexec starts the sample level again. The new folder has
// its own gib model (three frames, where the base game's has one) and its
// own map under the sample level's name (the drawing level).
ModelSwitch RunModelSwitch(PatchMode mode) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    ModelSwitch run;
    const fs::path model = base.root / "mod" / kGib;
    fs::create_directories(model.parent_path());
    base.Write("mod/gib.model", "frames 3\nskinname models/props/gibs/gib.tga\nbox -6 -6 0 6 6 9\nshift 1 2 0 0 3\n");
    const std::string cmd = std::string(BV_BINARY_DIR) + "/bin/bvmodel '" + (base.root / "mod/gib.model").string() +
                            "' '" + model.string() + "'";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    run.mod_size = fs::exists(model) ? long(fs::file_size(model)) : -1;
    const fs::path drawing = fs::path(BV_BINARY_DIR) / "content/pak0/maps/drawing.bsp";
    EXPECT_TRUE(fs::exists(drawing)) << drawing;
    fs::create_directories(base.root / "mod/maps");
    fs::copy_file(drawing, base.root / "mod/maps/sample.bsp");
    base.Write("main/models.cfg", "con_notifytime 0\nmap sample\n"
                                  "echo ==before==\nmodellist\n"
                                  "killserver\ngame mod\n");
    // The lines after "map" wait until the level is registered.
    base.Write("mod/autoexec.cfg", "map sample\necho ==after==\nmodellist\n");
    run.out = RunGl(base, "models.cfg", ModelListAfterTheSwitch);
    run.before = ModelListAfter(run.out, "==before==");
    run.after = ModelListAfterTheSwitch(run.out);
    return run;
}

// Either way the next level takes the new folder's model and map in place of
// the base game's of the same name: with the library the running renderer
// loads them again (it started once), without it the restarted renderer does.
void ExpectTheNewFoldersModelsAndMap(PatchMode mode) {
    const ModelSwitch run = RunModelSwitch(mode);
    ASSERT_FALSE(run.before.empty()) << run.out;
    ASSERT_FALSE(run.after.empty()) << run.out;
    ASSERT_GT(run.mod_size, 0);
    const long base_size = ListedSize(run.before, kGib);
    EXPECT_GT(base_size, 0) << run.before;
    EXPECT_NE(base_size, run.mod_size) << "the two files cannot be told apart";
    EXPECT_EQ(ListedSize(run.after, kGib), run.mod_size) << run.after;
    EXPECT_NE(WorldLine(run.before), "") << run.before;
    EXPECT_NE(WorldLine(run.after), "") << run.after;
    EXPECT_NE(WorldLine(run.after), WorldLine(run.before)) << "the new folder's map under the same name";
    const int starts = CountOf(run.out, "GL_RENDERER:");
    const int starts_before = CountOf(run.out.substr(0, run.out.find("==before==")), "GL_RENDERER:");
    if (mode == PatchMode::With) EXPECT_EQ(starts, starts_before) << run.out;
    else EXPECT_GT(starts, starts_before) << run.out;
}

TEST(HiresGlProgram, WithTheLibraryANewGameFolderReloadsItsModelsAndMapAtTheNextLevel) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ExpectTheNewFoldersModelsAndMap(PatchMode::With);
}

TEST(HiresGlProgram, WithoutTheLibraryTheRestartedRendererLoadsTheNewFoldersModelsAndMap) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    ExpectTheNewFoldersModelsAndMap(PatchMode::Without);
}

}  // namespace
