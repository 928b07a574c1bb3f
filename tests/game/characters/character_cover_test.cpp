// Cover on the route course: the hiding node behind the wall, one search per
// game frame, the marker that thinks for its owner (one per character,
// freed with its owner) and the courage that sends a character back out.
#include <gtest/gtest.h>

#include "memory_test_support.h"
#include "nav_test_support.h"

namespace {

// West of the wall (x 768..784, y -512..-256) the enemy in the north-east
// cannot see; the open floor north of the wall's end he can.
constexpr Vector3 HIDDEN = {700, -420, 24.125f};
constexpr Vector3 EXPOSED = {650, -50, 24.125f};

class CoverTest : public MemoryFixture<NavTest> {
protected:
    void Start() {
        LoadCourse();
        level.framenum = 100;
        level.time = 10.0f;
        RawNode(HIDDEN);
        RawNode(EXPOSED);
        hider = Character({650, -250, 24.125f}, 2);
        enemy = Character({1000, -100, 24.125f}, 3);
    }
    void NextFrame() {
        level.framenum += 1;
        level.time += 0.1f;
    }
    static bool Same(const Vector3& a, const Vector3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

    Edict* hider = nullptr;
    Edict* enemy = nullptr;
};

TEST_F(CoverTest, TheNodeBehindTheWallOneSearchPerFrame) {
    Start();
    ASSERT_TRUE(AI_ClearShot(hider, enemy, 0));   // the hider stands in the open
    Vector3 spot{};
    ASSERT_TRUE(NAV_FindCoverSpot(hider, enemy, 0, spot));
    EXPECT_TRUE(Same(spot, HIDDEN));
    EXPECT_EQ(hider->cover_ent, enemy);
    EXPECT_TRUE(Same(hider->s.origin, Vector3{650, -250, 24.125f}));   // put back after the test placing
    EXPECT_EQ(hider->maxs[2], 32.0f);
    EXPECT_EQ(hider->view_height, 24);

    Edict* other = Character({600, -250, 24.125f}, 2);
    EXPECT_FALSE(NAV_FindCoverSpot(other, enemy, 0, spot));   // the frame's search is spent
    NextFrame();
    EXPECT_TRUE(NAV_FindCoverSpot(other, enemy, 0, spot));
    NextFrame();
    EXPECT_FALSE(NAV_FindCoverSpot(hider, enemy, 0, spot));   // within a second of its last
    // Nearer the enemy than he is: the hiding node lies farther off.
    level.time += 1.0f;
    NextFrame();
    EXPECT_FALSE(NAV_FindCoverSpot(hider, enemy, 1, spot));
}

TEST_F(CoverTest, AShotSendsABystanderToOneMarkerFreedWithItsOwner) {
    Start();
    enemy->radius = 600.0f;   // a grenade's reach
    AI_AlertToShot(enemy);
    Edict* marker = hider->combat_goalent;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->owner, hider);
    EXPECT_TRUE(Same(marker->s.origin, HIDDEN));
    EXPECT_EQ(marker->think, AI_CoverSpotThink);
    const int32_t going = AIFLAG_GOING_TO_COVER | AIFLAG_FAST_RUN | AIFLAG_SCARED;
    EXPECT_EQ(hider->aiflags & going, going);
    EXPECT_EQ(hider->currentmove, &TEST_RUN);
    EXPECT_FLOAT_EQ(enemy->noise_time, 9.9f);

    level.time += 4.0f;   // long enough that its own cell is searched
    NextFrame();
    EXPECT_EQ(AI_TakeCoverFrom(hider, enemy, 0), 1);
    EXPECT_EQ(hider->combat_goalent, marker);
    EXPECT_EQ(CountClassInUse("cover_spot"), 1);

    hider->health = 0;
    AI_CoverSpotThink(marker);
    EXPECT_FALSE(marker->in_use);

    // A character that never takes cover does not.
    Edict* brave = Character({600, -200, 24.125f}, 2);
    brave->aiflags |= AIFLAG_NEVER_COVER;
    NextFrame();
    EXPECT_EQ(AI_TakeCoverFrom(brave, enemy, 1), 0);
}

TEST_F(CoverTest, InCoverACharacterLeavesOnceTheThreatLooksAway) {
    Start();
    ASSERT_EQ(AI_TakeCoverFrom(hider, enemy, 0), 1);
    Edict* marker = hider->combat_goalent;
    Place(hider, HIDDEN, 0);
    hider->currentmove = &TEST_STAND;
    hider->moral = 2;
    hider->health = 60;
    hider->enemy = enemy;
    AI_MakeEnemy(hider, enemy, 0);
    // Facing it squarely the threat needs health above 90 to be braved.
    Place(enemy, enemy->s.origin, G_YawBetween(enemy, hider));
    AI_CoverSpotThink(marker);
    EXPECT_TRUE(marker->in_use);
    EXPECT_EQ(hider->combat_goalent, marker);
    // Turned away, above 40 will do.
    Place(enemy, enemy->s.origin, G_YawBetween(enemy, hider) + 180.0f);
    NextFrame();
    AI_CoverSpotThink(marker);
    EXPECT_FALSE(marker->in_use);
    EXPECT_EQ(hider->combat_goalent, nullptr);
    EXPECT_EQ(hider->attack_hold_time, 99999.0f);
    EXPECT_FALSE(hider->aiflags & AIFLAG_GOING_TO_COVER);
}

// A gun fighter and a brawler alike, in cover from a near unarmed threat
// behind the wall, stay while it faces them squarely and leave to fight once
// it turns away: the marker decides on the level's own frames.
TEST_F(CoverTest, InCoverGunFighterAndBrawlerLeaveOnceTheThreatLooksAway) {
    for (const bool melee : {false, true}) {
        SCOPED_TRACE(melee ? "brawler" : "gun fighter");
        Start();
        ASSERT_EQ(AI_TakeCoverFrom(hider, enemy, 0), 1);
        Edict* marker = hider->combat_goalent;
        Place(hider, HIDDEN, 0);
        Place(enemy, {900, -420, 24.125f}, 0.0f);   // come near: 200 away, the wall between
        hider->currentmove = &TEST_STAND;
        if (melee) {
            hider->aiflags |= AIFLAG_MELEE;
        }
        hider->moral = 2;
        hider->health = 60;
        hider->enemy = enemy;
        AI_MakeEnemy(hider, enemy, 0);
        ASSERT_FALSE(AI_ClearShot(enemy, hider, 0));
        const auto think_once = [&] {
            marker->next_think = level.time + 0.05f;   // due on the next frame
            RunFrames(1);
        };
        Place(enemy, enemy->s.origin, G_YawBetween(enemy, hider));
        think_once();
        EXPECT_TRUE(marker->in_use) << "faced squarely, 60 is not above 90";
        EXPECT_EQ(hider->combat_goalent, marker);
        Place(enemy, enemy->s.origin, G_YawBetween(enemy, hider) + 180.0f);
        think_once();
        EXPECT_FALSE(marker->in_use) << "turned away, 60 is above 40";
        EXPECT_EQ(hider->combat_goalent, nullptr);
        EXPECT_EQ(hider->attack_hold_time, 99999.0f);
        EXPECT_FALSE(hider->aiflags & AIFLAG_GOING_TO_COVER);
    }
}

TEST_F(CoverTest, ANeutralThatEvadesStillMarksTheSpotItFound) {
    // A neutral brawler faced squarely by its enemy: it looks for a spot
    // away from him, evades first and keeps the marker for afterwards.
    Start();
    hider->cast_group = 0;
    hider->aiflags |= AIFLAG_MELEE;
    hider->moral = 2;
    hider->health = 60;
    hider->move_evade = &TEST_EVADE;
    hider->enemy = enemy;
    AI_MakeEnemy(hider, enemy, 0);
    Place(enemy, enemy->s.origin, G_YawBetween(enemy, hider));
    level.time += 5.0f;
    NextFrame();
    hider->wait = level.time + 3.0f;   // a route wait from its last blocked step
    // The end of its current move is where it decides.
    AI_EndMove(hider);
    EXPECT_EQ(hider->currentmove, &TEST_EVADE) << "it evades";
    EXPECT_EQ(hider->wait, -1.0f) << "the route wait is over";
    Edict* marker = hider->combat_goalent;
    ASSERT_NE(marker, nullptr) << "and the spot it reported is marked";
    EXPECT_EQ(marker->owner, hider);
    EXPECT_TRUE(Same(marker->s.origin, HIDDEN));
    EXPECT_TRUE(hider->aiflags & AIFLAG_GOING_TO_COVER);
    // The marker waits while the evade move plays.
    AI_CoverSpotThink(marker);
    EXPECT_TRUE(marker->in_use);
}

}  // namespace
