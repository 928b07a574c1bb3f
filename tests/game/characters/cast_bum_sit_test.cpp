// The seated bum: his spawn with a cigar and a hat, the next idle his moves
// end in, his flinches and death where he sits, the fire that sends him
// shuffling, and that he never fights.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/base/utils.h"
#include "game/characters/cast_bum_sit.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

// The result points into the move table itself, so the tests compare moves by address.
const CastMove* BumMove(BUM_MOVE m) {
    return &CAST_BUM_SIT_MOVES[m];
}

class CastBumSitTest : public WorldTest {
protected:
    // The list is taken by value, so adding the origin leaves the caller's copy alone. The x of
    // -500 set here is what later tests compare against to show he has not moved. A null return
    // means no bum spawned, so callers check it before anything else.
    Edict* Enter(std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"origin", "-500 -100 24"});
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("cast_bum_sit", keys));
        Edict* bum = FindClass("cast_bum_sit");
        RunFrames(3);
        return bum;
    }

    // Model indexes count from 1, so index 1 reads models[0]. An index of 0 marks an empty slot
    // and gives an empty string, which the tests use to show that nothing is worn there.
    std::string Model(const Edict* e, int slot) const {
        const int index = e->s.parts[slot].model_index;
        return index > 0 ? Fake().models[static_cast<size_t>(index - 1)] : "";
    }

    // Searches the whole list of sounds recorded so far, so a test must clear that list just
    // before the call it wants to judge. Sound indexes count from 1 as well, and 0 is skipped.
    bool Heard(const char* name) const {
        for (const FakeSound& s : Fake().sounds) {
            if (s.index > 0 && Fake().sound_names[static_cast<size_t>(s.index - 1)] == name) {
                return true;
            }
        }
        return false;
    }
};

// A count of 9 is 8 + 1, two separate bits: one gives the cigar and the other the cap.
TEST_F(CastBumSitTest, WithCount9HeWearsACigarAndACap) {
    Edict* bum = Enter({{"count", "9"}});
    ASSERT_NE(bum, nullptr);
    EXPECT_EQ(bum->mins, (Vector3{-24, -24, -24}));
    EXPECT_EQ(bum->maxs, (Vector3{24, 24, 48}));
    EXPECT_EQ(Model(bum, 0), "models/actors/bum_sit/head.mdx");
    EXPECT_EQ(Model(bum, 1), "models/actors/bum_sit/legs.mdx");
    EXPECT_EQ(Model(bum, 2), "models/actors/bum_sit/body.mdx");
    EXPECT_EQ(Model(bum, 3), "") << "no weapon";
    EXPECT_EQ(Model(bum, 5), "models/actors/bum_sit/cigar.mdx");
    EXPECT_EQ(Model(bum, 6), "models/actors/bum_sit/cap.mdx");
    // Head, legs, body, cigar and cap make five. The empty weapon slot is not counted, so the
    // total is lower than the highest slot number in use, 6.
    EXPECT_EQ(bum->s.part_count, 5);
    EXPECT_STREQ(bum->art_skins, "001 001 001") << "the default, unchanged by the spawn";
    EXPECT_EQ(bum->health, 100);
    EXPECT_FLOAT_EQ(bum->attack_range, 64.0f);
    // Masking and comparing with the same value requires both bits to be set; a plain nonzero test
    // would pass with one.
    EXPECT_EQ(bum->aiflags & 0x2000001, 0x2000001) << "holds his ground and may talk";
    EXPECT_EQ(bum->attack, nullptr);
    EXPECT_EQ(bum->long_attack, nullptr);
    EXPECT_EQ(bum->move_stand, BumMove(BUM_STAND));
    EXPECT_EQ(bum->move_run, nullptr) << "only the stand move is set";
    EXPECT_EQ(bum->move_avoid_walk, nullptr);
    EXPECT_EQ(bum->move_evade, nullptr);
}

// A count of 6 is 4 + 2: two hat bits at once and no cigar bit. One slot holds the hat, so one bit
// has to win.
TEST_F(CastBumSitTest, TheFirstHatBitWins) {
    Edict* bum = Enter({{"count", "6"}});
    ASSERT_NE(bum, nullptr);
    EXPECT_EQ(Model(bum, 5), "") << "no cigar";
    EXPECT_EQ(Model(bum, 6), "models/actors/bum_sit/fedora.mdx");
}

struct IdleCase {
    const char* name;
    BUM_MOVE from;
    int name_index;
    // The exact set of moves the draws must produce: a missing move fails the test just as an
    // extra one does.
    std::set<const CastMove*> reached;
};

class BumIdleTest : public CastBumSitTest, public ::testing::WithParamInterface<IdleCase> {};

// The next idle: any of four, never the fourth idle twice in a row, and
// never for the two named bums who keep still there.
TEST_P(BumIdleTest, HisNextIdleComesFromHisOwnChoice) {
    const IdleCase& c = GetParam();
    Edict* bum = Enter();
    ASSERT_NE(bum, nullptr);
    std::set<const CastMove*> reached;
    // The choice is random, so it is drawn often enough that each allowed move should turn up.
    // With four equal chances, missing one in 400 draws would have odds of about 0.75 to the power
    // 400.
    for (int i = 0; i < 400; ++i) {
        bum->name_index = c.name_index;
        // The last draw changed the current move, and the choice depends on it, so the starting
        // move is put back before each draw.
        bum->currentmove = BumMove(c.from);
        Cast_BumSit_Talk(bum);
        reached.insert(bum->currentmove);
        EXPECT_EQ(bum->s.frame, bum->currentmove->first_frame);
    }
    EXPECT_EQ(reached, c.reached) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BumIdleTest,
    ::testing::Values(IdleCase{"from_the_stand", BUM_STAND, 0,
                               {BumMove(BUM_STAND), BumMove(BUM_GESTURE), BumMove(BUM_SHUFFLE), BumMove(BUM_IDLE4)}},
                      IdleCase{"from_the_fourth_idle", BUM_IDLE4, 0,
                               {BumMove(BUM_STAND), BumMove(BUM_GESTURE), BumMove(BUM_SHUFFLE)}},
                      IdleCase{"named_33", BUM_STAND, 33,
                               {BumMove(BUM_STAND), BumMove(BUM_GESTURE), BumMove(BUM_SHUFFLE)}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastBumSitTest, HeFlinchesAtMostEveryThreeSecondsAndDiesSeated) {
    Edict* bum = Enter();
    ASSERT_NE(bum, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    Fake().sounds.clear();
    Cast_BumSit_Pain(bum, other, 0.0f, 10, 2, 0);
    EXPECT_TRUE(bum->currentmove == BumMove(BUM_PAIN1) || bum->currentmove == BumMove(BUM_PAIN2));
    EXPECT_TRUE(Heard("actors/bum/pain.wav"));
    EXPECT_GE(bum->pain_debounce_until, level.time + 3.0f);
    EXPECT_LT(bum->pain_debounce_until, level.time + 4.0f);

    // No frame runs between the two hits, so the level time is unchanged and the second falls
    // inside the delay. Putting him back in the stand makes any new flinch visible.
    bum->currentmove = BumMove(BUM_STAND);
    Fake().sounds.clear();
    Cast_BumSit_Pain(bum, other, 0.0f, 10, 2, 0);
    EXPECT_EQ(bum->currentmove, BumMove(BUM_STAND)) << "too soon";
    EXPECT_FALSE(Heard("actors/bum/pain.wav"));

    bum->health = -5;
    Cast_BumSit_Die(bum, other, other, 20, bum->s.origin, 2, 0);
    EXPECT_TRUE(bum->currentmove == BumMove(BUM_DEATH1) || bum->currentmove == BumMove(BUM_DEATH2));
    EXPECT_EQ(bum->dead_state, 2);
    EXPECT_TRUE(Heard("actors/bum/death.wav"));
    // Either death may be drawn, so the one chosen is kept to check that later frames do not
    // replace it.
    const CastMove* death = bum->currentmove;
    for (int i = 0; i < 40; ++i) {
        Frame();
    }
    EXPECT_EQ(bum->currentmove, death);
    EXPECT_EQ(bum->s.frame, death->last_frame) << "lies in his last death frame";
    EXPECT_NEAR(bum->s.origin[0], -500.0f, 0.01f) << "where he sat";
}

TEST_F(CastBumSitTest, HostileOrNotHeKeepsToHisOwnMoves) {
    Edict* bum = Enter();
    ASSERT_NE(bum, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    // The enemy is given health so that he counts as a living target throughout the loop.
    other->health = 100;
    bum->enemy = other;
    for (int i = 0; i < 100; ++i) {
        Frame();
        ASSERT_NE(bum->currentmove, nullptr);
        // The distance from the start of his own table is the move's index; a move borrowed from
        // another character's table would fall outside the range.
        const ptrdiff_t n = bum->currentmove - CAST_BUM_SIT_MOVES;
        ASSERT_TRUE(n >= 0 && n < BUM_MOVE_COUNT) << "frame " << i;
    }
    EXPECT_NEAR(bum->s.origin[0], -500.0f, 0.01f);
}

TEST_F(CastBumSitTest, OnFireHeShufflesUntilTheFireIsOut) {
    Edict* bum = Enter();
    ASSERT_NE(bum, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    bum->enemy = other;
    Cast_BumSit_CatchFire(bum, other);
    EXPECT_EQ(bum->enemy, nullptr);
    EXPECT_EQ(bum->currentmove, BumMove(BUM_BURNING));
    // The frame routine is called directly with the counter set by hand: at 5 he keeps burning, at
    // 0 he returns to the stand.
    bum->onfire_frames = 5;
    Cast_BumSit_FrameBurning(bum, 0.0f);
    EXPECT_EQ(bum->currentmove, BumMove(BUM_BURNING));
    bum->onfire_frames = 0;
    Cast_BumSit_FrameBurning(bum, 0.0f);
    EXPECT_EQ(bum->currentmove, BumMove(BUM_STAND));
}

}  // namespace
