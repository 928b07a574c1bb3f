// The sample game's pack holds every model and picture the item table names:
// each item's model lying in the world, each weapon's first-person model,
// each icon, and the models and pictures of the extra assets an item
// registers, and every model a weapon registers in hand (its first-person
// model with each modification, its parts, its casings). A name missing
// from the pack fails with the name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "game/items/items.h"
#include "tests/game/items/weapon_run.h"
#include "tests/support/pack_names.h"

namespace {

constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

bool EndsWith(const std::string& s, const char* end) {
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The pack path of an icon: "/pics/x.tga" is a path from the top, a bare
// name is a picture under pics/.
std::string IconPath(const std::string& icon) {
    if (!icon.empty() && icon[0] == '/') return icon.substr(1);
    return "pics/" + icon + ".pcx";
}

TEST(ContentModels, ThePackHoldsEveryModelAndIconOfTheItemTable) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    int checked = 0;
    auto expect = [&](const std::string& path, const char* item, const char* what) {
        ++checked;
        EXPECT_TRUE(pack.count(path)) << item << "'s " << what << " " << path << " is not in the pack";
    };
    for (const ItemDef& item : g_items) {
        if (!item.classname) continue;
        if (item.world_model && item.world_model[0]) expect(item.world_model, item.classname, "world model");
        if (item.view_model && item.view_model[0]) expect(item.view_model, item.classname, "view model");
        if (item.icon && item.icon[0]) expect(IconPath(item.icon), item.classname, "icon");
        std::istringstream words(item.precache ? item.precache : "");
        for (std::string word; words >> word;)
            if (EndsWith(word, ".md2") || EndsWith(word, ".mdx") || EndsWith(word, ".tga") || EndsWith(word, ".pcx"))
                expect(word, item.classname, "extra asset");
    }
    EXPECT_GT(checked, 60);
    RecordProperty("files_checked", checked);
}

class ContentWeaponModels : public WeaponRunTest {};

TEST_F(ContentWeaponModels, ThePackHoldsEveryModelTheWeaponsRegisterInHand) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    struct Run {
        int weapon;
        int mods;
    };
    const Run kRuns[] = {{ITEM_PIPE, 0},     {ITEM_CROWBAR, 0},           {ITEM_PISTOL, 0},
                         {ITEM_PISTOL, PISTOL_MOD_MAGNUM}, {ITEM_SPISTOL, 0}, {ITEM_SPISTOL, PISTOL_MOD_MAGNUM},
                         {ITEM_SHOTGUN, 0},  {ITEM_TOMMYGUN, 0},          {ITEM_HMG, 0},
                         {ITEM_HMG, PISTOL_MOD_COOLING}, {ITEM_GRENADE_LAUNCHER, 0}, {ITEM_BAZOOKA, 0},
                         {ITEM_FLAMETHROWER, 0}};
    std::set<std::string> seen;
    for (const Run& run : kRuns) {
        for (const bool deathmatch : {false, true}) {
            RunWeapon(run.weapon, deathmatch, run.mods);
            for (const std::string& model : Fake().models) {
                // Inline brush models ("*1") belong to the level, "#" names
                // to each player's model folder (the sample content test
                // checks those).
                if (model.empty() || model[0] == '*' || model[0] == '#' || !seen.insert(model).second) continue;
                EXPECT_TRUE(pack.count(model)) << g_items[run.weapon].pickup_name << " (mods " << run.mods
                                               << ") registers " << model << ", which the pack lacks";
            }
        }
    }
    RecordProperty("models_checked", int(seen.size()));
    // The first-person models of the modified guns and the projectiles in
    // flight are among them.
    for (const char* model : {"models/weapons/v_colt/magnum.mdx", "models/weapons/v_hmgcool/hmgcool.mdx",
                              "models/weapons/shella/tris.md2", "models/weapons/grenade/tris.md2"}) {
        EXPECT_TRUE(seen.count(model)) << model << " was not registered: the runs do not reach it";
    }
}

}  // namespace
