// The movers' blocked rules, driven by the pusher physics on a compiled
// hall: what is not alive is crushed and blown apart, the living are hurt
// only by big movers ("was squished"), doors and plats turn back, trains
// and secret doors hurt at most twice a second, a spinning brush only makes
// characters back off. Damage that takes the mover away stops the rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "support/world_fixture.h"

namespace {

const CastMove reverse_walk{};
// Global because a die callback gets no pointer of the test's own. SetUp clears it, since it
// outlasts the level whose entity it names.
Edict* door_to_free = nullptr;

void FreeTheDoor(Edict* self, Edict* /*inflictor*/, Edict* /*attacker*/, int /*damage*/, const Vector3& /*point*/,
                 int /*part*/, int /*object*/) {
    // Damage to the dying obstacle is switched off first, then the mover is freed while its
    // blocked rule is still running.
    self->damage_mode = 0;
    if (door_to_free) {
        ED_Free(door_to_free);
    }
}

class BlockedTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameMap("mover_hall");
        car = FindTarget("car");
        slab = FindTarget("slab");
        ASSERT_TRUE(car && slab);
        door_to_free = nullptr;
    }

    // Starts at 50 health in both kinds, replacing the 100 from SpawnCharacter, so a hit of 10
    // reads as 40.
    Edict* Obstacle(bool living, const Vector3& at) {
        Edict* e = living ? SpawnCharacter(at) : SpawnBox(at, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_TOSS);
        e->damage_mode = 1;
        e->health = 50;
        e->classname = living ? "cast_test" : "crate_test";
        return e;
    }

    // Turns a brush entity of the map into any mover kind. The class name matters besides the
    // callback, since Mover_DoorBlocked spares characters for func_door_rotating. It leaves
    // spawnflags, mover.wait and touch_debounce_until alone, so tests set or clear those
    // themselves.
    static void Setup(Edict* mover, const char* classname, PairFn blocked, int state, int dmg) {
        mover->classname = classname;
        mover->movetype = MOVETYPE_PUSH;
        mover->blocked = blocked;
        mover->dmg = dmg;
        mover->mover.state = state;
        mover->mover.speed = mover->mover.accel = mover->mover.decel = 100;
        mover->mover.start_origin = mover->s.origin;
        mover->mover.end_origin = {mover->s.origin[0], mover->s.origin[1], mover->s.origin[2] + 64};
    }

    Edict* car = nullptr;
    Edict* slab = nullptr;
};

TEST_F(BlockedTest, RulesByMoverKindAndObstacle) {
    struct Case {
        const char* name;
        const char* classname;
        PairFn blocked;
        bool big;          // the slab (diagonal above 200) or the small car
        bool living;
        int state;
        int expect_health;     // of the obstacle after one call; -1: crushed and gone
        int expect_state;      // the mover's state afterwards
    };
    // A door or plat destroys a crate whatever its damage: 10 points alone would leave it at 40.
    // It then keeps its direction, while one facing a character turns round; trains, lifts, secret
    // doors and spinners keep their state in every row.
    const Case cases[] = {
        {"door crushes a crate", "func_door", Mover_DoorBlocked, false, false, MOVER_GOING_UP, -1, MOVER_GOING_UP},
        {"small door spares a character, closes", "func_door", Mover_DoorBlocked, false, true, MOVER_GOING_UP, 50,
         MOVER_GOING_DOWN},
        {"big door hurts a character, reopens", "func_door", Mover_DoorBlocked, true, true, MOVER_GOING_DOWN, 40,
         MOVER_GOING_UP},
        {"big hinged door never hurts", "func_door_rotating", Mover_DoorBlocked, true, true, MOVER_GOING_DOWN, 50,
         MOVER_GOING_UP},
        {"big plat hurts and goes back down", "func_plat", Mover_PlatBlocked, true, true, MOVER_GOING_UP, 40,
         MOVER_GOING_DOWN},
        {"small plat goes back up", "func_plat", Mover_PlatBlocked, false, true, MOVER_GOING_DOWN, 50, MOVER_GOING_UP},
        {"plat crushes a crate", "func_plat", Mover_PlatBlocked, true, false, MOVER_GOING_UP, -1, MOVER_GOING_UP},
        {"big train hurts", "func_train", Mover_TrainBlocked, true, true, MOVER_GOING_UP, 40, MOVER_GOING_UP},
        {"small train spares", "func_train", Mover_TrainBlocked, false, true, MOVER_GOING_UP, 50, MOVER_GOING_UP},
        {"lift as a train", "func_lift", Mover_LiftBlocked, true, true, MOVER_GOING_UP, 40, MOVER_GOING_UP},
        {"secret door hurts", "func_door_secret", Mover_SecretBlocked, true, true, MOVER_GOING_UP, 40,
         MOVER_GOING_UP},
        {"spinner leaves a crate alone", "func_rotating", Mover_RotatingBlocked, true, false, MOVER_GOING_UP, 50,
         MOVER_GOING_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edict* mover = c.big ? slab : car;
        Setup(mover, c.classname, c.blocked, c.state, 10);
        Edict* other = Obstacle(c.living, {0, 200, 24});
        g_means_of_death = MOD_NONE;
        mover->blocked(mover, other);
        if (c.expect_health < 0) {
            EXPECT_FALSE(other->in_use) << "crushed and blown apart";
            EXPECT_EQ(g_means_of_death, MOD_CRUSHED);
        } else {
            EXPECT_EQ(other->health, c.expect_health);
            if (c.expect_health != 50) {
                EXPECT_EQ(g_means_of_death, MOD_CRUSHED);
            }
            ED_Free(other);
        }
        EXPECT_EQ(mover->mover.state, c.expect_state);
        // Later rows reuse the movers. A turned door or plat may have a think pending, and a
        // train's hit sets the half-second wait that would spare the character in the lift row,
        // run at the same level time.
        mover->think = nullptr;
        mover->next_think = 0;
        mover->touch_debounce_until = 0;
    }
}

TEST_F(BlockedTest, DoorsThatStayDoNotTurnBack) {
    struct Case {
        const char* name;
        int spawnflags;
        float wait;
    };
    // Two settings keep a door from turning back: spawnflag 4 despite a wait of 3, or a negative
    // wait without the flag. Both still hurt. The same door hits twice at one level time, so doors
    // lack the trains' pause between hits.
    for (const Case& c : {Case{"crusher", 4, 3}, Case{"stays open", 0, -1}}) {
        SCOPED_TRACE(c.name);
        Setup(slab, "func_door", Mover_DoorBlocked, MOVER_GOING_DOWN, 10);
        slab->spawnflags = c.spawnflags;
        slab->mover.wait = c.wait;
        Edict* other = Obstacle(true, {0, 200, 24});
        Mover_DoorBlocked(slab, other);
        EXPECT_EQ(other->health, 40);
        EXPECT_EQ(slab->mover.state, MOVER_GOING_DOWN);
        ED_Free(other);
    }
}

TEST_F(BlockedTest, WholeDoorTeamReopensFromItsMaster) {
    Edict* a = FindTarget("leaf_a");
    Edict* b = FindTarget("leaf_b");
    for (Edict* e : {a, b}) {
        Setup(e, "func_door", Mover_DoorBlocked, MOVER_GOING_DOWN, 0);
        e->mover.wait = 3;
    }
    // Links the pair by hand: a leads and its teamchain reaches b, marked as slave. Blocking b
    // must go through teammaster to a, or only one leaf would reopen.
    a->teamchain = b;
    a->teammaster = b->teammaster = a;
    b->flags |= FL_TEAMSLAVE;
    Edict* user = Obstacle(true, {0, 200, 24});
    b->activator = user;
    Mover_DoorBlocked(b, Obstacle(true, {0, -200, 24}));
    EXPECT_EQ(a->mover.state, MOVER_GOING_UP);
    EXPECT_EQ(b->mover.state, MOVER_GOING_UP);
    EXPECT_EQ(b->activator, user) << "each member opens with its own activator";
}

TEST_F(BlockedTest, TrainsHurtAtMostTwiceASecondAndOnlyWithDamage) {
    Setup(slab, "func_train", Mover_TrainBlocked, MOVER_GOING_UP, 10);
    Edict* other = Obstacle(true, {0, 200, 24});
    other->health = 1000;
    // With ten calls at 0.0 to 0.9 seconds, hits land at 0.0 and 0.5 and the next is due at 1.0,
    // so 1000 drops by two times 10.
    for (int i = 0; i < 10; ++i) {   // one second of blocked frames
        Mover_TrainBlocked(slab, other);
        Frame();
    }
    EXPECT_EQ(other->health, 980);
    slab->dmg = 0;
    // The wait is cleared too, so it is the zero damage and not the pause that spares the
    // obstacle.
    slab->touch_debounce_until = 0;
    Mover_TrainBlocked(slab, other);
    EXPECT_EQ(other->health, 980);
}

TEST_F(BlockedTest, DamageThatFreesTheDoorEndsTheRule) {
    // 100 damage against 50 health brings on the die callback inside the rule, and the wait of 3
    // means the door would turn back if the rule went on after it.
    Setup(slab, "func_door", Mover_DoorBlocked, MOVER_GOING_DOWN, 100);
    slab->mover.wait = 3;
    Edict* other = Obstacle(true, {0, 200, 24});
    other->die = FreeTheDoor;
    door_to_free = slab;
    Mover_DoorBlocked(slab, other);
    EXPECT_FALSE(slab->in_use);
    EXPECT_EQ(slab->think, nullptr) << "no move was started on the freed slot";
    EXPECT_EQ(slab->mover.state, 0);
}

TEST_F(BlockedTest, DeveloperHearsOfRidersBeingHurt) {
    Fake_SetCvar("developer", "1");
    Setup(slab, "func_door", Mover_DoorBlocked, MOVER_GOING_UP, 5);
    Edict* rider = Obstacle(true, {0, 200, 24});
    rider->groundentity = slab;
    Mover_DoorBlocked(slab, rider);
    EXPECT_TRUE(Fake().Printed("func_door inflicting damage on cast_test\n"));
}

TEST_F(BlockedTest, SpinnerMakesACharacterBackOff) {
    Setup(car, "func_rotating", Mover_RotatingBlocked, MOVER_AT_BOTTOM, 2);
    Edict* character = Obstacle(true, {0, 200, 24});
    character->move_avoid_reverse_walk = &reverse_walk;
    Mover_RotatingBlocked(car, character);
    // Backing off means switching currentmove to the entity's own reverse walk. The second
    // character has none, so its currentmove stays null.
    EXPECT_EQ(character->currentmove, &reverse_walk);
    EXPECT_EQ(character->health, 50);
    Edict* plain = Obstacle(true, {0, -200, 24});
    Mover_RotatingBlocked(car, plain);
    EXPECT_EQ(plain->currentmove, nullptr);
}

// The physics stops a door-like pusher at a crate and the blocked rule
// clears the way: the next frame the door goes on.
TEST_F(BlockedTest, PusherPhysicsCallsTheDoorRule) {
    Setup(car, "func_door", Mover_DoorBlocked, MOVER_GOING_UP, 0);
    Edict* crate = Obstacle(false, {0, 0, 30});
    crate->groundentity = g_edicts;   // resting in mid-air: only the door moves it
    // 100 units a second over a tenth-second frame is the 10 units expected below. In the first
    // frame the car stays put and the rule frees the crate, even with zero damage set; the second
    // frame finds the way clear.
    car->velocity = {0, 0, 100};
    Frame();
    EXPECT_FALSE(crate->in_use);
    EXPECT_EQ(car->s.origin[2], 0.0f) << "blocked this frame";
    Frame();
    EXPECT_EQ(car->s.origin[2], 10.0f);
}

}  // namespace
