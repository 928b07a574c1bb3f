// Entity utilities: allocation and its reuse delay, freeing reserved slots,
// searches, target firing, trigger touching, telefrag, surface marks and the
// vector conveniences.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "support/game_fixture.h"
#include "shared/shared_testing.h"

namespace {

// Test callbacks record who was used and how.
std::vector<std::pair<Edict*, Edict*>> uses;   // (used entity, activator)
// Stores the pair in call order, which lets tests check both who was used and in what sequence.
void RecordUse(Edict* self, Edict* /*other*/, Edict* activator) {
    uses.emplace_back(self, activator);
}
// Frees the entity in the middle of its own use call, to test that the caller copes with it.
void FreeSelfOnUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    ED_Free(self);
}

// Every test starts with a spawned world and builds its own entities with Make, then calls a
// utility and checks the entities, the recorded calls and the fake engine's logs. The recorders
// write to lists outside the fixture, so these have to be cleared before use.
class UtilsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        uses.clear();
        SpawnWorld();
    }
    // Takes a slot through the real allocator, so entities made in a row get rising indices, which
    // the order-dependent tests rely on. Without a targetname the entity cannot be found by name.
    Edict* Make(const char* classname, const char* targetname = nullptr) {
        Edict* e = ED_Alloc();
        e->classname = classname;
        e->targetname = targetname;
        return e;
    }
};

// ---------------------------------------------------------------------------
// Allocation.

struct ReuseCase {
    float freed_at;
    float now;
    bool reused;
};

class AllocReuseTest : public UtilsTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(AllocReuseTest, FreedSlotIsReusedEarlyInTheLevelOrAfterHalfASecond) {
    const ReuseCase& c = GetParam();
    // Set before the free, because ED_Free stamps the slot with the current level time.
    level.time = c.freed_at;
    Edict* e = Make("scratch");
    const int slot = G_EntityNumber(e);
    // Read while the entity is still in use, so it is also the index a newly appended slot would
    // get.
    const int before = exports->num_edicts;
    ED_Free(e);
    level.time = c.now;
    Edict* again = ED_Alloc();
    if (c.reused) {
        EXPECT_EQ(G_EntityNumber(again), slot);
        EXPECT_EQ(exports->num_edicts, before);
    } else {
        EXPECT_EQ(G_EntityNumber(again), before);
        EXPECT_EQ(exports->num_edicts, before + 1);
    }
    // A reused slot has to come back with the same defaults as a new one; nothing of "scratch" may
    // remain.
    EXPECT_STREQ(again->classname, "noclass");
    EXPECT_EQ(again->nav_node, -1);
    EXPECT_EQ(again->gravity_scale, 1.0f);
    EXPECT_EQ(again->s.number, G_EntityNumber(again));
}

// Slots freed at 1.0 or 1.9 are reusable at once, as 1.0 to 1.1 shows with a wait of only 0.1 s.
// Later in the level the wait must exceed half a second: 4.5 to 5.0 is exactly 0.5 and is not
// enough, while 4.4 to 5.0 is.
INSTANTIATE_TEST_SUITE_P(Reuse, AllocReuseTest,
                         ::testing::Values(ReuseCase{1.0f, 1.1f, true}, ReuseCase{1.9f, 5.0f, true},
                                           ReuseCase{4.8f, 5.0f, false}, ReuseCase{4.5f, 5.0f, false},
                                           ReuseCase{4.4f, 5.0f, true}));

TEST_F(UtilsTest, FullArrayEndsTheLevel) {
    try {
        // More rounds than the array can hold, so the loop must end through the error and not by
        // running out.
        for (int i = 0; i < MAX_EDICTS + 1; ++i) {
            ED_Alloc();
        }
        FAIL() << "the array never filled";
    } catch (const GameErrorRaised& e) {
        EXPECT_STREQ(e.what(), "ED_Alloc: no free edicts");
    }
    // The count stops at the limit; the failed call does not raise it.
    EXPECT_EQ(exports->num_edicts, game.maxentities);
}

TEST_F(UtilsTest, ReservedSlotsAreOnlyUnlinked) {
    // The last reserved slot: the world is 0, then come the players, then the body queue.
    Edict* corpse = Ent(game.maxclients + BODY_QUEUE_SIZE);
    Edict* player = Ent(1);
    player->in_use = 1;
    player->classname = "player";
    ED_Free(corpse);
    ED_Free(player);
    EXPECT_TRUE(corpse->in_use);
    EXPECT_STREQ(corpse->classname, "bodyque");
    EXPECT_TRUE(player->in_use);
    EXPECT_STREQ(player->classname, "player");
    // Both calls still unlink the entity from the world, even though its slot is kept.
    ASSERT_EQ(Fake().unlinks.size(), 2u);
    EXPECT_EQ(Fake().unlinks[0], corpse);

    // One past the body queue, the first slot that is freed in full.
    Edict* first_free = Ent(game.maxclients + BODY_QUEUE_SIZE + 1);
    level.time = 3.0f;
    ED_Free(first_free);
    EXPECT_FALSE(first_free->in_use);
    EXPECT_STREQ(first_free->classname, "freed");
    EXPECT_EQ(first_free->free_time, 3.0f);
}

TEST_F(UtilsTest, FreeingClearsOnlyARealCharacterSlot) {
    Edict* player = Ent(1);
    // The player holds character slot 0, which entities with an index of 0 must not disturb.
    level.characters[0] = player;
    Edict* a = Make("a");
    level.characters[5] = a;
    a->character_index = 5;
    Edict* b = Make("b");
    // Zero means no character slot here, so freeing b must leave entry 0 to the player.
    b->character_index = 0;
    Edict* c = Make("c");
    c->character_index = 99999;   // from a map key: out of range
    ED_Free(a);
    ED_Free(b);
    ED_Free(c);
    EXPECT_EQ(level.characters[5], nullptr);
    EXPECT_EQ(level.characters[0], player);
}

// ---------------------------------------------------------------------------
// Searches.

TEST_F(UtilsTest, FindByFieldIgnoresCaseAndContinuesAfterFrom) {
    Edict* a = Make("x", "Door");
    Make("x", "other");
    Edict* c = Make("x", "DOOR");
    // Matches by name but is not in use, so the search has to pass over it.
    Edict* d = Make("x", "door");
    d->in_use = 0;
    EXPECT_EQ(G_FindByField(nullptr, &Edict::targetname, "door"), a);
    // Passing the last result as the start continues behind it; null begins at the start of the
    // array and a null result ends the search.
    EXPECT_EQ(G_FindByField(a, &Edict::targetname, "door"), c);
    EXPECT_EQ(G_FindByField(c, &Edict::targetname, "door"), nullptr);
}

TEST_F(UtilsTest, FindInRadiusUsesTheBoxCentreOfSolidEntities) {
    Edict* near = Make("near");
    near->solid = SOLID_BBOX;
    near->s.origin = {100, 0, 0};
    near->mins = {-10, -10, -10};
    near->maxs = {10, 10, 30};   // centre at z = 10
    Edict* not_solid = Make("ghost");
    not_solid->s.origin = {0, 0, 0};
    // The box centre is (-10 + 30) / 2 = 10 above the origin, so the distance is exactly 10. The
    // radius is inclusive: 10.0 finds the entity and 9.9 does not.
    EXPECT_EQ(G_FindInRadius(nullptr, {100, 0, 0}, 10.0f), near);
    EXPECT_EQ(G_FindInRadius(nullptr, {100, 0, 0}, 9.9f), nullptr);
}

TEST_F(UtilsTest, PickTargetChoosesAmongTheFirstEightOnly) {
    std::vector<Edict*> matches;
    for (int i = 0; i < 12; ++i) {
        matches.push_back(Make("x", "spot"));
    }
    std::set<Edict*> picked;
    // Fixed seeds make the random picks the same on every run, and there are enough of them for
    // each candidate to turn up.
    for (uint32_t seed = 1; seed < 400; ++seed) {
        Com_SeedRandom(seed);
        picked.insert(G_PickTarget("spot"));
    }
    // Equality checks both directions: each of the first eight was picked at least once, and none
    // of the last four ever was.
    EXPECT_EQ(picked, std::set<Edict*>(matches.begin(), matches.begin() + 8));
}

TEST_F(UtilsTest, PickTargetReportsMissingNames) {
    // A null name and an unknown name both give null, but each prints its own message, so a map
    // fault can be told apart.
    EXPECT_EQ(G_PickTarget(nullptr), nullptr);
    EXPECT_TRUE(Fake().Printed("G_PickTarget called with NULL targetname\n"));
    EXPECT_EQ(G_PickTarget("nowhere"), nullptr);
    EXPECT_TRUE(Fake().Printed("G_PickTarget: target nowhere not found\n"));
}

// ---------------------------------------------------------------------------
// Firing targets.

TEST_F(UtilsTest, TargetsAreUsedInIndexOrderSkippingTheFiringEntity) {
    // Its own targetname equals its target, so only the rule against using itself keeps it out of
    // the results.
    Edict* trigger = Make("trigger_relay", "t");
    trigger->target = "t";
    trigger->use = RecordUse;
    // The capital T shows that target names are matched without regard to case.
    Edict* a = Make("a", "T");
    a->use = RecordUse;
    Edict* b = Make("b", "t");
    b->use = RecordUse;
    Edict* activator = Make("activator");
    G_FireTargets(trigger, activator);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0], std::make_pair(a, activator));
    EXPECT_EQ(uses[1], std::make_pair(b, activator));
}

TEST_F(UtilsTest, DelayedFiringGoesThroughADelayedUseEntity) {
    Edict* trigger = Make("trigger_relay");
    trigger->target = "t";
    trigger->killtarget = "k";
    trigger->message = "hello";
    trigger->delay = 1.5f;
    trigger->activate_flags = ACTIVATE_AND_OPEN;
    Edict* t = Make("x", "t");
    t->use = RecordUse;
    Edict* player = Ent(1);
    player->in_use = 1;

    level.time = 1.0f;
    // Frame 10 agrees with 1.0 s at a tenth of a second per frame; the frame counts below depend
    // on the two being in step.
    level.framenum = 10;
    G_FireTargets(trigger, player);
    EXPECT_TRUE(uses.empty());
    Edict* delayed = FindClass("DelayedUse");
    ASSERT_NE(delayed, nullptr);
    // Current time plus delay: 1.0 + 1.5 = 2.5.
    EXPECT_FLOAT_EQ(delayed->next_think, 2.5f);
    // The new entity carries everything needed to fire later, so the result does not depend on the
    // trigger still being there.
    EXPECT_EQ(delayed->activator, player);
    EXPECT_STREQ(delayed->target, "t");
    EXPECT_STREQ(delayed->killtarget, "k");
    EXPECT_STREQ(delayed->message, "hello");
    EXPECT_EQ(delayed->activate_flags, ACTIVATE_AND_OPEN);

    RunFrames(14);   // up to 2.4 s
    EXPECT_TRUE(uses.empty());
    RunFrames(1);    // 2.5 s
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].second, player);
    // The helper entity removes itself once it has fired, so it cannot fire twice.
    EXPECT_EQ(FindClass("DelayedUse"), nullptr);
    ASSERT_EQ(Fake().center_prints.size(), 1u);
    EXPECT_EQ(Fake().center_prints[0].second, "hello");
}

TEST_F(UtilsTest, DelayWithoutActivatorIsReported) {
    Edict* trigger = Make("trigger_relay");
    trigger->delay = 1.0f;
    G_FireTargets(trigger, nullptr);
    EXPECT_TRUE(Fake().Printed("Think_Delay with no activator\n"));
    // The missing activator is only reported; the delayed entity is still made.
    EXPECT_NE(FindClass("DelayedUse"), nullptr);
}

TEST_F(UtilsTest, MessageGoesToPlayersNotCharacters) {
    Edict* trigger = Make("trigger_once");
    trigger->message = "Find the key";
    trigger->noise_sound = 7;
    Edict* character = Make("cast_thug");
    // This flag is what marks the activator as a character, for whom both the text and the sound
    // are held back.
    character->server_flags |= SERVER_FLAG_CHARACTER;
    Edict* player = Ent(1);
    player->in_use = 1;

    G_FireTargets(trigger, character);
    EXPECT_TRUE(Fake().center_prints.empty());
    EXPECT_TRUE(Fake().sounds.empty());

    G_FireTargets(trigger, player);
    ASSERT_EQ(Fake().center_prints.size(), 1u);
    EXPECT_EQ(Fake().center_prints[0], std::make_pair(player, std::string("Find the key")));
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].index, 7);

    G_FireTargets(trigger, nullptr);   // no activator: nobody to show it to
    // The count is still 1 from the player's call, so nothing was added.
    EXPECT_EQ(Fake().center_prints.size(), 1u);
}

TEST_F(UtilsTest, KillTargetsAreFreedByTargetnameAndTarget2) {
    Edict* trigger = Make("trigger_relay");
    trigger->killtarget = "gone";
    Edict* a = Make("a", "gone");
    Edict* b = Make("b");
    // Killtargets look at target2 as well as targetname, again ignoring case.
    b->target2 = "GONE";
    Edict* keep = Make("keep", "stay");
    G_FireTargets(trigger, nullptr);
    EXPECT_FALSE(a->in_use);
    EXPECT_FALSE(b->in_use);
    EXPECT_TRUE(keep->in_use);
    EXPECT_TRUE(trigger->in_use);
}

TEST_F(UtilsTest, KillTargetNamingItselfStopsAfterFreeingItself) {
    Edict* trigger = Make("trigger_relay", "self");
    // Killtargets are handled before targets, so the trigger is gone by the time its target would
    // be used. The firing then has to stop, since the fields of a freed entity no longer describe
    // it.
    trigger->killtarget = "self";
    trigger->target = "t";
    Edict* t = Make("x", "t");
    t->use = RecordUse;
    G_FireTargets(trigger, nullptr);
    EXPECT_FALSE(trigger->in_use);
    EXPECT_TRUE(Fake().Printed("entity was removed while using killtargets\n"));
    EXPECT_TRUE(uses.empty());
}

TEST_F(UtilsTest, FiringStopsWhenATargetRemovesTheFiringEntity) {
    Edict* trigger = Make("trigger_relay", "me");
    trigger->target = "t";
    Edict* first = Make("x", "t");
    // The firing entity is passed as other, so this frees the trigger while its targets are being
    // walked.
    first->use = [](Edict*, Edict* other, Edict*) { ED_Free(other); };
    Edict* second = Make("x", "t");
    // It also matches the target name, but must not be used once the trigger is gone.
    second->use = RecordUse;
    G_FireTargets(trigger, nullptr);
    EXPECT_TRUE(uses.empty());
}

TEST_F(UtilsTest, DoorsDoNotUseAreaPortalsAndGainTheOpenBit) {
    Edict* door = Make("func_door");
    door->target = "p";
    Edict* portal = Make("func_areaportal", "p");
    portal->use = RecordUse;
    // Written in capitals to show that class names are compared without regard to case.
    Edict* inner_door = Make("FUNC_DOOR_ROTATING", "p");
    inner_door->use = RecordUse;
    G_FireTargets(door, nullptr);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].first, inner_door);
    // A door fired by another door gets the open bit even though the firing door does not carry
    // it.
    EXPECT_TRUE(inner_door->activate_flags & ACTIVATE_AND_OPEN);
    EXPECT_FALSE(portal->activate_flags & ACTIVATE_AND_OPEN);

    uses.clear();
    Edict* button = Make("func_button");
    button->target = "p";
    G_FireTargets(button, nullptr);
    // The exception for area portals applies to doors alone; a button uses both.
    EXPECT_EQ(uses.size(), 2u);   // the portal and the door
    EXPECT_FALSE(portal->activate_flags & ACTIVATE_AND_OPEN);

    // Set on the firing entity, the bit is passed on to whatever it uses, portals included.
    button->activate_flags = ACTIVATE_AND_OPEN;
    G_FireTargets(button, nullptr);
    EXPECT_TRUE(portal->activate_flags & ACTIVATE_AND_OPEN);
}

TEST_F(UtilsTest, TargetFreedByItsOwnUseIsSafe) {
    Edict* trigger = Make("trigger_relay");
    trigger->target = "t";
    Edict* t = Make("x", "t");
    // The slot is freed during the call, so the walk must continue to the next target without
    // relying on the entity it has just used.
    t->use = FreeSelfOnUse;
    Edict* after = Make("x", "t");
    after->use = RecordUse;
    G_FireTargets(trigger, nullptr);
    EXPECT_FALSE(t->in_use);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].first, after);
}

// ---------------------------------------------------------------------------
// Touching, telefrag, marks.

std::vector<Edict*> touches;
// Overlap has no point of impact, so both the plane and the surface must arrive as null.
void RecordTouch(Edict* self, Edict* /*other*/, MapPlane* plane, SurfaceInfo* surface) {
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(surface, nullptr);
    touches.push_back(self);
}
// Frees the entity in the next slot, so the caller must have allocated that one directly after
// this one.
void FreeTouchedNext(Edict* self, Edict* /*other*/, MapPlane*, SurfaceInfo*) {
    touches.push_back(self);
    ED_Free(self + 1);
}

TEST_F(UtilsTest, OverlappingTriggersAreTouchedAndFreedOnesSkipped) {
    touches.clear();
    Edict* mover = Make("mover");
    Edict* first = Make("trigger");
    first->touch = FreeTouchedNext;
    Edict* second = Make("trigger");   // freed by the first one's touch
    second->touch = RecordTouch;
    Edict* third = Make("trigger");
    third->touch = RecordTouch;
    // Stands in for the engine's box query: it fills the list and returns the count. The list is
    // made before any touch runs, so second is still in it after being freed and has to be checked
    // for at its turn.
    Fake().entities_in_box = [&](const Vector3&, const Vector3&, Edict** list, int max, int kind) {
        EXPECT_EQ(kind, AREA_TRIGGERS);
        EXPECT_EQ(max, MAX_EDICTS);
        list[0] = first;
        list[1] = second;
        list[2] = third;
        return 3;
    };
    G_TouchOverlappingTriggers(mover);
    EXPECT_EQ(touches, (std::vector<Edict*>{first, third}));

    touches.clear();
    // Two separate reasons to touch nothing: a character with no health left, and then a prop,
    // whose health of 100 does not help it.
    mover->server_flags = SERVER_FLAG_CHARACTER;
    mover->health = 0;
    G_TouchOverlappingTriggers(mover);   // the dead touch nothing
    mover->server_flags = SERVER_FLAG_PROP;
    mover->health = 100;
    G_TouchOverlappingTriggers(mover);   // nor do props
    EXPECT_TRUE(touches.empty());
}

// Makes the victim nonsolid on death, which is what clears the way in the trace below.
void DieAndLie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    self->solid = SOLID_NOT;
}

TEST_F(UtilsTest, TelefragClearsDamageableBlockersOnly) {
    Edict* arriving = Make("player");
    Edict* victim = Make("victim");
    victim->solid = SOLID_BBOX;
    victim->damage_mode = 1;
    victim->health = 100;
    victim->die = DieAndLie;
    Fake().trace = [&](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        EXPECT_EQ(mask, 0x2010003);
        TraceResult tr{};
        tr.fraction = 1.0f;
        tr.end = end;
        // The victim blocks only while solid. Once its die callback has run the trace finds
        // nothing, and the box counts as clear.
        tr.entity = victim->solid != SOLID_NOT ? victim : nullptr;
        return tr;
    };
    EXPECT_TRUE(G_TelefragBox(arriving));
    EXPECT_LE(victim->health, 0);

    // Solid again but not damageable, so the call cannot remove it and must report failure.
    victim->solid = SOLID_BBOX;
    victim->damage_mode = 0;   // cannot be hurt: stays in the way
    EXPECT_FALSE(G_TelefragBox(arriving));
}

// Decides by the start point alone: beyond air_x the trace runs its full length and hits nothing,
// otherwise it stops halfway on the world entity.
TraceResult HitWorldUnlessAir(const Vector3& start, const Vector3& end, float air_x) {
    TraceResult tr{};
    tr.end = end;
    if (start[0] > air_x) {
        tr.fraction = 1.0f;   // this corner hangs over an edge
    } else {
        tr.fraction = 0.5f;
        tr.entity = g_edicts;
    }
    return tr;
}

TEST_F(UtilsTest, SurfaceMarkNeedsAllFourCornersOnTheWorld) {
    // Far beyond any corner of a 16 by 16 mark, so at first all four traces hit the world.
    float air_x = 1000.0f;
    int traces = 0;
    Fake().trace = [&](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        EXPECT_EQ(mask, CONTENTS_SOLID);
        ++traces;
        return HitWorldUnlessAir(start, end, air_x);
    };
    const Vector3 floor_point = {0, 0, 0};
    const Vector3 up = {0, 0, 1};

    EXPECT_TRUE(G_SpawnSurfaceMark(0, 16, 16, g_edicts, floor_point, up));
    // One trace per corner.
    EXPECT_EQ(traces, 4);
    ASSERT_EQ(Fake().multicasts.size(), 1u);
    const FakeMulticast& m = Fake().multicasts[0];
    EXPECT_EQ(m.kind, MC_ALL);
    ASSERT_GE(m.writes.size(), 6u);
    EXPECT_EQ(m.writes[0], "b 4");
    EXPECT_EQ(m.writes[1], "b 43");
    EXPECT_EQ(m.writes[3], "b 16");

    air_x = 5.0f;   // the +x corners hang in the air
    traces = 0;
    EXPECT_FALSE(G_SpawnSurfaceMark(0, 16, 16, g_edicts, floor_point, up));
    // The count is unchanged, so a refused mark sends nothing to the clients.
    EXPECT_EQ(Fake().multicasts.size(), 1u);

    traces = 0;
    // Marks skip the corner traces for this kind, and also when a side is too small, so air_x no
    // longer matters.
    EXPECT_TRUE(G_SpawnSurfaceMark(2, 16, 16, g_edicts, floor_point, up));   // kind 2: no corner tests
    EXPECT_TRUE(G_SpawnSurfaceMark(0, 2, 16, g_edicts, floor_point, up));    // too small to test
    EXPECT_EQ(traces, 0);

    Edict* crate = Make("crate");
    EXPECT_FALSE(G_SpawnSurfaceMark(2, 16, 16, crate, floor_point, up));      // world only
    // The same crate that the world-only call refused is accepted by the entity version.
    EXPECT_TRUE(G_SpawnEntitySurfaceMark(2, 16, 16, crate, floor_point, up));
}

TEST_F(UtilsTest, SurfaceMarkGoesToTheVisibleSetInDeathmatch) {
    Restart({{"deathmatch", "1"}});
    // The restart dropped the spawned world, and the mark needs entity 0 as its surface.
    SpawnWorld();
    EXPECT_TRUE(G_SpawnSurfaceMark(2, 8, 8, g_edicts, {0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(Fake().multicasts.back().kind, MC_VISIBLE);
}

// ---------------------------------------------------------------------------
// Vectors.

struct YawCase {
    Vector3 dir;
    float yaw;
};

// Derives from the plain test class, since the function needs no running game.
class VectorToYawTest : public ::testing::TestWithParam<YawCase> {};

TEST_P(VectorToYawTest, WholeDegreesFromZeroTo359) {
    EXPECT_EQ(G_VectorToYaw(GetParam().dir), GetParam().yaw);
}

// Negative angles are brought into range by adding 360, so -90 becomes 270. For (-1, -0.01) the
// angle is about -179.43; dropping the fraction gives -179 and so 181, where rounding down would
// give 180. A direction with no horizontal part gives 0.
INSTANTIATE_TEST_SUITE_P(Yaws, VectorToYawTest,
                         ::testing::Values(YawCase{{0, 0, 1}, 0}, YawCase{{0, -1, 0}, 270}, YawCase{{-1, -0.01f, 0}, 181},
                                           YawCase{{1, 0, 0}, 0}, YawCase{{0, 1, 0}, 90}, YawCase{{1, 1, 0}, 45},
                                           YawCase{{-1, 0, 0}, 180}));

TEST(VectorTest, VectorToStringTruncatesTowardZero) {
    // -1.9 becomes -1; rounding down would print -2.
    EXPECT_STREQ(G_VectorToString({1.9f, -1.9f, 0.0f}), "(1 -1 0)");
}

TEST(VectorTest, RotatingResultsStayValidForEightCalls) {
    const char* texts[8];
    for (int i = 0; i < 8; ++i) {
        // Keeps the returned pointers without copying the text, so a buffer reused too early would
        // show up in the next loop.
        texts[i] = G_VectorToString({static_cast<float>(i), 0, 0});
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(std::string(texts[i]), "(" + std::to_string(i) + " 0 0)");
    }
    G_VectorToString({99, 0, 0});
    // A caller that needs the text for longer than eight calls must copy it.
    EXPECT_STREQ(texts[0], "(99 0 0)");   // the ninth call reuses the first buffer
}

TEST(VectorTest, AnglesToMoveDirHasUpAndDownAndClearsTheAngles) {
    // The yaws -1 and -2 are special values for straight up and straight down, not real angles.
    Vector3 angles = {0, -1, 0};
    Vector3 dir{};
    G_AnglesToMoveDir(angles, dir);
    EXPECT_EQ(dir, (Vector3{0, 0, 1}));
    // The angles are cleared in place, so the caller's own vector changes and a second call with
    // it would give a different direction.
    EXPECT_EQ(angles, (Vector3{0, 0, 0}));
    angles = {0, -2, 0};
    G_AnglesToMoveDir(angles, dir);
    EXPECT_EQ(dir, (Vector3{0, 0, -1}));
    angles = {0, 90, 0};
    G_AnglesToMoveDir(angles, dir);
    // Compared with a tolerance because the cosine of 90 degrees is not exactly zero in floating
    // point.
    EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(dir[1], 1.0f, 1e-6f);
    EXPECT_EQ(angles, (Vector3{0, 0, 0}));
}

TEST(VectorTest, ProjectOffsetAddsHeightToZAlone) {
    // The offset is forward, right and up. Forward 2 along y gives 22, right 3 along x gives 13,
    // and 4 is added straight to z for 34, whatever way the other two vectors point.
    const Vector3 r = G_ProjectOffset({10, 20, 30}, {2, 3, 4}, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(r, (Vector3{13, 22, 34}));
}

}  // namespace
