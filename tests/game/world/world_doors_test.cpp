// Doors on compiled halls, driven by whole game frames: spawning and the
// trigger field, teams arriving together, the use rules (use key, locks,
// missiles, slaves), toggles, the wait and its postponement, the area
// portals, the swing away from the user, shooting a door open, the message
// touch, crushing and reversing, accelerated doors frame by frame and a
// save taken mid-move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/level/save.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"
#include "game/world/world_doors.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

// Drives the doors of a compiled map through their states, bottom, going up, top and going down,
// and checks position, speed and side effects on the way. SetUp loads the hall and runs one frame,
// since trigger fields and matched team speeds come from the doors' first thinks. Tests pick a
// door with Model, start it with Mover_DoorUse, a touch or damage, and step it with Frame or
// FramesUntil. A use changes the state at once, while movement needs frames. Several table tests
// reuse one door, so they put its state, and where needed its think, angles or debounce time, back
// by hand.
class DoorTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameMap("door_hall");
        Frame();   // the first thinks: trigger fields and speeds
    }

    // Doors share classnames, so the inline model name is what tells them apart. Slot 0, the
    // world, is skipped, and in_use is tested before the model so that free slots do not match.
    // Gives null when no entity has the model.
    static Edict* Model(const char* name) {
        for (int i = 1; i < g_exports.num_edicts; ++i) {
            Edict* e = &g_edicts[i];
            if (e->in_use && e->model && std::strcmp(e->model, name) == 0) {
                return e;
            }
        }
        return nullptr;
    }

    // Runs frames until the door reaches `state` (at most `limit`); the
    // frames it took, or -1.
    int FramesUntil(const Edict* door, int state, int limit = 600) {
        // A frame runs before the first look, so the result is at least 1 even if the door is in
        // the state already. Some tests want the -1: with a limit of 100 it shows that a door did
        // not move off within ten seconds.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (door->mover.state == state) {
                return i;
            }
        }
        return -1;
    }

    // The player, joined at the start spot (0 0 24).
    Edict* Player() {
        Edict* p = Ent(1);
        // A second call gives back the player who already joined, so a table can ask for one in
        // several rows.
        if (!p->in_use) {
            char info[MAX_INFO_STRING] = "\\name\\opener\\skin\\male_thug/001\\ver\\120";
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return an entity. Connecting has to come before client_begin.
            EXPECT_EQ(exports->client_connect(p, info), 1);
            exports->client_begin(p);
        }
        return p;
    }
};

TEST_F(DoorTest, SpawnedPositionsFlagsAndTriggerField) {
    Edict* shorter = Model("*1");
    Edict* taller = Model("*2");
    Edict* swing = Model("*3");
    Edict* water = Model("*7");
    ASSERT_TRUE(shorter && taller && swing && water);

    // Sliding doors: open `lip` (8) short of their height.
    EXPECT_FLOAT_EQ(shorter->mover.end_origin[2] - shorter->mover.start_origin[2], 64.0f);
    // The travel is the height less the lip, so this door is 128 + 8 = 136 tall and its partner 64
    // + 8 = 72.
    EXPECT_FLOAT_EQ(taller->mover.end_origin[2] - taller->mover.start_origin[2], 128.0f);
    EXPECT_EQ(shorter->activate_flags & ACTIVATE_NEEDS_USE_KEY, 0) << "spawnflag 2: no use key";
    EXPECT_EQ(shorter->mover.state, MOVER_AT_BOTTOM);

    // The swinging door turns about its origin brush's centre.
    EXPECT_FLOAT_EQ(swing->s.origin[0], -300.0f);
    EXPECT_FLOAT_EQ(swing->s.origin[1], 196.0f);
    EXPECT_FLOAT_EQ(swing->s.origin[2], 48.0f);
    EXPECT_FLOAT_EQ(swing->mover.end_angles[1], 90.0f);
    EXPECT_NE(swing->activate_flags & ACTIVATE_NEEDS_USE_KEY, 0) << "swinging doors always want the use key";

    // Water is a toggled sliding door at one speed, without a lip.
    EXPECT_STREQ(water->classname, "func_door");
    EXPECT_NE(water->spawnflags & DOOR_TOGGLE, 0);
    // Speed, accel and decel being equal is what marks a door that moves at one speed; a different
    // accel or decel would make it an accelerated one.
    EXPECT_FLOAT_EQ(water->mover.speed, 25.0f);
    EXPECT_FLOAT_EQ(water->mover.accel, 25.0f);
    EXPECT_FLOAT_EQ(water->mover.decel, 25.0f);
    EXPECT_FLOAT_EQ(water->mover.end_origin[2] - water->mover.start_origin[2], 32.0f);
    EXPECT_EQ(water->blocked, nullptr);

    // One trigger field per team without a name: round the whole team,
    // 60 wider in x and y.
    Edict* field = nullptr;
    // The walk goes on after a match, so that a second field for the same team is caught. Either
    // member may be the master that owns it, hence the two comparisons.
    for (Edict* e = FindClass("door_trigger"); e; e = FindClass("door_trigger", e)) {
        if (e->owner == shorter || e->owner == taller) {
            EXPECT_EQ(field, nullptr) << "one field for the team";
            field = e;
        }
    }
    ASSERT_NE(field, nullptr);
    // The field goes round the bounds of both doors together, so the lower of the two edges counts
    // before the 60 is taken off.
    EXPECT_FLOAT_EQ(field->mins[0], std::fmin(shorter->abs_min[0], taller->abs_min[0]) - 60.0f);
    EXPECT_FLOAT_EQ(field->mins[1], shorter->abs_min[1] - 60.0f);
    EXPECT_FLOAT_EQ(field->maxs[1], taller->abs_max[1] + 60.0f);
    EXPECT_FLOAT_EQ(field->maxs[2], taller->abs_max[2]) << "z is not widened";
    EXPECT_EQ(CountClass("door_trigger"), 3) << "the pair, the swinging door, the locked door";
    // This door has a message to show, so touching it goes to the message handler and it has no
    // part in the three fields counted above.
    EXPECT_EQ(Model("*5")->touch, Mover_DoorMessageTouch);
}

TEST_F(DoorTest, SoundSets) {
    struct Case {
        int sounds;
        const char* start;
        const char* end;
        const char* close_end;
    };
    // Numbers outside the known sets, 11 and -7, fall back to the same sounds as 0. Set 3 is the
    // odd one: it is silent on reaching the open end and has a sound for closing instead.
    const Case cases[] = {
        {0, "world/doors/dr1_strt.wav", "world/doors/dr1_end.wav", nullptr},
        {2, "world/doors/dr1_strt.wav", "world/doors/dr1_end.wav", nullptr},
        {3, "world/doors/dr2_strt.wav", nullptr, "world/doors/dr2_endb.wav"},
        {5, "world/doors/dr4_strt.wav", "world/doors/dr4_end.wav", nullptr},
        {10, "world/doors/drawer_m1.wav", "world/doors/drawer_m2.wav", nullptr},
        {11, "world/doors/dr1_strt.wav", "world/doors/dr1_end.wav", nullptr},
        {-7, "world/doors/dr1_strt.wav", "world/doors/dr1_end.wav", nullptr},
    };
    // Turns a sound index back into its file name. Indexes count from 1, and 0, no sound, gives an
    // empty string, which is also what a null in the table is compared as.
    const auto name = [](int index) -> std::string {
        return index > 0 ? Fake().sound_names[static_cast<size_t>(index - 1)] : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sounds);
        // A zeroed entity on the stack is enough, since picking the sounds needs no spawned door.
        // Being fresh for each row, it cannot carry a sound over from the last one.
        Edict door{};
        door.sounds = c.sounds;
        Mover_DoorSounds(&door);
        EXPECT_EQ(name(door.mover.sound_start), c.start);
        EXPECT_EQ(name(door.mover.sound_end), c.end ? c.end : "");
        EXPECT_EQ(name(door.mover.close_sound_end), c.close_end ? c.close_end : "");
    }
    // Registering a name again gives the index it already has, so this compares the door's spawned
    // sound with the file by name.
    EXPECT_EQ(Model("*8")->mover.sound_start, g_engine.register_sound("world/doors/dr1_strt.wav"));
}

TEST_F(DoorTest, TeamOf64And128ArrivesTogetherAtTwiceTheSpeed) {
    Edict* shorter = Model("*1");
    Edict* taller = Model("*2");
    // The master's 64 units at 100 a second take 0.64 s; the taller door has 128 units for the
    // same time, 128 / 0.64 = 200.
    EXPECT_FLOAT_EQ(shorter->mover.speed, 100.0f);
    EXPECT_FLOAT_EQ(taller->mover.speed, 200.0f);
    EXPECT_FLOAT_EQ(taller->mover.accel, 200.0f) << "a constant-speed door stays one";

    Mover_DoorUse(shorter, nullptr, nullptr);
    ASSERT_EQ(shorter->mover.state, MOVER_GOING_UP);
    ASSERT_EQ(taller->mover.state, MOVER_GOING_UP);
    float top_speed = 0.0f;
    int frames = 0;
    // The frame limit ends the loop if the door never arrives; the count below then fails instead
    // of the test hanging.
    while (shorter->mover.state != MOVER_AT_TOP && frames < 100) {
        Frame();
        ++frames;
        top_speed = std::fmax(top_speed, taller->velocity[2]);
        // Checked after each frame, so that one door arriving a single frame before the other is
        // noticed, which a look at the end would miss.
        EXPECT_EQ(taller->mover.state == MOVER_AT_TOP, shorter->mover.state == MOVER_AT_TOP) << "frame " << frames;
    }
    EXPECT_FLOAT_EQ(top_speed, 200.0f);
    // 0.64 s of travel: the start frame, six whole frames and a partial one.
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(shorter->s.origin, shorter->mover.end_origin);
    EXPECT_NEAR(taller->s.origin[2], taller->mover.end_origin[2], 0.125f) << "moves are whole eighths";
}

TEST_F(DoorTest, UseRules) {
    struct Case {
        const char* name;
        int activate_flags;
        int key;
        enum { NONE, PLAYER, PLAYER_PRESSED, CHARACTER, MISSILE } by;
        bool opens;
    };
    // The 1 in the second column turns the use-key rule on. A key other than 0, of either sign,
    // keeps characters out, yet the player with key 3 and the use with no activator and key 5 both
    // get through.
    const Case cases[] = {
        {"fired with no activator", 1, 5, Case::NONE, true},
        {"player without the use key", 1, 0, Case::PLAYER, false},
        {"player with the use key", 1, 0, Case::PLAYER_PRESSED, true},
        {"player, door without the use-key rule", 0, 3, Case::PLAYER, true},
        {"character, unlocked", 1, 0, Case::CHARACTER, true},
        {"character, locked", 1, 1, Case::CHARACTER, false},
        {"character, locked, no use-key rule", 0, -1, Case::CHARACTER, false},
        {"rocket", 0, 0, Case::MISSILE, false},
        {"rocket at a use-key door", 1, 0, Case::MISSILE, false},
    };
    Edict* door = Model("*8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs inside this loop, so resetting the state and dropping the think left by
        // the last opening is enough to make the door usable again.
        door->mover.state = MOVER_AT_BOTTOM;
        door->think = nullptr;
        // ACTIVATE_AND_OPEN stands for the player's press. It is set for that one row and has to
        // be gone after the use, or a later touch would count as pressed.
        door->activate_flags = c.activate_flags | (c.by == Case::PLAYER_PRESSED ? ACTIVATE_AND_OPEN : 0);
        door->key = c.key;
        Edict* by = nullptr;
        if (c.by == Case::PLAYER || c.by == Case::PLAYER_PRESSED) {
            by = Player();
        } else if (c.by == Case::CHARACTER) {
            by = SpawnCharacter({0, 0, 24});
        } else if (c.by == Case::MISSILE) {
            by = SpawnBox({0, 0, 24}, {-2, -2, -2}, {2, 2, 2}, MOVETYPE_FLYMISSILE);
        }
        Mover_DoorUse(door, by, by);
        EXPECT_EQ(door->mover.state == MOVER_GOING_UP, c.opens);
        EXPECT_EQ(door->activate_flags & ACTIVATE_AND_OPEN, 0) << "a press is used once";
        // An opening by someone links door and user both ways; with no activator there is nobody
        // to link.
        if (c.opens && by) {
            EXPECT_EQ(door->target_ent, by);
            EXPECT_EQ(by->target_ent, door);
        }
        // The player in slot 1 is kept for later rows, while characters and missiles are spawned
        // anew and freed here.
        if (by && by != Ent(1)) {
            ED_Free(by);
        }
    }
}

TEST_F(DoorTest, OnlyTheMasterOrASlidingSlaveStartsATeam) {
    Edict* shorter = Model("*1");
    Edict* taller = Model("*2");
    // Which of the two is the master is settled when the team is built, so the test asks instead
    // of assuming the order.
    Edict* slave = shorter->teammaster == shorter ? taller : shorter;
    ASSERT_NE(slave->flags & FL_TEAMSLAVE, 0u);
    Mover_DoorUse(slave, nullptr, nullptr);
    EXPECT_EQ(shorter->mover.state, MOVER_GOING_UP) << "a sliding slave passes the use to its master";
    EXPECT_EQ(taller->mover.state, MOVER_GOING_UP);

    // A swinging door made a slave ignores use.
    Edict* swing = Model("*3");
    // The swinging door is made a slave by hand, of a master that is already moving. Its own state
    // staying at the bottom shows the use was dropped.
    swing->flags |= FL_TEAMSLAVE;
    swing->teammaster = shorter;
    Mover_DoorUse(swing, nullptr, nullptr);
    EXPECT_EQ(swing->mover.state, MOVER_AT_BOTTOM);
}

TEST_F(DoorTest, WaitClosesPostponesOrStaysOpen) {
    Edict* door = Model("*8");   // wait -1
    Mover_DoorUse(door, nullptr, nullptr);
    ASSERT_GT(FramesUntil(door, MOVER_AT_TOP), 0);
    Mover_DoorUse(door, nullptr, nullptr);
    // Ten seconds without closing. The second use must not start a wait either, which is why the
    // door is used again first.
    EXPECT_EQ(FramesUntil(door, MOVER_GOING_DOWN, 100), -1) << "wait -1 stays open, also when used again";

    Edict* talker = Model("*5");   // wait 3
    Mover_DoorUse(talker, nullptr, nullptr);
    ASSERT_GT(FramesUntil(talker, MOVER_AT_TOP), 0);
    RunFrames(20);
    Mover_DoorUse(talker, nullptr, nullptr);   // two seconds in: three more from now
    // The three seconds count from the second use, so 30 frames remain. Had the first wait run on,
    // the door would have closed after 10.
    EXPECT_EQ(FramesUntil(talker, MOVER_GOING_DOWN), 30);
    EXPECT_GT(FramesUntil(talker, MOVER_AT_BOTTOM), 0);
    EXPECT_EQ(talker->s.origin, talker->mover.start_origin);
}

TEST_F(DoorTest, ToggleWaterRisesStaysAndGoesBack) {
    Edict* water = Model("*7");
    Mover_DoorUse(water, nullptr, nullptr);
    EXPECT_EQ(water->mover.state, MOVER_GOING_UP);
    // No frame has run since the first use, so the door turns back from rest at its start position
    // and still has to report that it reached the bottom.
    Mover_DoorUse(water, nullptr, nullptr);
    EXPECT_EQ(water->mover.state, MOVER_GOING_DOWN) << "used while rising: turns back";
    ASSERT_GT(FramesUntil(water, MOVER_AT_BOTTOM), 0);

    Mover_DoorUse(water, nullptr, nullptr);
    ASSERT_GT(FramesUntil(water, MOVER_AT_TOP), 0);
    EXPECT_EQ(FramesUntil(water, MOVER_GOING_DOWN, 100), -1) << "a toggle stays until used";
    // A toggle has no wait of its own to bring it down, so the second use is what starts the way
    // back.
    Mover_DoorUse(water, nullptr, nullptr);
    ASSERT_GT(FramesUntil(water, MOVER_AT_BOTTOM), 0);
    EXPECT_EQ(water->s.origin, water->mover.start_origin);
}

TEST_F(DoorTest, TriggerFieldRules) {
    struct Case {
        const char* name;
        bool player;
        int health;
        int cast_group;
        int door_flags;
        bool opens;
    };
    // DOOR_NO_CHARACTERS turns away group 2 but lets group 1 through. The dead character has
    // health 0 and is refused without the flag.
    const Case cases[] = {
        {"character", false, 100, 0, 0, true},
        {"dead character", false, 0, 0, 0, false},
        {"character kept out", false, 100, 2, DOOR_NO_CHARACTERS, false},
        {"friend let in", false, 100, 1, DOOR_NO_CHARACTERS, true},
        {"player, no use key needed", true, 100, 0, 0, true},
    };
    Edict* shorter = Model("*1");
    Edict* master = shorter->teammaster;
    Edict* field = nullptr;
    for (Edict* e = FindClass("door_trigger"); e; e = FindClass("door_trigger", e)) {
        // Keeps the field owned by the team's master and passes over those of the other doors.
        field = e->owner == master ? e : field;
    }
    ASSERT_NE(field, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An opening starts the whole team, so each member goes back to the bottom before the next
        // row.
        for (Edict* e = master; e; e = e->teamchain) {
            e->mover.state = MOVER_AT_BOTTOM;
        }
        // The flag is cleared before the row's own value goes in, otherwise the row without it
        // that follows would still keep characters out.
        master->spawnflags = (master->spawnflags & ~DOOR_NO_CHARACTERS) | c.door_flags;
        Edict* toucher = c.player ? Player() : SpawnCharacter({0, 0, 24});
        toucher->health = c.health;
        toucher->cast_group = c.cast_group;
        // An opening makes the field ignore touches for a second, and no time passes between rows,
        // so the debounce has to be cleared by hand.
        field->touch_debounce_until = 0;
        Mover_DoorTriggerTouch(field, toucher, nullptr, nullptr);
        EXPECT_EQ(master->mover.state == MOVER_GOING_UP, c.opens);
        if (c.opens) {
            // Within the second the field ignores touches.
            master->mover.state = MOVER_AT_BOTTOM;
            // The door is back at the bottom and could open again, so its staying there is the
            // work of the debounce alone.
            Mover_DoorTriggerTouch(field, toucher, nullptr, nullptr);
            EXPECT_EQ(master->mover.state, MOVER_AT_BOTTOM);
        }
        if (!c.player) {
            ED_Free(toucher);
        }
    }

    // A field whose door went away opens nothing.
    ED_Free(master);
    field->touch_debounce_until = 0;
    // The field's owner has just been freed. There is no value to compare: the touch has to come
    // back without using the door.
    Mover_DoorTriggerTouch(field, SpawnCharacter({0, 0, 24}), nullptr, nullptr);
}

TEST_F(DoorTest, PortalsOpenWithTheDoorAndShutWhenItCloses) {
    // Replaces the hall from SetUp, so the doors' first thinks need a frame of their own again.
    LoadMap("door_rooms");
    Frame();
    Edict* door = FindClass("func_door");
    Edict* portal = FindClass("func_areaportal");
    ASSERT_TRUE(door && portal);
    // The style is the index into the fake's portal list below. A 0 would mean the portal was
    // never numbered and the checks would read the wrong entry.
    ASSERT_GT(portal->style, 0) << "the map compiler numbers the portal";
    Mover_DoorUse(door, nullptr, nullptr);
    EXPECT_EQ(Fake().area_portals[portal->style], 1) << "open as soon as the door starts";
    ASSERT_GT(FramesUntil(door, MOVER_AT_TOP), 0);
    ASSERT_GT(FramesUntil(door, MOVER_GOING_DOWN), 0);
    // A closing door still leaves a gap to see through, so the portal may shut only once the door
    // is at the bottom.
    EXPECT_EQ(Fake().area_portals[portal->style], 1) << "still open while closing";
    ASSERT_GT(FramesUntil(door, MOVER_AT_BOTTOM), 0);
    EXPECT_EQ(Fake().area_portals[portal->style], 0);
}

TEST_F(DoorTest, SwingsAwayFromItsUser) {
    struct Case {
        const char* name;
        Vector3 user;
        float yaw;
    };
    // The panel reaches +y from its hinge; +90 swings it toward -x.
    const Case cases[] = {
        {"user on the side it swings to", {-340, 232, 24}, -90.0f},
        {"user behind it", {-260, 232, 24}, 90.0f},
    };
    Edict* swing = Model("*3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves -90 behind as the open angle, so it is set again or the second row
        // would start from the wrong side.
        swing->mover.end_angles = {0, 90, 0};
        swing->mover.state = MOVER_AT_BOTTOM;
        swing->s.angles = {0, 0, 0};
        Edict* user = SpawnCharacter(c.user);
        Mover_DoorUse(swing, user, user);
        EXPECT_FLOAT_EQ(swing->mover.end_angles[1], c.yaw);
        // Finding the side tries the door in its open position, and that trial must not show in
        // the real angles before a frame has run.
        EXPECT_EQ(swing->s.angles[1], 0.0f) << "the test leaves the door where it was";
        ASSERT_GT(FramesUntil(swing, MOVER_AT_TOP), 0);
        EXPECT_FLOAT_EQ(swing->s.angles[1], c.yaw);
        ED_Free(user);
        swing->mover.state = MOVER_AT_BOTTOM;
        // At the top the door has a think waiting to close it; left in place it would run during
        // the next row.
        swing->think = nullptr;
    }
}

TEST_F(DoorTest, SwingTestLeavesAStartOpenDoorOpen) {
    // Spawned open: its rest is the open angle and it "opens" toward 0.
    Edict* swing = Model("*3");
    swing->s.angles = {0, 90, 0};
    swing->mover.start_angles = {0, 90, 0};
    swing->mover.end_angles = {0, 0, 0};
    // The angles were changed by hand, so the door is linked again to bring its bounds in line
    // with them.
    g_engine.link_entity(swing);
    Edict* user = SpawnCharacter({-340, 232, 24});
    Mover_DoorUse(swing, user, user);
    // The door stands at 90 and its end angle is 0. A trial that put it back to 0, rather than to
    // where it was, would pass in the test above and fail here.
    EXPECT_FLOAT_EQ(swing->s.angles[1], 90.0f) << "not snapped shut by the test";
    ASSERT_GT(FramesUntil(swing, MOVER_AT_TOP), 0);
    EXPECT_FLOAT_EQ(swing->s.angles[1], 0.0f);
}

TEST_F(DoorTest, TeamSpeedsWithMembersThatDoNotTravel) {
    struct Case {
        const char* name;
        float short_travel, tall_travel, master_speed;
        float short_speed, tall_speed;
    };
    // With 64 units at 100 the time is 0.64 s, and a member that does not travel keeps its 77. If
    // neither travels there is no time to share and both keep their own speeds. A master speed
    // that is no number becomes 100, so the partner gets 128 / 0.64 = 200.
    const Case cases[] = {
        {"one member still", 64, 0, 100, 100, 77},
        {"no member travels", 0, 0, 100, 55, 77},
        {"master speed no number", 64, 128, NAN, 100, 200},
    };
    Edict* shorter = Model("*1");
    Edict* taller = Model("*2");
    // The sync is called on the master, and the short columns of the table are meant for that
    // door.
    ASSERT_EQ(shorter->teammaster, shorter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shorter->mover.distance = c.short_travel;
        taller->mover.distance = c.tall_travel;
        shorter->mover.speed = shorter->mover.accel = shorter->mover.decel = c.master_speed;
        // This row's master speed is replaced by 55, a value no default would give, so that a
        // speed left alone can be told from one set to 100.
        if (c.short_travel == 0) {
            shorter->mover.speed = shorter->mover.accel = shorter->mover.decel = 55;
        }
        taller->mover.speed = taller->mover.accel = taller->mover.decel = 77;
        Mover_DoorSyncSpeeds(shorter);
        EXPECT_FLOAT_EQ(shorter->mover.speed, c.short_speed);
        EXPECT_FLOAT_EQ(taller->mover.speed, c.tall_speed);
        // Dividing by a travel or a time of zero would leave an infinite or undefined rate here,
        // and the door would never arrive.
        EXPECT_TRUE(std::isfinite(taller->mover.accel) && taller->mover.accel > 0.0f);
    }
}

TEST_F(DoorTest, ShotOpenHealsAndBecomesShootableAgainOnClosing) {
    Edict* door = Model("*4");
    ASSERT_EQ(door->damage_mode, 1);
    EXPECT_EQ(door->health_max, 30);
    // A player is the hard case, because the use-key rule stops players who have not pressed.
    Edict* shooter = Player();
    Combat_Damage(door, shooter, shooter, nullptr, door->s.origin, nullptr, 40, 0, 0, MOD_NONE);
    EXPECT_EQ(door->mover.state, MOVER_GOING_UP) << "shot open, the use key not needed";
    // While open the door takes no damage. Its health goes back to the full 30 at once, so the
    // next opening needs as much damage as the first.
    EXPECT_EQ(door->damage_mode, 0);
    EXPECT_EQ(door->health, 30);
    EXPECT_EQ(door->activate_flags & ACTIVATE_AND_OPEN, 0);
    ASSERT_GT(FramesUntil(door, MOVER_GOING_DOWN), 0);
    // Shootable again as soon as it starts down, before it has reached the bottom.
    EXPECT_EQ(door->damage_mode, 1);
}

TEST_F(DoorTest, MessageTouchTalksToPlayersEveryFiveSecondsUntilUsed) {
    Edict* door = Model("*5");
    Edict* player = Player();
    Edict* character = SpawnCharacter({0, 250, 24});
    door->touch(door, character, nullptr, nullptr);
    EXPECT_TRUE(Fake().center_prints.empty()) << "characters have no screen";
    // Clears whatever the character's touch may have left, so the next touch is judged by the
    // player alone.
    door->touch_debounce_until = 0;
    door->touch(door, player, nullptr, nullptr);
    // The same instant as the touch before, inside the five seconds, so the count stays at one.
    door->touch(door, player, nullptr, nullptr);
    ASSERT_EQ(Fake().center_prints.size(), 1u);
    EXPECT_EQ(Fake().center_prints[0].second, "Nobody home.");
    // Five seconds exactly, the end of the quiet time, so the next touch prints again.
    RunFrames(50);
    door->touch(door, player, nullptr, nullptr);
    EXPECT_EQ(Fake().center_prints.size(), 2u);
    Mover_DoorUse(door, nullptr, nullptr);
    // Once the door has been used the handler and the text are both dropped, so later touches
    // print nothing.
    EXPECT_EQ(door->touch, nullptr);
    EXPECT_EQ(door->message, nullptr);
}

TEST_F(DoorTest, ClosingDoorCrushesWhatIsNotAliveAndTurnsBackForTheLiving) {
    struct Case {
        const char* name;
        bool living;
        int crusher;
        bool gone;
        int state_after;
    };
    // What is not alive is removed and the door carries on to the bottom. A living character turns
    // the door back, unless DOOR_CRUSHER is set, in which case it keeps pressing down.
    const Case cases[] = {
        {"crate crushed, door goes on", false, 0, true, MOVER_AT_BOTTOM},
        {"character: door opens again", true, 0, false, MOVER_GOING_UP},
        {"character under a crusher", true, DOOR_CRUSHER, false, MOVER_GOING_DOWN},
    };
    Edict* door = Model("*5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces all the door's spawnflags, so the crusher bit of one row does not reach
        // another.
        door->spawnflags = c.crusher;
        Mover_DoorUse(door, nullptr, nullptr);
        ASSERT_GT(FramesUntil(door, MOVER_AT_TOP), 0);
        const Vector3 under = {8, 332, 24};
        Edict* thing = c.living ? SpawnCharacter(under) : SpawnBox(under, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_TOSS);
        thing->damage_mode = 1;
        // Enough health for the character to live through the crusher's repeated damage; the crate
        // has as much and is removed all the same.
        thing->health = 1000;
        thing->classname = c.living ? "cast_test" : "crate_test";
        // Remembers which entity this is, so that after the crush a freed slot is not taken for
        // the thing that stood there.
        const HeldEntity held = Mover_Hold(thing);
        ASSERT_GT(FramesUntil(door, MOVER_GOING_DOWN), 0);
        // Ends when the door changes state or after four seconds. Under the crusher it runs out
        // the count, with the door still going down.
        for (int i = 0; i < 40 && door->mover.state == MOVER_GOING_DOWN; ++i) {
            Frame();
        }
        EXPECT_EQ(door->mover.state, c.state_after);
        EXPECT_EQ(!Mover_StillHeld(held), c.gone);
        // The crushed crate is already gone; freeing its slot a second time could hit something
        // else.
        if (Mover_StillHeld(held)) {
            ED_Free(thing);
        }
        // The door may be going up again, so this waits out its opening, its wait and its closing
        // before the next row.
        FramesUntil(door, MOVER_AT_BOTTOM);
    }
}

// Accelerated doors: each frame's step speeds up by accel, never passes
// the top speed, slows by at most decel, and the door lands exactly on its
// open position, whatever the mix of rates.
TEST_F(DoorTest, AcceleratedDoorsFrameByFrame) {
    struct Case {
        // For an accelerated door these are units per frame, not per second: at 20/4/2 the first
        // moving frame covers 4 units, and no frame more than 20.
        float speed, accel, decel;
        int max_frames;
    };
    const Case cases[] = {
        {20, 4, 2, 25},     // too short to reach full speed
        {8, 2, 4, 30},      // cruises
        {5, 20, 20, 40},    // accel above speed: clamps to speed
        {300, 200, 250, 3}, // shorter than accel: one step, arrives 0.2 s after the start
    };
    Edict* door = Model("*6");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << "/" << c.accel << "/" << c.decel);
        door->s.origin = door->mover.start_origin;
        g_engine.link_entity(door);
        door->mover.state = MOVER_AT_BOTTOM;
        door->mover.speed = c.speed;
        door->mover.accel = c.accel;
        door->mover.decel = c.decel;
        // Both are left over from the last row's move and would spoil the new one if they were
        // kept.
        door->mover.decel_distance = 0;
        door->mover.next_speed = 0;
        Mover_DoorUse(door, nullptr, nullptr);
        // Rates that differ from each other have to select the accelerated think; the
        // constant-speed one would make the step checks meaningless.
        ASSERT_EQ(door->think, Mover_AccelThink);
        std::vector<float> steps;
        float last_z = door->s.origin[2];
        // 200 frames is a stop for a door that never arrives; the state check after the loop then
        // reports it.
        for (int i = 0; i < 200 && door->mover.state != MOVER_AT_TOP; ++i) {
            Frame();
            const float step = door->s.origin[2] - last_z;
            last_z = door->s.origin[2];
            ASSERT_TRUE(std::isfinite(step));
            ASSERT_GE(step, 0.0f) << "frame " << i;
            steps.push_back(step);
        }
        ASSERT_EQ(door->mover.state, MOVER_AT_TOP);
        EXPECT_LE(static_cast<int>(steps.size()), c.max_frames);
        // Each frame's move is rounded to an eighth of a unit on the way.
        EXPECT_NEAR(door->s.origin[2], door->mover.end_origin[2], 1.0f);
        // No step may pass the speed, and 128 is the cap where the speed of 300 would allow more
        // than the door has to travel. The 0.01 takes up float rounding.
        const float top = std::fmin(c.speed, 128.0f) + 0.01f;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_LE(steps[i], top) << "frame " << i;
            if (i > 0 && steps[i] > steps[i - 1]) {
                EXPECT_LE(steps[i] - steps[i - 1], c.accel + 0.01f) << "frame " << i;
            }
        }
        // The row with accel 200 has no run-up to measure, because its first step already covers
        // the whole way.
        if (c.accel >= 128.0f) {
            EXPECT_LE(steps.size(), 3u);
        } else {
            // The first entry belongs to the start frame, so the second is the first real step: 4
            // for 20/4/2, 2 for 8/2/4, and 5 for 5/20/20, where speed is the lower.
            EXPECT_FLOAT_EQ(steps[1], std::fmin(c.accel, c.speed)) << "the first moving frame";
        }
    }
}

// What one frame leaves of the doors, compared bit for bit.
struct DoorSnapshot {
    Vector3 slow_origin, slow_velocity, pair_origin, pair_velocity;
    float current_speed, next_speed, remaining, next_think;
    int slow_state, pair_state;
    // Comparing the memory works because the members are all floats and ints with no padding
    // between them; a smaller member such as a bool could bring in stray bytes. It is stricter
    // than ==, as 0 and -0 differ.
    bool operator==(const DoorSnapshot& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

TEST_F(DoorTest, MidMoveSaveReloadsFrameIdentical) {
    const std::filesystem::path base = TextFixture_NewBase("door_save");
    Edict* slow = Model("*6");
    Edict* taller = Model("*2");
    // Slot numbers are what carries over a load, so the doors are looked up by slot from here on.
    const int slow_slot = G_EntityNumber(slow);
    const int pair_slot = G_EntityNumber(taller);
    Mover_DoorUse(slow, nullptr, nullptr);
    Mover_DoorUse(taller, nullptr, nullptr);
    RunFrames(4);
    ASSERT_EQ(slow->mover.state, MOVER_GOING_UP);
    // The save has to catch the door while it is speeding up, otherwise the reload would have no
    // half-done move to carry on with.
    ASSERT_GT(slow->mover.current_speed, 0.0f);
    const std::string path = (base / "doors.sav").string();
    Save_WriteLevel(path.c_str());

    // Runs frames and notes both doors after each. It reads the slots anew every time, so the same
    // code serves the world before and after the load.
    const auto run = [&](int frames) {
        std::vector<DoorSnapshot> out;
        for (int i = 0; i < frames; ++i) {
            Frame();
            const Edict& s = g_edicts[slow_slot];
            const Edict& p = g_edicts[pair_slot];
            out.push_back({s.s.origin, s.velocity, p.s.origin, p.velocity, s.mover.current_speed, s.mover.next_speed,
                           s.mover.remaining_distance, p.next_think, s.mover.state, p.mover.state});
        }
        return out;
    };
    // This run goes on from the moment of the save, so it is what the reloaded game has to match
    // frame for frame.
    const std::vector<DoorSnapshot> straight_on = run(60);
    EXPECT_EQ(g_edicts[slow_slot].mover.state, MOVER_AT_TOP);
    // Six seconds cover the pair's rise, its wait and its way down, so the comparison takes in a
    // change of think as well as plain movement.
    EXPECT_EQ(g_edicts[pair_slot].mover.state, MOVER_AT_BOTTOM) << "the pair went up and came down";

    CmWorld_ClearLinks();   // as the server clears its world before a load
    exports->read_level(path.c_str());
    // The think is a function pointer, so the save has to lead back to the same function for the
    // door to keep moving.
    EXPECT_EQ(g_edicts[slow_slot].think, Mover_AccelThink);
    const std::vector<DoorSnapshot> reloaded = run(60);
    for (size_t i = 0; i < reloaded.size(); ++i) {
        EXPECT_TRUE(reloaded[i] == straight_on[i]) << "frame " << i;
    }
    std::filesystem::remove_all(base);
}

}  // namespace
