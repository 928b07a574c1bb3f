// The stepping routine of the run AI in the ground hall: a character shut in
// on every side cannot step toward its goal, and keeps turning toward it.
#include <gtest/gtest.h>

#include "game/base/utils.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

class RunStepTest : public WorldTest {};

TEST_F(RunStepTest, ACharacterShutInKeepsTurningTowardItsGoalAtAQuarterOfItsSpeed) {
    LoadGameMap("cast_ground", WORLD_BLOCK);
    Edict* walker = SpawnCharacter({0, 0, 24});
    walker->groundentity = g_edicts;
    walker->turn_speed = 20.0f;
    walker->s.angles = {0, 0, 0};
    // Crates on every side, touching its box.
    SpawnBox({40, 0, 24}, {-24, -64, -24}, {24, 64, 32}, MOVETYPE_NONE);
    SpawnBox({-40, 0, 24}, {-24, -64, -24}, {24, 64, 32}, MOVETYPE_NONE);
    SpawnBox({0, 40, 24}, {-16, -24, -24}, {16, 24, 32}, MOVETYPE_NONE);
    SpawnBox({0, -40, 24}, {-16, -24, -24}, {16, 24, 32}, MOVETYPE_NONE);
    Edict* goal = SpawnBox({-300, 0, 24}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_NONE, SOLID_NOT);
    EXPECT_EQ(AI_MoveToEntity(walker, goal, 10.0f), 0);
    EXPECT_EQ(walker->s.origin, (Vector3{0, 0, 24})) << "nowhere to go";
    // Turned at its speed before the step and again when the step was
    // blocked, then a quarter more.
    EXPECT_FLOAT_EQ(walker->s.angles[1], 20.0f + 20.0f + 5.0f);
    EXPECT_EQ(walker->goalentity, goal);
}

}  // namespace
