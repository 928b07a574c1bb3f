// The precache steps the library adds: the server's packs from its image
// list (fetched when missing, then the game folder is set again), the fixed
// content list in its order, and both resuming after each fetch.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "patch/pt_net.h"
#include "pt_fake_engine.h"

namespace {

struct Precache {
    std::map<int, std::string> strings;   // configstrings by index
    std::set<std::string> present;        // files the client holds
    std::vector<std::string> asked;       // every existence test, in order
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
    EXPECT_EQ(Pt_DownloadMarks(), (1 << 3) | PT_MARK_PACK_FETCHED);
    EXPECT_EQ(p.reloads, 0);
    // The fetch is done; the step resumes after it and loads the new pack.
    p.present.insert("pak3.pak");
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_PACKS), 1);
    EXPECT_EQ(p.asked, (std::vector<std::string>{"pak3.pak", "pak5.pak"}));
    EXPECT_EQ(p.reloads, 1);
    EXPECT_EQ(Pt_DownloadMarks(), (1 << 3) | (1 << 5));
    EXPECT_EQ(Pt_FetchedPacks(), 1 << 3);

    // Nothing to fetch: no reload.
    Pt_ServerData();
    p.asked.clear();
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_PACKS), 1);
    EXPECT_EQ(p.reloads, 1);
}

TEST(Precache, TheFixedContentIsCheckedInOrderAndResumes) {
    FakeEngine e;
    Precache p;
    Install(e, p);
    for (int i = 0; i < PT_FIXED_CONTENT_COUNT; ++i) p.present.insert(Pt_FixedContent(i));
    EXPECT_STREQ(Pt_FixedContent(0), "pics/armor.tga");
    EXPECT_STREQ(Pt_FixedContent(PT_FIXED_CONTENT_COUNT - 1), "models/weapons/v_tomgun/rhand.mdx");
    EXPECT_EQ(Pt_FixedContent(PT_FIXED_CONTENT_COUNT), nullptr);

    // The talk sound is missing: everything before it is asked, then the wait.
    p.present.erase("sound/misc/talk.wav");
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 0);
    ASSERT_FALSE(p.asked.empty());
    EXPECT_EQ(p.asked.back(), "sound/misc/talk.wav");
    const size_t first_pass = p.asked.size();
    p.present.insert("sound/misc/talk.wav");   // fetched
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(PT_FIXED_CONTENT_COUNT));
    EXPECT_EQ(p.asked[first_pass], Pt_FixedContent(int(first_pass)));
    // Once through, the level's next precache asks nothing more until the
    // next server data.
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(PT_FIXED_CONTENT_COUNT));
    Pt_ServerData();
    EXPECT_EQ(e.slots.hooks.precache_step(PATCH_PRECACHE_FIXED), 1);
    EXPECT_EQ(p.asked.size(), size_t(2 * PT_FIXED_CONTENT_COUNT));
}

}  // namespace
