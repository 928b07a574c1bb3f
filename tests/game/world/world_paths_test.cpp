// Path corners: spawning (a name is required; a character's corner is a
// path corner with a character's box), walkers and characters arriving at
// corners (next corner, waits, teleport corners, the path target fired as
// the activator's), the rates a corner gives the leg leaving it, and
// arrivals whose path target removes the corner or the walker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "game/world/world_paths.h"
#include "game/world/world_rides.h"
#include "support/world_fixture.h"

namespace {

// Collects the activator of each use of the "fired" entity, and can free one entity during that
// use. SpawnCorners loads a hall with the given corners and hooks RecordUse onto "fired"; Walker
// makes a character bound for a corner; Touch then calls the corner's touch callback directly, so
// nothing has to move there. The tests read the result from the walker's fields. Both globals
// outlive a test, so SetUp resets them, and the loops that restart the world clear the list again
// themselves.
std::vector<Edict*> activators;
Edict* free_on_fire = nullptr;

// The free happens inside the corner's touch, so control returns to code that still holds the
// freed pointer. Clearing free_on_fire afterwards keeps a second firing from freeing the same slot
// again.
void RecordUse(Edict* /*self*/, Edict* /*other*/, Edict* activator) {
    activators.push_back(activator);
    if (free_on_fire) {
        ED_Free(free_on_fire);
        free_on_fire = nullptr;
    }
}

// The two moves hold nothing but defaults; the tests tell them apart by address.
const CastMove stand_move{};
const CastMove walk_move{};

class PathTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        activators.clear();
        free_on_fire = nullptr;
    }

    void SpawnCorners(const std::string& corners) {
        LoadGameMap("mover_hall", WORLD_BLOCK + corners + EntityBlock("info_notnull", {{"targetname", "fired"}}));
        FindTarget("fired")->use = RecordUse;
    }

    // A missing name fails the test without stopping it, and the null is still returned.
    Edict* Corner(const char* name) {
        Edict* e = FindTarget(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }

    // Starts in walk_move, so finding stand_move later proves that the arrival made the walker
    // stand. A null first is allowed: the character corner test passes it and sets goal_ent or
    // combat_goalent itself.
    Edict* Walker(Edict* first) {
        Edict* walker = SpawnCharacter({0, 0, 24});
        walker->movetarget = first;
        walker->goalentity = first;
        walker->move_stand = &stand_move;
        walker->currentmove = &walk_move;
        return walker;
    }

    static void Touch(Edict* corner, Edict* walker) { corner->touch(corner, walker, nullptr, nullptr); }
};

TEST_F(PathTest, CornersNeedANameAndCharactersCornersBecomePathCorners) {
    SpawnCorners(EntityBlock("path_corner", {{"origin", "1 2 3"}}) +
                 EntityBlock("path_corner_cast", {{"origin", "4 5 6"}}) +
                 EntityBlock("path_corner", {{"targetname", "plain"}, {"origin", "0 0 40"}}) +
                 EntityBlock("path_corner_cast", {{"targetname", "cast"}, {"origin", "100 0 80"}}));
    EXPECT_TRUE(Fake().Printed("path_corner with no targetname at (1 2 3)\n"));
    EXPECT_TRUE(Fake().Printed("path_corner_cast with no targetname at (4 5 6)\n"));
    // "plain" and the converted "cast" make two, so both nameless corners are gone.
    EXPECT_EQ(CountClass("path_corner"), 2);
    EXPECT_EQ(CountClass("path_corner_cast"), 0);

    const Edict* plain = Corner("plain");
    EXPECT_EQ(plain->solid, SOLID_TRIGGER);
    EXPECT_NE(plain->server_flags & SERVER_FLAG_NOT_SENT, 0);
    EXPECT_EQ(plain->maxs, (Vector3{8, 8, 8}));
    EXPECT_EQ(plain->touch, Path_CornerTouch);

    const Edict* cast = Corner("cast");
    EXPECT_STREQ(cast->classname, "path_corner");
    EXPECT_EQ(cast->touch, Misc_PathCornerCastTouch);
    // The bottom of the box explains the height checked below: floor 0, plus 24 down to the feet,
    // plus the 4 raised, gives 28.
    EXPECT_EQ(cast->mins, (Vector3{-16, -16, -24}));
    EXPECT_EQ(cast->maxs, (Vector3{16, 16, 42}));
    // Dropped onto the hall's floor (z 0) and raised 4 units.
    EXPECT_NEAR(cast->s.origin[2], 28.0f, 0.2f);
}

TEST_F(PathTest, WalkerFollowsCornersAndWaits) {
    SpawnCorners(EntityBlock("path_corner", {{"targetname", "a"}, {"target", "b"}, {"origin", "0 200 24"},
                                             {"pathtarget", "fired"}}) +
                 EntityBlock("path_corner", {{"targetname", "b"}, {"target", "c"}, {"origin", "100 200 24"},
                                             {"wait", "2"}}) +
                 EntityBlock("path_corner", {{"targetname", "c"}, {"origin", "100 0 24"}}));
    Edict* a = Corner("a");
    Edict* b = Corner("b");
    Edict* c = Corner("c");
    Edict* walker = Walker(a);

    Touch(a, walker);
    EXPECT_EQ(activators, (std::vector<Edict*>{walker})) << "the path target fires for the walker";
    // The next corner is found through target, so the field must hold "b" again once "fired" has
    // been used, or a later walker would lose the route.
    EXPECT_STREQ(a->target, "b") << "the corner's own target is back";
    EXPECT_EQ(walker->movetarget, b);
    EXPECT_EQ(walker->goalentity, b);
    // The yaw runs from where the walker stands, (0, 0), to b at (100, 200). Measured from corner
    // a it would run along (100, 0) instead.
    EXPECT_NEAR(walker->ideal_yaw, G_VectorToYaw({100, 200, 0}), 1e-3f);

    Touch(b, walker);
    // The goal moves on to c at once; the wait of 2 s delays the walking, not the choice of the
    // next corner.
    EXPECT_EQ(walker->movetarget, c);
    EXPECT_FLOAT_EQ(walker->hold_until, level.time + 2.0f);

    Touch(c, walker);
    EXPECT_EQ(walker->movetarget, nullptr);
    EXPECT_GT(walker->hold_until, level.time + 1000000.0f) << "the end of the route: waits for good";

    // Not its corner, or busy with an enemy: nothing.
    Edict* other = Walker(b);
    // The walker is bound for b, so a touch of a must leave it alone.
    Touch(a, other);
    EXPECT_EQ(other->movetarget, b);
    // Now the corner is the right one and the enemy alone holds the walker back; had the touch
    // acted, movetarget would be c.
    other->enemy = walker;
    Touch(b, other);
    EXPECT_EQ(other->movetarget, b);
}

TEST_F(PathTest, TeleportCornerMovesTheWalkerOntoIt) {
    SpawnCorners(EntityBlock("path_corner", {{"targetname", "a"}, {"target", "jump"}, {"origin", "0 0 24"}}) +
                 EntityBlock("path_corner", {{"targetname", "jump"}, {"target", "after"}, {"spawnflags", "1"},
                                             {"origin", "300 -100 40"}}) +
                 EntityBlock("path_corner", {{"targetname", "after"}, {"origin", "300 100 40"}}));
    Edict* walker = Walker(Corner("a"));
    // One touch passes two corners: the walker is put on "jump" and its goal is already "after",
    // without "jump" being touched.
    Touch(Corner("a"), walker);
    // The corner's mins z -8 against the walker's -24: 16 units up.
    EXPECT_EQ(walker->s.origin, (Vector3{300, -100, 56}));
    EXPECT_EQ(walker->movetarget, Corner("after"));
    EXPECT_TRUE(Path_IsTeleport(Corner("jump")));
    EXPECT_FALSE(Path_IsTeleport(Corner("a")));
}

TEST_F(PathTest, CharactersAtTheirCorners) {
    struct Case {
        const char* name;
        // Goes into the entity text as a string; the hold check further down is written for the
        // one non-zero value, 3.
        const char* wait;
        bool combat;            // the corner is the character's combat goal, not its goal
        bool last;              // the corner leads nowhere
        int health;
        bool acts;
    };
    // The last two rows mark the boundary: health 0 still counts as able to arrive, -1 does not.
    const Case cases[] = {
        {"goal corner, goes on", "0", false, false, 100, true},
        {"goal corner with a wait: stands", "3", false, false, 100, true},
        {"combat goal corner", "0", true, false, 100, true},
        {"last corner: target cleared, stands", "0", false, true, 100, true},
        {"health 0 still arrives", "0", false, false, 0, true},
        {"health -1 does nothing", "0", false, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row keeps FindTarget from meeting the "here" and "next" of the
        // row before.
        Restart({});
        activators.clear();
        std::vector<std::pair<std::string, std::string>> keys = {
            {"targetname", "here"}, {"origin", "0 100 24"}, {"wait", c.wait}, {"pathtarget", "fired"},
            {"combattarget", "cover"}, {"name", "actors/talk1.wav"}};
        if (!c.last) {
            keys.push_back({"target", "next"});
        }
        SpawnCorners(EntityBlock("path_corner_cast", keys) +
                     EntityBlock("path_corner_cast", {{"targetname", "next"}, {"target", "far"}, {"origin", "200 100 24"}}));
        Edict* here = Corner("here");
        Edict* next = Corner("next");
        // Character corners go by goal_ent or combat_goalent, so movetarget stays null here.
        Edict* walker = Walker(nullptr);
        walker->health = c.health;
        // This starting value separates the outcomes: a combat arrival leaves "here", a goal
        // arrival takes the next corner's "far", and the last corner clears it.
        walker->target = "here";
        (c.combat ? walker->combat_goalent : walker->goal_ent) = here;
        // Counted just before the touch, so sounds made while loading don't matter.
        const size_t sounds = Fake().sounds.size();
        Touch(here, walker);
        if (!c.acts) {
            EXPECT_TRUE(activators.empty());
            // An unchanged goal and an empty next_combattarget show that the touch stopped before
            // writing anything.
            EXPECT_EQ(walker->goal_ent, here);
            EXPECT_EQ(walker->next_combattarget, nullptr);
            continue;
        }
        EXPECT_EQ(activators, (std::vector<Edict*>{walker}));
        ASSERT_EQ(Fake().sounds.size(), sounds + 1);
        EXPECT_EQ(Fake().sounds.back().ent, walker);
        EXPECT_EQ(Fake().sounds.back().channel, CHAN_VOICE);
        EXPECT_STREQ(walker->next_combattarget, "cover");
        // Whichever goal field led the walker here moves on to "next", even when it has to wait
        // first; a last corner leaves it null.
        Edict* expect_next = c.last ? nullptr : next;
        EXPECT_EQ(c.combat ? walker->combat_goalent : walker->goal_ent, expect_next);
        if (std::string(c.wait) != "0") {
            EXPECT_EQ(walker->currentmove, &stand_move);
            EXPECT_FLOAT_EQ(walker->hold_until, level.time + 3.0f);
        } else if (c.last) {
            EXPECT_EQ(walker->target, nullptr);
            EXPECT_EQ(walker->currentmove, &stand_move);
        } else {
            EXPECT_EQ(walker->currentmove, &walk_move);
            // Uses the origins as spawned, because character corners are dropped to the floor and
            // need not keep the height given in the map text.
            const Vector3 to = {next->s.origin[0] - walker->s.origin[0], next->s.origin[1] - walker->s.origin[1],
                                next->s.origin[2] - walker->s.origin[2]};
            EXPECT_NEAR(walker->ideal_yaw, G_VectorToYaw(to), 1e-3f) << "toward the next corner";
            if (c.combat) {
                // The flag is set on the next corner itself, not on the walker.
                EXPECT_NE(next->aiflags & 0x8, 0) << "a combat corner is marked as a goal";
                EXPECT_STREQ(walker->target, "here");
            } else {
                EXPECT_STREQ(walker->target, "far") << "the next corner's target";
            }
        }
    }
}

TEST_F(PathTest, ArrivalsWhosePathTargetRemovesTheCornerOrTheWalker) {
    for (const bool corner_goes : {true, false}) {
        SCOPED_TRACE(corner_goes ? "the corner" : "the walker");
        Restart({});
        activators.clear();
        SpawnCorners(EntityBlock("path_corner", {{"targetname", "a"}, {"target", "b"}, {"origin", "0 200 24"},
                                                 {"pathtarget", "fired"}}) +
                     EntityBlock("path_corner", {{"targetname", "b"}, {"origin", "100 200 24"}}));
        Edict* a = Corner("a");
        Edict* walker = Walker(a);
        free_on_fire = corner_goes ? a : walker;
        // Kept separately because RecordUse sets free_on_fire to null during the touch.
        Edict* gone = free_on_fire;
        Touch(a, walker);
        EXPECT_FALSE(gone->in_use);
        // Corner a had "b" here before the free, so a touch that put the target back after firing
        // would show up.
        EXPECT_EQ(gone->target, nullptr) << "nothing written into the freed slot";
        EXPECT_EQ(gone->movetarget, nullptr);
    }
}

TEST_F(PathTest, RatesOfTheLegLeavingACorner) {
    // The corner's accel ends up as the mover's decel, and its decel as the mover's accel, with
    // the other rate set to 1. When both are given accel wins: 20 and 7 give 1 and 20. With
    // neither, both rates fall back to the mover's speed, 80.
    const struct {
        float accel, decel;
        float expect_accel, expect_decel;
    } cases[] = {{20, 0, 1, 20}, {20, 7, 1, 20}, {0, 5, 5, 1}, {0, 0, 80, 80}};
    for (const auto& c : cases) {
        Edict corner{};
        corner.accel = c.accel;
        corner.decel = c.decel;
        Edict mover{};
        mover.mover.speed = 80;
        Mover_CornerAccel(&mover, &corner);
        EXPECT_EQ(mover.accel, c.expect_accel);
        EXPECT_EQ(mover.decel, c.expect_decel);
    }
}

}  // namespace
