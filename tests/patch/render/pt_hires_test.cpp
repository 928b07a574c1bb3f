// The replacement lookup: which hires/ file stands in for a game path,
// decided by the search layers the engine reports (2 the game folder, 3 the
// base folder): never from a lower layer than the original, the same format
// before the PNG, skins under models/ without an original, and nothing for
// maps, names without an extension or paths that would not fit; and when a
// change of r_hires makes the renderer reload its images.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"

namespace {

std::map<std::string, int>* g_ranks = nullptr;

int FakeRank(const char* path) {
    const auto it = g_ranks->find(path);
    return it == g_ranks->end() ? 0 : it->second;
}

TEST(HiresLookup, ReplacementsComeFromTheSameOrAHigherLayer) {
    std::map<std::string, int> ranks = {
        {"textures/a.tga", 3}, {"hires/textures/a.png", 2},   // game-folder PNG over a base original
        {"textures/b.tga", 2}, {"hires/textures/b.png", 3},   // base-folder PNG under a game original
        {"textures/c.tga", 3}, {"hires/textures/c.tga", 3}, {"hires/textures/c.png", 3},
        {"textures/d.pcx", 2}, {"hires/textures/d.png", 2},
        {"hires/models/x/skin.png", 3},                      // no original
        {"hires/pics/gone.png", 2},                          // no original outside models/
        {"maps/m.bsp", 2}, {"hires/maps/m.bsp", 2},
        {"pics/noext", 2}, {"hires/pics/noext", 2},
    };
    g_ranks = &ranks;
    PatchRecord engine{};
    engine.services.FS_FileSearchRank = FakeRank;
    Patch_UseEngine(&engine);
    Patch_Hires_Bind();
    const std::string long_name = "textures/" + std::string(250, 'x') + ".tga";
    ranks[long_name] = 2;
    ranks["hires/" + long_name] = 2;
    struct Case {
        std::string name;
        int png_ok;
        int state;
        const char* path;
    };
    const Case cases[] = {
        {"textures/a.tga", 1, PT_HIRES_PNG, "hires/textures/a.png"},
        {"textures/a.tga", 0, PT_HIRES_ORIGINAL, ""},
        {"textures/b.tga", 1, PT_HIRES_ORIGINAL, ""},
        {"textures/c.tga", 1, PT_HIRES_SAME, "hires/textures/c.tga"},
        {"textures/d.pcx", 1, PT_HIRES_PNG, "hires/textures/d.png"},
        {"models/x/skin.pcx", 1, PT_HIRES_PNG, "hires/models/x/skin.png"},
        {"pics/gone.pcx", 1, PT_HIRES_ORIGINAL, ""},
        {"maps/m.bsp", 1, PT_HIRES_ORIGINAL, ""},
        {"pics/noext", 1, PT_HIRES_ORIGINAL, ""},
        {long_name, 1, PT_HIRES_ORIGINAL, ""},
    };
    for (const Case& c : cases) {
        char path[PT_HIRES_PATH] = "left over";
        EXPECT_EQ(Patch_Hires_Lookup(c.name.c_str(), path, sizeof path, c.png_ok), c.state) << c.name;
        EXPECT_STREQ(path, c.path) << c.name;
    }
    // A path that does not fit the caller's room is no replacement.
    char small[12] = "";
    EXPECT_EQ(Patch_Hires_Lookup("textures/a.tga", small, sizeof small, 1), PT_HIRES_ORIGINAL);
    EXPECT_STREQ(small, "");
    Patch_UseEngine(nullptr);
    Patch_Hires_Bind();
    g_ranks = nullptr;
}

ConsoleVariable* g_hires_var = nullptr;
ConsoleVariable* FindHires(const char* name) { return std::string(name) == "r_hires" ? g_hires_var : nullptr; }
int g_reloads = 0;
void CountReload() { ++g_reloads; }
int g_model_marks = 0;
void CountModelMarks() { ++g_model_marks; }

// Turning r_hires off or on reloads the renderer's images once per real
// change, seen at the next check: the setting at the renderer's start is
// what its images were loaded with, the same value written again or a
// change not yet marked reloads nothing, and with replacements off the
// lookup names none.
TEST(HiresSetting, AChangeReloadsTheRenderersImagesOnce) {
    std::map<std::string, int> ranks = {{"textures/a.tga", 2}, {"hires/textures/a.png", 2}};
    g_ranks = &ranks;
    ConsoleVariable var{};
    var.value = 1;
    var.modified = 1;
    g_hires_var = &var;
    g_reloads = 0;
    PatchRecord engine{};
    engine.services.Cvar_Find = FindHires;
    engine.services.FS_FileSearchRank = FakeRank;
    Patch_UseEngine(&engine);
    Patch_Hires_Bind();
    Patch_Hires_CheckChange();   // no renderer yet
    EXPECT_EQ(g_reloads, 0);
    RefPatchRecord renderer{};
    renderer.services.image_reload = CountReload;
    renderer.services.model_reload = CountModelMarks;
    g_model_marks = 0;
    var.modified = 1;   // every renderer start marks it
    Patch_Hires_Install(&renderer);
    struct Step {
        float value;
        int modified;
        int reloads;     // in all, after the check
        int lookup;      // of textures/a.tga
    };
    const Step steps[] = {
        {1, 1, 0, PT_HIRES_PNG},        // the start's mark: loaded that way already
        {0, 1, 1, PT_HIRES_ORIGINAL},
        {0, 1, 1, PT_HIRES_ORIGINAL},   // the same value again
        {1, 0, 1, PT_HIRES_PNG},        // not marked yet
        {1, 1, 2, PT_HIRES_PNG},
        {5, 1, 2, PT_HIRES_PNG},        // any non-zero value is on
        {0, 1, 3, PT_HIRES_ORIGINAL},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.value) + (step.modified ? " marked" : " unmarked"));
        var.value = step.value;
        var.modified = step.modified;
        Patch_Hires_CheckChange();
        EXPECT_EQ(g_reloads, step.reloads);
        EXPECT_EQ(var.modified, 0);
        char path[PT_HIRES_PATH];
        EXPECT_EQ(Patch_Hires_Lookup("textures/a.tga", path, sizeof path, 1), step.lookup);
    }
    EXPECT_EQ(g_model_marks, 0) << "model files do not depend on the setting";
    Patch_UseEngine(nullptr);
    Patch_Hires_Bind();
    g_hires_var = nullptr;
    g_ranks = nullptr;
}

int g_window = 0;
int HasWindow() { return g_window; }

// A change of game folder reloads the renderer's images, and marks its
// models to be loaded again, only while a renderer with a window is loaded
// and offers the image reload (the engine restarts the video otherwise), and
// the lookup then follows the new folder's layers at once: nothing of the old
// folder is kept.
TEST(HiresGameFolder, AChangeReloadsTheImagesOfALoadedRendererFromTheNewLayers) {
    std::map<std::string, int> ranks = {{"textures/a.tga", 3}};
    g_ranks = &ranks;
    g_reloads = 0;
    PatchRecord engine{};
    engine.services.FS_FileSearchRank = FakeRank;
    Patch_UseEngine(&engine);
    Patch_Hires_Bind();
    EXPECT_EQ(Patch_Hires_GameDirChanged(), 0);   // no renderer yet
    RefPatchRecord renderer{};
    Patch_Hires_Install(&renderer);
    g_model_marks = 0;
    struct Step {
        bool has_window_service;
        int window;
        bool reload_service;
        bool model_service;
        int answer;
        int reloads;   // in all, after the change
        int marks;     // model_reload calls in all
    };
    const Step steps[] = {
        {false, 0, true, true, 0, 0, 0},   // an engine without the window service
        {true, 0, true, true, 0, 0, 0},    // the renderer is not loaded (its record may be gone)
        {true, 1, false, true, 0, 0, 0},   // a renderer that cannot reload: restarted, models and all
        {true, 1, true, true, 1, 1, 1},
        {true, 1, true, true, 1, 2, 2},    // every change reloads
        {true, 1, true, false, 1, 3, 2},   // a renderer without the model service still reloads its images
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.has_window_service) + " " + std::to_string(step.window) + " " +
                     std::to_string(step.reload_service));
        engine.video.Vid_HasWindow = step.has_window_service ? HasWindow : nullptr;
        g_window = step.window;
        renderer.services.image_reload = step.reload_service ? CountReload : nullptr;
        renderer.services.model_reload = step.model_service ? CountModelMarks : nullptr;
        EXPECT_EQ(Patch_Hires_GameDirChanged(), step.answer);
        EXPECT_EQ(g_reloads, step.reloads);
        EXPECT_EQ(g_model_marks, step.marks);
    }
    // The new folder's replacement is named as soon as its layer is there.
    char path[PT_HIRES_PATH];
    EXPECT_EQ(Patch_Hires_Lookup("textures/a.tga", path, sizeof path, 1), PT_HIRES_ORIGINAL);
    ranks["hires/textures/a.png"] = 2;
    EXPECT_EQ(Patch_Hires_Lookup("textures/a.tga", path, sizeof path, 1), PT_HIRES_PNG);
    EXPECT_STREQ(path, "hires/textures/a.png");
    Patch_UseEngine(nullptr);
    Patch_Hires_Bind();
    g_ranks = nullptr;
}

}  // namespace
