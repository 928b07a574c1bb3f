// The seated bum, the seated thug and the dog go through the types' shared
// spawn, pain and death with their own rows, moves and cries: each spawns
// from its row, flinches with its own moves (or not, by skill), cries its own
// cry, dies once with its own death move and cry, drops what it carries and
// lays body-fall sounds only where its deaths have them; gibbed, it is dead
// for later hits; dead, it feels no pain.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_bum_sit.h"
#include "game/characters/cast_dog.h"
#include "game/characters/cast_thug_sit.h"
#include "game/characters/cast_types.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

using Moves = std::set<const CastMove*>;

const CastMove* Bum(BUM_MOVE m) {
    return &CAST_BUM_SIT_MOVES[m];
}
const CastMove* Dog(DOG_MOVE m) {
    return &CAST_DOG_MOVES[m];
}
const CastMove* Sit(THUG_SIT_MOVE m) {
    return &CAST_THUG_SIT_MOVES[m];
}

struct PathCase {
    const char* name;
    const char* classname;
    CastType type;
    const char* head_model;
    const CastMove* stand;
    float turn_speed;
    Moves flinches;          // a head hit at skill 0
    bool flinches_at_top_skill;
    const char* pain_sound;  // prefix of the cry's sound name
    Moves deaths;            // a head hit
    const char* death_sound;
    int body_falls;
    const char* drop;        // the pickup left behind, null for none
};

const PathCase CASES[] = {
    {"bum_sit", "cast_bum_sit", CastType::BumSit, "models/actors/bum_sit/head.mdx", Bum(BUM_STAND), 0.0f,
     {Bum(BUM_PAIN1), Bum(BUM_PAIN2)}, true, "actors/bum/pain.wav", {Bum(BUM_DEATH1), Bum(BUM_DEATH2)},
     "actors/bum/death.wav", 0, nullptr},
    {"dog", "cast_dog", CastType::Dog, "models/actors/enemy_dog/enemy_dog.mdx", Dog(DOG_STAND), 20.0f,
     {Dog(DOG_PAIN1), Dog(DOG_PAIN2), Dog(DOG_PAIN3)}, false, "actors/dog/dg_yelp.wav", {Dog(DOG_DEATH)},
     "actors/dog/dg_yelp.wav", 0, nullptr},
    {"thug_sit", "cast_thug_sit", CastType::ThugSit, "models/actors/thug_sit/head.mdx", Sit(TS_SEATED1), 0.0f,
     {Sit(TS_PAIN_HEAD)}, false, "*pain100_", {Sit(TS_DEATH_HEAD)}, "*death", 2, "weapon_pistol"},
};

class CastTypePathTest : public WorldTest, public ::testing::WithParamInterface<PathCase> {
protected:
    Edict* Enter(const char* skill) {
        Restart({{"skill", skill}});
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock(GetParam().classname, {{"origin", "-500 -100 24"}}));
        Edict* e = FindClass(GetParam().classname);
        RunFrames(3);
        return e;
    }

    // Sound names heard since the last clear that start with `prefix`.
    int Heard(const char* prefix) const {
        int n = 0;
        for (const FakeSound& s : Fake().sounds) {
            if (s.index > 0 && Fake().sound_names[static_cast<size_t>(s.index - 1)].rfind(prefix, 0) == 0) {
                ++n;
            }
        }
        return n;
    }

    int Count(const char* classname) {
        int n = 0;
        for (Edict* e = FindClass(classname); e; e = FindClass(classname, e)) {
            ++n;
        }
        return n;
    }

    // Hits in the head at now + 10 s steps (past every debounce); the moves
    // it flinched with and how many hits made it cry.
    std::pair<Moves, int> Hurt(Edict* e, Edict* other, int hits) {
        Moves flinches;
        int cries = 0;
        for (int i = 0; i < hits; ++i) {
            level.time += 10.0f;
            e->currentmove = e->move_stand;
            Fake().sounds.clear();
            e->pain(e, other, 0.0f, 10, CAST_PART_HEAD, 0);
            if (e->currentmove != e->move_stand) {
                flinches.insert(e->currentmove);
            }
            cries += Heard(GetParam().pain_sound) > 0 ? 1 : 0;
            EXPECT_GE(e->pain_debounce_until, level.time + 3.0f);
            EXPECT_LT(e->pain_debounce_until, level.time + 4.0f);
        }
        return {flinches, cries};
    }
};

TEST_P(CastTypePathTest, SpawnsFromItsRow) {
    const PathCase& c = GetParam();
    Edict* e = Enter("0");
    ASSERT_NE(e, nullptr);
    const CastTypeRow& row = Cast_TypeRow(c.type);
    EXPECT_EQ(e->mins, row.mins);
    EXPECT_EQ(e->maxs, row.maxs);
    EXPECT_EQ(e->health, row.health);
    EXPECT_EQ(e->mass, row.mass);
    EXPECT_EQ(e->gender, row.gender);
    EXPECT_FLOAT_EQ(e->attack_range, row.attack_range);
    EXPECT_EQ(e->gib_threshold, -200);
    EXPECT_EQ(e->acc, 2);
    EXPECT_EQ(e->aiflags & (row.aiflags | AIFLAG_MAY_TALK), row.aiflags | AIFLAG_MAY_TALK);
    EXPECT_EQ(Fake().models[static_cast<size_t>(e->s.parts[CAST_PART_HEAD].model_index - 1)], c.head_model);
    EXPECT_EQ(e->move_stand, c.stand);
    if (c.turn_speed != 0.0f) {
        EXPECT_FLOAT_EQ(e->turn_speed, c.turn_speed);
    }
    EXPECT_NE(e->server_flags & SERVER_FLAG_CHARACTER, 0);
}

TEST_P(CastTypePathTest, FlinchesWithItsOwnMovesAndCriesItsOwnCry) {
    const PathCase& c = GetParam();
    Edict* e = Enter("0");
    ASSERT_NE(e, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    const auto [flinches, cries] = Hurt(e, other, 40);
    EXPECT_EQ(flinches, c.flinches);
    EXPECT_GT(cries, 0);

    // Hit again before the debounce ends: nothing.
    e->currentmove = e->move_stand;
    Fake().sounds.clear();
    e->pain(e, other, 0.0f, 10, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, e->move_stand);
    EXPECT_EQ(Heard(c.pain_sound), 0);
}

TEST_P(CastTypePathTest, AtTopSkillOnlyTheSeatedBumStillFlinches) {
    const PathCase& c = GetParam();
    Edict* e = Enter("3");
    ASSERT_NE(e, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    const auto [flinches, cries] = Hurt(e, other, 20);
    EXPECT_EQ(flinches, c.flinches_at_top_skill ? c.flinches : Moves{});
    EXPECT_EQ(cries > 0, c.flinches_at_top_skill);
}

TEST_P(CastTypePathTest, DiesOnceWithItsOwnDeathCryAndFalls) {
    const PathCase& c = GetParam();
    Edict* e = Enter("0");
    ASSERT_NE(e, nullptr);
    Edict* other = SpawnCharacter({-300, -100, 24});
    Fake().sounds.clear();
    e->health = -5;
    e->die(e, other, other, 20, e->s.origin, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    EXPECT_TRUE(c.deaths.count(e->currentmove)) << "move " << e->currentmove->first_frame;
    EXPECT_EQ(Heard(c.death_sound), 1);
    EXPECT_EQ(e->enemy, other) << "the killer is remembered";
    EXPECT_EQ(Count("body_fall"), c.body_falls);
    EXPECT_EQ(c.drop ? FindClass(c.drop) != nullptr : false, c.drop != nullptr);
    EXPECT_EQ(e->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_HOLSTERED);

    // Dead: a second death and any pain change nothing.
    const CastMove* death = e->currentmove;
    e->s.frame = death->first_frame + 2;
    Fake().sounds.clear();
    e->die(e, other, other, 20, e->s.origin, CAST_PART_HEAD, 0);
    level.time += 10.0f;
    e->pain(e, other, 0.0f, 10, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, death);
    EXPECT_EQ(e->s.frame, death->first_frame + 2);
    EXPECT_TRUE(Fake().sounds.empty());
    EXPECT_EQ(Count("body_fall"), c.body_falls);
}

TEST_P(CastTypePathTest, GibbedItIsDeadForLaterHits) {
    Edict* e = Enter("0");
    ASSERT_NE(e, nullptr);
    Edict* blast = SpawnCharacter({-300, -100, 24});
    e->health = -150;
    e->die(e, blast, blast, 120, e->s.origin, CAST_PART_BODY, 0);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    EXPECT_EQ(Count("body_fall"), 0);
    const CastMove* move = e->currentmove;
    Fake().sounds.clear();
    e->die(e, blast, blast, 20, e->s.origin, CAST_PART_BODY, 0);
    EXPECT_EQ(e->currentmove, move);
    EXPECT_EQ(Count("body_fall"), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, CastTypePathTest, ::testing::ValuesIn(CASES),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
