// Sighting memory on the firing range: the character table, the sweep and
// its budget, being noticed in the dark, enemies passed on between friends,
// turf warnings, local teams, and coop players kept apart.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "game/base/voice_tables.h"
#include "memory_test_support.h"

namespace {

bool InTable(const VoiceLine* line, const VoiceLine* table, int count) {
    return line && line >= table && line < table + count;
}

class MemoryTest : public MemoryFixture<WorldTest> {
protected:
    // The sighting traces print only for a developer.
    void Start(int players = 1, const char* developer = "1") {
        maxclients = std::to_string(players);
        Restart({{"maxclients", maxclients.c_str()}, {"developer", developer}});
        LoadGameMap("range");
    }
    std::string maxclients;
};

TEST_F(MemoryTest, TheTableHoldsSixtyFourAndReusesFreedSlots) {
    Start();
    Edict* player = Join(0);
    EXPECT_EQ(level.characters[0], player);
    EXPECT_EQ(player->character_index, 0);
    Edict* first = Character({100, 0, 24}, 2);
    EXPECT_EQ(first->character_index, 1);
    EXPECT_EQ(level.num_characters, 2);   // slot 0 counts
    EXPECT_EQ(AI_RegisterCharacter(first), 1);
    EXPECT_EQ(first->character_index, 1);
    EXPECT_EQ(level.num_characters, 2);

    Edict* last = nullptr;
    for (int i = 2; i < MAX_CHARACTERS; ++i) {
        last = Character({100.0f + static_cast<float>(i), 0, 24}, 2);
    }
    EXPECT_EQ(last->character_index, MAX_CHARACTERS - 1);
    Edict* extra = SpawnCharacter({50, 50, 24});
    EXPECT_EQ(AI_RegisterCharacter(extra), 0);
    EXPECT_TRUE(Fake().Printed("\nMAX_CHARACTERS exceeded, new character rejected.\n\n"));
    EXPECT_EQ(AI_SlotOf(extra), -1);
    // A slotless entity has no memory and is remembered by nobody.
    AI_RecordSighting(first, extra, 10.0f);
    AI_RecordSighting(extra, first, 10.0f);
    EXPECT_EQ(AI_GetSighting(first, extra), nullptr);
    EXPECT_EQ(AI_GetSighting(extra, first), nullptr);

    ED_Free(first);
    EXPECT_EQ(AI_RegisterCharacter(extra), 1);
    EXPECT_EQ(extra->character_index, 1);
}

TEST_F(MemoryTest, AFreedCharacterIsForgottenBothWays) {
    Start();
    Edict* a = Character({100, 0, 24}, 2);
    Edict* b = Character({200, 0, 24}, 2);
    AI_RecordSighting(a, b, 100.0f);
    AI_RecordSighting(b, a, 100.0f);
    ASSERT_NE(AI_GetSighting(b, a), nullptr);
    const int a_slot = a->character_index;
    const int b_slot = b->character_index;
    ED_Free(a);
    EXPECT_EQ(level.sighting_matrix[a_slot * MAX_CHARACTERS + b_slot], nullptr);
    EXPECT_EQ(level.sighting_matrix[b_slot * MAX_CHARACTERS + a_slot], nullptr);
    EXPECT_EQ(b->friend_memory, nullptr);
    Edict* c = Character({300, 0, 24}, 3);
    EXPECT_EQ(c->character_index, a_slot);
    EXPECT_EQ(AI_GetSighting(b, c), nullptr);
    AI_RecordSighting(b, c, 100.0f);
    ASSERT_NE(AI_GetSighting(b, c), nullptr);
    EXPECT_EQ(AI_GetSighting(b, c)->relation, SIGHT_ENEMY);
    EXPECT_EQ(b->enemy_memory, AI_GetSighting(b, c));
}

TEST_F(MemoryTest, BudgetZeroChecksOnePairAndResumesWithTheNext) {
    Start();
    // Neutrals close together (no need to face each other within 256).
    Edict* a = Character({100, 0, 24}, 0);
    Edict* b = Character({200, 0, 24}, 0);
    Edict* c = Character({150, 100, 24}, 0);
    const auto known = [&] {
        std::string seen;
        for (Edict* o : {a, b, c}) {
            for (Edict* x : {a, b, c}) {
                if (AI_GetSighting(o, x)) {
                    seen += std::to_string(o->character_index) + ">" + std::to_string(x->character_index) + " ";
                }
            }
        }
        return seen;
    };
    AI_SightingSweep(0);
    EXPECT_EQ(known(), "1>2 ");
    AI_SightingSweep(0);
    EXPECT_EQ(known(), "1>2 1>3 ");
    AI_SightingSweep(0);
    EXPECT_EQ(known(), "1>2 1>3 2>1 ");
    AI_SightingSweep(16);
    EXPECT_EQ(known(), "1>2 1>3 2>1 2>3 3>1 3>2 ");
}

TEST_F(MemoryTest, APlayerInTheDarkIsHeardButNotSeen) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Edict* guard = Character({450, 0, 24}, 2, 180);
    player->light = 2;
    AI_CheckSighting(guard, player);
    EXPECT_EQ(AI_GetSighting(guard, player), nullptr);
    player->noise_time = level.time + 2.0f;
    player->noise_origin = player->s.origin;
    AI_CheckSighting(guard, player);
    ASSERT_NE(AI_GetSighting(guard, player), nullptr);
    EXPECT_EQ(AI_GetSighting(guard, player)->last_seen_time, level.time);

    // In the light, but behind a guard farther than 256 who never saw him.
    Edict* other = Character({700, 0, 24}, 2, 0);
    player->light = 100;
    player->noise_time = 0.0f;
    AI_CheckSighting(other, player);
    EXPECT_EQ(AI_GetSighting(other, player), nullptr);
    other->s.angles[1] = 180;
    AI_CheckSighting(other, player);
    EXPECT_NE(AI_GetSighting(other, player), nullptr);
}

TEST_F(MemoryTest, OnlyAHiredFriendlyTakesOverItsFriendsEnemies) {
    Start();
    Edict* player = Join(0);
    Edict* hired = Character({100, 0, 24}, 1);
    hired->leader = player;
    Edict* rival = Character({600, 0, 24}, 3);
    AI_MakeEnemy(hired, rival, 0);
    ASSERT_TRUE(Hostile(hired, rival));

    Edict* friendly = Character({200, 0, 24}, 1);
    AI_RecordSighting(hired, friendly, 100.0f);
    EXPECT_EQ(AI_GetSighting(friendly, rival), nullptr);
    friendly->leader = player;
    AI_RecordSighting(hired, friendly, 100.0f);
    EXPECT_TRUE(Hostile(friendly, rival));
    EXPECT_EQ(friendly->enemy_memory, AI_GetSighting(friendly, rival));

    // A gang passes enemies on without any hiring; "not passed on" stays put.
    Edict* g1 = Character({100, 200, 24}, 2);
    Edict* g2 = Character({200, 200, 24}, 2);
    Edict* g3 = Character({300, 200, 24}, 2);
    AI_MakeEnemy(g1, rival, 0);
    AI_MakeEnemy(g1, player, 0);
    AI_GetSighting(g1, player)->flags |= SIGHT_FLAG_NOT_SHARED;
    AI_RecordSighting(g1, g2, 100.0f);
    EXPECT_TRUE(Hostile(g2, rival));
    EXPECT_EQ(AI_GetSighting(g2, player), nullptr);
    AI_RecordSighting(g3, g2, 100.0f);
    EXPECT_EQ(AI_GetSighting(g3, rival), nullptr);   // g3 only gives what it has
}

struct TurfCase {
    const char* name;
    float later;             // seconds after the first warning
    bool hostile;
    float deadline;          // after the second sighting, from the first warning
};

class TurfTest : public MemoryTest, public ::testing::WithParamInterface<TurfCase> {};

TEST_P(TurfTest, AWarningGivesFourSecondsAndFiveMoreToAttack) {
    const TurfCase& c = GetParam();
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Arm(player, false);
    Edict* turf = SpawnBox({300, 0, 24}, {-256, -256, -24}, {256, 256, 100}, MOVETYPE_NONE, SOLID_NOT);
    turf->classname = "ai_territory";
    turf->cast_group = 2;
    turf->moral = 7;
    turf->radius = 512;
    player->last_territory_touched = turf;
    Edict* member = Character({700, 0, 24}, 2, 180);

    constexpr float T = 10.0f;
    level.time = T;
    AI_RecordSighting(member, player, 400.0f);
    const SightingRecord* r = AI_GetSighting(member, player);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->flags & SIGHT_FLAG_HOSTILE);
    EXPECT_EQ(r->warning_deadline, T + 4.0f);
    EXPECT_TRUE(Fake().Printed("AI_RecordSighting: Weapon not holstered, you have 4 seconds to comply\n"));
    // Facing him, a man warns with one of the trespass lines.
    EXPECT_TRUE(InTable(member->last_voice_line, VOICE_MALE_TRESPASS, 2));

    level.time = T + c.later;
    AI_RecordSighting(member, player, 400.0f);
    EXPECT_EQ(Hostile(member, player), c.hostile) << c.name;
    EXPECT_EQ(r->warning_deadline, T + c.deadline) << c.name;
}

// Without `developer` the warning is given and its clock starts, but no
// trace of it is printed (it would fill the lines over the game).
TEST_F(MemoryTest, TheSightingTracesAreADevelopersOnly) {
    for (const char* developer : {"0", "1"}) {
        SCOPED_TRACE(std::string("developer ") + developer);
        Start(1, developer);
        Fake().dev_prints.clear();
        Edict* player = Join(0);
        Place(player, {300, 0, 24}, 0);
        Arm(player, false);
        Edict* turf = SpawnBox({300, 0, 24}, {-256, -256, -24}, {256, 256, 100}, MOVETYPE_NONE, SOLID_NOT);
        turf->classname = "ai_territory";
        turf->cast_group = 2;
        turf->moral = 7;
        turf->radius = 512;
        player->last_territory_touched = turf;
        Edict* member = Character({700, 0, 24}, 2, 180);
        level.time = 10.0f;
        AI_RecordSighting(member, player, 400.0f);
        const SightingRecord* r = AI_GetSighting(member, player);
        ASSERT_NE(r, nullptr);
        EXPECT_GT(r->warning_deadline, 10.0f);
        const std::string text = Fake().DevText();
        EXPECT_EQ(text.find("AI_RecordSighting:") != std::string::npos, developer[0] == '1') << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TurfTest,
                         ::testing::Values(TurfCase{"before_the_deadline", 2.0f, false, 4.0f},
                                           TurfCase{"just_after_the_deadline", 4.5f, true, 4.0f},
                                           TurfCase{"five_seconds_after", 9.0f, true, 4.0f},
                                           TurfCase{"long_after_warns_again", 9.5f, false, 13.5f}),
                         [](const auto& row) { return std::string(row.param.name); });

// A member who sees the stranger but not in front says nothing, yet his
// clock starts all the same; while it runs nothing more is said.
TEST_F(MemoryTest, AMemberFacingAwayStartsTheFourSecondsWithoutAWord) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Arm(player, false);
    Edict* turf = SpawnBox({300, 0, 24}, {-256, -256, -24}, {256, 256, 100}, MOVETYPE_NONE, SOLID_NOT);
    turf->classname = "ai_territory";
    turf->cast_group = 2;
    turf->moral = 7;
    turf->radius = 512;
    player->last_territory_touched = turf;
    Edict* member = Character({700, 0, 24}, 2, 0);   // his back to the stranger

    constexpr float T = 10.0f;
    level.time = T;
    AI_RecordSighting(member, player, 400.0f);
    const SightingRecord* r = AI_GetSighting(member, player);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->warning_deadline, T + 4.0f);
    EXPECT_EQ(member->last_voice_line, nullptr);
    EXPECT_TRUE(Fake().Printed("AI_RecordSighting: Weapon not holstered, you have 4 seconds to comply\n"));
    EXPECT_NEAR(member->ideal_yaw, 180.0f, 0.5f) << "he turns to the stranger";

    // Turned round a second later, the clock already runs: no warning.
    member->s.angles[1] = 180.0f;
    level.time = T + 1.0f;
    AI_RecordSighting(member, player, 400.0f);
    EXPECT_EQ(member->last_voice_line, nullptr);
    EXPECT_EQ(r->warning_deadline, T + 4.0f);
    for (const auto& [later, hostile] : {std::pair{3.5f, false}, std::pair{4.5f, true}}) {
        level.time = T + later;
        AI_RecordSighting(member, player, 400.0f);
        EXPECT_EQ(Hostile(member, player), hostile) << later << " s after he was first seen";
    }
}

// The drawn-weapon warning follows the same clock; it is said only once, and
// a later clock starts silently, facing him or not.
TEST_F(MemoryTest, ADrawnWeaponIsWarnedOnceAndLaterClocksStartSilently) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Arm(player, true);
    Edict* member = Character({600, 0, 24}, 2, 180);

    constexpr float T = 10.0f;
    level.time = T;
    AI_RecordSighting(member, player, 300.0f);
    SightingRecord* r = AI_GetSighting(member, player);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & SIGHT_FLAG_WARNED);
    EXPECT_TRUE(InTable(member->last_voice_line, VOICE_MALE_DROP_WEAPON, 3));
    EXPECT_EQ(r->warning_deadline, T + 4.0f);

    // Long after (the clock ran out unheeded more than 5 s ago): a new clock
    // without a word, facing him or facing away.
    for (const auto& [later, yaw] : {std::pair{20.0f, 180.0f}, std::pair{40.0f, 0.0f}}) {
        member->s.angles[1] = yaw;
        member->last_voice_line = nullptr;
        level.time = T + later;
        AI_RecordSighting(member, player, 300.0f);
        EXPECT_EQ(r->warning_deadline, T + later + 4.0f) << "yaw " << yaw;
        EXPECT_EQ(member->last_voice_line, nullptr) << "yaw " << yaw;
        EXPECT_FALSE(Hostile(member, player)) << "yaw " << yaw;
    }
}

// Through the player's own think (the single-player sighting sweep): a
// member on the move, who glimpsed a stranger with a drawn gun a moment ago
// and does not turn round to him, still turns hostile once the 4 s run out.
TEST_F(MemoryTest, AMemberOnTheMoveTurnsHostileWhenTheClockRunsOut) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Arm(player, true);
    Edict* member = Character({600, 0, 24}, 2, 0);   // his back to the stranger
    member->currentmove = &TEST_RUN;
    RunFrames(20);
    SightingRecord* r = AI_NewMemory(member, player);
    ASSERT_NE(r, nullptr);
    r->last_seen_time = level.time - 1.0f;
    const float start = level.time;
    while (!Hostile(member, player) && level.time < start + 30.0f) {
        UserCommand cmd{};
        cmd.msec = 100;
        cmd.light_level = 100;
        exports->client_think(player, &cmd);
        Frame();
    }
    EXPECT_TRUE(Hostile(member, player));
    EXPECT_GE(level.time, start + 4.0f) << "not before the 4 s ran out";
}

TEST_F(MemoryTest, TurfAttacksAtOnceNearADrawnWeaponOrAShot) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Edict* turf = SpawnBox({300, 0, 24}, {-256, -256, -24}, {256, 256, 100}, MOVETYPE_NONE, SOLID_NOT);
    turf->cast_group = 2;
    turf->moral = 7;
    turf->radius = 512;
    player->last_territory_touched = turf;
    Edict* near = Character({450, 0, 24}, 2, 180);
    Arm(player, false);
    AI_RecordSighting(near, player, 150.0f);
    EXPECT_FALSE(Hostile(near, player));   // holstered: a warning only
    Arm(player, true);
    AI_RecordSighting(near, player, 150.0f);
    EXPECT_TRUE(Hostile(near, player));
    EXPECT_TRUE(InTable(near->last_voice_line, VOICE_MALE_FIGHT, 10));   // a taunt at the drawn weapon

    Edict* far = Character({700, 100, 24}, 2, 180);
    Arm(player, false);
    player->noise_time = level.time;
    player->noise_kind = 1;
    AI_RecordSighting(far, player, 400.0f);
    EXPECT_TRUE(Hostile(far, player));

    // A turf with moral 2 or less never turns anyone hostile.
    turf->moral = 2;
    Edict* calm = Character({700, -100, 24}, 2, 180);
    AI_RecordSighting(calm, player, 400.0f);
    EXPECT_FALSE(Hostile(calm, player));
}

TEST_F(MemoryTest, ALocalTeamFollowsAtOnceOrAfterItsDelay) {
    Start();
    Edict* player = Join(0);
    Place(player, {300, 0, 24}, 0);
    Edict* first = Character({600, 0, 24}, 0);
    Edict* mate = Character({600, 100, 24}, 0);
    Edict* slow = Character({600, -100, 24}, 0);
    Edict* stranger = Character({600, 200, 24}, 0);
    first->localteam = "red";
    mate->localteam = "red";
    slow->localteam = "red";
    slow->reactdelay = 0.35f;
    stranger->localteam = "blue";

    AI_MakeEnemy(first, player, 0);
    EXPECT_TRUE(Hostile(first, player));
    EXPECT_TRUE(Hostile(mate, player));
    EXPECT_FALSE(Hostile(slow, player));
    EXPECT_FALSE(Hostile(stranger, player));
    EXPECT_EQ(first->localteam, nullptr);
    EXPECT_EQ(mate->localteam, nullptr);
    EXPECT_STREQ(stranger->localteam, "blue");
    // One pending turn per pair, whoever asks again.
    AI_MakeEnemyLater(slow, player, 0, 0.35f);
    EXPECT_EQ(CountClassInUse("delayed_hostility"), 1);

    RunFrames(2);
    EXPECT_FALSE(Hostile(slow, player));
    RunFrames(3);
    EXPECT_TRUE(Hostile(slow, player));
    EXPECT_EQ(CountClassInUse("delayed_hostility"), 0);
    EXPECT_FALSE(Hostile(stranger, player));
}

TEST_F(MemoryTest, NonFiniteDelaysCountAsNone) {
    Start();
    Edict* player = Join(0);
    Edict* first = Character({600, 0, 24}, 0);
    Edict* mate = Character({600, 100, 24}, 0);
    first->localteam = "red";
    mate->localteam = "red";
    mate->reactdelay = std::numeric_limits<float>::quiet_NaN();
    AI_MakeEnemy(first, player, 0);
    EXPECT_TRUE(Hostile(mate, player));

    Edict* gang = Character({500, 0, 24}, 2);
    gang->gun_noise_delay = std::numeric_limits<float>::infinity();
    Place(player, {300, 0, 24}, 0);
    player->client->weapon_fired = 1;
    EXPECT_EQ(AI_HearPlayerGunfire(gang), 1);
    EXPECT_TRUE(Hostile(gang, player));
}

TEST_F(MemoryTest, CoopPlayersAreRememberedApart) {
    Start(2);
    Edict* one = Join(0);
    Place(one, {300, -100, 24}, 0);   // off the start spot before the second joins there
    Edict* two = Join(1);
    Place(two, {300, 100, 24}, 0);
    EXPECT_EQ(one->character_index, 0);
    ASSERT_GE(AI_SlotOf(two), 1);
    Edict* guard = Character({500, 0, 24}, 2, 180);
    AI_MakeEnemy(guard, two, 0);
    EXPECT_TRUE(Hostile(guard, two));
    EXPECT_FALSE(Hostile(guard, one));

    // The listen server's frame runs the sweep: both players are noticed.
    Edict* watcher = Character({500, 200, 24}, 2, 180);
    Frame();
    EXPECT_NE(AI_GetSighting(watcher, one), nullptr);
    EXPECT_NE(AI_GetSighting(watcher, two), nullptr);
    EXPECT_FALSE(Hostile(watcher, one));
}

}  // namespace
