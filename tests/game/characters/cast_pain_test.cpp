// Pain and death shared by the character types, on the character test hall
// (content/maps/chartest.map): flinches by part, side, crouch and skill,
// cries, the death choices (head, crouched, rocket, random), gibbing, the
// dropped pistol, and the body-fall sounds by the floor under the corpse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "support/cm_world.h"
#include "support/game_fixture.h"

namespace {

// Calls the shared pain and death code on a real thug from the test hall and reads off which move
// it picked. The thug's pain and die callbacks are swapped for thin wrappers that pass on the
// file-wide scheme, whose slots point to static moves told apart by address. Load rebuilds the
// level and puts scheme and drop back to their defaults, so a test changes them after loading and
// later tests do not see it. Victim then resets the thug between hits, and the results come from
// currentmove, the fake engine's list of sounds and the body_fall entities left in the level.
constexpr CastFrame STILL[2] = {{nullptr, 0.0f, nullptr}, {nullptr, 0.0f, nullptr}};
// One distinct move per role, so that the choice shows.
constexpr CastMove MOVE(int first) {
    // The range of two frames matches the two entries of STILL. STILL has static storage, so the
    // pointer kept in the returned move stays valid.
    return {first, first + 1, STILL, nullptr};
}
// Checks compare the addresses of these objects, not their contents, so each role needs an object
// of its own that outlives the tests. The numbers just keep the frame ranges apart: MOVE(10)
// covers 10 and 11, MOVE(20) covers 20 and 21.
const CastMove STAND = MOVE(0);
const CastMove BODY_FRONT = MOVE(10), BODY_LEFT = MOVE(20), BODY_RIGHT = MOVE(30);
const CastMove HEAD = MOVE(40);
const CastMove LEGS_LEFT = MOVE(50), LEGS_RIGHT = MOVE(60), LEGS_FRONT = MOVE(70), LEGS_BACK = MOVE(80);
const CastMove CROUCH_FRONT = MOVE(90), CROUCH_LEFT = MOVE(100), CROUCH_RIGHT = MOVE(110), CROUCH_HEAD = MOVE(120);
const CastMove CROUCH_FIRE = MOVE(130);
const CastMove DEATH_HEAD = MOVE(200), DEATH_CROUCHED = MOVE(210), DEATH_FLY = MOVE(220);
const CastMove DEATH_0 = MOVE(230), DEATH_1 = MOVE(240), DEATH_2 = MOVE(250), DEATH_3 = MOVE(260);

// Builds a scheme with a body, head and legs flinch, three crouched ones and a full set of deaths.
// Slots that are not filled here, such as crouched_head and the second and third crouched deaths,
// stay null from the value initialisation until a test sets them.
CastPainScheme ThugLike() {
    CastPainScheme s{};
    s.body[0] = {&BODY_FRONT, nullptr};
    s.body[1] = {&BODY_LEFT, nullptr};
    s.body[2] = {&BODY_RIGHT, nullptr};
    s.head = {&HEAD, nullptr};
    s.legs_left = {&LEGS_LEFT, nullptr};
    s.legs_right = {&LEGS_RIGHT, nullptr};
    s.legs_front = {&LEGS_FRONT, nullptr};
    s.legs_back = {&LEGS_BACK, nullptr};
    s.crouched[0] = &CROUCH_FRONT;
    s.crouched[1] = &CROUCH_LEFT;
    s.crouched[2] = &CROUCH_RIGHT;
    // A character already in this move keeps it when hit, though it still cries.
    s.no_flinch = &CROUCH_FIRE;
    s.pain_cry = CastPainCry::Sexed;
    s.death_cry = CastDeathCry::Sexed;
    // The two numbers are the times of the body-fall sounds in seconds after death: 0.6 and 1.1
    // give two body_fall entities, due at those moments.
    s.head_death = {&DEATH_HEAD, 0.6f, 1.1f};
    s.crouched_death[0] = {&DEATH_CROUCHED, 0.6f, 0.9f};
    s.crouched_count = 1;
    s.choices[0] = {&DEATH_0, 0.5f, 0.8f};
    s.choices[1] = {&DEATH_1, 0.7f, 1.0f};
    s.choices[2] = {&DEATH_2, 0.7f, 1.1f};
    s.choices[3] = {&DEATH_3, 0.5f, 0.7f};
    // The fifth random choice is the head death again, so a body hit on a standing victim can also
    // end in DEATH_HEAD.
    s.choices[4] = {&DEATH_HEAD, 0.6f, 1.1f};
    s.choice_count = 5;
    // With both times zero the rocket death leaves no body_fall entity.
    s.rocket_death = {&DEATH_FLY, 0.0f, 0.0f};
    return s;
}

// The pain and die callbacks have no parameter for a scheme, so they read this global. It is
// writable on purpose: tests alter single slots after loading, and the next Load restores it.
CastPainScheme scheme = ThugLike();
const char* drop = "weapon_pistol_e";

void TestPain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, scheme);
}

void TestDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
             int /*object*/) {
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, scheme, drop);
}

class CastPainTest : public GameTest {
protected:
    // Load needs the game that GameTest::SetUp has brought up, so it comes second. A test that
    // wants other settings calls Load again, which throws this level away.
    void SetUp() override {
        GameTest::SetUp();
        Load({});
    }

    // Skill 0 unless the test says otherwise: every hit flinches.
    void Load(const CvarList& vars) {
        // The caller's settings are appended behind the default, so for Load({{"skill", "3"}}) the
        // list holds skill 0 and then skill 3, and the later one has to win.
        CvarList all = {{"skill", "0"}};
        all.insert(all.end(), vars.begin(), vars.end());
        Restart(all);
        // The collision map goes in before Spawn, because the entity text handed to Spawn is read
        // from it.
        CmWorld_Load(std::string(BV_CONTENT_STAGE) + "/maps/chartest.bsp");
        CmWorld_ClearLinks();
        Spawn(CM_EntityText(), "chartest");
        RunFrames(3);
        // This undoes what an earlier part of the test changed, so changes to the scheme must
        // follow Load, not precede it.
        scheme = ThugLike();
        drop = "weapon_pistol_e";
    }

    // A standing character at a place in the hall, facing +x, with the test
    // pain and death.
    Edict* Victim(const Vector3& origin) {
        // The search starts from the beginning each time, so without a Load in between, repeated
        // calls return the same thug. That is why the fields an earlier hit may have altered are
        // set again below. Health is not among them; tests that depend on it set it themselves.
        Edict* e = FindClass("cast_thug");
        EXPECT_NE(e, nullptr);
        e->s.origin = origin;
        e->s.angles = {0, 0, 0};
        e->velocity = {0, 0, 0};
        e->enemy = nullptr;
        e->pain = TestPain;
        e->die = TestDie;
        e->currentmove = &STAND;
        // Tests crouch the victim by lowering the top of its box, so the full height has to be put
        // back for the next row.
        e->maxs[2] = e->stand_height;
        // A debounce left from the previous hit would swallow the next one, with neither cry nor
        // flinch.
        e->pain_debounce_until = 0.0f;
        // Linking comes after the origin and box are set, so that the engine takes up the new
        // place.
        g_engine.link_entity(e);
        return e;
    }

    // A sided attacker (server flag 4) at an offset from the victim.
    Edict* Attacker(const Edict* victim, const Vector3& offset, bool sided = true) {
        // The height is taken from the victim and offset[2] is ignored, so the attacker stands
        // level with it. The caller owns the entity; loops free it after each row.
        Edict* a = ED_Alloc();
        a->classname = "attacker";
        a->s.origin = {victim->s.origin[0] + offset[0], victim->s.origin[1] + offset[1], victim->s.origin[2]};
        a->server_flags |= sided ? 0x4 : 0;
        a->cast_group = victim->cast_group;
        return a;
    }

    // Returns the names of the sounds played on one channel from position first onward, in playing
    // order. Callers note the list's size before a hit and pass it here, so older sounds do not
    // count. The tests look for pain cries on channel 4 and death cries on channel 2.
    std::vector<std::string> SoundsSince(size_t first, int channel) {
        std::vector<std::string> out;
        for (size_t i = first; i < Fake().sounds.size(); ++i) {
            const FakeSound& s = Fake().sounds[i];
            // Sound indices start at 1 while sound_names starts at 0, so index 1 is name 0. An
            // index of 0 names nothing and is skipped, which also keeps the subtraction from
            // wrapping.
            if (s.channel == channel && s.index > 0) {
                out.push_back(Fake().sound_names[static_cast<size_t>(s.index - 1)]);
            }
        }
        return out;
    }

    // Collects the pending body-fall entities in the order FindClass meets them. The floor test
    // relies on that order, taking the first as the earlier sound.
    std::vector<Edict*> BodyFalls() {
        std::vector<Edict*> out;
        for (Edict* e = FindClass("body_fall"); e; e = FindClass("body_fall", e)) {
            out.push_back(e);
        }
        return out;
    }
};

// Hits one victim on each part from each side and compares the move it ends in. The victim faces
// +x, so +y is its left and -y its right.
TEST_F(CastPainTest, FlinchByPartSideAndCrouch) {
    const Vector3 FRONT = {100, 0, 0}, LEFT = {0, 100, 0}, RIGHT = {0, -100, 0}, BEHIND = {-100, 0, 0};
    struct Row {
        const char* what;
        int part;
        Vector3 from;
        bool sided;
        bool crouched;
        const CastMove* want;
    };
    // A null want means that the hit must leave the standing move alone. This holds for parts
    // without a flinch in the scheme and for part numbers outside its range, such as -1 and
    // 1000000. An attacker without the sided flag counts as in front, even from the left.
    const Row ROWS[] = {
        {"body, front", CAST_PART_BODY, FRONT, true, false, &BODY_FRONT},
        {"body, left", CAST_PART_BODY, LEFT, true, false, &BODY_LEFT},
        {"body, right", CAST_PART_BODY, RIGHT, true, false, &BODY_RIGHT},
        {"body, unsided attacker on the left", CAST_PART_BODY, LEFT, false, false, &BODY_FRONT},
        {"legs, left", CAST_PART_LEGS, LEFT, true, false, &LEGS_LEFT},
        {"legs, right", CAST_PART_LEGS, RIGHT, true, false, &LEGS_RIGHT},
        {"legs, in front", CAST_PART_LEGS, FRONT, true, false, &LEGS_FRONT},
        {"legs, behind", CAST_PART_LEGS, BEHIND, true, false, &LEGS_BACK},
        {"head", CAST_PART_HEAD, FRONT, true, false, &HEAD},
        {"weapon", CAST_PART_WEAPON, FRONT, true, false, nullptr},
        {"empty cigar slot", CAST_PART_CIGAR, FRONT, true, false, nullptr},
        {"part 8", 8, FRONT, true, false, nullptr},
        {"part -1", -1, FRONT, true, false, nullptr},
        {"part 1000000", 1000000, FRONT, true, false, nullptr},
        {"crouched, front", CAST_PART_BODY, FRONT, true, true, &CROUCH_FRONT},
        {"crouched, left", CAST_PART_LEGS, LEFT, true, true, &CROUCH_LEFT},
        {"crouched, right", CAST_PART_HEAD, RIGHT, true, true, &CROUCH_RIGHT},
    };
    for (const Row& row : ROWS) {
        Edict* e = Victim({0, -300, 24.125f});
        if (row.crouched) {
            // Crouching is read from the height of the box, so lowering its top to 24 is enough;
            // no crouched move has to be playing.
            e->maxs[2] = 24;
        }
        Edict* a = Attacker(e, row.from, row.sided);
        e->pain(e, a, 0, 5, row.part, 0);
        EXPECT_EQ(e->currentmove, row.want ? row.want : &STAND) << row.what;
        // Freed in each round, so that attackers do not pile up in the level.
        ED_Free(a);
    }
    // A type with its own crouched head flinch.
    scheme.crouched_head = &CROUCH_HEAD;
    // In the table above a crouched head hit from the right gave the crouched right flinch,
    // because this slot was empty. Once it is filled it goes before the sides, and the hit needs
    // no attacker.
    Edict* e = Victim({0, -300, 24.125f});
    e->maxs[2] = 24;
    e->pain(e, nullptr, 0, 5, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, &CROUCH_HEAD);
}

// Follows the cry table, the pause between two reactions, and then what no_flinch, a silent type
// and the skill each take away.
TEST_F(CastPainTest, CriesDebounceSkillAndCrouchedFire) {
    struct Row {
        int health;
        const char* cry;
    };
    // The rows sit on both sides of each limit: 75 still uses the pain100 cries while 74 uses
    // pain75, and the same step comes between 50 and 49 and between 25 and 24.
    static const Row ROWS[] = {{100, "*pain100_"}, {75, "*pain100_"}, {74, "*pain75_"}, {50, "*pain75_"},
                               {49, "*pain50_"},   {25, "*pain50_"},  {24, "*pain25_"}, {1, "*pain25_"}};
    for (const Row& row : ROWS) {
        Edict* e = Victim({0, -300, 24.125f});
        e->health = row.health;
        const size_t first = Fake().sounds.size();
        e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
        const auto cries = SoundsSince(first, 4);
        ASSERT_EQ(cries.size(), 1u) << row.health;
        // Finding the prefix at position 0 means the name starts with it. The rest of the name is
        // left open.
        EXPECT_EQ(cries[0].rfind(row.cry, 0), 0u) << row.health << ": " << cries[0];
        // The next reaction is barred for at least three seconds and less than four, so the test
        // checks a range, not one value.
        EXPECT_GE(e->pain_debounce_until, level.time + 3.0f);
        EXPECT_LT(e->pain_debounce_until, level.time + 4.0f);
        // Within the debounce: nothing.
        e->currentmove = &STAND;
        // The move was put back to STAND just before, so a second flinch would show. The sound
        // count still runs from the first hit, and must stay at one.
        e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
        EXPECT_EQ(SoundsSince(first, 4).size(), 1u);
        EXPECT_EQ(e->currentmove, &STAND);
    }

    // Crouched fire goes on, with a cry.
    Edict* e = Victim({0, -300, 24.125f});
    e->currentmove = &CROUCH_FIRE;
    size_t first = Fake().sounds.size();
    e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
    EXPECT_EQ(e->currentmove, &CROUCH_FIRE);
    EXPECT_EQ(SoundsSince(first, 4).size(), 1u);

    // The female table and silence.
    scheme.pain_cry = CastPainCry::Silent;
    // Silence takes away the cry and leaves the flinch.
    e = Victim({0, -300, 24.125f});
    first = Fake().sounds.size();
    e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
    EXPECT_TRUE(SoundsSince(first, 4).empty());
    EXPECT_EQ(e->currentmove, &BODY_FRONT);

    // At skill 3 neither cry nor flinch.
    Load({{"skill", "3"}});
    // Load has respawned the level, so the old pointer is stale and the thug is looked up again.
    // It has also restored the sexed cries, so the silence here comes from the skill.
    e = Victim({0, -300, 24.125f});
    first = Fake().sounds.size();
    e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
    EXPECT_TRUE(SoundsSince(first, 4).empty());
    EXPECT_EQ(e->currentmove, &STAND);

    // At skill 1 about half the hits flinch.
    Load({{"skill", "1"}});
    // With even odds, 40 hits give about 20 flinches with a standard deviation near 3.2. The
    // limits of 6 and 34 lie more than four deviations away, so chance alone hardly ever fails the
    // test.
    int flinched = 0;
    for (int i = 0; i < 40; ++i) {
        e = Victim({0, -300, 24.125f});
        e->pain(e, nullptr, 0, 5, CAST_PART_BODY, 0);
        flinched += e->currentmove == &BODY_FRONT;
    }
    EXPECT_GT(flinched, 5);
    EXPECT_LT(flinched, 35);
}

// A hit by a player holding a blackjack is turned into a body hit from the left or right, whatever
// part was struck and wherever the player stands.
TEST_F(CastPainTest, APlayerSwingingAMeleeWeaponHitsTheBodyFromASide) {
    char info[MAX_INFO_STRING];
    std::strcpy(info, "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120");
    // The client has to be connected and begun before its weapon can be set below.
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    Edict* e = Victim({0, -300, 24.125f});
    player->s.origin = {100, -300, 24.125f};   // straight in front

    player->client->pers.weapon = Item_FindByClassname("weapon_blackjack");
    ASSERT_NE(player->client->pers.weapon, nullptr);
    // Head and straight in front would give HEAD by the usual rules, so a body flinch can come
    // only from the melee rule. The test accepts either side.
    e->pain(e, player, 0, 5, CAST_PART_HEAD, 0);
    EXPECT_TRUE(e->currentmove == &BODY_LEFT || e->currentmove == &BODY_RIGHT);

    // Empty hands are not a melee weapon.
    player->client->pers.weapon = nullptr;
    e = Victim({0, -300, 24.125f});
    e->pain(e, player, 0, 5, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, &HEAD);
}

TEST_F(CastPainTest, DeathMovesCriesAndTheDroppedPistol) {
    // Counts the items lying in the level. Characters are left out because a character's item
    // field holds what it carries, and entity 0, the world, is skipped.
    auto items = [this] {
        int n = 0;
        for (int i = 1; i < exports->num_edicts; ++i) {
            n += Ent(i)->in_use && Ent(i)->item && !(Ent(i)->server_flags & SERVER_FLAG_CHARACTER);
        }
        return n;
    };
    // The map may hold items of its own, so the checks compare with this count.
    const int before = items();
    Edict* e = Victim({0, -300, 24.125f});
    size_t first = Fake().sounds.size();
    e->health = -10;
    // The callback is called directly with the world as inflictor and attacker, so neither the
    // rocket rule nor a side plays a part.
    e->die(e, Ent(0), Ent(0), 20, e->s.origin, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    EXPECT_EQ(e->currentmove, &DEATH_HEAD);
    EXPECT_EQ(e->s.parts[CAST_PART_WEAPON].flags, CAST_WEAPON_HOLSTERED);
    EXPECT_EQ(items(), before + 1) << "the pistol";
    const auto cries = SoundsSince(first, 2);
    ASSERT_EQ(cries.size(), 1u);
    EXPECT_EQ(cries[0].rfind("*death", 0), 0u);

    // Hit again: already dead.
    e->currentmove = &STAND;
    // STAND serves as a marker: a second pass through the death code would replace it and drop
    // another pistol.
    e->die(e, Ent(0), Ent(0), 20, e->s.origin, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, &STAND);
    EXPECT_EQ(items(), before + 1);

    // Crouched; burning: no cry; a melee fighter drops nothing.
    Load({});
    // The level is new, so the items are counted again.
    const int fresh = items();
    e = Victim({0, -300, 24.125f});
    // Three conditions are set at once because each shows in a different result: the low box in
    // the move, the burning frames in the missing cry, and the melee flag in the unchanged item
    // count.
    e->maxs[2] = 24;
    e->onfire_frames = 10;
    e->aiflags |= AIFLAG_MELEE;
    first = Fake().sounds.size();
    e->die(e, Ent(0), Ent(0), 20, e->s.origin, CAST_PART_BODY, 0);
    EXPECT_EQ(e->currentmove, &DEATH_CROUCHED);
    EXPECT_TRUE(SoundsSince(first, 2).empty());
    EXPECT_EQ(items(), fresh);

    // Standing, not the head: one of the five.
    Load({});
    e = Victim({0, -300, 24.125f});
    e->die(e, Ent(0), Ent(0), 20, e->s.origin, CAST_PART_BODY, 0);
    const CastMove* m = e->currentmove;
    // The choice is random, so membership is checked here; DEATH_HEAD belongs to the list as its
    // fifth entry.
    EXPECT_TRUE(m == &DEATH_0 || m == &DEATH_1 || m == &DEATH_2 || m == &DEATH_3 || m == &DEATH_HEAD);
}

// Asks Cast_ChooseDeath directly, without killing anyone, so one victim can serve hundreds of
// draws.
TEST_F(CastPainTest, DeathChoiceOrderAndCrouchedDraws) {
    Edict* e = Victim({0, -300, 24.125f});
    e->maxs[2] = 24;
    EXPECT_EQ(Cast_ChooseDeath(e, nullptr, CAST_PART_HEAD, scheme).move, &DEATH_HEAD) << "head before crouched";
    // The flag swaps the two tests: the same crouched head hit now gives the crouched death.
    scheme.crouch_before_head = true;
    EXPECT_EQ(Cast_ChooseDeath(e, nullptr, CAST_PART_HEAD, scheme).move, &DEATH_CROUCHED);

    // Two or three crouched deaths are drawn; every one of them comes up.
    scheme.crouched_death[1] = {&DEATH_1, 0.5f, 0.7f};
    scheme.crouched_death[2] = {&DEATH_2, 1.4f, 0.0f};
    for (int count : {2, 3}) {
        scheme.crouched_count = count;
        bool seen[3] = {};
        // With three even draws, the chance of missing a given one 200 times running is (2/3)^200,
        // about 10^-35, so a move not seen is one that is never drawn.
        for (int i = 0; i < 200; ++i) {
            const CastMove* m = Cast_ChooseDeath(e, nullptr, CAST_PART_BODY, scheme).move;
            for (int k = 0; k < count; ++k) {
                seen[k] |= m == scheme.crouched_death[k].move;
            }
        }
        for (int k = 0; k < count; ++k) {
            EXPECT_TRUE(seen[k]) << count << " crouched deaths: " << k;
        }
    }
    // A scheme without choices falls back on the head death.
    e->maxs[2] = e->stand_height;
    // The victim has just been stood up again, as otherwise the crouched deaths would be chosen
    // before the empty list is reached.
    scheme.choice_count = 0;
    EXPECT_EQ(Cast_ChooseDeath(e, nullptr, CAST_PART_BODY, scheme).move, &DEATH_HEAD);
}

// A rocket decides the death even on a head hit, sets fixed speeds and turns the body to face the
// rocket's origin.
TEST_F(CastPainTest, ARocketThrowsTheBodyBack) {
    struct Row {
        const char* what;
        CastDeath rocket;
        size_t falls;
    };
    const Row ROWS[] = {
        {"no body-fall sounds", {&DEATH_FLY, 0.0f, 0.0f}, 0},
        {"with body-fall sounds", {&DEATH_FLY, 0.6f, 1.3f}, 2},
    };
    for (const Row& row : ROWS) {
        Load({});
        // Set after Load, which would otherwise overwrite it.
        scheme.rocket_death = row.rocket;
        Edict* e = Victim({0, -300, 24.125f});
        Edict* rocket = ED_Alloc();
        rocket->classname = "rocket";
        // The flight is along +y at 650, yet the body gets 500 that way and 220 upward, so the
        // rocket gives the direction and not the speed. The body faces the opposite way, -y, which
        // is yaw 270.
        rocket->velocity = {0, 650, 0};
        e->die(e, rocket, Ent(0), 20, e->s.origin, CAST_PART_HEAD, 0);
        EXPECT_EQ(e->currentmove, &DEATH_FLY) << row.what;
        EXPECT_FLOAT_EQ(e->velocity[0], 0.0f) << row.what;
        EXPECT_FLOAT_EQ(e->velocity[1], 500.0f) << row.what;
        EXPECT_FLOAT_EQ(e->velocity[2], 220.0f) << row.what;
        EXPECT_FLOAT_EQ(e->gravity_scale, 0.7f) << row.what;
        // The body has to leave the ground entity for the upward speed to lift it.
        EXPECT_EQ(e->groundentity, nullptr) << row.what;
        EXPECT_NEAR(e->ideal_yaw, 270.0f, 0.01f) << row.what << ": toward where the rocket came from";
        EXPECT_EQ(BodyFalls().size(), row.falls) << row.what;
    }
    // A type that does not test rockets dies as from anything else.
    Load({});
    // An empty rocket death has a null move, which turns the rocket rule off; the head hit then
    // decides.
    scheme.rocket_death = {};
    Edict* e = Victim({0, -300, 24.125f});
    Edict* rocket = ED_Alloc();
    rocket->classname = "rocket";
    e->die(e, rocket, Ent(0), 20, e->s.origin, CAST_PART_HEAD, 0);
    EXPECT_EQ(e->currentmove, &DEATH_HEAD);
}

TEST_F(CastPainTest, AGibbedCharacterIsAlreadyDeadForLaterHits) {
    Edict* e = Victim({0, -300, 24.125f});
    Edict* grenade = ED_Alloc();
    grenade->classname = "grenade";
    // With 200 damage from a grenade the body bursts, so no body_fall entity may be left waiting
    // to sound.
    e->die(e, grenade, Ent(0), 200, e->s.origin, CAST_PART_BODY, 0);
    EXPECT_EQ(e->dead_state, DEAD_DEAD);
    EXPECT_TRUE(BodyFalls().empty());
    // A second, weak hit on what is left: no death move, no sounds.
    if (e->in_use) {
        // The entity may have been freed by the gibbing, so it is examined only while still in
        // use.
        const CastMove* was = e->currentmove;
        e->die(e, Ent(0), Ent(0), 5, e->s.origin, CAST_PART_BODY, 0);
        EXPECT_EQ(e->currentmove, was);
        EXPECT_TRUE(BodyFalls().empty());
    }
}

// Kills the thug over different floors and listens, frame by frame, for the two sounds of the head
// death.
TEST_F(CastPainTest, TheBodyFallSoundsTheFloorItLiesOn) {
    struct Row {
        const char* what;
        Vector3 origin;
        const char* word;
    };
    // The last origin has no floor beneath it, and the word falls back to pavement.
    const Row ROWS[] = {
        {"wood, west", {-608, -352, 24.125f}, "wood"},
        {"pavement, middle", {0, -352, 24.125f}, "pavement"},
        {"gravel, east", {544, -352, 24.125f}, "gravel"},
        {"over the pit: nothing below", {768, 576, 24.125f}, "pavement"},
    };
    for (const Row& row : ROWS) {
        Load({});
        Edict* e = Victim(row.origin);
        // Taken before the death, so that all the times below count from it.
        const float died = level.time;
        e->die(e, Ent(0), Ent(0), 20, e->s.origin, CAST_PART_HEAD, 0);
        const auto falls = BodyFalls();
        ASSERT_EQ(falls.size(), 2u) << row.what;
        EXPECT_NEAR(falls[0]->next_think - died, 0.6f, 0.001f) << row.what;
        EXPECT_NEAR(falls[1]->next_think - died, 1.1f, 0.001f) << row.what;
        std::vector<std::pair<float, std::string>> heard;
        // Frames until both have played (a generous bound on the clock, not a count).
        while (level.time < died + 1.5f) {
            // The size is noted before each frame, so a sound is stamped with the time of the
            // frame that played it.
            const size_t n = Fake().sounds.size();
            RunFrames(1);
            for (size_t i = n; i < Fake().sounds.size(); ++i) {
                if (Fake().sounds[i].channel == 18) {
                    heard.push_back({level.time - died,
                                     Fake().sound_names[static_cast<size_t>(Fake().sounds[i].index - 1)]});
                }
            }
        }
        ASSERT_EQ(heard.size(), 2u) << row.what;
        const std::string base = std::string("actors/player/bodyfalls/") + row.word;
        EXPECT_EQ(heard[0].second, base + "d1.wav") << row.what;
        EXPECT_EQ(heard[1].second, base + "d2.wav") << row.what;
        // Sounds start on frame boundaries, so one may come up to a frame of 0.1 s late; the
        // tolerance is slightly more than that.
        EXPECT_NEAR(heard[0].first, 0.6f, 0.11f) << row.what;
        EXPECT_NEAR(heard[1].first, 1.1f, 0.11f) << row.what;
        // Both go 2 s after playing.
        while (level.time < died + 3.3f) {
            // The second sound plays at about 1.1 s and its entity goes at about 3.1 s, so 3.3 s
            // leaves a little room.
            RunFrames(1);
        }
        EXPECT_TRUE(BodyFalls().empty()) << row.what;
    }
}

// When several surface bits are set, the earlier test wins: 0x8000000 with 0x400000 gives gravel,
// not wood, and -1, with all bits set, gives rug. A value with none of the known bits, such as
// 0x100000, gives pavement.
TEST_F(CastPainTest, SurfaceWordsInOrder) {
    struct Row {
        int32_t flags;
        const char* word;
    };
    static const Row ROWS[] = {
        {0, "pavement"},           {0x200000, "rug"},     {0x400000, "gravel"},      {0x800000, "metalh"},
        {0x1000000, "metall"},     {0x2000000, "tin"},    {0x4000000, "marble"},     {0x8000000, "wood"},
        {0x8000000 | 0x400000, "gravel"}, {0x100000, "pavement"}, {-1, "rug"},
    };
    for (const Row& row : ROWS) {
        EXPECT_STREQ(Cast_BodyFallWord(row.flags), row.word) << std::hex << row.flags;
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BurnCryCase {
    const char* name;
    bool heated;          // flame splash reached it just before (not yet alight)
    bool cries_burning;   // the type cries even burning (the dog, the seated bum)
    bool cries;
};

class BurnCryTest : public CastPainTest, public ::testing::WithParamInterface<BurnCryCase> {};

// Killed while flame splash heats it up, a character dies without a cry, as
// one already burning does; the types that always cry still do.
TEST_P(BurnCryTest, NoDeathCryWhileTheFlameHeatsItUp) {
    const BurnCryCase& c = GetParam();
    Edict* e = Victim({0, -300, 24.125f});
    scheme.cries_burning = c.cries_burning;
    // Unsided, and well in front of the victim.
    Edict* attacker = Attacker(e, {200, 0, 0}, false);
    if (c.heated) {
        Edict* flame = ED_Alloc();
        flame->classname = "flame";
        // The flame is 40 units away, well within the radius of 200 used below.
        flame->s.origin = {e->s.origin[0] + 40.0f, e->s.origin[1], e->s.origin[2]};
        Combat_RadiusDamage(flame, attacker, 20.0f, nullptr, 200.0f, MOD_BURNING);
        // The sign of onfire_frames tells the two states apart: negative while heating up,
        // positive once alight.
        ASSERT_LT(e->onfire_frames, 0) << c.name << ": heating up, not alight";
        ASSERT_GT(e->health, 0) << c.name;
    }
    // Counted after the splash, so a sound caused by the flame is not taken for a death cry.
    const size_t first = Fake().sounds.size();
    e->health = 10;   // a shot that kills without tearing the body apart
    // This goes through the full damage path and not the die callback alone. A hit of 15 against
    // health 10 kills by a small margin.
    Combat_Damage(e, attacker, attacker, nullptr, e->s.origin, nullptr, 15, 0, 0, MOD_PISTOL);
    ASSERT_EQ(e->dead_state, DEAD_DEAD) << c.name;
    EXPECT_EQ(SoundsSince(first, 2).size(), c.cries ? 1u : 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BurnCryTest,
                         ::testing::Values(BurnCryCase{"cold", false, false, true},
                                           BurnCryCase{"heating_up", true, false, false},
                                           BurnCryCase{"heating_up_always_cries", true, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
