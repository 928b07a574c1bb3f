// The dog: its spawn, the warnings it gives a player who faces it and
// talks, its bites and leap by distance and height, the skins that show its
// wounds, and a leap whose prey is killed in mid-air.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/base/utils.h"
#include "game/characters/cast_dog.h"
#include "game/combat/combat.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "support/world_fixture.h"

namespace {

constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";

const CastMove* DogMove(DOG_MOVE m) {
    return &CAST_DOG_MOVES[m];
}

class CastDogTest : public WorldTest {
protected:
    // The ground hall with a dog at -700 350 facing east (open floor up to
    // the steps at 100), and a player.
    Edict* Enter(std::vector<std::pair<std::string, std::string>> keys = {}) {
        keys.push_back({"origin", "-700 350 24"});
        keys.push_back({"angle", "0"});
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "-900 300 24"}}) +
                                       EntityBlock("cast_dog", keys));
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        player->light = 100;
        Edict* dog = FindClass("cast_dog");
        RunFrames(3);
        return dog;
    }

    // The player `distance` east of the dog (and `rise` higher), facing it.
    void PlacePlayer(Edict* dog, float distance, float rise = 0.0f) {
        player->s.origin = {dog->s.origin[0] + distance, dog->s.origin[1], dog->s.origin[2] + rise};
        player->s.angles = {0.0f, 180.0f, 0.0f};
        player->velocity = {};
        g_engine.link_entity(player);
    }

    bool Heard(const char* name) const {
        for (const FakeSound& s : Fake().sounds) {
            if (s.index > 0 && Fake().sound_names[static_cast<size_t>(s.index - 1)] == name) {
                return true;
            }
        }
        return false;
    }

    Edict* player = nullptr;
};

TEST_F(CastDogTest, ItSpawnsAsOneModelWithItsOwnValuesAndMoves) {
    Edict* dog = Enter({{"skin", "-3"}});
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->mins, (Vector3{-16, -16, -24}));
    EXPECT_EQ(dog->maxs, (Vector3{16, 16, 26}));
    EXPECT_EQ(dog->s.part_count, 1);
    EXPECT_EQ(Fake().models[static_cast<size_t>(dog->s.parts[0].model_index - 1)],
              "models/actors/enemy_dog/enemy_dog.mdx");
    EXPECT_EQ(dog->s.parts[0].base_skin, 0) << "a skin below 1 counts as 1";
    EXPECT_EQ(dog->art_skins, nullptr);
    EXPECT_EQ(dog->health, 200);
    EXPECT_EQ(dog->aiflags & 0x1800044, 0x1800044) << "slope body, never takes cover, melee, silent";
    EXPECT_EQ(dog->mass, 100);
    EXPECT_EQ(dog->gender, 0);
    EXPECT_FLOAT_EQ(dog->attack_range, 128.0f);
    EXPECT_EQ(dog->currentmove, DogMove(DOG_STAND));
    EXPECT_EQ(dog->move_run, DogMove(DOG_RUN));
    EXPECT_EQ(dog->move_evade, DogMove(DOG_GROWL));
    EXPECT_EQ(dog->move_crstand, nullptr);
    EXPECT_EQ(dog->move_jump, nullptr);
    EXPECT_EQ(dog->move_stand_evade, nullptr);
    EXPECT_EQ(dog->attack, Cast_Dog_Attack);
    EXPECT_EQ(dog->checkattack, AI_CheckAttack);
}

struct AttackCase {
    const char* name;
    float distance;
    float rise;        // the player's height above the dog
    float speed;       // the player's speed toward the dog
    int acted;
    const CastMove* move;   // null: no attack move
    bool closes_in;
};

class DogAttackTest : public CastDogTest, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(DogAttackTest, DistanceAndHeightChooseBiteOrLeap) {
    const AttackCase& c = GetParam();
    Edict* dog = Enter();
    ASSERT_NE(dog, nullptr);
    PlacePlayer(dog, c.distance, c.rise);
    player->velocity = {-c.speed, 0.0f, 0.0f};
    dog->enemy = player;
    const CastMove* before = dog->currentmove;
    EXPECT_EQ(Cast_Dog_Attack(dog), c.acted) << c.name;
    EXPECT_EQ(dog->currentmove, c.move ? c.move : before) << c.name;
    EXPECT_EQ((dog->aiflags & 0x20000000) != 0, c.closes_in) << c.name;
    EXPECT_EQ(dog->move_stand, DogMove(DOG_ALERT)) << c.name << ": the alert stand from now on";
    EXPECT_NE(dog->aiflags & 0x10000000, 0) << c.name << ": runs fast";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DogAttackTest,
    ::testing::Values(AttackCase{"at_50_leaps", 50, 0, 0, 1, DogMove(DOG_LEAP), false},
                      AttackCase{"at_120_leaps", 120, 0, 0, 1, DogMove(DOG_LEAP), false},
                      AttackCase{"at_300_closes_in", 300, 0, 0, 0, nullptr, true},
                      AttackCase{"at_500_waits", 500, 0, 0, 0, nullptr, false},
                      AttackCase{"close_and_far_below", 20, -30, 0, 1, DogMove(DOG_LOW_BITE), false},
                      AttackCase{"close_and_a_little_below", 40, -10, 0, 1, DogMove(DOG_HIGH_BITE), false},
                      AttackCase{"close_and_above", 20, 30, 0, 1, DogMove(DOG_LEAP), false}),
    [](const auto& row) { return std::string(row.param.name); });

// Where the player will be in half a second counts: one running at the dog
// from 200 is met with a bite or the leap (whichever the draw gives).
TEST_F(CastDogTest, APlayerRunningAtItIsMetAtOnce) {
    Edict* dog = Enter();
    ASSERT_NE(dog, nullptr);
    PlacePlayer(dog, 200);
    player->velocity = {-300.0f, 0.0f, 0.0f};
    dog->enemy = player;
    ASSERT_EQ(Cast_Dog_Attack(dog), 1);
    const CastMove* m = dog->currentmove;
    EXPECT_TRUE(m == DogMove(DOG_LOW_BITE) || m == DogMove(DOG_HIGH_BITE) || m == DogMove(DOG_LEAP));
}

struct WarningCase {
    const char* name;
    int moral;
    bool hostile_after_second;
    const char* first_sound;
};

class DogWarningTest : public CastDogTest, public ::testing::WithParamInterface<WarningCase> {};

// A player who faces the dog and talks to it: a bold dog growls the first
// time and attacks the second; a timid one only ever barks.
TEST_P(DogWarningTest, GrowlThenAttackOrOnlyBark) {
    const WarningCase& c = GetParam();
    Edict* dog = Enter({{"moral", std::to_string(c.moral)}});
    ASSERT_NE(dog, nullptr);
    PlacePlayer(dog, 200);
    ASSERT_NE(AI_NewMemory(dog, player), nullptr);
    dog->talk_ent = player;
    player->talk_ent = dog;

    level.time = 20.0f;
    player->last_talk_time = 18.0f;
    Fake().sounds.clear();
    Cast_Dog_TalkThink(dog);
    EXPECT_EQ(dog->currentmove, DogMove(DOG_ATTENTIVE)) << c.name;
    EXPECT_FLOAT_EQ(dog->last_talk_time, 20.0f) << c.name;
    bool heard = false;
    for (const char* s : {"actors/dog/dg_grwl1.wav", "actors/dog/dg_grwl2.wav", "actors/dog/dg_lunge.wav"}) {
        heard = heard || Heard(s);
    }
    EXPECT_EQ(heard, std::strcmp(c.first_sound, "growl") == 0) << c.name;
    EXPECT_EQ(dog->enemy, nullptr) << c.name << ": not yet";

    // The player answers 0.2 s later; 2 s after the dog's warning it reacts.
    player->last_talk_time = 20.2f;
    level.time = 22.0f;
    Cast_Dog_TalkThink(dog);
    const SightingRecord* r = AI_GetSighting(dog, player);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((r->flags & SIGHT_FLAG_HOSTILE) != 0, c.hostile_after_second) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DogWarningTest,
                         ::testing::Values(WarningCase{"bold", 5, true, "growl"},
                                           WarningCase{"timid", 2, false, "bark"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastDogTest, AListenerLookingAwayIsDropped) {
    Edict* dog = Enter({{"moral", "5"}});
    ASSERT_NE(dog, nullptr);
    PlacePlayer(dog, 200);
    player->s.angles = {0.0f, 0.0f, 0.0f};   // his back to the dog
    ASSERT_NE(AI_NewMemory(dog, player), nullptr);
    dog->talk_ent = player;
    level.time = 20.0f;
    player->last_talk_time = 18.0f;
    Cast_Dog_TalkThink(dog);
    EXPECT_EQ(dog->talk_ent, nullptr);
    EXPECT_EQ(dog->profanity_level, 0) << "no warning given";
}

struct WoundCase {
    const char* name;
    int skin;
    int health;
    int shown;   // the first skin byte of the dog's part after the hit
};

class DogWoundTest : public CastDogTest, public ::testing::WithParamInterface<WoundCase> {};

// The wounds show from three quarters and from half of the full health,
// on the dog's one part whatever part the hit names.
TEST_P(DogWoundTest, ItsSkinShowsItsWounds) {
    const WoundCase& c = GetParam();
    Edict* dog = Enter({{"skin", std::to_string(c.skin)}});
    ASSERT_NE(dog, nullptr);
    dog->health = c.health;
    for (const int part : {0, 5, 200}) {
        dog->pain_debounce_until = 0.0f;
        Cast_Dog_Pain(dog, player, 0.0f, 10, part, 0);
        EXPECT_EQ(dog->s.parts[0].skins[0], c.shown) << c.name << " part " << part;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DogWoundTest,
                         ::testing::Values(WoundCase{"unhurt", 1, 160, 0}, WoundCase{"hurt", 1, 140, 1},
                                           WoundCase{"badly_hurt", 1, 90, 2}, WoundCase{"second_skin_hurt", 2, 90, 5},
                                           WoundCase{"skin_below_one", -3, 90, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastDogTest, AtTopSkillItNeitherYelpsNorFlinches) {
    Restart({{"skill", "3"}});
    Edict* dog = Enter();
    ASSERT_NE(dog, nullptr);
    Fake().sounds.clear();
    dog->health = 150;
    Cast_Dog_Pain(dog, player, 0.0f, 10, 0, 0);
    EXPECT_EQ(dog->currentmove, DogMove(DOG_STAND));
    EXPECT_FALSE(Heard("actors/dog/dg_yelp.wav"));
    EXPECT_GT(dog->pain_debounce_until, level.time + 2.9f);
}

// The prey dies while the dog is in the air: the bite lands on nothing and
// the leap, back on the ground, is called off.
TEST_F(CastDogTest, APreyKilledMidLeapLeavesItStanding) {
    Edict* dog = Enter();
    ASSERT_NE(dog, nullptr);
    PlacePlayer(dog, 100);
    dog->enemy = player;
    ASSERT_EQ(Cast_Dog_Attack(dog), 1);
    ASSERT_EQ(dog->currentmove, DogMove(DOG_LEAP));
    Frame();
    Frame();
    EXPECT_EQ(dog->groundentity, nullptr) << "it jumped";
    const Vector3 up = {0, 0, 1};
    Combat_Damage(player, Ent(0), Ent(0), nullptr, player->s.origin, &up, 1000, 0, 0, MOD_NONE);
    ASSERT_LE(player->health, 0);
    const int health = player->health;
    Cast_Dog_BiteHit(dog);
    EXPECT_EQ(player->health, health) << "no bite on a dead player";
    for (int i = 0; i < 40 && dog->currentmove == DogMove(DOG_LEAP); ++i) {
        Frame();
    }
    EXPECT_NE(dog->currentmove, DogMove(DOG_LEAP));
    EXPECT_EQ(dog->enemy == nullptr || dog->enemy->health <= 0, true);
    EXPECT_GT(dog->health, 0);
}

TEST_F(CastDogTest, ItDiesOnceWithAYelp) {
    Edict* dog = Enter();
    ASSERT_NE(dog, nullptr);
    Fake().sounds.clear();
    dog->health = -10;
    Cast_Dog_Die(dog, player, player, 20, dog->s.origin, 2, 0);
    EXPECT_EQ(dog->currentmove, DogMove(DOG_DEATH));
    EXPECT_EQ(dog->dead_state, 2);
    EXPECT_TRUE(Heard("actors/dog/dg_yelp.wav"));
    dog->s.frame = 120;
    Cast_Dog_Die(dog, player, player, 20, dog->s.origin, 2, 0);
    EXPECT_EQ(dog->s.frame, 120) << "a second death does not restart the move";
}

}  // namespace
