// The pistol and pipe fighters in seeded fights on the ground hall: bursts
// and reloads, draws, strafes against walls, swings at crouched enemies,
// enemies that vanish mid-move, and the random draws at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/base/game.h"
#include "game/characters/cast_bitch.h"
#include "game/characters/cast_runt.h"
#include "game/characters/cast_thug.h"
#include "game/characters/cast_thug_sit.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"
#include "shared/shared_testing.h"

namespace {

constexpr const char* PISTOL_SOUND = "weapons/machinegun/machgf1b.wav";

// A seed whose first draw is 32767 (a uniform draw of exactly 1.0).
uint32_t SeedForTopDraw() {
    for (uint32_t seed = 0;; ++seed) {
        Com_SeedRandom(seed);
        if (Com_Random15() == 32767) {
            return seed;
        }
    }
}

class FighterTest : public WorldTest {
protected:
    // A fight needs a few entities: a small table keeps the many fresh
    // levels of the seeded cases quick to clear.
    void SetUp() override { Fresh(); }
    void Fresh() { Restart({{"maxentities", "256"}}); }

    // The hall with one fighter at 600 -100 facing east and a player 256
    // units in front of it, made its enemy.
    Edict* Enter(const char* classname, std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"origin", "600 -100 24"});
        keys.push_back({"angle", "0"});
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock(classname, keys));
        char info[MAX_INFO_STRING];
        std::strcpy(info, "\\name\\Target\\skin\\male_thug/001 001 001\\ver\\120");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        Edict* e = FindClass(classname);
        RunFrames(3);
        if (e) {
            PlacePlayer({856, -100, 24});
            e->enemy = player;
            e->s.angles = {0, 0, 0};
            e->ideal_yaw = 0;
        }
        return e;
    }

    void PlacePlayer(const Vector3& at) {
        player->s.origin = at;
        player->s.angles = {0, 180, 0};
        player->velocity = {};
        g_engine.link_entity(player);
    }

    int Shots(const Edict* shooter) const {
        int index = 0;
        for (size_t i = 0; i < Fake().sound_names.size(); ++i) {
            if (Fake().sound_names[i] == PISTOL_SOUND) {
                index = static_cast<int>(i) + 1;
            }
        }
        int n = 0;
        for (const FakeSound& s : Fake().sounds) {
            n += s.ent == shooter && s.index == index && index != 0 ? 1 : 0;
        }
        return n;
    }

    static void Play(Edict* e, const CastMove* move) {
        e->currentmove = move;
        e->s.frame = move->first_frame;
    }

    Edict* player = nullptr;
};

// A burst of standing shots: the shot after the limit reloads instead, and a
// second of silence starts a new burst.
struct BurstCase {
    const char* name;
    const char* classname;
    const CastMove* fire;
    SelfFn shot;
    int fired;                      // shots before the reload
    const CastMove* reload;
};

class BurstTest : public FighterTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(BurstTest, TheShotPastTheLimitReloadsAndSilenceResetsTheCount) {
    const BurstCase& c = GetParam();
    Edict* e = Enter(c.classname);
    ASSERT_NE(e, nullptr);
    Fighter_DrawWeapons(e, THUG_FIGHTER);
    int shots = 0;
    for (int i = 0; i < 40 && e->currentmove != c.reload; ++i) {
        Play(e, c.fire);
        e->s.angles[1] = 0;
        c.shot(e);
        ASSERT_EQ(Shots(e), shots + (e->currentmove == c.reload ? 0 : 1)) << c.name << " shot " << i;
        shots = Shots(e);
    }
    EXPECT_EQ(e->currentmove, c.reload) << c.name;
    EXPECT_EQ(shots, c.fired) << c.name;
    EXPECT_EQ(e->duration, 0.0f) << c.name;

    // Fire a few, fall silent for a second: the next burst is a full one.
    for (int i = 0; i < 3; ++i) {
        Play(e, c.fire);
        c.shot(e);
    }
    EXPECT_EQ(e->duration, 3.0f) << c.name;
    level.time += 1.1f;
    Play(e, c.fire);
    c.shot(e);
    EXPECT_EQ(e->duration, 1.0f) << c.name << ": the count starts again";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BurstTest,
    ::testing::Values(BurstCase{"thug", "cast_thug", &CAST_THUG_MOVES[THUG_STAND_FIRE], Cast_Thug_FireForward, 13,
                                &CAST_THUG_MOVES[THUG_RELOAD]},
                      BurstCase{"runt", "cast_runt", &CAST_RUNT_MOVES[RUNT_STAND_FIRE], Cast_Runt_FireForward, 21,
                                &CAST_RUNT_MOVES[RUNT_RELOAD]},
                      BurstCase{"bitch", "cast_bitch", &CAST_BITCH_MOVES[BITCH_STAND_FIRE], Cast_Bitch_Fire, 13,
                                &CAST_BITCH_MOVES[BITCH_PAUSE]}),
    [](const auto& row) { return std::string(row.param.name); });

// The shot's spread at 8192 units: 300 >> acc across and 500 >> acc up and
// down; the runt shoots without the shift at acc 0.
struct SpreadCase {
    const char* name;
    const char* classname;
    int acc;
    SelfFn shot;
    float across;
    float updown;
};

class SpreadTest : public FighterTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(SpreadTest, ShotsStayInsideTheirSpread) {
    const SpreadCase& c = GetParam();
    Edict* e = Enter(c.classname);
    ASSERT_NE(e, nullptr);
    Fighter_DrawWeapons(e, THUG_FIGHTER);
    e->acc = c.acc;
    player->health = 1000000;
    std::vector<std::pair<Vector3, Vector3>> lines;
    const FakeTraceFn trace = Fake().trace;
    Fake().trace = [&lines, trace](const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end,
                                   Edict* pass, int mask) {
        if (Vec_Distance(start, end) > 8000.0f) {
            lines.push_back({start, end});
        }
        return trace(start, mins, maxs, end, pass, mask);
    };
    Vector3 aim = player->s.origin;
    aim[2] += static_cast<float>(player->view_height);
    float across = 0.0f;
    float updown = 0.0f;
    Com_SeedRandom(11);
    for (int i = 0; i < 60; ++i) {
        Play(e, &CAST_THUG_MOVES[THUG_STAND_FIRE]);
        e->s.angles[1] = 0;
        e->duration = 0;
        lines.clear();
        c.shot(e);
        ASSERT_FALSE(lines.empty()) << c.name << " shot " << i;
        const auto& [start, end] = lines.front();
        Vector3 dir = {aim[0] - start[0], aim[1] - start[1], aim[2] - start[2]};
        Vec_Normalize(dir);
        Vector3 right;
        Vec_Cross(dir, {0, 0, 1}, right);
        Vec_Normalize(right);
        Vector3 up;
        Vec_Cross(right, dir, up);
        const Vector3 off = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        across = std::max(across, std::fabs(Vec_Dot(off, right)));
        updown = std::max(updown, std::fabs(Vec_Dot(off, up)));
    }
    Fake().trace = trace;
    EXPECT_LE(across, c.across + 1.0f) << c.name;
    EXPECT_LE(updown, c.updown + 1.0f) << c.name;
    EXPECT_GE(across, c.across * 0.6f) << c.name << ": the shots do spread";
    EXPECT_GE(updown, c.updown * 0.6f) << c.name << ": the shots do spread";
}

INSTANTIATE_TEST_SUITE_P(Rows, SpreadTest,
                         ::testing::Values(SpreadCase{"thug_acc_3", "cast_thug", 3, Cast_Thug_FireForward, 37, 62},
                                           SpreadCase{"thug_acc_31", "cast_thug", 31, Cast_Thug_FireForward, 0, 0},
                                           SpreadCase{"thug_acc_99", "cast_thug", 99, Cast_Thug_FireForward, 0, 0},
                                           SpreadCase{"runt_acc_0", "cast_runt", 0, Cast_Runt_FireForward, 300,
                                                      500}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FighterTest, HolsteredPistolsAreAlwaysDrawnFirst) {
    struct Row {
        const char* classname;
        DecideFn decide;
        const CastMove* draw;
    };
    const Row rows[] = {
        {"cast_thug", Cast_Thug_Attack, &CAST_THUG_MOVES[THUG_DRAW]},
        {"cast_thug", Cast_Thug_LongAttack, &CAST_THUG_MOVES[THUG_DRAW]},
        {"cast_runt", Cast_Runt_Attack, &CAST_RUNT_MOVES[RUNT_DRAW]},
        {"cast_bitch", Cast_Bitch_Attack, &CAST_BITCH_MOVES[BITCH_DRAW]},
        {"cast_bitch", Cast_Bitch_LongAttack, &CAST_BITCH_MOVES[BITCH_DRAW]},
    };
    for (const Row& row : rows) {
        for (uint32_t seed = 0; seed < 24; ++seed) {
            Fresh();
            Edict* e = Enter(row.classname);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_HOLSTERED);
            Com_SeedRandom(seed);
            EXPECT_EQ(row.decide(e), 1) << row.classname;
            if (e->currentmove == e->move_crouch_down && row.decide == e->attack) {
                // Ducked first (one chance in 20): the crouched shots draw both pistols.
                EXPECT_EQ(row.decide(e), 1) << row.classname;
                EXPECT_EQ(e->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_DRAWN) << row.classname;
                continue;
            }
            EXPECT_EQ(e->currentmove, row.draw) << row.classname << " seed " << seed;
        }
    }
    // The draw move's think shows the pistols: two for the thug, one for the bitch.
    Fresh();
    Edict* thug = Enter("cast_thug");
    Cast_Thug_DrawWeapons(thug);
    EXPECT_EQ(thug->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_DRAWN);
    EXPECT_EQ(thug->s.parts[CAST_PART_SECOND_PISTOL].flags, CAST_WEAPON_DRAWN);
    Fresh();
    Edict* bitch = Enter("cast_bitch");
    EXPECT_EQ(bitch->s.parts[CAST_PART_SECOND_PISTOL].model_index, 0) << "one pistol";
    Cast_Bitch_DrawWeapon(bitch);
    EXPECT_EQ(bitch->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_DRAWN);
}

TEST_F(FighterTest, AStrafeThatMeetsAWallEndsAtItsNextStrafeFrame) {
    // Facing north 20 units from the east wall: strafing right (east) is blocked.
    Edict* e = Enter("cast_thug");
    ASSERT_NE(e, nullptr);
    Fighter_DrawWeapons(e, THUG_FIGHTER);
    e->s.origin = {1000, -100, 24};
    e->s.angles = {0, 90, 0};
    g_engine.link_entity(e);
    PlacePlayer({1000, 156, 24});

    // The walking routine marked the strafe blocked: the strafe frame ends it.
    Play(e, &CAST_THUG_MOVES[THUG_STRAFE_RIGHT]);
    e->aiflags |= AIFLAG_STEP_BLOCKED;
    const int before = Shots(e);
    Cast_Thug_StrafeFireLeft(e);
    EXPECT_NE(e->currentmove, &CAST_THUG_MOVES[THUG_STRAFE_RIGHT]);
    EXPECT_EQ(e->aiflags & AIFLAG_STEP_BLOCKED, 0);
    EXPECT_EQ(Shots(e), before);

    // Unmarked, the probe toward the wall finds no room: no shot, the move ends.
    Play(e, &CAST_THUG_MOVES[THUG_STRAFE_LEFT]);
    Cast_Thug_StrafeFireRight(e);
    EXPECT_NE(e->currentmove, &CAST_THUG_MOVES[THUG_STRAFE_LEFT]);
    EXPECT_EQ(Shots(e), before);

    // Away from the wall the strafe shot fires and the strafe flag is cleared after.
    Play(e, &CAST_THUG_MOVES[THUG_STRAFE_RIGHT]);
    e->s.origin = {600, -100, 24};
    e->s.angles = {0, 0, 0};
    g_engine.link_entity(e);
    PlacePlayer({856, -100, 24});
    Cast_Thug_StrafeFireLeft(e);
    EXPECT_EQ(Shots(e), before + 1);
    EXPECT_EQ(e->aiflags & AIFLAG_STRAFE_FIRE, 0);
}

TEST_F(FighterTest, TheBitchFacesHerEnemyToShootThenTurnsBackToHerSide) {
    const struct {
        SelfFn think;
        const CastMove* move;
        float turn;
    } rows[] = {{Cast_Bitch_StrafeFireLeft, &CAST_BITCH_MOVES[BITCH_STRAFE_LEFT], 90.0f},
                {Cast_Bitch_StrafeFireRight, &CAST_BITCH_MOVES[BITCH_STRAFE_RIGHT], 270.0f}};
    for (const auto& row : rows) {
        Fresh();
        Edict* e = Enter("cast_bitch");
        ASSERT_NE(e, nullptr);
        Cast_Bitch_DrawWeapon(e);
        Play(e, row.move);
        row.think(e);
        EXPECT_EQ(Shots(e), 1) << row.turn;
        EXPECT_NEAR(e->ideal_yaw, row.turn, 0.5f);
    }
}

// A pipe fighter facing a crouched enemy swings low and hits three times as hard.
// The seated thug's low swing is not lowered: it reaches an enemy shorter
// than he is but not one crouched to the floor.
struct SwingCase {
    const char* name;
    const char* classname;
    DecideFn attack;
    SelfFn hit;
    const CastMove* low;
    int moral;
    int damage;
    float victim_top = 4.0f;
};

class LowSwingTest : public FighterTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(LowSwingTest, ACrouchedEnemyGetsTheLowSwing) {
    const SwingCase& c = GetParam();
    Edict* e = Enter(c.classname, {{"spawnflags", "64"}});
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->aiflags & 0x40, 0);
    e->moral = c.moral;
    Edict* victim = SpawnCharacter({640, -100, 24});
    victim->maxs[2] = c.victim_top;         // crouched
    victim->health = 1000;
    victim->damage_mode = 1;
    victim->cast_group = e->cast_group;     // no rival's double damage
    e->enemy = victim;
    // Some draws keep the bitch's current move; the first that swings swings low.
    for (uint32_t seed = 0; seed < 16 && e->currentmove != c.low; ++seed) {
        Com_SeedRandom(seed);
        ASSERT_EQ(c.attack(e), 1) << c.name;
    }
    ASSERT_EQ(e->currentmove, c.low) << c.name;
    e->s.angles[1] = 0;
    const int health = victim->health;
    c.hit(e);
    // Every swing lands at point-blank range, which the shot code doubles.
    EXPECT_EQ(health - victim->health, 2 * c.damage) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LowSwingTest,
    ::testing::Values(SwingCase{"thug", "cast_thug", Cast_Thug_Attack, Cast_Thug_MeleeHit,
                                &CAST_THUG_MOVES[THUG_LOW_SWING], 3, 24},
                      SwingCase{"thug_moral_8", "cast_thug", Cast_Thug_Attack, Cast_Thug_MeleeHit,
                                &CAST_THUG_MOVES[THUG_LOW_SWING], 8, 48},
                      SwingCase{"runt", "cast_runt", Cast_Runt_Attack, Cast_Runt_MeleeHit,
                                &CAST_RUNT_MOVES[RUNT_LOW_SWING], 3, 24},
                      SwingCase{"bitch", "cast_bitch", Cast_Bitch_Attack, Cast_Bitch_MeleeHit,
                                &CAST_BITCH_MOVES[BITCH_LOW_SWING], 3, 20},
                      SwingCase{"thug_sit", "cast_thug_sit", Cast_ThugSit_Attack, Cast_ThugSit_MeleeHit,
                                &CAST_THUG_SIT_MOVES[TS_LOW_SWING], 3, 30, 24.0f},
                      SwingCase{"thug_sit_moral_8", "cast_thug_sit", Cast_ThugSit_Attack, Cast_ThugSit_MeleeHit,
                                &CAST_THUG_SIT_MOVES[TS_LOW_SWING], 8, 30, 24.0f}),
    [](const auto& row) { return std::string(row.param.name); });

// Each swing the fight decides on starts with a grunt of the fighter's sex,
// from a hired man as from anyone, though he spoke a moment ago: his own
// think reaches the decision with the enemy at arm's length.
struct GruntCase {
    const char* name;
    const char* classname;
    int cast_group;
    std::vector<const CastMove*> swings;
    const char* grunts;   // the folder of the grunt lines
};

class SwingGruntTest : public FighterTest, public ::testing::WithParamInterface<GruntCase> {};

TEST_P(SwingGruntTest, EverySwingDecisionGrunts) {
    const GruntCase& c = GetParam();
    Edict* e = Enter(c.classname, {{"spawnflags", "64"}});
    ASSERT_NE(e, nullptr);
    e->cast_group = c.cast_group;
    player->health = 100000;
    PlacePlayer({640, -100, 24});
    AI_MakeEnemy(e, player, 0);
    e->enemy = player;
    const auto swinging = [&] {
        return std::find(c.swings.begin(), c.swings.end(), e->currentmove) != c.swings.end();
    };
    int swings = 0;
    for (int frame = 0; frame < 200 && swings < 3; ++frame) {
        const CastMove* was = e->currentmove;
        const int was_frame = e->s.frame;
        // Another line has just been said.
        e->last_talk_time = level.time;
        const size_t heard = Fake().sounds.size();
        Frame();
        // A swing begins: a new move, or the same one from its start again.
        if (!swinging() || (e->currentmove == was && e->s.frame > was_frame)) {
            continue;
        }
        ++swings;
        std::string lines;
        bool grunted = false;
        for (size_t i = heard; i < Fake().sounds.size(); ++i) {
            const FakeSound& s = Fake().sounds[i];
            const std::string& sound = Fake().sound_names[static_cast<size_t>(s.index - 1)];
            if (s.ent == e) {
                lines += " " + sound;
                grunted = grunted || sound.find(c.grunts) == 0;
            }
        }
        EXPECT_TRUE(grunted) << c.name << " swing " << swings << ", said:" << lines;
    }
    EXPECT_EQ(swings, 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwingGruntTest,
    ::testing::Values(
        GruntCase{"hired_thug", "cast_thug", 1,
                  {&CAST_THUG_MOVES[THUG_SWING1], &CAST_THUG_MOVES[THUG_SWING2], &CAST_THUG_MOVES[THUG_SWING3],
                   &CAST_THUG_MOVES[THUG_SWING4], &CAST_THUG_MOVES[THUG_HEAVY_SWING],
                   &CAST_THUG_MOVES[THUG_LOW_SWING]},
                  "actors/male/fight/grunt/"},
        GruntCase{"runt", "cast_runt", 0,
                  {&CAST_RUNT_MOVES[RUNT_SWING1], &CAST_RUNT_MOVES[RUNT_SWING2], &CAST_RUNT_MOVES[RUNT_SWING3],
                   &CAST_RUNT_MOVES[RUNT_SWING4], &CAST_RUNT_MOVES[RUNT_HEAVY_SWING],
                   &CAST_RUNT_MOVES[RUNT_LOW_SWING]},
                  "actors/male/fight/grunt/"},
        GruntCase{"hired_bitch", "cast_bitch", 1,
                  {&CAST_BITCH_MOVES[BITCH_SWING1], &CAST_BITCH_MOVES[BITCH_SWING2],
                   &CAST_BITCH_MOVES[BITCH_LOW_SWING]},
                  "actors/female/fight/grunt/"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FighterTest, AnEnemyThatVanishesMidMoveLeavesTheThinksHarmless) {
    struct Row {
        const char* name;
        const char* spawnflags;
        const CastMove* move;
        SelfFn think;
        bool stands;                // the think returns the character to its stand
    };
    const Row rows[] = {
        {"mid-burst", "0", &CAST_THUG_MOVES[THUG_STAND_FIRE], Cast_Thug_FireForward, true},
        {"mid-strafe", "0", &CAST_THUG_MOVES[THUG_STRAFE_RIGHT], Cast_Thug_StrafeFireLeft, true},
        {"mid-swing", "64", &CAST_THUG_MOVES[THUG_SWING1], Cast_Thug_MeleeHit, false},
        {"range check", "64", &CAST_THUG_MOVES[THUG_SWING1], Cast_Thug_MeleeRangeCheck, true},
        {"evade turn", "0", &CAST_THUG_MOVES[THUG_EVADE_TURN], Cast_Thug_FaceEnemy, false},
    };
    for (const Row& row : rows) {
        for (bool freed : {false, true}) {
            Fresh();
            Edict* e = Enter("cast_thug", {{"spawnflags", row.spawnflags}});
            ASSERT_NE(e, nullptr);
            Fighter_DrawWeapons(e, THUG_FIGHTER);
            Play(e, row.move);
            const int shots = Shots(e);
            if (freed) {
                e->enemy->in_use = 0;      // gone between frames
            } else {
                e->enemy = nullptr;
            }
            row.think(e);
            EXPECT_EQ(Shots(e), shots) << row.name;
            if (row.stands) {
                EXPECT_EQ(e->currentmove, e->move_stand) << row.name;
            } else {
                EXPECT_EQ(e->currentmove, row.move) << row.name;
            }
            player->in_use = 1;
        }
    }
}

TEST_F(FighterTest, AnEnemyKilledMidSwingOrMidBurstStopsTheFight) {
    for (bool pipe : {false, true}) {
        Fresh();
        Edict* e = Enter("cast_thug", {{"spawnflags", pipe ? "64" : "0"}});
        ASSERT_NE(e, nullptr);
        Fighter_DrawWeapons(e, THUG_FIGHTER);
        PlacePlayer({640, -100, 24});
        const CastMove* move = pipe ? &CAST_THUG_MOVES[THUG_SWING1] : &CAST_THUG_MOVES[THUG_STAND_FIRE];
        Play(e, move);
        const Vector3 up = {0, 0, 1};
        Combat_Damage(player, e, e, nullptr, player->s.origin, &up, 1000, 0, 0, MOD_NONE);
        ASSERT_LE(player->health, 0);
        const int shots = Shots(e);
        // The rest of the move's frames run; no shot, no hit, the fighter stands.
        for (int i = 0; i < 12 && e->currentmove == move; ++i) {
            Frame();
        }
        EXPECT_EQ(Shots(e), shots) << (pipe ? "pipe" : "pistols");
        EXPECT_NE(e->currentmove, move) << (pipe ? "pipe" : "pistols");
    }
}

TEST_F(FighterTest, ADrawOfExactlyOneTakesTheLastSlot) {
    const uint32_t seed = SeedForTopDraw();
    for (int n : {1, 4, 10}) {
        Com_SeedRandom(seed);
        EXPECT_EQ(Fighter_UniformSlot(n), n - 1) << n;
    }
    // The bitch's ten-slot gesture draw: the top draw plays her last gesture.
    Edict* e = Enter("cast_bitch");
    ASSERT_NE(e, nullptr);
    e->enemy = nullptr;
    e->aiflags |= 0x10000;
    Play(e, e->move_stand);
    Com_SeedRandom(seed);
    Cast_Bitch_Talk(e);
    EXPECT_EQ(e->currentmove, &CAST_BITCH_MOVES[BITCH_TALK9]);
}

TEST_F(FighterTest, ThugAndRuntNeverDuckAndDraw) {
    // Far away and faced squarely, on any seed, crouching or not: the
    // decisions never reach the duck-and-draw chain.
    for (const char* classname : {"cast_thug", "cast_runt"}) {
        Fresh();
        Edict* e = Enter(classname);
        ASSERT_NE(e, nullptr);
        PlacePlayer({300, -100, 24});
        const CastMove* chain[] = {&CAST_RUNT_MOVES[RUNT_DUCK_DRAW], &CAST_RUNT_MOVES[RUNT_CROUCHED_FIRE],
                                   &CAST_THUG_MOVES[THUG_CROUCHED_FIRE]};
        for (uint32_t seed = 0; seed < 64; ++seed) {
            Com_SeedRandom(seed);
            e->attack_hold_time = level.time - 10.0f;
            e->attack(e);
            for (const CastMove* move : chain) {
                EXPECT_NE(e->currentmove, move) << classname << " seed " << seed;
            }
            e->s.angles = {0, 0, 0};
        }
    }
}

TEST_F(FighterTest, AnUnarmedPlayerDrawsNoDodge) {
    // Facing the thug squarely: with no weapon record the aimed-at dodge never
    // runs the attack callback again (a seed whose draws are all above 0.1).
    Edict* e = Enter("cast_thug");
    ASSERT_NE(e, nullptr);
    Fighter_DrawWeapons(e, THUG_FIGHTER);
    player->client->pers.weapon = nullptr;
    e->last_sidestep_time = level.time;
    Play(e, &CAST_THUG_MOVES[THUG_STAND_FIRE]);
    Cast_Thug_FireForward(e);
    EXPECT_EQ(e->currentmove, &CAST_THUG_MOVES[THUG_STAND_FIRE]);
    EXPECT_EQ(Shots(e), 1);
}

TEST_F(FighterTest, AGibbedThugShotAgainStaysGone) {
    Edict* e = Enter("cast_thug");
    ASSERT_NE(e, nullptr);
    const Vector3 up = {0, 0, 1};
    Combat_Damage(e, Ent(0), Ent(0), nullptr, e->s.origin, &up, 1000, 0, 0, MOD_NONE);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    EXPECT_EQ(CountClass("weapon_pistol"), 0) << "a burst body drops nothing";
    const int drops = CountClass("weapon_pistol");
    for (int i = 0; i < 5; ++i) {
        if (e->in_use) {
            Combat_Damage(e, player, player, nullptr, e->s.origin, &up, 50, 0, 0, MOD_NONE);
        }
        Frame();
    }
    EXPECT_EQ(CountClass("weapon_pistol"), drops);
}

}  // namespace
