// The HUD as the game sends it: golden scoreboards, the layout bound, the
// journal screen, and the status values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/services/character_services.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"

namespace {

// The boards are tested in two ways: some tests call the builder directly and compare the layout
// text, others issue a command and read the recorded unicast. The status tests call Hud_SetStats
// by hand, so the values do not depend on when a server frame would refresh them.
class HudTest : public GameTest {
protected:
    void Start(const CvarList& vars) {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 0"}}) +
              EntityBlock("info_player_deathmatch", {{"origin", "500 0 0"}}));
    }

    // The version goes into the "ver" key and decides which board format the client gets: the
    // tests use 100 for an old client and 120 for a new one. The info is copied into a local array
    // of the full userinfo size, so the connect call gets a buffer it could write to.
    Edict* Join(int slot, const std::string& name, int version = 120) {
        const std::string info = "\\name\\" + name + "\\skin\\male_thug/001 002 003\\ver\\" + std::to_string(version);
        char buffer[MAX_INFO_STRING];
        std::snprintf(buffer, sizeof(buffer), "%s", info.c_str());
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), buffer), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // Nine players p0..p8 whose score is their number.
    void NinePlayers(int viewer_version) {
        // Only slot 7, which is entity 8 and player p7, takes the version under test. The boards
        // are built for that viewer, so the other players' versions must not influence the format.
        for (int i = 0; i < 9; ++i) {
            Join(i, std::string("p") + std::to_string(i), i == 7 ? viewer_version : 120);
            Ent(i + 1)->client->resp.score = i;
        }
    }

    std::string DeathmatchBoard(Edict* viewer, Edict* killer) {
        LayoutText text;
        Hud_BuildDeathmatchScoreboard(viewer, killer, text);
        // The builder keeps the length next to the text, and later appends rely on it, so the two
        // must agree.
        EXPECT_EQ(text.length, static_cast<int>(std::strlen(text.text)));
        return text.text;
    }
};

TEST_F(HudTest, NinePlayersOnAnOldClientShowSevenRowsAndTheTotal) {
    Start({{"deathmatch", "1"}, {"maxclients", "16"}});
    NinePlayers(100);
    // Rows start at y -60 and are 16 units apart. After seven rows, at y 52, the old format shows
    // the total instead, so p1 and p0 are missing. Names are padded on the left to 16 characters.
    // The colour code depends on the row: 990 for the viewer p7, 960 for the killer p5 passed as
    // entity 6, and 999 for the rest.
    EXPECT_EQ(DeathmatchBoard(Ent(8), Ent(6)),
              "leader 8 xr -370 yv -88 dmstr 442 \"            NAME   ping  time   hits\" "
              "yv -60 dmstr 999 \"              p8      0     0      8\" "
              "yv -44 dmstr 990 \"              p7      0     0      7\" "
              "yv -28 dmstr 999 \"              p6      0     0      6\" "
              "yv -12 dmstr 960 \"              p5      0     0      5\" "
              "yv 4 dmstr 999 \"              p4      0     0      4\" "
              "yv 20 dmstr 999 \"              p3      0     0      3\" "
              "yv 36 dmstr 999 \"              p2      0     0      2\" "
              "yv 52 dmstr 999 \" ( 9 total players )\" ");
}

TEST_F(HudTest, NinePlayersOnANewClientShowEveryRow) {
    Start({{"deathmatch", "1"}, {"maxclients", "16"}});
    NinePlayers(120);
    // A new client gets a short "ds" token with the colour, the client slot, ping, time and hits,
    // and no name. The rows are small enough for all nine to fit, the last at -60 + 8 * 16 = 68.
    EXPECT_EQ(DeathmatchBoard(Ent(8), Ent(6)),
              "leader 8 xr -370 yv -88 dmstr 442 \"NAME         ping time  hits\" "
              "yv -60 ds 999 8 0 0 8 yv -44 ds 990 7 0 0 7 yv -28 ds 999 6 0 0 6 yv -12 ds 960 5 0 0 5 "
              "yv 4 ds 999 4 0 0 4 yv 20 ds 999 3 0 0 3 yv 36 ds 999 2 0 0 2 yv 52 ds 999 1 0 0 1 "
              "yv 68 ds 999 0 0 0 0 ");
}

TEST_F(HudTest, RealmodeSortsByScoreLessDeathsAndTiesKeepEntityOrder) {
    Start({{"deathmatch", "1"}, {"maxclients", "16"}, {"dm_realmode", "1"}});
    NinePlayers(120);
    Ent(9)->client->resp.deposited = 3;   // p8: 8 - 3 = 5, level with p5
    // p7 now leads, and p8 falls to fourth place. It is level with p5 at 5 points, and p5 comes
    // first because its entity number is lower. The last two numbers of a row are the hits and the
    // reduced score, so p8 shows 8 and 5.
    EXPECT_EQ(DeathmatchBoard(Ent(8), Ent(6)),
              "leader 7 xr -370 yv -88 dmstr 442 \"NAME         ping hits score\" "
              "yv -60 ds 990 7 0 7 7 yv -44 ds 999 6 0 6 6 yv -28 ds 960 5 0 5 5 yv -12 ds 999 8 0 8 5 "
              "yv 4 ds 999 4 0 4 4 yv 20 ds 999 3 0 3 3 yv 36 ds 999 2 0 2 2 yv 52 ds 999 1 0 1 1 "
              "yv 68 ds 999 0 0 0 0 ");
}

TEST_F(HudTest, OldRealmodeTitleAndMinutesPlayed) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann", 100);
    // At ten frames a second 1250 frames are 125 s, which the board shows as 2 whole minutes.
    a->client->resp.enterframe = level.framenum - 1250;   // 2 minutes and a bit
    a->client->ping = 55;
    // With no killer given, no row can take the killer's colour. The only row belongs to the
    // viewer, hence 990.
    EXPECT_EQ(DeathmatchBoard(a, nullptr),
              "leader 0 xr -370 yv -88 dmstr 442 \"            NAME   ping  time   hits\" "
              "yv -60 dmstr 990 \"             ann     55     2      0\" ");
}

TEST_F(HudTest, NamesWithQuotesAreCutBeforeTheirQuote) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    // An old client is used because its board carries the names as quoted text; the new format
    // sends only slot numbers.
    Edict* a = Join(0, "ab", 100);
    // The name is written straight into the client's record, so what is tested is the board's own
    // handling of the quote and not any filtering at connect time. Without the cut, the rest of
    // the name would be read as layout commands.
    Str_Copy(a->client->pers.netname, "ab\"xm 0 yv", sizeof(a->client->pers.netname));
    const std::string board = DeathmatchBoard(a, nullptr);
    EXPECT_NE(board.find("\"              ab      0"), std::string::npos) << board;
    EXPECT_EQ(board.find("xm 0"), std::string::npos) << board;
}

TEST_F(HudTest, AFullTeamMatchStaysWithinTheLayoutBound) {
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "64"}});
    // Slots alternate between the teams and also between the client versions, so team 1 has old
    // clients and team 2 new ones. Long names, four-digit scores and three-digit pings make the
    // rows as wide as they are likely to get.
    for (int i = 0; i < 64; ++i) {
        Edict* e = Join(i, std::string("player_name_") + std::to_string(i), i % 2 ? 120 : 100);
        e->client->pers.team = 1 + i % 2;
        e->client->resp.score = 1000 + i;
        e->client->ping = 999;
    }
    // Entity 1 is an old client and entity 2 a new one, so the four passes cover both formats,
    // each as a team member and as a chasing spectator.
    for (int viewer : {1, 2}) {
        for (int spectator : {0, 1}) {
            Edict* v = Ent(viewer);
            const int team = v->client->pers.team;
            if (spectator) {
                v->client->pers.team = 0;
                v->client->show_scores = 1;
                // Entity 5 is slot 4, which is why the board must name player_name_4.
                v->client->chase_target = Ent(5);
            }
            LayoutText text;
            Hud_BuildTeamScoreboard(v, Ent(3), text);
            const std::string board = text.text;
            // Strictly below 1024, which leaves room for the terminating zero.
            EXPECT_LT(board.size(), 1024u);
            EXPECT_EQ(text.length, static_cast<int>(board.size()));
            // Whole tokens only: the text ends after a complete piece.
            EXPECT_EQ(board.back(), ' ');
            EXPECT_NE(board.find("tscore 1"), std::string::npos);
            if (spectator) {
                EXPECT_NE(board.find("Chasing player_name_4"), std::string::npos) << board;
                EXPECT_NE(board.find("\"You are a spectator!\""), std::string::npos);
                // The hint on how to start chasing must be gone once the spectator follows
                // somebody.
                EXPECT_EQ(board.find("[hit ACTIVATE to chase]"), std::string::npos);
            }
            // Puts the viewer back into his team. Otherwise the next passes would build their
            // boards from a team that is one member short.
            v->client->pers.team = team;
            v->client->show_scores = 0;
            v->client->chase_target = nullptr;
        }
    }
}

TEST_F(HudTest, TeamRowsAndTheHiddenMembersLine) {
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "16"}});
    for (int i = 0; i < 8; ++i) {
        Edict* e = Join(i, std::string("m") + std::to_string(i), 100);
        e->client->pers.team = 1;
        e->client->resp.score = i;
    }
    LayoutText text;
    Hud_BuildTeamScoreboard(Ent(1), nullptr, text);
    const std::string board = text.text;
    // Opens with the team's header and column titles, followed at y -14 by the best player. m7 has
    // a ping of 0, 7 hits and nothing deposited.
    EXPECT_NE(board.find("xm -300 yv -60 tscore 1 xm -210 dmstr 677 \"Zavodoz\" teampic 1 "
                         "yv -30 dmstr 663 \"NAME         ping hits depst\" "
                         "yv -14 dmstr 999 \"m7              0    7     0 \" "),
              std::string::npos)
        << board;
    EXPECT_NE(board.find("dmstr 999 \"m3 "), std::string::npos) << board;   // five rows of an old member: m7..m3
    EXPECT_EQ(board.find("\"m2 "), std::string::npos) << board;
    // Five rows from y -14 in steps of 16 end at 50, so the line with the full member count
    // follows at 66. It counts all eight members, not only the three left out.
    EXPECT_NE(board.find("yv 66 dmstr 777 \"(8 players)\" "), std::string::npos) << board;
}

TEST_F(HudTest, SpectatorMenuListsTheTeamsCentred) {
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann", 120);
    // Team 0 marks a spectator, and with show_scores at 1 and no chase target he gets the menu of
    // teams.
    a->client->pers.team = 0;
    a->client->show_scores = 1;
    LayoutText text;
    Hud_BuildTeamScoreboard(a, nullptr, text);
    const std::string board = text.text;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(board.rfind("xm -100 yv -90 dmstr 999 \"You are a spectator!\" ", 0), 0u) << board;
    EXPECT_NE(board.find("xm -150 yv 0 dmstr 999 \"1 - Zavodoz        (0 plyrs)\" "), std::string::npos) << board;
    EXPECT_NE(board.find("xm -115 yb -50 dmstr 773 \"[hit ACTIVATE to chase]\" "), std::string::npos) << board;
}

TEST_F(HudTest, ScoreTogglesAndIsSentUnreliably) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann");
    Fake().unicasts.clear();
    Hud_ScoreCommand(a);
    EXPECT_EQ(a->client->show_scores, 1);
    ASSERT_EQ(Fake().unicasts.size(), 1u);
    EXPECT_EQ(Fake().unicasts[0].ent, a);
    EXPECT_EQ(Fake().unicasts[0].reliable, 0);
    // The message has two writes: the byte that gives its type, and the layout text.
    ASSERT_EQ(Fake().unicasts[0].writes.size(), 2u);
    EXPECT_EQ(Fake().unicasts[0].writes[0], "b 5");
    Hud_SetStats(a);
    // Only the one bit is compared, since the layouts value can hold other bits as well.
    EXPECT_EQ(a->client->ps.stats[STAT_LAYOUTS] & LAYOUT_SHOW, LAYOUT_SHOW);
    Hud_ScoreCommand(a);
    EXPECT_EQ(a->client->show_scores, 0);
}

TEST_F(HudTest, ScoreDoesNothingInSinglePlayer) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    // The open inventory shows that the command still has an effect in single player: it closes
    // the other screen and then stops before it opens the scores.
    a->client->show_inventory = 1;
    Hud_ScoreCommand(a);
    EXPECT_EQ(a->client->show_scores, 0);
    EXPECT_EQ(a->client->show_inventory, 0);
}

TEST_F(HudTest, TheJournalFitsTheLayoutAndItsQuotesCannotEndTheText) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    // Both messages are filled with 511 characters and a final zero, which makes them as long as
    // the test can, so the journal has to deal with more text than fits.
    std::memset(game.helpmessage1, 'T', 511);
    game.helpmessage1[511] = 0;
    std::memset(game.helpmessage2, 'B', 511);
    game.helpmessage2[100] = '"';   // the rest would become layout tokens
    game.helpmessage2[511] = 0;
    // A non-zero flash value is set first, so the zero checked below proves that opening the
    // journal stops the flashing.
    a->client->ps.stats[STAT_HELP_FLASH] = 255;
    Fake().unicasts.clear();
    Hud_HelpCommand(a, 0);
    EXPECT_EQ(a->client->show_help, 1);
    EXPECT_EQ(a->client->ps.stats[STAT_HELP_FLASH], 0);
    ASSERT_EQ(Fake().unicasts.size(), 1u);
    EXPECT_EQ(Fake().unicasts[0].reliable, 1);
    ASSERT_EQ(Fake().unicasts[0].writes.size(), 2u);
    const std::string text = Fake().unicasts[0].writes[1].substr(2);   // "t <text>"
    EXPECT_LT(text.size(), 1024u);
    // The title is kept whole, and the body ends before the quote at index 100. The result is 9 +
    // 511 + 4 + 100 + 2 = 626 characters, so here it is the quote that shortens the body and not
    // the bound.
    EXPECT_EQ(text, "picnote \"" + std::string(511, 'T') + "\"  \"" + std::string(100, 'B') + "\" ");

    // Long texts without quotes: the body gives way.
    std::memset(game.helpmessage2, 'B', 511);
    Fake().unicasts.clear();
    Hud_JournalScreen(a, 1);
    ASSERT_EQ(Fake().unicasts.size(), 1u);
    const std::string full = Fake().unicasts[0].writes[1].substr(2);
    // The second fill has overwritten the quote at index 100. The fixed parts take 15 characters
    // and the title 511, which leaves 497 of the body's 511 within the limit of 1023. The text is
    // shortened inside the body, so the closing quote and the space survive and the layout stays
    // well formed.
    EXPECT_EQ(full.size(), 1023u);
    EXPECT_EQ(full.substr(full.size() - 3), "B\" ");

    // A second "help" with nothing new closes the journal.
    Hud_HelpCommand(a, 0);
    EXPECT_EQ(a->client->show_help, 0);
}

TEST_F(HudTest, HelpIsScoreInDeathmatch) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann");
    // The same command as in single player, but in deathmatch it ends up in the score toggle and
    // leaves the journal flag alone.
    Hud_HelpCommand(a, 0);
    EXPECT_EQ(a->client->show_scores, 1);
    EXPECT_EQ(a->client->show_help, 0);
}

// ---------------------------------------------------------------------------
// Status values.

TEST_F(HudTest, ArmourShowsTheHeavyPieceAboveTheNormalOne) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    a->client->pers.inventory[ITEM_HELMET] = 50;
    a->client->pers.inventory[ITEM_HELMET_HEAVY] = 20;
    a->client->pers.inventory[ITEM_JACKET] = 30;
    a->client->pers.inventory[ITEM_LEGS_HEAVY] = 100;
    Hud_SetStats(a);
    // A heavy piece is shown as 1024 plus its value: 1024 + 20 = 1044, and for the legs 1024 + 100
    // = 1124. The heavy helmet wins although the normal one has more left, 50 against 20. The
    // jacket has no heavy counterpart here and shows its plain 30.
    EXPECT_EQ(a->client->ps.stats[STAT_ARMOUR_HEAD], 1044);
    EXPECT_EQ(a->client->ps.stats[STAT_ARMOUR_BODY], 30);
    EXPECT_EQ(a->client->ps.stats[STAT_ARMOUR_LEGS], 1124);
}

TEST_F(HudTest, WeaponValuesAndTheFlamethrowerClip) {
    Start({{"deathmatch", "1"}, {"maxclients", "2"}});
    Edict* a = Join(0, "ann");
    Hud_SetStats(a);   // deathmatch start: the pistol drawn with 10 in the clip
    EXPECT_EQ(a->client->ps.stats[STAT_CLIP], 10);
    // The ammunition value is the reserve in the inventory, counted apart from the rounds in the
    // clip.
    EXPECT_EQ(a->client->ps.stats[STAT_AMMO], a->client->pers.inventory[ITEM_BULLETS]);
    EXPECT_NE(a->client->ps.stats[STAT_AMMO_ICON], 0);
    a->client->pers.weapon = Item_ByIndex(ITEM_FLAMETHROWER);
    // Status values are 16-bit signed numbers. Without the clamp, 70000 would wrap to an unrelated
    // value instead of showing the maximum of 32767.
    a->client->pers.inventory[ITEM_GAS] = 70000;   // clamped to 16 bits
    Hud_SetStats(a);
    // -1 tells the HUD that the weapon has no clip, which is different from an empty clip at 0.
    EXPECT_EQ(a->client->ps.stats[STAT_CLIP], -1);
    EXPECT_EQ(a->client->ps.stats[STAT_AMMO], 32767);
    // Holstered weapons hide the reserve and its icon, while the clip keeps the value -1.
    level.weapons_holstered = 1;
    Hud_SetStats(a);
    EXPECT_EQ(a->client->ps.stats[STAT_AMMO], 0);
    EXPECT_EQ(a->client->ps.stats[STAT_AMMO_ICON], 0);
    EXPECT_EQ(a->client->ps.stats[STAT_CLIP], -1);
}

TEST_F(HudTest, PickupDisplayFadesAndCashClears) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    GameClient* c = a->client;
    const ItemDef* cash = Item_FindByName("Cash");
    ASSERT_NE(cash, nullptr);
    // The name is sent as a configuration string index: the start of the item names plus the
    // item's position in the table.
    c->ps.stats[STAT_PICKUP_NAME] = static_cast<int16_t>(CONFIG_ITEM_NAMES + Item_Index(cash));
    c->ps.stats[STAT_PICKUP_IMAGE] = 7;
    c->ps.stats[STAT_CASH_PICKUP] = 30;
    // pickup_msg_time is the moment at which the display ends. With 5.5 s left it is fully opaque,
    // with 1 s left it is at 170, two thirds of 255, and after the end it is 0.
    c->pickup_msg_time = level.time + 5.5f;
    Hud_SetStats(a);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_ALPHA], 255);
    EXPECT_EQ(c->ps.stats[STAT_CASH_PICKUP], 30);
    c->pickup_msg_time = level.time + 1.0f;
    Hud_SetStats(a);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_ALPHA], 170);
    c->pickup_msg_time = level.time - 0.1f;
    Hud_SetStats(a);
    // Once the time is over, the alpha is not the only value to go: image, name and cash amount
    // are reset too, so an old amount cannot show up with the next pickup.
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_ALPHA], 0);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_IMAGE], 0);
    EXPECT_EQ(c->ps.stats[STAT_PICKUP_NAME], 0);
    EXPECT_EQ(c->ps.stats[STAT_CASH_PICKUP], 0);
}

TEST_F(HudTest, KeyItemBits) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    for (const char* name : {"Battery", "Ticket"}) {
        const ItemDef* item = Item_FindByName(name);
        ASSERT_NE(item, nullptr) << name;
        a->client->pers.inventory[Item_Index(item)] = 1;
    }
    Hud_SetStats(a);
    // Each of the two items sets a bit of its own, bit 0 and bit 9, and 0x001 + 0x200 gives 0x201.
    EXPECT_EQ(a->client->ps.stats[STAT_KEY_ITEMS], 0x201);
}

TEST_F(HudTest, AChasingSpectatorSeesTheTargetsHud) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann");
    Edict* b = Join(1, "bob");
    b->health = 77;
    b->client->resp.score = 5;
    b->client->resp.deposited = 2;
    // The target's values must be filled in first, because the spectator's HUD is copied from them
    // and not worked out from the target's inventory and health.
    Hud_SetStats(b);
    a->client->chase_target = b;
    Hud_SetStats(a);
    for (int i = 0; i < STAT_COUNT; ++i) {
        // Three values are not copied. The layouts value is the spectator's own, and so are the
        // frags and the deposits: he has none, while the target has 5 and 2.
        const int expected = i == STAT_LAYOUTS ? 1 : (i == STAT_FRAGS || i == STAT_DEPOSITED) ? 0 : b->client->ps.stats[i];
        EXPECT_EQ(a->client->ps.stats[i], expected) << "stat " << i;
    }
}

TEST_F(HudTest, TeamplayValuesComeFromTheTeamBanks) {
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, "ann");
    // Five seconds of play move the clock on, so that the deposit and theft times set below, one
    // and two seconds back, lie within the match.
    RunFrames(50);
    team_cash.bank[1] = 120;
    team_cash.bank[2] = 40;
    team_cash.last_deposit_time[1] = level.time - 1.0f;
    team_cash.last_theft_time[2] = level.time - 2.0f;
    a->client->pers.bagcash = 60;
    a->client->pers.cash = 12;
    Hud_SetStats(a);
    // In team play the follower values are used for the banks: the health pair holds the two
    // balances. The order pair holds the latest event, 1 for a recent deposit and 2 for a recent
    // theft. The talk hint carries the bag's cash, apart from the player's own cash of 12.
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER1_HEALTH], 120);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER2_HEALTH], 40);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER1_ORDER], 1);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER2_ORDER], 2);
    EXPECT_EQ(a->client->ps.stats[STAT_TALK_HINT], 60);
    EXPECT_EQ(a->client->ps.stats[STAT_CASH], 12);
}

TEST_F(HudTest, HiredFollowersShowHealthPercentAndOrders) {
    Start({{"maxclients", "1"}});
    Edict* a = Join(0, "ann");
    // Three are hired although the checks cover only two places on the HUD, so the third must not
    // push out either of the first two.
    Edict* followers[3];
    for (int i = 0; i < 3; ++i) {
        Edict* f = ED_Alloc();
        ASSERT_EQ(AI_RegisterCharacter(f), 1);
        f->leader = a;
        f->health = 30;
        f->health_max = 60;
        // The follower has to be registered and to have sighted the player before there is a
        // record to mark. The flag belongs to that record, so it describes this follower's
        // relation to this player.
        AI_RecordSighting(f, a, 10.0f);
        SightingRecord* record = AI_GetSighting(f, a);
        ASSERT_NE(record, nullptr);
        record->flags |= 0x800;
        followers[i] = f;
    }
    followers[0]->health_max = 0;   // no maximum: 0, not a division by it
    // Only the second follower has this bit. His order shows as 2, while the first one's stays at
    // 0.
    followers[1]->aiflags = 0x40000;
    Hud_SetStats(a);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER1_HEALTH], 0);
    // 30 of 60 health is 50 percent.
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER2_HEALTH], 50);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER1_ORDER], 0);
    EXPECT_EQ(a->client->ps.stats[STAT_FOLLOWER2_ORDER], 2);
}

}  // namespace
