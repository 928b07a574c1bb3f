// The damage routines: skill and team rules, knockback, god mode, health
// targets, located hits by body part, the kill step, radius damage and
// burning, with a seeded random source.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/services/character_services.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "support/game_fixture.h"
#include "shared/shared_testing.h"

namespace {

// Both counters are shared by every Thing in a test, the attacker included, so a count tells that
// some callback ran, not whose. Start puts them back to zero.
int pains;
int deaths;
void CountPain(Edict*, Edict*, float, int, int, int) {
    ++pains;
}
void CountDeath(Edict*, Edict*, Edict*, int, const Vector3&, int, int) {
    ++deaths;
}

class CombatTest : public GameTest {
protected:
    // Has to run before Join, Thing or Character, because it restarts the game and spawns the map
    // they live in. The given cvars are passed on with maxclients added at the end, two players
    // unless the test says otherwise.
    void Start(const CvarList& vars, int players = 2) {
        // Kept in the fixture and not in a local, so that the pointer from c_str() stays good
        // after Start returns.
        maxclients_text = std::to_string(players);
        CvarList all = vars;
        all.emplace_back("maxclients", maxclients_text.c_str());
        Restart(all);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "500 0 0"}}));
        pains = 0;
        deaths = 0;
    }

    // Slots count from zero while player entities start at 1, as entity 0 is the world: slot 0 is
    // entity 1. The skin goes into the userinfo, which is what the skin team rule is tested with.
    Edict* Join(int slot, const char* name, const char* skin = "male_thug/001") {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\%s\\ver\\120", name, skin);
        // Connecting has to succeed before the player can begin. A refusal is reported here but
        // does not stop the test, so later failures may only be a result of this one.
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // A standing thing that takes damage.
    Edict* Thing(int health = 100) {
        // The fields set here are what the damage tests lean on: damage_mode lets it be hurt, the
        // step movetype lets it be pushed, and a mass of 200 gives round push speeds. No origin is
        // given, so a test that needs distance sets its own.
        Edict* e = ED_Alloc();
        e->classname = "thing";
        e->damage_mode = 1;
        e->health = health;
        e->health_max = health;
        e->movetype = MOVETYPE_STEP;
        e->solid = SOLID_BBOX;
        // The box runs from -24 to 32 in height, so its centre is 4 above the origin. Tests that
        // measure distance therefore place things at a height of -4, which brings the centre to 0.
        e->mins = {-16, -16, -24};
        e->maxs = {16, 16, 32};
        e->mass = 200;
        e->pain = CountPain;
        e->die = CountDeath;
        // Linked last, when box and solidity are known. A test that moves the thing afterwards
        // links it again so that the engine knows the new place.
        g_engine.link_entity(e);
        return e;
    }

    Edict* Character(int health = 100) {
        Edict* e = Thing(health);
        e->server_flags |= SERVER_FLAG_CHARACTER;
        return e;
    }

    // The attacker is passed twice, so it is both the thing that hits and the one held
    // responsible. The direction is straight along x, which is why the knockback tests read
    // velocity[0]. The default cause of 46 is the value the team tests expect to find in
    // g_means_of_death.
    static void Hit(Edict* target, Edict* attacker, int damage, int knockback = 0, int flags = 0, int cause = 46) {
        const Vector3 dir = {1, 0, 0};
        Combat_Damage(target, attacker, attacker, &dir, target->s.origin, nullptr, damage, knockback, flags, cause);
    }

    std::string maxclients_text;
};

// ---------------------------------------------------------------------------
// Skill in single player, on a client without armour.

struct SkillCase {
    const char* skill;
    int damage;
    // Health expected to be lost, after scaling and rounding, not the health left.
    int loss;
};

class SkillTest : public CombatTest, public ::testing::WithParamInterface<SkillCase> {};

TEST_P(SkillTest, ClientLossScalesWithSkill) {
    const SkillCase& c = GetParam();
    Start({{"skill", c.skill}}, 1);
    Edict* player = Join(0, "Alice");
    Edict* thing = Thing();
    // Read from the player and not assumed, so the case depends on the loss alone. Armour is
    // bypassed by the flag for the same reason.
    const int before = player->health;
    Hit(player, thing, c.damage, 0, DAMAGE_NO_ARMOUR);
    EXPECT_EQ(before - player->health, c.loss);
}

INSTANTIATE_TEST_SUITE_P(Skills, SkillTest,
                         ::testing::Values(SkillCase{"0", 3, 1},      // 0.6 raised to the minimum of 1
                                           SkillCase{"0", 20, 4}, SkillCase{"1", 20, 7}));

// At this skill a hit of 10 costs either 8 or 16. With 800 hits about 300 should be doubled, and
// the tolerance of 0.06 accepts 252 to 348, wide enough for chance but too narrow for two or four
// values in eight.
TEST_F(CombatTest, HighSkillDoublesSomeHitsAtRandom) {
    Start({{"skill", "3"}}, 1);
    Edict* player = Join(0, "Alice");
    Edict* thing = Thing();
    int plain = 0;
    int doubled = 0;
    for (int i = 0; i < 800; ++i) {
        // Filled up before each hit, so the player cannot die during the run and the loss can be
        // read straight from 1000.
        player->health = 1000;
        Hit(player, thing, 10, 0, DAMAGE_NO_ARMOUR);
        const int loss = 1000 - player->health;
        ASSERT_TRUE(loss == 8 || loss == 16) << loss;
        (loss == 8 ? plain : doubled)++;
    }
    // (random mod 8) > 4 for three values in eight.
    EXPECT_NEAR(doubled / 800.0, 3.0 / 8.0, 0.06);
}

// ---------------------------------------------------------------------------
// Team rule.

struct TeamCase {
    const char* teamplay;
    const char* dmflags;
    int team_a;
    int team_b;
    // Belongs to the player being hit. Set to 1 it lifts the protection between team mates, and
    // the hit is then not counted as friendly fire.
    int at_safebag;
    int loss;
    bool friendly_fire;
};

class TeamRuleTest : public CombatTest, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(TeamRuleTest, TeamMates) {
    const TeamCase& c = GetParam();
    Start({{"deathmatch", "1"}, {"teamplay", c.teamplay}, {"dmflags", c.dmflags}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    // Teams are written straight into the client after joining, so no team choice made on joining
    // can affect the case.
    alice->client->pers.team = c.team_a;
    bob->client->pers.team = c.team_b;
    alice->client->pers.at_safebag = c.at_safebag;
    alice->health = 100;
    Hit(alice, bob, 20, 0, DAMAGE_NO_ARMOUR);
    EXPECT_EQ(100 - alice->health, c.loss);
    // Friendly fire is a bit added on top of the cause. It is tested on its own, then masked off
    // to show that the cause itself is still 46, even in the case where no health is lost.
    EXPECT_EQ((g_means_of_death & DEATH_FRIENDLY_FIRE) != 0, c.friendly_fire);
    EXPECT_EQ(g_means_of_death & ~DEATH_FRIENDLY_FIRE, 46);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TeamRuleTest,
    ::testing::Values(TeamCase{"1", "256", 1, 1, 0, 0, false},    // no friendly damage
                      TeamCase{"1", "0", 1, 1, 0, 20, true},      // counted as friendly fire
                      TeamCase{"1", "256", 1, 2, 0, 20, false},   // other team
                      TeamCase{"1", "256", 1, 1, 1, 20, false},   // at the safe bag
                      TeamCase{"0", "0", 1, 1, 0, 20, false}));   // no teams at all

TEST_F(CombatTest, SkinTeamsCompareTheWholeSkin) {
    Start({{"deathmatch", "1"}, {"dmflags", "384"}});   // skin teams, no friendly damage
    Edict* alice = Join(0, "Alice", "male_thug/001");
    Edict* bob = Join(1, "Bob", "male_thug/001");
    Hit(alice, bob, 20, 0, DAMAGE_NO_ARMOUR);
    EXPECT_EQ(alice->health, 100);
    // Same model, other skin number: the part before the slash alone does not make a team. The
    // userinfo is changed directly between the hits, so the rule has to look at the skin as it is
    // when the hit lands.
    Info_SetValue(bob->client->pers.userinfo, "skin", "male_thug/002");
    Hit(alice, bob, 20, 0, DAMAGE_NO_ARMOUR);
    EXPECT_EQ(alice->health, 80);
}

// ---------------------------------------------------------------------------
// Knockback.

struct PushCase {
    const char* deathmatch;
    bool self;
    // The test scales this by 100 points over mass 200, so 1600 becomes a velocity of 800, 500
    // becomes 250 and 128 becomes 64.
    float speed;   // per knockback point at mass 200
};

class KnockbackTest : public CombatTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(KnockbackTest, PushByWhoHitWhom) {
    const PushCase& c = GetParam();
    Start({{"deathmatch", c.deathmatch}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    // Set by hand so that the expected speed does not hang on the mass a player is given on
    // joining.
    alice->mass = 200;
    alice->velocity = {0, 0, 0};
    alice->flags |= FL_GODMODE;   // pushed, not hurt
    // Only the self case depends on the mode: a player's own blast pushes at 1600 in deathmatch
    // and 128 outside it, while a push from someone else is 500 in both.
    Hit(alice, c.self ? alice : bob, 100, 100, 0, 9);
    EXPECT_FLOAT_EQ(alice->velocity[0], c.speed * 100.0f / 200.0f);
}

INSTANTIATE_TEST_SUITE_P(Pushes, KnockbackTest,
                         ::testing::Values(PushCase{"1", true, 1600}, PushCase{"0", true, 128},
                                           PushCase{"1", false, 500}, PushCase{"0", false, 500}));

TEST_F(CombatTest, NoKnockbackForLightMassBelowFiftyOrFixedThings) {
    Start({});
    Edict* bob = Join(0, "Bob");
    Edict* feather = Thing();
    feather->mass = 10;   // counts as 50
    Hit(feather, bob, 1, 100);
    // 500 x 100 / 50 = 1000. With the real mass of 10 it would be 5000.
    EXPECT_FLOAT_EQ(feather->velocity[0], 1000.0f);
    Edict* fixed = Thing();
    // Everything else about this thing is the same as the feather's neighbours in the test, so the
    // movetype alone must stop the push.
    fixed->movetype = MOVETYPE_PUSH;
    Hit(fixed, bob, 1, 100);
    EXPECT_FLOAT_EQ(fixed->velocity[0], 0.0f);
    Edict* steady = Thing();
    Hit(steady, bob, 1, 100, DAMAGE_NO_KNOCKBACK);
    EXPECT_FLOAT_EQ(steady->velocity[0], 0.0f);
}

// ---------------------------------------------------------------------------
// God mode, passive things, health targets, pain and death.

TEST_F(CombatTest, GodModeTakesNothingButStillShowsTheHit) {
    Start({{"deathmatch", "1"}});
    Edict* alice = Join(0, "Alice");
    Edict* bob = Join(1, "Bob");
    alice->flags |= FL_GODMODE;
    // Joining and spawning may have sent multicasts of their own. Without this the count of one
    // below would not belong to the hit.
    Fake().multicasts.clear();
    Hit(alice, bob, 30, 0, DAMAGE_BULLET);
    EXPECT_EQ(alice->health, 100);
    ASSERT_EQ(Fake().multicasts.size(), 1u);
    EXPECT_EQ(Fake().multicasts[0].writes[1], "b 16");
    // The full 30 is booked as stopped by armour, which is how the player still gets feedback for
    // a hit that cost no health.
    EXPECT_EQ(alice->client->damage_armour, 30);
    // Protection cannot be bought off.
    Hit(alice, bob, 30, 0, DAMAGE_NO_PROTECTION);
    EXPECT_EQ(alice->health, 70);
}

TEST_F(CombatTest, NothingHappensToPassiveOrUndamageableThings) {
    Start({});
    Edict* passive = Thing();
    // This bit in aiflags is what makes a character passive. The wall below is left out by its
    // damage_mode instead, so two separate checks are covered.
    passive->aiflags |= 0x8000;
    Edict* wall = Thing();
    wall->damage_mode = 0;
    Hit(passive, passive, 50);
    Hit(wall, wall, 50);
    EXPECT_EQ(passive->health, 100);
    EXPECT_EQ(wall->health, 100);
    // Both hits must end before the reaction as well as before the health loss, since Thing
    // installs CountPain on each.
    EXPECT_EQ(pains, 0);
}

TEST_F(CombatTest, HealthTargetsFireOnePerHitInOrder) {
    Start({});
    std::vector<std::string> fired;
    Edict* target = Character();
    // The three pairs are set in falling order, 80, 60 and 40, so one big hit can pass all of them
    // at once.
    target->health_threshold = 80;
    target->health_target = "first";
    target->health_threshold2 = 60;
    target->health_target2 = "second";
    target->health_threshold3 = 40;
    target->health_target3 = "third";
    for (const char* name : {"first", "second", "third"}) {
        Edict* trigger = ED_Alloc();
        trigger->classname = "trigger_relay";
        trigger->targetname = name;
        // The relay's own action is replaced by a counter on the entity, so firing can be checked
        // by looking the trigger up by name.
        trigger->use = [](Edict* self, Edict*, Edict*) { self->count++; };
    }
    Edict* attacker = Thing();
    Hit(target, attacker, 70);   // 30 left: below all three, only the first fires
    EXPECT_EQ(G_FindByField(nullptr, &Edict::targetname, "first")->count, 1);
    EXPECT_EQ(G_FindByField(nullptr, &Edict::targetname, "second")->count, 0);
    // A target that has fired is cleared. That is what lets the next hit move on to the second one
    // instead of firing the first again.
    EXPECT_EQ(target->health_target, nullptr);
    // One point is enough. Health goes from 30 to 29 and passes no new threshold, so what counts
    // is being below it, not crossing it with this hit.
    Hit(target, attacker, 1);
    EXPECT_EQ(G_FindByField(nullptr, &Edict::targetname, "second")->count, 1);
    EXPECT_EQ(G_FindByField(nullptr, &Edict::targetname, "third")->count, 0);
}

TEST_F(CombatTest, KillRunsDieOnceAndMarksTheBody) {
    Start({});
    Edict* victim = Character(30);
    Edict* attacker = Thing();
    Hit(victim, attacker, 20);
    EXPECT_EQ(pains, 1);
    EXPECT_EQ(deaths, 0);
    Hit(victim, attacker, 5000, 0, 0, 8);
    EXPECT_EQ(deaths, 1);
    // Health was 10 before this hit, so the plain result would be -4990. It is held at -999.
    EXPECT_EQ(victim->health, -999);
    EXPECT_TRUE(victim->flags & FL_DIED);
    EXPECT_TRUE(victim->server_flags & SERVER_FLAG_DEAD_CHARACTER);
    EXPECT_EQ(victim->enemy, attacker);
    EXPECT_EQ(g_means_of_death, 8);
}

// ---------------------------------------------------------------------------
// Located hits.

struct PartCase {
    const char* deathmatch;
    const char* locational;
    const char* skill;
    bool client;
    // Passed on as the body part number of the hit.
    int part;
    int loss;
};

class LocatedTest : public CombatTest, public ::testing::WithParamInterface<PartCase> {};

// Multipliers can be read off the table for a hit of 20. In deathmatch with dm_locational_damage
// on, parts 0 and 2 take 1.5 times (30) and part 1 takes 1 (20); with it off, part 0 takes 20 too.
// Outside deathmatch at skill 2, a character takes 3, 2 and 1.25 times for parts 0, 2 and 1.
TEST_P(LocatedTest, MultiplierByBodyPart) {
    const PartCase& c = GetParam();
    Start({{"deathmatch", c.deathmatch}, {"dm_locational_damage", c.locational}, {"skill", c.skill}});
    Edict* shooter = Join(1, "Bob");
    Edict* target = c.client ? Join(0, "Alice") : Character(1000);
    // High enough that the largest loss in the table, 60, cannot kill a client and bring the death
    // path into the result.
    target->health = 1000;
    const Vector3 dir = {1, 0, 0};
    Combat_LocatedDamage(target, shooter, shooter, &dir, target->s.origin, nullptr, 20, 0, DAMAGE_BULLET, 46, c.part, 0);
    EXPECT_EQ(1000 - target->health, c.loss);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, LocatedTest,
    ::testing::Values(PartCase{"1", "1", "1", true, 0, 30}, PartCase{"1", "1", "1", true, 2, 30},
                      PartCase{"1", "1", "1", true, 1, 20}, PartCase{"1", "0", "1", true, 0, 20},
                      PartCase{"0", "0", "2", false, 0, 60}, PartCase{"0", "0", "2", false, 2, 40},
                      PartCase{"0", "0", "2", false, 1, 25}, PartCase{"0", "0", "3", false, 0, 20},
                      PartCase{"0", "0", "2", true, 0, 60}, PartCase{"0", "0", "0", true, 1, 2}));

// ---------------------------------------------------------------------------
// Armour by body part.

int& Armour(Edict* player, const char* name) {
    return player->client->pers.inventory[Item_Index(Item_FindByName(name))];
}

TEST_F(CombatTest, JacketArmourTakesMostOfABodyHit) {
    Start({{"deathmatch", "1"}});
    Edict* player = Join(0, "Alice");
    Edict* thing = Thing();
    // A fixed seed gives the same run of body parts each time, so the two counts checked at the
    // end do not depend on luck.
    Com_SeedRandom(16);
    int body_hits = 0;
    int other_hits = 0;
    for (int i = 0; i < 30; ++i) {
        player->health = 100;
        Armour(player, "Jacket Armor") = 100;
        Hit(player, thing, 20);
        // The part is chosen at random: only a body hit meets the jacket.
        if (Armour(player, "Jacket Armor") != 100) {
            // 14 of the 20 go to the jacket, leaving 100 - 14 = 86 armour, and the other 6 reach
            // the player, leaving 94 health.
            EXPECT_EQ(player->health, 94);
            EXPECT_EQ(Armour(player, "Jacket Armor"), 86);
            ++body_hits;
        } else {
            EXPECT_EQ(player->health, 80);
            ++other_hits;
        }
    }
    EXPECT_GT(body_hits, 0);
    EXPECT_GT(other_hits, 0);
}

TEST_F(CombatTest, ArmourTooThinForTheHitEmptiesAndLetsTheRestThrough) {
    Start({{"skill", "2"}}, 1);
    Edict* player = Join(0, "Alice");
    Edict* shooter = Thing();
    Armour(player, "Helmet Armor Heavy") = 10;
    player->health = 1000;
    const Vector3 dir = {1, 0, 0};
    Combat_LocatedDamage(player, shooter, shooter, &dir, player->s.origin, nullptr, 40, 0, DAMAGE_BULLET, 46,
                         BODY_HEAD, 0);
    // The same hit costs 120 without armour, three times 40. Ten points of helmet hold back just 9
    // of that and are used up.
    EXPECT_EQ(1000 - player->health, 111);
    EXPECT_EQ(Armour(player, "Helmet Armor Heavy"), 0);

    // The normal item is worn before the heavy one.
    Armour(player, "Helmet Armor") = 100;
    Armour(player, "Helmet Armor Heavy") = 100;
    player->health = 1000;
    Combat_LocatedDamage(player, shooter, shooter, &dir, player->s.origin, nullptr, 40, 0, DAMAGE_BULLET, 46,
                         BODY_HEAD, 0);
    EXPECT_EQ(Armour(player, "Helmet Armor"), 72);   // absorbed: whole part of 0.7 x 40
    EXPECT_EQ(Armour(player, "Helmet Armor Heavy"), 100);
    EXPECT_EQ(1000 - player->health, 36);            // whole part of 120 x 0.3
}

// ---------------------------------------------------------------------------
// Weapons dropped by the dying.

TEST_F(CombatTest, CharacterWeaponsDropAsPlayerWeaponsWithTheirOwnModel) {
    Start({});
    std::map<Edict*, std::string> models;
    // Notes the last model set on each entity. An entity that got none reads back as an empty
    // string and fails the comparison below.
    Fake().set_model = [&](Edict* e, const char* name) { models[e] = name; };
    Edict* holder = Character();
    struct Case {
        const char* classname;
        const char* dropped;   // null: nothing drops
        const char* model;
    };
    const Case cases[] = {
        {"weapon_shotgun_e", "weapon_shotgun", "models/weapons/e_shotgun/tris.md2"},
        {"weapon_tommygun_e", "weapon_tommygun", "models/weapons/e_tomgun/tris.md2"},
        {"weapon_bazooka_e", "weapon_bazooka", "models/weapons/e_rocket_launcher/tris.md2"},
        {"weapon_tommygun", "weapon_tommygun", "models/weapons/g_tomgun/tris.md2"},
        {"weapon_nothing_e", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    // A name ending in _e drops the plain weapon but keeps its own e_ model, while the plain name
    // gets the g_ model. Unknown and empty names must give null and not some default item.
    for (const Case& c : cases) {
        Edict* dropped = Item_DropCharacterWeapon(holder, c.classname);
        if (!c.dropped) {
            EXPECT_EQ(dropped, nullptr) << c.classname;
            continue;
        }
        ASSERT_NE(dropped, nullptr) << c.classname;
        EXPECT_STREQ(dropped->classname, c.dropped);
        EXPECT_EQ(dropped->item, Item_FindByClassname(c.dropped));
        EXPECT_EQ(models[dropped], c.model) << c.classname;
        EXPECT_EQ(dropped->spawnflags & 0x10000, 0) << "lies like a placed item";
    }
}

TEST_F(CombatTest, DyingCharacterDropsWhatItCarries) {
    Start({});
    Edict* victim = Character(10);
    victim->movetype = MOVETYPE_STEP;
    victim->item = Item_FindByClassname("weapon_shotgun");
    Edict* attacker = Thing();
    // With no die callback, the drop has to come from the damage code's own kill step.
    victim->die = nullptr;
    Hit(victim, attacker, 50);
    // The carried item is cleared once dropped, so the body no longer holds what now lies on the
    // ground.
    EXPECT_EQ(victim->item, nullptr);
    EXPECT_EQ(CountClass("weapon_shotgun"), 1);
}

TEST_F(CombatTest, HeadwearIsKnockedOffWithoutDamage) {
    Start({});
    Edict* shooter = Thing();
    Edict* target = Character();
    // Any worn hat shows as a model in this slot. The hit has to take away the model and the bit
    // in count together, and leave one hat entity in the world.
    target->s.parts[BODY_HAT].model_index = 7;
    target->count = 2;   // wears a fedora
    const Vector3 dir = {1, 0, 0};
    Combat_LocatedDamage(target, shooter, shooter, &dir, target->s.origin, nullptr, 50, 0, DAMAGE_BULLET, 46,
                         BODY_HAT, 0);
    EXPECT_EQ(target->health, 100);
    EXPECT_EQ(target->s.parts[BODY_HAT].model_index, 0);
    EXPECT_EQ(target->count & 2, 0);
    EXPECT_EQ(CountClass("hat"), 1);
}

// ---------------------------------------------------------------------------
// Radius damage and burning.

TEST_F(CombatTest, RadiusDamageFallsOffAndSkipsTheIgnoredEntity) {
    Start({});
    Edict* bomb = Thing();
    // The bomb stands at the centre of its own blast, so it is made neither damageable nor solid
    // to keep it out of the result.
    bomb->damage_mode = 0;
    bomb->solid = SOLID_NOT;
    Edict* near = Thing();
    near->s.origin = {50, 0, -4};   // box centre 50 units away
    Edict* far = Thing();
    far->s.origin = {0, 150, -4};
    Edict* ignored = Thing();
    // Just 20 units from the bomb, where the falloff would cost it 90. Full health afterwards can
    // only come from being ignored.
    ignored->s.origin = {0, -20, -4};
    for (Edict* e : {near, far, ignored}) {
        g_engine.link_entity(e);
    }
    Combat_RadiusDamage(bomb, bomb, 100, ignored, 200, 7);
    // Damage falls in a straight line to nothing at the radius: 100 x (1 - 50/200) = 75 here, and
    // 100 x (1 - 150/200) = 25 for the far one.
    EXPECT_EQ(near->health, 100 - 75);
    EXPECT_EQ(far->health, 100 - 25);
    EXPECT_EQ(ignored->health, 100);
}

TEST_F(CombatTest, NoRadiusMeansNoSplashOrBurn) {
    Start({});
    Edict* bomb = Thing();
    Edict* victim = Character();
    victim->s.origin = {10, 0, 0};
    // Zero and negative radii are both tried on a victim 10 units away, through plain damage,
    // burning damage and the burn call, since each could hurt or heat it.
    for (const float radius : {0.0f, -50.0f}) {
        Combat_RadiusDamage(bomb, bomb, 100, nullptr, radius, 7);
        Combat_RadiusDamage(bomb, bomb, 100, nullptr, radius, MOD_BURNING);
        Combat_RadiusBurn(bomb, bomb, 100, nullptr, radius);
    }
    EXPECT_EQ(victim->health, 100);
    EXPECT_EQ(victim->onfire_frames, 0);
}

TEST_F(CombatTest, FlameSplashHeatsThenIgnitesButNeverTheMaker) {
    Start({});
    Edict* maker = Character();
    Edict* puff = Thing();
    puff->damage_mode = 0;
    puff->solid = SOLID_NOT;
    Edict* victim = Character();
    victim->s.origin = {0, 0, -4};   // at the centre: 3 heat a splash
    victim->gender = 1;
    g_engine.link_entity(victim);
    int splashes = 0;
    // Heat is kept as a negative onfire_frames, and a positive value means alight. The limit of 20
    // ends the loop if the victim does not catch fire.
    while (victim->onfire_frames < 1 && splashes < 20) {
        Combat_RadiusDamage(puff, maker, 2, nullptr, 128, MOD_BURNING);
        ++splashes;
    }
    // Seven splashes bring the value to -21, the first below -20, and the eighth sets the fire.
    EXPECT_EQ(splashes, 8);   // -3 each until below -20, then alight
    EXPECT_EQ(victim->onfire_frames, 50);
    // The fire is put down to the maker, not the puff, so later burn damage has someone to answer
    // for it.
    EXPECT_EQ(victim->onfireent, maker);
    EXPECT_TRUE(victim->aiflags & 4);
    ASSERT_NE(victim->last_voice_line, nullptr);
    EXPECT_STREQ(victim->last_voice_line->text, "Put it out!");
    // The maker was given no origin, just like the puff, so it stood within reach of every splash
    // and was still neither heated nor hurt.
    EXPECT_EQ(maker->onfire_frames, 0);
    EXPECT_EQ(maker->health, 100);
}

// ---------------------------------------------------------------------------
// Reactions.

TEST_F(CombatTest, HurtCharacterMakesItsAttackerAnEnemy) {
    Start({}, 1);
    Edict* player = Join(0, "Alice");
    Edict* guard = Character();
    // The index and the entry in level.characters are set as a pair and must name the same
    // character.
    guard->character_index = 1;
    level.characters[1] = guard;
    guard->cast_group = 2;
    Hit(guard, player, 10);
    const SightingRecord* record = AI_GetSighting(guard, player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->relation, SIGHT_ENEMY);
    EXPECT_TRUE(record->flags & SIGHT_FLAG_HOSTILE);
    EXPECT_EQ(guard->enemy, player);
    // Compares pointers: the guard must remember the very record that the lookup returns, not a
    // second one for the same player.
    EXPECT_EQ(guard->enemy_memory, record);
}

TEST_F(CombatTest, FollowerHurtByItsPlayerComplainsBeforeTurning) {
    Start({}, 1);
    Edict* player = Join(0, "Alice");
    player->cast_group = 1;
    Edict* follower = Character();
    follower->character_index = 1;
    level.characters[1] = follower;
    follower->cast_group = 1;
    follower->gender = 1;
    follower->leader = player;
    // The follower already knows its player before the first hit, so what follows is a change of
    // heart and not a first meeting.
    AI_RecordSighting(follower, player, 100);
    Hit(follower, player, 5);
    // Either of the first two complaints may be picked, so both are accepted.
    EXPECT_TRUE(follower->last_voice_line == &VOICE_MALE_COMPLAINT[0] ||
                follower->last_voice_line == &VOICE_MALE_COMPLAINT[1]);
    EXPECT_EQ(follower->enemy, nullptr);
    EXPECT_EQ(follower->cast_group, 1);
    // The same small hit again. Having complained once, the follower now takes the player as its
    // enemy and drops both group and leader, so it no longer counts as a companion.
    Hit(follower, player, 5);
    EXPECT_EQ(follower->enemy, player);
    EXPECT_EQ(follower->cast_group, 0);
    EXPECT_EQ(follower->leader, nullptr);
}

}  // namespace
