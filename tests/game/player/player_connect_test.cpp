// A player's admission, user info, begin and leaving: the password, the
// bounds on every user-info value, skins by game mode and team, the player's
// configstring and the messages everybody sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shared/config_strings.h"
#include "game/services/player_services.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/world_services.h"
#include "support/game_fixture.h"

namespace {

// A complete user info that passes the checks. Version 120 is just high enough to be spared the
// notice about old versions.
constexpr const char* GOOD_INFO = "\\name\\Alice\\skin\\male_thug/001 002 003\\rate\\25000\\ver\\120";

class PlayerConnectTest : public GameTest {
protected:
    // Restarts and spawns the map but connects nobody. The two starts are 100 units apart, one for
    // each mode. The map name is a parameter because some maps change how a player begins.
    void Start(const CvarList& vars, const char* map = "testmap") {
        Restart(vars);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
                  EntityBlock("info_player_deathmatch", {{"origin", "100 0 24"}}),
              map);
    }

    // Connects slot `slot` with `info`; the buffer stays readable afterwards.
    int Connect(int slot, const std::string& info) {
        // Zeroing the array and copying at most one byte less than its size leaves a terminator at
        // the end, even when info is too long and gets cut.
        std::memset(buffer, 0, sizeof(buffer));
        std::memcpy(buffer, info.data(), std::min(info.size(), sizeof(buffer) - 1));
        // Entity 0 is the world, so slot n is entity n + 1.
        return exports->client_connect(Ent(slot + 1), buffer);
    }

    // Admission and then begin, the order a real client goes through; a refusal is reported as a
    // failure at this point.
    Edict* Join(int slot, const std::string& info) {
        EXPECT_EQ(Connect(slot, info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // Reads the user info the game stored for the slot, as opposed to buffer, which holds what was
    // handed back to the engine.
    std::string Kept(int slot, const char* key) { return Info_GetValue(game.clients[slot].pers.userinfo, key); }

    // A member and not a local, so that a test can look at what the game wrote back into it.
    char buffer[MAX_INFO_STRING];
};

// ---------------------------------------------------------------------------
// Admission.

struct PasswordCase {
    const char* server;
    const char* sent;   // nullptr: no password key
    int accepted;
};

class PasswordTest : public PlayerConnectTest, public ::testing::WithParamInterface<PasswordCase> {};

// The comparison is exact in both directions: a word that differs only in a capital is refused,
// and so is a client that sends no password to a server that has one.
TEST_P(PasswordTest, ExactComparisonAndBothEmptyIsEqual) {
    const PasswordCase& c = GetParam();
    Start({{"password", c.server}});
    std::string info = GOOD_INFO;
    if (c.sent) {
        info += std::string("\\password\\") + c.sent;
    }
    EXPECT_EQ(Connect(0, info), c.accepted);
    if (c.accepted) {
        // The password is not kept once it has been checked.
        EXPECT_EQ(std::string(buffer).find("password"), std::string::npos);
        // The password has to be gone from both copies: the buffer handed back to the engine and
        // the user info stored with the client.
        EXPECT_EQ(std::string(game.clients[0].pers.userinfo).find("password"), std::string::npos);
        EXPECT_EQ(game.clients[0].pers.connected, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, PasswordTest,
                         ::testing::Values(PasswordCase{"", nullptr, 1}, PasswordCase{"", "", 1},
                                           PasswordCase{"", "secret", 0}, PasswordCase{"secret", "secret", 1},
                                           PasswordCase{"secret", "Secret", 0}, PasswordCase{"secret", nullptr, 0}));

TEST_F(PlayerConnectTest, AnUnterminatedUserInfoIsRefused) {
    Start({});
    // Fills the array to its last byte, so there is no terminator. Connect cannot be used here
    // because it would add one. The game has to find this out within the array's size and not
    // search beyond it.
    std::memset(buffer, 'a', sizeof(buffer));
    EXPECT_EQ(exports->client_connect(Ent(1), buffer), 0);
}

// Outside deathmatch a player is one of the level's characters: with all 64
// places taken a newcomer is turned away and whoever is in stays as he was.
TEST_F(PlayerConnectTest, AFullCharacterTableRefusesANewPlayerAndKeepsTheOthers) {
    // Coop lets several players in while they still take places in the character table.
    Start({{"maxclients", "4"}, {"coop", "1"}});
    Edict* alice = Join(0, GOOD_INFO);
    Edict* bob = Join(1, "\\name\\Bob\\skin\\male_thug/001 002 003");
    ASSERT_GE(bob->character_index, 1);
    std::vector<Edict*> crowd;
    // Fills the places that the two players left over. The assertion also ends the loop if a
    // registration fails, which would otherwise leave it running for ever.
    while (level.num_characters < MAX_CHARACTERS) {
        Edict* e = ED_Alloc();
        e->classname = "cast_thug";
        ASSERT_EQ(AI_RegisterCharacter(e), 1);
        crowd.push_back(e);
    }
    // Noted now, to be compared after the refusal: turning Carl away must not move or change Bob.
    const int bob_slot = bob->character_index;
    const int bob_health = bob->health;

    // Cleared so that the message found below can only come from the refused connect.
    Fake().dev_prints.clear();
    EXPECT_EQ(Connect(2, "\\name\\Carl\\skin\\male_thug/001 002 003"), 0);
    EXPECT_TRUE(Fake().Printed("Carl refused: the level's character table is full\n"));
    // The refusal leaves nothing of Carl behind: no body in use, no connected mark and no name in
    // his slot, although the message could still name him.
    EXPECT_FALSE(Ent(3)->in_use);
    EXPECT_EQ(game.clients[2].pers.connected, 0);
    EXPECT_STREQ(game.clients[2].pers.netname, "");
    EXPECT_EQ(alice->character_index, 0);
    EXPECT_EQ(level.characters[0], alice);
    EXPECT_EQ(bob->character_index, bob_slot);
    EXPECT_EQ(level.characters[bob_slot], bob);
    EXPECT_TRUE(bob->in_use);
    EXPECT_EQ(bob->health, bob_health);
    EXPECT_STREQ(bob->client->pers.netname, "Bob");
    EXPECT_EQ(bob->client->pers.connected, 1);

    // A place freed lets him in.
    AI_ReleaseSlot(crowd.back());
    // The same user info that was refused is now accepted, so it was only the full table that kept
    // him out.
    EXPECT_EQ(Connect(2, "\\name\\Carl\\skin\\male_thug/001 002 003"), 1);
    EXPECT_GE(Ent(3)->character_index, 1);
}

// On map sr1 a lone player starts with 68 health; with room for two clients the same map gives the
// usual 100. The value is already set by the connect, before any begin.
TEST_F(PlayerConnectTest, OpeningMapsOfTheStoryStartHurtInSinglePlayerOnly) {
    Start({}, "sr1");
    Connect(0, GOOD_INFO);
    EXPECT_EQ(game.clients[0].pers.health, 68);
    Start({{"maxclients", "2"}}, "sr1");
    Connect(0, GOOD_INFO);
    EXPECT_EQ(game.clients[0].pers.health, 100);
    EXPECT_TRUE(Fake().Printed("Alice connected\n"));
}

// ---------------------------------------------------------------------------
// User info values.

struct InfoCase {
    // Text, as it is passed on as a cvar value.
    const char* deathmatch;
    const char* info;
    const char* name;
    // The skin as the game stores it, which may differ from the one sent.
    const char* skin;
    // As the rows show: 2 for a female model, 1 for a male one or a thug, and 0 where the model
    // name says neither.
    int gender;
    float fov;
    int hand;
    int version;
};

class UserinfoTest : public PlayerConnectTest, public ::testing::WithParamInterface<InfoCase> {};

// Uses slot 1, whose entity is number 2, so mixing up slots and entity numbers would read the
// wrong player.
TEST_P(UserinfoTest, ValuesAreBoundedAndSkinsFollowTheGameMode) {
    const InfoCase& c = GetParam();
    Start({{"deathmatch", c.deathmatch}, {"maxclients", "4"}});
    ASSERT_EQ(Connect(1, c.info), 1);
    const GameClient& client = game.clients[1];
    EXPECT_STREQ(client.pers.netname, c.name);
    EXPECT_EQ(Kept(1, "skin"), c.skin);
    EXPECT_EQ(Ent(2)->gender, c.gender);
    EXPECT_FLOAT_EQ(client.ps.fov, c.fov);
    EXPECT_EQ(client.pers.hand, c.hand);
    EXPECT_EQ(client.pers.version, c.version);
}

// Each row connects one player and compares everything derived from the user info. Numbers are
// brought into range and not refused: a field of view of 99999999999 becomes 160, hand 7 becomes 2
// and -3 becomes 0. Version -5 becomes 0, while a user info without a version counts as 100.
INSTANTIATE_TEST_SUITE_P(
    Values, UserinfoTest,
    ::testing::Values(
        // Single player: the skin is always the same, whatever is sent.
        InfoCase{"0", "\\name\\Bob\\skin\\female_chick/001 002 003", "Bob", "male_thug/018 016 010", 1, 90, 0, 100},
        // Deathmatch keeps the skin; gender from the model name.
        InfoCase{"1", "\\name\\Bob\\skin\\female_chick/001 002 003", "Bob", "female_chick/001 002 003", 2, 90, 0,
                 100},
        InfoCase{"1", "\\name\\Bob\\skin\\robot/001 002 003", "Bob", "robot/001 002 003", 0, 90, 0, 100},
        InfoCase{"1", "\\name\\Bob\\skin\\bigthug/001 002 003", "Bob", "bigthug/001 002 003", 1, 90, 0, 100},
        // A model name that would leave the players folder is replaced.
        InfoCase{"1", "\\name\\Bob\\skin\\..%2e/001 002 003", "Bob", "male_thug/018 016 010", 1, 90, 0, 100},
        // Names: at most 15 characters, no control characters.
        InfoCase{"1", "\\name\\ABCDEFGHIJKLMNOPQRST\\skin\\male_thug/001 002 003", "ABCDEFGHIJKLMNO",
                 "male_thug/001 002 003", 1, 90, 0, 100},
        InfoCase{"1", "\\name\\Ev\nil\x01\\skin\\male_thug/001 002 003", "Evil", "male_thug/001 002 003", 1, 90, 0,
                 100},
        // Field of view: below 1 is 90, above 160 is 160; hand within 0..2; version.
        InfoCase{"0", "\\name\\Bob\\skin\\male_thug/001 002 003\\fov\\0\\hand\\1\\ver\\121", "Bob",
                 "male_thug/018 016 010", 1, 90, 1, 121},
        InfoCase{"0", "\\name\\Bob\\skin\\male_thug/001 002 003\\fov\\99999999999\\hand\\7\\ver\\-5", "Bob",
                 "male_thug/018 016 010", 1, 160, 2, 0},
        InfoCase{"0", "\\name\\Bob\\skin\\male_thug/001 002 003\\fov\\110\\hand\\-3\\ver\\", "Bob",
                 "male_thug/018 016 010", 1, 110, 0, 100},
        // An invalid user info (skin without its description) is replaced whole.
        InfoCase{"1", "\\name\\Bob\\skin\\male_thug", "badinfo", "male_thug/009 019 017", 1, 90, 0, 100},
        InfoCase{"1", "\\name\\Bob\"\\skin\\male_thug/001 002 003", "badinfo", "male_thug/009 019 017", 1, 90, 0,
                 100}));

TEST_F(PlayerConnectTest, FixedFovFlagHoldsInDeathmatch) {
    // 32768 is bit 15 of dmflags. The 130 asked for below is within the allowed range, so only
    // this flag can bring it back to 90.
    Start({{"deathmatch", "1"}, {"dmflags", "32768"}});
    Connect(0, std::string(GOOD_INFO) + "\\fov\\130");
    EXPECT_FLOAT_EQ(game.clients[0].ps.fov, 90.0f);
}

TEST_F(PlayerConnectTest, ConfigstringNamesTheSkinAndNeverSpillsIntoTheNextRow) {
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Connect(2, "\\name\\Carl\\skin\\male_runt/001 002 003\\extras\\7\n");
    // The row is the name, a backslash, the skin, a space and the extras. The newline sent at the
    // end of the extras has been dropped.
    EXPECT_EQ(Fake().configstrings[CONFIG_PLAYERSKINS + 2], "Carl\\male_runt/001 002 003 7");

    const std::string long_model(40, 'm');
    const std::string extras(60, 'x');
    // Uncut, this row would be 15 + 1 + 40 + 1 + 11 + 1 + 60 = 129 characters. It must stop one
    // short of CONFIGSTRING_SIZE to leave room for the terminator, as the next player's row
    // follows it.
    Connect(1, "\\name\\ABCDEFGHIJKLMNO\\skin\\" + long_model + "/001 002 003\\extras\\" + extras);
    const std::string& row = Fake().configstrings[CONFIG_PLAYERSKINS + 1];
    EXPECT_EQ(row.size(), static_cast<size_t>(CONFIGSTRING_SIZE - 1));
    EXPECT_EQ(row.rfind("ABCDEFGHIJKLMNO\\" + long_model + "/", 0), 0u) << row;
}

TEST_F(PlayerConnectTest, HighRateIsCutToMaxrateWithOneDelayedNotice) {
    Start({{"maxrate", "8000"}});
    // Sent twice: readers see the first, so no copy may survive.
    const std::string info = "\\name\\Al\\skin\\male_thug/001 002 003\\rate\\90000\\rate\\95000";
    Connect(0, info);
    EXPECT_EQ(Kept(0, "rate"), "8000");
    // Both rates sent begin with 9 and nothing else in this user info contains that digit, so
    // finding none shows that both copies were removed.
    EXPECT_EQ(std::string(game.clients[0].pers.userinfo).find("9"), std::string::npos);
    // A client that keeps asking gets one notice, not an entity per request.
    for (int i = 0; i < 50; ++i) {
        // Written afresh in each round, because the call before has already replaced the rate in
        // the buffer with 8000.
        std::strcpy(buffer, info.c_str());
        exports->client_userinfo_changed(Ent(1), buffer);
        EXPECT_EQ(std::string(Info_GetValue(buffer, "rate")), "8000");
    }
    EXPECT_EQ(CountClass("rate_notice"), 1);
    // The notice is held back: after 19 frames nothing has been printed, after 41 it has been,
    // exactly once, and the entity that carried it is gone.
    RunFrames(19);
    EXPECT_TRUE(Fake().client_prints.empty());
    RunFrames(22);
    ASSERT_EQ(Fake().client_prints.size(), 1u);
    EXPECT_EQ(Fake().client_prints[0].second, "Server restricting rate to 8000\n");
    EXPECT_EQ(CountClass("rate_notice"), 0);
}

// ---------------------------------------------------------------------------
// Team skins.

struct TeamSkinCase {
    int team;
    const char* sent;
    // A null pointer means no known model matches; the test then checks only the head and not the
    // model or colours.
    const char* model;       // expected model
    const char* head;
    // Where a team has one acceptable result for the case, the same pair is given twice.
    const char* pairs[2];    // "BBB LLL" allowed for the model and team
};

class TeamSkinTest : public PlayerConnectTest, public ::testing::WithParamInterface<TeamSkinCase> {};

// The player connects first and is then put in a team by hand, so the skin under test comes from
// the later user info change and not from the connect.
TEST_P(TeamSkinTest, ModelAndColoursFollowTheTeamHeadStays) {
    const TeamSkinCase& c = GetParam();
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "2"}});
    Connect(0, GOOD_INFO);
    game.clients[0].pers.team = c.team;
    std::strcpy(buffer, (std::string("\\name\\T\\skin\\") + c.sent).c_str());
    exports->client_userinfo_changed(Ent(1), buffer);
    const std::string skin = Kept(0, "skin");
    const size_t slash = skin.find('/');
    ASSERT_NE(slash, std::string::npos) << skin;
    if (c.model) {
        EXPECT_EQ(skin.substr(0, slash), c.model);
    }
    // A skin reads "model/HHH BBB LLL". The head is the three digits after the slash, and the
    // colours start at slash + 5, past the head and its space.
    EXPECT_EQ(skin.substr(slash + 1, 3), c.head);
    const std::string colours = skin.substr(slash + 5);
    if (c.model) {
        EXPECT_TRUE(colours == c.pairs[0] || colours == c.pairs[1]) << skin;
    }
    // The result is written back for the engine.
    EXPECT_EQ(std::string(Info_GetValue(buffer, "skin")), skin);
}

// Colours that already suit the team are kept, as with "091 058"; others are replaced by one of
// the listed pairs, so "099 099" becomes "031 031" or "035 032". Model names are matched in either
// case by four letters: "femalex" gives female_chick, and "male_runty" gives male_thug although it
// looks closer to male_runt.
INSTANTIATE_TEST_SUITE_P(
    Teams, TeamSkinTest,
    ::testing::Values(TeamSkinCase{2, "male_thug/001 099 099", "male_thug", "001", {"031 031", "035 032"}},
                      TeamSkinCase{1, "male_thug/004 091 058", "male_thug", "004", {"091 058", "091 058"}},
                      TeamSkinCase{1, "FEMALE_CHICK/010 000 000", "female_chick", "010", {"057 056", "058 056"}},
                      TeamSkinCase{2, "femalex/003 030 031", "female_chick", "003", {"032 033", "031 031"}},
                      // The first four letters pick the first model that shares them.
                      TeamSkinCase{2, "male_runty/003 030 031", "male_thug", "003", {"031 031", "035 032"}},
                      TeamSkinCase{1, "zombie/005 000 000", nullptr, "005", {"", ""}}));

// ---------------------------------------------------------------------------
// Begin and leave.

TEST_F(PlayerConnectTest, DeathmatchBeginAnnouncesAndWarnsOldClients) {
    // Three clients with different versions: Alice sends 120, Bob 110, and Cy sends none. Only the
    // last two may get the notice, in the order they joined.
    Start({{"deathmatch", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, GOOD_INFO);
    Edict* b = Join(1, "\\name\\Bob\\skin\\male_thug/001 002 003\\ver\\110");
    Edict* c = Join(2, "\\name\\Cy\\skin\\male_thug/001 002 003");
    const std::vector<std::string> entered = {"Alice entered the game\n", "Bob entered the game\n",
                                              "Cy entered the game\n"};
    EXPECT_EQ(Fake().broadcasts, entered);
    // Versions below 120 (none sent counts as 100) get the notice.
    ASSERT_EQ(Fake().center_prints.size(), 2u);
    EXPECT_EQ(Fake().center_prints[0].first, b);
    EXPECT_EQ(Fake().center_prints[1].first, c);
    EXPECT_EQ(Fake().center_prints[0].second.rfind("You are using an old version\nof Bramvel.\n\n", 0), 0u);
    // The login flash: svc_muzzleflash, the entity, kind 9, to those who see it.
    ASSERT_GE(Fake().multicasts.size(), 1u);
    // The first flash is Alice's, since she joined first and her body is entity 1.
    const std::vector<std::string> flash = {"b 1", "s 1", "b 9"};
    EXPECT_EQ(Fake().multicasts[0].writes, flash);
    EXPECT_EQ(Fake().multicasts[0].kind, MC_VISIBLE);
    // The same state is expected of all three bodies; only the skin number differs by slot. Cy, in
    // slot 2, has 2 | (2 << 8) = 514.
    for (Edict* e : {a, b, c}) {
        EXPECT_TRUE(e->in_use);
        EXPECT_STREQ(e->classname, "player");
        EXPECT_EQ(e->health, 100);
        EXPECT_EQ(e->solid, SOLID_BBOX);
        EXPECT_EQ(e->s.model_index, SEGMENTED_MODEL_INDEX);
        EXPECT_EQ(e->s.part_count, 4);
        // Low byte: the slot; second byte: the pistol's clip slot + 1.
        EXPECT_EQ(e->s.skin, (G_EntityNumber(e) - 1) | (2 << 8));
        EXPECT_EQ(e->die, Player_Die);
    }
}

// One player's begin is not announced. The map's name can change the start: bar_sy puts weapons
// away and pawn_sy holds the player still.
TEST_F(PlayerConnectTest, SinglePlayerBeginIsQuietAndMapsChangeTheStart) {
    Start({});
    Join(0, GOOD_INFO);
    EXPECT_TRUE(Fake().broadcasts.empty());
    EXPECT_EQ(level.weapons_holstered, 0);
    EXPECT_EQ(game.clients[0].ps.move.move_type, PMT_WALK);

    Start({}, "bar_sy");
    // Set between the spawn and the join, so that the begin already sees it.
    level.episode = 1;
    Join(0, GOOD_INFO);
    EXPECT_EQ(level.weapons_holstered, 1);
    // The flag must be in the client's lasting data as well as on the body, which the next line
    // checks.
    EXPECT_EQ(game.clients[0].pers.episode_flags, 0x1000u);
    EXPECT_EQ(Ent(1)->episode_flags, 0x1000u);

    Start({}, "pawn_sy");
    Join(0, GOOD_INFO);
    // A freeze time that is not zero goes with the frozen move type; the client then does not move
    // the view by itself.
    EXPECT_NE(level.freeze_time, 0.0f);
    EXPECT_EQ(game.clients[0].ps.move.move_type, PMT_FROZEN);
}

// The first begin after a level change saves the game, with the player's
// body already in the level; later begins do not.
int saved_with_body = -1;
// Notes whether the player's body was in the level at the moment of saving. The value -1 means no
// save took place, 0 a save without the body and 1 a save with it.
void RecordAutoSave() {
    saved_with_body = g_edicts[1].in_use;
}

TEST_F(PlayerConnectTest, FirstBeginAfterALevelChangeSavesOnce) {
    Start({});
    g_engine.auto_save = RecordAutoSave;
    Join(0, GOOD_INFO);
    EXPECT_EQ(saved_with_body, -1);   // no level change, no save

    // Stands in for a level change. The begin has to clear it, as the next begin would save again
    // otherwise.
    level_change_pending = 1;
    exports->client_begin(Ent(1));
    EXPECT_EQ(saved_with_body, 1);
    EXPECT_EQ(level_change_pending, 0);
    // Back to the value for no save, so that a second save would show.
    saved_with_body = -1;
    exports->client_begin(Ent(1));
    EXPECT_EQ(saved_with_body, -1);
}

// Followers kept by a level change come back beside the player: at a free
// coop spot within 384 units (one each), else just behind him, with what
// the record kept.
FollowerCarry Follower(const char* name, int health) {
    // Zeroed first, so fields not set here are 0 and the copied strings end properly.
    FollowerCarry r{};
    std::strcpy(r.classname, "cast_punk");
    std::strcpy(r.name, name);
    std::strcpy(r.art_skins, "001 002 003");
    r.health = health;
    r.health_max = 80;
    // Two cells in different parts and different columns, so that swapped indices in the restored
    // skins would be noticed.
    r.skin_offsets[0][0] = 3;
    r.skin_offsets[2][1] = 5;
    r.head = 2;
    r.scale = 1.25f;
    r.spawnflags = 4;
    r.count = 7;
    return r;
}

TEST_F(PlayerConnectTest, FollowersComeBackAtCoopSpotsOrBehindThePlayer) {
    Restart({{"developer", "1"}});
    // Of the three coop spots only the first can be used. The player's start is at the origin and
    // he faces along +x, so behind him means a smaller x.
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
          EntityBlock("info_player_coop", {{"origin", "100 0 24"}, {"angle", "90"}}) +
          EntityBlock("info_player_coop", {{"origin", "150 0 24"}}) +   // in a wall
          EntityBlock("info_player_coop", {{"origin", "1000 0 24"}}));   // too far
    // Everything is open except a trace that starts at x 150, which begins in solid. No trace
    // meets a floor, so nobody is lowered onto one.
    Fake().trace = [](const Vector3& start, const Vector3*, const Vector3*, const Vector3&, Edict*, int) {
        TraceResult tr{};
        tr.fraction = 1.0f;
        tr.start_solid = start[0] == 150.0f ? 1 : 0;
        tr.entity = g_edicts;
        return tr;
    };
    follower_carry[0] = Follower("Lefty", 60);
    follower_carry[1] = Follower("Moe", 70);
    follower_carry[2] = Follower("Vic", 75);
    // One more than the array holds; the count has to be limited before it is used to walk the
    // records.
    follower_carry_count = 4;   // only three records exist
    Edict* player = Join(0, GOOD_INFO);

    ASSERT_EQ(CountClass("cast_punk"), 3);
    // The search goes through the entities in order, and passing the last one found continues it.
    // The names checked below confirm that the order is that of the records.
    Edict* lefty = FindClass("cast_punk");
    Edict* moe = FindClass("cast_punk", lefty);
    Edict* vic = FindClass("cast_punk", moe);
    EXPECT_STREQ(lefty->name, "Lefty");
    // One unit up, and one more from the character's drop to the floor,
    // which finds no floor in this traceless level.
    EXPECT_EQ(lefty->s.origin, (Vector3{100, 0, 26}));
    EXPECT_EQ(lefty->s.angles[YAW], 90.0f);
    // The second finds the near spot taken and the other in a wall: two
    // steps of 48 behind the player, facing his way.
    EXPECT_STREQ(moe->name, "Moe");
    EXPECT_EQ(moe->s.origin, (Vector3{player->s.origin[0] - 96, player->s.origin[1], player->s.origin[2] + 2}));
    EXPECT_STREQ(vic->name, "Vic");
    // Vic stands three steps back, 3 * 48 = 144. The distance follows the record's place and not
    // the number of followers already behind the player, or Moe would be at 48.
    EXPECT_EQ(vic->s.origin, (Vector3{player->s.origin[0] - 144, player->s.origin[1], player->s.origin[2] + 2}));
    EXPECT_TRUE(Fake().Printed("WARNING: coop spawn in solid at: 150, 0, 24\n"));
    EXPECT_TRUE(Fake().Printed("** WARNING: Unable to find a coop spawn for cast_punk. Hacking a spawn spot.\n"));

    // What the records have in common, and what each follower gets on arrival: the player as
    // leader, his group, a place in the character table and a sighting of him.
    for (Edict* f : {lefty, moe, vic}) {
        EXPECT_EQ(f->leader, player);
        EXPECT_EQ(f->cast_group, 1);
        EXPECT_EQ(f->health_max, 80);
        EXPECT_EQ(f->s.parts[0].skins[0], 3);
        EXPECT_EQ(f->s.parts[2].skins[1], 5);
        EXPECT_EQ(f->head, 2);
        EXPECT_EQ(f->scale, 1.25f);
        EXPECT_EQ(f->count, 7);
        EXPECT_GT(f->character_index, 0);
        const SightingRecord* seen = AI_GetSighting(f, player);
        ASSERT_NE(seen, nullptr);
        // Comparing with the mask itself requires all three bits; a plain test for nonzero would
        // pass with one.
        EXPECT_EQ(seen->flags & 0xe00u, 0xe00u);
    }
    EXPECT_EQ(lefty->health, 60);
    EXPECT_EQ(moe->health, 70);
    EXPECT_NE(lefty->character_index, moe->character_index);
    // Cleared once used, so the next begin does not bring the same followers again.
    EXPECT_EQ(follower_carry_count, 0);
    // Placing the followers must leave nothing behind in this bit of the spots' spawnflags.
    for (Edict* spot = FindClass("info_player_coop"); spot; spot = FindClass("info_player_coop", spot)) {
        EXPECT_EQ(spot->spawnflags & 0x10000000, 0);
    }
}

// Without a team the player only watches: he flies through walls, is not solid and is not sent to
// others. With dmflags 2 the game picks the team itself and keeps the sides even, giving teams 1,
// 2 and 1 to three players in turn.
TEST_F(PlayerConnectTest, TeamplayPlayerWithoutTeamWatchesUnlessAutoJoin) {
    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}});
    Edict* a = Join(0, GOOD_INFO);
    EXPECT_EQ(a->movetype, MOVETYPE_NOCLIP);
    EXPECT_EQ(a->solid, SOLID_NOT);
    EXPECT_TRUE(a->server_flags & SERVER_FLAG_NOT_SENT);

    Start({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}, {"dmflags", "2"}});
    Join(0, GOOD_INFO);
    Join(1, GOOD_INFO);
    Edict* third = Join(2, GOOD_INFO);
    EXPECT_EQ(game.clients[0].pers.team, 1);
    EXPECT_EQ(game.clients[1].pers.team, 2);
    EXPECT_EQ(game.clients[2].pers.team, 1);
    EXPECT_EQ(third->movetype, MOVETYPE_WALK);
    EXPECT_EQ(third->solid, SOLID_BBOX);
    // Searched for and not compared by position, as other announcements are in the same list.
    EXPECT_NE(std::find(Fake().broadcasts.begin(), Fake().broadcasts.end(), "Alice joined Zorod'u Rude\n"),
              Fake().broadcasts.end());
}

TEST_F(PlayerConnectTest, DisconnectFreesTheBodyAndEmptiesTheRow) {
    Start({{"deathmatch", "1"}, {"maxclients", "2"}});
    Edict* a = Join(0, GOOD_INFO);
    Edict* b = Join(1, GOOD_INFO);
    // Bob is watching Alice. Her leaving has to clear this pointer, since it would otherwise go on
    // pointing at a body that has been freed.
    game.clients[1].chase_target = a;
    Fake().broadcasts.clear();
    exports->client_disconnect(a);
    ASSERT_EQ(Fake().broadcasts.size(), 1u);
    const std::string& line = Fake().broadcasts[0];
    // Either of two farewells may be used, so both are accepted.
    EXPECT_TRUE(line == "Alice fled the scene\n" || line == "Alice checked out\n") << line;
    EXPECT_FALSE(a->in_use);
    EXPECT_STREQ(a->classname, "disconnected");
    EXPECT_EQ(a->solid, SOLID_NOT);
    EXPECT_EQ(game.clients[0].pers.connected, 0);
    EXPECT_EQ(Fake().configstrings[CONFIG_PLAYERSKINS], "");
    EXPECT_EQ(b->client->chase_target, nullptr);
    // The same message as the login flash, with kind 10 in place of 9. It is looked up as the last
    // multicast because the two joins sent theirs before.
    const std::vector<std::string> flash = {"b 1", "s 1", "b 10"};
    EXPECT_EQ(Fake().multicasts.back().writes, flash);
}

}  // namespace
