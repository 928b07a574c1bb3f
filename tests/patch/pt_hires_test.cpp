// The replacement lookup: which hires/ file stands in for a game path,
// decided by the search layers the engine reports (2 the game folder, 3 the
// base folder): never from a lower layer than the original, the same format
// before the PNG, skins under models/ without an original, and nothing for
// maps, names without an extension or paths that would not fit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "patch/pt_hires.h"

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
    Patch_Hires_Bind(&engine);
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
    Patch_Hires_Bind(nullptr);
    g_ranks = nullptr;
}

}  // namespace
