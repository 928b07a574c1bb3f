// The precache steps the library adds: the server's packs from its image
// list (fetched when missing, then the game folder is set again), the fixed
// content list in its order, and both resuming after each fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "patch/net/pt_net.h"
#include "patch/net/net_testing.h"
#include "pt_fake_engine.h"

namespace {

struct Precache {
    std::map<int, std::string> strings;   // configstrings by index
    std::set<std::string> present;        // files the client holds
    std::vector<std::string> asked;       // every existence test, in order
    std::map<std::string, std::vector<uint8_t>> files;   // what read_file gives
    int reloads = 0;
};
Precache* g_pre = nullptr;

void Install(FakeEngine& e, Precache& p) {
    g_pre = &p;
    PatchNetServices& s = e.slots.services;
    s.require_file = [](const char* name) {
        g_pre->asked.push_back(name);
        return g_pre->present.count(name) ? 1 : 0;
    };
    s.config_string = [](int index) {
        auto it = g_pre->strings.find(index);
        return it == g_pre->strings.end() ? "" : it->second.c_str();
    };
    s.reload_game_dir = [] { ++g_pre->reloads; };
    FakeInstall(e);
    s.read_file = [](const char* name, uint8_t* out, int size) {
        auto it = g_pre->files.find(name);
        if (it == g_pre->files.end()) return -1;
        memcpy(out, it->second.data(), std::min(it->second.size(), size_t(size)));
        return int(it->second.size());
    };
    FakeAttach(e);
}

// A model file of the project's formats with the given skin names (64 bytes
// each) at the offset its header gives.
std::vector<uint8_t> ModelFile(bool mdx, const std::vector<std::string>& skins, int skin_offset = -1,
                               int count = -1) {
    const int header = mdx ? 92 : 68;
    std::vector<uint8_t> b(size_t(header), 0);
    memcpy(b.data(), mdx ? "BVMX" : "BVM2", 4);
    auto put = [&](int at, int v) {
        for (int i = 0; i < 4; ++i) b[size_t(at + i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(4, mdx ? 1 : 8);
    put(20, count >= 0 ? count : int(skins.size()));
    put(mdx ? 40 : 44, skin_offset >= 0 ? skin_offset : header);
    for (const std::string& skin : skins) {
        std::vector<uint8_t> name(64, 0);
        memcpy(name.data(), skin.data(), std::min(skin.size(), size_t(64)));
        b.insert(b.end(), name.begin(), name.end());
    }
    return b;
}

TEST(Precache, ServerPacksAreFetchedAndTheGameFolderSetAgain) {
    FakeEngine e;
    Precache p;
    p.strings[672 + 1] = "pics/a.tga";
    p.strings[672 + 2] = "pak3.pak";
    p.strings[672 + 3] = "maps/pak4.pak";    // not a top-level pack: ignored
    p.strings[672 + 4] = "pak5.pak";
    p.strings[672 + 9] = "pakx.pak";         // no digit: ignored
    p.present = {"pak5.pak"};
    Install(e, p);

    // pak3 is missing: its fetch starts and the step waits.
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_PACKS), 0);
    EXPECT_EQ(p.asked, std::vector<std::string>{"pak3.pak"});
    EXPECT_EQ(Patch_DownloadMarks(), (1 << 3) | PT_MARK_PACK_FETCHED);
    EXPECT_EQ(p.reloads, 0);
    // The fetch is done; the step resumes after it and loads the new pack.
    p.present.insert("pak3.pak");
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_PACKS), 1);
    EXPECT_EQ(p.asked, (std::vector<std::string>{"pak3.pak", "pak5.pak"}));
    EXPECT_EQ(p.reloads, 1);
    EXPECT_EQ(Patch_DownloadMarks(), (1 << 3) | (1 << 5));
    EXPECT_EQ(Patch_FetchedPacks(), 1 << 3);

    // Nothing to fetch: no reload.
    Patch_ServerData();
    p.asked.clear();
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_PACKS), 1);
    EXPECT_EQ(p.reloads, 1);
}

TEST(Precache, TheFixedContentIsCheckedInOrderAndResumes) {
    FakeEngine e;
    Precache p;
    Install(e, p);
    for (int i = 0; i < PT_FIXED_CONTENT_COUNT; ++i) p.present.insert(Patch_FixedContent(i));
    EXPECT_STREQ(Patch_FixedContent(0), "pics/armor.tga");
    EXPECT_STREQ(Patch_FixedContent(PT_FIXED_CONTENT_COUNT - 1), "models/weapons/v_tomgun/rhand.mdx");
    EXPECT_EQ(Patch_FixedContent(PT_FIXED_CONTENT_COUNT), nullptr);

    // The talk sound is missing: everything before it is asked, then the wait.
    p.present.erase("sound/misc/talk.wav");
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 0);
    ASSERT_FALSE(p.asked.empty());
    EXPECT_EQ(p.asked.back(), "sound/misc/talk.wav");
    const size_t first_pass = p.asked.size();
    p.present.insert("sound/misc/talk.wav");   // fetched
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(PT_FIXED_CONTENT_COUNT));
    EXPECT_EQ(p.asked[first_pass], Patch_FixedContent(int(first_pass)));
    // Once through, the level's next precache asks nothing more until the
    // next server data.
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(PT_FIXED_CONTENT_COUNT));
    Patch_ServerData();
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(2 * PT_FIXED_CONTENT_COUNT));
}

TEST(Precache, TheSkyPicturesAreFetchedOneByOne) {
    struct Case {
        const char* sky;
        std::vector<std::string> asked;
    };
    const std::vector<std::string> sides = {"env/cityrt.tga", "env/citybk.tga", "env/citylf.tga",
                                            "env/cityft.tga", "env/cityup.tga", "env/citydn.tga"};
    const Case cases[] = {
        {"city", sides},
        {"st", {"env/strt.tga", "env/stbk.tga", "env/stlf.tga", "env/stft.tga", "env/stup.tga", "env/stdn.tga",
                "env/stwinrefl.tga"}},
        {"", {}},
        {".hidden", {}},
        // Server text that would leave the sky folder is no sky.
        {"../../maps/x", {}},
        {"a/b", {}},
        {"c:x", {}},
        {"sky\\x", {}},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        Precache p;
        p.strings[6] = c.sky;
        Install(e, p);
        // Every picture is missing: each is asked for once, and the step
        // waits after each until it has asked for all.
        int waits = 0;
        while (e.slots.hooks.precache_step(PATCH_PRECACHE_SKY) == 0 && waits < 20) ++waits;
        EXPECT_EQ(waits, int(c.asked.size())) << c.sky;
        EXPECT_EQ(p.asked, c.asked) << c.sky;
    }
}

TEST(Precache, AModelsSkinsAreFetchedWhenTheyKeepToTheirFolders) {
    struct Case {
        const char* name;
        const char* model;
        std::vector<uint8_t> file;
        std::vector<std::string> asked;
    };
    std::vector<uint8_t> unterminated = ModelFile(false, {"models/a/skin.tga"});
    std::fill(unterminated.begin() + 68, unterminated.end(), uint8_t('x'));
    const Case cases[] = {
        {"both skins of an md2", "models/box/tris.md2",
         ModelFile(false, {"models/box/skin.tga", "textures/wood.tga"}),
         {"models/box/skin.tga", "textures/wood.tga"}},
        {"mdx skins, other folders left out", "players/m/w_pipe.mdx",
         ModelFile(true, {"players/m/pipe.tga", "pics/x.tga", "skins/y.tga"}), {"players/m/pipe.tga"}},
        {"unsafe names left out", "models/box/tris.md2",
         ModelFile(false, {"models/../../x.so", "models/a\\b.tga", "textures/c:d.tga", "models/ok.tga"}),
         {"models/ok.tga"}},
        {"unterminated name", "models/box/tris.md2", unterminated, {}},
        {"skin table past the file", "models/box/tris.md2", ModelFile(false, {"models/a.tga"}, 5000), {}},
        {"skin table far past the file", "models/box/tris.md2", ModelFile(false, {"models/a.tga"}, 0x7fffffff), {}},
        {"too many skins", "models/box/tris.md2", ModelFile(false, {"models/a.tga"}, -1, 100000), {}},
        {"not a model", "models/box/tris.md2", std::vector<uint8_t>(200, 'A'), {}},
        {"part of a player's body", "players/m/head.mdx", ModelFile(true, {"players/m/head.tga"}), {}},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        Precache p;
        p.files[c.model] = c.file;
        Install(e, p);
        int waits = 0;
        while (e.slots.hooks.precache_model(c.model) == 0 && waits < 20) ++waits;
        EXPECT_EQ(waits, int(c.asked.size())) << c.name;
        EXPECT_EQ(p.asked, c.asked) << c.name;
    }
    // A model that is missing (its fetch failed) has no skins to check.
    FakeEngine e;
    Precache p;
    Install(e, p);
    EXPECT_EQ(e.slots.hooks.precache_model("models/gone/tris.md2"), 1);
    EXPECT_TRUE(p.asked.empty());
}

TEST(Precache, ExtraPartsOfAPlayerAreFetchedWithTheirSkins) {
    FakeEngine e;
    Precache p;
    const std::string text =
        "1 Hats\n+hat +../../evil +cap\n2 Bags\n+bag/../x +a_very_long_name_of_a_part\n+bag\n";
    p.files["players/male_thug/extras.txt"] = std::vector<uint8_t>(text.begin(), text.end());
    p.files["players/male_thug/hat.mdx"] = ModelFile(true, {"players/male_thug/hat.tga"});
    p.files["players/male_thug/bag.mdx"] = ModelFile(true, {"players/male_thug/bag.tga", "pics/no.tga"});
    p.present = {"players/male_thug/hat.mdx"};
    Install(e, p);
    int waits = 0;
    while (e.slots.hooks.precache_player("male_thug/", "1200") == 0 && waits < 20) ++waits;
    const std::vector<std::string> want = {"players/male_thug/extras.txt", "players/male_thug/hat.mdx",
                                           "players/male_thug/hat.tga", "players/male_thug/cap.mdx",
                                           "players/male_thug/bag.mdx", "players/male_thug/bag.tga"};
    EXPECT_EQ(p.asked, want);
    EXPECT_EQ(waits, 5);   // all but the present hat model were fetched

    // No extras in the code, or a folder that is not one plain word: nothing.
    struct Case {
        const char* folder;
        const char* extras;
    } none[] = {{"male_thug/", "0"}, {"male_thug/", "0000"}, {"../x/", "1"}, {"a/b/", "1"}, {"male_thug", "1"}};
    for (const Case& c : none) {
        p.asked.clear();
        EXPECT_EQ(e.slots.hooks.precache_player(c.folder, c.extras), 1) << c.folder << c.extras;
        EXPECT_TRUE(p.asked.empty()) << c.folder << c.extras;
    }
}

}  // namespace
