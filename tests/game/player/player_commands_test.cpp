// The client commands: words to effects and messages, the cheat rule, the
// activate key's key rule, and the bounded forms of the player's input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/base/voice_tables.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/level/level_testing.h"
#include "game/level/spawn.h"
#include "game/base/utils.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/player_services.h"
#include "support/game_fixture.h"

namespace {

// Start empties this after each restart, so it holds only the text the commands of the running
// test have queued.
std::vector<std::string> command_text;
void RecordCommandText(const char* text) {
    command_text.emplace_back(text);
}

class CommandTest : public GameTest {
protected:
    // Starts a level with the given cvars and puts one player, ann, into it. The order matters:
    // the cvars are in place before the map spawns, and the client connects before it begins. The
    // map has both a single player and a deathmatch start at the origin, so one map serves both
    // modes. Anything in extra is appended to the entity text.
    Edict* Start(const CvarList& vars, const std::string& extra = "") {
        Restart(vars);
        g_engine.add_command_text = RecordCommandText;
        command_text.clear();
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}) + extra);
        // A writable array of the full size, since client_connect may change the user info it is
        // given.
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003\\ver\\120";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        return Ent(1);
    }

    // Runs a command line split into words; returns what the player was told.
    std::string Run(Edict* ent, const std::vector<std::string>& words) {
        // Clearing the earlier prints first means the returned text belongs to this command alone.
        // The receiver of a print is not looked at, so a line sent to another client would be
        // joined in as well.
        Fake().args = words;
        Fake().client_prints.clear();
        exports->client_command(ent);
        std::string told;
        for (const auto& p : Fake().client_prints) {
            told += p.second;
        }
        return told;
    }
};

// ---------------------------------------------------------------------------
// Words to messages.

struct WordCase {
    // "dmdev" is understood too: deathmatch with developer on and cheats off, which is how the
    // cheat rule is told apart from the developer rule.
    const char* mode;   // "sp", "dm", "dmcheat", "spdev"
    // Must hold at least the command itself, because the test body reads words[0].
    std::vector<std::string> words;
    const char* told;
};

class CommandWords : public CommandTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(CommandWords, TellThePlayer) {
    const WordCase& c = GetParam();
    const std::string mode = c.mode;
    CvarList vars = {{"maxclients", "4"}};
    // rfind with position 0 can only match at the very start, so this is a prefix test: "dm",
    // "dmdev" and "dmcheat" turn deathmatch on, "sp" and "spdev" leave it off.
    if (mode.rfind("dm", 0) == 0) {
        vars.push_back({"deathmatch", "1"});
    }
    if (mode == "dmcheat" || mode == "spdev" || mode == "dmdev") {
        vars.push_back({"developer", "1"});
    }
    if (mode == "dmcheat") {
        vars.push_back({"cheats", "1"});
    }
    Edict* ent = Start(vars);
    EXPECT_EQ(Run(ent, c.words), c.told);
    if (c.words[0] == std::string("nav_showpath")) {
        EXPECT_EQ(FindClass("nav_debug_dest"), nullptr) << "no marker left behind";
    }
}

// The rows fix which refusal wins. Without developer, single player asks for 'developer 1';
// deathmatch with developer on still asks for 'cheats 1', and only "dmcheat" gets through to
// "Immortal ON". For items, an unknown name, a known item that has no such action and an item not
// owned give three different answers.
INSTANTIATE_TEST_SUITE_P(
    Messages, CommandWords,
    ::testing::Values(
        WordCase{"sp", {"use", "nothing"}, "not a valid item: nothing\n"},
        WordCase{"sp", {"use", "Ammo Pack"}, "Item is not usable.\n"},
        WordCase{"sp", {"use", "Shotgun"}, "Out of item: Shotgun\n"},
        WordCase{"sp", {"drop", "nothing"}, "not a valid item: nothing\n"},
        WordCase{"sp", {"drop", "Ammo Pack"}, "Item is not dropable.\n"},
        WordCase{"sp", {"drop", "Bullets"}, "Out of item: Bullets\n"},
        WordCase{"sp", {"give", "all"}, "You must run the server with '+set developer 1' to enable this command.\n"},
        WordCase{"sp", {"immortal"}, "You must run the server with '+set developer 1' to enable this command.\n"},
        WordCase{"dmdev", {"give", "all"}, "You must run the server with '+set cheats 1' to enable this command.\n"},
        WordCase{"dmdev", {"spawn", "worldspawn"},
                 "You must run the server with '+set cheats 1' to enable this command.\n"},
        WordCase{"dmdev", {"showprops"}, "You must run the server with '+set cheats 1' to enable this command.\n"},
        WordCase{"dmdev", {"nav_rebuild"}, "You must run the server with '+set cheats 1' to enable this command.\n"},
        WordCase{"dmcheat", {"immortal"}, "Immortal ON\n"},
        WordCase{"dmcheat", {"notarget"}, "notarget ON\n"},
        WordCase{"dmcheat", {"noclip"}, "noclip ON\n"},
        WordCase{"spdev", {"give", "nothing"}, "not a valid item\n"},
        WordCase{"dm", {"nav_debug_dest"}, "This command only available when deathmatch = 0\n"},
        WordCase{"sp", {"nav_showpath"}, "No route nodes on this level.\n"},   // and no marker left
        WordCase{"dm", {"burn_save"}, "This command only available when deathmatch = 0\n"},
        WordCase{"sp", {"team", "zav"}, "This command only available when teamplay is enabled\n"},
        WordCase{"sp", {"gear_up"}, "You aren't in a vehicle, can't change gears.\n"},
        WordCase{"sp", {"leftarrow"}, ""},
        WordCase{"sp", {"players"}, "  1 - ann (0 frags)\n\n1 players\n"}));

// A word that is no command becomes a chat line. The text "%s%n%x" must come out unchanged: used
// as a format string it would read arguments that were not passed, and %n would write to memory.
TEST_F(CommandTest, UnknownWordsAreSaidAndNeverFormatted) {
    Edict* ent = Start({{"maxclients", "4"}});
    Fake().client_prints.clear();
    Fake().args = {"hello", "%s%n%x"};
    exports->client_command(ent);
    ASSERT_EQ(Fake().client_prints.size(), 1u);
    EXPECT_EQ(Fake().client_prints[0].second, "<ann> hello %s%n%x\n");
    // "YES" is the vote answer, not chat.
    EXPECT_EQ(Run(ent, {"YES"}), "Nothing to \"YES\" with.\n");
}

// By the row format "  1 - ann (0 frags)" ann takes 20 characters with the newline, and a
// 14-letter name takes 31. All 64 rows would need 20 + 63 * 31 = 1973 characters, so the list has
// to be cut.
TEST_F(CommandTest, ThePlayerListStopsBefore1180Characters) {
    Edict* ent = Start({{"maxclients", "64"}, {"deathmatch", "1"}});
    for (int i = 1; i < 64; ++i) {
        char info[MAX_INFO_STRING];
        // The two-digit number keeps the rows equally long, and at 14 characters the names stay
        // under the 15 that a player's name may have.
        std::snprintf(info, sizeof(info), "\\name\\longer_name_%02d\\skin\\male_thug/001 002 003", i);
        // These clients connect but do not begin; that is enough for them to be counted in the
        // list.
        ASSERT_EQ(exports->client_connect(Ent(i + 1), info), 1);
    }
    const std::string told = Run(ent, {"players"});
    const size_t dots = told.find("...\n");
    ASSERT_NE(dots, std::string::npos) << told;
    EXPECT_LE(dots, 1180u);
    // The total after the dots counts the connected players, not the rows that fitted.
    EXPECT_EQ(told.substr(dots), "...\n\n64 players\n");
}

TEST_F(CommandTest, NothingButTheAlwaysWordsDuringAnIntermission) {
    Edict* ent = Start({{"maxclients", "4"}, {"deathmatch", "1"}});
    // Setting the time by hand is enough to put the level into an intermission; no exit has to be
    // reached.
    level.intermission_time = level.time + 1.0f;
    EXPECT_EQ(Run(ent, {"use", "nothing"}), "");
    EXPECT_EQ(Run(ent, {"players"}), "  1 - ann (0 frags)\n\n1 players\n");
}

TEST_F(CommandTest, InventoryUseAndDropOfTheSelectedItem) {
    Edict* ent = Start({{"maxclients", "1"}});
    // An index of -1 stands for no selected item, and both commands must notice it before using it
    // as an index into the inventory.
    ent->client->pers.selected_item = -1;
    EXPECT_EQ(Run(ent, {"invuse"}), "No item to use.\n");
    EXPECT_EQ(Run(ent, {"invdrop"}), "No item to drop.\n");
    ent->client->pers.selected_item = ITEM_PIPE;
    // The player owns the pipe, so the refusal comes from the item itself and not from an empty
    // inventory slot.
    ent->client->pers.inventory[ITEM_PIPE] = 1;
    EXPECT_EQ(Run(ent, {"invdrop"}), "Item is not dropable.\n");
    ent->client->pers.selected_item = ITEM_SHELLS;
    // The drop takes the whole stack: 3 shells become 0 and one ammo_shells entity lies in the
    // level.
    ent->client->pers.inventory[ITEM_SHELLS] = 3;
    EXPECT_EQ(Run(ent, {"invdrop"}), "");
    EXPECT_EQ(ent->client->pers.inventory[ITEM_SHELLS], 0);
    EXPECT_NE(FindClass("ammo_shells"), nullptr);
}

TEST_F(CommandTest, GiveAllGivesEverythingButArmour) {
    Edict* ent = Start({{"maxclients", "1"}, {"developer", "1"}});
    // Hurt beforehand, so that the return to health_max can be seen.
    ent->health = 3;
    Run(ent, {"give", "all"});
    const GameClient* c = ent->client;
    EXPECT_EQ(ent->health, ent->health_max);
    EXPECT_EQ(c->pers.pistol_mods, 0xf);
    EXPECT_EQ(c->pers.inventory[ITEM_SHOTGUN], 1);
    EXPECT_EQ(c->pers.inventory[ITEM_SPISTOL], 1);
    EXPECT_EQ(c->pers.silencer_shots, 20);
    EXPECT_EQ(c->pers.inventory[ITEM_BULLETS], c->pers.ammo_max[AMMO_BULLETS]);
    EXPECT_EQ(c->pers.inventory[ITEM_CYLINDER], 0);   // flag 0x100: not given
    EXPECT_EQ(c->pers.inventory[ITEM_FLASHLIGHT], 1);
    EXPECT_EQ(c->pers.inventory[ITEM_HELMET_HEAVY], 0);
    EXPECT_EQ(c->pers.inventory[ITEM_JACKET], 0);

    // Armour has its own word. It fills the three heavy pieces to 100, where "give all" has just
    // left the helmet at 0.
    Run(ent, {"give", "armor"});
    EXPECT_EQ(c->pers.inventory[ITEM_HELMET_HEAVY], 100);
    EXPECT_EQ(c->pers.inventory[ITEM_JACKET_HEAVY], 100);
    EXPECT_EQ(c->pers.inventory[ITEM_LEGS_HEAVY], 100);
}

// Amounts are held within 0 and 32767, the largest signed 16-bit value. The number 99999999999
// does not even fit 32 bits, so the limit has to hold while the word is being turned into a number
// as well as afterwards.
TEST_F(CommandTest, GiveNumbersSaturate) {
    Edict* ent = Start({{"maxclients", "1"}, {"developer", "1"}});
    GameClient* c = ent->client;
    Run(ent, {"give", "cash", "-50"});
    EXPECT_EQ(c->pers.cash, 0);
    Run(ent, {"give", "cash", "99999999999"});
    EXPECT_EQ(c->pers.cash, 32767);
    // Cash is added to what is already held. 32767 + 5 would be 32772, which a signed 16-bit field
    // would show as -32764, so the sum is limited too and not just the amount typed.
    Run(ent, {"give", "cash", "5"});
    EXPECT_EQ(c->pers.cash, 32767);
    Run(ent, {"give", "Bullets", "-7"});
    EXPECT_EQ(c->pers.inventory[ITEM_BULLETS], 0);
    Run(ent, {"give", "health", "123456789"});
    EXPECT_EQ(ent->health, 32767);
}

TEST_F(CommandTest, GivePistolModsHasNoClassnameAndIsTakenByTouch) {
    Edict* ent = Start({{"maxclients", "1"}, {"developer", "1"}});
    // Taken before the command, as giving an item may use an entity for a moment; the count may
    // grow by one at most.
    const int before = g_exports.num_edicts;
    Run(ent, {"give", "Pistol_Mods"});
    // Record 52 has no classname: the thrown-away entity is freed, nothing read.
    EXPECT_LE(g_exports.num_edicts, before + 1);
    // An ordinary item still has to be given normally after the one without a classname.
    Run(ent, {"give", "Shotgun"});
    EXPECT_EQ(ent->client->pers.inventory[ITEM_SHOTGUN], 1);
}

// Asking for the Pistol with none owned selects the silenced one, provided it has silencer shots
// left. With the shots at 0 the request fails, and the message names the weapon that was asked
// for, not the substitute.
TEST_F(CommandTest, UsePistolFallsBackToTheSilencedPistol) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    c->pers.inventory[ITEM_PISTOL] = 0;
    c->pers.inventory[ITEM_SPISTOL] = 1;
    c->pers.silencer_shots = 5;
    c->pers.inventory[ITEM_BULLETS] = 20;
    EXPECT_EQ(Run(ent, {"use", "Pistol"}), "");
    // Either field will do: the change may still be waiting in newweapon or may already have been
    // made.
    EXPECT_TRUE(c->newweapon == Item_ByIndex(ITEM_SPISTOL) || c->pers.weapon == Item_ByIndex(ITEM_SPISTOL));
    c->pers.silencer_shots = 0;
    EXPECT_EQ(Run(ent, {"use", "Pistol"}), "Out of item: Pistol\n");
}

// An unknown name would have been answered "not a valid item", so "Out of item" proves that the
// lower-case word found its record. The message repeats the word as it was typed.
TEST_F(CommandTest, UseTakesDisplayNamesIgnoringCase) {
    Edict* ent = Start({{"maxclients", "1"}});
    EXPECT_EQ(Run(ent, {"use", "shotgun"}), "Out of item: shotgun\n");   // found, not owned
}

TEST_F(CommandTest, WeaponCyclingWrapsWithinTheTable) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    c->pers.inventory[ITEM_PISTOL] = 1;
    c->pers.inventory[ITEM_BULLETS] = 50;
    c->pers.inventory[ITEM_SHOTGUN] = 1;
    c->pers.inventory[ITEM_SHELLS] = 10;
    // Puts the player back to the same state before each word: pipe in hand, nothing holstered, no
    // change waiting, weapon state 0. Without this the second call would start from what the first
    // one chose. The result is read from newweapon, where the command leaves its choice before the
    // weapon in hand is changed.
    const auto cycle = [&](const char* word) {
        c->pers.holsteredweapon = nullptr;
        c->pers.weapon = Item_ByIndex(ITEM_PIPE);
        c->newweapon = nullptr;
        c->weapon_state = 0;
        Run(ent, {word});
        return c->newweapon;
    };
    // Down from the Pipe and round past the end of the table: the next one up.
    EXPECT_EQ(cycle("weapnext"), Item_ByIndex(ITEM_PISTOL));
    // Up and round: the highest owned weapon.
    EXPECT_EQ(cycle("weapprev"), Item_ByIndex(ITEM_SHOTGUN));
}

TEST_F(CommandTest, InvenSendsTheInventoryAndTogglesBack) {
    Edict* ent = Start({{"maxclients", "1"}});
    // Far more than a signed 16-bit value can carry, to show that the count is limited when it is
    // written to the message.
    ent->client->pers.inventory[ITEM_BULLETS] = 99999;
    Fake().unicasts.clear();
    Run(ent, {"inven"});
    EXPECT_EQ(ent->client->show_inventory, 1);
    ASSERT_EQ(Fake().unicasts.size(), 1u);
    EXPECT_EQ(Fake().unicasts[0].reliable, 1);
    // One byte for the message type and 256 shorts, one for each inventory index. Item i is
    // therefore write 1 + i, which is how the bullets are found below.
    ASSERT_EQ(Fake().unicasts[0].writes.size(), 257u);
    EXPECT_EQ(Fake().unicasts[0].writes[0], "b 6");
    EXPECT_EQ(Fake().unicasts[0].writes[1 + ITEM_BULLETS], "s 32767");
    Run(ent, {"inven"});
    EXPECT_EQ(ent->client->show_inventory, 0);
}

TEST_F(CommandTest, KillWaitsFiveSecondsAfterARespawn) {
    Edict* ent = Start({{"maxclients", "1"}});
    // The limit includes its end: 4.9 seconds after a respawn the command does nothing, at 5.0 it
    // kills.
    ent->client->respawn_time = level.time - 4.9f;
    Run(ent, {"kill"});
    EXPECT_GT(ent->health, 0);
    ent->client->respawn_time = level.time - 5.0f;
    Run(ent, {"kill"});
    EXPECT_LE(ent->health, 0);
}

// Props with option set are taken out of play by showprops, which makes them SOLID_NOT and not
// sent, and hideprops undoes it from solid_before_hide. The two props have different solidities,
// so restoring one fixed value to both would fail.
TEST_F(CommandTest, ShowpropsThenHidepropsRestoresEachPropsSolidity) {
    Edict* ent = Start({{"maxclients", "1"}});
    Edict* a = ED_Alloc();
    a->server_flags |= SERVER_FLAG_PROP;
    a->option = 1;
    a->solid = SOLID_BBOX;
    a->solid_before_hide = SOLID_BBOX;
    Edict* b = ED_Alloc();
    b->server_flags |= SERVER_FLAG_PROP;
    b->option = 1;
    b->solid = SOLID_TRIGGER;
    b->solid_before_hide = SOLID_TRIGGER;
    // A prop whose option is not set: showprops must leave it solid, and hideprops must not mark
    // it as not sent.
    Edict* untouched = ED_Alloc();
    untouched->server_flags |= SERVER_FLAG_PROP;
    untouched->solid = SOLID_BBOX;
    Run(ent, {"showprops"});
    EXPECT_EQ(a->solid, SOLID_NOT);
    EXPECT_TRUE(a->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_EQ(b->solid, SOLID_NOT);
    EXPECT_EQ(untouched->solid, SOLID_BBOX);
    Run(ent, {"hideprops"});
    EXPECT_EQ(a->solid, SOLID_BBOX);
    EXPECT_EQ(b->solid, SOLID_TRIGGER);
    EXPECT_FALSE(a->server_flags & SERVER_FLAG_NOT_SENT);
    EXPECT_FALSE(untouched->server_flags & SERVER_FLAG_NOT_SENT);
}

// A team is found by the first letters of its name in either case, so "ZAV" and "zav" both mean
// Zavodoz, team 1. "join" does the same work as "team", and joining one's own team is answered
// with a message. An argument of 200 letters is cut to 63 before it is repeated to the player.
TEST_F(CommandTest, TeamNamesArePrefixesAndTheArgumentIsBounded) {
    Edict* ent = Start({{"maxclients", "4"}, {"deathmatch", "1"}, {"teamplay", "1"}});
    EXPECT_EQ(Run(ent, {"team", "ZAV"}), "");
    EXPECT_EQ(ent->client->pers.team, 1);
    EXPECT_EQ(Run(ent, {"join", "zav"}), "Already a member of Zavodoz\n");
    const std::string longer(200, 'q');
    EXPECT_EQ(Run(ent, {"team", longer}), "Un-matched team: " + std::string(63, 'q') + "\n");
}

TEST_F(CommandTest, BurnSaveReportsAFailedOpen) {
    // The folder does not exist, so the open must fail. Deathmatch stays off because burn_save is
    // refused there before it gets as far as the file.
    Edict* ent = Start({{"maxclients", "1"}, {"basedir", "/nonexistent/folder"}});
    const std::string told = Run(ent, {"burn_save"});
    // Only the start of the message is compared; the file name after the folder is not part of
    // this test.
    EXPECT_EQ(told.rfind("Couldn't open /nonexistent/folder/", 0), 0u) << told;
}

TEST_F(CommandTest, HolsterPutsAwayAndBringsBack) {
    Edict* ent = Start({{"maxclients", "1"}});
    GameClient* c = ent->client;
    c->pers.holsteredweapon = nullptr;
    c->pers.weapon = Item_ByIndex(ITEM_PIPE);
    Run(ent, {"holster"});
    EXPECT_EQ(c->pers.holsteredweapon, Item_ByIndex(ITEM_PIPE));
    EXPECT_EQ(c->weapon_state, 2);
    // No frames run here to finish putting the weapon away, so the test clears the view model
    // itself before asking for the weapon back.
    c->ps.weapon_model = 0;
    Run(ent, {"holster"});
    EXPECT_EQ(c->pers.holsteredweapon, nullptr);

    // A level without weapons holsters the weapon in hand and gives it back.
    c->pers.weapon = Item_ByIndex(ITEM_PIPE);
    c->ps.weapon_model = 5;
    // The level flag alone changes nothing until Player_ApplyHolster is called. With the flag set
    // it moves the pipe to holsteredweapon and clears the model, and the player's own holster
    // command is refused; with the flag cleared a second call undoes it.
    level.weapons_holstered = 1;
    Player_ApplyHolster(ent);
    EXPECT_EQ(c->pers.holsteredweapon, Item_ByIndex(ITEM_PIPE));
    EXPECT_EQ(c->ps.weapon_model, 0);
    EXPECT_EQ(Run(ent, {"holster"}), "no weapons on this level\n");
    level.weapons_holstered = 0;
    Player_ApplyHolster(ent);
    EXPECT_EQ(c->pers.holsteredweapon, nullptr);
}

TEST_F(CommandTest, SpawnMakesAnyClassnameAheadOfThePlayer) {
    Edict* ent = Start({{"maxclients", "1"}});
    // Yaw 90 faces along +y, so the 64 units ahead show up in y and x hardly changes. The new
    // entity is also raised by 16. The comparisons allow 0.01 because the sine and cosine are not
    // exact in floats.
    ent->s.angles = {0.0f, 90.0f, 0.0f};
    const Vector3 origin = ent->s.origin;
    Run(ent, {"spawn", "info_notnull"});
    Edict* made = FindClass("info_notnull");
    ASSERT_NE(made, nullptr);
    EXPECT_NEAR(made->s.origin[0], origin[0], 0.01);
    EXPECT_NEAR(made->s.origin[1], origin[1] + 64.0f, 0.01);
    EXPECT_NEAR(made->s.origin[2], origin[2] + 16.0f, 0.01);
    Run(ent, {"spawn", "worldspawn"});   // allowed in single player; nothing breaks
    // A classname that is not in the spawn table must leave the player as he was.
    Run(ent, {"spawn", "no_such_thing"});
    EXPECT_TRUE(ent->in_use);
}

TEST_F(CommandTest, ASpawnedCharacterJoinsTheCharacterTableUntilItIsFull) {
    Edict* ent = Start({{"maxclients", "1"}, {"developer", "1"}});
    Run(ent, {"spawn", "cast_thug"});
    Edict* thug = FindClass("cast_thug");
    ASSERT_NE(thug, nullptr);
    // Slot 0 belongs to the player, so a spawned character gets 1 or higher.
    const int slot = AI_SlotOf(thug);
    EXPECT_GE(slot, 1) << "in the table as a map character is";
    EXPECT_EQ(level.characters[slot], thug);
    // It notices the player who made it, as the talk keys and sightings need.
    AI_RecordSighting(thug, ent, 64.0f);
    EXPECT_NE(AI_GetSighting(thug, ent), nullptr);

    // Filled up to the last slot: the next one is refused with the table's
    // message, and those already in it stay.
    while (level.num_characters < MAX_CHARACTERS) {
        // The loop ends only because each spawn adds one to num_characters. Should spawning stop
        // registering characters, the test would hang here and not fail.
        Run(ent, {"spawn", "cast_thug"});
    }
    const int before = CountClass("cast_thug");
    // The refusal goes to the developer prints and not to the player, so Run's return value would
    // not show it.
    Fake().dev_prints.clear();
    Run(ent, {"spawn", "cast_thug"});
    bool refused = false;
    for (const std::string& line : Fake().dev_prints) {
        refused = refused || line.find("MAX_CHARACTERS exceeded, new character rejected.") != std::string::npos;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(CountClass("cast_thug"), before) << "the refused one is not left standing outside the table";
    EXPECT_EQ(AI_SlotOf(thug), slot);
    EXPECT_TRUE(thug->in_use);
    EXPECT_TRUE(ent->in_use);
}

// A spawn loop fills the entity table or the engine's model table: each
// spawn past the room left is refused with one line, and the level (which
// a full table would end for everybody) goes on.
struct SpawnLoopCase {
    const char* what;
    bool every_class;         // each class of the table in turn, else info_notnull
    // Has to be more than the table can take, or the test fails for never having seen a refusal.
    int loops;
    // The part of the message after the classname, without the newline; the test builds the whole
    // line from both.
    const char* refusal;
};

// GoogleTest finds this by the type of its argument and uses it to name the case in failure
// messages, where it would otherwise dump the bytes of the struct. It must stay in the same
// namespace as SpawnLoopCase.
void PrintTo(const SpawnLoopCase& c, std::ostream* out) { *out << c.what; }

class SpawnLoopTest : public CommandTest, public ::testing::WithParamInterface<SpawnLoopCase> {};

TEST_P(SpawnLoopTest, IsRefusedWithOneLineAndTheLevelGoesOn) {
    const SpawnLoopCase& c = GetParam();
    Edict* ent = Start({{"maxclients", "1"}, {"developer", "1"}});
    Fake().table_limits = true;
    std::vector<std::string> classes;
    for (const SpawnEntry& entry : Spawn_Table()) {
        const std::string name(entry.name);
        // The command passes on nothing but a classname, so classes that need a brush model are
        // left out, and so is worldspawn.
        if (c.every_class && !Spawn_NeedsBrushModel(name.c_str()) && name != "worldspawn") classes.push_back(name);
    }
    if (!c.every_class) classes.push_back("info_notnull");
    int refused = 0;
    for (int i = 0; i < c.loops; ++i) {
        // Goes round the list: with a single class the index is always 0, with n classes round n
        // starts again at the first.
        const std::string& name = classes[static_cast<size_t>(i) % classes.size()];
        const int before = g_exports.num_edicts;
        std::string told;
        // told is declared outside because the macro runs the assignment in a block of its own. An
        // exception fails the test and names the class and the number of spawns made before it.
        ASSERT_NO_THROW(told = Run(ent, {"spawn", name})) << "spawn " << name << " after " << i;
        if (told.find(c.refusal) != std::string::npos) {
            // One line, and nothing made.
            EXPECT_EQ(told, name + c.refusal + "\n");
            EXPECT_EQ(g_exports.num_edicts, before);
            ++refused;
        }
    }
    // Without this the test would pass unnoticed if the loop were too short to fill the table, as
    // the checks above run only on a refusal.
    EXPECT_GT(refused, 0) << c.what << " never filled up";
    EXPECT_TRUE(ent->in_use);
    // One more frame with the table still full: refusing the spawns is not enough if the level
    // cannot run on afterwards.
    EXPECT_NO_THROW(exports->run_frame());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SpawnLoopTest,
    ::testing::Values(SpawnLoopCase{"the entity table", false, 2100, " not spawned: the entity table is full"},
                      SpawnLoopCase{"the model table", true, 1500,
                                    " not spawned: the model, sound or picture table is full"}),
    [](const ::testing::TestParamInfo<SpawnLoopCase>& param) {
        // GoogleTest allows only letters, digits and underscores in these names, so the
        // descriptions with their spaces cannot be used.
        return std::string(param.param.every_class ? "EveryClass" : "OneClass");
    });

TEST_F(CommandTest, ExtraCrispySetsEveryCharacterOnFireInSinglePlayerOnly) {
    Edict* ent = Start({{"maxclients", "1"}});
    Edict* guy = ED_Alloc();
    guy->server_flags |= SERVER_FLAG_CHARACTER;
    guy->health = 100;
    // Two bits are set so the test can tell clearing 0x400 from clearing the whole field; 0x1 must
    // survive.
    guy->s.render_flags = 0x400 | 0x1;
    // Leaves a mark in count, which shows that the character's own callback was run.
    guy->catch_fire = [](Edict* self, Edict*) { self->count = 7; };
    Run(ent, {"extracrispy"});
    EXPECT_EQ(guy->onfire_frames, 100);
    EXPECT_EQ(guy->onfireent, guy);
    EXPECT_EQ(guy->count, 7);
    EXPECT_EQ(guy->s.render_flags, 0x1);
    EXPECT_FLOAT_EQ(guy->pain_debounce_until, level.time + 5.0f);
    EXPECT_EQ(ent->onfire_frames, 0);   // not the player

    // This restarts the game, so ent and guy belong to the level before and must not be used from
    // here on.
    Edict* dm = Start({{"maxclients", "2"}, {"deathmatch", "1"}});
    Edict* other = ED_Alloc();
    other->server_flags |= SERVER_FLAG_CHARACTER;
    EXPECT_EQ(Run(dm, {"extracrispy"}), "");
    EXPECT_EQ(other->onfire_frames, 0);
}

TEST_F(CommandTest, AnAttackOrderPointsTheFollowersAtACharacter) {
    Edict* ent = Start({{"maxclients", "1"}});
    Edict* enemy = ED_Alloc();
    enemy->server_flags |= SERVER_FLAG_CHARACTER;
    enemy->health = 50;
    enemy->cast_group = 3;
    // Only a trace with mask 0x6000003 meets the enemy, halfway along. Any other trace runs its
    // full length and hits nothing, so the order can only come from the trace that looks for
    // characters.
    Fake().trace = [enemy](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict*, int mask) {
        TraceResult tr{};
        tr.fraction = mask == 0x6000003 ? 0.5f : 1.0f;
        tr.end = end;
        tr.entity = mask == 0x6000003 ? enemy : nullptr;
        return tr;
    };
    Run(ent, {"+activate"});
    EXPECT_EQ(ent->moveout_ent, nullptr);   // no order given
    // The order needs a hired follower and this bit; the same key press before they were set gave
    // no order.
    ent->aiflags |= 0x20;
    ent->client->pers.hired = 1;
    // Of the followers, the first living one sent out answers.
    Edict* resting = ED_Alloc();
    // Made before the other follower and equally alive, but without bit 0x20. A search that took
    // the first living follower would wrongly choose this one.
    resting->leader = ent;
    resting->health = 50;
    Edict* sent = ED_Alloc();
    sent->leader = ent;
    sent->health = 50;
    sent->aiflags = 0x20;
    // Moves level.time on from the start, so the time stamped on the follower who answers differs
    // from the 0 left on the other.
    RunFrames(3);
    Fake().dev_prints.clear();
    Run(ent, {"+activate"});
    EXPECT_EQ(ent->moveout_ent, enemy);
    EXPECT_EQ(sent->last_talk_time, level.time);
    EXPECT_EQ(resting->last_talk_time, 0.0f);
    ASSERT_NE(sent->last_voice_line, nullptr);
    // The line is picked from a table, so the test accepts a pointer to one of the first five
    // entries and does not ask for a particular one.
    EXPECT_GE(sent->last_voice_line, &VOICE_FOLLOWER_ATTACK[0]);
    EXPECT_LT(sent->last_voice_line, &VOICE_FOLLOWER_ATTACK[5]);
}

// ---------------------------------------------------------------------------
// The activate key and the key items.

class KeyDoorTest : public CommandTest {
protected:
    // A closed door 40 units from the origin that the activate key can work. Its use function only
    // counts, so count tells how often the door was opened. It is linked last, as linking places
    // it by the origin and bounds set before.
    Edict* Door(int key) {
        Edict* door = ED_Alloc();
        door->classname = "func_door";
        door->activate_flags = 1;
        door->key = key;
        door->s.origin = {40.0f, 0.0f, 0.0f};
        door->mins = {-8, -8, -8};
        door->maxs = {8, 8, 8};
        door->solid = SOLID_BBOX;
        door->use = [](Edict* self, Edict*, Edict*) { self->count++; };
        g_engine.link_entity(door);
        return door;
    }

    // Makes the target the only thing that traces and box searches can find, whichever way the
    // player faces. A later call replaces both, so an earlier door is then out of reach.
    void LookAt(Edict* ent, Edict* target) {
        Fake().trace = [target](const Vector3&, const Vector3*, const Vector3*, const Vector3& end, Edict*, int) {
            TraceResult tr{};
            tr.fraction = 0.5f;
            tr.end = end;
            tr.entity = target;
            return tr;
        };
        Fake().entities_in_box = [target](const Vector3&, const Vector3&, Edict** list, int max, int) {
            // The caller's list may have no room; nothing is written to it then.
            if (max < 1) {
                return 0;
            }
            list[0] = target;
            return 1;
        };
        (void)ent;
    }
};

// Key 8 is the Ticket. Opening the door uses the ticket up, 1 to 0, and sets the door's key to 0,
// so the next press opens it with no ticket in hand. The door's count goes 0, 1, 2.
TEST_F(KeyDoorTest, TheTicketDoorOpensOnceAndKeepsOpening) {
    Edict* ent = Start({{"maxclients", "1"}});
    Edict* door = Door(8);
    LookAt(ent, door);
    ItemDef* ticket = Item_FindByName("Ticket");
    ASSERT_NE(ticket, nullptr);
    Run(ent, {"+activate"});
    EXPECT_EQ(door->count, 0);   // no ticket: locked
    ent->client->pers.inventory[Item_Index(ticket)] = 1;
    Run(ent, {"+activate"});
    EXPECT_EQ(door->count, 1);
    EXPECT_EQ(ent->client->pers.inventory[Item_Index(ticket)], 0);
    EXPECT_EQ(door->key, 0);
    Run(ent, {"+activate"});
    EXPECT_EQ(door->count, 2);
}

TEST_F(KeyDoorTest, KeyTenMatchesItsItemIgnoringCaseAndNegativeKeysNeverOpen) {
    Edict* ent = Start({{"maxclients", "1"}});
    Edict* door = Door(10);
    LookAt(ent, door);
    ItemDef* key10 = Item_FindByName("key10");
    ASSERT_NE(key10, nullptr);
    ent->client->pers.inventory[Item_Index(key10)] = 1;
    Run(ent, {"+activate"});
    EXPECT_EQ(door->count, 1);
    // Unlike the Ticket, this item is still there after the door has opened.
    EXPECT_EQ(ent->client->pers.inventory[Item_Index(key10)], 1);

    // The key10 item is still held, so neither the negative key nor key 11 may be satisfied by it.
    Edict* locked = Door(-5);
    LookAt(ent, locked);
    Run(ent, {"+activate"});
    EXPECT_EQ(locked->count, 0);
    Edict* episode = Door(11);
    LookAt(ent, episode);
    Run(ent, {"+activate"});
    EXPECT_EQ(episode->count, 0);
}

}  // namespace
