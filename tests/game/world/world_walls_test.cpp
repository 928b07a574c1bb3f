// Walls that appear and vanish, objects that drop when released, the area
// portal switch and the plain markers, on the mover hall: "car" (*1) is
// x -32..32, y -32..32, z 0..16; "leaf_a" (*2) x 200..216, y -96..-32,
// z 0..64.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/world/world_walls.h"
#include "support/world_fixture.h"

namespace {

// Each test builds its scene as text: SpawnOnHall appends entity blocks to the world block and
// loads them on the hall map, then FindClass picks the edict by class name. The tests drive it
// either by calling its use function directly, with null for the other two edicts, or by letting
// time pass with RunFrames.
class WallTest : public WorldTest {
protected:
    void SpawnOnHall(const std::string& entities) { LoadGameMap("mover_hall", WORLD_BLOCK + entities); }
    // Shown and Hidden are not opposites: a wall that is SOLID_BSP but still flagged as not sent
    // satisfies neither. That is why the tests also expect one of the two to hold, which catches a
    // switch that changes only half of the state.
    static bool Shown(const Edict* e) { return e->solid == SOLID_BSP && !(e->server_flags & SERVER_FLAG_NOT_SENT); }
    static bool Hidden(const Edict* e) { return e->solid == SOLID_NOT && (e->server_flags & SERVER_FLAG_NOT_SENT); }
};

TEST_F(WallTest, WallSpawnflagsDecideHowUsesShowAndHideIt) {
    struct Case {
        const char* name;
        const char* spawnflags;
        bool warns;                   // "START_ON without TOGGLE"
        std::vector<bool> shown;      // at spawn, then after each of three uses
    };
    const Case cases[] = {
        {"plain wall: solid, no use", "0", false, {true, true, true, true}},
        {"trigger spawn: appears once", "1", false, {false, true, true, true}},
        {"toggle: hidden at first, switches every use", "2", false, {false, true, false, true}},
        {"start on alone: warned, becomes a toggle wall", "4", true, {true, false, true, false}},
        {"start on toggle", "6", false, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        SpawnOnHall(EntityBlock("func_wall", {{"model", "*2"}, {"spawnflags", c.spawnflags}}));
        Edict* wall = FindClass("func_wall");
        ASSERT_NE(wall, nullptr);
        // Compared with the flag rather than just expected, so the four cases without the warning
        // also prove that it stays away; "6" is 2 + 4 and must be silent.
        EXPECT_EQ(Fake().Printed("func_wall START_ON without TOGGLE\n"), c.warns);
        EXPECT_EQ(wall->movetype, MOVETYPE_PUSH);
        std::vector<bool> shown{Shown(wall)};
        EXPECT_TRUE(Shown(wall) || Hidden(wall));
        for (int i = 0; i < 3; ++i) {
            // A wall may have no use function. Its state is still recorded on each pass, so the
            // list always has four entries to compare.
            if (wall->use) {
                wall->use(wall, nullptr, nullptr);
            }
            EXPECT_TRUE(Shown(wall) || Hidden(wall));
            shown.push_back(Shown(wall));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(WallTest, WallLookFlags) {
    // 56 is 8 + 16 + 32, which leaves out the bits 1, 2 and 4 that decide visibility in the cases
    // above.
    SpawnOnHall(EntityBlock("func_wall", {{"model", "*2"}, {"spawnflags", "56"}}));
    Edict* wall = FindClass("func_wall");
    // Comparing with the whole mask demands both bits, while other effects may be set freely.
    EXPECT_EQ(wall->s.effects & 0x3000, 0x3000);
    EXPECT_EQ(wall->s.light_flags & 0x200, 0x200);
}

TEST_F(WallTest, AppearingWallKillsWhatStandsInsideItOnly) {
    SpawnOnHall(EntityBlock("func_wall", {{"model", "*2"}, {"spawnflags", "1"}}));
    Edict* wall = FindClass("func_wall");
    // In the middle of leaf_a, and placed while the wall is still hidden; the other character
    // stands 80 units short of its x = 200 face.
    Edict* inside = SpawnCharacter({208, -64, 24});
    inside->damage_mode = 1;
    Edict* beside = SpawnCharacter({120, -64, 24});
    beside->damage_mode = 1;
    wall->use(wall, nullptr, nullptr);
    EXPECT_TRUE(Shown(wall));
    EXPECT_LE(inside->health, 0);
    EXPECT_EQ(g_means_of_death, MOD_TELEFRAG);
    EXPECT_EQ(beside->health, 100);
}

TEST_F(WallTest, ObjectsFallOnWhatIsBelowThem) {
    struct Case {
        const char* name;
        const char* spawnflags;
        bool used;               // the use is what releases it
    };
    for (const Case& c : {Case{"released 0.2 s after spawn", "0", false}, Case{"released by its use", "1", true}}) {
        SCOPED_TRACE(c.name);
        Restart({});
        // The car's brush 100 units up, a character below it.
        SpawnOnHall(EntityBlock("func_object", {{"model", "*1"}, {"origin", "0 0 100"}, {"dmg", "30"},
                                                {"spawnflags", c.spawnflags}, {"targetname", "drop"}}));
        Edict* object = FindClass("func_object");
        ASSERT_NE(object, nullptr);
        // A unit off every side of the model's bounds (which the map
        // compiler pads by a unit): the brush itself.
        EXPECT_FLOAT_EQ(object->mins[0], -32.0f);
        // The bounds are relative to the origin: 16 here, although the brush's top is at z 116 in
        // the world.
        EXPECT_FLOAT_EQ(object->maxs[2], 16.0f);
        EXPECT_EQ(object->clip_mask, 0x2020003);
        Edict* below = SpawnCharacter({0, 0, 24});
        below->damage_mode = 1;
        // Ten frames of 0.1 s outlast the 0.2 s delay, so an object still hidden here is waiting
        // for its use and not for time.
        RunFrames(10);
        if (c.used) {
            EXPECT_TRUE(Hidden(object));
            EXPECT_EQ(object->movetype, MOVETYPE_PUSH) << "held until used";
            EXPECT_EQ(below->health, 100);
            object->use(object, nullptr, nullptr);
            // The release clears the use function, so a caller must check it before using the
            // object again.
            EXPECT_EQ(object->use, nullptr);
        }
        EXPECT_TRUE(Shown(object));
        EXPECT_EQ(object->movetype, MOVETYPE_TOSS);
        // Stops at the first damage; the limit of 50 frames ends the wait if the object never
        // hits.
        for (int i = 0; i < 50 && below->health == 100; ++i) {
            RunFrames(1);
        }
        EXPECT_LT(below->health, 100);
        // A multiple of 30 allows for several hits within one frame, such as 60. No damage at all
        // would pass here too, so the check before it is needed.
        EXPECT_EQ((100 - below->health) % 30, 0) << "hit by its dmg";
    }
}

TEST_F(WallTest, ObjectDamageDefaultsTo100) {
    SpawnOnHall(EntityBlock("func_object", {{"model", "*1"}, {"spawnflags", "2"}}));
    Edict* object = FindClass("func_object");
    EXPECT_EQ(object->dmg, 100);
    EXPECT_EQ(object->s.effects & 0x1000, 0x1000);
}

TEST_F(WallTest, MarkersStayOnlyWhenNamed) {
    // Of the two info_null only the one with a targetname is left, while info_notnull stays
    // without one.
    SpawnOnHall(EntityBlock("info_null") + EntityBlock("info_null", {{"targetname", "spot"}}) +
                EntityBlock("func_group") + EntityBlock("info_notnull", {{"origin", "10 20 30"}}));
    EXPECT_EQ(CountClass("info_null"), 1);
    EXPECT_EQ(CountClass("func_group"), 0);
    const Edict* notnull = FindClass("info_notnull");
    ASSERT_NE(notnull, nullptr);
    // Equal corners at the origin: the marker is a point without volume.
    EXPECT_EQ(notnull->abs_min, (Vector3{10, 20, 30}));
    EXPECT_EQ(notnull->abs_max, (Vector3{10, 20, 30}));
}

TEST_F(WallTest, ViewthingCyclesSevenFrames) {
    SpawnOnHall(EntityBlock("viewthing", {{"origin", "0 64 24"}}));
    EXPECT_TRUE(Fake().Printed("viewthing spawned\n"));
    Edict* thing = FindClass("viewthing");
    EXPECT_EQ(thing->solid, SOLID_BBOX);
    EXPECT_EQ(thing->s.render_flags, 64);
    std::vector<int> frames;
    // Twelve frames are just enough to see the wrap from 6 to 0 and the count starting again.
    for (int i = 0; i < 12; ++i) {
        RunFrames(1);
        frames.push_back(thing->s.frame);
    }
    // Thinking from 0.5 s on: four frames still, then 1..6, 0, 1.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(WallTest, AreaPortalUseSwitchesItsOpenState) {
    SpawnOnHall(EntityBlock("func_areaportal", {{"style", "3"}, {"targetname", "p"}}));
    Edict* portal = FindClass("func_areaportal");
    EXPECT_EQ(portal->count, 0);
    portal->use(portal, nullptr, nullptr);
    EXPECT_EQ(portal->count, 1);
    // The second use must bring back 0, which tells a switch from a use that only opens.
    portal->use(portal, nullptr, nullptr);
    EXPECT_EQ(portal->count, 0);
}

}  // namespace
