// The AI map entities: how each classname spawns (and goes in deathmatch),
// their defaults and warnings, and what their touches do to the characters
// and players that walk into them. Triggers are walked into for real: the
// toucher is moved into the brush and the overlapping triggers are touched
// as the physics does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/ai_markers.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

// The name, skin and version the test player joins with; `Enter` hands it to the connect call.
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";
// The strip reaches across the yard, so a character going from the west side to the east side has
// to pass through it.
constexpr const char* STRIP = "*1";   // x -32..32 across the yard, z 0..128
constexpr const char* SMALL = "*2";   // x 300..364, y 300..364, z 0..64

using Keys = std::vector<std::pair<std::string, std::string>>;

// Each test calls `Enter` first, since the other helpers work on the map it loads. Characters are
// then added with `Member` and moved only by `WalkTo` or by the frames that are run.
class AiMarkersTest : public WorldTest {
protected:
    // The yard with a player start and the given entities.
    void Enter(const std::string& entities, bool with_player = true) {
        // The player start lies at x -600, well west of both trigger brushes, so a player who has
        // just joined overlaps neither the strip nor the small box.
        LoadGameMap("ai_yard", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-600 0 24"}}) + entities);
        if (with_player) {
            // The connect call gets a local array rather than the constant, so `INFO` and its
            // terminator have to fit in MAX_INFO_STRING characters.
            char info[MAX_INFO_STRING];
            std::strcpy(info, INFO);
            EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
            exports->client_begin(Ent(1));
        }
    }

    // A registered character of the group standing at (x, y).
    Edict* Member(float x, float y, int group, int moral = 5) {
        // The default moral of 5 is above the boundary moral of 3 used below, so the boundary
        // tests pass a moral of their own. Registering has to succeed, because the sighting calls
        // later work on these characters.
        Edict* c = SpawnCharacter({x, y, 24.0f});
        c->classname = "cast_thug";
        c->cast_group = group;
        c->moral = moral;
        EXPECT_EQ(AI_RegisterCharacter(c), 1);
        return c;
    }

    // Puts the entity at (x, y) and touches whatever trigger it overlaps.
    void WalkTo(Edict* ent, float x, float y) {
        // The position is set directly, so nothing between the old and the new place is touched.
        // Linking must come before the touch call: it refreshes the bounds the overlap query uses,
        // and without it the entity would be looked for where it stood before.
        ent->s.origin = {x, y, 24.0f};
        g_engine.link_entity(ent);
        G_TouchOverlappingTriggers(ent);
    }

    // Matches any part of a single developer print, so an expected text may leave out the end of a
    // message but cannot span two prints.
    bool Printed(const std::string& text) {
        const auto& prints = Fake().dev_prints;
        return std::any_of(prints.begin(), prints.end(),
                           [&](const std::string& p) { return p.find(text) != std::string::npos; });
    }

    // Helpers that send a turned-back character on.
    int ReturnHelpers(const Edict* owner) {
        // Starts at 1 to skip the world. Slots below `num_edicts` may have been freed, so `in_use`
        // is tested too; a helper is known by its think routine and its owner, which keeps helpers
        // of other characters out of the count.
        int n = 0;
        for (int i = 1; i < g_exports.num_edicts; ++i) {
            const Edict* e = Ent(i);
            n += e->in_use && e->think == AI_BoundaryReturnThink && e->owner == owner;
        }
        return n;
    }
};

TEST_F(AiMarkersTest, EveryClassnameSpawnsAsItsKindAndGoesInDeathmatch) {
    struct Case {
        const char* classname;
        bool brush;
    };
    // `brush` tells the triggers, which need a model and a touch routine, from the point markers,
    // which get a fixed box and are dropped to the floor.
    static constexpr Case CASES[] = {
        {"ai_boundary", true},         {"ai_event_hostile", true},     {"ai_event_follow", true},
        {"ai_territory", true},        {"ai_trigger_character", true}, {"ai_locked_door", true},
        {"misc_skidrow_ai_reset", true}, {"ai_guard", false},          {"ai_safespot", false},
        {"ai_combat_spot", false},
    };
    for (const Case& c : CASES) {
        for (const char* deathmatch : {"0", "1"}) {
            // The mode has to be set before the map loads, because whether an entity stays is
            // settled while it spawns. The restart also keeps entities of the previous case from
            // being found.
            Restart({{"deathmatch", deathmatch}});
            // Point markers are placed at z 100, above the floor, so that the drop shows in the
            // height checked below.
            const Keys keys = c.brush ? Keys{{"model", STRIP}, {"cast_group", "2"}, {"moral", "3"}}
                                      : Keys{{"origin", "-200 100 100"}, {"targetname", "spot"}};
            Enter(EntityBlock(c.classname, keys), false);
            Edict* e = FindClass(c.classname);
            if (deathmatch[0] == '1') {
                EXPECT_EQ(e, nullptr) << c.classname << " stays in deathmatch";
                continue;
            }
            ASSERT_NE(e, nullptr) << c.classname;
            EXPECT_NE(e->server_flags & SERVER_FLAG_NOT_SENT, 0) << c.classname;
            if (c.brush) {
                EXPECT_EQ(e->solid, SOLID_TRIGGER) << c.classname;
                EXPECT_NE(e->touch, nullptr) << c.classname;
                // The strip is 64 wide, from -32 to 32. The tolerance admits bounds grown by one
                // unit on each side, which gives 66.
                EXPECT_NEAR(e->maxs[0] - e->mins[0], 64.0f, 2.01f) << c.classname << ": the model's bounds";
            } else {
                EXPECT_EQ(e->solid, SOLID_NOT) << c.classname;
                EXPECT_EQ(e->mins, (Vector3{-16, -16, -24})) << c.classname;
                EXPECT_EQ(e->maxs, (Vector3{16, 16, 48})) << c.classname;
                // The box reaches 24 below the origin, so an origin at 24 puts its bottom on the
                // floor at 0.
                EXPECT_NEAR(e->s.origin[2], 24.0f, 0.2f) << c.classname << ": dropped to the floor";
            }
        }
    }
}

TEST_F(AiMarkersTest, DefaultsAndWarningsForMissingKeys) {
    // Each entity lacks a key it would normally have. The territory gets defaults and a warning,
    // the event triggers only warn, and the boundary, having no model, is the one that goes.
    Enter(EntityBlock("ai_territory", {{"model", STRIP}}) + EntityBlock("ai_guard", {{"origin", "0 0 24"}}) +
              EntityBlock("ai_event_hostile", {{"model", SMALL}}) +
              EntityBlock("ai_event_follow", {{"model", SMALL}}) +
              EntityBlock("ai_trigger_character", {{"model", SMALL}, {"target", "x"}}) +
              EntityBlock("ai_boundary", {{"origin", "0 0 0"}}),
          false);
    const Edict* territory = FindClass("ai_territory");
    ASSERT_NE(territory, nullptr);
    EXPECT_EQ(territory->cast_group, 2);
    EXPECT_FLOAT_EQ(territory->radius, 512.0f);
    EXPECT_EQ(territory->moral, 7);
    EXPECT_TRUE(Printed("WARNING: ai_territory without a 'moral' (defaulting to 7)"));
    EXPECT_EQ(FindClass("ai_guard")->guard_radius, 512);
    EXPECT_EQ(FindClass("ai_trigger_character")->cast_group, 2);
    EXPECT_TRUE(Printed("Warning: ai_event_hostile without a valid cast_group\n"));
    EXPECT_TRUE(Printed("Warning: ai_event_follow without a valid cast_group\n"));
    EXPECT_EQ(FindClass("ai_boundary"), nullptr) << "a trigger brush without a model is removed";
}

TEST_F(AiMarkersTest, ASpotInsideAWallWarnsAndStaysWherePlaced) {
    Enter(EntityBlock("ai_safespot", {{"origin", "432 0 100"}}), false);
    const Edict* spot = FindClass("ai_safespot");
    ASSERT_NE(spot, nullptr);
    // The height stays 100 instead of becoming 24: a box that starts in solid is not dropped, and
    // the spot is kept rather than removed.
    EXPECT_EQ(spot->s.origin, (Vector3{432, 0, 100}));
    EXPECT_TRUE(Printed("Warning: ai_safespot in solid at (432 0 100)\n"));
}

TEST_F(AiMarkersTest, ABoundaryTurnsBackItsGroupUpToItsMoral) {
    // Boundary moral 3: members with moral 1..3 go home, 4 passes, and
    // other groups never notice it.
    struct Case {
        int group;
        int moral;
        bool turned;
    };
    // The limit is inclusive: moral 3 against boundary moral 3 is turned back, 4 is not. The last
    // row has a moral low enough, so only its group lets it pass.
    static constexpr Case CASES[] = {{2, 1, true}, {2, 3, true}, {2, 4, false}, {3, 1, false}};
    for (const Case& c : CASES) {
        Restart({});
        Enter(EntityBlock("ai_boundary", {{"model", STRIP}, {"cast_group", "2"}, {"moral", "3"}}) +
              EntityBlock("info_null", {{"targetname", "home"}, {"origin", "-400 0 24"}}));
        // Starts at x -100, outside the strip's edge at -32, so the first touch is the one made by
        // `WalkTo`.
        Edict* member = Member(-100, 0, c.group, c.moral);
        Edict* home = FindTarget("home");
        // The boundary sends a character to its `start_ent`, so this has to be set before the
        // touch.
        member->start_ent = home;
        member->aiflags |= 0x80000;   // on its way to cover
        WalkTo(member, 0, 0);
        EXPECT_EQ(member->goal_ent == home, c.turned) << c.group << "/" << c.moral;
        EXPECT_EQ(ReturnHelpers(member), c.turned ? 1 : 0);
        if (c.turned) {
            EXPECT_EQ(member->aiflags & 0x80000, 0) << "stops going to cover";
            EXPECT_NE(home->aiflags & 0x8, 0) << "the start marker becomes a goal marker";
        }
    }
}

TEST_F(AiMarkersTest, ATurnedBackCharacterKeepsOneReturnHelperThatEndsWithIt) {
    Enter(EntityBlock("ai_boundary", {{"model", STRIP}, {"cast_group", "2"}, {"moral", "3"}}) +
          EntityBlock("info_null", {{"targetname", "home"}, {"origin", "-400 0 24"}}));
    Edict* member = Member(-100, 0, 2, 2);
    member->start_ent = FindTarget("home");
    // Counted once the member exists but before its first touch, so the single helper is the only
    // growth allowed. A new helper on each touch would raise the number hundreds of times over.
    const int before = g_exports.num_edicts;
    for (int i = 0; i < 600; ++i) {   // a minute in the boundary
        // Put back into the strip on every pass, since the frame in between may move the
        // character.
        WalkTo(member, 0, 0);
        Frame();
    }
    EXPECT_EQ(ReturnHelpers(member), 1) << "one pending helper, however often it touches";
    EXPECT_LE(g_exports.num_edicts, before + 1);
    // Home: the goal is done and the helper goes.
    WalkTo(member, -400, 0);
    // Clearing the goal by hand stands for having arrived; the helper notices this only when it
    // next thinks, hence the 15 frames, or 1.5 seconds, that follow.
    member->goal_ent = nullptr;
    for (int i = 0; i < 15; ++i) {
        Frame();
    }
    EXPECT_EQ(ReturnHelpers(member), 0);

    // A helper whose owner died frees itself.
    WalkTo(member, 0, 0);
    ASSERT_EQ(ReturnHelpers(member), 1);
    // Moved out of the strip before it dies, so that no further touch can add a helper while the
    // old one is expected to go.
    WalkTo(member, -400, 0);
    member->health = 0;
    for (int i = 0; i < 15; ++i) {
        Frame();
    }
    EXPECT_EQ(ReturnHelpers(member), 0);
}

TEST_F(AiMarkersTest, ATurnedBackFighterWithoutCoverGivesUpItsEnemyForAWhile) {
    Enter(EntityBlock("ai_boundary", {{"model", STRIP}, {"cast_group", "2"}, {"moral", "3"}}) +
          EntityBlock("info_null", {{"targetname", "home"}, {"origin", "-400 0 24"}}));
    Edict* member = Member(-100, 0, 2, 2);
    Edict* home = FindTarget("home");
    member->start_ent = home;
    Edict* player = Ent(1);
    // The sighting has to exist beforehand, because the touch changes the record kept for this
    // enemy, and the checks below read that record.
    AI_RecordSighting(member, player, 500.0f);
    member->enemy = player;
    WalkTo(member, 0, 0);
    const SightingRecord* record = AI_GetSighting(member, player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(member->enemy, nullptr);
    EXPECT_EQ(member->goal_ent, home);
    EXPECT_EQ(member->combat_goalent, home);
    EXPECT_NE(record->flags & 0x80, 0u);
    // Both times are relative to the touch: at level time 10 the enemy counts as last seen at 5
    // and is ignored until 12.
    EXPECT_FLOAT_EQ(record->last_seen_time, level.time - 5.0f);
    EXPECT_FLOAT_EQ(record->ignore_until, level.time + 2.0f);
    ASSERT_EQ(ReturnHelpers(member), 1);
}

TEST_F(AiMarkersTest, AnEventHostileTriggerTurnsTheGangOnAStrangerItSawRecently) {
    Enter(EntityBlock("ai_event_hostile", {{"model", STRIP}, {"cast_group", "2"}}));
    // The clock must be past 7 seconds, or the sighting set back by that much below would get a
    // negative time.
    for (int i = 0; i < 100; ++i) {
        Frame();   // ten seconds on the clock
    }
    Edict* player = Ent(1);
    Edict* saw_now = Member(-300, 200, 2);
    Edict* saw_long_ago = Member(-300, -200, 2);
    Edict* never_saw = Member(-300, 300, 2);
    Edict* other_gang = Member(-300, -300, 3);
    AI_RecordSighting(saw_now, player, 600.0f);
    AI_RecordSighting(other_gang, player, 600.0f);
    AI_RecordSighting(saw_long_ago, player, 600.0f);
    AI_GetSighting(saw_long_ago, player)->last_seen_time = level.time - 7.0f;

    WalkTo(player, 0, 0);
    // A character that has no record of the player counts as not hostile, so the pointer is tested
    // before its flags.
    auto hostile = [&](Edict* c) {
        const SightingRecord* r = AI_GetSighting(c, player);
        return r && (r->flags & SIGHT_FLAG_HOSTILE);
    };
    EXPECT_TRUE(hostile(saw_now));
    // The sighting was recorded at 600, but the member at (-300, 200) is about 361 from the player
    // at the origin, so a record left as it was would fail here.
    EXPECT_FLOAT_EQ(AI_GetSighting(saw_now, player)->distance, Vec_Distance(saw_now->s.origin, player->s.origin))
        << "seen within 3 s: the sighting is renewed at the current distance";
    EXPECT_FALSE(hostile(saw_long_ago));
    EXPECT_FALSE(hostile(never_saw));
    EXPECT_FALSE(hostile(other_gang));

    // A member of the trigger's own group touching it changes nothing, and
    // the trigger waits half a second between touches.
    AI_RecordSighting(saw_long_ago, player, 600.0f);
    // The sighting is fresh now and would qualify, and no frame has run since the last touch, so
    // only the trigger's wait can hold it back.
    WalkTo(player, 0, 0);
    EXPECT_FALSE(hostile(saw_long_ago)) << "touched again within 0.5 s";
    // Five frames of a tenth of a second bring the clock to the end of the half-second wait, while
    // the renewed sighting is still recent.
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    WalkTo(player, 0, 0);
    EXPECT_TRUE(hostile(saw_long_ago));
}

TEST_F(AiMarkersTest, InvalidGroupEventTriggersDoNothing) {
    Enter(EntityBlock("ai_event_hostile", {{"model", STRIP}}) + EntityBlock("ai_event_follow", {{"model", SMALL}}));
    Edict* player = Ent(1);
    // Group 0 is what a trigger without a `cast_group` would match if a missing group were taken
    // as a real one.
    Edict* neutral = Member(-300, 0, 0);
    AI_RecordSighting(neutral, player, 300.0f);
    WalkTo(player, 0, 0);
    // The middle of the small box, which spans 300 to 364 on both axes, so the follow trigger is
    // touched as well.
    WalkTo(player, 332, 332);
    const SightingRecord* r = AI_GetSighting(neutral, player);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags & SIGHT_FLAG_HOSTILE, 0u);
    EXPECT_EQ(neutral->leader, nullptr);
}

TEST_F(AiMarkersTest, AnEventFollowTriggerGivesLeaderlessMembersThePlayer) {
    Enter(EntityBlock("ai_event_follow", {{"model", STRIP}, {"cast_group", "1"}}));
    Edict* player = Ent(1);
    ASSERT_EQ(player->cast_group, 1);
    Edict* loose = Member(-300, 100, 1);
    Edict* led = Member(-300, -100, 1);
    Edict* other = Member(-300, 200, 2);
    Edict* old_leader = Member(-600, 200, 1);
    // Already led by someone else, so the touch must leave this member alone although its group
    // matches.
    led->leader = old_leader;
    WalkTo(loose, 0, 300);   // a character touching does nothing
    EXPECT_EQ(loose->leader, nullptr);
    WalkTo(player, 0, 0);
    EXPECT_EQ(loose->leader, player);
    EXPECT_EQ(led->leader, old_leader);
    EXPECT_EQ(other->leader, nullptr);
}

TEST_F(AiMarkersTest, WalkingIntoATurfFromItsInsideSideAndOutAgain) {
    // Angle 180: the west side of the strip counts as inside.
    Enter(EntityBlock("ai_territory", {{"model", STRIP}, {"cast_group", "3"}, {"moral", "4"}, {"angle", "180"}}));
    Edict* territory = FindClass("ai_territory");
    Edict* player = Ent(1);
    // Moves the clock off its start, so that a `territory_time` equal to the level time cannot be
    // just an initial zero.
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    // Both positions, -20 and 20, lie within the strip. The side of its middle on which the
    // toucher stands decides between entering and leaving.
    WalkTo(player, -20, 0);
    EXPECT_EQ(player->last_territory_touched, territory);
    EXPECT_EQ(player->territory_group, 3);
    EXPECT_FLOAT_EQ(player->territory_time, level.time);
    // The clock has to advance between the touches; otherwise the time left by the first would
    // also satisfy the check after the second.
    Frame();
    WalkTo(player, 20, 0);
    EXPECT_EQ(player->last_territory_touched, nullptr);
    // Leaving clears the territory touched but keeps its group, and the time is set anew.
    EXPECT_EQ(player->territory_group, 3);
    EXPECT_FLOAT_EQ(player->territory_time, level.time);
    // Characters are told too.
    Edict* c = Member(-300, 0, 0);
    WalkTo(c, -10, 0);
    EXPECT_EQ(c->last_territory_touched, territory);
}

TEST_F(AiMarkersTest, ACharacterTriggerMarksItsTargetsWhenAPlayerTouchesIt) {
    Enter(EntityBlock("ai_trigger_character", {{"model", STRIP}, {"target", "pair"}}) +
          EntityBlock("info_null", {{"targetname", "pair"}, {"origin", "300 0 24"}}) +
          EntityBlock("info_null", {{"targetname", "pair"}, {"origin", "300 100 24"}}) +
          EntityBlock("info_null", {{"targetname", "other"}, {"origin", "300 200 24"}}));
    Edict* c = Member(-300, 0, 2);
    WalkTo(c, 0, 0);
    EXPECT_EQ(FindTarget("pair")->spawnflags & AI_MARKED_SPAWNFLAG, 0) << "only players mark";
    WalkTo(Ent(1), 0, 0);
    int marked = 0;
    // Two markers share the name, and `FindTarget` gives just one, so the search goes on from the
    // last match until none is left.
    for (Edict* e = nullptr; (e = G_FindByField(e, &Edict::targetname, "pair"));) {
        marked += (e->spawnflags & AI_MARKED_SPAWNFLAG) != 0;
    }
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(FindTarget("other")->spawnflags & AI_MARKED_SPAWNFLAG, 0);
}

TEST_F(AiMarkersTest, ALockedDoorTriggerSendsCharactersToItsClosedDoor) {
    Enter(EntityBlock("ai_locked_door", {{"model", STRIP}, {"target", "door"}, {"pathtarget", "corner"}}) +
          EntityBlock("info_null", {{"targetname", "door"}, {"origin", "200 0 24"}}) +
          EntityBlock("info_null", {{"targetname", "corner"}, {"origin", "100 0 24"}}));
    // The trigger's partners are looked up by name only after the map has spawned, so frames must
    // run before its links can be checked.
    Frame();
    Frame();
    Edict* trigger = FindClass("ai_locked_door");
    Edict* door = FindTarget("door");
    EXPECT_EQ(trigger->goal_ent, door);
    EXPECT_EQ(trigger->target_ent, FindTarget("corner"));

    struct Case {
        int state;
        bool sent;
    };
    // A door at the bottom or on its way down counts as closed; one that is open or opening sends
    // nobody.
    static constexpr Case CASES[] = {
        {MOVER_AT_BOTTOM, true}, {MOVER_GOING_DOWN, true}, {MOVER_AT_TOP, false}, {MOVER_GOING_UP, false}};
    for (const Case& c : CASES) {
        door->mover.state = c.state;
        // A new walker for each state, because the goal and the flag 0x200 given in one case would
        // still be set in the next.
        Edict* walker = Member(-300, 0, 2);
        WalkTo(walker, 0, 0);
        EXPECT_EQ(walker->goal_ent == door, c.sent) << c.state;
        EXPECT_EQ((walker->aiflags & 0x200) != 0, c.sent) << c.state;
        WalkTo(walker, -300, 0);
    }
    // The door gone: touching does nothing.
    door->mover.state = MOVER_AT_BOTTOM;
    // The trigger already holds a link to the door, so this covers a partner that disappears after
    // it was found. The state is put back to closed first, so that an open door cannot be why
    // nobody is sent.
    ED_Free(door);
    Edict* late = Member(-300, 100, 2);
    WalkTo(late, 0, 0);
    EXPECT_EQ(late->goal_ent, nullptr);
}

TEST_F(AiMarkersTest, ALockedDoorTriggerWithoutPartnersSaysSo) {
    // The target names no entity and `pathtarget` is left out altogether; each gets its own
    // message, and the trigger then sends nobody.
    Enter(EntityBlock("ai_locked_door", {{"model", STRIP}, {"target", "nowhere"}}));
    Frame();
    Frame();
    EXPECT_TRUE(Printed("ai_locked_door has invalid pathtarget (should point to a path_corner_cast)\n"));
    EXPECT_TRUE(Printed("ai_locked_door has invalid target (should point to a door)\n"));
    Edict* walker = Member(-300, 0, 2);
    WalkTo(walker, 0, 0);
    EXPECT_EQ(walker->goal_ent, nullptr);
}

}  // namespace
