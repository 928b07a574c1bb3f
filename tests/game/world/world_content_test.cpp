// The sample game's pack holds every model, picture and sound that the
// debris, explosion and light entities name: each classname is spawned and
// broken on the fake engine, and every name it registered must be packed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"
#include "tests/support/pack_names.h"

namespace {

constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

class WorldContentTest : public GameTest {};

TEST_F(WorldContentTest, ThePackHoldsEverythingTheEffectsName) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";

    std::string text = WORLD_BLOCK;
    for (const char* classname : {"misc_gib_arm", "misc_gib_leg", "misc_gib_head", "light_bulb",
                                  "light_deco_sconce", "light_chandelier", "light_pendant", "light_mine1",
                                  "light_mine2"}) {
        text += EntityBlock(classname);
    }
    for (const char* flags : {"0", "16", "32", "64", "128"}) {
        text += EntityBlock("light_sconce", {{"spawnflags", flags}});
    }
    for (const char* type : {"glass", "wood", "metal"}) {
        text += EntityBlock("func_explosive", {{"model", "*1"}, {"type", type}, {"mass", "400"}, {"dmg", "10"}});
    }
    Spawn(text);
    for (Edict* e = FindClass("func_explosive"); e; e = FindClass("func_explosive", e)) {
        e->die(e, Ent(0), Ent(0), 100, e->s.origin, 0, 0);
    }
    Edict* body = ED_Alloc();
    body->classname = "thug";
    Misc_GibBurst(body, nullptr, 100);

    int checked = 0;
    // Inline models ("*n"), view weapons ("#...") and player sounds ("*...")
    // are not named by these entities.
    for (const std::string& model : Fake().models) {
        if (model.empty() || model[0] == '*' || model[0] == '#') continue;
        ++checked;
        EXPECT_TRUE(pack.count(model)) << model << " is not in the pack";
    }
    for (const std::string& sound : Fake().sound_names) {
        if (sound.empty() || sound[0] == '*') continue;
        ++checked;
        EXPECT_TRUE(pack.count("sound/" + sound)) << sound << " is not in the pack";
    }
    EXPECT_GT(checked, 20);
}

TEST(WorldContent, PiecesFixturesAndPadCarryTheirSkins) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    for (const char* name : {"models/props/debris/piece.tga", "models/props/fixtures/fixture.tga",
                             "models/objects/dmspot/tris.md2", "models/objects/dmspot/idle.tga",
                             "models/objects/dmspot/active.tga", "models/props/glass/glass2.md2"}) {
        EXPECT_TRUE(pack.count(name)) << name << " is not in the pack";
    }
}

}  // namespace
