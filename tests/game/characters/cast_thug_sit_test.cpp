// The seated thug: the think rises him once when his move leaves the seated
// idles (and never twice), the rise hands over to the chosen move, and his
// avoid reaction picks the walk that fits; spawned, he starts seated or
// (0x80) risen, chooses his idles, flinches after rising, fights as the
// seated thug does, and his death sounds the floor he falls on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_thug_sit.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"
#include "shared/shared_testing.h"

namespace {

constexpr CastFrame STILL[4] = {{nullptr, 0.0f, nullptr}, {nullptr, 0.0f, nullptr}, {nullptr, 0.0f, nullptr},
                                {nullptr, 0.0f, nullptr}};
const CastMove SEATED_IDLE = {47, 50, STILL, nullptr};
const CastMove PAIN = {500, 503, STILL, nullptr};
const CastMove CROUCH_WALK = {600, 603, STILL, nullptr};
const CastMove AVOID_WALK = {610, 613, STILL, nullptr};
const CastMove REVERSE_WALK = {620, 623, STILL, nullptr};

void OtherAvoid(Edict*, Edict*, int) {}

class SeatedTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
        thug = ED_Alloc();
        thug->classname = "cast_thug_sit";
        thug->scale = 1.0f;
        thug->health = 100;
        thug->server_flags |= SERVER_FLAG_CHARACTER;
        thug->maxs = {16, 16, 48};
        thug->avoid = Cast_ThugSit_Avoid;
        thug->move_stand = &SEATED_IDLE;
        thug->currentmove = &SEATED_IDLE;
        thug->s.frame = 47;
        thug->s.parts[3].flags = 3;
        thug->s.parts[4].flags = 3;
        thug->groundentity = Ent(0);
        thug->move_avoid_crwalk = &CROUCH_WALK;
        thug->move_avoid_walk = &AVOID_WALK;
        thug->move_avoid_reverse_walk = &REVERSE_WALK;
    }

    Edict* thug = nullptr;
};

struct RiseCase {
    const char* name;
    int first_frame;
    int health;
    bool seated_avoid;
    bool rises;
};

class SeatedRiseTest : public SeatedTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(SeatedRiseTest, OnlyAMoveOutsideTheSeatedIdlesRisesHim) {
    const RiseCase& c = GetParam();
    const CastMove chosen = {c.first_frame, c.first_frame + 3, STILL, nullptr};
    thug->currentmove = &chosen;
    thug->s.frame = c.first_frame;
    thug->health = c.health;
    if (!c.seated_avoid) {
        thug->avoid = OtherAvoid;
    }
    EXPECT_EQ(Cast_ThugSit_WantsToRise(thug), c.rises) << c.name;
    Cast_Think(thug);
    EXPECT_EQ(thug->currentmove == &CAST_THUG_SIT_MOVES[TS_RISE], c.rises) << c.name;
    EXPECT_EQ((thug->spawnflags & 0x80) != 0, c.rises) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatedRiseTest,
                         ::testing::Values(RiseCase{"below_the_seated_idles", 46, 100, true, true},
                                           RiseCase{"first_seated_idle", 47, 100, true, false},
                                           RiseCase{"last_seated_idle", 396, 100, true, false},
                                           RiseCase{"above_the_seated_idles", 397, 100, true, true},
                                           RiseCase{"dead", 500, 0, true, false},
                                           RiseCase{"not_seated", 500, 100, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SeatedTest, HeRisesOnceThenPlaysTheChosenMove) {
    thug->currentmove = &PAIN;
    thug->s.frame = 500;
    Cast_Think(thug);
    EXPECT_EQ(thug->currentmove, &CAST_THUG_SIT_MOVES[TS_RISE]);
    EXPECT_EQ(thug->oldcurrentmove, &PAIN);
    EXPECT_EQ(thug->move_stand, &CAST_THUG_SIT_MOVES[TS_STAND]);
    EXPECT_EQ(thug->spawnflags & 0x80, 0x80);
    EXPECT_EQ(thug->s.parts[3].flags, 0);
    EXPECT_EQ(thug->s.parts[4].flags, 0);

    // Every frame of the rise shows once, then the chosen move from its start.
    std::vector<int> shown;
    while (shown.size() < 20 && thug->currentmove == &CAST_THUG_SIT_MOVES[TS_RISE]) {
        shown.push_back(thug->s.frame);
        Cast_Think(thug);
    }
    EXPECT_EQ(shown, (std::vector<int>{408, 409, 410, 411, 412, 413, 414, 415, 416}));
    EXPECT_EQ(thug->currentmove, &PAIN);
    EXPECT_EQ(thug->s.frame, 500);

    // Standing now: the chosen moves play without another rise.
    EXPECT_FALSE(Cast_ThugSit_WantsToRise(thug));
    for (int i = 0; i < 5; ++i) {
        Cast_Think(thug);
        EXPECT_EQ(thug->currentmove, &PAIN);
    }
}

struct AvoidCase {
    const char* name;
    float box_top;
    float distance;
    int face;
    bool on_ground;
    const CastMove* move;
};

class SeatedAvoidTest : public SeatedTest, public ::testing::WithParamInterface<AvoidCase> {};

TEST_P(SeatedAvoidTest, TheWalkFitsTheDistanceAndCrouch) {
    const AvoidCase& c = GetParam();
    Edict* other = ED_Alloc();
    other->s.origin = {c.distance, 0, 0};
    thug->maxs[2] = c.box_top;
    if (!c.on_ground) {
        thug->groundentity = nullptr;
    }
    level.time = 5.0f;
    Cast_ThugSit_Avoid(thug, other, c.face);
    EXPECT_EQ(thug->currentmove, c.move) << c.name;
    if (c.on_ground) {
        EXPECT_FLOAT_EQ(thug->avoid_time, 5.0f);
        EXPECT_EQ(thug->avoid_ent, c.face ? other : nullptr);
        EXPECT_FLOAT_EQ(thug->ideal_yaw, c.face ? 0.0f : 180.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatedAvoidTest,
                         ::testing::Values(AvoidCase{"crouched", 24, 200, 1, true, &CROUCH_WALK},
                                           AvoidCase{"far_facing", 48, 200, 1, true, &AVOID_WALK},
                                           AvoidCase{"near_facing", 48, 50, 1, true, &REVERSE_WALK},
                                           AvoidCase{"near_turning_away", 48, 50, 0, true, &AVOID_WALK},
                                           AvoidCase{"in_the_air", 48, 50, 1, false, &SEATED_IDLE}),
                         [](const auto& row) { return std::string(row.param.name); });

// Told to avoid no one (the other gone between frames), he goes back to his
// stand whether he was to face it or not.
TEST_F(SeatedTest, WithNoOneToAvoidHeStands) {
    thug->currentmove = &PAIN;
    Cast_ThugSit_Avoid(thug, nullptr, 1);
    EXPECT_EQ(thug->currentmove, &SEATED_IDLE);
    thug->currentmove = &PAIN;
    Cast_ThugSit_Avoid(thug, nullptr, 0);
    EXPECT_EQ(thug->currentmove, &SEATED_IDLE);
}

}  // namespace

namespace {

const CastMove* SitMove(THUG_SIT_MOVE m) {
    return &CAST_THUG_SIT_MOVES[m];
}

class ThugSitSpawnTest : public WorldTest {
protected:
    Edict* Enter(const char* origin, std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"origin", origin});
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock("cast_thug_sit", keys));
        char info[MAX_INFO_STRING];
        std::strcpy(info, "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120");
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        Edict* e = FindClass("cast_thug_sit");
        RunFrames(3);
        return e;
    }

    std::string Model(const Edict* e, int slot) const {
        const int index = e->s.parts[slot].model_index;
        return index > 0 ? Fake().models[static_cast<size_t>(index - 1)] : "";
    }

    Edict* player = nullptr;
};

struct SitSpawnCase {
    const char* name;
    int spawnflags;
    THUG_SIT_MOVE stand;
    bool risen_mark;
    const char* weapon;
    uint8_t weapon_flags;
};

class ThugSitSpawnRowTest : public ThugSitSpawnTest, public ::testing::WithParamInterface<SitSpawnCase> {};

// Placed with 0x80 he starts risen (standing idle, render mark); a pipe
// carrier holds his pipe, a pistol carrier his holstered left pistol.
TEST_P(ThugSitSpawnRowTest, SpawnflagsChooseHowHeStarts) {
    const SitSpawnCase& c = GetParam();
    Edict* e = Enter("-500 -100 24", {{"spawnflags", std::to_string(c.spawnflags)}});
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->move_stand, SitMove(c.stand)) << c.name;
    EXPECT_EQ((e->s.render_flags & 0x2000) != 0, c.risen_mark) << c.name;
    EXPECT_EQ(Model(e, 3), c.weapon) << c.name;
    EXPECT_EQ(e->s.parts[3].flags, c.weapon_flags) << c.name;
    EXPECT_EQ(e->maxs, (Vector3{16, 16, 48})) << c.name;
    EXPECT_EQ(e->acc, 2) << c.name;
    EXPECT_EQ(e->avoid, Cast_ThugSit_Avoid) << c.name;
    EXPECT_EQ(e->move_run, SitMove(TS_RUN)) << c.name;
    EXPECT_EQ(e->move_stand_evade, SitMove(TS_STAND_EVADE)) << c.name;
    EXPECT_EQ(e->backoff, nullptr) << c.name;
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(e->move_stand, SitMove(c.stand)) << c.name << ": idling does not rise him";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThugSitSpawnRowTest,
    ::testing::Values(SitSpawnCase{"seated", 0, TS_SEATED1, false, "models/actors/thug_sit/l_pstl.mdx", 3},
                      SitSpawnCase{"placed_risen", 0x80, TS_STAND, true, "models/actors/thug_sit/l_pstl.mdx", 3},
                      SitSpawnCase{"pipe", 0x40, TS_SEATED1, false, "models/actors/thug_sit/pipe.mdx", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Shot in the body while seated, he rises first and then flinches with the
// body pain the hit chose.
TEST_F(ThugSitSpawnTest, ShotSeatedHeRisesThenFlinches) {
    Restart({{"skill", "0"}});   // (above 0 half the hits bring no flinch)
    Edict* e = Enter("-500 -100 24");
    ASSERT_NE(e, nullptr);
    player->s.origin = {-300, -100, 24};
    Cast_ThugSit_Pain(e, player, 0.0f, 10, 2, 0);
    const CastMove* pain = e->currentmove;
    ASSERT_TRUE(pain == SitMove(TS_PAIN_BODY_FRONT) || pain == SitMove(TS_PAIN_BODY_LEFT) ||
                pain == SitMove(TS_PAIN_BODY_RIGHT))
        << "move " << (pain - CAST_THUG_SIT_MOVES) << " skill " << gv.skill->value;
    std::vector<int> shown;
    Cast_Think(e);
    ASSERT_EQ(e->currentmove, SitMove(TS_RISE));
    while (shown.size() < 20 && e->currentmove == SitMove(TS_RISE)) {
        shown.push_back(e->s.frame);
        Cast_Think(e);
    }
    EXPECT_EQ(shown, (std::vector<int>{408, 409, 410, 411, 412, 413, 414, 415, 416}));
    EXPECT_EQ(e->currentmove, pain);
    EXPECT_EQ(e->s.frame, pain->first_frame);
    EXPECT_NE(e->spawnflags & 0x80, 0);
    EXPECT_EQ(e->s.parts[3].flags, 0) << "pistols drawn";
    EXPECT_EQ(e->s.parts[4].flags, 0);
}

struct SitIdleCase {
    const char* name;
    bool risen;
    bool talk;   // the talk callback in a conversation, else the idle end
    THUG_SIT_MOVE last;   // the last seated idle the choice reaches
};

class ThugSitIdleTest : public ThugSitSpawnTest, public ::testing::WithParamInterface<SitIdleCase> {};

TEST_P(ThugSitIdleTest, SeatedHeChoosesSeatedIdlesAndRisenTheStandingOne) {
    const SitIdleCase& c = GetParam();
    Edict* e = Enter("-500 -100 24", {{"spawnflags", c.risen ? "128" : "0"}});
    ASSERT_NE(e, nullptr);
    std::set<const CastMove*> reached;
    for (int i = 0; i < 600; ++i) {
        e->currentmove = e->move_stand;
        e->evade_time = -10.0f;
        e->aiflags |= 0x10000;
        if (c.talk) {
            Cast_ThugSit_Talk(e);
        } else {
            Cast_ThugSit_StandEnd(e);
        }
        reached.insert(e->currentmove);
    }
    if (c.risen) {
        EXPECT_EQ(reached, (std::set<const CastMove*>{SitMove(TS_STAND)})) << c.name;
        return;
    }
    std::set<const CastMove*> expected;
    for (int m = TS_SEATED1; m <= c.last; ++m) {
        expected.insert(SitMove(static_cast<THUG_SIT_MOVE>(m)));
    }
    EXPECT_EQ(reached, expected) << c.name;
    EXPECT_EQ(e->move_stand, SitMove(TS_SEATED1)) << c.name << ": still seated";
}

INSTANTIATE_TEST_SUITE_P(Cases, ThugSitIdleTest,
                         ::testing::Values(SitIdleCase{"idle_end", false, false, TS_SEATED9},
                                           SitIdleCase{"talking", false, true, TS_SEATED16},
                                           SitIdleCase{"risen_idle_end", true, false, TS_STAND},
                                           SitIdleCase{"risen_talking", true, true, TS_STAND}),
                         [](const auto& row) { return std::string(row.param.name); });

// Risen and holstered, the seated thug fires crouched without drawing; far
// off and facing his enemy squarely he ducks to draw on a half chance (the
// chain goes on in the crouched fire), near he draws standing; drawn he
// fires.
TEST_F(ThugSitSpawnTest, HeDucksToDrawFarOffAndFiresCrouchedWithoutDrawing) {
    Edict* e = Enter("-500 -100 24", {{"spawnflags", "128"}});
    ASSERT_NE(e, nullptr);
    player->health = 100;
    e->enemy = player;
    e->attack_hold_time = level.time - 5.0f;
    const auto face = [&] {
        e->s.angles[1] = G_YawBetween(e, player);
        e->ideal_yaw = e->s.angles[1];
    };

    player->s.origin = {-300, -100, 24};
    face();
    e->maxs[2] = 24;
    EXPECT_EQ(Cast_ThugSit_Attack(e), 1);
    EXPECT_EQ(e->currentmove, SitMove(TS_CROUCH_PISTOL_FIRE));
    EXPECT_EQ(e->s.parts[3].flags, 3) << "still holstered";
    e->maxs[2] = 48;

    struct Case {
        float x;   // the enemy's place along y = -100
        bool ducks;
    };
    for (const Case& c : {Case{100.0f, true}, Case{-200.0f, false}}) {
        player->s.origin = {c.x, -100, 24};
        face();
        std::set<const CastMove*> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Com_SeedRandom(seed);
            e->maxs[2] = 48;
            e->aiflags &= ~0x100;
            e->s.parts[3].flags = 3;
            e->s.parts[4].flags = 3;
            ASSERT_EQ(Cast_ThugSit_Attack(e), 1);
            seen.insert(e->currentmove);
        }
        EXPECT_TRUE(seen.count(SitMove(TS_DRAW))) << c.x;
        EXPECT_EQ(seen.count(SitMove(TS_DUCK_DRAW)) == 1, c.ducks) << c.x;
    }
    // The duck-and-draw goes on in the crouched fire.
    Cast_ThugSit_CrouchDownEnd(e);
    EXPECT_EQ(e->currentmove, SitMove(TS_CROUCH_FIRE));

    e->s.parts[3].flags = 0;
    e->maxs[2] = 48;
    e->currentmove = SitMove(TS_STAND);
    e->attack_hold_time = level.time + 10.0f;   // no strafe or backing off yet
    Com_SeedRandom(3);
    EXPECT_EQ(Cast_ThugSit_Attack(e), 1);
    EXPECT_TRUE(e->currentmove == SitMove(TS_STAND_FIRE) || e->currentmove == SitMove(TS_CROUCH_DOWN));
    e->enemy = nullptr;
    EXPECT_EQ(Cast_ThugSit_Attack(e), 0) << "an enemy gone between frames";
}

// Drawn, with his attack hold over, he fights as the thug column says: backs
// off firing from a flamethrower, walks back firing from a near enemy, and
// strafes one farther off.
TEST_F(ThugSitSpawnTest, DrawnHeBacksOffStrafesAndWalksBackFiring) {
    Edict* e = Enter("-500 -100 24", {{"spawnflags", "128"}});
    ASSERT_NE(e, nullptr);
    player->health = 100;
    struct Case {
        const char* name;
        float d;
        const char* weapon;
        std::vector<THUG_SIT_MOVE> expected;
    };
    const Case cases[] = {
        {"flamethrower", 300.0f, "weapon_flamethrower", {TS_BACK_RUN_FIRE}},
        {"near", 100.0f, "weapon_pistol", {TS_BACK_WALK_FIRE}},
        {"farther", 300.0f, "weapon_pistol", {TS_STRAFE_LEFT, TS_STRAFE_RIGHT, TS_STAND_FIRE}},
    };
    for (const Case& c : cases) {
        player->client->pers.weapon = Item_FindByClassname(c.weapon);
        ASSERT_NE(player->client->pers.weapon, nullptr) << c.weapon;
        player->s.origin = {e->s.origin[0] - c.d, e->s.origin[1], e->s.origin[2]};   // west, in the open
        g_engine.link_entity(player);
        std::set<const CastMove*> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Com_SeedRandom(seed);
            e->enemy = player;
            e->s.parts[3].flags = 0;
            e->s.parts[4].flags = 0;
            e->maxs[2] = 48;
            e->aiflags &= ~0x100;
            e->currentmove = SitMove(TS_STAND);
            e->attack_hold_time = level.time - 5.0f;
            e->last_sidestep_time = level.time - 5.0f;
            e->last_sidestep_side = 0;
            e->s.angles[1] = 180.0f;
            ASSERT_EQ(Cast_ThugSit_Attack(e), 1) << c.name;
            if (e->currentmove != SitMove(TS_CROUCH_DOWN)) {   // his one-in-20 crouch
                seen.insert(e->currentmove);
            }
        }
        // Every choice is one of the expected moves, and the first of them
        // (the one the case is about) comes up.
        for (const CastMove* m : seen) {
            bool listed = false;
            for (THUG_SIT_MOVE x : c.expected) listed = listed || m == SitMove(x);
            EXPECT_TRUE(listed) << c.name << ": move " << (m - CAST_THUG_SIT_MOVES);
        }
        EXPECT_TRUE(seen.count(SitMove(c.expected.front()))) << c.name;
    }
}

// The pipe: swings within 48 whatever the enemy does, lunges within 72,
// closes in farther off; a swing hits for 10 whatever his moral.
TEST_F(ThugSitSpawnTest, HisPipeSwingsWithin48LungesWithin72AndHitsForTen) {
    Edict* e = Enter("-500 -100 24", {{"spawnflags", "192"}});
    ASSERT_NE(e, nullptr);
    player->health = 100;
    e->enemy = player;
    struct Case {
        float d;
        int result;
        bool swings;
        bool lunges;
    };
    const std::set<const CastMove*> swings = {SitMove(TS_SWING1), SitMove(TS_SWING2), SitMove(TS_SWING3),
                                              SitMove(TS_SWING4), SitMove(TS_HEAVY_SWING)};
    for (const Case& c : {Case{40.0f, 1, true, false}, Case{60.0f, 1, false, true}, Case{100.0f, 0, false, false}}) {
        player->s.origin = {e->s.origin[0] + c.d, e->s.origin[1], e->s.origin[2]};
        player->velocity = {300, 0, 0};   // walking away
        player->maxs[2] = e->maxs[2];     // as tall as he is: no low swing
        g_engine.link_entity(player);
        std::set<const CastMove*> seen;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            Com_SeedRandom(seed);
            e->currentmove = SitMove(TS_STAND);
            EXPECT_EQ(Cast_ThugSit_Attack(e), c.result) << c.d;
            seen.insert(e->currentmove);
        }
        bool all_swings = true;
        for (const CastMove* m : seen) all_swings = all_swings && swings.count(m);
        EXPECT_EQ(all_swings, c.swings) << c.d;
        if (c.swings) {
            EXPECT_EQ(seen.size(), 5u) << "five swings";
        }
        EXPECT_EQ(seen.count(SitMove(TS_LUNGE)) == 1 && seen.size() == 1, c.lunges) << c.d;
    }
    // A swing at a crate in front of him.
    player->velocity = {};
    player->s.origin = {-900, 300, 24};
    g_engine.link_entity(player);
    Edict* crate = SpawnBox({-460, -100, 24}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_NONE);
    crate->damage_mode = 1;
    crate->health = 1000;
    e->enemy = crate;
    e->s.angles[1] = 0.0f;
    int dealt[2] = {};
    for (int i = 0; i < 2; ++i) {
        e->moral = i == 0 ? 4 : 8;
        e->currentmove = SitMove(TS_SWING1);
        e->last_talk_time = level.time;
        crate->health = 1000;
        Cast_ThugSit_MeleeHit(e);
        dealt[i] = 1000 - crate->health;
    }
    EXPECT_GT(dealt[0], 0);
    EXPECT_EQ(dealt[1], dealt[0]) << "his moral does not raise the damage";
}

// He swings low only at an enemy whose box top is below his own (a crouched
// one), not at one who merely stands lower.
TEST_F(ThugSitSpawnTest, HisLowSwingIsForACrouchedEnemyNotALowerOne) {
    Edict* e = Enter("-500 -100 24", {{"spawnflags", "192"}});
    ASSERT_NE(e, nullptr);
    player->health = 100;
    e->enemy = player;
    struct Case {
        const char* name;
        float below;    // how far the enemy's origin lies below his
        float top;      // the enemy's box top
        bool low;
    };
    for (const Case& c : {Case{"level and as tall", 0.0f, 48.0f, false}, Case{"lower, as tall", 4.0f, 48.0f, false},
                          Case{"crouched", 0.0f, 24.0f, true}}) {
        player->s.origin = {e->s.origin[0] + 40.0f, e->s.origin[1], e->s.origin[2] - c.below};
        player->velocity = {};
        player->maxs[2] = c.top;
        g_engine.link_entity(player);
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            Com_SeedRandom(seed);
            e->currentmove = SitMove(TS_STAND);
            ASSERT_EQ(Cast_ThugSit_Attack(e), 1) << c.name;
            EXPECT_EQ(e->currentmove == SitMove(TS_LOW_SWING), c.low) << c.name;
        }
    }
}

// His strafe fire runs his own strafe shot: each shot frame first probes 96
// units to the side the move steps to (by the south wall that ends the move
// unfired), the shots in the open do not count toward his burst, and a
// player who aims at him right after his side step does not make him decide
// his attack again.
TEST_F(ThugSitSpawnTest, HisStrafeShotsProbeTheirSideAndKeepOutOfTheBurst) {
    Edict* e = Enter("-500 -440 24", {{"spawnflags", "128"}});   // 56 units from the south wall
    ASSERT_NE(e, nullptr);
    player->health = 100;
    player->client->pers.weapon = Item_FindByClassname("weapon_pistol");
    ASSERT_NE(player->client->pers.weapon, nullptr);
    player->s.origin = {-800, -440, 24};   // west, facing him squarely
    player->s.angles = {0, 0, 0};
    g_engine.link_entity(player);
    // Only the north (his right) is clear for a side step: every strafe he
    // chooses steps that way.
    int strafes = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Com_SeedRandom(seed);
        e->enemy = player;
        e->s.parts[3].flags = 0;
        e->s.parts[4].flags = 0;
        e->maxs[2] = 48;
        e->aiflags &= ~0x100;
        e->currentmove = SitMove(TS_STAND);
        e->attack_hold_time = level.time - 5.0f;
        e->last_sidestep_time = level.time - 5.0f;
        e->last_sidestep_side = static_cast<int>(seed % 3) - 1;
        e->s.angles[1] = 180.0f;
        ASSERT_EQ(Cast_ThugSit_Attack(e), 1);
        EXPECT_NE(e->currentmove, SitMove(TS_STRAFE_LEFT)) << "seed " << seed;
        strafes += e->currentmove == SitMove(TS_STRAFE_RIGHT);
    }
    EXPECT_GT(strafes, 0);

    struct Case {
        const char* name;
        THUG_SIT_MOVE move;   // facing west, the left step goes south
        bool fires;
    };
    for (const Case& c : {Case{"toward the wall", TS_STRAFE_LEFT, false}, Case{"into the open", TS_STRAFE_RIGHT, true}}) {
        e->enemy = player;
        e->s.parts[3].flags = 0;
        e->s.parts[4].flags = 0;
        e->s.angles[1] = 180.0f;
        e->ideal_yaw = 180.0f;
        e->s.origin = {-500, -440, 24};
        g_engine.link_entity(e);
        e->last_sidestep_time = level.time;   // he has just stepped aside
        e->noise_time = level.time;           // within a burst
        e->duration = 5.0f;
        e->currentmove = SitMove(c.move);
        e->s.frame = 0;   // the move starts at its first frame
        Fake().sounds.clear();
        Cast_Think(e);
        bool fired = false;
        for (const FakeSound& snd : Fake().sounds) {
            fired = fired || Fake().sound_names[static_cast<size_t>(snd.index - 1)] == "weapons/machinegun/machgf1b.wav";
        }
        EXPECT_EQ(fired, c.fires) << c.name;
        EXPECT_EQ(e->currentmove == SitMove(c.move), c.fires) << c.name;
        EXPECT_EQ(e->duration, 5.0f) << c.name << ": a strafe shot is not counted";
        EXPECT_EQ(e->aiflags & 0x4000000, 0) << c.name;
    }
}

// Killed by a head shot on the wooden plate: the head-shot death, the
// dropped pistol, and the wooden body-fall sounds at 0.6 and 1.0 s.
TEST_F(ThugSitSpawnTest, ADeathOnWoodSoundsTheWoodenFallsInTurn) {
    Edict* e = Enter("-200 -400 24");
    ASSERT_NE(e, nullptr);
    Fake().sounds.clear();
    e->health = -5;
    const float died = level.time;
    Cast_ThugSit_Die(e, player, player, 50, e->s.origin, 0, 0);
    EXPECT_EQ(e->currentmove, SitMove(TS_DEATH_HEAD));
    EXPECT_NE(FindClass("weapon_pistol"), nullptr) << "the pistol he drops";
    std::vector<std::pair<std::string, float>> falls;
    for (int i = 0; i < 20; ++i) {
        const size_t before = Fake().sounds.size();
        Frame();
        for (size_t k = before; k < Fake().sounds.size(); ++k) {
            const FakeSound& s = Fake().sounds[k];
            const std::string name = Fake().sound_names[static_cast<size_t>(s.index - 1)];
            if (name.find("bodyfalls") != std::string::npos) {
                falls.push_back({name, level.time - died});
            }
        }
    }
    ASSERT_EQ(falls.size(), 2u);
    EXPECT_EQ(falls[0].first, "actors/player/bodyfalls/woodd1.wav");
    EXPECT_NEAR(falls[0].second, 0.6f, 0.11f);
    EXPECT_EQ(falls[1].first, "actors/player/bodyfalls/woodd2.wav");
    EXPECT_NEAR(falls[1].second, 1.0f, 0.11f);
}

}  // namespace
