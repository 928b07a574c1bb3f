// The sample game's pack holds every model, picture and sound that the
// debris, explosion and light entities name: each classname is spawned and
// broken on the fake engine, and every name it registered must be packed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"
#include "tests/support/pack_names.h"

namespace {

// BV_OUT_DIR has to be a string literal, because the path is joined from two adjacent literals by
// the compiler.
constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

class WorldContentTest : public GameTest {};

TEST_F(WorldContentTest, ThePackHoldsEverythingTheEffectsName) {
    const std::set<std::string> pack = PackNames(PACK);
    // An empty set would make every name below fail, so the test stops here with the one message
    // that explains it.
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";

    std::string text = WORLD_BLOCK;
    for (const char* classname : {"misc_gib_arm", "misc_gib_leg", "misc_gib_head", "light_bulb",
                                  "light_deco_sconce", "light_chandelier", "light_pendant", "light_mine1",
                                  "light_mine2"}) {
        text += EntityBlock(classname);
    }
    // The sconce is spawned once without flags and once with each of four single flag bits, so
    // that a model picked by a flag is registered too.
    for (const char* flags : {"0", "16", "32", "64", "128"}) {
        text += EntityBlock("light_sconce", {{"spawnflags", flags}});
    }
    // Each material throws its own pieces. A mass of 400 is enough for large and small ones, and a
    // dmg above 0 adds the explosion with its sound.
    for (const char* type : {"glass", "wood", "metal"}) {
        text += EntityBlock("func_explosive", {{"model", "*1"}, {"type", type}, {"mass", "400"}, {"dmg", "10"}});
    }
    Spawn(text);
    // Breaking registers names that spawning alone may not. The search carries on from e although
    // its die function has just run.
    for (Edict* e = FindClass("func_explosive"); e; e = FindClass("func_explosive", e)) {
        e->die(e, Ent(0), Ent(0), 100, e->s.origin, 0, 0);
    }
    // The gib burst needs a body to tear apart, so a bare entity with a classname stands in for a
    // character. The attacker may be null.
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
        // Sounds are registered without their folder, while the pack lists them with it:
        // "world/explosion1.wav" is looked up as "sound/world/explosion1.wav".
        EXPECT_TRUE(pack.count("sound/" + sound)) << sound << " is not in the pack";
    }
    // A lower bound on the names checked, so the test can't pass because the lists were empty or
    // skipped.
    EXPECT_GT(checked, 20);
}

TEST_F(WorldContentTest, ThePackHoldsEverythingTheLevelDevicesName) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    Spawn(WORLD_BLOCK + EntityBlock("misc_teleporter", {{"target", "dest"}}) +
          EntityBlock("misc_teleporter_dest", {{"targetname", "dest"}}) + EntityBlock("viewthing") +
          EntityBlock("func_door_secret", {{"model", "*1"}, {"targetname", "s"}, {"message", "locked"}}) +
          EntityBlock("func_subdoor_base", {{"model", "*1"}, {"targetname", "d"}, {"message", "shut"}}));
    std::vector<std::string> names;
    for (const std::string& model : Fake().models) {
        if (!model.empty() && model[0] != '*' && model[0] != '#') names.push_back(model);
    }
    for (const std::string& sound : Fake().sound_names) {
        if (!sound.empty() && sound[0] != '*') names.push_back("sound/" + sound);
    }
    // These names must have been registered by the spawns. Without this step, devices that
    // registered nothing would pass the pack check below.
    for (const char* expected : {"models/objects/dmspot/tris.md2", "models/objects/banner/tris.md2",
                                 "sound/world/amb10.wav", "sound/doors/dr1_strt.wav", "sound/misc/talk.wav"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " not registered";
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(pack.count(name)) << name << " is not in the pack";
    }
}

// A plain TEST, since it reads the pack's list of names and needs no running game. The names are
// written out here and do not come from the fake engine's lists.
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
