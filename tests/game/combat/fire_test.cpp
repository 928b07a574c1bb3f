// Shots on the range map: the window, the pool, close range, spread,
// impact effects; projectiles (bolts, grenades, rockets), flames and melee.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/combat/combat_local.h"
#include "game/combat/fire.h"
#include "game/combat/fire_lists.h"
#include "game/combat/hit_boxes.h"
#include "shared/temp_entity_payload.h"
#include "support/world_fixture.h"

namespace {

// Held as int because Sent turns a kind into decimal text and matches it against the recorded
// writes.
constexpr int TE_KIND_GUNSHOT = TE_GUNSHOT;
constexpr int TE_KIND_GUNSHOT_DM = TE_GUNSHOT_SPARKS;
constexpr int TE_KIND_RICOCHET = TE_RICOCHET;
constexpr int TE_KIND_SPLASH = TE_SPLASH;
constexpr int TE_KIND_BUBBLES = TE_BUBBLE_TRAIL;
constexpr int TE_KIND_MARK = TE_SURFACE_MARK;
constexpr int TE_KIND_ROCKET = TE_ROCKET_EXPLOSION;

// Common ground for the cases below: call Start, place bodies with Shooter and Target, fire, then
// read the recorded messages through Sent. The record grows until a case clears it, so clear it
// between shots that are to be counted apart.
class FireTest : public WorldTest {
protected:
    // Every temporary entity a case sent is laid out field for field as the
    // client reads its kind.
    void TearDown() override {
        // Looks at what is still recorded when the case ends; messages a case cleared midway are
        // not looked at here.
        for (const FakeMulticast& m : Fake().multicasts) {
            // A write is recorded as text, a type letter, a space and the value. A message opening
            // with "b 4" is a temporary entity; others are passed over.
            if (m.writes.empty() || m.writes[0] != "b 4") continue;
            // substr(2) drops the "b " in front of the number. A message that ends after its first
            // byte gets -1 and so fails the range check below.
            const int kind = m.writes.size() > 1 ? std::stoi(m.writes[1].substr(2)) : -1;
            if (kind < 0 || kind >= TENT_KINDS || !TENT_PAYLOAD[size_t(kind)]) {
                ADD_FAILURE() << "no temporary entity of kind " << kind;
                continue;
            }
            // Strings together the type letters after the two leading bytes: writes of "b 4", "b
            // 3", "b 2", "p 1 2 3" would give "bp". Only the layout is compared, not the values.
            std::string sent;
            for (size_t i = 2; i < m.writes.size(); ++i) sent += m.writes[i][0];
            EXPECT_EQ(sent, TENT_PAYLOAD[size_t(kind)]) << "kind " << kind;
        }
        WorldTest::TearDown();
    }

    void Start(const CvarList& vars = {}) {
        Restart(vars);
        LoadGameMap("range");
        // Drops whatever loading the map sent, so a case counts its own messages only.
        Fake().multicasts.clear();
    }

    // The box reaches 16 units to each side of the origin, 24 below and 32 above. Shots start from
    // the origin, so distances in the cases are counted from there and not from the box's face.
    Edict* Shooter(const Vector3& origin) {
        Edict* e = SpawnBox(origin, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_STEP);
        e->classname = "shooter";
        return e;
    }

    // The same box as Shooter's, so its near face lies 16 units before its origin. No model parts
    // are set, which the cases on damage skins and unlocated hits build on.
    Edict* Target(const Vector3& origin, int health = 100) {
        Edict* e = SpawnBox(origin, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_STEP);
        e->classname = "target";
        e->damage_mode = 1;
        e->health = health;
        e->mass = 200;
        return e;
    }

    // Temporary entities of one kind sent since the last clear.
    static std::vector<FakeMulticast> Sent(int kind) {
        std::vector<FakeMulticast> out;
        for (const FakeMulticast& m : Fake().multicasts) {
            // Matches on text, so the kind has to be written just as the fake records it, as in "b
            // 3".
            if (m.writes.size() > 1 && m.writes[0] == "b 4" && m.writes[1] == "b " + std::to_string(kind)) {
                out.push_back(m);
            }
        }
        return out;
    }
};

// ---------------------------------------------------------------------------
// Bullets.

// A damage skin asked for on a part the model lacks is a developer's line:
// without `developer` nothing is printed, however often it happens.
TEST_F(FireTest, AMissingDamageSkinPartIsNamedOnlyToADeveloper) {
    for (const char* developer : {"0", "1"}) {
        SCOPED_TRACE(developer);
        // The value is handed over at the restart, so each turn begins with a fresh world and an
        // empty print record.
        Restart({{"developer", developer}});
        LoadGameMap("range");
        Edict* target = Target({0, 0, 64});
        // Target has no model parts, so each of the fifty calls asks for a skin on a part that is
        // missing.
        for (int i = 0; i < 50; ++i) {
            Fire_RandomDamageSkin(target);
        }
        EXPECT_EQ(Fake().Printed("invalid request\n"), developer[0] == '1') << Fake().DevText();
    }
}

TEST_F(FireTest, AboutNineteenOfTwentyBulletsPassTheWindow) {
    Start();
    Edict* shooter = Shooter({0, -384, 64});
    constexpr int SHOTS = 10000;
    int passed = 0;
    int stopped = 0;
    for (int i = 0; i < SHOTS; ++i) {
        // Cleared before each shot, or Sent would count the impacts of earlier shots again.
        Fake().multicasts.clear();
        Fire_Bullet(shooter, shooter->s.origin, {1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
        // A shot may end in either kind of impact, so both are added up; where it ended is told by
        // x alone, beyond 1000 meaning it went through the window.
        for (const int kind : {TE_KIND_GUNSHOT, TE_KIND_RICOCHET}) {
            for (const FakeMulticast& m : Sent(kind)) {
                (m.origin[0] > 1000 ? passed : stopped)++;
            }
        }
    }
    // Holds that a shot leaves one impact on average, neither lost in the glass nor shown on both
    // sides of it; without this the shares below would mean little.
    EXPECT_EQ(passed + stopped, SHOTS);
    // The outcome is random, so a band is accepted: 9500 to 9700 of the 10000 shots.
    EXPECT_GE(passed, SHOTS * 95 / 100);
    EXPECT_LE(passed, SHOTS * 97 / 100);
}

TEST_F(FireTest, ShotIntoThePoolSplashesOnceBendsAndLeavesBubbles) {
    Start();
    Edict* shooter = Shooter({520, 256, 100});
    // Not of unit length. From z 100 the surface at z -8 is 108 down, and 120 along x from 520
    // gives 640. The spread moves the real point, so the checks below start from the splash's own
    // origin.
    const Vector3 aim = {120, 0, -108};   // enters the water near x 640
    Fire_Bullet(shooter, shooter->s.origin, aim, 10, 0, 300, 500, MOD_TOMMYGUN);
    const auto splashes = Sent(TE_KIND_SPLASH);
    ASSERT_EQ(splashes.size(), 1u);
    const Vector3 water_point = splashes[0].origin;
    EXPECT_NEAR(water_point[2], -8, 0.1);
    EXPECT_EQ(splashes[0].writes.back(), "b 2");   // water colour
    const auto bubbles = Sent(TE_KIND_BUBBLES);
    ASSERT_EQ(bubbles.size(), 1u);
    // The trail runs from the surface down toward the pool's bottom.
    EXPECT_EQ(bubbles[0].writes[2], splashes[0].writes[3]);
    int bx = 0;
    int by = 0;
    int bz = 0;
    // Positions are recorded as whole numbers, "p x y z". All three must be read, or the checks
    // below would run on the zeros set above.
    ASSERT_EQ(std::sscanf(bubbles[0].writes[3].c_str(), "p %d %d %d", &bx, &by, &bz), 3);
    EXPECT_LT(bz, -100);
    // Ripples are laid on the surface (marks of kind 2).
    int ripples = 0;
    for (const FakeMulticast& m : Sent(TE_KIND_MARK)) {
        ripples += m.writes[2] == "b 2";
    }
    EXPECT_EQ(ripples, 3);
    // Under water the path was bent: the bubbles end off the line it came in on.
    Vector3 in = {water_point[0] - shooter->s.origin[0], water_point[1] - shooter->s.origin[1],
                  water_point[2] - shooter->s.origin[2]};
    // Must be of unit length for the cross product below to come out as a distance.
    Vec_Normalize(in);
    const Vector3 off = {bx - water_point[0], by - water_point[1], bz - water_point[2]};
    Vector3 across;
    Vec_Cross(off, in, across);
    // The length of this cross product is the bubble end's distance from the incoming line.
    // Dropping the fractions of three coordinates shifts a point by less than 1.74 units, so more
    // than 2 can't come from rounding alone.
    EXPECT_GT(Vec_Length(across), 2.0f);
}

TEST_F(FireTest, RipplesAtMostEveryThreeQuartersOfASecond) {
    Start();
    Edict* shooter = Shooter({640, 256, 100});
    // Fires straight down into the pool and counts the marks of kind 2 from that one shot. The
    // time stamp behind the limit outlives the call, so the order of the calls below matters.
    const auto ripples_after_shot = [&] {
        Fake().multicasts.clear();
        Fire_Bullet(shooter, shooter->s.origin, {0, 0, -1}, 10, 0, 0, 0, MOD_TOMMYGUN);
        int n = 0;
        for (const FakeMulticast& m : Sent(TE_KIND_MARK)) {
            n += m.writes[2] == "b 2";
        }
        return n;
    };
    level.time = 5.0f;
    EXPECT_EQ(ripples_after_shot(), 3);
    level.time = 5.5f;
    EXPECT_EQ(ripples_after_shot(), 0);
    // Only 0.3 s after the refused shot but 0.8 s after the last ripples: a refused shot must not
    // start the wait anew.
    level.time = 5.8f;
    EXPECT_EQ(ripples_after_shot(), 3);
    level.time = 1.0f;   // a new level: the old stamp lies ahead
    EXPECT_EQ(ripples_after_shot(), 3);
}

struct RangeCase {
    float face;   // distance of the target's face from the shooter
    int loss;
};

class CloseRangeTest : public FireTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CloseRangeTest, DoubleDamageCloserThanSixtyFourUnits) {
    Start();
    Edict* shooter = Shooter({0, 256, 64});
    // The target's origin lies 16 units behind its face, so a face at 63.5 puts the origin at x
    // 79.5.
    Edict* target = Target({GetParam().face + 16, 256, 64});
    Fire_Bullet(shooter, shooter->s.origin, {1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
    EXPECT_EQ(100 - target->health, GetParam().loss);
}

// 63.5 and 64.5 sit on either side of the limit: the 10 points become 20 below it and stay 10
// above. The case at 200 shows that the damage does not fall off with distance there.
INSTANTIATE_TEST_SUITE_P(Faces, CloseRangeTest,
                         ::testing::Values(RangeCase{63.5f, 20}, RangeCase{64.5f, 10}, RangeCase{200, 10}));

TEST_F(FireTest, DeathmatchPistolShotsHaveNoSpreadButPelletsDo) {
    Start({{"deathmatch", "1"}});
    Edict* shooter = Shooter({0, 256, 64});
    std::vector<Vector3> hits;
    for (int cause : {MOD_PISTOL, MOD_PISTOL, MOD_SILENCED_PISTOL}) {
        Fake().multicasts.clear();
        // The spread arguments, 300 and 500, are not zero, so equal impact points below show that
        // the cause switches the spread off.
        Fire_Bullet(shooter, shooter->s.origin, {1, 0, 0}, 10, 0, 300, 500, cause);
        const auto impacts = Sent(TE_KIND_GUNSHOT_DM);
        ASSERT_EQ(impacts.size(), 1u);
        hits.push_back(impacts[0].origin);
    }
    // Compared exactly, with no tolerance: any random offset, however small, would part the
    // points.
    EXPECT_EQ(hits[0], hits[1]);
    EXPECT_EQ(hits[0], hits[2]);

    Fake().multicasts.clear();
    Fire_Pellets(shooter, shooter->s.origin, {1, 0, 0}, 8, 0, 500, 500, 6, MOD_SHOTGUN);
    const auto pellets = Sent(TE_KIND_GUNSHOT_DM);
    ASSERT_EQ(pellets.size(), 6u);
    // Counts a pellet as distinct if no earlier one struck the same point, so six pellets in one
    // hole would give 1.
    int distinct = 0;
    for (size_t i = 0; i < pellets.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j) {
            seen = seen || pellets[j].origin == pellets[i].origin;
        }
        distinct += !seen;
    }
    EXPECT_EQ(distinct, 6);
}

struct WindowCase {
    float second_time;
    size_t effects;
};

class ImpactWindowTest : public FireTest, public ::testing::WithParamInterface<WindowCase> {};

// The record is not cleared between the two shots, so the number found is the total: 1 if the
// second was held back, 2 if both showed.
TEST_P(ImpactWindowTest, CloseImpactsShowOncePerTenthOfASecond) {
    Start();
    Edict* shooter = Shooter({-40, 256, 64});   // 24 units from the west wall
    level.time = 10.0f;
    Fire_Bullet(shooter, shooter->s.origin, {-1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
    level.time = GetParam().second_time;
    Fire_Bullet(shooter, shooter->s.origin, {-1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
    EXPECT_EQ(Sent(TE_KIND_GUNSHOT).size(), GetParam().effects);
}

// At 10.0 no time has passed and the second impact is dropped; at 10.2 the tenth of a second is
// over. At 1.0 the stamp of 10.0 lies ahead of the clock and must count as run out, or impacts
// would stay hidden for nine seconds.
INSTANTIATE_TEST_SUITE_P(Times, ImpactWindowTest,
                         ::testing::Values(WindowCase{10.0f, 1}, WindowCase{10.2f, 2},
                                           WindowCase{1.0f, 2}));   // a later level's clock

TEST_F(FireTest, PropsSoundAsTheirMaterialNotTheirSurface) {
    struct Case {
        int hitsurface;
        size_t ricochets;
        bool wood_sound;
    };
    // One value asks for the wood sound, one for a ricochet, and a prop with no value set gives
    // neither.
    for (const Case& c : {Case{0x8000000, 0, true}, Case{0x800000, 1, false}, Case{0, 0, false}}) {
        // Restarts for each case, so the prop of the case before isn't standing in the line of
        // fire.
        Start();
        Edict* prop = SpawnBox({600, -200, 64}, {-16, -16, -16}, {16, 16, 16}, MOVETYPE_NONE);
        prop->classname = "prop";
        prop->server_flags |= SERVER_FLAG_PROP;
        prop->hitsurface = c.hitsurface;
        Edict* shooter = Shooter({300, -200, 64});
        Fake().sounds.clear();
        Fire_Bullet(shooter, shooter->s.origin, {1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
        EXPECT_EQ(Sent(TE_KIND_RICOCHET).size(), c.ricochets) << c.hitsurface;
        bool wood = false;
        for (const FakeSound& sound : Fake().sounds) {
            // Sound indexes count from 1 while sound_names counts from 0, hence the minus one.
            wood = wood || Fake().sound_names[static_cast<size_t>(sound.index - 1)].find("bullethit_wood") !=
                               std::string::npos;
        }
        EXPECT_EQ(wood, c.wood_sound) << c.hitsurface;
    }
}

TEST_F(FireTest, MetalRicochetsWoodSoundsSkyShowsNothing) {
    Start();
    Edict* shooter = Shooter({900, 0, 64});
    Fire_Bullet(shooter, shooter->s.origin, {1, -1, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);   // metal, south
    EXPECT_EQ(Sent(TE_KIND_RICOCHET).size(), 1u);
    Fake().sounds.clear();
    // Without clearing both records the metal shot's messages and sounds would be counted with the
    // wood shot's.
    Fake().multicasts.clear();
    Fire_Bullet(shooter, shooter->s.origin, {1, 1, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);   // wood, north
    EXPECT_EQ(Sent(TE_KIND_GUNSHOT).size(), 1u);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_NE(Fake().sound_names[static_cast<size_t>(Fake().sounds[0].index - 1)].find("bullethit_wood"),
              std::string::npos);
    Fake().multicasts.clear();
    Edict* under_sky = Shooter({900, -400, 64});
    Fire_Bullet(under_sky, under_sky->s.origin, {0, 0, 1}, 10, 0, 0, 0, MOD_TOMMYGUN);
    // Asks for no message of any kind, not just no impact: a shot into the sky is simply gone.
    EXPECT_TRUE(Fake().multicasts.empty());
}

TEST_F(FireTest, LocatedHitRelinksWhatItMovedOutOfTheWay) {
    Start();
    Edict* player = Ent(1);
    // A client shooter: hits on bodies are located.
    player->client = game.clients;
    player->in_use = 1;
    player->s.origin = {0, 256, 64};
    Edict* front = Target({200, 256, 64});
    Edict* back = Target({300, 256, 64});
    for (Edict* body : {front, back}) {
        // object_bounds stays at zero, so neither body has a box that a located shot could strike.
        body->s.parts[0].model_index = 3;   // segmented, but without object boxes here
    }
    Fire_Bullet(player, player->s.origin, {1, 0, 0}, 10, 0, 0, 0, MOD_TOMMYGUN);
    // The shot went past both bodies' (absent) parts and struck the wall.
    EXPECT_EQ(front->health, 100);
    EXPECT_EQ(back->health, 100);
    // Starts at x 250, between the two: the front body spans 184 to 216, the back one 284 to 316.
    // Had the shot left the back body unlinked, this line would run on to 400 without meeting it.
    const TraceResult tr = g_engine.trace_box({250, 256, 64}, nullptr, nullptr, {400, 256, 64}, nullptr,
                                              CONTENTS_SOLID | CONTENTS_MONSTER);
    EXPECT_EQ(tr.entity, back) << "the body behind is linked again";
}

// ---------------------------------------------------------------------------
// Projectiles.

TEST_F(FireTest, RocketLivesWholeSecondsOfItsSpeedEvenBelowOne) {
    Start();
    Edict* shooter = Shooter({0, 0, 64});
    level.time = 3.0f;
    // The life is 8000 divided by the speed in whole numbers: 8000 / 900 gives 8 and 8000 / 650
    // gives 12. Speeds of zero and below count as 1, which avoids a division by zero and gives
    // 8000.
    for (const auto& [speed, life] : std::vector<std::pair<int, float>>{{900, 8}, {650, 12}, {0, 8000}, {-5, 8000}}) {
        Fire_Rocket(shooter, shooter->s.origin, {1, 0, 0}, 100, speed, 180, 120);
        const Edict* rocket = FindClass("rocket");
        ASSERT_NE(rocket, nullptr);
        EXPECT_FLOAT_EQ(rocket->next_think, 3.0f + life) << speed;
        // Freed so that FindClass finds the next turn's rocket and not this one.
        ED_Free(const_cast<Edict*>(rocket));
    }
}

TEST_F(FireTest, RocketShotDownExplodesOnceAndSetsOffItsNeighbour) {
    Start();
    Edict* shooter = Shooter({0, 0, 64});
    // No frames are run in this case, so both rockets hang where they were launched, 40 units
    // apart, and the whole chain happens inside the one Combat_Damage call.
    Fire_Rocket(shooter, {400, 0, 128}, {1, 0, 0}, 100, 900, 180, 120);
    Edict* first = FindClass("rocket");
    Fire_Rocket(shooter, {440, 0, 128}, {1, 0, 0}, 100, 900, 180, 120);
    // Goes on searching after the first rocket; without that argument it would return the first
    // again.
    Edict* second = FindClass("rocket", first);
    ASSERT_NE(second, nullptr);
    Edict* bystander = Target({400, 80, 128});
    Combat_Damage(first, shooter, shooter, nullptr, first->s.origin, nullptr, 50, 0, 0, MOD_TOMMYGUN);
    // One explosion for each rocket. The blasts reach each other, so a rocket that could still be
    // damaged while exploding would push the count past 2.
    EXPECT_EQ(Sent(TE_KIND_ROCKET).size(), 2u);
    EXPECT_EQ(CountClass("rocket"), 0);
    EXPECT_LT(bystander->health, 100);
}

TEST_F(FireTest, RocketShotDownInFlightExplodesOnce) {
    Start();
    Edict* launcher = Shooter({0, 0, 128});
    Fire_Rocket(launcher, {20, 0, 128}, {1, 0, 0}, 100, 900, 180, 120);
    Edict* rocket = FindClass("rocket");
    ASSERT_NE(rocket, nullptr);
    // Lets it move by itself, so that it is brought down by a blast in flight and not by a direct
    // call as in the case above.
    RunFrames(2);
    ASSERT_TRUE(rocket->in_use);
    ASSERT_GT(rocket->s.origin[0], 150.0f) << "in flight";
    ASSERT_TRUE(Sent(TE_KIND_ROCKET).empty());
    // A grenade beside its path goes off as it passes (a rocket's box has
    // no size: blasts bring it down).
    Edict* thrower = Shooter({0, -300, 64});
    // Speed 0 keeps the grenade beside the path and the fuse of 0.1 sets it off in the next frame.
    // 90 units ahead is what a rocket of speed 900 covers in a tenth of a second.
    Fire_Grenade(thrower, {rocket->s.origin[0] + 90, 60, 128}, {0, 0, 1}, 240, 0, 0.1f, 360);
    RunFrames(1);
    EXPECT_EQ(Sent(56).size(), 1u);
    EXPECT_EQ(Sent(TE_KIND_ROCKET).size(), 1u);
    EXPECT_EQ(CountClass("rocket"), 0);
    // Further frames would bring out a second explosion from a think or touch left pending.
    RunFrames(5);
    EXPECT_EQ(Sent(TE_KIND_ROCKET).size(), 1u) << "it explodes once";
}

TEST_F(FireTest, GrenadeOnTheSkyVanishesAndOnAPlayerExplodes) {
    Start();
    Edict* shooter = Shooter({0, 0, 64});
    Fire_Grenade(shooter, {0, 0, 100}, {1, 0, 0}, 240, 750, 2.0f, 360);
    Edict* grenade = FindClass("grenade");
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->next_think, level.time + 2.0f);
    SurfaceInfo sky{"sky/clouds", SURF_SKY, 0};
    // The touch is called by hand, so the surface is chosen freely and no frame has to run. The
    // sky flag removes the grenade without an explosion.
    grenade->touch(grenade, Ent(0), nullptr, &sky);
    EXPECT_EQ(CountClass("grenade"), 0);
    EXPECT_TRUE(Sent(56).empty());

    Fire_Grenade(shooter, {0, 0, 100}, {1, 0, 0}, 240, 750, 2.0f, 360);
    // Looked up again, since the first grenade was freed and its pointer no longer stands for a
    // live one.
    grenade = FindClass("grenade");
    Edict* hit = Target({40, 0, 100});
    Edict* near = Target({0, 60, 100});
    grenade->touch(grenade, hit, nullptr, nullptr);
    EXPECT_EQ(Sent(56).size(), 1u);
    EXPECT_EQ(hit->health, 100) << "the struck one is left out of the splash";
    EXPECT_LT(near->health, 100);
}

TEST_F(FireTest, BoltHitsCountAsTheCauseItWasFiredWith) {
    Start();
    Edict* shooter = Shooter({0, 0, 64});
    // The braces turn the named causes into int, so the list has one type together with the bare
    // 33. That number shows that a cause is carried through as given.
    for (const int cause : {int{MOD_LASER_BOLT}, int{MOD_LASER_BOLT_SECOND}, 33}) {
        Fire_LaserBolt(shooter, {0, 0, 100}, {1, 0, 0}, 15, 1000, 8, cause);
        Edict* bolt = FindClass("bolt");
        ASSERT_NE(bolt, nullptr);
        Edict* victim = Target({40, 0, 100});
        bolt->touch(bolt, victim, nullptr, nullptr);
        // Just the 15 it was fired with: the doubling that bullets get at close range does not
        // apply to a bolt, though the victim stands this near.
        EXPECT_EQ(victim->health, 85);
        EXPECT_EQ(g_means_of_death, cause);
        EXPECT_EQ(CountClass("bolt"), 0);
        // Makes room for the next turn's victim, which is placed on the same spot.
        ED_Free(victim);
    }
}

TEST_F(FireTest, FlameAtAWallBurnsTheFirerAndOpenFlamesNeverDo) {
    Start();
    Edict* firer = Target({-40, 0, 24});   // the muzzle lands in the west wall
    // Fire_Flame takes the start by reference and moves it to the muzzle, so it is given a copy
    // and not the firer's own origin.
    Vector3 start = firer->s.origin;
    Fire_Flame(firer, start, {-1, 0, 0}, 2, 0, MOD_BURNING);
    // The firer takes the 2 points himself, at once, and no puff is spawned.
    EXPECT_EQ(firer->health, 98);
    EXPECT_EQ(CountClass("flame"), 0);

    Edict* open = Target({400, 0, 24});
    Edict* victim = Target({600, 0, 24});
    start = open->s.origin;
    Fire_Flame(open, start, {1, 0, 0}, 2, 0, MOD_BURNING);
    // The start was raised from the origin's 24 to the muzzle: 24 + 32.5 - 5.5 + 8 = 59.
    EXPECT_EQ(start[2], 24 + 32.5f - 5.5f + 8);
    Edict* puff = FindClass("flame");
    ASSERT_NE(puff, nullptr);
    // Runs the puff's think by hand with the clock moved on 0.1 s a step. Twelve steps make 1.2 s,
    // more than its life, and in_use ends the loop at the step that frees it.
    for (int i = 0; i < 12 && puff->in_use; ++i) {
        level.time += 0.1f;
        Fire_FlameThink(puff);
    }
    EXPECT_EQ(open->health, 100);
    EXPECT_LT(victim->health, 100);
    EXPECT_EQ(CountClass("flame"), 0) << "a puff lives 0.8 s";
}

TEST_F(FireTest, UnderWaterNoFlame) {
    Start();
    Edict* firer = Target({400, 0, 24});
    firer->water_level = 2;
    Vector3 start = firer->s.origin;
    Fire_Flame(firer, start, {1, 0, 0}, 2, 0, MOD_BURNING);
    EXPECT_EQ(CountClass("flame"), 0);
    // The start is untouched as well: the call gives up before it works out the muzzle.
    EXPECT_EQ(start, firer->s.origin);
}

// Wood smoke: each flame source keeps its own mark; a second puff within half
// a second needs to be at least the spacing away from the last.
TEST_F(FireTest, WoodSmokeIsSpacedPerSource) {
    Start();
    SurfaceInfo wood{"wood/planks", 0, 0};
    SurfaceInfo stone{"wall/concrete", 0, 0};
    // One trace serves all steps; only its surface and end point change from step to step.
    TraceResult tr{};
    tr.plane.normal = {1, 0, 0};
    struct Step {
        float time;
        float x;
        SurfaceInfo* surface;
        int mark;   // 0 or 1
        bool smokes;
    };
    // The steps build on each other, so keep their order. The refused puff at x 20 must leave the
    // mark at x 0: at 1.3 the distance is then 40, over the spacing of 32, where a mark moved to
    // 20 would leave only 20 and refuse it.
    const Step steps[] = {
        {1.0f, 0, &stone, 0, false},   // not wood
        {1.0f, 0, &wood, 0, true},
        {1.2f, 20, &wood, 0, false},   // too soon, too near
        {1.2f, 20, &wood, 1, true},    // another source's mark
        {1.3f, 40, &wood, 0, true},    // far enough
        {1.9f, 40, &wood, 0, true},    // half a second later
        {0.5f, 40, &wood, 0, true},    // a new level: the mark is from the future
    };
    // The marks live outside the loop, since they carry the time and place of the last puff from
    // one step to the next.
    std::array<WoodSmokeMark, 2> marks{};
    for (const Step& s : steps) {
        level.time = s.time;
        tr.surface = s.surface;
        tr.end = {s.x, 0, 64};
        Fake().multicasts.clear();
        Fire_WoodSmoke(tr, marks[static_cast<size_t>(s.mark)], 32.0f);
        EXPECT_EQ(Sent(TE_DUST_PUFF).size(), s.smokes ? 1u : 0u) << "at " << s.time << " x " << s.x;
    }
}

// deathmatch is the text given to the cvar, distance runs from the swinger's origin to the
// victim's face, and hit is what the swing returns.
struct ReachCase {
    const char* deathmatch;
    float distance;
    int hit;
};

class CrowbarReachTest : public FireTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(CrowbarReachTest, ReachesFortyEightOrSeventyTwoInDeathmatch) {
    const ReachCase& c = GetParam();
    Start({{"deathmatch", c.deathmatch}});
    Edict* swinger = Shooter({0, 256, 64});
    Edict* victim = Target({c.distance + 16, 256, 64});
    EXPECT_EQ(Fire_MeleeSwingLong(swinger, swinger->s.origin, {1, 0, 0}, 12, 2, MOD_CROWBAR), c.hit);
    // 12 doubled is 24, which leaves 76. The deathmatch hit at 60 is still under 64 and so doubled
    // too.
    EXPECT_EQ(victim->health, c.hit ? 76 : 100);   // closer than 64: doubled
}

// 60 lies between the two reaches, so the same distance misses at 48 and hits at 72; 40 and 80 lie
// inside the shorter and outside the longer.
INSTANTIATE_TEST_SUITE_P(Modes, CrowbarReachTest,
                         ::testing::Values(ReachCase{"0", 40, 1}, ReachCase{"0", 60, 0}, ReachCase{"1", 60, 1},
                                           ReachCase{"1", 80, 0}));

// A blow swung down into the pool splashes once, leaves a bubble trail from
// the surface, and reaches its full 48 units from the water point: a body 30
// units under the surface is struck.
TEST_F(FireTest, ABlowIntoThePoolReachesOnFromTheSurfaceAndLeavesBubbles) {
    Start();
    Edict* swinger = Shooter({640, 256, 16});   // the surface lies 24 below
    // Its top is at -70 + 32 = -38. A swing from z 16 measured straight through would end at -32
    // and miss; measured anew from the surface it ends at -8 - 48 = -56 and strikes.
    Edict* victim = Target({640, 256, -70});    // its top 30 under the surface
    EXPECT_EQ(Fire_MeleeSwing(swinger, swinger->s.origin, {0, 0, -1}, 10, 0, MOD_PIPE), 1);
    EXPECT_LT(victim->health, 100);
    const auto splashes = Sent(TE_KIND_SPLASH);
    ASSERT_EQ(splashes.size(), 1u);
    EXPECT_NEAR(splashes[0].origin[2], -8, 0.1);
    const auto bubbles = Sent(TE_KIND_BUBBLES);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].writes[2], splashes[0].writes[3]) << "from the water point";
    int bx = 0;
    int by = 0;
    int bz = 0;
    ASSERT_EQ(std::sscanf(bubbles[0].writes[3].c_str(), "p %d %d %d", &bx, &by, &bz), 3);
    // -32 is 16 - 48, the end of the swing had the water not been there.
    EXPECT_LT(bz, -32) << "down past where the swing's first line ended";
}

// A blow between characters is an unlocated hit: it hurts as any blow does
// (doubled only by the close range), and between two groups it marks the
// one struck, whatever his group or gender.
TEST_F(FireTest, BlowsBetweenCharactersHurtAlikeAndMarkARival) {
    struct Case {
        const char* name;
        int swinger_group, victim_group, gender;
        bool marked;
    };
    const Case cases[] = {
        {"gang on gang", 2, 3, 1, true},
        {"on the player's group", 2, 1, 1, true},
        {"a dog's bite on a thug", 0, 3, 1, true},
        {"on a beast without gender", 2, 3, 0, true},
        {"own group", 2, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The victim has no model parts, so marking him asks for a missing damage skin, and with
        // developer on that prints a line. The line is how this case sees that a mark was made.
        Start({{"developer", "1"}});
        Edict* swinger = Shooter({0, 256, 64});
        // The near face is at x 40: inside the 48 units of reach and inside the 64 within which
        // damage doubles.
        Edict* victim = Target({56, 256, 64});
        for (Edict* e : {swinger, victim}) {
            e->server_flags |= SERVER_FLAG_CHARACTER;
        }
        swinger->cast_group = c.swinger_group;
        victim->cast_group = c.victim_group;
        victim->gender = c.gender;
        // Leaves only what the blow itself prints to be looked at below.
        Fake().dev_prints.clear();
        EXPECT_EQ(Fire_MeleeSwing(swinger, swinger->s.origin, {1, 0, 0}, 10, 0, MOD_PIPE), 1);
        EXPECT_EQ(victim->health, 80);   // 10, doubled within 64 units
        EXPECT_EQ(Fake().Printed("invalid request\n"), c.marked) << Fake().DevText();
    }
}

// A player's blow to the head leaves a small blood mark on the wall behind,
// the same size however close the blow (a bullet's grows up close).
TEST_F(FireTest, AHeadBlowLeavesASmallBloodMarkBehind) {
    // The set is followed directly by its one frame; the table is given just the address of the
    // set.
    struct BoundsBlock {
        ObjectBoundsSet head;
        std::array<ObjectBoundsFrame, 1> frames;
    };
    // Static because the global table keeps a pointer to it, which must not end up aimed at a dead
    // stack frame.
    static BoundsBlock block;
    Start();
    gv.dmflags->value = 0.0f;   // blood marks allowed
    Edict* player = Ent(1);
    player->client = game.clients;
    player->in_use = 1;
    player->s.origin = {1010, 256, 64};
    // The head box reaches from 16 to 32 above the origin, so at z 40 it spans 56 to 72, with the
    // swing at z 64 through its middle.
    Edict* body = Target({1050, 256, 40});   // the wood wall stands at x 1088
    body->scale = 1.0f;
    body->server_flags = (body->server_flags & ~SERVER_FLAG_PROP) | SERVER_FLAG_CHARACTER;
    block.head.frame_count = 1;
    block.frames[0].mins = {-8, -8, 16};
    block.frames[0].maxs = {8, 8, 32};
    g_object_bounds_count = 1;
    g_object_bounds_table[0] = &block.head;
    body->s.parts[BODY_HEAD].model_index = 5;
    // Counts from 1: the value 1 stands for table entry 0, and 0 means no box.
    body->s.parts[BODY_HEAD].object_bounds[0] = 1;
    Fake().multicasts.clear();
    EXPECT_EQ(Fire_MeleeSwing(player, player->s.origin, {1, 0, 0}, 10, 0, MOD_PIPE), 1);
    EXPECT_LT(body->health, 100);
    std::vector<std::string> blood;
    for (const FakeMulticast& m : Sent(TE_KIND_MARK)) {
        // Keeps marks of kind 0 and joins the two size writes that follow, so that one comparison
        // covers both the size and the number of marks.
        if (m.writes.size() > 4 && m.writes[2] == "b 0") {
            blood.push_back(m.writes[3] + " " + m.writes[4]);
        }
    }
    EXPECT_EQ(blood, (std::vector<std::string>{"b 16 b 16"}));
    // Empties the table again, so later cases don't find this block in it.
    g_object_bounds_count = 0;
}

}  // namespace
