// The sample game's pack holds every sound the item table names and every
// sound the weapons register while they are drawn, fired, reloaded, emptied
// and put away. A name missing from the pack fails with the name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/combat/fire.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "support/game_fixture.h"
#include "support/world_fixture.h"
#include "tests/game/items/weapon_run.h"
#include "tests/support/pack_names.h"

namespace {

constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

// The .wav words of a blank-separated list (the precache column).
std::vector<std::string> WavWords(const char* list) {
    std::vector<std::string> words;
    std::istringstream in(list ? list : "");
    for (std::string word; in >> word;) {
        if (word.size() > 4 && word.compare(word.size() - 4, 4, ".wav") == 0) {
            words.push_back(word);
        }
    }
    return words;
}

class ContentSoundsTest : public WeaponRunTest {
protected:
    std::set<std::string> pack = PackNames(PACK);

    void ExpectInPack(const std::string& sound, const std::string& user) {
        for (const std::string& path : SoundPackPaths(sound)) {
            EXPECT_TRUE(pack.count(path)) << user << " names " << path << ", which the pack lacks";
        }
    }
    // Every sound registered in a run of the weapon.
    std::vector<std::string> SoundsOfAWeaponRun(int weapon, bool deathmatch) {
        RunWeapon(weapon, deathmatch);
        return Fake().sound_names;
    }
};

TEST_F(ContentSoundsTest, ThePackHoldsEverySoundOfTheItemTable) {
    ASSERT_FALSE(pack.empty()) << PACK << " is missing or not a pack: the sample game is not built";
    for (int i = 1; i < GAME_ITEM_COUNT; ++i) {
        const ItemDef& item = g_items[i];
        const std::string user = item.pickup_name ? item.pickup_name : "item " + std::to_string(i);
        if (item.pickup_sound) {
            ExpectInPack(item.pickup_sound, user + "'s pickup sound");
        }
        for (const std::string& word : WavWords(item.precache)) {
            ExpectInPack(word, user + "'s precache list");
        }
    }
}

TEST_F(ContentSoundsTest, ThePackHoldsEverySoundTheWeaponsPlay) {
    ASSERT_FALSE(pack.empty()) << PACK << " is missing or not a pack: the sample game is not built";
    const int WEAPONS[] = {ITEM_PIPE,    ITEM_CROWBAR, ITEM_PISTOL,           ITEM_SPISTOL, ITEM_SHOTGUN,
                           ITEM_TOMMYGUN, ITEM_HMG,    ITEM_GRENADE_LAUNCHER, ITEM_BAZOOKA, ITEM_FLAMETHROWER};
    for (const int weapon : WEAPONS) {
        for (const bool deathmatch : {false, true}) {
            const std::vector<std::string> sounds = SoundsOfAWeaponRun(weapon, deathmatch);
            // Firing registers at least the weapon's own sounds on top of
            // what the level and the player precache.
            EXPECT_FALSE(sounds.empty()) << g_items[weapon].pickup_name;
            for (const std::string& sound : sounds) {
                ExpectInPack(sound, std::string(g_items[weapon].pickup_name) +
                                        (deathmatch ? " (deathmatch)" : " (single player)"));
            }
        }
    }
}

// The flame thrower cycles through three sounds; all three must be heard
// (and so be checked above) within a few shots.
TEST_F(ContentSoundsTest, TheFlameThrowerRunRegistersAllItsFlameSounds) {
    const std::vector<std::string> sounds = SoundsOfAWeaponRun(ITEM_FLAMETHROWER, false);
    const std::set<std::string> heard(sounds.begin(), sounds.end());
    for (const char* flame : {"weapons/flame_thrower/flame1.wav", "weapons/flame_thrower/flame2.wav",
                              "weapons/flame_thrower/flame3.wav"}) {
        EXPECT_TRUE(heard.count(flame)) << flame;
    }
}

// Shots at the range map's wood face and grenades bouncing off the world:
// the impact and bounce sounds are chosen at random, so many of each.
class ContentImpactSoundsTest : public WorldTest {};

TEST_F(ContentImpactSoundsTest, ThePackHoldsTheImpactAndBounceSounds) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << PACK << " is missing or not a pack: the sample game is not built";
    LoadGameMap("range");
    Edict* shooter = SpawnBox({900, 0, 64}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_STEP);
    shooter->classname = "shooter";
    for (int i = 0; i < 40; ++i) {
        level.time += 1.0f;   // past the impact window
        Fire_Bullet(shooter, shooter->s.origin, {1, 1, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);   // wood, north
        Fire_Grenade(shooter, {0, 0, 100}, {1, 0, 0}, 240, 750, 2.0f, 360);
        Edict* grenade = FindClass("grenade");
        ASSERT_NE(grenade, nullptr);
        SurfaceInfo floor{"floor", 0, 0};
        grenade->touch(grenade, Ent(0), nullptr, &floor);
        ED_Free(grenade);
    }
    const std::set<std::string> heard(Fake().sound_names.begin(), Fake().sound_names.end());
    for (const char* sound : {"weapons/bullethit_wood1.wav", "weapons/grenade_launcher/grenade bounce1.wav"}) {
        EXPECT_TRUE(heard.count(sound)) << sound << " was not played: the run does not reach it";
    }
    for (const std::string& sound : heard) {
        for (const std::string& path : SoundPackPaths(sound)) {
            EXPECT_TRUE(pack.count(path)) << "impacts name " << path << ", which the pack lacks";
        }
    }
}

}  // namespace
