// The thug, runt and bitch: what each classname spawns as, the walk home,
// death and the corpse, their move tables and their place in saved games.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/characters/cast_bitch.h"
#include "game/characters/cast_runt.h"
#include "game/characters/cast_thug.h"
#include "game/level/save.h"
#include "game/save/save_layout.h"
#include "game/services/character_services.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

const CastMove* ThugMove(THUG_MOVE m) {
    return &CAST_THUG_MOVES[m];
}

class CastThugTest : public WorldTest {
protected:
    // The ground hall with a player start and one character with extra keys.
    Edict* Enter(const std::string& classname, const char* origin, bool with_player = true,
                 std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"origin", origin});
        keys.push_back({"angle", "90"});
        LoadGameMap("cast_ground", WORLD_BLOCK +
                                       EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock(classname, keys));
        if (with_player) {
            char info[MAX_INFO_STRING];
            std::strcpy(info, INFO);
            EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
            exports->client_begin(Ent(1));
        }
        return FindClass(classname.c_str());
    }

    // Enough to kill, not to burst the body.
    void Kill(Edict* e, int damage = 50) {
        e->health = std::min(e->health, 10);
        const Vector3 up = {0, 0, 1};
        Combat_Damage(e, Ent(0), Ent(0), nullptr, e->s.origin, &up, damage, 0, 0, MOD_NONE);
    }
};

std::string ModelOf(const Edict* e, int slot) {
    const int index = e->s.parts[slot].model_index;
    return index > 0 ? Fake().models[static_cast<size_t>(index - 1)] : std::string();
}

// What each of the fighters' classnames spawns as.
struct SpawnCase {
    const char* name;
    const char* classname;
    std::vector<std::pair<std::string, std::string>> keys;
    const CastMove* stand;
    const CastMove* avoid_walk;
    const char* weapon;             // slot 3
    const char* second;             // slot 4 ("" none)
    int gender;
    int cal;
};

class FighterSpawnTest : public CastThugTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(FighterSpawnTest, TheClassnameSpawnsItsType) {
    const SpawnCase& c = GetParam();
    Edict* e = Enter(c.classname, "-500 300 100", false, c.keys);
    ASSERT_NE(e, nullptr) << c.name;
    RunFrames(3);
    EXPECT_EQ(e->mins, (Vector3{-16, -16, -24})) << c.name;
    EXPECT_EQ(e->maxs, (Vector3{16, 16, 48})) << c.name;
    EXPECT_NEAR(e->s.origin[2], 24.03f, 0.05f) << c.name << ": dropped to the floor";
    EXPECT_EQ(e->currentmove, c.stand) << c.name;
    EXPECT_EQ(e->move_stand, c.stand) << c.name;
    EXPECT_EQ(e->move_avoid_walk, c.avoid_walk) << c.name;
    EXPECT_EQ(ModelOf(e, 3), c.weapon) << c.name;
    EXPECT_EQ(ModelOf(e, 4), c.second) << c.name;
    EXPECT_EQ(e->s.parts[3].flags, 3) << c.name << ": holstered";
    EXPECT_EQ(e->gender, c.gender) << c.name;
    EXPECT_EQ(e->cal, c.cal) << c.name;
    EXPECT_EQ(e->acc, 2) << c.name;
    EXPECT_EQ(e->attack_range, 2000.0f) << c.name;
    EXPECT_NE(e->server_flags & SERVER_FLAG_CHARACTER, 0) << c.name;
    EXPECT_EQ(e->think, Cast_Think) << c.name;
    EXPECT_NE(e->attack, nullptr) << c.name;
    EXPECT_NE(e->backoff, nullptr) << c.name;
    ASSERT_NE(e->start_ent, nullptr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FighterSpawnTest,
    ::testing::Values(
        SpawnCase{"thug", "cast_thug", {}, &CAST_THUG_MOVES[THUG_STAND], &CAST_THUG_MOVES[THUG_AVOID_WALK],
                  "models/actors/thug/r_pstl.mdx", "models/actors/thug/l_pstl.mdx", 1, 0},
        SpawnCase{"punk2", "cast_punk2", {}, &CAST_THUG_MOVES[THUG_STAND], &CAST_THUG_MOVES[THUG_AVOID_WALK],
                  "models/actors/thug/r_pstl.mdx", "models/actors/thug/l_pstl.mdx", 1, 0},
        SpawnCase{"grunt", "misc_grunt", {}, &CAST_THUG_MOVES[THUG_STAND], &CAST_THUG_MOVES[THUG_AVOID_WALK],
                  "models/actors/thug/r_pstl.mdx", "models/actors/thug/l_pstl.mdx", 1, 0},
        SpawnCase{"runt", "cast_runt", {}, &CAST_RUNT_MOVES[RUNT_STAND], &CAST_RUNT_MOVES[RUNT_AVOID_WALK],
                  "models/actors/runt/r_pstl.mdx", "models/actors/runt/l_pstl.mdx", 1, 0},
        SpawnCase{"runt_50", "cast_runt", {{"name_index", "50"}}, &CAST_RUNT_MOVES[RUNT_STAND],
                  &CAST_RUNT_MOVES[RUNT_AVOID_WALK], "models/actors/runt/R_bram_Pstl.mdx",
                  "models/actors/runt/L_bram_Pstl.mdx", 1, 0},
        SpawnCase{"bitch", "cast_bitch", {}, &CAST_BITCH_MOVES[BITCH_STAND], &CAST_BITCH_MOVES[BITCH_AVOID_WALK],
                  "models/actors/bitch/r_pstl.mdx", "", 2, 3},
        SpawnCase{"rosie", "cast_rosie", {{"cal", "7"}}, &CAST_BITCH_MOVES[BITCH_STAND],
                  &CAST_BITCH_MOVES[BITCH_AVOID_WALK], "models/actors/bitch/r_pstl.mdx", "", 2, 7},
        SpawnCase{"betty", "cast_bitch", {{"name", "bEtTy"}}, &CAST_BITCH_MOVES[BITCH_STAND],
                  &CAST_BITCH_MOVES[BITCH_EVADE], "models/actors/bitch/r_pstl.mdx", "", 2, 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastThugTest, SpawnflagChoosesAPipeOrTwoHolsteredPistols) {
    Edict* gunman = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(gunman, nullptr);
    EXPECT_EQ(gunman->s.part_count, 5);
    EXPECT_EQ(gunman->s.parts[3].flags, 3) << "holstered";
    EXPECT_EQ(gunman->s.parts[4].flags, 3) << "holstered";
    EXPECT_EQ(gunman->aiflags & 0x40, 0);

    Restart({});
    Edict* piper = Enter("cast_thug", "-500 -100 24", false, {{"spawnflags", "64"}});
    ASSERT_NE(piper, nullptr);
    EXPECT_EQ(piper->s.part_count, 4);
    EXPECT_EQ(Fake().models[piper->s.parts[3].model_index - 1], "models/actors/thug/pipe.mdx");
    EXPECT_NE(piper->aiflags & 0x40, 0) << "melee fighter";
}

TEST_F(CastThugTest, AloneItPlaysItsStandFramesAndWraps) {
    Edict* e = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(e, nullptr);
    bool wrapped = false;
    int last = e->s.frame;
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_GE(e->s.frame, 0);
        EXPECT_LE(e->s.frame, 41);
        if (e->s.frame < last) {
            wrapped = true;
            EXPECT_EQ(last, 41);
            EXPECT_EQ(e->s.frame, 0);
        }
        last = e->s.frame;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(e->s.origin[0], -500.0f, 0.01f) << "nowhere to go";
}

TEST_F(CastThugTest, CarriedAwayItRunsBackHome) {
    Edict* e = Enter("cast_thug", "-500 -100 24", false);
    ASSERT_NE(e, nullptr);
    RunFrames(3);
    const Vector3 home = e->start_ent->s.origin;
    e->s.origin[0] = 100.0f;
    g_engine.link_entity(e);
    bool ran = false;
    // Some 600 units at 9 a frame take about seventy frames; the limit only
    // keeps a broken walk from running for ever.
    for (int i = 0; i < 600 && !(ran && e->currentmove == ThugMove(THUG_STAND)); ++i) {
        Frame();
        if (e->currentmove == ThugMove(THUG_RUNWALK) || e->currentmove == ThugMove(THUG_RUN)) {
            ran = true;
        }
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(e->currentmove, ThugMove(THUG_STAND));
    EXPECT_LT(Vec_Distance(e->s.origin, home), 150.0f);
    EXPECT_EQ(e->goal_ent, nullptr) << "home reached, the goal is dropped";
}

TEST_F(CastThugTest, DeathPlaysADeathMoveThenLaysACorpseThatDropsItsItemOnce) {
    // A pipe thug: the pistol that falls is the one it was given.
    Edict* e = Enter("cast_thug", "-500 -100 24", false, {{"item", "weapon_pistol"}, {"spawnflags", "64"}});
    ASSERT_NE(e, nullptr);
    RunFrames(3);
    ASSERT_NE(e->item, nullptr);
    const int items_before = CountClass("weapon_pistol");
    Kill(e);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    const CastMove* death = e->currentmove;
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->end, AI_EndDeath);
    EXPECT_EQ(e->item, nullptr);
    EXPECT_EQ(CountClass("weapon_pistol"), items_before + 1);
    // A corpse shot again and again drops nothing more.
    for (int i = 0; i < 10; ++i) {
        Kill(e, 20);
    }
    EXPECT_EQ(CountClass("weapon_pistol"), items_before + 1);
    for (int i = 0; i < 60 && e->movetype != MOVETYPE_NONE; ++i) {
        Frame();
    }
    ASSERT_NE(e->server_flags & SERVER_FLAG_DEAD_CHARACTER, 0);
    EXPECT_EQ(e->mins, (Vector3{-64, -64, -24}));
    EXPECT_EQ(e->maxs, (Vector3{64, 64, -4}));
    EXPECT_EQ(e->movetype, MOVETYPE_NONE);
    EXPECT_EQ(e->s.frame, death->last_frame);
}

TEST_F(CastThugTest, APistolFighterDropsItsPistolOnceAndHolstersOnDeath) {
    for (const char* classname : {"cast_thug", "cast_runt", "cast_bitch"}) {
        Restart({});
        Edict* e = Enter(classname, "-500 -100 24", false);
        ASSERT_NE(e, nullptr) << classname;
        RunFrames(3);
        e->s.parts[3].flags = 0;
        Kill(e);
        EXPECT_EQ(CountClass("weapon_pistol"), 1) << classname;
        EXPECT_EQ(e->s.parts[3].flags, 3) << classname;
        Kill(e, 20);
        EXPECT_EQ(CountClass("weapon_pistol"), 1) << classname;
    }
}

TEST_F(CastThugTest, ATimidRuntCowersInItsEvadeStand) {
    const struct {
        const char* moral;
        const CastMove* stand_evade;
    } rows[] = {{"1", &CAST_RUNT_MOVES[RUNT_STAND_EVADE_SHY]}, {"2", &CAST_RUNT_MOVES[RUNT_STAND_EVADE_SHY]},
                {"3", &CAST_RUNT_MOVES[RUNT_STAND_EVADE]}, {"7", &CAST_RUNT_MOVES[RUNT_STAND_EVADE]}};
    for (const auto& row : rows) {
        Restart({});
        Edict* e = Enter("cast_runt", "-500 -100 24", false, {{"moral", row.moral}});
        ASSERT_NE(e, nullptr) << row.moral;
        EXPECT_EQ(e->move_stand_evade, row.stand_evade) << "moral " << row.moral;
    }
}

TEST_F(CastThugTest, DeathmatchRemovesIt) {
    Restart({{"deathmatch", "1"}});
    EXPECT_EQ(Enter("cast_thug", "-500 300 24", false), nullptr);
}

struct MoveSetCase {
    const char* name;
    const CastMove* moves;
    int count;
};

const MoveSetCase MOVE_SETS[] = {
    {"thug", CAST_THUG_MOVES, THUG_MOVE_COUNT},
    {"runt", CAST_RUNT_MOVES, RUNT_MOVE_COUNT},
    {"bitch", CAST_BITCH_MOVES, BITCH_MOVE_COUNT},
};

TEST(FighterMoves, EveryMoveIsNumberedForSavedGames) {
    std::set<int> numbers;
    int total = 0;
    for (const MoveSetCase& set : MOVE_SETS) {
        for (int m = 0; m < set.count; ++m) {
            const CastMove* move = &set.moves[m];
            ASSERT_NE(move->frames, nullptr) << set.name << " move " << m;
            const int number = Move_Number(move);
            EXPECT_GT(number, 0) << set.name << " move " << m;
            EXPECT_EQ(Move_ByNumber(number), move) << set.name << " move " << m;
            numbers.insert(number);
            ++total;
        }
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(total)) << "one number per move";
}

TEST(FighterMoves, TheThugsFightFramesCallTheirRoutines) {
    // Stand fire: back shot on its first frame, forward shot on its third.
    const CastMove& stand_fire = CAST_THUG_MOVES[THUG_STAND_FIRE];
    EXPECT_EQ(stand_fire.first_frame, 179);
    const SelfFn stand_thinks[4] = {Cast_Thug_FireBack, nullptr, Cast_Thug_FireForward, nullptr};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stand_fire.frames[i].think, stand_thinks[i]) << i;
        EXPECT_EQ(stand_fire.frames[i].distance, 0.0f) << i;
    }
    // Running fire: its own distance on each frame.
    const CastMove& run_fire = CAST_THUG_MOVES[THUG_RUN_FIRE];
    const float steps[6] = {27.96f, 27.01f, 35.88f, 35.91f, 30.15f, 25.24f};
    const SelfFn run_thinks[6] = {Cast_Thug_FireForward, Cast_Thug_FireBack, nullptr,
                                  Cast_Thug_FireForward, nullptr, Cast_Thug_FireBack};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(run_fire.frames[i].distance, steps[i]) << i;
        EXPECT_EQ(run_fire.frames[i].think, run_thinks[i]) << i;
    }
    // The strafe fires probe toward the side they step to.
    EXPECT_EQ(CAST_THUG_MOVES[THUG_STRAFE_LEFT].frames[3].think, Cast_Thug_StrafeFireRight);
    EXPECT_EQ(CAST_THUG_MOVES[THUG_STRAFE_RIGHT].frames[4].think, Cast_Thug_StrafeFireLeft);
    EXPECT_EQ(CAST_THUG_MOVES[THUG_CROUCHED_FIRE].end, Cast_Thug_CrouchAttackEnd);
}

// A game saved with the fighters in any move comes back in that move and frame.
TEST_F(CastThugTest, SaveAndLoadResumeEveryMoveAndFrame) {
    const auto base = TextFixture_NewBase("fighters");
    const std::string path = (base / "fighters.sav").string();
    LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("cast_thug", {{"origin", "-500 -100 24"}}) +
                                   EntityBlock("cast_runt", {{"origin", "-300 -100 24"}}) +
                                   EntityBlock("cast_bitch", {{"origin", "-100 -100 24"}}));
    RunFrames(3);
    Edict* fighters[3] = {FindClass("cast_thug"), FindClass("cast_runt"), FindClass("cast_bitch")};
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(fighters[i], nullptr) << MOVE_SETS[i].name;
        numbers[i] = G_EntityNumber(fighters[i]);
    }
    for (int m = 0; m < RUNT_MOVE_COUNT; ++m) {
        int frames[3];
        for (int i = 0; i < 3; ++i) {
            const CastMove* move = &MOVE_SETS[i].moves[m % MOVE_SETS[i].count];
            Edict* e = &g_edicts[numbers[i]];
            e->currentmove = move;
            frames[i] = (move->first_frame + move->last_frame) / 2;
            e->s.frame = frames[i];
        }
        Save_WriteLevel(path.c_str());
        for (int i = 0; i < 3; ++i) {
            g_edicts[numbers[i]].currentmove = nullptr;
            g_edicts[numbers[i]].s.frame = 0;
        }
        exports->read_level(path.c_str());
        for (int i = 0; i < 3; ++i) {
            const Edict* e = &g_edicts[numbers[i]];
            EXPECT_EQ(e->currentmove, &MOVE_SETS[i].moves[m % MOVE_SETS[i].count]) << MOVE_SETS[i].name << " " << m;
            EXPECT_EQ(e->s.frame, frames[i]) << MOVE_SETS[i].name << " " << m;
        }
    }
    std::filesystem::remove_all(base);
}

}  // namespace
