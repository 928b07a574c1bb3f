// Particles, emitters, gibs and flames in the compiler's maps through the real
// trace: pools running out, weather restarting, entity events, sparks that
// bounce or start in a wall, gibs that bounce, slide and rest, flame streams
// at a wall, through a shoot-through wall and into water.
#include <cmath>

#include "tests/engine/client/effects/fx_test_env.h"
#include "support/pm_fixture.h"
#include "engine/client/effects/effects_testing.h"

namespace {

using namespace fxenv;

// Drives the client's particles, emitters, gibs and flames with a clock the tests move by hand. A
// test sets cl.time, calls one of the CL_Add functions for a single frame, and then checks the
// pools, the lists in view_scene and the recorded sounds and effect calls. These are globals, so a
// test with several rows must empty the pools, flame lists or records it counts before the next
// row. Tests whose effects collide load a map first, and their position limits are that map's wall
// faces less the clearance of the moving thing.
class FxWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        cl_view.def.view_origin = {0, 0, 64};
    }
    void LoadMap(const char* name) {
        std::string error;
        ASSERT_TRUE(PmFixture_LoadMap(name, &error)) << error;
    }
    // Runs the particle step `frames` times, `ms` apart.
    static void RunParticles(int frames, int ms) {
        // The clock moves before the add call because the step is taken from the change in
        // cl.time. Clearing the scene each round means that counts read after the loop belong to
        // the last frame only.
        for (int i = 0; i < frames; ++i) {
            cl.time += ms;
            View_ClearScene();
            CL_AddParticles();
        }
    }
};

TEST_F(FxWorldTest, APrimitiveStopsWhenThePoolIsUsedUp) {
    // Leaves exactly 10 free slots. The burst of 40 below must take those 10 and stop, which puts
    // the count at MAX_FX_PARTICLES.
    for (int i = 0; i < MAX_FX_PARTICLES - 10; ++i) {
        Particle* p = CL_NewParticle();
        ASSERT_NE(p, nullptr);
        // Makes the filler particles fade, so that the single 5000 ms step further down can empty
        // the whole pool.
        p->alpha_rate = -1;
    }
    CL_ParticleBurst({0, 0, 0}, {0, 0, 1}, 0xe0, 40);
    EXPECT_EQ(CL_ActiveParticleCount(), MAX_FX_PARTICLES);
    EXPECT_EQ(CL_NewParticle(), nullptr);
    // Faded particles return to the pool.
    RunParticles(1, 5000);
    EXPECT_EQ(CL_ActiveParticleCount(), 0);
    // The pool was just found empty, so the 256 counted next are the explosion's own.
    CL_ExplosionParticles({0, 0, 0});
    EXPECT_EQ(CL_ActiveParticleCount(), 256);
}

TEST_F(FxWorldTest, WeatherRestartsBetweenTopAndFloorWithoutFading) {
    // Both particles start at height 100 between top 120 and floor 10. Rain stands at x 0 and snow
    // at x 5, which is how the loop tells them apart.
    CL_WeatherRain({0, 0, 100}, 120, 10);
    CL_WeatherSnow({5, 0, 100}, 120, 10);
    // 60 steps of 50 ms make 3 seconds. The count must be 2 at every step, so a particle that
    // reaches the floor has to start again rather than leave the list.
    for (int i = 0; i < 60; ++i) {
        cl.time += 50;
        View_ClearScene();
        CL_AddWeatherParticles();
        ASSERT_EQ(view_scene.weather_count, 2);
        for (int k = 0; k < 2; ++k) {
            const SceneParticle& p = view_scene.weather[k];
            EXPECT_GE(p.origin[2], 10 - 1e-3);
            EXPECT_LE(p.origin[2], 120 + 1e-3);
            // The alpha must keep its first value throughout: 0.25 for the rain at x 0, 0.4 for
            // the snow.
            EXPECT_FLOAT_EQ(p.alpha, p.origin[0] == 0 ? 0.25f : 0.4f);
            EXPECT_GE(p.colour, 10);
            EXPECT_LE(p.colour, 17);
        }
    }
    CL_ClearEffects();
    EXPECT_EQ(CL_ActiveWeatherCount(), 0);
}

TEST_F(FxWorldTest, EntityEvents) {
    // One event and what it must play. The sound is only the beginning of the expected name, so a
    // row ending in "step" accepts any variant of that footstep.
    struct Row {
        int event;
        const char* footsteps;
        const char* sound;   // nullptr: none
        int channel;
        float attenuation;
    };
    // Event 2 appears with cl_footsteps on and off, because the cvar silences it. Event 11 has the
    // cvar off and must still be heard. Rows with nullptr must record nothing at all.
    const Row rows[] = {
        {2, "1", "actors/player/step pavement/step", 4, 2},
        {2, "0", nullptr, 0, 0},
        {10, "1", "actors/player/step water/step", 4, 2},
        {11, "0", "actors/player/step pavement/land1.wav", 4, 1},
        {19, "1", "actors/player/step water/land1.wav", 4, 1},
        // A player's own voice: entity 9 has no skin, so the male one.
        {20, "1", "actors/player/male/fall2.wav", 0, 1},
        {21, "1", "actors/player/male/fall1.wav", 0, 1},
        {22, "1", "misc/tele1.wav", 1, 2},
        {1, "1", nullptr, 0, 0},
        {23, "1", nullptr, 0, 0},
        {255, "1", nullptr, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("event " + std::to_string(r.event) + " footsteps " + r.footsteps);
        Cvar_SetString("cl_footsteps", r.footsteps);
        // Drops the previous row's sounds; otherwise the checks for exactly one sound or none
        // would count them too.
        ClearRecords();
        EntityState s{};
        s.number = 9;
        s.event = r.event;
        CL_EntityEvent(&s);
        if (!r.sound) {
            EXPECT_TRUE(Sounds().empty());
            continue;
        }
        ASSERT_EQ(Sounds().size(), 1u);
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        EXPECT_EQ(Sounds()[0].name.rfind(r.sound, 0), 0u) << Sounds()[0].name;
        EXPECT_EQ(Sounds()[0].entity, 9);
        EXPECT_EQ(Sounds()[0].channel, r.channel);
        EXPECT_FLOAT_EQ(Sounds()[0].attenuation, r.attenuation);
        EXPECT_FALSE(Sounds()[0].positioned);
    }
    // The teleport sparkle of effect bit 0x20000.
    EntityState s{};
    s.origin = {10, 20, 30};
    CL_TeleportSparkle(&s);
    // Counts the whole pool, so the events above must not have left any particles behind either.
    EXPECT_EQ(CL_ActiveParticleCount(), 8);
    for (const Particle* p = cl_particles.active; p; p = p->next) {
        EXPECT_EQ(p->colour, 219);
        EXPECT_GE(p->velocity[2], 80);
    }
}

TEST_F(FxWorldTest, SparksBounceNoFasterThanBeforeAndDieInWalls) {
    LoadMap("box_room");
    struct Row {
        Vector3 origin, velocity;
        const char* what;
    };
    const Row rows[] = {
        {{100, 0, 64}, {600, 0, 0}, "east wall"},
        {{0, 0, 20}, {0, 0, -500}, "floor"},
        {{0, 100, 100}, {50, 400, 300}, "corner"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes the previous row's emitter and trail, so each row follows one emitter alone.
        CL_ResetParticlePool();
        Emitter* em = CL_AllocEmitter(r.origin, r.velocity, 3, 0.1f);
        ASSERT_NE(em, nullptr);
        float speed = Vec_Length(em->velocity);
        bool hit = false;
        // At most 200 steps of 20 ms, or 4 seconds; the loop ends sooner if the emitter goes out.
        for (int i = 0; i < 200 && em->active; ++i) {
            const Vector3 before = em->velocity;
            cl.time += 20;
            View_ClearScene();
            CL_AddParticles();
            if (!em->active) break;
            // Gravity adds at most 400 x dt; a hit never adds speed.
            const float now = Vec_Length(em->velocity);
            // A negative dot product means the spark turned back. A glancing hit may not do that,
            // so a speed change above 8.5 counts as well: gravity alone gives at most 400 x 0.02 =
            // 8 in a step.
            if (Vec_Dot(before, em->velocity) < 0 || std::fabs(now - speed) > 8.5f) hit = true;
            // The allowance is gravity's 8 units a second for one step plus a little for rounding.
            EXPECT_LE(now, std::max(speed, Vec_Length(before)) + 8.01f);
            speed = now;
            for (int k = 0; k < 3; ++k) {
                EXPECT_GT(em->position[k], -128);
                EXPECT_LT(em->position[k], 128);
            }
        }
        EXPECT_TRUE(hit);
    }
    // Started inside a wall: gone at its first run.
    CL_ResetParticlePool();
    // x 136 lies 8 units behind the room's east wall face at 128.
    Emitter* em = CL_AllocEmitter({136, 0, 64}, {10, 0, 0}, 3, 0.1f);
    ASSERT_NE(em, nullptr);
    RunParticles(1, 20);
    EXPECT_FALSE(em->active);
}

TEST_F(FxWorldTest, EmittersLeaveTrailsAndStandStillWithoutTime) {
    LoadMap("box_room");
    Emitter* em = CL_AllocEmitter({-100, 0, 64}, {300, 0, 0}, 0.5f, 0.2f);
    ASSERT_NE(em, nullptr);
    em->light = 32;
    const Vector3 start = em->position;
    // The same time again: nothing moves, nothing is emitted.
    View_ClearScene();
    // The clock has not moved since the emitter was allocated, so this step has length zero.
    CL_AddParticles();
    EXPECT_EQ(em->position, start);
    EXPECT_EQ(CL_ActiveParticleCount(), 0);
    RunParticles(1, 20);
    EXPECT_GT(em->position[0], start[0]);
    EXPECT_GT(CL_ActiveParticleCount(), 0);
    EXPECT_EQ(view_scene.light_count, 1);
    for (const Particle* p = cl_particles.active; p; p = p->next) {
        EXPECT_EQ(p->kind, PARTICLE_SPARK);
        // The trail has to lie on the stretch just flown, between the starting point and the
        // emitter's present position.
        EXPECT_GE(p->origin[0], start[0] - 1e-3);
        EXPECT_LE(p->origin[0], em->position[0] + 1e-3);
    }
    // Time going backwards moves nothing either.
    const Vector3 at = em->position;
    cl.time -= 500;
    View_ClearScene();
    CL_AddParticles();
    EXPECT_EQ(em->position, at);
    // It dies of age.
    RunParticles(40, 20);
    EXPECT_FALSE(em->active);
}

TEST_F(FxWorldTest, GibsFlyBounceBleedAndRest) {
    LoadMap("box_room");
    // Kind 55 at the room's middle: 4 gibs, speed 0, spread 0, velocity 80.
    Message m;
    // The second byte after the position is the gib count, which the slot count below must match.
    m.Byte(55).Pos(0, 0, 40).Byte(0).Byte(4).Byte(0).Byte(0).Byte(80);
    CL_ParseTEnt(m.Read());
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].name, "actors/player/bodyfalls/jibs.wav");
    int gibs = 0;
    // Gibs share the explosion slots with other temporary entities, so they have to be picked out
    // by kind.
    for (const ExplosionSlot& ex : cl_tents.explosions) gibs += ex.kind == EXPLOSION_GIB;
    ASSERT_EQ(gibs, 4);
    size_t bled = 0;
    // 150 steps of 20 ms give the gibs 3 seconds to fall, bounce and come to rest.
    for (int i = 0; i < 150; ++i) {
        cl.time += 20;
        View_ClearScene();
        CL_AddTempEntities();
        for (const ExplosionSlot& ex : cl_tents.explosions) {
            if (ex.kind != EXPLOSION_GIB) continue;
            for (int k = 0; k < 2; ++k) EXPECT_LT(std::fabs(ex.ent.origin[k]), 128 - 3);
            EXPECT_GE(ex.ent.origin[2], 4 - 0.1f);
        }
        // Nothing clears the recorded effects inside the loop, so this is the running total for
        // the whole flight.
        bled = effects.size();
    }
    EXPECT_GT(bled, 0u);
    for (const ExplosionSlot& ex : cl_tents.explosions) {
        if (ex.kind != EXPLOSION_GIB) continue;
        // Compared exactly: a resting gib must have its velocity set to zero, not merely be slow.
        EXPECT_EQ(ex.velocity, (Vector3{0, 0, 0}));
        EXPECT_NEAR(ex.ent.origin[2], 5, 0.2f);
    }
    // At rest no more blood.
    effects.clear();
    cl.time += 20;
    CL_AddTempEntities();
    EXPECT_TRUE(effects.empty());
}

TEST_F(FxWorldTest, AGibSlidesAlongAWallSlower) {
    LoadMap("box_room");
    // Fills a slot by hand to get a known path. The gib covers 8 units in x per 20 ms step, so the
    // wall at 128 is reached within the 10 steps allowed. Setting last_update to the present time
    // keeps the first step at 20 ms.
    ExplosionSlot* ex = CL_AllocExplosion();
    ex->kind = EXPLOSION_GIB;
    ex->frames = 200;
    ex->ent.origin = {100, 0, 64};
    ex->velocity = {400, 200, 0};
    ex->start = ex->last_update = float(cl.time);
    float before = Vec_Length(ex->velocity);
    bool hit = false;
    for (int i = 0; i < 10 && !hit; ++i) {
        // Taken again before each step, so that after the loop it holds the speed just ahead of
        // the impact.
        before = Vec_Length(ex->velocity);
        cl.time += 20;
        CL_AddTempEntities();
        // An x velocity of zero or less shows that the wall has stopped or reversed the eastward
        // motion.
        hit = ex->velocity[0] <= 0;
    }
    ASSERT_TRUE(hit);
    EXPECT_LT(Vec_Length(ex->velocity), before);
    EXPECT_GT(ex->velocity[1], 150);   // still running along the wall
    EXPECT_LE(ex->ent.origin[0], 128 - 4);
}

// ---- Flames ---------------------------------------------------------------------------------

constexpr int kLocal = 1;

EntityState StreamState(int number, int flags) {
    EntityState s{};
    s.number = number;
    s.light_flags = flags;
    return s;
}

// Runs the local player's stream for `frames` frames at 90 frames a second.
void RunLocalStream(int frames, int flags = ELF_FLAME_STREAM) {
    RefEntity ent{};
    const EntityState s = StreamState(kLocal, flags);
    for (int i = 0; i < frames; ++i) {
        // A frame at 90 a second lasts about 11.1 ms, rounded here to whole milliseconds.
        cl.time += 11;
        // The entity stays empty because a local stream, marked by the last argument 1, starts
        // from cl_view.def. Tests aim it by setting the view origin and angles.
        CL_AddFlameStream(ent, s, 1);
    }
}

float MaxNodeX(int number, bool burning = false) {
    // An empty list returns this very low value, which leaves a running maximum unchanged.
    float x = -1e9f;
    for (const FlameNode* n = CL_FlameList(number, burning); n; n = n->next) x = std::max(x, n->position[0]);
    return x;
}

TEST_F(FxWorldTest, AStreamAtAWallReachesItSlidesAndNeverPasses) {
    LoadMap("box_room");
    // The muzzle starts 100 units from the east wall (x 128).
    cl_view.def.view_origin = {12, 0, 64};
    struct Row {
        float yaw;
        const char* what;
    };
    for (const Row& r : {Row{0, "square on"}, Row{30, "at an angle"}}) {
        SCOPED_TRACE(r.what);
        // Without this, nodes of the previous angle would spoil the count of one after the first
        // frame.
        CL_FreeFlames();
        ClearRecords();
        cl_view.def.view_angles = {0, r.yaw, 0};
        RunLocalStream(1);
        ASSERT_EQ(CL_FlameNodeCount(kLocal, false), 1);
        const FlameNode* first = CL_FlameList(kLocal, false);
        // Its head start carried it to the wall at once: bounced, slowed.
        EXPECT_TRUE(first->bounced);
        // Nodes keep 16 units away from a wall, so the face at 128 stops them at 112.
        EXPECT_LE(first->position[0], 112 + 1e-3);
        // Only the part of the speed along the wall survives, and half of that. Square on, the
        // sine is 0 and the node stops; at 30 degrees it keeps 0.5 x 900 x 0.5 = 225.
        EXPECT_NEAR(Vec_Length(first->velocity), 0.5f * 900 * std::sin(r.yaw * float(M_PI) / 180), 1);
        for (int i = 0; i < 60; ++i) {
            RunLocalStream(1);
            EXPECT_LE(MaxNodeX(kLocal), 112 + 1e-3);
        }
        EXPECT_GT(CL_FlameNodeCount(kLocal, false), 3);
        for (const EffectCall& e : effects) {
            EXPECT_TRUE(e.kind == 110 || e.kind == 122) << e.kind;
            if (e.kind == 122) {
                EXPECT_EQ(e.flags, 0xc6 | 0x10);
            }
        }
        if (r.yaw == 30) {
            // Sliding north along the wall, drawn as rows between the nodes.
            EXPECT_FALSE(effects.empty());
            // Looks at the third node, so the list must hold at least three. It should move along
            // the wall: almost nothing left in x, and over 100 in y.
            const FlameNode* n = CL_FlameList(kLocal, false)->next->next;
            EXPECT_NEAR(n->velocity[0], 0, 0.2f);
            EXPECT_GT(n->velocity[1], 100);
        }
    }
    // The flag cleared: the nodes finish their flight, then the list is gone.
    for (int i = 0; i < 200 && CL_FlameStreamActive(kLocal); ++i) RunLocalStream(1, 0);
    EXPECT_FALSE(CL_FlameStreamActive(kLocal));
}

TEST_F(FxWorldTest, StreamsLookThroughShootThroughWalls) {
    struct Row {
        const char* contents;
        bool passes;
    };
    // The same room is built twice with a partition from x 60 to 64; only the partition's contents
    // differ.
    for (const Row& r : {Row{"solid|shotthrough", true}, Row{"solid", false}}) {
        SCOPED_TRACE(r.contents);
        std::string text = R"(
entity {
  "classname" "worldspawn"
  box ( -144 -144 -16 ) ( 144 144 0 )
  box ( -144 -144 128 ) ( 144 144 144 )
  box ( -144 -144 0 ) ( -128 144 128 )
  box ( 128 -144 0 ) ( 144 144 128 )
  box ( -128 -144 0 ) ( 128 -128 128 )
  box ( -128 128 0 ) ( 128 144 128 )
  box ( 60 -128 0 ) ( 64 128 128 ) contents CONTENTS
}
entity { "classname" "info_player_start" "origin" "-100 0 24" }
)";
        // Puts the row's contents in place of the 8-letter placeholder. The search is
        // case-sensitive, so it passes over the lowercase keyword in front of it.
        text.replace(text.find("CONTENTS"), 8, r.contents);
        std::string error;
        ASSERT_TRUE(PmFixture_LoadMapText(text, &error)) << error;
        CL_FreeFlames();
        cl_view.def.view_origin = {-110, 0, 64};
        cl_view.def.view_angles = {0, 0, 0};
        float furthest = -1e9f;
        for (int i = 0; i < 40; ++i) {
            RunLocalStream(1);
            // Keeps the furthest point over all frames, since the leading nodes may be gone by the
            // end.
            furthest = std::max(furthest, MaxNodeX(kLocal));
        }
        if (r.passes) {
            // A node beyond 80 has cleared the partition's far face at 64 by its full 16 units.
            // The outer wall still holds it at 112.
            EXPECT_GT(furthest, 64 + 16);
            EXPECT_LE(furthest, 112 + 1e-3);
        } else {
            // The solid partition must stop nodes 16 units before its near face, at 44.
            EXPECT_LE(furthest, 60 - 16 + 1e-3);
        }
    }
}

TEST_F(FxWorldTest, AStreamIntoWaterEmitsNothingAndDiscardsItsList) {
    LoadMap("liquids");
    // Another entity's stream: over the water pointing down (top at z 128).
    RefEntity ent{};
    const EntityState s = StreamState(20, ELF_FLAME_STREAM);
    // Runs one frame for an entity that is not the local player: the last argument is 0, so
    // position and direction come from the entity instead of the view.
    auto frame = [&](float z, float pitch) {
        ent.origin = {-350, 0, z};
        ent.angles = {pitch, 0, 0};
        cl.time += 11;
        CL_AddFlameStream(ent, s, 0);
    };
    for (int i = 0; i < 5; ++i) frame(200, 0);   // level: into the room
    EXPECT_EQ(CL_FlameNodeCount(20, false), 5);
    EXPECT_EQ(cl_entities[20].flame_stop, 0);
    frame(143.5f, 90);                          // down, the water 22 units below
    EXPECT_EQ(CL_FlameNodeCount(20, false), 5);
    // The mark stays on the client entity between frames. While under water no sixth node is
    // added, and the next frame in the open sees the mark, drops the five old nodes and starts
    // again with one.
    EXPECT_EQ(cl_entities[20].flame_stop, 1);
    frame(200, 0);                              // out again: the old list goes
    EXPECT_EQ(CL_FlameNodeCount(20, false), 1);
    EXPECT_EQ(cl_entities[20].flame_stop, 0);
}

TEST_F(FxWorldTest, BurningFlamesRaiseThePitchAndAreFreedWithTheLevel) {
    LoadMap("box_room");
    RefEntity ent{};
    ent.origin = {0, 0, 40};
    ent.angles = {5, 0, 0};
    const EntityState s = StreamState(30, ELF_BURNING);
    cl.time += 11;
    CL_AddBurningFlames(ent, s, ent.origin);
    // The call changes the entity it is given, raising the pitch by 10 from 5 to 15.
    EXPECT_FLOAT_EQ(ent.angles[0], 15);
    EXPECT_TRUE(CL_BurningActive(30));
    // Not while paused; not at all once 0x8000 says the fire is out.
    Cvar_SetString("r_sfx_pause", "1");
    CL_AddBurningFlames(ent, s, ent.origin);
    EXPECT_EQ(CL_FlameNodeCount(30, true), 1);
    Cvar_SetString("r_sfx_pause", "0");
    // Uses a fresh entity number, because entity 30 already has a burning list that would hide the
    // result.
    const EntityState out = StreamState(31, ELF_BURNING | ELF_NOT_BURNING);
    CL_AddBurningFlames(ent, out, ent.origin);
    EXPECT_FALSE(CL_BurningActive(31));
    // A short life: gone a while after the flag clears.
    const EntityState cold = StreamState(30, 0);
    for (int i = 0; i < 60; ++i) {
        cl.time += 11;
        CL_AddBurningFlames(ent, cold, ent.origin);
    }
    EXPECT_FALSE(CL_BurningActive(30));
    // A new level frees every list.
    cl.time += 11;
    CL_AddBurningFlames(ent, s, ent.origin);
    // Starts a stream beside the relit fire, so that the clearing call has both kinds of list to
    // free.
    RunLocalStream(2);
    CL_ClearAllEffects();
    EXPECT_FALSE(CL_BurningActive(30));
    EXPECT_FALSE(CL_FlameStreamActive(kLocal));
}

TEST_F(FxWorldTest, ClockGoingBackGivesAStepOfZero) {
    LoadMap("box_room");
    // Turns the stream west, away from the nearer side, so the nodes start out from the view
    // origin at x 0.
    cl_view.def.view_angles = {0, 180, 0};
    RunLocalStream(3);
    const FlameNode* head = CL_FlameList(kLocal, false);
    ASSERT_NE(head, nullptr);
    // Three frames were run so that a second node exists to compare.
    const float age = head->next->age;
    cl.time -= 500;
    RefEntity ent{};
    // Flags of 0 keep a new node from being added, so head->next is still the same node when its
    // age is read again.
    CL_AddFlameStream(ent, StreamState(kLocal, 0), 1);
    EXPECT_FLOAT_EQ(CL_FlameList(kLocal, false)->next->age, age);
}

}  // namespace
