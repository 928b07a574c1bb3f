// The provisional character type every character classname spawns as: its
// body, weapons and start, the walk home, death and the corpse, and its place
// in saved games.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/characters/cast_thug.h"
#include "game/save/save_layout.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

// Hands out the address of the table entry itself, so a test can tell which move is playing by
// comparing pointers with currentmove.
const CastMove* ThugMove(THUG_MOVE m) {
    return &CAST_THUG_MOVES[m];
}

// Enter loads a fresh map for a test and returns its one character; Kill damages it without
// needing a player.
class CastThugTest : public WorldTest {
protected:
    // The ground hall with a player start and one character with extra keys.
    Edict* Enter(const std::string& classname, const char* origin, bool with_player = true,
                 std::vector<std::pair<std::string, std::string>> keys = {}) {
        // The list was passed by value, so the origin and angle are added to this call's own copy,
        // after the keys the caller gave.
        keys.push_back({"origin", origin});
        keys.push_back({"angle", "90"});
        LoadGameMap("cast_ground", WORLD_BLOCK +
                                       EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock(classname, keys));
        // Without a player no client is connected, which leaves the character alone on the map.
        if (with_player) {
            char info[MAX_INFO_STRING];
            std::strcpy(info, INFO);
            EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
            exports->client_begin(Ent(1));
        }
        // Null when no entity of that class is left on the map; the deathmatch test counts on
        // this.
        return FindClass(classname.c_str());
    }

    // Entity 0, the world, deals the damage, so this works with or without a connected player. The
    // default is meant to kill outright; the death test passes 20 to hit the corpse lightly.
    void Kill(Edict* e, int damage = 500) {
        const Vector3 up = {0, 0, 1};
        Combat_Damage(e, Ent(0), Ent(0), nullptr, e->s.origin, &up, damage, 0, 0, MOD_NONE);
    }
};

TEST_F(CastThugTest, EveryCharacterClassnameSpawnsAStandingThug) {
    // (The seated bum, the seated thug and the dog have types of their own.)
    static constexpr const char* CLASSNAMES[] = {"cast_punk",  "cast_thug",  "cast_bitch", "cast_runt", "cast_shorty",
                                                 "cast_whore", "cast_punk2", "cast_rosie", "misc_grunt"};
    for (const char* classname : CLASSNAMES) {
        // A fresh game for each name, so nothing from the previous round is carried over.
        Restart({});
        // Placed at height 100, well above the floor, so that the height check below proves a
        // drop.
        Edict* e = Enter(classname, "-500 300 100", false);
        ASSERT_NE(e, nullptr) << classname;
        RunFrames(3);
        EXPECT_EQ(e->mins, (Vector3{-16, -16, -24})) << classname;
        EXPECT_EQ(e->maxs, (Vector3{16, 16, 48})) << classname;
        // The box reaches 24 below the origin, so an origin near 24.03 puts the feet about 0.03
        // above height 0.
        EXPECT_NEAR(e->s.origin[2], 24.03f, 0.05f) << classname << ": dropped to the floor";
        EXPECT_NE(e->groundentity, nullptr) << classname;
        EXPECT_EQ(e->currentmove, ThugMove(THUG_STAND)) << classname;
        EXPECT_EQ(e->move_run, ThugMove(THUG_RUN)) << classname;
        // Model indices count from 1 while the list counts from 0, so index 1 is models[0].
        EXPECT_EQ(Fake().models[e->s.parts[0].model_index - 1], "models/actors/thug/head.mdx") << classname;
        EXPECT_EQ(Fake().models[e->s.parts[2].model_index - 1], "models/actors/thug/body.mdx") << classname;
        EXPECT_NE(e->server_flags & SERVER_FLAG_CHARACTER, 0) << classname;
        EXPECT_GT(e->character_index, 0) << classname;
        EXPECT_EQ(e->think, Cast_Think) << classname;
        EXPECT_EQ(e->use, Cast_Use) << classname;
        ASSERT_NE(e->start_ent, nullptr) << classname;
        EXPECT_STREQ(e->start_ent->classname, "cast_origin") << classname;
    }
}

TEST_F(CastThugTest, SpawnflagChoosesAPipeOrTwoHolsteredPistols) {
    Edict* gunman = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(gunman, nullptr);
    // Slots 3 and 4 hold one pistol each. The pipe carrier below needs only slot 3, hence his
    // count of 4.
    EXPECT_EQ(gunman->s.part_count, 5);
    EXPECT_EQ(gunman->s.parts[3].flags, 3) << "holstered";
    EXPECT_EQ(gunman->s.parts[4].flags, 3) << "holstered";
    EXPECT_EQ(gunman->aiflags & 0x40, 0);

    Restart({});
    // 64 is 0x40 in spawnflags. The 0x40 tested below is a bit of aiflags, a separate field.
    Edict* piper = Enter("cast_thug", "-500 -100 24", false, {{"spawnflags", "64"}});
    ASSERT_NE(piper, nullptr);
    EXPECT_EQ(piper->s.part_count, 4);
    EXPECT_EQ(Fake().models[piper->s.parts[3].model_index - 1], "models/actors/thug/pipe.mdx");
    EXPECT_NE(piper->aiflags & 0x40, 0) << "melee fighter";
}

TEST_F(CastThugTest, AloneItPlaysItsStandFramesAndWraps) {
    Edict* e = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(e, nullptr);
    bool wrapped = false;
    int last = e->s.frame;
    // The stand has 42 frames, 0 to 41, so 60 steps are enough to pass its end at least once.
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_GE(e->s.frame, 0);
        EXPECT_LE(e->s.frame, 41);
        // The frame number may fall only at the wrap, from 41 straight to 0; a drop anywhere else
        // fails here.
        if (e->s.frame < last) {
            wrapped = true;
            EXPECT_EQ(last, 41);
            EXPECT_EQ(e->s.frame, 0);
        }
        last = e->s.frame;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(e->s.origin[0], -500.0f, 0.01f) << "nowhere to go";
}

TEST_F(CastThugTest, CarriedAwayItRunsBackHome) {
    Edict* e = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(e, nullptr);
    RunFrames(3);
    // A copy of the home position, taken before he is moved 600 units along x, from -500 to 100.
    const Vector3 home = e->start_ent->s.origin;
    e->s.origin[0] = 100.0f;
    // The origin was changed by hand, so he must be linked again for the engine to know him at the
    // new place.
    g_engine.link_entity(e);
    // He is still in his stand when the loop starts, so standing alone can't end it; he must have
    // been seen running first.
    bool ran = false;
    // Some 600 units at 9 a frame take about seventy frames; the limit only
    // keeps a broken walk from running for ever.
    for (int i = 0; i < 600 && !(ran && e->currentmove == ThugMove(THUG_STAND)); ++i) {
        Frame();
        if (e->currentmove == ThugMove(THUG_RUNWALK) || e->currentmove == ThugMove(THUG_RUN)) {
            ran = true;
        }
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(e->currentmove, ThugMove(THUG_STAND));
    // He need not return to the exact spot; stopping within 150 units, a quarter of the way he was
    // moved, counts as home.
    EXPECT_LT(Vec_Distance(e->s.origin, home), 150.0f);
    EXPECT_EQ(e->goal_ent, nullptr) << "home reached, the goal is dropped";
}

TEST_F(CastThugTest, DeathPlaysADeathMoveThenLaysACorpseThatDropsItsItemOnce) {
    Edict* e = Enter("cast_thug", "-500 -100 24", false, {{"item", "weapon_pistol"}});
    ASSERT_NE(e, nullptr);
    RunFrames(3);
    ASSERT_NE(e->item, nullptr);
    // Counted before the kill, so the checks measure only what the death adds.
    const int items_before = CountClass("weapon_pistol");
    Kill(e);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    // Kept because the corpse is later expected to rest on this move's last frame.
    const CastMove* death = e->currentmove;
    ASSERT_NE(death, nullptr);
    // Which death move is chosen doesn't matter here; its end callback is what marks it as one.
    EXPECT_EQ(death->end, AI_EndDeath);
    EXPECT_EQ(e->item, nullptr);
    EXPECT_EQ(CountClass("weapon_pistol"), items_before + 1);
    // A corpse shot again and again drops nothing more.
    for (int i = 0; i < 10; ++i) {
        // These hits land before any further frame runs, so the death move has not yet played out.
        Kill(e, 20);
    }
    EXPECT_EQ(CountClass("weapon_pistol"), items_before + 1);
    for (int i = 0; i < 60 && e->movetype != MOVETYPE_NONE; ++i) {
        Frame();
    }
    ASSERT_NE(e->server_flags & SERVER_FLAG_DEAD_CHARACTER, 0);
    EXPECT_EQ(e->mins, (Vector3{-64, -64, -24}));
    // The corpse box is wide and flat: 128 units across and 20 high, from -24 to -4.
    EXPECT_EQ(e->maxs, (Vector3{64, 64, -4}));
    EXPECT_EQ(e->movetype, MOVETYPE_NONE);
    EXPECT_EQ(e->s.frame, death->last_frame);
}

TEST_F(CastThugTest, DeathmatchRemovesIt) {
    Restart({{"deathmatch", "1"}});
    // Enter looks the character up after loading, so null means the spawn left none behind.
    EXPECT_EQ(Enter("cast_thug", "-500 300 24", false), nullptr);
}

TEST_F(CastThugTest, ItsMovesAreNumberedForSavedGames) {
    std::set<int> numbers;
    for (int m = 0; m < THUG_MOVE_COUNT; ++m) {
        const CastMove* move = ThugMove(static_cast<THUG_MOVE>(m));
        const int number = Move_Number(move);
        // Zero is not accepted as the number of a real move.
        EXPECT_GT(number, 0) << m;
        // The number must lead back to the very same table entry, since moves are compared by
        // address.
        EXPECT_EQ(Move_ByNumber(number), move) << m;
        numbers.insert(number);
    }
    // The set drops duplicates, so two moves sharing a number would make it smaller than the move
    // count.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(THUG_MOVE_COUNT));
}

}  // namespace
