// A level saved while props are busy loads and goes on: a crate mid-burst
// fades and is freed on time, a shelf keeps its companions (entity
// references), and the props' own fields come back as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/level/save.h"
#include "game/world/props_spawns.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace fs = std::filesystem;

namespace {

class PropSaveTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("propsave");
        GameTest::SetUp();
        level_path = (base / "testmap.sav").string();
    }
    // The directory goes in the destructor, which gtest runs after TearDown, so it is still there
    // while the game shuts down.
    ~PropSaveTest() override { fs::remove_all(base); }

    Edict* ByName(const char* name) {
        for (int i = 0; i < exports->num_edicts; ++i) {
            // Freed slots and entities without a name are passed over before the compare. A freed
            // crate therefore yields null, which is how the test sees that it is gone.
            if (g_edicts[i].in_use && g_edicts[i].targetname && std::strcmp(g_edicts[i].targetname, name) == 0) {
                return &g_edicts[i];
            }
        }
        return nullptr;
    }

    fs::path base;
    std::string level_path;
};

TEST_F(PropSaveTest, BusyPropsGoOnAfterALoad) {
    Spawn(WORLD_BLOCK + EntityBlock("props_crate_bust_32", {{"targetname", "crate"}, {"origin", "0 0 0"}}) +
          EntityBlock("props_shelfB_fall", {{"targetname", "shelf"}, {"origin", "200 0 0"}}) +
          EntityBlock("props_rat", {{"targetname", "rat"}, {"origin", "-200 0 0"}}));
    Edict* crate = ByName("crate");
    Edict* shelf = ByName("shelf");
    Edict* rat = ByName("rat");
    ASSERT_TRUE(crate && shelf && rat);
    // Damage starts both animations, so the save catches the props in the middle of their work and
    // not at rest.
    Combat_Damage(crate, g_edicts, g_edicts, nullptr, crate->s.origin, nullptr, 50, 0, 0, MOD_PISTOL);
    Combat_Damage(shelf, g_edicts, g_edicts, nullptr, shelf->s.origin, nullptr, 50, 0, 0, MOD_PISTOL);
    RunFrames(25);   // the crate is past its last frame and counting down its fade
    // These values are set by hand so that they differ from what a fresh spawn would hold. Coming
    // back unchanged, they must have been read from the save.
    rat->bitetime = 12.5f;
    rat->scrapeorigin = {1, 2, 3};
    const int crate_frame = crate->s.frame;
    const int fade_left = crate->misstime;
    const int shelf_frame = shelf->s.frame;
    const int rat_turnside = rat->turnside;
    // Remembers the companions by address. Loading refills the same entity array, so a reference
    // that was restored properly points at the same slot again.
    Edict* const handle = shelf->handle;
    Edict* const handle2 = shelf->handle2;
    ASSERT_TRUE(handle && handle2);

    Save_WriteLevel(level_path.c_str());
    exports->read_level(level_path.c_str());

    // Looks the props up again by name, since the load has rewritten the entities behind the old
    // pointers.
    crate = ByName("crate");
    shelf = ByName("shelf");
    rat = ByName("rat");
    ASSERT_TRUE(crate && shelf && rat);
    EXPECT_EQ(crate->s.frame, crate_frame);
    EXPECT_EQ(crate->misstime, fade_left);
    // A function pointer has to come back as the right callback, or the crate would stop fading
    // after the load.
    EXPECT_EQ(crate->think, Prop_CrateBurstThink);
    EXPECT_EQ(crate->hitsurface, 0x8000000);
    EXPECT_EQ(crate->tossland, 1);
    EXPECT_EQ(shelf->handle, handle);
    EXPECT_EQ(shelf->handle2, handle2);
    EXPECT_EQ(shelf->s.frame, shelf_frame);
    EXPECT_FLOAT_EQ(rat->bitetime, 12.5f);
    EXPECT_EQ(rat->scrapeorigin, (Vector3{1, 2, 3}));
    EXPECT_EQ(rat->turnside, rat_turnside);
    EXPECT_EQ(rat->castclip, 1);

    // The fade counts down once a frame, and the extra frame covers the step that frees the crate.
    RunFrames(fade_left + 1);
    EXPECT_EQ(ByName("crate"), nullptr);
    RunFrames(100);
    EXPECT_EQ(shelf->s.frame, 75);
    // The shelf and its companion end on the same frame, which shows that the restored reference
    // is still used to drive both.
    EXPECT_EQ(shelf->handle->s.frame, 75);
}

}  // namespace
