// Props that move through a real hall: crates pushed and pulled (and the
// scrape while they move), touches without a plane, the trash can that tips,
// rats walking, turning at walls and biting, the spawner's refill, and the
// car that rises out of the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/world/props_common.h"
#include "game/services/character_services.h"
#include "game/world/props_spawns.h"
#include "support/world_fixture.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// The hall's floor is z = 0, its walls at x = +-512 and y = +-256.
class PropMotionTest : public WorldTest {
protected:
    // Builds the hall with one entity under test plus any extra entity blocks, such as the nodes a
    // spawner targets, and returns the first entity of that class. The level's spawn code has
    // already run by then, so the returned prop has its box, callbacks and first think.
    Edict* Load(const std::string& classname, Keys keys, const std::string& extra = "") {
        LoadGameMap("mover_hall", WORLD_BLOCK + EntityBlock(classname, keys) + extra);
        return FindClass(classname.c_str());
    }

    // A walker standing on the floor (the ground is the world).
    Edict* Walker(const Vector3& at, int mass = 200) {
        Edict* w = SpawnCharacter(at);
        w->mass = mass;
        w->groundentity = g_edicts;
        // With the old origin equal to the origin, the walker counts as standing still. The pull
        // test relies on this: it later changes s.origin alone to make the walker a moving one.
        w->s.old_origin = at;
        return w;
    }
};

// Calls the crate's touch directly instead of walking into it, so one push can be measured by
// itself.
TEST_F(PropMotionTest, WalkedIntoCrateSlidesAwayAndScrapesOnlyWhileItMoves) {
    Edict* crate = Load("props_crate_bust_32", {{"origin", "0 0 16"}});
    ASSERT_NE(crate, nullptr);
    RunFrames(3);   // dropped to the floor
    ASSERT_NE(crate->groundentity, nullptr);
    Edict* walker = Walker({-60, 0, 24});
    const float x0 = crate->s.origin[0];
    crate->touch(crate, walker, nullptr, nullptr);   // a touch with no plane
    // The step is the walker's mass over 400, times 2: 200 / 400 * 2 = 1 unit. The walker stands
    // at x -60, so the crate slides towards +x, away from it.
    EXPECT_NEAR(crate->s.origin[0] - x0, 200.0f / 400.0f * 2.0f, 0.01f);
    EXPECT_EQ(crate->activatepush, 0);
    // The touch itself starts the scrape. With no further touch, the crate has to clear the sound
    // on its own within the next two frames.
    EXPECT_NE(crate->s.sound, 0);
    RunFrames(2);
    EXPECT_EQ(crate->s.sound, 0);   // it stood still since

    // Standing on the crate pushes nothing.
    walker->groundentity = crate;
    // The earlier move is already in this position, so an exact comparison shows that a walker
    // whose ground is the crate adds nothing to it.
    const Vector3 before = crate->s.origin;
    crate->touch(crate, walker, nullptr, nullptr);
    EXPECT_EQ(crate->s.origin, before);
}

// The same touch callback serves for pushing and pulling. Here it is called twice with the same
// plane, and the walker's movement between the calls decides whether the crate follows.
TEST_F(PropMotionTest, ActivateKeyPullsOnlyAPlayerOnTheMove) {
    Edict* crate = Load("props_crate_bust_48", {{"origin", "0 0 25"}});
    RunFrames(3);
    Edict* walker = Walker({-80, 0, 24}, 400);
    MapPlane activate{};
    // The plane's type is what sets this touch apart from the plain push, which passes no plane at
    // all. The other plane fields stay zero.
    activate.type = 123;
    const Vector3 before = crate->s.origin;
    crate->touch(crate, walker, &activate, nullptr);   // standing still
    EXPECT_EQ(crate->s.origin, before);
    EXPECT_EQ(crate->activatepush, 0);

    // The old origin is still x -80, so the walker now reads as having moved 10 units towards -x,
    // away from the crate at x 0.
    walker->s.origin[0] = -90;   // moving away
    crate->touch(crate, walker, &activate, nullptr);
    EXPECT_EQ(crate->activatepush, 1);
    // Mass 400 gives 400 / 400 * 2 = 2 units, and the sign is negative because a pull brings the
    // crate towards the walker. A push from the same side would have given +2.
    EXPECT_NEAR(crate->s.origin[0] - before[0], -2.0f, 0.01f);
}

TEST_F(PropMotionTest, TrashCanTipsAwayFromItsToucherAndWalks) {
    Edict* can = Load("props_trashcan_fall", {{"origin", "0 0 21"}, {"health", "5"}});
    RunFrames(3);
    Edict* walker = Walker({-60, 0, 24});
    walker->s.angles = {0, 0, 0};
    can->touch(can, walker, nullptr, nullptr);
    // The first touch removes the callback, so a can that is already falling cannot be tipped a
    // second time.
    EXPECT_EQ(can->touch, nullptr);
    // The yaw is held to a half circle and not to one value, so the test does not depend on the
    // exact direction the can picks.
    EXPECT_GE(can->s.angles[YAW], 0.0f);
    EXPECT_LE(can->s.angles[YAW], 180.0f);
    const Vector3 start = can->s.origin;
    RunFrames(20);
    // Twenty frames are more than the fall needs, so the can must have stopped at frame 14 and not
    // run past it.
    EXPECT_EQ(can->s.frame, 14);
    EXPECT_GT(Vec_Distance(can->s.origin, start), 10.0f);
    EXPECT_TRUE(can->in_use);   // health above 0: it keeps thinking
    // One server frame is 0.1 s, so a next think 0.1 s ahead means that the can thinks again on
    // the coming frame.
    EXPECT_NEAR(can->next_think - level.time, 0.1f, 0.01f);
}

TEST_F(PropMotionTest, RatTurnsAtTheWallAndWaitsBeforeTheNextRandomTurn) {
    // The wall is at x 512 and the rat's box reaches 8 units out from its origin, so from x 496 it
    // has only 512 - 496 - 8 = 8 units to run before it must turn.
    Edict* rat = Load("props_rat", {{"origin", "496 0 1"}, {"angles", "0 0 0"}});
    ASSERT_NE(rat, nullptr);
    // Heading, yaw and turning side are all set by hand after the spawn, so the run at the wall
    // and the sense of the turn do not hang on what the spawn chose.
    rat->healspeed = 0;   // straight into the east wall
    rat->s.angles[YAW] = 0;
    rat->turnside = 1;
    RunFrames(3);
    EXPECT_GE(rat->s.frame, 4);
    EXPECT_LE(rat->s.frame, 8);
    // A turn at the wall changes the heading in steps of 16. Starting from 0 with turnside 1, the
    // result must be a positive multiple of 16.
    EXPECT_EQ(rat->healspeed % 16, 0);
    EXPECT_GT(rat->healspeed, 0);
    // Stops at the first frame on which the wait has been set to 6 or more, before it can count
    // down again. If that does not happen in 20 frames, the lower bound below fails.
    for (int i = 0; i < 20 && rat->deadticks < 6; ++i) {
        RunFrames(1);
    }
    EXPECT_GE(rat->deadticks, 6);
    EXPECT_LE(rat->deadticks, 9);
}

TEST_F(PropMotionTest, RatBitesAClientAtMostEveryHalfSecond) {
    Edict* rat = Load("props_rat", {{"origin", "0 0 1"}, {"dmg", "3"}});
    // The player is put together by hand in client slot 1 with a standing box, instead of going
    // through connect and begin, because the bite needs just a client with health and a place in
    // the world.
    Edict* player = Ent(1);
    player->in_use = 1;
    player->client = &game.clients[0];
    player->classname = "player";
    player->health = 100;
    player->damage_mode = 1;
    player->s.origin = {30, 0, 24};
    player->mins = {-16, -16, -24};
    player->maxs = {16, 16, 32};
    player->solid = SOLID_BBOX;
    // Linking comes after the origin, box and solidity are set, because the engine files the
    // entity by those values.
    g_engine.link_entity(player);
    rat->touch(rat, player, nullptr, nullptr);
    const int bitten = player->health;
    EXPECT_LT(bitten, 100);
    EXPECT_EQ(rat->debugprint, 1);
    EXPECT_EQ(g_means_of_death, MOD_BLOW);
    // No frame has run since the first bite, so level.time is the same and the health must not
    // change.
    rat->touch(rat, player, nullptr, nullptr);   // too soon
    EXPECT_EQ(player->health, bitten);
    // Five frames of 0.1 s make up the half second between bites, so the next touch is allowed to
    // hurt again.
    RunFrames(5);
    rat->touch(rat, player, nullptr, nullptr);
    EXPECT_LT(player->health, bitten);
}

// Follows the allowance through a whole cycle: deadticks 2 permits two rats, fxdensity holds how
// many may still be made, and a rat's death gives one back.
TEST_F(PropMotionTest, SpawnerRefillsOutOfSightUpToItsAllowance) {
    Load("props_rat_spawner", {{"origin", "0 0 8"}, {"target", "nest"}, {"deadticks", "2"}},
         EntityBlock("props_rat_spawner_node", {{"origin", "100 0 16"}, {"targetname", "nest"}}) +
             EntityBlock("props_rat_spawner_node", {{"origin", "-100 0 16"}, {"targetname", "nest"}}));
    // Reports every pair of points as out of sight of each other, so no node is held back because
    // a player could see it.
    Fake().points_visible = [](const Vector3&, const Vector3&) { return 0; };
    Edict* spawner = FindClass("props_rat_spawner");
    ASSERT_NE(spawner, nullptr);
    RunFrames(4);
    EXPECT_EQ(spawner->firetype, 2);
    RunFrames(101);
    EXPECT_EQ(CountClass("props_rat"), 2);
    // Two rats made from an allowance of two leave 2 - 2 = 0, and this is what stops the spawner
    // from making a third.
    EXPECT_EQ(spawner->fxdensity, 0);
    Edict* rat = FindClass("props_rat");
    // Goes through the rat's own die callback, which has to find its spawner and raise fxdensity
    // from 0 to 1.
    rat->die(rat, g_edicts, g_edicts, 10, rat->s.origin, 0, 0);
    EXPECT_EQ(spawner->fxdensity, 1);
    RunFrames(50);
    EXPECT_EQ(CountClass("props_rat"), 2);
    // A rat that is not its own never raises the allowance past the map's.
    spawner->fxdensity = 2;
    // The stray carries the nest's name but was not made by the spawner. Its death is credited by
    // that name, and with fxdensity already at 2 the credit must not lift it to 3.
    Edict* stray = ED_Alloc();
    stray->classname = "props_rat";
    stray->targetname = "nest";
    // The death function is called by name because this entity was only allocated, and the test
    // gives it no die callback.
    Prop_RatDie(stray, g_edicts, g_edicts, 10, stray->s.origin, 0, 0);
    EXPECT_EQ(spawner->fxdensity, 2);
}

TEST_F(PropMotionTest, SpawnerMakesNothingWhileEveryNodeIsInSight) {
    Load("props_rat_spawner", {{"origin", "0 0 8"}, {"target", "nest"}},
         EntityBlock("props_rat_spawner_node", {{"origin", "100 0 16"}, {"targetname", "nest"}}));
    Fake().points_visible = [](const Vector3&, const Vector3&) { return 1; };
    // Two hundred frames are far more than the roughly hundred in which the previous test's
    // spawner filled up, so a count of 0 comes from the nodes being in sight and not from stopping
    // too early.
    RunFrames(200);
    EXPECT_EQ(CountClass("props_rat"), 0);
}

// The liquids room (tests/fixtures/maps/liquids.map): still water at
// x -480..-224, y -192..192, z 0..128; dry floor east of x 320.
bool InWater(const Edict* e) {
    // Tests the origin alone, not the box. The sides and the surface are exclusive, while z 0
    // counts as water, so an origin exactly on the pool's floor is still inside.
    return e->s.origin[0] > -480.0f && e->s.origin[0] < -224.0f && e->s.origin[1] > -192.0f &&
           e->s.origin[1] < 192.0f && e->s.origin[2] >= 0.0f && e->s.origin[2] < 128.0f;
}

TEST_F(PropMotionTest, AFishSwimsInWaterAndNowhereElse) {
    struct Case {
        const char* where;
        const char* origin;
        bool swims;
    };
    const Case cases[] = {
        {"in the pool", "-350 0 40", true},
        {"in the air", "420 0 40", false},
    };
    for (const Case& c : cases) {
        LoadMap("liquids", WORLD_BLOCK + EntityBlock("props2_fish", {{"origin", c.origin}}));
        Edict* fish = FindClass("props2_fish");
        ASSERT_NE(fish, nullptr) << c.where;
        const Vector3 start = fish->s.origin;
        // Adds up the distance frame by frame. A fish turns back at the pool's edge, so the
        // distance between its start and end could be small even after a long swim.
        float travelled = 0.0f;
        for (int i = 0; i < 100; ++i) {
            const Vector3 before = fish->s.origin;
            RunFrames(1);
            travelled += Vec_Distance(before, fish->s.origin);
            if (c.swims) {
                // Asserting inside the loop ends the test at the first frame outside the pool, so
                // the message gives the place where the fish got out and not where it ended up.
                ASSERT_TRUE(InWater(fish)) << "left the water at frame " << i << ": " << fish->s.origin[0] << " "
                                           << fish->s.origin[1] << " " << fish->s.origin[2];
            }
        }
        if (c.swims) {
            // At 1.6 units a think, 100 frames give at most about 160 units. The bound of 100
            // leaves room for frames lost to turning.
            EXPECT_GT(travelled, 100.0f) << c.where;   // 1.6 a think, less the turns at the edge
        } else {
            // The comparison is exact on all three axes: out of water the fish neither swims nor
            // sinks from z 40 to the floor.
            EXPECT_EQ(fish->s.origin, start) << c.where;
        }
    }
}

TEST_F(PropMotionTest, TheFishSpawnerFillsThePoolWithSwimmingFish) {
    LoadMap("liquids", WORLD_BLOCK + EntityBlock("props2_fish_spawner", {{"origin", "-350 0 8"}, {"target", "pool"},
                                                                          {"deadticks", "2"}}) +
                           EntityBlock("props2_fish_spawner_node", {{"origin", "-400 -100 46"}, {"targetname", "pool"}}) +
                           EntityBlock("props2_fish_spawner_node", {{"origin", "-300 100 46"}, {"targetname", "pool"}}));
    RunFrames(150);
    ASSERT_EQ(CountClass("props2_fish"), 2);
    std::vector<std::pair<Edict*, Vector3>> fish;
    for (Edict* f = FindClass("props2_fish"); f; f = FindClass("props2_fish", f)) {
        EXPECT_STREQ(f->targetname, "pool");
        // Keeps the position next to the entity, so each fish is later measured against its own
        // start.
        fish.emplace_back(f, f->s.origin);
    }
    RunFrames(30);
    for (const auto& [f, before] : fish) {
        // Thirty frames at 1.6 units allow up to 48 units, so 10 is passed even with some turning,
        // but not by a fish that hangs still.
        EXPECT_GT(Vec_Distance(before, f->s.origin), 10.0f);
        EXPECT_TRUE(InWater(f));
    }
}

TEST_F(PropMotionTest, AFlyerOutOfTheWaterNeverFliesIntoIt) {
    LoadMap("liquids", WORLD_BLOCK);
    Edict* flyer = SpawnBox({-200, 0, 40}, {-8, -8, 0}, {8, 8, 10}, MOVETYPE_FLY);
    flyer->flags |= FL_FLY;
    // The pool's edge is at x -224. From x -200 this step would end at x -240, inside the water,
    // and must be refused.
    EXPECT_EQ(M_StepMove(flyer, {-40, 0, 0}, true), 0) << "into the water";
    // The refused step left the flyer at x -200, so this one goes to x -160 and stays in the air.
    // It shows that the refusal came from the water and not from the flyer being unable to move.
    EXPECT_EQ(M_StepMove(flyer, {40, 0, 0}, true), 1) << "through the air";
}

TEST_F(PropMotionTest, CarRisesOutOfTheFloorAndSpins) {
    Edict* car = Load("misc_car", {{"origin", "0 0 -8"}});
    ASSERT_NE(car, nullptr);
    // Raised in 16-unit steps until its box (z -24 .. 32) is clear of the floor.
    EXPECT_GE(car->s.origin[2] - 24.0f, 0.0f);
    // From z -8 the box bottom is at -32. One step gives z 8 and bottom -16, the next z 24 and
    // bottom 0. A bottom of exactly 0 may count as clear or need one more step to z 40, so both
    // pass.
    EXPECT_LE(car->s.origin[2] - 24.0f, 16.0f);
    // Adding 8 undoes the starting height, so what remains is the total rise: 24 + 8 = 32 or 40 +
    // 8 = 48, both whole 16-unit steps.
    EXPECT_EQ(static_cast<int>(car->s.origin[2] + 8.0f) % 16, 0);
    RunFrames(50);
    // The spin adds to the yaw on and on, so it has to be wrapped into 0 to 360 and must not grow
    // without end.
    EXPECT_GE(car->s.angles[YAW], 0.0f);
    EXPECT_LT(car->s.angles[YAW], 360.0f);
}

TEST_F(PropMotionTest, CarBuriedTooDeepStaysPutWithAMessage) {
    Edict* car = Load("misc_car", {{"origin", "0 0 -2000"}});
    ASSERT_NE(car, nullptr);
    // When the raising fails, the car goes back to its map position and stays in the level instead
    // of being left halfway up or freed.
    EXPECT_FLOAT_EQ(car->s.origin[2], -2000.0f);
    EXPECT_TRUE(Fake().DevText().find("misc_car at (0 0 -2000)") != std::string::npos) << Fake().DevText();
}

}  // namespace
