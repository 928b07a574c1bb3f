// Secret doors and sub-doors on the mover hall ("leaf_a" *2: x 200..216,
// y -96..-32, z 0..64; "car" *1 and "leaf_b" *3 as the handle parts).
// The secret door's positions by flags, its cycle (closed where the map put
// it, an origin brush's place included), uses while it moves, being shot
// open again; the sub-door's handle turn, the swap of its parts, opening
// once, and the touches it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/world_secret_doors.h"
#include "support/world_fixture.h"

namespace {

// Half a unit or half a degree, for places reached by moving. Places that must be met exactly are
// compared without it.
constexpr float NEAR = 0.5f;

void ExpectNear(const Vector3& a, const Vector3& b) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], NEAR) << "axis " << i;
    }
}

class SecretDoorTest : public WorldTest {
protected:
    Edict* Secret(const std::vector<std::pair<std::string, std::string>>& keys) {
        auto all = keys;
        all.push_back({"model", "*2"});
        LoadGameMap("mover_hall", WORLD_BLOCK + EntityBlock("func_door_secret", all));
        return FindClass("func_door");
    }

    // Runs frames until the door stands still with nothing pending, at most `seconds`.
    void RunUntilStill(Edict* door, float seconds) {
        // Both conditions are needed: during its pauses the door has no velocity but a think is
        // pending. Running out of time isn't reported here, so callers check the door's place
        // afterwards.
        for (int i = 0; i < static_cast<int>(seconds * 10) && (door->next_think != 0.0f ||
                                                              door->velocity != Vector3{0, 0, 0});
             ++i) {
            RunFrames(1);
        }
    }
};

TEST_F(SecretDoorTest, PositionsByFlags) {
    // Facing east (yaw 0): forward +x, right -y, up +z; the leaf's model is
    // 18 deep, 66 wide and 66 high (the brush and a unit round it).
    const struct {
        const char* name;
        const char* spawnflags;
        Vector3 position1;
        Vector3 position2;
    } cases[] = {
        {"aside to the right, then back", "0", {0, -66, 0}, {18, -66, 0}},
        {"aside to the left", "2", {0, 66, 0}, {18, 66, 0}},
        {"down", "4", {0, 0, -66}, {18, 0, -66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        Edict* door = Secret({{"spawnflags", c.spawnflags}, {"targetname", "s"}});
        ASSERT_NE(door, nullptr) << "a secret door is a func_door once spawned";
        ExpectNear(door->position1, c.position1);
        ExpectNear(door->position2, c.position2);
        EXPECT_EQ(door->s.angles, (Vector3{0, 0, 0}));
        EXPECT_EQ(door->dmg, 2);
        EXPECT_FLOAT_EQ(door->wait, 5.0f);
        EXPECT_FLOAT_EQ(door->mover.speed, 50.0f);
        EXPECT_NE(door->mover.sound_start, 0);
    }
}

TEST_F(SecretDoorTest, CycleReturnsToWhereTheMapPutIt) {
    // The second origin is the middle of the leaf: (200 + 216) / 2 = 208, (-96 - 32) / 2 = -64 and
    // 64 / 2 = 32. It stands for a door built with an origin brush, whose closed place isn't zero.
    for (const char* origin : {"0 0 0", "208 -64 32"}) {
        SCOPED_TRACE(origin);
        Restart({});
        Edict* door = Secret({{"targetname", "s"}, {"origin", origin}, {"wait", "2"}});
        // Read from the door after the spawn, because with the second origin all three places are
        // shifted.
        const Vector3 closed = door->s.origin;
        const Vector3 aside = door->position1;
        const Vector3 open = door->position2;
        door->use(door, nullptr, nullptr);
        // 64 units at 50 a second, then a second's pause.
        RunFrames(15);
        ExpectNear(door->s.origin, aside);
        door->use(door, nullptr, nullptr);   // moving: ignored
        // The last 18 units take 0.36 s at 50 a second, so 15 frames hold the rest of the pause
        // and this move.
        RunFrames(10 + 5);
        ExpectNear(door->s.origin, open);
        door->use(door, nullptr, nullptr);   // open: ignored
        RunFrames(15);
        ExpectNear(door->s.origin, open);   // waits 2 s open
        RunUntilStill(door, 10);
        // Exact on purpose: an error left by each cycle would add up and let the door wander from
        // its frame.
        EXPECT_EQ(door->s.origin, closed);
        EXPECT_EQ(door->mover.state, MOVER_AT_BOTTOM);
        // And goes round again.
        door->use(door, nullptr, nullptr);
        RunFrames(15);
        ExpectNear(door->s.origin, aside);
    }
}

TEST_F(SecretDoorTest, WaitBelowZeroStaysOpen) {
    Edict* door = Secret({{"targetname", "s"}, {"wait", "-1"}});
    door->use(door, nullptr, nullptr);
    // Ten seconds, twice the default wait of 5, so a door that ignored the key would have left its
    // open place.
    RunFrames(100);
    ExpectNear(door->s.origin, door->position2);
    EXPECT_EQ(door->next_think, 0.0f);
}

TEST_F(SecretDoorTest, UnnamedDoorIsShotOpenAgainAfterClosing) {
    Edict* door = Secret({{"wait", "1"}});
    EXPECT_EQ(door->damage_mode, 1);
    ASSERT_NE(door->die, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Called directly, as if a shot had just brought the door down. The second round shows
        // that closing makes it ready to be shot again.
        door->die(door, nullptr, nullptr, 10, door->s.origin, 0, 0);
        EXPECT_EQ(door->damage_mode, 0) << "no more shots while it moves";
        RunFrames(15);
        ExpectNear(door->s.origin, door->position1);
        RunUntilStill(door, 15);
        // Without an origin key the closed place is exactly zero.
        EXPECT_EQ(door->s.origin, (Vector3{0, 0, 0}));
        EXPECT_EQ(door->damage_mode, 1);
        EXPECT_EQ(door->health, 0);
    }
}

TEST_F(SecretDoorTest, NamedDoorWithAMessageShowsIt) {
    Edict* door = Secret({{"targetname", "s"}, {"message", "It will not move"}});
    EXPECT_EQ(door->damage_mode, 0) << "a named door opens only when used";
    EXPECT_NE(door->touch, nullptr);
}

class SubDoorTest : public WorldTest {
protected:
    // A base with its handle parts (either may be left out).
    void SpawnSubDoor(const std::string& duration, bool handles, const char* spawnflags = "0") {
        std::string text = WORLD_BLOCK + EntityBlock("func_subdoor_base", {{"model", "*2"}, {"team", "sd"},
                                                                          {"spawnflags", spawnflags},
                                                                          {"distance", "90"}});
        if (handles) {
            text += EntityBlock("func_subdoor_handle1", {{"model", "*1"}, {"team", "sd"}, {"duration", duration}});
            text += EntityBlock("func_subdoor_handle2", {{"model", "*3"}, {"team", "sd"}});
        }
        LoadGameMap("mover_hall", text);
        base = FindClass("func_subdoor_base");
        handle1 = FindClass("func_subdoor_handle1");
        handle2 = FindClass("func_subdoor_handle2");
        // The trigger isn't in the entity text, as the game makes it for the base. It is looked up
        // only once these frames have run.
        RunFrames(2);
        trigger = FindClass("subdoor_trigger");
        // The handles aren't checked, since they are null when a test leaves them out. A failure
        // here leaves only this helper, not the test that called it.
        ASSERT_TRUE(base && trigger);
    }

    // The second handle part is hidden by not being sent to clients, so this flag shows which of
    // the two parts can be seen.
    static bool Sent(const Edict* e) { return !(e->server_flags & SERVER_FLAG_NOT_SENT); }

    Edict* base = nullptr;
    Edict* handle1 = nullptr;
    Edict* handle2 = nullptr;
    Edict* trigger = nullptr;
};

TEST_F(SubDoorTest, HandleTurnsThenThePartsSwapAndTheDoorOpens) {
    const struct {
        const char* name;
        const char* duration;
        bool handles;
        int frames_to_open;     // after the touch; 0: in the touch itself
    } cases[] = {
        {"quick handle: in the same frame", "0.05", true, 0},
        {"half-second handle: 0.6 s", "0.5", true, 6},
        {"no duration: half a second", "0", true, 6},
        {"no handle parts: opens after the handle time", "0.05", false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        SpawnSubDoor(c.duration, c.handles);
        if (c.handles) {
            EXPECT_EQ(base->handle, handle1);
            EXPECT_EQ(base->handle2, handle2);
            EXPECT_FALSE(Sent(handle2)) << "the second part starts hidden";
            EXPECT_FLOAT_EQ(handle1->s.angles[2], -90.0f) << "the handle starts turned";
        }
        Edict* toucher = SpawnCharacter({150, -64, 24});
        trigger->touch(trigger, toucher, nullptr, nullptr);
        EXPECT_NE(base->subdoor_state & SUBDOOR_BUSY, 0);
        EXPECT_EQ(base->save_other, toucher);
        if (c.handles && c.frames_to_open > 0) {
            // 90 degrees in half a second are 180 a second. The case with duration 0 expects the
            // same, since it falls back to half a second. Only the size is checked, not the way it
            // turns.
            EXPECT_NEAR(std::fabs(handle1->angular_velocity[1]), 90.0f / 0.5f, 1e-3f);
        }
        for (int i = 0; i < c.frames_to_open; ++i) {
            // Checked before every frame, so together with the check after the loop the door has
            // to open on exactly the last of them, neither earlier nor later.
            EXPECT_EQ(base->mover.state, MOVER_AT_BOTTOM) << "frame " << i;
            RunFrames(1);
        }
        EXPECT_NE(base->mover.state, MOVER_AT_BOTTOM) << "opening";
        EXPECT_EQ(base->touch, nullptr);
        if (c.handles) {
            EXPECT_FALSE(Sent(handle1));
            EXPECT_EQ(handle1->solid, SOLID_NOT);
            EXPECT_TRUE(Sent(handle2));
            EXPECT_NE(handle2->mover.state, MOVER_AT_BOTTOM) << "the second part swings with the base";
            // The toucher is sent to the part it should now deal with: the second handle, or the
            // base itself when there are no handle parts.
            EXPECT_EQ(toucher->target_ent, handle2);
        } else {
            EXPECT_EQ(toucher->target_ent, base);
        }
        // Opens once and stays open.
        RunFrames(40);
        EXPECT_EQ(base->mover.state, MOVER_AT_TOP);
        ExpectNear(base->s.angles, base->position2);
        // Cleared by hand so that the second touch isn't turned away just for coming too soon. The
        // door must stay open for its own reasons.
        trigger->touch_debounce_until = 0;
        trigger->touch(trigger, toucher, nullptr, nullptr);
        RunFrames(40);
        EXPECT_EQ(base->mover.state, MOVER_AT_TOP);
    }
}

TEST_F(SubDoorTest, TouchesItRefuses) {
    const struct {
        const char* name;
        const char* spawnflags;
        bool character;
        int health;
    } cases[] = {
        {"a dead toucher", "0", false, 0},
        {"a character at a door that keeps them out", "8", true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        SpawnSubDoor("0.5", true, c.spawnflags);
        // Each case leaves one reason for the refusal: the plain box is no character and only
        // lacks health, while the character is healthy and meets only the spawn flag.
        Edict* toucher = c.character ? SpawnCharacter({150, -64, 24})
                                     : SpawnBox({150, -64, 24}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_STEP);
        toucher->health = c.health;
        trigger->touch(trigger, toucher, nullptr, nullptr);
        // More than the six frames a half-second handle needs, so a touch that was accepted would
        // have opened the door by now.
        RunFrames(10);
        EXPECT_EQ(base->subdoor_state & SUBDOOR_BUSY, 0);
        EXPECT_EQ(base->mover.state, MOVER_AT_BOTTOM);
    }
}

// Opened from afar (a relay firing its target), the door swings open but its
// handle is left as it was: the first touch afterwards still turns it and
// swaps it for the second part.
TEST_F(SubDoorTest, OpenedFromAfarTheFirstTouchStillTurnsTheHandle) {
    SpawnSubDoor("0.5", true);
    // Named only after the spawn, so the door and its trigger are set up just as in the other
    // tests, and the relay can still find it.
    base->targetname = "far_door";
    Edict* relay = ED_Alloc();
    relay->classname = "trigger_relay";
    relay->target = "far_door";
    G_FireTargets(relay, nullptr);
    EXPECT_NE(base->mover.state, MOVER_AT_BOTTOM) << "opening";
    // Only a touch sets the busy flag. It is still clear after the relay, which is what lets the
    // first touch below start the handle.
    EXPECT_EQ(base->subdoor_state & SUBDOOR_BUSY, 0);
    EXPECT_FALSE(Sent(handle2));

    Edict* toucher = SpawnCharacter({150, -64, 24});
    trigger->touch(trigger, toucher, nullptr, nullptr);
    EXPECT_NE(base->subdoor_state & SUBDOOR_BUSY, 0);
    EXPECT_NEAR(std::fabs(handle1->angular_velocity[1]), 90.0f / 0.5f, 1e-3f) << "the handle turns";
    // The same six frames as for the half-second handle above. Here the door is already open, so
    // only the swap of the parts is left to see.
    RunFrames(6);
    EXPECT_FALSE(Sent(handle1));
    EXPECT_TRUE(Sent(handle2)) << "the parts swap";
}

}  // namespace
