// The pawn shop through the player's client commands: what is on sale by
// episode and shop level, the price rules, the vendor's refusals and pitch
// pairs, armour and modification rules, the exit row's timings, the
// greeting by episode and the machine's display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/player_stats.h"
#include "game/base/utils.h"
#include "game/episodes/episode_common.h"
#include "game/items/items.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "game/world/world_pawnshop.h"
#include "game/world/world_testing.h"
#include "support/fake_engine.h"
#include "support/game_fixture.h"

namespace {

// Plays the shop as a client would and reads the outcome from Shop_State, the player's inventory
// and cash, and the sounds the fake engine recorded. Open spawns the shop, an exit trigger and
// usually a vendor, connects client 1 and waits out the greeting. Key then sends one command word
// and runs frames until the input lock has passed, unless a test wants to count frames itself.
// Said reads on from the heard cursor, so a line is reported once and must be read before the next
// step buries it. Closing the shop shows as a touch of the exit trigger, counted here.
int exit_touches = 0;
void CountExit(Edict* /*self*/, Edict* /*other*/, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) { ++exit_touches; }

class ShopTest : public GameTest {
protected:
    void Open(int episode, int shop_level = 1, bool vendor = true) {
        exit_touches = 0;
        std::string text = "{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(episode) + "\" }\n" +
                           EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
                           EntityBlock("pawn_o_matic", {{"origin", "136 0 0"}, {"angle", "180"},
                                                        {"count", std::to_string(shop_level)}}) +
                           EntityBlock("trigger_multiple", {{"model", "*1"}});
        if (vendor) {
            text += EntityBlock("cast_runt", {{"origin", "144 104 0"}, {"spawnflags", "64"}});
        }
        Spawn(text, "pawn_test");
        // Replaced after spawning, so a close adds to the count and the trigger's own touch
        // doesn't run.
        FindClass("trigger_multiple")->touch = CountExit;
        char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        // The limit of 40 frames keeps a shop that doesn't greet from hanging the test.
        for (int i = 0; i < 40 && !Shop_State().greeted; ++i) {
            RunFrames(1);
        }
        Settle();   // the greeting's lock
        // Throws the greeting away, so the next Said starts with the lines the test itself causes.
        Said();
    }

    // Frames until the input is free again (the wheels lock it while they turn).
    void Settle() {
        // lock_until is read again before each frame, so a lock that is extended meanwhile is
        // waited out too. The 0.05 s margin puts the clock clearly past the end of the lock, and
        // the cap of 200 stops an endless wait.
        for (int i = 0; i < 200 && level.time < Shop_State().lock_until + 0.05f; ++i) {
            RunFrames(1);
        }
        for (int i = 0; i < 200 && level.time < Shop_State().lock_until + 0.05f; ++i) {
            RunFrames(1);
        }
    }

    // A client command, then the input settles.
    void Key(const char* word, bool settle = true) {
        // The command handler takes its word from the fake engine's arguments, so they must be set
        // before the call.
        Fake().args = {word};
        exports->client_command(player);
        if (settle) {
            Settle();
        }
    }
    void Keys(const char* word, int times) {
        for (int i = 0; i < times; ++i) {
            Key(word);
        }
    }

    // Opens category `category` on item `item`.
    void Select(int category, int item) {
        // Left comes first so that down moves the category and not the item. Rows wrap, so
        // pressing down reaches any row from any other. The category must be one that opens, 1 to
        // 6, because the second loop counts on being in the item column. Moving also drops a
        // pending purchase, which adds a "nothanks" line.
        Key("leftarrow");
        while (Shop_State().category != category) {
            Key("downarrow");
        }
        Key("rightarrow");
        while (Shop_State().item != item) {
            Key("downarrow");
        }
    }

    // The vendor's lines said since the last call (file keys).
    std::vector<std::string> Said() {
        std::vector<std::string> lines;
        for (; heard < Fake().sounds.size(); ++heard) {
            // Sound indexes start at 1, the list of names at 0.
            const std::string& name = Fake().sound_names[Fake().sounds[heard].index - 1];
            const std::string prefix = "world/pawnomatic/";
            // The menu and counter noises come from the machine, not the vendor, so they are
            // skipped, though the cursor still moves past them.
            if (name.rfind(prefix, 0) == 0 && name != prefix + "menu.wav" && name != prefix + "counter.wav") {
                // Cuts the folder and the four characters of ".wav":
                // "world/pawnomatic/stock_out1.wav" becomes "stock_out1".
                lines.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
            }
        }
        return lines;
    }
    // Uses up all unread lines, so a second call returns an empty string until something new is
    // said.
    std::string LastSaid() {
        const std::vector<std::string> lines = Said();
        return lines.empty() ? "" : lines.back();
    }

    // Returns a reference into the inventory, so tests can set a count as well as read it. The
    // name must be one Item_FindByName knows.
    int& Count(const char* name) { return player->client->pers.inventory[Item_Index(Item_FindByName(name))]; }
    int& Cash() { return player->client->pers.cash; }

    Edict* player = nullptr;
    size_t heard = 0;
};

TEST(ShopStock, OnSaleByEpisodeAndShopLevel) {
    // Stock depends on both episode and level: in episode 1, item 2 of category 1 is missing at
    // level 1 and on sale at level 2. Episodes -1, 0 and 7, categories 7 and 8 and item row 8 must
    // answer false rather than read outside the catalogue.
    const struct {
        int episode, level, category, item;
        bool on_sale;
    } cases[] = {
        {1, 1, 1, 1, true},  {1, 1, 1, 2, false}, {1, 1, 2, 1, false}, {1, 1, 2, 3, true},  {1, 1, 4, 2, true},
        {1, 2, 1, 2, true},  {1, 2, 4, 1, false}, {1, 2, 6, 3, true},  {1, 3, 1, 1, false}, {2, 1, 6, 5, true},
        {2, 1, 6, 2, false}, {3, 1, 1, 7, true},  {3, 1, 1, 4, false}, {3, 1, 2, 5, true},  {4, 1, 1, 5, true},
        {4, 1, 6, 2, true},  {6, 1, 1, 4, true},  {6, 1, 6, 6, true},  {6, 1, 3, 5, false}, {0, 1, 1, 1, false},
        {7, 1, 1, 1, false}, {6, 1, 1, 8, false},   // row 8: the catalogue holds 7
        {6, 1, 7, 1, false}, {6, 1, 8, 1, false}, {-1, 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shop_CanSell(c.episode, c.level, c.category, c.item), c.on_sale)
            << c.episode << "/" << c.level << " " << c.category << "." << c.item;
    }
    // Sweeps the whole grid, because episode 5 sells nothing in any row.
    for (int category = 1; category <= SHOP_CATEGORY_ROWS; ++category) {
        for (int item = 1; item <= SHOP_ITEM_ROWS; ++item) {
            EXPECT_FALSE(Shop_CanSell(5, 1, category, item)) << category << "." << item;
        }
    }
    EXPECT_EQ(Shop_Price(1, 4), 750);
    EXPECT_EQ(Shop_Price(2, 7), 200);
    // A row outside the catalogue costs 0 instead of failing; the menu shows that price on item
    // row 8.
    EXPECT_EQ(Shop_Price(1, 8), 0);
    EXPECT_EQ(Shop_Price(8, 1), 0);
}

TEST_F(ShopTest, EpisodeFiveRefusesEverythingWithTheOutOfStockPair) {
    Open(5);
    Cash() = 1000;
    Select(1, 1);
    Key("invuse");
    EXPECT_EQ(LastSaid(), "stock_out1");
    EXPECT_FALSE(Shop_State().pending);
    // With nothing pending, the confirming key must not take any money.
    Key("key1");
    EXPECT_EQ(Cash(), 1000);
    // A different item still gets the second line, so the turn belongs to the pair of lines and
    // not to the item.
    Select(6, 3);
    Key("invuse");
    EXPECT_EQ(LastSaid(), "stock_out2") << "the pair takes turns";
}

TEST_F(ShopTest, HeavyMachinegunAt749IsRefusedAndAt750Sold) {
    Open(6);
    Cash() = 749;
    const int most = player->client->pers.ammo_max[Item_FindByName("308cal")->kind];
    // Five below the limit, so the 30 rounds that come with the gun overshoot by 25 and the cap
    // has to act.
    Count("308cal") = most - 5;
    Select(1, 4);
    Key("invuse");
    // Choosing doesn't look at the cash: 749 still gets the offer, and the refusal comes when key1
    // confirms.
    ASSERT_TRUE(Shop_State().pending);
    // Just the start of the line is compared, so the check holds for any numbered variant.
    EXPECT_EQ(LastSaid().rfind("weapon", 0), 0u);
    Key("key1");
    EXPECT_EQ(LastSaid(), "stock_cash2");
    EXPECT_EQ(Cash(), 749);
    EXPECT_EQ(Count("Heavy machinegun"), 0);

    Cash() = 750;
    Key("invuse");
    ASSERT_TRUE(Shop_State().pending);
    Key("key1");
    EXPECT_EQ(LastSaid().rfind("sold", 0), 0u);
    EXPECT_EQ(Cash(), 0);
    EXPECT_EQ(Count("Heavy machinegun"), 1);
    EXPECT_EQ(player->client->newweapon, Item_FindByName("Heavy machinegun"));
    EXPECT_EQ(Count("308cal"), most) << "30 more, capped at the most a player carries";
    // Owning the gun is checked at the choice, so no purchase is pending and key1 gets the "select
    // something" print.
    Key("invuse");
    EXPECT_EQ(LastSaid(), "alreadyhave1");
    Key("key1");
    EXPECT_TRUE(Fake().client_prints.back().second == "yo select something first\n");
}

TEST_F(ShopTest, PitchesOfOneAmmunitionAlternateAndTheHintGoesToTheBuyer) {
    Open(6);
    Select(3, 1);
    std::vector<std::string> pitches;
    for (int i = 0; i < 3; ++i) {
        Key("invuse");
        pitches.push_back(LastSaid());
        // Declines the offer, so the next round starts with nothing pending.
        Key("key3");
        EXPECT_EQ(LastSaid().rfind("nothanks", 0), 0u);
    }
    EXPECT_EQ(pitches, (std::vector<std::string>{"ammo_bullets1", "ammo_bullets2", "ammo_bullets1"}));
    Key("invuse");
    // This is the fourth offer, so the pair has come round to its second line; hence the + 1. The
    // hint runs for 2 s from the moment that line was played.
    EXPECT_EQ(player->client->ps.stats[STAT_TALK_HINT], SHOP_VOICE_A[SA_AMMO_BULLETS1 + 1].kind);
    EXPECT_FLOAT_EQ(player->client->talk_hint_time, SHOP_VOICE_A[SA_AMMO_BULLETS1 + 1].last_played + 2.0f);
    // Navigating drops the purchase with a "no thanks".
    Key("downarrow");
    EXPECT_FALSE(Shop_State().pending);
    EXPECT_EQ(LastSaid().rfind("nothanks", 0), 0u);
    // Ammunition at its most: full up.
    Select(3, 2);
    // The limit is looked up by ammunition kind; at the limit the refusal comes at the choice,
    // before any key1.
    Count("Shells") = player->client->pers.ammo_max[Item_FindByName("Shells")->kind];
    Key("invuse");
    EXPECT_EQ(LastSaid(), "fullup1");
}

TEST_F(ShopTest, ExitRowTimings) {
    // Use twice more than 2 s apart: closed at the second press.
    Open(6);
    Select(1, 1);
    Key("leftarrow");
    // Seven steps down from row 1 reach row 8, the exit.
    Keys("downarrow", 7);
    ASSERT_EQ(Shop_State().category, SHOP_EXIT_ROW);
    // Sent without settling, since waiting out the lock would spoil the timing under test.
    Key("invuse", false);
    EXPECT_EQ(LastSaid(), "leave1");
    Key("invuse", false);
    EXPECT_TRUE(Shop_IsOpen()) << "locked for 2 s";
    // At ten frames a second, 21 frames are 2.1 s, just past the 2 s lock.
    RunFrames(21);
    Key("invuse", false);
    EXPECT_FALSE(Shop_IsOpen());
    EXPECT_EQ(exit_touches, 1);
    RunFrames(30);   // the delayed close after a close: nothing
    EXPECT_EQ(exit_touches, 1);

    // Down within 3.5 s keeps the shop open.
    Open(6);
    Keys("downarrow", 7);
    Key("invuse", false);
    // 2.1 s is late enough for the lock to be over and early enough to beat the close at 3.5 s.
    // The 30 frames after the key carry the clock to 5.1 s, well beyond it.
    RunFrames(21);
    Key("downarrow", false);
    RunFrames(30);
    EXPECT_TRUE(Shop_IsOpen());
    EXPECT_EQ(exit_touches, 0);

    // Left alone on the exit row, the shop closes 3.5 s after the press.
    Keys("uparrow", 1);
    ASSERT_EQ(Shop_State().category, SHOP_EXIT_ROW);
    Key("invuse", false);
    // 3.6 s, one frame past the delayed close.
    RunFrames(36);
    EXPECT_FALSE(Shop_IsOpen());
    EXPECT_EQ(exit_touches, 1);
}

TEST_F(ShopTest, EmptyAndExitRowsDoNotOpenAndItemRowEightIsOutOfStock) {
    Open(6);
    for (int row : {7, 8}) {
        Key("leftarrow");
        while (Shop_State().category != row) {
            Key("downarrow");
        }
        Key("rightarrow");
        // Right has no effect on these rows: the cursor stays in the category column.
        EXPECT_EQ(Shop_State().column, SHOP_COLUMN_CATEGORY) << row;
    }
    // Row 8 of a category can be reached although the catalogue ends at 7, so it must be refused
    // as out of stock rather than sold for 0.
    Select(1, 8);
    EXPECT_EQ(Shop_State().price, 0);
    Key("invuse");
    EXPECT_EQ(LastSaid().rfind("stock_out", 0), 0u);
    EXPECT_FALSE(Shop_State().pending);
    Key("downarrow");
    EXPECT_EQ(Shop_State().item, 1) << "wraps from 8 to 1";
}

TEST(ShopArmour, LightAndHeavyPieces) {
    // Odd items are light pieces, even ones heavy. A light piece adds 50 to light armour, or 25 to
    // a heavy piece already worn, up to 100; a heavy one sets heavy to 100 and light to 0. The
    // answer is -1 for a refusal; in the rows that sell, it is twice item - 1, so item 4 answers
    // 6.
    const struct {
        int item;
        int light_before, heavy_before;
        int answer;
        int light_after, heavy_after;
    } cases[] = {
        {3, 0, 60, 4, 0, 85},     // a light jacket raises a heavy one by 25
        {3, 0, 90, 4, 0, 100},    // capped
        {1, 0, 0, 0, 50, 0},      // a light helmet: 50
        {1, 75, 0, 0, 100, 0},
        {1, 100, 0, -1, 100, 0},  // full
        {5, 0, 100, -1, 0, 100},  // the heavy piece is full
        {4, 50, 0, 6, 0, 100},    // a heavy jacket replaces the light one
        {6, 0, 100, -1, 0, 100},
        {2, 30, 40, 2, 0, 100},
    };
    for (const auto& c : cases) {
        GameClient client{};
        Edict player{};
        player.client = &client;
        // Two items share a body part: 1 and 2 give part 0, 3 and 4 part 1, 5 and 6 part 2.
        const int part = (c.item - 1) / 2;
        client.pers.inventory[ITEM_HELMET + part] = c.light_before;
        client.pers.inventory[ITEM_HELMET_HEAVY + part] = c.heavy_before;
        EXPECT_EQ(Shop_GiveArmor(&player, c.item, true), c.answer) << c.item;
        EXPECT_EQ(client.pers.inventory[ITEM_HELMET + part], c.light_before) << "the check gives nothing";
        // Also run on the refused rows, where the armour must stay as it was.
        Shop_GiveArmor(&player, c.item, false);
        EXPECT_EQ(client.pers.inventory[ITEM_HELMET + part], c.light_after) << c.item;
        EXPECT_EQ(client.pers.inventory[ITEM_HELMET_HEAVY + part], c.heavy_after) << c.item;
    }
}

TEST_F(ShopTest, ModificationsNeedTheirGunAndAreBoughtOnce) {
    Open(6);
    Cash() = 500;
    Select(2, 2);
    Key("invuse");
    // The missing gun is noticed at the choice; once the pistol is there, the same row makes its
    // offer without being selected again.
    EXPECT_EQ(LastSaid(), "mod_nowork1");
    Count("Pistol") = 1;
    Key("invuse");
    EXPECT_EQ(LastSaid(), "mod_rof1");
    Key("key1");
    EXPECT_EQ(player->client->pers.pistol_mods, 1);
    // The modification costs 25: 500 - 25 = 475.
    EXPECT_EQ(Cash(), 475);
    EXPECT_EQ(player->client->ps.stats[STAT_PICKUP_NAME], CONFIG_ITEM_NAMES + ITEM_PISTOL_MODS);
    EXPECT_EQ(Fake().images.back(), "/pics/h_pistol_rof.tga");
    Key("invuse");
    EXPECT_EQ(LastSaid(), "alreadyhave1");
    Select(2, 1);
    Key("invuse");
    Key("key1");
    EXPECT_EQ(Count("SPistol"), 1);
    EXPECT_EQ(player->client->pers.silencer_shots, 20);
    // Health: the med kits are not item names; the small health is given.
    Select(5, 1);
    player->health = 50;
    Key("invuse");
    EXPECT_EQ(LastSaid(), "medkit1");
    Key("key1");
    // The small health gives 10: 50 + 10 = 60.
    EXPECT_EQ(player->health, 60);
    player->health = player->health_max;
    Key("invuse");
    EXPECT_EQ(LastSaid(), "fullup2");
}

TEST_F(ShopTest, GreetingByEpisode) {
    // A coil is traded for a pistol, and bit 0x8 decides the wording: coil3 without it, coilyes1
    // with it. The first row, without a coil, is one of those that leave that bit set. A
    // flag_after of 0 means the flags are not checked.
    const struct {
        int episode, level;
        bool coil, pistol, flag8;
        int health;
        const char* line;
        EpisodeFlags flag_after;
    } cases[] = {
        {1, 1, false, false, false, 100, "coil1", 0x8},
        {1, 1, true, false, false, 100, "coil3", 0x8},
        {1, 1, true, false, true, 100, "coilyes1", 0x8},
        {1, 1, false, true, false, 20, "funny2", 0},
        {1, 2, false, false, false, 3, "funny4", 0},
        {2, 1, false, false, false, 100, "welcome", 0x1000},
        {3, 1, false, false, false, 100, "welcome", 0x10000000},
        {6, 1, false, false, false, 100, "welcome", 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Restart({});
        // The restart empties the sound list, so the cursor has to go back with it.
        heard = 0;
        exit_touches = 0;
        Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(c.episode) + "\" }\n" +
                  EntityBlock("info_player_start", {}) +
                  EntityBlock("pawn_o_matic", {{"count", std::to_string(c.level)}}) +
                  EntityBlock("cast_runt", {{"origin", "144 104 0"}}),
              "pawn_test");
        char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003";
        ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        // Set after client_begin and before any frame runs, because the greeting is chosen during
        // the frames and looks at what the player carries.
        Count("Coil") = c.coil ? 1 : 0;
        Count("Pistol") = c.pistol ? 1 : 0;
        Count("Bullets") = 0;
        player->health = c.health;
        if (c.flag8) {
            // Both copies are set: the one on the entity and the one kept with the client.
            player->episode_flags |= 0x8;
            player->client->pers.episode_flags |= 0x8;
        }
        RunFrames(25);
        EXPECT_EQ(Said(), std::vector<std::string>{c.line});
        if (c.flag_after) {
            EXPECT_TRUE(player->client->pers.episode_flags & c.flag_after);
        }
        if (c.coil) {
            EXPECT_EQ(Count("Coil"), 0);
            EXPECT_EQ(Count("Pistol"), 1);
            EXPECT_EQ(Count("Bullets"), 10);
        }
        // Six more seconds near the vendor must bring no second greeting.
        RunFrames(60);
        EXPECT_TRUE(Said().empty()) << "once per visit";
    }
}

// The dealer's pistol for the coil, then back to the street: the pistol is
// owned but not drawn there, so the hand and the view agree (nothing held,
// nothing shown, the pipe still put away) and the street's people have no
// weapon to warn of until the player brings one out.
TEST_F(ShopTest, ThePistolTradedForTheCoilIsNotInHandBackOnTheStreet) {
    Restart({{"maxclients", "1"}});
    Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"1\" }\n" + EntityBlock("info_player_start", {}) +
              EntityBlock("pawn_o_matic", {{"count", "1"}}) + EntityBlock("cast_runt", {{"origin", "144 104 0"}}),
          "pawn_sr");
    char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001 002 003";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    player = Ent(1);
    Count("Coil") = 1;
    exports->client_begin(player);
    for (int i = 0; i < 40 && Count("Pistol") == 0; ++i) {
        RunFrames(1);
    }
    ASSERT_EQ(Count("Pistol"), 1) << "the dealer trades";
    Edict* target = ED_Alloc();
    // The part before the $ is the map, the part after it the spawn point there.
    target->map = "sr1$from_pawn";
    Player_BeginIntermission(target);
    RunFrames(1);
    // The level change is just a recorded command text here, so the test loads the next map
    // itself.
    ASSERT_EQ(Fake().command_texts.size(), 1u) << "the shop is left";

    Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"1\" }\n" + EntityBlock("info_player_start", {}), "sr1");
    // There is no second client_connect: a client stays connected across a level change, and its
    // pers data brings the pistol along.
    exports->client_begin(player);
    RunFrames(5);
    GameClient* client = player->client;
    EXPECT_EQ(Count("Pistol"), 1);
    EXPECT_EQ(client->pers.weapon, nullptr) << "held, though not shown";
    EXPECT_EQ(client->ps.weapon_model, 0);
    EXPECT_EQ(client->pers.holsteredweapon, Item_FindByName("Pipe"));
    EXPECT_FALSE(EP_WeaponInHand(player)) << "the street sees a weapon in hand";
}

TEST_F(ShopTest, DisplayFollowsTheMenu) {
    Open(6);
    ShopPart* parts = Shop_Parts();
    for (int i = 0; i < SHOP_PART_COUNT; ++i) {
        ASSERT_TRUE(parts[i].ent);
        EXPECT_EQ(parts[i].ent->s.render_flags & 8, 8);
        EXPECT_EQ(parts[i].ent->s.light_flags & 0x2000, 0x2000);
    }
    Keys("downarrow", 1);
    RunFrames(1);
    // A lamp's frame is the number of the lit row, and 0 means dark.
    EXPECT_EQ(parts[2].ent->s.frame, 2) << "the category lamp";
    // The list page stays blank until the category is opened.
    EXPECT_EQ(parts[4].ent->s.frame, 0);
    Key("rightarrow");
    RunFrames(40);   // the slot counters turn to 4 x 2
    EXPECT_EQ(parts[2].ent->s.frame, 0);
    EXPECT_EQ(parts[5].ent->s.frame, 1) << "the item lamp";
    EXPECT_EQ(parts[4].ent->s.frame, 8) << "the list page";
    for (int slot = 9; slot < SHOP_PART_COUNT; ++slot) {
        EXPECT_EQ(parts[slot].ent->s.frame, 8) << "every counter turned to the category";
    }
    // Price 10: the wheels show 0, 1, 0.
    EXPECT_EQ(parts[6].ent->s.frame, 0);
    // A wheel has four frames per digit: the 1 of price 10 stands at frame 4, and price 25 puts
    // the last two wheels at 8 and 20.
    EXPECT_EQ(parts[7].ent->s.frame, 4);
    EXPECT_EQ(parts[8].ent->s.frame, 0);
    Keys("downarrow", 1);   // 25
    RunFrames(2);
    EXPECT_EQ(parts[7].ent->s.frame, 8);
    EXPECT_EQ(parts[8].ent->s.frame, 20);
    Key("leftarrow");
    RunFrames(1);
    // Leaving the item column turns the counters back to blank.
    EXPECT_EQ(parts[9].ent->s.frame, 0);
}

TEST_F(ShopTest, WithoutVendorTheLinesAreSkippedAndOtherWordsIgnored) {
    Open(6, 1, false);
    Select(1, 1);
    Key("invuse");
    EXPECT_TRUE(Fake().Printed("this pawnomatic does not have a correct vendor\n"));
    EXPECT_TRUE(Said().empty());
    EXPECT_TRUE(Shop_State().pending) << "the sale goes on";
    const int category = Shop_State().category;
    Key("kill");
    Key("give");
    // These words mustn't move the menu, and "kill" mustn't hurt the player while the shop is
    // open.
    EXPECT_EQ(Shop_State().category, category);
    EXPECT_GT(player->health, 0);
}

}  // namespace
