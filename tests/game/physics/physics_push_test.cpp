// Movers on compiled maps: lifts that carry riders and are blocked by a
// beam (with everything rolled back), a door that pushes or stops, a fan that
// turns what stands on it, teams, and the floor buttons that ride a lift.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/services/character_services.h"
#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "game/services/world_services.h"
#include "support/world_fixture.h"

namespace {

struct BlockedCall {
    Edict* self;
    Edict* other;
    float time;
};
std::vector<BlockedCall> blocked_calls;

void RecordBlocked(Edict* self, Edict* other) {
    blocked_calls.push_back({self, other, level.time});
}

std::vector<std::pair<Edict*, Edict*>> pusher_touches;
void RecordPusherTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface) {
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(surface, nullptr);
    pusher_touches.emplace_back(self, other);
}

class PushTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        blocked_calls.clear();
        pusher_touches.clear();
    }

    // The lift hall: lift 1 free above, lift 2 under a beam at z 96..112
    // over x 320..400. Both lift tops start at z 16.
    void LoadLifts() {
        LoadGameMap("phys_lift");
        lift1 = FindTarget("lift1");
        lift2 = FindTarget("lift2");
        ASSERT_NE(lift1, nullptr);
        ASSERT_NE(lift2, nullptr);
        for (Edict* lift : {lift1, lift2}) {
            lift->movetype = MOVETYPE_PUSH;
            lift->blocked = RecordBlocked;
        }
    }

    Edict* RiderOn(Edict* lift, const Vector3& origin) {
        Edict* rider = SpawnCharacter(origin);
        rider->groundentity = lift;
        rider->groundentity_linkcount = lift->link_count;
        return rider;
    }

    // The lift brushes' top face (their models' boxes are a unit larger).
    static float Top(const Edict* lift) { return lift->s.origin[2] + 16.0f; }

    Edict* lift1 = nullptr;
    Edict* lift2 = nullptr;
};

TEST_F(PushTest, LiftCarriesItsRidersAndLeavesOthersAlone) {
    LoadLifts();
    Edict* rider = RiderOn(lift1, {-320, 0, 40.125f});
    // A grenade resting on the lift rides along as well.
    Edict* item = SpawnBox({-280, 40, 20.125f}, {-4, -4, -4}, {4, 4, 4}, MOVETYPE_TOSS);
    item->groundentity = lift1;
    Edict* bystander = SpawnCharacter({-200, 0, 24.125f});
    lift1->velocity = {0, 0, 100};

    RunFrames(5);
    EXPECT_FLOAT_EQ(Top(lift1), 66.0f);
    EXPECT_FLOAT_EQ(rider->s.origin[2], 90.03125f);
    EXPECT_EQ(rider->groundentity, lift1);
    EXPECT_NEAR(item->s.origin[2] + item->mins[2], Top(lift1), 0.1f);
    EXPECT_EQ(bystander->s.origin, (Vector3{-200, 0, 24.03125f}));
    EXPECT_TRUE(blocked_calls.empty());
}

TEST_F(PushTest, RiderHittingTheBeamBlocksTheLiftAndEverythingIsPutBack) {
    LoadLifts();
    Edict* clear_rider = RiderOn(lift2, {288, 0, 40.125f});   // west of the beam
    Edict* capped = RiderOn(lift2, {352, 0, 40.125f});        // under the beam: head at 72, beam at 96
    lift2->velocity = {0, 0, 100};
    lift2->next_think = 5.0f;

    RunFrames(2);   // heads at 92: still clear
    ASSERT_TRUE(blocked_calls.empty());
    ASSERT_FLOAT_EQ(Top(lift2), 36.0f);
    const Vector3 clear_before = clear_rider->s.origin;
    const Vector3 capped_before = capped->s.origin;

    Frame();   // the next 10 units would put the capped rider's head in the beam
    ASSERT_EQ(blocked_calls.size(), 1u);
    EXPECT_EQ(blocked_calls[0].self, lift2);
    EXPECT_EQ(blocked_calls[0].other, capped);
    EXPECT_FLOAT_EQ(Top(lift2), 36.0f);
    EXPECT_EQ(clear_rider->s.origin, clear_before);   // moved first, then put back
    EXPECT_EQ(capped->s.origin, capped_before);
    EXPECT_FLOAT_EQ(lift2->next_think, 5.1f);           // its timed move waits a frame
    EXPECT_FLOAT_EQ(lift2->abs_max[2], lift2->s.origin[2] + lift2->maxs[2] + 1.0f);   // linked back
    EXPECT_FLOAT_EQ(lift2->s.origin[2], 20.0f);

    RunFrames(3);   // stays blocked, every frame
    EXPECT_EQ(blocked_calls.size(), 4u);
    EXPECT_FLOAT_EQ(Top(lift2), 36.0f);
    EXPECT_LT(capped->s.origin[2] + capped->maxs[2], 96.0f);
}

TEST_F(PushTest, BlockedTeamMemberRollsTheWholeTeamBack) {
    LoadLifts();
    lift1->teamchain = lift2;
    lift2->teammaster = lift1;
    lift2->flags |= FL_TEAMSLAVE;
    RiderOn(lift2, {352, 0, 40.125f});
    Edict* rider1 = RiderOn(lift1, {-320, 0, 40.125f});
    for (Edict* lift : {lift1, lift2}) {
        lift->velocity = {0, 0, 100};
        lift->next_think = 5.0f;
    }
    RunFrames(3);
    ASSERT_EQ(blocked_calls.size(), 1u);
    EXPECT_EQ(blocked_calls[0].self, lift2);
    // The master moved first in the blocked frame and was put back as well.
    EXPECT_FLOAT_EQ(Top(lift1), 36.0f);
    EXPECT_FLOAT_EQ(Top(lift2), 36.0f);
    EXPECT_FLOAT_EQ(rider1->s.origin[2], 60.03125f);
    EXPECT_FLOAT_EQ(lift1->next_think, 5.1f);
    EXPECT_FLOAT_EQ(lift2->next_think, 5.1f);
}

TEST_F(PushTest, StopMoverCarriesRidersButIsBlockedByWhatIsInItsWay) {
    LoadLifts();
    lift1->movetype = MOVETYPE_STOP;
    Edict* rider = RiderOn(lift1, {-320, 0, 40.125f});
    lift1->velocity = {0, 0, 100};
    Frame();
    EXPECT_FLOAT_EQ(Top(lift1), 26.0f);
    EXPECT_FLOAT_EQ(rider->s.origin[2], 50.03125f);

    // A crate hanging just above the lift, not standing on it.
    Edict* crate = SpawnBox({-280, 40, 40}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_TOSS);
    crate->gravity_scale = 0.0f;
    Frame();
    ASSERT_EQ(blocked_calls.size(), 1u);
    EXPECT_EQ(blocked_calls[0].other, crate);
    EXPECT_FLOAT_EQ(Top(lift1), 26.0f);
    EXPECT_FLOAT_EQ(rider->s.origin[2], 50.03125f);

    // A push mover lifts the crate instead.
    lift1->movetype = MOVETYPE_PUSH;
    Frame();
    EXPECT_FLOAT_EQ(Top(lift1), 36.0f);
    EXPECT_NEAR(crate->s.origin[2], 50.0f, 0.01f);
}

TEST_F(PushTest, MovesAreSnappedToTheEighthUnitGrid) {
    LoadLifts();
    lift1->velocity = {0.4f, -0.7f, 1.3f};   // 0.04, -0.07, 0.13 per frame
    Frame();
    EXPECT_FLOAT_EQ(lift1->s.origin[0], 0.0f);
    EXPECT_FLOAT_EQ(lift1->s.origin[1], -0.125f);
    EXPECT_FLOAT_EQ(lift1->s.origin[2], 0.125f);
}

// ---------------------------------------------------------------------------
// A sliding door (door_rooms: *1 is x -8..8, y -32..32, z 0..96), sent east
// into room B (whose east wall starts at x 256).

struct DoorCase {
    const char* name;
    int style;
    bool door_callback;
    bool character;
    bool pushed;
};

class DoorPushTest : public PushTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorPushTest, ClosedStyleDoorIsStoppedByAnythingButCharacters) {
    const DoorCase& c = GetParam();
    LoadMap("door_rooms");
    Edict* door = FindClass("func_door");
    ASSERT_NE(door, nullptr);
    door->movetype = MOVETYPE_PUSH;
    door->style = c.style;
    door->blocked = c.door_callback ? Mover_DoorBlocked : RecordBlocked;
    door->velocity = {100, 0, 0};
    Edict* thing = c.character ? SpawnCharacter({32, 0, 24.125f})
                               : SpawnBox({24, 0, 8.125f}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_STEP);
    const Vector3 start = thing->s.origin;
    Frame();
    if (c.pushed) {
        EXPECT_FLOAT_EQ(door->s.origin[0], 10.0f) << c.name;
        EXPECT_FLOAT_EQ(thing->s.origin[0], start[0] + 10.0f) << c.name;
    } else {
        EXPECT_FLOAT_EQ(door->s.origin[0], 0.0f) << c.name;
        if (c.door_callback && !c.character) {
            EXPECT_FALSE(thing->in_use) << c.name << ": the door's rule crushes it";
        } else {
            // Not pushed: only settled onto the floor by the ground check.
            EXPECT_EQ(thing->s.origin[0], start[0]) << c.name;
            EXPECT_EQ(thing->s.origin[1], start[1]) << c.name;
            EXPECT_NEAR(thing->s.origin[2], start[2] - 0.09375f, 0.001f) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorPushTest,
                         ::testing::Values(DoorCase{"closed_style_object", 0, true, false, false},
                                           DoorCase{"closed_style_character", 0, true, true, true},
                                           DoorCase{"open_style_object", 1, true, false, true},
                                           DoorCase{"other_callback_object", 0, false, false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PushTest, DoorPushingAThingIntoTheWallStopsWithoutSquashingIt) {
    LoadMap("door_rooms");
    Edict* door = FindClass("func_door");
    door->movetype = MOVETYPE_PUSH;
    door->style = 1;
    door->blocked = RecordBlocked;
    door->velocity = {100, 0, 0};
    Edict* crate = SpawnBox({24, 0, 8.125f}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_STEP);
    RunFrames(30);
    // The crate was shoved up to the wall (x 256) and no further; from then
    // on every frame is blocked and undone.
    EXPECT_FALSE(blocked_calls.empty());
    EXPECT_EQ(blocked_calls.back().other, crate);
    EXPECT_LE(crate->s.origin[0] + crate->maxs[0], 256.0f);
    EXPECT_GT(crate->s.origin[0] + crate->maxs[0], 245.0f);
    EXPECT_EQ(Phys_TestPosition(crate), nullptr);
    const float door_x = door->s.origin[0];
    RunFrames(3);
    EXPECT_FLOAT_EQ(door->s.origin[0], door_x);
    EXPECT_LE(door->s.origin[0] + door->maxs[0], crate->s.origin[0] + crate->mins[0]);
}

// ---------------------------------------------------------------------------
// The fan of rotating_door (*2, origin 128 128 64, blades at z 60..68).

TEST_F(PushTest, SpinningFanTurnsWhatStandsOnIt) {
    LoadMap("rotating_door");
    Edict* fan = FindClass("func_rotating");
    ASSERT_NE(fan, nullptr);
    ASSERT_EQ(fan->s.origin, (Vector3{128, 128, 64}));
    fan->movetype = MOVETYPE_PUSH;
    fan->angular_velocity = {0, 90, 0};
    // A small thing lying on the east blade, 40 units out.
    Edict* thing = SpawnBox({168, 128, 72.125f}, {-4, -4, -4}, {4, 4, 4}, MOVETYPE_TOSS);
    thing->groundentity = fan;
    RunFrames(10);   // a quarter turn
    EXPECT_NEAR(fan->s.angles[YAW], 90.0f, 0.001f);
    EXPECT_NEAR(thing->s.origin[0], 128.0f, 1.0f);
    EXPECT_NEAR(thing->s.origin[1], 168.0f, 1.0f);
    EXPECT_NEAR(thing->s.origin[2], 72.0f, 0.5f);
}

TEST_F(PushTest, RidingPlayerTurnsWithTheMoverAndTouchesIt) {
    LoadMap("rotating_door");
    Edict* fan = FindClass("func_rotating");
    fan->movetype = MOVETYPE_PUSH;
    fan->angular_velocity = {0, 90, 0};
    fan->touch = RecordPusherTouch;
    Edict* player = Ent(1);
    ASSERT_NE(player->client, nullptr);
    player->in_use = 1;
    player->movetype = MOVETYPE_WALK;
    player->solid = SOLID_BBOX;
    player->health = 100;
    player->mins = {-16, -16, -24};
    player->maxs = {16, 16, 32};
    player->s.origin = {188, 128, 92.125f};
    player->client->ps.move.angle_offsets[YAW] = 100;
    g_engine.link_entity(player);
    player->groundentity = fan;

    RunPhysics(fan);
    EXPECT_EQ(player->client->ps.move.angle_offsets[YAW], 100 + 1638);   // 9 degrees
    ASSERT_EQ(pusher_touches.size(), 1u);
    EXPECT_EQ(pusher_touches[0], std::make_pair(fan, player));

    // A dead player is left behind.
    player->health = 0;
    RunPhysics(fan);
    EXPECT_EQ(player->client->ps.move.angle_offsets[YAW], 100 + 1638);
}

// ---------------------------------------------------------------------------

CastFrame run_frames[1] = {{nullptr, 10.0f, nullptr}};
CastMove runwalk = {0, 0, run_frames, nullptr};

TEST_F(PushTest, ShovedCharacterHeadsForANearbyRouteNode) {
    LoadMap("door_rooms");
    static const Vector3 nodes[] = {{200, 0, 24}, {100, -80, 24}};
    for (const Vector3& origin : nodes) {
        NavNodeSet* set = level.node_set;
        auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
        node->index = set->count;
        node->origin = origin;
        node->paired = -1;
        set->nodes[set->count++] = node;
        NAV_GridInsert(set, node);
    }
    Edict* door = FindClass("func_door");
    door->movetype = MOVETYPE_PUSH;
    door->blocked = Mover_DoorBlocked;
    door->velocity = {100, 0, 0};
    Edict* guard = SpawnCharacter({32, 0, 24.125f});
    guard->move_runwalk = &runwalk;
    Frame();
    ASSERT_NE(guard->goal_ent, nullptr);
    Edict* marker = guard->goal_ent;
    EXPECT_EQ(marker->s.origin, nodes[1]);
    EXPECT_EQ(marker->owner, guard);
    EXPECT_EQ(marker->think, AI_GoalMarkerFree);
    EXPECT_FLOAT_EQ(marker->next_think, level.time + 3.0f);
    EXPECT_EQ(guard->currentmove, &runwalk);
    EXPECT_EQ(guard->nav_node, 1);

    Frame();   // already heading somewhere: no second marker
    EXPECT_EQ(guard->goal_ent, marker);
    door->velocity = {0, 0, 0};
    RunFrames(30);
    EXPECT_EQ(guard->goal_ent, nullptr);
    EXPECT_FALSE(marker->in_use);
}

TEST_F(PushTest, ButtonsFollowTheLiftThatSharesTheirTarget2) {
    LoadLifts();
    lift1->classname = "func_lift";
    lift1->target2 = "hall";
    lift2->classname = "func_lift";
    lift2->target2 = "Hall";   // compared exactly: not the same
    Edict* button = SpawnBox({0, 0, 40}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_STOP, SOLID_NOT);
    button->classname = "func_button";
    button->target2 = "hall";
    button->mover_offset = 24;

    lift2->velocity = {0, 0, 100};
    RunPhysics(lift2);
    EXPECT_FLOAT_EQ(button->s.origin[2], 40.0f) << "another shaft's lift leaves it";

    lift1->velocity = {0, 0, 100};
    RunPhysics(lift1);
    EXPECT_FLOAT_EQ(lift1->s.origin[2], 10.0f) << "the lift is not held by its button";
    EXPECT_FLOAT_EQ(button->s.origin[2], 34.0f);
    EXPECT_FLOAT_EQ(button->abs_max[2], 34.0f + 8.0f + 1.0f);   // and is linked there

    RunPhysics(button);   // the button's own pass moves no lift
    EXPECT_FLOAT_EQ(lift1->s.origin[2], 10.0f);
}

}  // namespace
