// Lasers, flame balls and ground fire on the firing range: a beam passes
// through every character in its line once and stops at the wall with its
// hit effect; laser-proof bodies pass it unhurt, laser-proof walls stop it;
// a beam that follows a moving target shows the hit again; flame balls stuck
// in see-through contents stay bounded; a toggled fire neither climbs nor
// adds light sources, caps its flames and publishes a late light.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/world/world_lasers.h"
#include "shared/config_strings.h"
#include "shared/temp_entity_kinds.h"
#include "support/world_fixture.h"

namespace {

// Goes into an entity's flags, not its server_flags. The beam treats the bit by body type: a
// character that has it is passed unhurt, a block that has it ends the beam.
constexpr uint32_t LASER_PROOF = 0x4;

class LaserTest : public WorldTest {
protected:
    // Drops the messages sent while the level loads, so a test counts only what its own frames
    // send. Bodies are added after this call.
    void Start(const std::string& entities) {
        LoadGameMap("range", WORLD_BLOCK + entities);
        Fake().multicasts.clear();
    }

    // The box reaches from z 40 to z 96 when placed at z 64, so a beam at that height meets it,
    // and its near face lies 16 units before its origin. Without the character flag it acts as a
    // wall.
    Edict* Body(const Vector3& origin, bool character = true) {
        Edict* e = SpawnBox(origin, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_NONE);
        e->classname = character ? "test_body" : "test_block";
        if (character) {
            e->server_flags |= SERVER_FLAG_CHARACTER;
        }
        e->damage_mode = 1;
        // High enough to survive repeated hits, so damage can be read as the difference from 1000.
        e->health = 1000;
        e->health_max = 1000;
        return e;
    }

    // Picks the multicasts whose first two writes name a temp entity of this kind. Requiring more
    // than two writes lets callers read writes[2] unchecked, and the copies outlive a later clear
    // of the list.
    static std::vector<FakeMulticast> Sent(int kind) {
        std::vector<FakeMulticast> out;
        for (const FakeMulticast& m : Fake().multicasts) {
            if (m.writes.size() > 2 && m.writes[0] == "b 4" && m.writes[1] == "b " + std::to_string(kind)) {
                out.push_back(m);
            }
        }
        return out;
    }

    // The extra text follows the default keys, so a test can repeat a key there: the laser that
    // starts off relies on its later spawnflags 0 winning over the 1.
    static std::string LaserBlock(const std::string& origin, const std::string& extra = "") {
        return "{ \"classname\" \"target_laser\" \"spawnflags\" \"1\" \"dmg\" \"3\" \"angle\" \"0\" \"origin\" \"" +
               origin + "\" " + extra + " }\n";
    }
};

TEST_F(LaserTest, BeamPassesEveryCharacterInLineOnceAndStopsAtTheWall) {
    struct Case {
        const char* name;
        std::vector<float> xs;   // bodies along the beam (y 0, z 64)
        int passes;
        bool reaches_wall;
    };
    std::vector<float> crowd;
    // Centres run from 100 to 928 in steps of 12, so the 32-unit boxes overlap and the beam starts
    // each new stretch inside another body.
    for (int i = 0; i < 70; ++i) {
        crowd.push_back(100.0f + 12.0f * static_cast<float>(i));
    }
    const Case cases[] = {
        {"two apart", {200.0f, 400.0f}, 2, true},
        {"two overlapping", {300.0f, 310.0f}, 2, true},
        {"a crowd past the pass limit", crowd, LASER_MAX_PASSES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(LaserBlock("0 0 64"));
        std::vector<Edict*> bodies;
        for (float x : c.xs) {
            bodies.push_back(Body({x, 0, 64}));
        }
        Edict* laser = FindClass("target_laser");
        ASSERT_NE(laser, nullptr);
        RunFrames(10);   // the set-up think runs 1 s after the spawn and traces once
        EXPECT_NE(laser->server_flags & SERVER_FLAG_NOT_SENT, SERVER_FLAG_NOT_SENT);
        EXPECT_EQ(laser->s.render_flags & 0xA0, 0xA0);
        EXPECT_EQ(laser->s.frame, 4);
        // The set-up trace has already hurt these bodies; without the reset the direct call below
        // could not be measured alone.
        for (Edict*& b : bodies) b->health = 1000;
        Fake().multicasts.clear();
        const int passed = Laser_Trace(laser);
        EXPECT_EQ(passed, c.passes);
        int hurt = 0;
        for (const Edict* b : bodies) {
            // With dmg 3, one hit leaves 997; a second hit in the same trace would leave 994 and
            // fail.
            EXPECT_TRUE(b->health == 1000 || b->health == 1000 - 3) << b->health << " hurt once at most";
            hurt += b->health < 1000;
            EXPECT_EQ(b->solid, SOLID_BBOX) << "passed bodies are solid again";
        }
        EXPECT_EQ(hurt, c.passes);
        if (c.reaches_wall) {
            // The trace leaves the beam's end point in old_origin; the range's east wall stands at
            // x 1088.
            EXPECT_NEAR(laser->s.old_origin[0], 1088.0f, 0.5f);
        } else {
            // The last body ends at 944, so a beam that gives up inside the crowd stays below
            // 1000, clear of the wall.
            EXPECT_LT(laser->s.old_origin[0], 1000.0f);
        }
    }
}

// Shared with the death callback, which cannot see a test's locals. It is set to null before each
// run, so a victim that never dies fails the comparison with the laser.
Edict* laser_killer = nullptr;
void NoteKiller(Edict*, Edict*, Edict* attacker, int, const Vector3&, int, int) {
    laser_killer = attacker;
}

TEST_F(LaserTest, ABeamSwitchedOnBySomeoneKillsInItsOwnName) {
    // Switched on at the start or by a user, again after a first user: the
    // kill is always the laser's.
    for (int uses : {0, 1, 3}) {
        SCOPED_TRACE(uses);
        // With no uses the laser starts on. Otherwise it starts off, and the odd counts leave it
        // on: three uses go on, off, on.
        Start(LaserBlock("0 0 64", uses ? "\"spawnflags\" \"0\"" : ""));
        Edict* laser = FindClass("target_laser");
        ASSERT_NE(laser, nullptr);
        RunFrames(10);
        // The users stand behind the laser, whose angle 0 points along positive x, so the beam
        // does not touch them. Two of them alternate, so a later activator differs from the first.
        Edict* users[2] = {Body({-400, 0, 64}, false), Body({-400, 200, 64}, false)};
        for (int i = 0; i < uses; ++i) {
            laser->use(laser, users[i % 2], users[i % 2]);
        }
        ASSERT_TRUE(laser->spawnflags & 1) << "on";
        Edict* victim = Body({300, 0, 64});
        // Less than the laser's dmg of 3, so the first hit kills.
        victim->health = 2;
        victim->die = NoteKiller;
        laser_killer = nullptr;
        RunFrames(3);
        EXPECT_EQ(laser_killer, laser);
    }
}

TEST_F(LaserTest, LaserProofBodiesPassUnhurtAndLaserProofWallsStopTheBeam) {
    Start(LaserBlock("0 0 64"));
    Edict* proof_body = Body({200, 0, 64});
    proof_body->flags |= LASER_PROOF;
    Edict* behind = Body({300, 0, 64});
    Edict* wall = Body({500, 0, 64}, false);
    wall->flags |= LASER_PROOF;
    Edict* past_wall = Body({700, 0, 64});
    RunFrames(10);
    Edict* laser = FindClass("target_laser");
    for (Edict* b : {proof_body, behind, wall, past_wall}) b->health = 1000;
    Fake().multicasts.clear();
    // The top bit is set for the trace that must send exactly one hit effect. The cast is needed
    // because the constant does not fit a signed 32-bit value.
    laser->spawnflags |= static_cast<int32_t>(0x80000000u);
    // The proof body counts as passed although it takes no damage, so it and the body behind it
    // make two; the block at 500 ends the beam before the body at 700.
    EXPECT_EQ(Laser_Trace(laser), 2);
    EXPECT_EQ(proof_body->health, 1000);
    EXPECT_EQ(behind->health, 997);
    EXPECT_EQ(wall->health, 1000);
    EXPECT_EQ(past_wall->health, 1000);
    EXPECT_NEAR(laser->s.old_origin[0], 500.0f - 16.0f, 0.5f);
    const auto hits = Sent(TE_PARTICLE_SPRAY);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].writes[2], "b 8");
}

TEST_F(LaserTest, FollowingLaserShowsTheHitAgainWhenItsTargetMoves) {
    Start(LaserBlock("0 0 64", "\"target\" \"aim\"") +
          "{ \"classname\" \"info_notnull\" \"targetname\" \"aim\" \"origin\" \"1088 0 64\" }\n");
    // The set-up think needs 10 frames at 0.1 s each; two more let the beam settle on its target
    // and show its first hit, which the clear below discards.
    RunFrames(12);
    Edict* laser = FindClass("target_laser");
    ASSERT_NE(laser->enemy, nullptr);
    Fake().multicasts.clear();
    RunFrames(3);
    EXPECT_TRUE(Sent(TE_PARTICLE_SPRAY).empty()) << "a still beam shows its hit once";
    laser->enemy->s.origin[1] = 100.0f;
    // The origin was written directly, so the entity is linked again to tell the engine of its new
    // place.
    g_engine.link_entity(laser->enemy);
    RunFrames(1);
    const auto hits = Sent(TE_PARTICLE_SPRAY);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].writes[2], "b 8");

    Fake().multicasts.clear();
    laser->use(laser, nullptr, nullptr);   // off
    // No further think is scheduled, so the beam cannot come back by itself, and the entity is
    // hidden from clients.
    EXPECT_EQ(laser->next_think, 0.0f);
    EXPECT_NE(laser->server_flags & SERVER_FLAG_NOT_SENT, 0);
    RunFrames(5);
    EXPECT_TRUE(Sent(TE_PARTICLE_SPRAY).empty());
}

TEST_F(LaserTest, UnknownTargetIsReported) {
    Start(LaserBlock("8 16 64", "\"target\" \"nothing\""));
    RunFrames(12);
    EXPECT_TRUE(Fake().Printed("target_laser at (8 16 64): nothing is a bad target\n")) << Fake().DevText();
}

TEST_F(LaserTest, ZarnLaserPulsesWithTheHitEffectEachTime) {
    Start("{ \"classname\" \"target_zarn_laser\" \"spawnflags\" \"1\" \"angle\" \"0\" \"wait\" \"0.4\" "
          "\"origin\" \"0 0 64\" }\n");
    Edict* body = Body({300, 0, 64});
    // 21 frames are 2.1 s, room for at most five pulses 0.4 s apart. The body is in place before
    // the first frame, so its lost health and the effects cover the same pulses.
    RunFrames(21);
    const auto hits = Sent(TE_PARTICLE_SPRAY);
    ASSERT_GE(hits.size(), 3u);
    ASSERT_LE(hits.size(), 5u);
    for (const FakeMulticast& m : hits) {
        EXPECT_EQ(m.writes[2], "b 8");
    }
    EXPECT_EQ(1000 - body->health, 5 * static_cast<int>(hits.size())) << "dmg 5 per pulse";
}

// ---------------------------------------------------------------------------
// Flames.

TEST_F(LaserTest, FlameBallStuckInSeeThroughContentsStaysBoundedAndDies) {
    Start("");
    Edict* emitter = Body({0, 0, 64}, false);
    emitter->dmg = 2;
    Edict* ball = Flame_ThrowBall(emitter, {0, 0, 64}, {1, 0, 0});
    int traces = 0;
    // Each trace reports no progress from inside see-through contents, so code that kept stepping
    // until it got out would never finish; the counter checks the bound.
    Fake().trace = [&](const Vector3& start, const Vector3*, const Vector3*, const Vector3&, Edict*, int) {
        ++traces;
        TraceResult tr{};
        tr.start_solid = 1;
        tr.fraction = 0.0f;
        tr.end = start;
        tr.contents = CONTENTS_SHOOT_THROUGH;
        return tr;
    };
    // Zero velocity gives no direction to step in; the second value tries a ball that does have
    // one.
    for (const Vector3 velocity : {Vector3{0, 0, 0}, Vector3{100, 0, 0}}) {
        SCOPED_TRACE(velocity[0]);
        ball->velocity = velocity;
        const Vector3 before = ball->s.origin;
        traces = 0;
        Flame_BallThink(ball);
        EXPECT_LE(traces, 64);
        EXPECT_EQ(ball->s.origin[0], before[0]) << "a ball that cannot get through stays";
    }
    RunFrames(4);
    EXPECT_FALSE(ball->in_use) << "freed after its 0.3 s";
}

TEST_F(LaserTest, FlameThrowerThrowsBallsThatSlideOffWallsAndSmokeOnWood) {
    // The thrower stands 88 units from the east wall, near enough for its balls to hit it within
    // three frames.
    Start("{ \"classname\" \"target_flamethrower\" \"fxdensity\" \"1\" \"angle\" \"0\" \"origin\" \"1000 200 64\" }\n");
    Edict* thrower = FindClass("target_flamethrower");
    ASSERT_NE(thrower, nullptr);
    RunFrames(3);
    EXPECT_EQ(thrower->s.light_flags, 3);
    EXPECT_GT(CountClass("flame_ball"), 0);
    EXPECT_FALSE(Sent(TE_DUST_PUFF).empty()) << "smoke from the east wall's wood";
    thrower->use(thrower, nullptr, nullptr);
    EXPECT_EQ(thrower->s.light_flags, 0);
    EXPECT_EQ(thrower->fxdensity, 0);
    // 0.5 s outlasts the 0.3 s life of the balls already in flight, so a remaining ball would mean
    // the thrower still runs.
    RunFrames(5);
    EXPECT_EQ(CountClass("flame_ball"), 0);
}

TEST_F(LaserTest, ToggledFireRisesAndLightsOnceCapsItsFlamesAndBurnsUntilUsed) {
    Start("");
    // A late source is appended, so the old count is also the index of its config string.
    const int sources_before = level.light_source_count;
    // Lit after the level started, flames asked far above the cap.
    Edict* lit = ED_Alloc();
    lit->classname = "target_fire";
    lit->targetname = "campfire";
    lit->s.origin = {0, 0, 8};
    lit->duration = -1.0f;
    lit->deadticks = 1000;
    // Calling the spawn function directly on an allocated entity lights the fire in a level that
    // is already running.
    Spawn_target_fire(lit);
    Edict* fire = FindClass("target_fire");
    ASSERT_NE(fire, nullptr);
    // The rise is 6 units, from 8 to 14, and happens once, at the spawn.
    EXPECT_FLOAT_EQ(fire->s.origin[2], 8.0f + 10.0f * 0.6f);
    ASSERT_EQ(level.light_source_count, sources_before + 1);
    EXPECT_FALSE(Fake().configstrings[CONFIG_LIGHTSOURCES + sources_before].empty()) << "a late light is published";
    Fake().multicasts.clear();
    RunFrames(1);
    EXPECT_EQ(Sent(TE_DARK_SMOKE_PUFF).size(), static_cast<size_t>(FIRE_MAX_FLAMES_PER_FRAME));
    // Four off and on pairs leave the fire burning. If each switch-on raised it by 6 again, it
    // would end at 38 instead of 14.
    for (int i = 0; i < 4; ++i) {
        fire->use(fire, nullptr, nullptr);   // off
        fire->use(fire, nullptr, nullptr);   // on again
    }
    EXPECT_FLOAT_EQ(fire->s.origin[2], 8.0f + 10.0f * 0.6f);
    EXPECT_EQ(level.light_source_count, sources_before + 1);
    RunFrames(200);
    EXPECT_TRUE(fire->in_use) << "duration -1 burns on";
    fire->use(fire, nullptr, nullptr);
    // Cleared after the switch-off, so smoke from the 200 burning frames is not counted.
    Fake().multicasts.clear();
    RunFrames(3);
    EXPECT_TRUE(Sent(TE_DARK_SMOKE_PUFF).empty());
}

TEST_F(LaserTest, FireBurnsForItsDuration) {
    Start("{ \"classname\" \"target_fire\" \"duration\" \"2\" \"origin\" \"0 0 8\" }\n");
    Edict* fire = FindClass("target_fire");
    ASSERT_NE(fire, nullptr);
    // 1.5 s is inside the duration of 2; the ten frames that follow bring it to 2.5 s, past the
    // end.
    RunFrames(15);
    EXPECT_TRUE(fire->in_use);
    RunFrames(10);
    EXPECT_FALSE(fire->in_use);
}

}  // namespace
