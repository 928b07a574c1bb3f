// Enemies and attack decisions on the firing range: the nearest hostile
// record wins, followers keep to their leader, timid neutrals evade, the
// attack callback by range, and gunfire reaching characters.
#include <gtest/gtest.h>

#include <string>

#include "game/combat/combat.h"
#include "game/combat/fire.h"
#include "memory_test_support.h"

namespace {

// Calls the enemy choice and attack functions directly, with characters placed at chosen points
// and their hostility planted by hand; no game frames are run. Start comes first in every test and
// gives a fresh map. Where the age of a sighting, a hold or a noise matters, the test moves
// level.time or the stamp itself. The attack callbacks receive only the edict, so they count their
// calls in these globals.
int g_attacks = 0;
int g_long_attacks = 0;
int CountAttack(Edict*) {
    ++g_attacks;
    return 1;
}
// Returns 2 where CountAttack returns 1, so the result of AI_CheckAttack tells which callback ran.
int CountLongAttack(Edict*) {
    ++g_long_attacks;
    return 2;
}

class EnemyTest : public MemoryFixture<WorldTest> {
protected:
    void Start() {
        Restart({{"maxclients", "1"}});
        LoadGameMap("range");
        // The counters are globals and would otherwise carry over from an earlier test in the same
        // process.
        g_attacks = 0;
        g_long_attacks = 0;
    }
};

TEST_F(EnemyTest, TheNearestHostileRecordBecomesTheEnemy) {
    Start();
    Edict* self = Character({0, 0, 24}, 2);
    Edict* far = Character({300, 0, 24}, 3);
    Edict* near = Character({0, 200, 24}, 3);
    // The farther one is recorded first, so choosing the other shows that distance decides and not
    // the first record.
    AI_MakeEnemy(self, far, 0);
    AI_MakeEnemy(self, near, 0);
    EXPECT_EQ(AI_ChooseEnemy(self), 1);
    EXPECT_EQ(self->enemy, near);
    EXPECT_EQ(self->currentmove, &TEST_RUN);
    EXPECT_TRUE(AI_GetSighting(self, near)->flags & SIGHT_FLAG_ATTACKED);

    // Not a target, not seen for 3 s, or merely an enemy by group: not chosen.
    near->flags |= FL_NOTARGET;
    // Cleared so that the next call has to choose afresh.
    self->enemy = nullptr;
    EXPECT_EQ(AI_ChooseEnemy(self), 1);
    EXPECT_EQ(self->enemy, far);
    // Both hostile records are now 3.5 s old, past the 3 s limit, so even the target that was just
    // chosen is refused.
    level.time += 3.5f;
    self->enemy = nullptr;
    EXPECT_EQ(AI_ChooseEnemy(self), 0);
    Edict* grouped = Character({0, -200, 24}, 3);
    // A plain sighting sets the relation from the groups, 2 against 3, but does not make the
    // record hostile; AI_ChooseEnemy needs more than the relation.
    AI_RecordSighting(self, grouped, 200.0f);
    EXPECT_EQ(AI_GetSighting(self, grouped)->relation, SIGHT_ENEMY);
    EXPECT_EQ(AI_ChooseEnemy(self), 0);
    // A passive character never chooses.
    AI_MakeEnemy(self, grouped, 0);
    self->aiflags |= AIFLAG_PASSIVE;
    EXPECT_EQ(AI_ChooseEnemy(self), 0);
}

struct FollowCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Vector3 follower;
    Vector3 target;
    int order;
    int allowed;
};

class FollowTest : public EnemyTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, TheFollowOrderLimitsAMeleeFollower) {
    const FollowCase& c = GetParam();
    Start();
    Edict* player = Join(0);
    Place(player, {0, 0, 24}, 0);
    // The order is set on the leader; the follower is bound by it through its leader pointer.
    player->order = c.order;
    Edict* follower = Character(c.follower, 1);
    follower->leader = player;
    follower->aiflags |= AIFLAG_MELEE;
    Edict* target = Character(c.target, 3);
    EXPECT_EQ(AI_LeaderAllowsEngage(follower, target), c.allowed) << c.name;
}

// The player stands at x 0, so each x is also a distance from him. Both distances count: a target
// at 600 is refused though the follower is at 100, and a follower at 600 is refused though the
// target is at 200. Under another order even a target at 900 is allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTest,
    ::testing::Values(FollowCase{"target_near_the_player", {100, 0, 24}, {200, 0, 24}, AI_ORDER_FOLLOW, 1},
                      FollowCase{"target_600_from_the_player", {100, 0, 24}, {600, 0, 24}, AI_ORDER_FOLLOW, 0},
                      FollowCase{"follower_too_far_away", {600, 0, 24}, {200, 0, 24}, AI_ORDER_FOLLOW, 0},
                      FollowCase{"other_orders_allow_anything", {100, 0, 24}, {900, 0, 24}, AI_ORDER_MOVE_OUT, 1}),
    [](const auto& row) { return std::string(row.param.name); });

struct NeutralCase {
    const char* name;
    float distance;
    bool drawn;
    int result;
    const CastMove* move;
};

class NeutralTest : public EnemyTest, public ::testing::WithParamInterface<NeutralCase> {};

TEST_P(NeutralTest, ATimidNeutralEvadesAnArmedPlayer) {
    const NeutralCase& c = GetParam();
    Start();
    Edict* player = Join(0);
    Place(player, {0, 0, 24}, 0);
    Arm(player, c.drawn);
    // Yaw 180 turns it back towards the player at the origin.
    Edict* neutral = Character({c.distance, 0, 24}, 0, 180);
    neutral->moral = 1;
    neutral->move_evade = &TEST_EVADE;
    // The record is hostile in every row, so the 0 for a holstered weapon comes from the weapon
    // and not from a missing enemy.
    AI_MakeEnemy(neutral, player, 0);
    EXPECT_EQ(AI_ChooseEnemy(neutral), c.result) << c.name;
    EXPECT_EQ(neutral->currentmove, c.move) << c.name;
    EXPECT_EQ(neutral->pain_debounce_until, 0.0f) << c.name;   // it did not fight
}

// A result of 1 does not by itself mean evading: at 900 the call returns 1 and the neutral keeps
// its stand move.
INSTANTIATE_TEST_SUITE_P(Cases, NeutralTest,
                         ::testing::Values(NeutralCase{"near_evades", 150.0f, true, 1, &TEST_EVADE},
                                           NeutralCase{"at_500_evades", 500.0f, true, 1, &TEST_EVADE},
                                           NeutralCase{"at_900_stands", 900.0f, true, 1, &TEST_STAND},
                                           NeutralCase{"holstered_is_ignored", 500.0f, false, 0, &TEST_STAND}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EnemyTest, AGunFighterUsesItsLongAttackBeyondItsRange) {
    Start();
    Edict* gunner = Character({0, 0, 24}, 2);
    gunner->attack = CountAttack;
    gunner->long_attack = CountLongAttack;
    gunner->attack_range = 800.0f;
    // Well in the past, because early in a level a hold ending at 0 could still fall within the
    // one-second wait tested below.
    gunner->hold_until = -10.0f;
    Edict* enemy = Character({1000, 0, 24}, 3);
    gunner->enemy = enemy;
    // 1000 is beyond the range of 800, so the long attack answers; at 700 the normal one does.
    EXPECT_EQ(AI_CheckAttack(gunner), 2);
    Place(enemy, {700, 0, 24}, 0);
    EXPECT_EQ(AI_CheckAttack(gunner), 1);
    EXPECT_EQ(g_attacks, 1);
    EXPECT_EQ(g_long_attacks, 1);

    // A melee fighter strikes only within reach and never from afar.
    gunner->aiflags |= AIFLAG_MELEE;
    // The enemy is still at 700, inside attack_range, so the 0 shows that a melee fighter does not
    // go by that range.
    EXPECT_EQ(AI_CheckAttack(gunner), 0);
    Place(enemy, {80, 0, 24}, 0);
    EXPECT_EQ(AI_CheckAttack(gunner), 1);
    // Held back for a second after the hold ends; a dead enemy is dropped.
    gunner->hold_until = level.time;
    EXPECT_EQ(AI_CheckAttack(gunner), 0);
    // Two seconds past the hold, so only the dead enemy can stop the attack.
    gunner->hold_until = level.time - 2.0f;
    enemy->health = 0;
    EXPECT_EQ(AI_CheckAttack(gunner), 0);
    EXPECT_EQ(gunner->enemy, nullptr);
    // One call at 700 and one at 80; the refused checks must not have reached the callback.
    EXPECT_EQ(g_attacks, 2);
}

TEST_F(EnemyTest, RetaliationTakesOnlyAnAttackerThatMeantIt) {
    Start();
    Edict* self = Character({0, 0, 24}, 2);
    Edict* attacker = Character({300, 0, 24}, 3);
    Edict* mate = Character({0, 300, 24}, 2);
    AI_RecordSighting(self, attacker, 300.0f);
    AI_RecordSighting(self, mate, 300.0f);
    AI_RetaliateAgainst(self, attacker);
    EXPECT_EQ(self->enemy, nullptr);   // the attacker was after someone else
    attacker->enemy = self;
    // The mate now targets self just as the attacker does, leaving the shared group as the only
    // reason to spare him.
    mate->enemy = self;
    AI_RetaliateAgainst(self, mate);
    EXPECT_EQ(self->enemy, nullptr);   // same group
    AI_RetaliateAgainst(self, attacker);
    EXPECT_EQ(self->enemy, attacker);
}

TEST_F(EnemyTest, AShotStampsItsNoiseWhereSomeoneReacts) {
    Start();
    Edict* player = Join(0);
    Place(player, {0, 0, 24}, 0);
    Edict* bystander = Character({300, 0, 24}, 0);
    // No route graph here: no cover is found, but the shot is noted.
    level.time = 5.0f;
    player->noise_time = 0.0f;
    // Fired along +y, away from the bystander on the x axis, so he reacts to the shot without
    // being hit.
    Fire_Bullet(player, player->s.origin, {0, 1, 0}, 1, 0, 0, 0, MOD_NONE);
    // The stamp lies 0.1 behind the clock, 5.0 giving 4.9, while the clock itself must read 5.0
    // again afterwards.
    EXPECT_FLOAT_EQ(player->noise_time, 4.9f);
    EXPECT_EQ(level.time, 5.0f);
    EXPECT_EQ(player->s.origin[2], 24.0f);
    EXPECT_EQ(bystander->cover_reached_time, 0.0f);

    // A character's own shot reaches no one beyond twice its radius.
    Edict* shooter = Character({0, 300, 24}, 2);
    // Twice a radius of 0 reaches nobody, so the stamp keeps the 0 set here.
    shooter->radius = 0.0f;
    shooter->noise_time = 0.0f;
    AI_AlertToShot(shooter);
    EXPECT_EQ(shooter->noise_time, 0.0f);
    // The step back stops at 0.1.
    level.time = 0.1f;
    AI_AlertToShot(player);
    // The field still held 4.9 from the first shot, so 0.1 proves a new stamp; a full step back
    // would have given 0.
    EXPECT_FLOAT_EQ(player->noise_time, 0.1f);
}

}  // namespace
