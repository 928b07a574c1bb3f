// Trigger volumes and relays spawned from entity text: re-arming and
// freeing, who may fire a volume, counters, keys, push, the hurt family,
// gravity, character jumps and door unlocking; a trigger freed by its own
// targets stops touching its slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/items/items.h"
#include "game/world/world_triggers.h"
#include "support/game_fixture.h"

namespace {

// Level time of each firing of the target "t", so the size counts them. CountUse notes the
// activator alongside in use_activators.
std::vector<float> uses;
std::vector<Edict*> use_activators;
void CountUse(Edict* /*self*/, Edict* /*other*/, Edict* activator) {
    uses.push_back(level.time);
    use_activators.push_back(activator);
}

class TriggerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        uses.clear();
        use_activators.clear();
    }

    // Spawns the entities beside a start spot, with a counted target "t".
    void SpawnWith(const std::string& entities) {
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
              EntityBlock("info_notnull", {{"targetname", "t"}}) + entities);
        Edict* t = G_FindByField(nullptr, &Edict::targetname, "t");
        // An ASSERT in a helper leaves just the helper, so the test body still runs on after a
        // failure here.
        ASSERT_NE(t, nullptr);
        t->use = CountUse;
    }

    Edict* Player(int slot = 0) {
        // Edict 0 is the world, so client slot 0 is edict 1. The first call for a slot connects
        // the player; later calls return the same one.
        Edict* p = Ent(slot + 1);
        if (!p->in_use) {
            char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003\\ver\\120";
            EXPECT_EQ(exports->client_connect(p, info), 1);
            exports->client_begin(p);
        }
        return p;
    }

    Edict* Character(const Vector3& origin) {
        // The fields are set by hand and the entity is not linked into the world, because the
        // tests call touch themselves instead of walking it into a volume.
        Edict* c = ED_Alloc();
        c->classname = "cast_test";
        c->server_flags |= SERVER_FLAG_CHARACTER;
        c->s.origin = origin;
        c->health = 100;
        c->damage_mode = 1;
        return c;
    }

    // As the engine touches: only while the trigger has a touch.
    static void Touch(Edict* trigger, Edict* other) {
        // A trigger_once drops its touch after firing, so this check turns a second Touch into
        // nothing instead of a call through null.
        if (trigger->in_use && trigger->touch) {
            trigger->touch(trigger, other, nullptr, nullptr);
        }
    }
};

TEST_F(TriggerTest, MultipleReArmsAfterWaitAndOnceFiresOnceThenFrees) {
    SpawnWith(EntityBlock("trigger_multiple", {{"model", "*1"}, {"target", "t"}}) +
              EntityBlock("trigger_once", {{"model", "*2"}, {"target", "t"}}));
    Edict* multiple = FindClass("trigger_multiple");
    Edict* once = FindClass("trigger_once");
    Edict* p = Player();
    EXPECT_FLOAT_EQ(multiple->wait, 0.2f);
    EXPECT_EQ(multiple->solid, SOLID_TRIGGER);
    EXPECT_NE(multiple->server_flags & SERVER_FLAG_NOT_SENT, 0);

    const float start = level.time;
    for (int frame = 0; frame < 10; ++frame) {
        Touch(multiple, p);
        Touch(multiple, p);   // a second touch in the same frame is ignored
        RunFrames(1);
    }
    // Ten frames of 0.1 s, touched twice in each: the volume fires at 0, 0.2, 0.4, 0.6 and 0.8 s,
    // and the frames between find it not yet re-armed.
    ASSERT_EQ(uses.size(), 5u) << "every 0.2 s over one second";
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_NEAR(uses[i], start + 0.2f * static_cast<float>(i), 1e-3f);
    }

    uses.clear();
    Touch(once, p);
    Touch(once, p);
    EXPECT_EQ(uses.size(), 1u);
    // Touch is cleared at once, which is what makes the second Touch above harmless; the entity
    // itself stays until the next frame.
    EXPECT_EQ(once->touch, nullptr);
    RunFrames(1);
    EXPECT_FALSE(once->in_use) << "freed a frame later";
    EXPECT_EQ(use_activators.front(), p);
}

struct FilterCase {
    const char* what;
    const char* classname;
    int spawnflags;
    const char* angle;   // "" for none
    bool client;         // else a character
    bool holstered;
    float yaw;           // the toucher's facing
    bool fires;
};

TEST_F(TriggerTest, WhoMayFireAVolume) {
    // With an angle of 90, a toucher at yaw 80 is 10 degrees off and passes, while one at 270
    // faces the opposite way and is refused. Spawnflag 0x8 asks for a holstered weapon, which the
    // client shows by a holsteredweapon that is not null.
    const FilterCase cases[] = {
        {"a client fires", "trigger_multiple", 0, "", true, false, 0, true},
        {"0x2 refuses clients", "trigger_multiple", 2, "", true, false, 0, false},
        {"characters need 0x1", "trigger_multiple", 0, "", false, false, 0, false},
        {"0x1 lets characters fire", "trigger_multiple", 1, "", false, false, 0, true},
        {"facing along the angle fires", "trigger_multiple", 0, "90", true, false, 80, true},
        {"facing away refuses", "trigger_multiple", 0, "90", true, false, 270, false},
        {"holster-only with the gun out", "trigger_once", 8, "", true, false, 0, false},
        {"holster-only holstered", "trigger_once", 8, "", true, true, 0, true},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        Restart({});
        // SetUp runs once for the whole test, so each row has to restart the game and empty the
        // list itself.
        uses.clear();
        std::vector<std::pair<std::string, std::string>> keys = {{"model", "*1"}, {"target", "t"},
                                                                  {"spawnflags", std::to_string(c.spawnflags)}};
        if (c.angle[0]) {
            keys.push_back({"angle", c.angle});
        }
        SpawnWith(EntityBlock(c.classname, keys));
        Edict* trigger = FindClass(c.classname);
        ASSERT_NE(trigger, nullptr);
        Edict* toucher = c.client ? Player() : Character({0, 0, 0});
        toucher->s.angles = {0, c.yaw, 0};
        if (c.client) {
            toucher->client->pers.holsteredweapon = c.holstered ? Item_FindByClassname("weapon_pistol") : nullptr;
            // A failed item lookup would leave the pointer null, which reads as the gun being out,
            // and the row would then fail for the wrong reason.
            if (c.holstered) {
                ASSERT_NE(toucher->client->pers.holsteredweapon, nullptr);
            }
        }
        Touch(trigger, toucher);
        EXPECT_EQ(uses.size(), c.fires ? 1u : 0u);
    }
}

TEST_F(TriggerTest, OnceWithCharacterFlagStartsDisabledUntilUsed) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("trigger_once", {{"model", "*1"}, {"target", "t"}, {"spawnflags", "1"}}));
    Edict* once = FindClass("trigger_once");
    // On a trigger_once bit 0x1 does not admit characters as it does on a trigger_multiple: it is
    // turned into 0x4, which starts the volume disabled. It is not solid until a use, and that use
    // enables it without firing.
    EXPECT_EQ(once->spawnflags, 4);
    EXPECT_NE(Fake().DevText().find("fixed TRIGGERED flag on trigger_once at"), std::string::npos);
    EXPECT_EQ(once->solid, SOLID_NOT);
    once->use(once, nullptr, nullptr);   // enables it
    EXPECT_EQ(once->solid, SOLID_TRIGGER);
    EXPECT_TRUE(uses.empty());
    Touch(once, Player());
    EXPECT_EQ(uses.size(), 1u);
}

TEST_F(TriggerTest, CounterFiresOnTheThirdUseAndTalksWithDeveloper) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("trigger_counter", {{"count", "3"}, {"target", "t"}, {"targetname", "c"}}) +
              EntityBlock("trigger_counter", {{"count", "2"}, {"target", "t"}, {"spawnflags", "1"}}));
    Edict* talking = FindClass("trigger_counter");
    Edict* quiet = FindClass("trigger_counter", talking);
    Edict* p = Player();
    for (int i = 0; i < 2; ++i) {
        talking->use(talking, p, p);
    }
    EXPECT_TRUE(uses.empty());
    // With a count of 3 the first two uses leave 2 and 1 to go and the third fires. The fourth
    // finds the counter spent and prints nothing, so three centre prints remain.
    talking->use(talking, p, p);
    EXPECT_EQ(uses.size(), 1u);
    talking->use(talking, p, p);
    EXPECT_EQ(uses.size(), 1u) << "a fourth use does nothing";
    ASSERT_EQ(Fake().center_prints.size(), 3u);
    EXPECT_EQ(Fake().center_prints[0].second, "2 more to go...");
    EXPECT_EQ(Fake().center_prints[2].second, "Armagedon virus installed successfully");

    Fake().center_prints.clear();
    quiet->use(quiet, p, p);
    quiet->use(quiet, p, p);
    // The list was not emptied, so 2 is the talking counter's one firing plus one from this
    // counter, whose first use fires nothing.
    EXPECT_EQ(uses.size(), 2u);
    EXPECT_TRUE(Fake().center_prints.empty());
}

TEST_F(TriggerTest, KeyNamesTheMissingItemAtMostEveryFiveSecondsThenTakesIt) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("trigger_key", {{"item", "KEY_KEY1"}, {"target", "t"}}) +
              EntityBlock("trigger_key", {{"item", "key_fuse"}, {"target", "t"}}) +
              EntityBlock("trigger_key", {{"item", "key_nothing"}, {"target", "t"}, {"origin", "1 2 3"}}) +
              EntityBlock("trigger_key", {{"item", "key_fuse"}, {"origin", "4 5 6"}}) +
              EntityBlock("trigger_key", {{"target", "t"}, {"origin", "7 8 9"}}));
    // The last three triggers lack, in turn, a known item, a target and an item key. The origin in
    // each message tells which one is meant.
    EXPECT_TRUE(Fake().Printed("item key_nothing not found for trigger_key at (1 2 3)\n")) << Fake().DevText();
    EXPECT_TRUE(Fake().Printed("trigger_key at (4 5 6) has no target\n"));
    EXPECT_TRUE(Fake().Printed("no key item for trigger_key at (7 8 9)\n"));
    Edict* key = FindClass("trigger_key");
    Edict* fuse = FindClass("trigger_key", key);
    ASSERT_TRUE(key->item && fuse->item);
    EXPECT_STREQ(key->item->pickup_name, "StoreRoomKey");
    Edict* p = Player();
    // 101 uses 0.1 s apart reach from 0 to 10.0 s inclusive. With a pause of 5 s the message comes
    // three times; 100 uses would end at 9.9 s and give two.
    for (int frame = 0; frame < 101; ++frame) {
        key->use(key, p, p);
        fuse->use(fuse, p, p);
        RunFrames(1);
    }
    ASSERT_EQ(Fake().center_prints.size(), 3u) << "at 0, 5 and 10 s, never for the fuse";
    for (const auto& [who, text] : Fake().center_prints) {
        EXPECT_EQ(who, p);
        EXPECT_EQ(text, "You need the StoreRoomKey");
    }
    EXPECT_TRUE(uses.empty());

    const int index = Item_Index(key->item);
    // Two keys are held so that the count of 1 left over shows that a use takes one key and not
    // the whole stock.
    p->client->pers.inventory[index] = 2;
    key->use(key, p, p);
    EXPECT_EQ(uses.size(), 1u);
    EXPECT_EQ(p->client->pers.inventory[index], 1);
    EXPECT_EQ(key->use, nullptr) << "one-shot";
    // The spent trigger has no use any more, so it is put back by hand. A null activator and then
    // a character without a client must both be refused before any inventory is read.
    key->use = Trigger_KeyUse;
    key->use(key, nullptr, nullptr);
    key->use(key, nullptr, Character({0, 0, 0}));
    EXPECT_EQ(uses.size(), 1u) << "a client activator is needed";
}

TEST_F(TriggerTest, CoopFuseTakesTheActivatorsLowestBitFromEveryHolder) {
    Restart({{"coop", "1"}, {"maxclients", "4"}});
    SpawnWith(EntityBlock("trigger_key", {{"item", "key_fuse"}, {"target", "t"}}));
    Edict* key = FindClass("trigger_key");
    const int index = Item_Index(key->item);
    Edict* a = Player(0);
    Edict* b = Player(1);
    Edict* c = Player(2);
    a->client->pers.key_flags = 0x6;   // lowest bit 0x2
    b->client->pers.key_flags = 0x2;
    c->client->pers.key_flags = 0x4;
    for (Edict* e : {a, b, c}) {
        e->client->pers.inventory[index] = 1;
    }
    // The bit 0x2 is taken from all who hold it: a goes from 0x6 to 0x4, b from 0x2 to 0, and each
    // loses a fuse. Player c holds just 0x4, so both flag and fuse stay.
    key->use(key, a, a);
    EXPECT_EQ(uses.size(), 1u);
    EXPECT_EQ(a->client->pers.key_flags, 0x4);
    EXPECT_EQ(b->client->pers.key_flags, 0);
    EXPECT_EQ(c->client->pers.key_flags, 0x4);
    EXPECT_EQ(a->client->pers.inventory[index], 0);
    EXPECT_EQ(b->client->pers.inventory[index], 0);
    EXPECT_EQ(c->client->pers.inventory[index], 1);
}

TEST_F(TriggerTest, PushLaunchesAtTenTimesItsSpeed) {
    // Speed 100 times ten is 1000, and angle 90 points along y. The second trigger has no speed
    // key, so its default of 1000 becomes 10000; angle -1 means up, and its spawnflag 0x1 frees it
    // after one push.
    SpawnWith(EntityBlock("trigger_push", {{"model", "*1"}, {"speed", "100"}, {"angle", "90"}}) +
              EntityBlock("trigger_push", {{"model", "*2"}, {"angle", "-1"}, {"spawnflags", "1"}}));
    Edict* push = FindClass("trigger_push");
    Edict* once = FindClass("trigger_push", push);
    Edict* p = Player();
    RunFrames(1);
    Touch(push, p);
    EXPECT_NEAR(p->velocity[1], 1000.0f, 1e-2f);
    EXPECT_NEAR(p->velocity[0], 0.0f, 1e-2f);
    // The old velocity is set along with the new one, so comparing the two does not show a jump of
    // 1000 within a single frame.
    EXPECT_EQ(p->client->old_velocity, p->velocity);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    Touch(push, p);
    EXPECT_EQ(Fake().sounds.size(), 1u) << "the wind sound waits 1.5 s";

    Edict* dead = Character({0, 0, 0});
    dead->health = 0;
    Touch(push, dead);
    EXPECT_EQ(dead->velocity, (Vector3{0, 0, 0}));
    // A classname is all that is set here, and it is enough: the grenade is pushed without being a
    // client or a living character.
    Edict* grenade = ED_Alloc();
    grenade->classname = "grenade";
    Touch(push, grenade);
    EXPECT_NEAR(grenade->velocity[1], 1000.0f, 1e-2f);

    Touch(once, p);
    EXPECT_NEAR(p->velocity[2], 10000.0f, 1e-1f) << "default speed 1000, straight up";
    EXPECT_FALSE(once->in_use);
}

struct HurtCase {
    const char* classname;
    int cause;
    bool hurts_non_clients;
};

TEST_F(TriggerTest, HurtKindsDamageWithTheirCauseOncePerPeriod) {
    const HurtCase cases[] = {
        {"trigger_hurt", MOD_HURT_AREA, true},
        {"trigger_hurt_fire", MOD_BURNING, true},
        {"trigger_hurt_electric", MOD_FALLING, false},
    };
    for (const HurtCase& c : cases) {
        SCOPED_TRACE(c.classname);
        Restart({});
        SpawnWith(EntityBlock(c.classname, {{"model", "*1"}, {"dmg", "7"}, {"angle", "90"}, {"speed", "300"}}) +
                  EntityBlock(c.classname, {{"model", "*2"}, {"spawnflags", "18"}}));
        Edict* hurt = FindClass(c.classname);
        Edict* slow = FindClass(c.classname, hurt);
        Edict* p = Player();
        p->health = 100;
        Touch(hurt, p);
        // What a player loses depends on the skill, so the hit is measured once and the later
        // checks build on it. A character takes the plain 7 and drops to 93.
        const int hit = 100 - p->health;   // 7, scaled by the skill for a player
        EXPECT_GT(hit, 0);
        Touch(hurt, p);
        EXPECT_EQ(p->health, 100 - hit) << "once a frame";
        EXPECT_EQ(g_means_of_death, c.cause);
        RunFrames(1);
        Touch(hurt, p);
        EXPECT_EQ(p->health, 100 - 2 * hit);

        Edict* npc = Character({200, 0, 0});
        // Emptied so that the four splashes counted below belong to the character's touch and not
        // to the player's earlier ones.
        Fake().multicasts.clear();
        RunFrames(1);
        Touch(hurt, npc);
        EXPECT_EQ(npc->health, c.hurts_non_clients ? 93 : 100);
        if (c.cause == MOD_FALLING) {
            ASSERT_EQ(Fake().multicasts.size(), 4u) << "four splashes";
            EXPECT_EQ(Fake().multicasts[0].writes[0], "b 4");
            EXPECT_EQ(Fake().multicasts[0].writes[1], "b 12");
            EXPECT_EQ(Fake().multicasts[0].writes[2], "b 5");
            EXPECT_EQ(Fake().multicasts[0].writes.back(), "b 1") << "colour kind of a non-client";
            EXPECT_NEAR(p->velocity[1], 300.0f, 1e-2f) << "a client is pushed along the angle";
        }

        // Slow (0x10): once a second; 0x2 toggles it.
        EXPECT_EQ(slow->solid, SOLID_TRIGGER);
        p->health = 100;
        Touch(slow, p);
        const int slow_hit = 100 - p->health;
        EXPECT_GT(slow_hit, 0);
        // Nine frames reach 0.9 s, where a touch still does nothing; the tenth completes the
        // second and the next hit lands.
        for (int frame = 0; frame < 9; ++frame) {
            RunFrames(1);
            Touch(slow, p);
        }
        EXPECT_EQ(p->health, 100 - slow_hit) << "once in the second";
        RunFrames(1);
        Touch(slow, p);
        EXPECT_EQ(p->health, 100 - 2 * slow_hit);
        slow->use(slow, p, p);
        EXPECT_EQ(slow->solid, SOLID_NOT);
        slow->use(slow, p, p);
        EXPECT_EQ(slow->solid, SOLID_TRIGGER);
    }
}

TEST_F(TriggerTest, GravityKeepsTheWholeNumberOnly) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("trigger_gravity", {{"model", "*1"}, {"gravity", "0.5"}}) +
              EntityBlock("trigger_gravity", {{"model", "*2"}, {"gravity", "2.9"}}) +
              EntityBlock("trigger_gravity", {{"model", "*3"}, {"origin", "1 1 1"}}));
    Edict* half = FindClass("trigger_gravity");
    Edict* two = FindClass("trigger_gravity", half);
    EXPECT_EQ(FindClass("trigger_gravity", two), nullptr);
    EXPECT_TRUE(Fake().Printed("trigger_gravity without gravity set at (1 1 1)\n"));
    Edict* p = Player();
    Touch(half, p);
    // The fraction is cut off, not rounded: 0.5 becomes 0 and 2.9 becomes 2, not 3.
    EXPECT_EQ(p->gravity_scale, 0.0f);
    Touch(two, p);
    EXPECT_EQ(p->gravity_scale, 2.0f);
}

TEST_F(TriggerTest, MonsterJumpLaunchesOnlyLivingGroundedWalkers) {
    SpawnWith(EntityBlock("trigger_monsterjump", {{"model", "*1"}, {"angle", "0"}, {"height", "300"}}));
    Edict* jump = FindClass("trigger_monsterjump");
    EXPECT_EQ(jump->move_dir[2], 300.0f);
    Edict* walker = Character({0, 0, 0});
    // Standing on the world makes this character a grounded one. The launch has to clear
    // groundentity again, as it leaves the floor with an upward speed of 300.
    walker->groundentity = g_edicts;
    Touch(jump, walker);
    EXPECT_NEAR(walker->velocity[0], 200.0f, 1e-2f) << "yaw 0 counts as 360: east";
    EXPECT_EQ(walker->velocity[2], 300.0f);
    EXPECT_EQ(walker->groundentity, nullptr);

    Edict* flyer = Character({0, 0, 0});
    flyer->flags |= FL_FLY;
    Edict* dead = Character({0, 0, 0});
    dead->server_flags |= SERVER_FLAG_DEAD_CHARACTER;
    Edict* player = Player();
    player->velocity = {};
    for (Edict* e : {flyer, dead}) {
        Touch(jump, e);
        EXPECT_EQ(e->velocity, (Vector3{0, 0, 0}));
    }
    // With the bit cleared the player does not count as a character, and the jump must pass him
    // by.
    player->server_flags &= ~SERVER_FLAG_CHARACTER;
    Touch(jump, player);
    EXPECT_EQ(player->velocity, (Vector3{0, 0, 0}));
}

TEST_F(TriggerTest, UnlockOpensTheLockedDoorOnceAndGoesAway) {
    Restart({{"developer", "1"}});
    SpawnWith(EntityBlock("info_notnull", {{"targetname", "vault"}}) +
              EntityBlock("trigger_unlock", {{"model", "*1"}, {"target", "vault"}}) +
              EntityBlock("trigger_unlock", {{"model", "*2"}, {"target", "nothing"}, {"origin", "0 0 8"}}) +
              EntityBlock("trigger_unlock", {{"model", "*3"}}));
    Edict* door = G_FindByField(nullptr, &Edict::targetname, "vault");
    // The door is a plain info_notnull here. A key of -1 marks it as locked, and unlocking sets it
    // to 0.
    door->key = -1;
    Edict* unlock = FindClass("trigger_unlock");
    Edict* orphan = FindClass("trigger_unlock", unlock);
    EXPECT_EQ(FindClass("trigger_unlock", orphan), nullptr) << "no target: freed at once";
    // The search for the door waits for the first frame, since a door may stand later in the
    // entity text than its trigger.
    RunFrames(1);
    EXPECT_FALSE(orphan->in_use) << "no door: freed once the level has spawned";
    EXPECT_TRUE(unlock->in_use);

    Edict* npc = Character({0, 0, 0});
    Touch(unlock, npc);
    EXPECT_EQ(door->key, -1) << "only the player";
    Edict* p = Player();
    Fake().sounds.clear();
    Touch(unlock, p);
    EXPECT_EQ(door->key, 0);
    EXPECT_EQ(door->targetname, nullptr);
    EXPECT_FALSE(unlock->in_use);
    // The trigger is freed by the same touch, so the click needs an entity of its own. It sounds a
    // frame later and is gone after eleven more.
    Edict* click = FindClass("unlock_sound");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(Fake().sounds.empty());
    RunFrames(1);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].channel, CHAN_VOICE);
    RunFrames(11);
    EXPECT_EQ(FindClass("unlock_sound"), nullptr);
}

// The multi fire of a trigger whose target frees it (and a new entity takes
// the slot) must not re-arm the newcomer.
Edict* reused = nullptr;
void FreeCallerAndReuse(Edict* /*self*/, Edict* other, Edict* /*activator*/) {
    // Here other is the trigger that is firing. Freeing and setting up the same slot by hand puts
    // a new entity there at once, without relying on which slot ED_Alloc would pick.
    ED_Free(other);
    ED_Init(other);
    other->in_use = 1;
    other->classname = "newcomer";
    reused = other;
}

TEST_F(TriggerTest, TriggerFreedByItsOwnFiringLeavesTheNewcomerAlone) {
    SpawnWith(EntityBlock("trigger_multiple", {{"model", "*1"}, {"target", "x"}}) +
              EntityBlock("info_notnull", {{"targetname", "x"}}) +
              EntityBlock("trigger_counter", {{"count", "1"}, {"target", "x"}}) +
              EntityBlock("trigger_key", {{"item", "key_fuse"}, {"target", "x"}}));
    G_FindByField(nullptr, &Edict::targetname, "x")->use = FreeCallerAndReuse;
    Edict* p = Player();
    Edict* multiple = FindClass("trigger_multiple");
    Edict* counter = FindClass("trigger_counter");
    Edict* key = FindClass("trigger_key");
    // Without a fuse in the inventory the key trigger would not fire, and reused would stay null
    // in its round.
    p->client->pers.inventory[Item_Index(key->item)] = 1;
    const auto fire = [&](Edict* e) {
        if (e == multiple) {
            Touch(e, p);
        } else {
            e->use(e, p, p);
        }
    };
    // After firing, the trigger's pointer names the newcomer. A trigger that still re-armed itself
    // would write a think and a next_think into it, so these fields, like use and touch, must be
    // as ED_Init left them. Resetting reused first proves that the slot was taken in this round.
    for (Edict* e : {multiple, counter, key}) {
        reused = nullptr;
        fire(e);
        ASSERT_EQ(reused, e);
        EXPECT_STREQ(e->classname, "newcomer");
        EXPECT_EQ(e->next_think, 0.0f);
        EXPECT_EQ(e->think, nullptr);
        EXPECT_EQ(e->use, nullptr);
        EXPECT_EQ(e->touch, nullptr);
    }
}

}  // namespace
