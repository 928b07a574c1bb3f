// Item pickups, drops and uses: each pickup family's rule, the HUD's pickup
// values, respawning, weapons-stay, drops and the bounded forms.
#include <gtest/gtest.h>

#include <string>

#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"

namespace {

// Shared by the tests below. Start has to come first, since Place and Touch need a spawned world
// and a client that has begun; Place then makes an item and Touch tells whether the player got it.
class PickupTest : public GameTest {
protected:
    // Restarts the game with the given variables, spawns a small world and puts one player into
    // it. All three kinds of start point are there, so the same map text serves single player,
    // deathmatch and co-op. Extra entity text in items is spawned along with the level.
    Edict* Start(const CvarList& vars, const std::string& items = "") {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_coop", {{"origin", "0 0 0"}}) + items);
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003\\ver\\120";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        RunFrames(3);   // the items fall to the floor
        return Ent(1);
    }

    // A placed item of this classname (spawned and dropped to the floor).
    Edict* Place(const char* classname, const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        Edict* e = ED_Alloc();
        e->classname = classname;
        // Just these three keys are understood; any other is silently passed over. Base 0 lets
        // spawnflags be written in hex, so "0x100" reads as 256.
        for (const auto& [k, v] : keys) {
            if (k == "count") {
                e->count = std::stoi(v);
            } else if (k == "currentcash") {
                e->currentcash = std::stoi(v);
            } else if (k == "spawnflags") {
                e->spawnflags = std::stoi(v, nullptr, 0);
            }
        }
        Item_Spawn(e, Item_FindByClassname(classname));
        // Thinks at once instead of waiting for a frame, so the drop to the floor is done on
        // return. Both the spawn and the think can free the item, which is why in_use is checked
        // here and why callers may get back an edict no longer in use.
        if (e->in_use && e->think) {
            e->think(e);
        }
        return e;
    }

    // Uses the HUD's pickup name as the sign of success: it is zeroed, the item is touched, and a
    // nonzero value means the item was taken. Without the zeroing, taking the same kind of item
    // twice would leave the same number and tell nothing. After a refusal the old value is put
    // back, so the HUD checks aren't disturbed.
    static bool Touch(Edict* item, Edict* player) {
        const int before = player->client->ps.stats[STAT_PICKUP_NAME];
        player->client->ps.stats[STAT_PICKUP_NAME] = 0;
        Item_Touch(item, player, nullptr, nullptr);
        const bool taken = player->client->ps.stats[STAT_PICKUP_NAME] != 0;
        if (!taken) {
            player->client->ps.stats[STAT_PICKUP_NAME] = static_cast<int16_t>(before);
        }
        return taken;
    }

    // Both halves count: the item is neither sent to clients nor solid, so it can't be seen or
    // touched until it respawns.
    static bool Hidden(const Edict* e) {
        return (e->server_flags & SERVER_FLAG_NOT_SENT) && e->solid == SOLID_NOT;
    }
};

TEST_F(PickupTest, HelmetsAddFiftyUpToAHundredThenAreRefused) {
    Edict* p = Start({{"maxclients", "1"}});
    int* helmet = &p->client->pers.inventory[ITEM_HELMET];
    *helmet = 50;
    EXPECT_TRUE(Touch(Place("item_armor_helmet"), p));
    EXPECT_EQ(*helmet, 100);
    // At 100 there is no room left, so the third helmet is refused and must stay in the world.
    Edict* third = Place("item_armor_helmet");
    EXPECT_FALSE(Touch(third, p));
    EXPECT_TRUE(third->in_use);
}

TEST_F(PickupTest, AHeavyJacketReplacesTheNormalOne) {
    Edict* p = Start({{"maxclients", "1"}});
    p->client->pers.inventory[ITEM_JACKET] = 40;
    EXPECT_TRUE(Touch(Place("item_armor_jacket_heavy"), p));
    // The 40 points of the normal jacket are dropped, not added: the heavy one starts at its own
    // 100.
    EXPECT_EQ(p->client->pers.inventory[ITEM_JACKET], 0);
    EXPECT_EQ(p->client->pers.inventory[ITEM_JACKET_HEAVY], 100);
    // With a heavy piece, a normal one tops up the heavy one.
    p->client->pers.inventory[ITEM_JACKET_HEAVY] = 60;
    // The normal jacket is worth 25 points here, taking the heavy one from 60 to 85, and no normal
    // jacket is put on.
    EXPECT_TRUE(Touch(Place("item_armor_jacket"), p));
    EXPECT_EQ(p->client->pers.inventory[ITEM_JACKET_HEAVY], 85);
}

TEST_F(PickupTest, BulletsFillToTheMaximumThenStayInTheWorld) {
    Edict* p = Start({{"maxclients", "1"}});
    int* bullets = &p->client->pers.inventory[ITEM_BULLETS];
    *bullets = 195;
    Edict* box = Place("ammo_bullets");
    // Only 5 of the box's bullets fit between 195 and 200, yet the whole box is used up.
    EXPECT_TRUE(Touch(box, p));
    EXPECT_EQ(*bullets, 200);
    EXPECT_FALSE(box->in_use);
    Edict* second = Place("ammo_bullets");
    EXPECT_FALSE(Touch(second, p));
    EXPECT_TRUE(second->in_use);
    EXPECT_EQ(*bullets, 200);
}

TEST_F(PickupTest, ANegativeAmmunitionCountIsRefused) {
    Edict* p = Start({{"maxclients", "1"}});
    p->client->pers.inventory[ITEM_BULLETS] = 50;
    // Were the count simply added, 50 bullets would shrink to 10; the touch must be refused and
    // the 50 left alone.
    EXPECT_FALSE(Touch(Place("ammo_bullets", {{"count", "-40"}}), p));
    EXPECT_EQ(p->client->pers.inventory[ITEM_BULLETS], 50);
}

TEST_F(PickupTest, PickupShowsOnTheHudAndPlaysItsSound) {
    Edict* p = Start({{"maxclients", "1"}});
    Fake().sounds.clear();
    Edict* box = Place("ammo_shells");
    ASSERT_TRUE(Touch(box, p));
    GameClient* c = p->client;
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_NAME], CONFIG_ITEM_NAMES + ITEM_SHELLS);
    EXPECT_NE(c->ps.stats[STAT_PICKUP_IMAGE], 0);
    EXPECT_FLOAT_EQ(c->pickup_flash, 0.25f);
    EXPECT_EQ(c->pers.selected_item, ITEM_SHELLS);   // it has a use callback
    ASSERT_FALSE(Fake().sounds.empty());
    EXPECT_EQ(Fake().sounds.back().channel, 3);
    // Called by hand to see the alpha at its full 255 before any frame has run; after 56 frames
    // both the alpha and the name must be back at 0.
    Hud_SetStats(p);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_ALPHA], 255);
    RunFrames(56);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_ALPHA], 0);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_NAME], 0);
}

TEST_F(PickupTest, DeathmatchItemsHideAndComeBackAfterTheirDelay) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    p->client->pers.inventory[ITEM_SHELLS] = 0;
    Edict* box = Place("ammo_shells");
    ASSERT_TRUE(Touch(box, p));
    // A taken item isn't freed in deathmatch: the same edict is hidden and later shown again, so
    // the pointer stays good.
    EXPECT_TRUE(box->in_use);
    EXPECT_TRUE(Hidden(box));
    // Brackets the delay: still hidden after 299 frames, back after 301, and touchable again as a
    // trigger.
    RunFrames(299);
    EXPECT_TRUE(Hidden(box));
    RunFrames(2);
    EXPECT_FALSE(Hidden(box));
    EXPECT_EQ(box->solid, SOLID_TRIGGER);

    p->client->pers.inventory[ITEM_HELMET] = 0;
    Edict* helmet = Place("item_armor_helmet");
    ASSERT_TRUE(Touch(helmet, p));
    // The helmet takes longer than the shells: it is still away after 400 frames and back by 460.
    RunFrames(400);
    EXPECT_TRUE(Hidden(helmet));
    RunFrames(60);
    EXPECT_FALSE(Hidden(helmet));
}

TEST_F(PickupTest, WeaponsStayInDeathmatchWithTheFlag) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}, {"dmflags", "4"}});
    Edict* gun = Place("weapon_shotgun");
    ASSERT_TRUE(Touch(gun, p));
    EXPECT_TRUE(gun->in_use);
    EXPECT_FALSE(Hidden(gun));
    EXPECT_FALSE(Touch(gun, p));   // already owned: refused while it stays
}

TEST_F(PickupTest, CashMatchLimits) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}, {"teamplay", "1"}});
    team_cash.mode = 3;
    GameClient* c = p->client;
    c->pers.cash = 140;
    // 140 and 30 would make 170, but cash stops at 150. The HUD still shows the roll's full 30,
    // not the 10 that were added.
    EXPECT_TRUE(Touch(Place("item_cashroll", {{"currentcash", "30"}}), p));
    EXPECT_EQ(c->pers.cash, 150);
    EXPECT_EQ(c->ps.stats[STAT_CASH_PICKUP], 30);
    // Already over the limit: the roll is refused, and the player's 151 is not cut down to 150.
    c->pers.cash = 151;
    EXPECT_FALSE(Touch(Place("item_cashroll", {{"currentcash", "30"}}), p));
    EXPECT_EQ(c->pers.cash, 151);

    // A bag over 200 throws the excess out.
    c->pers.bagcash = 180;
    const int before = CountClass("item_cashbagsmall");
    // A negative amount goes to the bag instead of the pocket: 180 and 50 make 230, so 200 are
    // kept and the other 30 leave as a new small bag, which the count before and after shows.
    EXPECT_TRUE(Touch(Place("item_cashbaglarge", {{"currentcash", "-50"}}), p));
    EXPECT_EQ(c->pers.bagcash, 200);
    EXPECT_EQ(CountClass("item_cashbagsmall"), before + 1);
}

TEST_F(PickupTest, CounterfeitMoneyIsAnEmptyBag) {
    Edict* p = Start({{"maxclients", "1"}});
    Fake().client_prints.clear();
    // No currentcash key is given, so the roll holds 0. It still counts as taken and flashes the
    // cash display, but adds nothing.
    EXPECT_TRUE(Touch(Place("item_cashroll"), p));
    ASSERT_EQ(Fake().client_prints.size(), 1u);
    EXPECT_EQ(Fake().client_prints[0].second, "Counterfeit money! 0 dollars found\n");
    EXPECT_EQ(p->client->pers.bagcash, 0);
    EXPECT_EQ(p->client->cash_flash, 2);
}

TEST_F(PickupTest, CoopKeysAndFuses) {
    Edict* p = Start({{"maxclients", "2"}, {"coop", "1"}});
    GameClient* c = p->client;
    Edict* key = Place("key_key1");
    EXPECT_TRUE(Touch(key, p));
    EXPECT_TRUE(key->in_use);   // coop keys stay for the others
    EXPECT_FALSE(Touch(key, p));
    c->pers.key_flags = 1;
    // A fuse carries its key bits eight places up in spawnflags: 0x100 is bit 1, 0x300 is bits 1
    // and 2, 0x400 is bit 4. One shared bit is enough for a refusal, as with 0x300 against a held
    // 2. With none held, the last fuse is taken and key_flags becomes 4.
    EXPECT_FALSE(Touch(Place("key_fuse", {{"spawnflags", "0x100"}}), p));
    c->pers.key_flags = 2;
    EXPECT_FALSE(Touch(Place("key_fuse", {{"spawnflags", "0x300"}}), p));
    c->pers.key_flags = 0;
    EXPECT_TRUE(Touch(Place("key_fuse", {{"spawnflags", "0x400"}}), p));
    EXPECT_EQ(c->pers.key_flags, 4);
}

// A staying co-op item pays each player once: standing on a cash roll (or
// coming back hurt to a health pack) gives nothing more, while the other
// player still takes his share and the item stays in the world.
TEST_F(PickupTest, StayingCoopItemsAreTakenOncePerPlayer) {
    // Each case brings its own function to read the number the item changes, so one loop can check
    // cash, health and inventory alike.
    struct Case {
        const char* classname;
        int currentcash;
        int (*value)(const Edict* player);
        int gain;
    };
    // The bag's case adds cash and bagcash together, because Ann's share lands in the bag and
    // Bob's in the pocket; the sum rises by 40 for both.
    const Case cases[] = {
        {"item_cashroll", 25, [](const Edict* p) { return p->client->pers.cash; }, 25},
        // (a taken bag's amount turns positive: the next taker gets it as cash)
        {"item_cashbagsmall", -40, [](const Edict* p) { return p->client->pers.cash + p->client->pers.bagcash; }, 40},
        {"item_health_sm", 0, [](const Edict* p) { return p->health; }, 15},
        {"item_jetpack", 0,
         [](const Edict* p) { return p->client->pers.inventory[Item_Index(Item_FindByClassname("item_jetpack"))]; },
         1},
    };
    Edict* ann = Start({{"maxclients", "2"}, {"coop", "1"}});
    char info[MAX_INFO_STRING] = "\\name\\bob\\skin\\male_thug/001 002 003\\ver\\120";
    ASSERT_EQ(exports->client_connect(Ent(2), info), 1);
    exports->client_begin(Ent(2));
    Edict* bob = Ent(2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.classname);
        // Both start hurt, so a health pack has something to heal: 50 becomes 65.
        for (Edict* p : {ann, bob}) {
            p->health = 50;
        }
        Edict* item = Place(k.classname, {{"currentcash", std::to_string(k.currentcash)}});
        ASSERT_TRUE(item->in_use);
        const int ann_before = k.value(ann);
        EXPECT_TRUE(Touch(item, ann));
        EXPECT_EQ(k.value(ann), ann_before + k.gain);
        // With health low again, full health can't be the reason for the refusals that follow. The
        // held value is read after this line, or the health case would compare with 65.
        ann->health = 50;   // hurt again
        const int held = k.value(ann);
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_FALSE(Touch(item, ann));
        }
        EXPECT_EQ(k.value(ann), held) << "taken again by the same player";
        ASSERT_TRUE(item->in_use);
        const int bob_before = k.value(bob);
        EXPECT_TRUE(Touch(item, bob));
        EXPECT_EQ(k.value(bob), bob_before + k.gain);
        EXPECT_FALSE(Touch(item, bob));
        EXPECT_TRUE(item->in_use);
    }

    // A dropped roll is no staying item: the first to touch it takes it.
    Edict* dropped = Place("item_cashroll", {{"currentcash", "30"}});
    // Marked after Place, so the roll spawns like a placed one and only the touch sees it as
    // dropped.
    dropped->spawnflags |= ITEM_DROPPED;
    const int cash = ann->client->pers.cash;
    EXPECT_TRUE(Touch(dropped, ann));
    EXPECT_EQ(ann->client->pers.cash, cash + 30);
    EXPECT_FALSE(dropped->in_use);
}

TEST_F(PickupTest, TargetsFireOnceEvenWhenTheFirstTouchIsRefused) {
    Edict* p = Start({{"maxclients", "1"}});
    Edict* target = ED_Alloc();
    target->targetname = "t1";
    // The target counts its own calls, which shows how often it was fired.
    target->use = [](Edict* self, Edict*, Edict*) { self->count++; };
    // Filled to the maximum, so both touches are refused; the box must still fire its target on
    // the first and not again on the second.
    p->client->pers.inventory[ITEM_BULLETS] = p->client->pers.ammo_max[AMMO_BULLETS];
    Edict* box = Place("ammo_bullets");
    box->target = "t1";
    EXPECT_FALSE(Touch(box, p));
    EXPECT_FALSE(Touch(box, p));
    RunFrames(2);
    EXPECT_EQ(target->count, 1);
}

TEST_F(PickupTest, DroppedItemsWaitForTheirThrowerAndVanishInDeathmatch) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    p->client->pers.inventory[ITEM_SHELLS] = 30;
    Item_DropAmmo(p, Item_ByIndex(ITEM_SHELLS));
    Edict* dropped = FindClass("ammo_shells");
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(p->client->pers.inventory[ITEM_SHELLS], 30 - dropped->count);
    EXPECT_EQ(dropped->count, Item_ByIndex(ITEM_SHELLS)->quantity);
    // Goes through the edict's own touch function, not the Touch helper: the helper calls
    // Item_Touch directly and would skip the thrower's wait. After 11 frames that function has
    // become Item_Touch.
    dropped->touch(dropped, p, nullptr, nullptr);
    EXPECT_EQ(p->client->pers.inventory[ITEM_SHELLS], 30 - dropped->count);   // the thrower waits 1 s
    RunFrames(11);
    EXPECT_EQ(dropped->touch, Item_Touch);
    // Nobody picks it up, so in deathmatch it is removed from the world.
    RunFrames(300);
    EXPECT_FALSE(dropped->in_use);
}

TEST_F(PickupTest, TeamChainsAreWalkedWithABound) {
    Start({{"maxclients", "1"}});
    Edict* a = Place("ammo_bullets");
    a->team = "t";
    a->teammaster = a;
    a->chain = a;   // a broken chain that loops
    // The chain leads back to the same item, so a walk that looked only for its end would never
    // return. Coming back from this call is half the test; the item being shown again is the other
    // half.
    Item_Respawn(a);
    EXPECT_FALSE(a->server_flags & SERVER_FLAG_NOT_SENT);
}

TEST_F(PickupTest, PistolModificationsByCount) {
    Edict* p = Start({{"maxclients", "1"}});
    // Built by hand and given straight to the pickup function, so the item record has to be set
    // here. The count chooses the modification: 7 is none of them and returns 0 with a message,
    // while 4 gives 30 cooling shots.
    Edict* bad = ED_Alloc();
    bad->classname = "pistol_mod_rof";
    bad->count = 7;
    bad->item = Item_ByIndex(ITEM_PISTOL_MODS);
    EXPECT_EQ(Item_PickupPistolMod(bad, p), 0);
    EXPECT_TRUE(Fake().Printed("error in pickup pistol mods\n"));
    bad->count = 4;
    EXPECT_EQ(Item_PickupPistolMod(bad, p), 1);
    EXPECT_EQ(p->client->pers.cooling_shots, 30);
}

TEST_F(PickupTest, HealthAndAdrenaline) {
    Edict* p = Start({{"maxclients", "1"}});
    // The small pack heals 15 but only 5 are lacking, so health must stop at the maximum.
    p->health = p->health_max - 5;
    EXPECT_TRUE(Touch(Place("item_health_sm"), p));
    EXPECT_EQ(p->health, p->health_max);
    EXPECT_FALSE(Touch(Place("item_health_lg"), p));
    p->health = 10;
    EXPECT_TRUE(Touch(Place("item_adrenaline"), p));
    EXPECT_EQ(p->health, p->health_max);
}

}  // namespace

namespace {

TEST_F(PickupTest, TheDeathmatchPistolsBulletsShowOnTheHud) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    const int before = p->client->pers.inventory[ITEM_BULLETS];
    Edict* box = Place("ammo_bullets");
    ASSERT_TRUE(Touch(box, p));
    // The ammunition number on the HUD is refreshed by the frames, not by the touch, so they must
    // run before it is read.
    RunFrames(2);
    EXPECT_EQ(p->client->ps.stats[STAT_PICKUP_NAME], CONFIG_ITEM_NAMES + ITEM_BULLETS);
    EXPECT_GT(p->client->ps.stats[STAT_AMMO], before);
}

}  // namespace

namespace {

TEST_F(PickupTest, OneMemberOfAnItemTeamShowsAndAnotherComesBack) {
    Edict* p = Start({{"maxclients", "2"}, {"deathmatch", "1"}},
                     EntityBlock("ammo_shells", {{"origin", "100 0 16"}, {"team", "t"}}) +
                         EntityBlock("ammo_bullets", {{"origin", "200 0 16"}, {"team", "t"}}) +
                         EntityBlock("ammo_rockets", {{"origin", "300 0 16"}, {"team", "t"}}));
    // Collects the team's members that are both sent to clients and touchable. All three classes
    // are searched because the test doesn't fix which member is showing.
    const auto shown = [&] {
        std::vector<Edict*> list;
        for (const char* name : {"ammo_shells", "ammo_bullets", "ammo_rockets"}) {
            Edict* e = FindClass(name);
            if (e && !(e->server_flags & SERVER_FLAG_NOT_SENT) && e->solid == SOLID_TRIGGER) {
                list.push_back(e);
            }
        }
        return list;
    };
    RunFrames(2);
    auto visible = shown();
    ASSERT_EQ(visible.size(), 1u);
    // Whichever member shows must not be refused for full ammunition: its count is emptied, and
    // the rocket limit is raised in case it is the rockets.
    p->client->pers.inventory[Item_Index(visible[0]->item)] = 0;
    p->client->pers.ammo_max[AMMO_ROCKETS] = 50;
    ASSERT_TRUE(Touch(visible[0], p));
    EXPECT_TRUE(shown().empty());
    RunFrames(301);
    // Just the number is checked: one member is back, whichever it is.
    EXPECT_EQ(shown().size(), 1u);
}

}  // namespace

namespace {

// One row of the rules table: the variables to start with, the item to place, and what should
// become of it. The variables are strings because they go to Start as they are.
struct RemovalCase {
    const char* dmflags;
    const char* realmode;
    const char* classname;
    bool kept;
    int item;   // the record it becomes when kept (-1: its own)
};

class DeathmatchItemTest : public PickupTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(DeathmatchItemTest, RemovedOrReplaced) {
    const RemovalCase& c = GetParam();
    // The variables must be set before Place, since the rules act while the item spawns.
    Start({{"maxclients", "2"}, {"deathmatch", "1"}, {"dmflags", c.dmflags}, {"dm_realmode", c.realmode}});
    Edict* e = Place(c.classname);
    EXPECT_EQ(e->in_use != 0, c.kept);
    if (c.kept) {
        // The record is compared only for items that were kept; -1 means the item must still have
        // the record found by its own classname.
        const ItemDef* expected = c.item < 0 ? Item_FindByClassname(c.classname) : Item_ByIndex(c.item);
        EXPECT_EQ(e->item, expected);
    }
}

// The second row is the control: without flags the helmet stays. In the last row 's' is 115, odd
// like 'g', which would turn shells into bullets if the letter rule applied to them; they keep
// their own record instead.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeathmatchItemTest,
    ::testing::Values(RemovalCase{"2048", "0", "item_armor_helmet", false, -1},
                      RemovalCase{"0", "0", "item_armor_helmet", true, -1},
                      RemovalCase{"1", "0", "item_health_sm", false, -1},
                      RemovalCase{"1", "0", "item_adrenaline", false, -1},
                      RemovalCase{"8192", "0", "ammo_shells", false, -1},
                      RemovalCase{"8192", "0", "ammo_cylinder", false, -1},
                      RemovalCase{"0", "1", "item_armor_jacket", false, -1},
                      // Realistic deathmatch: the 6th letter's parity, the 8th letter modulo 3.
                      RemovalCase{"0", "1", "ammo_rockets", true, ITEM_SHELLS},             // 'r' is even
                      RemovalCase{"0", "1", "ammo_grenades", true, ITEM_BULLETS},           // 'g' is odd
                      RemovalCase{"0", "1", "weapon_flamethrower", true, ITEM_SHOTGUN},     // 'f' 102 mod 3 = 0
                      RemovalCase{"0", "1", "weapon_grenadelauncher", true, ITEM_TOMMYGUN}, // 'g' 103 mod 3 = 1
                      RemovalCase{"0", "1", "weapon_bazooka", true, ITEM_PISTOL_MODS},      // 'b' 98 mod 3 = 2
                      RemovalCase{"0", "1", "ammo_shells", true, -1}));

TEST_F(PickupTest, AnItemStartingInSolidIsRemovedButAFuseRises) {
    Start({{"maxclients", "1"}});
    // From here on each trace claims to start in solid and goes nowhere. It is put in after Start,
    // so the player's own spawning isn't affected.
    Fake().trace = [](const Vector3& start, const Vector3*, const Vector3*, const Vector3& end, Edict*, int) {
        TraceResult tr{};
        tr.start_solid = 1;
        tr.end = start;
        (void)end;
        return tr;
    };
    Edict* box = Place("ammo_shells");
    EXPECT_FALSE(box->in_use);
    EXPECT_NE(Fake().DevText().find("droptofloor: ammo_shells startsolid at"), std::string::npos) << Fake().DevText();
    // The same blocked trace that freed the shells leaves the fuse in use, with its box reaching
    // up to 16 and no movement.
    Edict* fuse = Place("key_fuse");
    ASSERT_TRUE(fuse->in_use);
    EXPECT_FLOAT_EQ(fuse->maxs[2], 16.0f);
    EXPECT_EQ(fuse->movetype, MOVETYPE_NONE);
}

}  // namespace
