// Start-up, the game frame over the entities, and shut-down.
#include <gtest/gtest.h>

#include <vector>

#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "game/level/main.h"
#include "support/game_fixture.h"

namespace {

class RunFrameTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
    }
};

// A think is a bare function pointer with no room for a context, so the record is global. It
// outlives a test, and tests that read it must clear it first.
std::vector<std::pair<int, float>> thinks;   // (entity number, level time)
void RecordThink(Edict* self) {
    thinks.emplace_back(G_EntityNumber(self), level.time);
}

// Drives the interface by hand instead of through the fixture, to see start-up and shut-down
// themselves. Four clients and the world make the 5 entities.
TEST(InitGameTest, TablesAndCountsAfterStartUp) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "4");
    GameExports* exports = GetGameAPI(services);
    EXPECT_EQ(exports->api_version, 3);
    EXPECT_EQ(exports->edict_size, static_cast<int>(sizeof(Edict)));
    exports->init_game();
    EXPECT_EQ(exports->num_edicts, 5);
    EXPECT_EQ(exports->max_edicts, 2048);
    EXPECT_NE(exports->edicts, nullptr);
    EXPECT_EQ(game.num_items, 53);
    EXPECT_TRUE(Fake().Printed("==== InitGame ====\n"));
    ASSERT_NE(Fake_Cvar("gamedate"), nullptr);
    EXPECT_EQ(Fake_Cvar("gamedate")->flags, CVAR_SERVERINFO | CVAR_LATCHED);
    EXPECT_EQ(Fake_Cvar("g_cashspawndelay")->flags, CVAR_ARCHIVE | CVAR_LATCHED);
    EXPECT_STREQ(Fake_Cvar("run_pitch")->text, "0.002");

    exports->shutdown_game();
    EXPECT_TRUE(Fake().Printed("==== ShutdownGame ====\n"));
    const std::vector<int> level_then_game = {766, 765};
    EXPECT_EQ(Fake().freed_tags, level_then_game);
    EXPECT_EQ(Fake().blocks.size(), 0u);
    EXPECT_EQ(Fake().clear_object_bounds_calls, 1);
}

struct ClampCase {
    const char* maxclients;
    const char* maxentities;
    int clients;
    int entities;
};

class EntityLimitTest : public GameTest, public ::testing::WithParamInterface<ClampCase> {};

// The smallest array is the clients plus 73: 8 clients with 10 entities asked get 81, and 1 client
// with -5 gets 74. The largest is 2048, which in turn cuts 9999 clients to 2048 - 73 = 1975. A
// client count of 0 is raised to 1.
TEST_P(EntityLimitTest, ArrayNeverPassesTheBaselinesAndHoldsThePlayers) {
    const ClampCase& c = GetParam();
    Restart({{"maxclients", c.maxclients}, {"maxentities", c.maxentities}});
    EXPECT_EQ(game.maxclients, c.clients);
    EXPECT_EQ(game.maxentities, c.entities);
    EXPECT_EQ(exports->max_edicts, c.entities);
    EXPECT_EQ(exports->num_edicts, c.clients + 1);
    SpawnWorld();   // the corpse queue and the hit boxes fit
}

INSTANTIATE_TEST_SUITE_P(Limits, EntityLimitTest,
                         ::testing::Values(ClampCase{"1", "2048", 1, 2048}, ClampCase{"4", "1500", 4, 1500},
                                           ClampCase{"1", "999999", 1, 2048}, ClampCase{"8", "10", 8, 81},
                                           ClampCase{"1", "-5", 1, 74}, ClampCase{"0", "2048", 1, 2048},
                                           ClampCase{"9999", "2048", 1975, 2048}));

TEST_F(RunFrameTest, TimeIsTheFrameCountInTenths) {
    RunFrames(25);
    EXPECT_EQ(level.framenum, 25);
    EXPECT_FLOAT_EQ(level.time, 2.5f);
}

// One frame moves 10 * 0.1 = 1 unit and turns 90 * 0.1 = 9 degrees, so two frames give 2 and 18,
// and old_origin keeps the place before the last step. The think is due at 0.3, in the third
// frame; next_think is back at 0 afterwards, so later frames do not repeat it.
TEST_F(RunFrameTest, ThinksRunWhenDueAndNoclipMoves) {
    thinks.clear();
    Edict* e = ED_Alloc();
    e->think = RecordThink;
    e->next_think = 0.3f;
    e->movetype = MOVETYPE_NOCLIP;
    e->velocity = {10, 0, 0};
    e->angular_velocity = {0, 90, 0};
    RunFrames(2);
    EXPECT_TRUE(thinks.empty());
    EXPECT_FLOAT_EQ(e->s.origin[0], 2.0f);
    EXPECT_FLOAT_EQ(e->s.angles[1], 18.0f);
    EXPECT_EQ(e->s.old_origin[0], 1.0f);
    RunFrames(1);
    ASSERT_EQ(thinks.size(), 1u);
    EXPECT_FLOAT_EQ(thinks[0].second, 0.3f);
    EXPECT_FLOAT_EQ(e->s.origin[0], 2.0f);   // a frame that thinks does not move
    EXPECT_EQ(e->next_think, 0.0f);
    RunFrames(3);
    EXPECT_EQ(thinks.size(), 1u);
}

// The child is due at the current time, so it is ready in the very frame that creates it. The
// frame reaches it after the parent because its entity number is higher, which the test checks as
// well.
void SpawnAThinker(Edict* self) {
    RecordThink(self);
    Edict* child = ED_Alloc();
    child->think = RecordThink;
    child->next_think = level.time;
}

TEST_F(RunFrameTest, EntitySpawnedDuringTheFrameRunsInTheSameFrame) {
    thinks.clear();
    Edict* parent = ED_Alloc();
    parent->think = SpawnAThinker;
    parent->next_think = 0.1f;
    RunFrames(1);
    ASSERT_EQ(thinks.size(), 2u);
    EXPECT_EQ(thinks[0].first, G_EntityNumber(parent));
    EXPECT_GT(thinks[1].first, thinks[0].first);
    EXPECT_EQ(thinks[1].second, thinks[0].second);
}

// The frame counter still advances, but a think due in this frame is not run. The flag is used up
// by the one frame.
TEST_F(RunFrameTest, IntermissionExitFrameRunsNothingElse) {
    thinks.clear();
    Edict* e = ED_Alloc();
    e->think = RecordThink;
    e->next_think = 0.1f;
    level.exit_intermission = 1;
    RunFrames(1);
    EXPECT_EQ(level.framenum, 1);
    EXPECT_TRUE(thinks.empty());
    EXPECT_EQ(level.exit_intermission, 0);
}

TEST_F(RunFrameTest, BadMovetypeStopsTheLevel) {
    Edict* e = ED_Alloc();
    e->movetype = MOVETYPE_WALK;
    try {
        RunFrames(1);
        // Reached only when the frame raises no error.
        FAIL();
    } catch (const GameErrorRaised& err) {
        EXPECT_STREQ(err.what(), "SV_Physics: bad movetype 4");
    }
}

Edict* MakeCharacter(int health, int health_max, int healspeed) {
    Edict* e = ED_Alloc();
    e->server_flags = SERVER_FLAG_CHARACTER;
    e->health = health;
    e->health_max = health_max;
    e->healspeed = healspeed;
    return e;
}

// A healspeed of 0 heals 1 point a step, 5 heals 5, and a negative one none. Steps fall on frames
// 32 and 64, so `slow` goes from 50 to 51 to 52.
TEST_F(RunFrameTest, CharactersHealEveryThirtyTwoFrames) {
    Edict* slow = MakeCharacter(50, 100, 0);
    Edict* fast = MakeCharacter(50, 100, 5);
    Edict* never = MakeCharacter(50, 100, -1);
    RunFrames(31);
    EXPECT_EQ(slow->health, 50);
    RunFrames(1);
    EXPECT_EQ(slow->health, 51);
    EXPECT_EQ(fast->health, 55);
    RunFrames(32);
    EXPECT_EQ(slow->health, 52);
    EXPECT_EQ(never->health, 50);
}

// 98 + 10 would pass the maximum and is held at 100. At full health the damage skin 3 goes back to
// base_skin 1, and the slot that already had 1 keeps it.
TEST_F(RunFrameTest, HealingStopsAtFullHealthAndRestoresDamageSkins) {
    Edict* e = MakeCharacter(98, 100, 10);
    e->s.parts[0].base_skin = 1;
    e->s.parts[0].skins[0] = 3;
    e->s.parts[0].skins[1] = 1;
    RunFrames(32);
    EXPECT_EQ(e->health, 100);
    EXPECT_EQ(e->s.parts[0].skins[0], 1);
    EXPECT_EQ(e->s.parts[0].skins[1], 1);
}

TEST_F(RunFrameTest, FollowersHealOnlyAtNormalSpeed) {
    Fake_SetCvar("timescale", "2");
    Edict* follower = MakeCharacter(50, 100, 1);
    follower->leader = Ent(1);
    follower->cast_group = 1;
    RunFrames(32);
    EXPECT_EQ(follower->health, 50);
    Fake_SetCvar("timescale", "1");
    RunFrames(32);
    EXPECT_EQ(follower->health, 51);
}

TEST_F(RunFrameTest, WoundedCharactersBleedOntoTheWorld) {
    // The healspeed of -1 keeps healing out of this test.
    Edict* e = MakeCharacter(50, 100, -1);
    Fake().trace = [](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict* pass, int mask) {
        // A floor everywhere below: the bleeding trace (which skips the
        // character) and the mark's corner traces all end on the world.
        if (mask == 0x10003) {
            EXPECT_NE(pass, nullptr);
        }
        TraceResult tr{};
        tr.end = end;
        // A fraction below 1, the world as the entity hit and a normal pointing up together make
        // the answer a floor.
        tr.fraction = 0.1f;
        tr.entity = g_edicts;
        tr.plane.normal = {0, 0, 1};
        return tr;
    };
    RunFrames(1);
    EXPECT_FALSE(Fake().multicasts.empty());
    e->health = 100;
    Fake().multicasts.clear();
    RunFrames(1);
    EXPECT_TRUE(Fake().multicasts.empty());
}

// A burning frame takes 1 health and 1 from the counter, so two frames give 98 and 8. Water sets
// the counter to 0 at once, and that frame does no more damage.
TEST_F(RunFrameTest, BurningHurtsAndWaterPutsItOut) {
    Edict* e = MakeCharacter(100, 100, -1);
    e->damage_mode = 1;
    e->onfire_frames = 10;
    RunFrames(2);
    EXPECT_EQ(e->health, 98);
    EXPECT_EQ(e->onfire_frames, 8);
    EXPECT_EQ(e->s.parts[3].flags, 3);

    e->water_level = 2;
    RunFrames(1);
    EXPECT_EQ(e->onfire_frames, 0);
    EXPECT_EQ(e->health, 98);
    EXPECT_EQ(e->s.parts[3].flags, 3);   // untouched once out
}

// A counter below zero climbs towards 0 without hurting. One that stands at 1 ends in this frame,
// which also clears onfireent and the flags of parts 3 and 4.
TEST_F(RunFrameTest, BurningCoolsDownAndEnds) {
    Edict* e = MakeCharacter(100, 100, -1);
    e->damage_mode = 1;
    e->onfire_frames = -2;
    RunFrames(1);
    EXPECT_EQ(e->onfire_frames, -1);
    EXPECT_EQ(e->health, 100);
    e->onfire_frames = 1;
    e->onfireent = Ent(0);
    RunFrames(1);
    EXPECT_EQ(e->onfire_frames, 0);
    EXPECT_EQ(e->onfireent, nullptr);
    EXPECT_EQ(e->s.parts[3].flags, 0);
    EXPECT_EQ(e->s.parts[4].flags, 0);
}

// The rider keeps the link count that the platform had when it was stood on. A different count
// means that the platform has been linked again and may have moved, so the rider must not go on
// trusting it as ground.
TEST_F(RunFrameTest, GroundIsDroppedWhenItMoved) {
    Edict* platform = ED_Alloc();
    Edict* rider = ED_Alloc();
    rider->groundentity = platform;
    rider->groundentity_linkcount = platform->link_count;
    RunFrames(1);
    EXPECT_EQ(rider->groundentity, platform);
    platform->link_count++;
    RunFrames(1);
    EXPECT_EQ(rider->groundentity, nullptr);
}

TEST_F(RunFrameTest, LitEntitiesLoseTheFlagWithoutLightSources) {
    Edict* lamp = ED_Alloc();
    lamp->s.light_flags = ELF_LIT;
    RunFrames(1);
    EXPECT_EQ(lamp->s.light_flags & ELF_LIT, 0);

    Fake_SetCvar("r_directional_lighting", "0");
    lamp->s.light_flags = ELF_LIT;
    RunFrames(1);
    EXPECT_EQ(lamp->s.lights.origin[0], (Vector3{-9999, -9999, -9999}));
}

}  // namespace
