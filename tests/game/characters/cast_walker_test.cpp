// The provisional walker the character classnames spawn as: its body and
// start, its stand and walk moves, the walk to the first player, and its
// place in saved games.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/save/save_layout.h"
#include "support/world_fixture.h"

namespace {

// Puts one character on a small map and steps the game, reading the edict's own state to judge it.
// Enter loads the map and, if asked, connects the player in slot 1 afterwards; the tests then call
// Frame and watch the current move, the frame number and the origin. Leaving the player out gives
// the walker nobody to walk to, which is how the standing case is held still.
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

class CastWalkerTest : public WorldTest {
protected:
    // The ground hall with a player start and one character.
    Edict* Enter(const std::string& classname, const char* origin, bool with_player = true) {
        // Both stand on y 300, so a character at x -500 starts 400 units from the player start.
        // Angle 90 faces it along +y, not at him.
        LoadGameMap("cast_ground", WORLD_BLOCK +
                                       EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock(classname, {{"origin", origin}, {"angle", "90"}}));
        if (with_player) {
            char info[MAX_INFO_STRING];
            // The call gets a writable buffer of full info size, not the constant.
            std::strcpy(info, INFO);
            EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
            exports->client_begin(Ent(1));
        }
        // Null when no such entity is left after spawning; the deathmatch test relies on that.
        return FindClass(classname.c_str());
    }
};

TEST_F(CastWalkerTest, EveryCharacterClassnameSpawnsAStandingWalker) {
    static constexpr const char* CLASSNAMES[] = {"cast_punk",   "cast_thug",   "cast_thug_sit", "cast_bitch",
                                                 "cast_dog",    "cast_runt",   "cast_bum_sit",  "cast_shorty",
                                                 "cast_whore",  "cast_punk2",  "cast_rosie",    "misc_grunt"};
    for (const char* classname : CLASSNAMES) {
        Restart({});
        Edict* e = Enter(classname, "-500 300 100", false);
        ASSERT_NE(e, nullptr) << classname;
        EXPECT_EQ(e->mins, (Vector3{-16, -16, -24})) << classname;
        EXPECT_EQ(e->maxs, (Vector3{16, 16, 48})) << classname;
        // Spawned at z 100 with mins z -24, it must fall until its feet rest just above z 0.
        EXPECT_NEAR(e->s.origin[2], 24.03f, 0.05f) << classname << ": dropped to the floor";
        EXPECT_NE(e->groundentity, nullptr) << classname;
        EXPECT_EQ(e->currentmove, &CAST_WALKER_STAND) << classname;
        EXPECT_EQ(e->s.part_count, 3) << classname;
        // Model indices count from 1, the fake's list from 0.
        EXPECT_EQ(Fake().models[e->s.parts[0].model_index - 1], "models/actors/thug/head.mdx") << classname;
        EXPECT_EQ(Fake().models[e->s.parts[2].model_index - 1], "models/actors/thug/body.mdx") << classname;
        EXPECT_NE(e->server_flags & SERVER_FLAG_CHARACTER, 0) << classname;
        EXPECT_GT(e->character_index, 0) << classname;
    }
}

TEST_F(CastWalkerTest, AlonePlaysItsStandFramesAndWraps) {
    Edict* e = Enter("cast_thug", "-500 300 24", false);
    ASSERT_NE(e, nullptr);
    bool wrapped = false;
    int last = e->s.frame;
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_GE(e->s.frame, 0);
        EXPECT_LE(e->s.frame, 41);
        // The frame may only drop from 41 to 0. At one frame a step the 42-frame cycle wraps
        // within the 60 steps from any starting frame.
        if (e->s.frame < last) {
            wrapped = true;
            EXPECT_EQ(last, 41);
            EXPECT_EQ(e->s.frame, 0);
        }
        last = e->s.frame;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(e->s.origin[0], -500.0f, 0.01f) << "nobody to walk to";
}

TEST_F(CastWalkerTest, WalksToThePlayerAndStandsBesideHim) {
    Edict* e = Enter("cast_thug", "-500 300 24");
    ASSERT_NE(e, nullptr);
    const Edict* player = Ent(1);
    // It begins in the stand move, so without this flag the loop would end before the first step.
    bool walked = false;
    int frames = 0;
    // Walking 8 units a frame the 400 units take about fifty frames; the
    // limit only keeps a broken walk from running for ever.
    while (frames < 600 && !(walked && e->currentmove == &CAST_WALKER_STAND)) {
        Frame();
        ++frames;
        if (e->currentmove == &CAST_WALKER_WALK) {
            walked = true;
            EXPECT_GE(e->s.frame, 679);
            EXPECT_LE(e->s.frame, 688);
        }
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(e->currentmove, &CAST_WALKER_STAND);
    // From 400 units away it must have covered about 270 to pass.
    EXPECT_LT(Vec_Distance(e->s.origin, player->s.origin), 130.0f);
}

TEST_F(CastWalkerTest, DeathmatchRemovesIt) {
    // Set before Enter loads the map, so that spawning already sees it.
    Restart({{"deathmatch", "1"}});
    EXPECT_EQ(Enter("cast_thug", "-500 300 24", false), nullptr);
}

TEST_F(CastWalkerTest, ItsMovesAreNumberedForSavedGames) {
    // A registered move has a number above 0, and the number must lead back to the same move.
    EXPECT_GT(Move_Number(&CAST_WALKER_STAND), 0);
    EXPECT_GT(Move_Number(&CAST_WALKER_WALK), 0);
    EXPECT_NE(Move_Number(&CAST_WALKER_STAND), Move_Number(&CAST_WALKER_WALK));
    EXPECT_EQ(Move_ByNumber(Move_Number(&CAST_WALKER_WALK)), &CAST_WALKER_WALK);
}

}  // namespace
