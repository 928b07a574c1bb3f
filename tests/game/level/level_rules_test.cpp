// The end of a level: the map cycle, the deathmatch limits, the intermission
// and the level exit with its command text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "game/items/items.h"
#include "game/level/level_rules.h"
#include "game/base/utils.h"
#include "game/player/player_intermission.h"
#include "game/player/player_local.h"
#include "game/services/world_services.h"
#include "shared/player_state.h"
#include "shared/shared.h"
#include "shared/shared_testing.h"
#include "support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the cycle reader on `text` through a temporary file. The rewind is needed because writing
// leaves the position at the end, where the reader would find nothing. A null answer becomes
// "(none)", so that no std::string is built from a null pointer, and the name is copied before the
// file is closed.
std::string CycleOf(const char* text, const char* current) {
    std::FILE* file = std::tmpfile();
    std::fputs(text, file);
    std::rewind(file);
    const char* next = G_NextMapFromCycleFile(file, current);
    std::string result = next ? next : "(none)";
    std::fclose(file);
    return result;
}

struct CycleCase {
    const char* text;
    const char* current;
    const char* next;
};

TEST(MapCycleTest, NextMapFollowsTheLinesAndWraps) {
    // The table below keeps bare char pointers, so these strings are locals that live to the end
    // of the test. 100 letters go in and 63 are expected back, which is what 64 bytes hold with a
    // closing zero.
    const std::string long_word(100, 'x');
    const std::string long_file = "alpha\n" + long_word + "\n";
    const std::string cut_word(63, 'x');
    const CycleCase cases[] = {
        {"alpha\nbeta\ngamma\n", "beta", "gamma"},
        {"alpha\nbeta\ngamma\n", "gamma", "alpha"},
        {"alpha\nbeta\ngamma\n", "GAMMA", "alpha"},      // the wrap ignores case like the search
        {"alpha\nbeta\ngamma\n", "ALPHA", "beta"},
        {"alpha\nbeta\ngamma\n", "delta", "(none)"},
        {"alpha rest of line\n\n\n  beta  more words\r\ngamma", "alpha", "beta"},
        {"alpha\nbeta\ngamma", "beta", "gamma"},         // no newline at the end
        {"alpha\nb\ngamma\n", "alpha", "alpha"},         // a one-letter line starts over
        {"alpha\n", "alpha", "alpha"},
        {"", "alpha", "(none)"},
        {"\n\n   \n", "alpha", "(none)"},
        {long_file.c_str(), "alpha", cut_word.c_str()},   // words are cut to the buffer
    };
    for (const CycleCase& c : cases) {
        EXPECT_EQ(CycleOf(c.text, c.current), c.next) << c.text << " from " << c.current;
    }
}

// A level name is later put between quotes in a gamemap command, so a quote, semicolon, blank or
// line break in it would change how the text is split. The length limit is 63: 64 letters are
// refused, as are an empty name and a null one.
TEST(LevelNameTest, OnlyPlainNamesBecomeCommandText) {
    for (const char* good : {"sample", "sample2", "*unit2$start", "maps/a-b_c.d", "x+y"}) {
        EXPECT_TRUE(G_IsLevelName(good)) << good;
    }
    const std::string too_long(64, 'a');
    for (const char* bad : {"", "a\"; quit", "a;quit", "a b", "a\nquit", too_long.c_str()}) {
        EXPECT_FALSE(G_IsLevelName(bad)) << bad;
    }
    EXPECT_FALSE(G_IsLevelName(nullptr));
    EXPECT_TRUE(G_IsLevelName(std::string(63, 'a').c_str()));
}

// The usual order is Start, then Join, then either frames or a direct call to the code that ends
// the level. A cycle file has to be written before the lookup that should find it.
class LevelRulesTest : public GameTest {
protected:
    ~LevelRulesTest() override {
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    // The restart comes first because it takes in the cvars, the client limit among them; the map
    // is then spawned into the new game.
    void Start(const CvarList& vars, const std::string& entities = "", const char* map = "testmap") {
        Restart(vars);
        Spawn(WORLD_BLOCK + entities, map);
    }

    // `slot` counts from 0 while entity 0 is the world, so slot 0 plays as Ent(1). A name too long
    // for the buffer is cut by snprintf.
    Edict* Join(int slot, const std::string& name) {
        const std::string info = "\\name\\" + name + "\\skin\\male_thug/001 002 003";
        char buffer[MAX_INFO_STRING];
        std::snprintf(buffer, sizeof(buffer), "%s", info.c_str());
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), buffer), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // A folder tree <dir>/<sub>/main/<file> holding `text`; returns <dir>/<sub>.
    std::string WriteCycle(const char* sub, const char* file, const char* text) {
        // The folder is chosen on first use, and the process id in its name keeps two runs at the
        // same time apart.
        if (dir.empty()) {
            dir = fs::temp_directory_path() / ("bv_cycle_" + std::to_string(::getpid()));
        }
        const fs::path folder = fs::path(dir) / sub / "main";
        fs::create_directories(folder);
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before the game opens it.
        std::ofstream(folder / file) << text;
        // The path is returned without "main", because basedir and cddir hold it that way and the
        // lookup adds "main" itself.
        return (fs::path(dir) / sub).string();
    }

    int Broadcasts(const std::string& text) const {
        int n = 0;
        for (const auto& b : Fake().broadcasts) {
            n += b == text;
        }
        return n;
    }

    std::string dir;
};

// Each step removes or overrides the source that answered before. Each file follows "one" with a
// different map, so the answer tells which file was read.
TEST_F(LevelRulesTest, CycleFileIsLookedForUnderBasedirThenCddir) {
    Start({{"deathmatch", "1"}});
    const std::string base = WriteCycle("base", "maps.lst", "one\ntwo\n");
    const std::string cd = WriteCycle("cd", "maps.lst", "one\nthree\n");
    WriteCycle("cd", "teammaps.lst", "one\nteam\n");
    WriteCycle("cd", "custom.lst", "one\ncustom\n");
    Fake_SetCvar("basedir", base.c_str());
    Fake_SetCvar("cddir", cd.c_str());
    EXPECT_STREQ(G_NextMapFromCycle("one"), "two");
    Fake_SetCvar("basedir", "");    // skipped, never the root folder
    EXPECT_STREQ(G_NextMapFromCycle("one"), "three");
    Fake_SetCvar("teamplay", "1");
    EXPECT_STREQ(G_NextMapFromCycle("one"), "team");
    // teamplay is still 1 here, so a file named by the cvar wins over the team file.
    Fake_SetCvar("g_mapcycle_file", "custom.lst");
    EXPECT_STREQ(G_NextMapFromCycle("one"), "custom");
    Fake_SetCvar("cddir", "");
    EXPECT_EQ(G_NextMapFromCycle("one"), nullptr);
}

struct LimitCase {
    const char* name;
    const char* value;
    int frames;              // frames run
    const char* message;     // expected once, or null for none
};

// A frame is a tenth of a second and timelimit counts minutes: 0.05 is 3 seconds, which 40 frames
// pass. The scores of 3 and 5 and the bank of 150 are the same in each case, so only the cvar
// decides: a limit of 3 is reached by both players, one of 20 by neither.
TEST_F(LevelRulesTest, LimitsEndTheLevelOnceAndOffAtOrBelowZero) {
    const LimitCase cases[] = {
        {"timelimit", "0.05", 40, "Timelimit hit.\n"},
        {"timelimit", "-1", 40, nullptr},
        {"timelimit", "0", 40, nullptr},
        {"fraglimit", "3", 2, "Fraglimit hit.\n"},
        {"fraglimit", "-3", 2, nullptr},
        {"fraglimit", "20", 2, nullptr},
        {"cashlimit", "100", 2, "Cashlimit hit.\n"},
        {"cashlimit", "0", 2, nullptr},
        {"cashlimit", "-5", 2, nullptr},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        Start({{"deathmatch", "1"}, {"maxclients", "4"}, {c.name, c.value}},
              EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}) +
                  EntityBlock("info_player_intermission", {{"origin", "100 200 300"}, {"angles", "10 20 0"}}));
        Join(0, "a")->client->resp.score = 3;   // two players reach the frag limit in one frame
        Join(1, "b")->client->resp.score = 5;
        team_cash.bank[2] = 150;
        RunFrames(c.frames);
        // The three messages are added up so that a second limit firing beside the expected one is
        // noticed too.
        const int printed = Broadcasts("Timelimit hit.\n") + Broadcasts("Fraglimit hit.\n") +
                            Broadcasts("Cashlimit hit.\n");
        if (c.message) {
            EXPECT_EQ(Broadcasts(c.message), 1);
            EXPECT_EQ(printed, 1);
            EXPECT_NE(level.intermission_time, 0.0f);
            EXPECT_EQ(Ent(1)->client->ps.move.move_type, PMT_FROZEN);
            EXPECT_EQ(Ent(1)->s.origin, (Vector3{100, 200, 300}));
            // The movement state holds eighths of a unit, so a height of 300 is 2400.
            EXPECT_EQ(Ent(2)->client->ps.move.origin[2], 2400);
            EXPECT_EQ(Ent(2)->client->show_scores, 1);
        } else {
            EXPECT_EQ(printed, 0);
            EXPECT_EQ(level.intermission_time, 0.0f);
        }
    }
}

// The limit of 0.05 minutes is 3 seconds, reached by frame 30. Ending the level only picks the map
// and shows the intermission; the map command goes out after a button press that comes late
// enough.
TEST_F(LevelRulesTest, TimelimitSendsTheMusicCueAndExitsToTheCycledMap) {
    Start({{"deathmatch", "1"}, {"timelimit", "0.05"}, {"basedir", WriteCycle("b", "maps.lst", "sample\nsample2\n").c_str()}},
          EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}), "sample");
    Edict* player = Join(0, "a");
    RunFrames(30);
    ASSERT_NE(level.intermission_time, 0.0f);
    EXPECT_TRUE(Fake().Printed("DM changelevel: sample2 (time: 3 secs)\n"));
    bool cue = false;
    for (const auto& m : Fake().multicasts) {
        // The number of writes is tested before either is read. The prefix fills characters 0 to
        // 19, so the digit is at 20, and a length of 25 leaves four characters after it. If the
        // text ended with the prefix, index 20 would read the closing zero and give -48, which is
        // out of range.
        if (m.kind == MC_ALL && m.writes.size() == 2 && m.writes[0] == "b 13" &&
            m.writes[1].rfind("t play world/vandrel", 0) == 0) {
            const int n = m.writes[1][20] - '0';
            cue = n >= 2 && n <= 5 && m.writes[1].size() == 25;
        }
    }
    EXPECT_TRUE(cue);
    // No intermission or start spot: the first deathmatch spot.
    EXPECT_EQ(player->s.origin, (Vector3{0, 0, 24}));
    EXPECT_TRUE(Fake().command_texts.empty());

    UserCommand cmd{};
    cmd.msec = 100;
    cmd.buttons = BUTTON_ANY;
    // After these frames the intermission is about 10 seconds old and the button does nothing; 20
    // frames later, at about 12 seconds, it is accepted.
    RunFrames(100);
    exports->client_think(player, &cmd);
    EXPECT_EQ(level.exit_intermission, 0);   // the intermission holds its first seconds
    RunFrames(20);
    exports->client_think(player, &cmd);
    // client_think only asks for the exit. The next frame sends the command and clears the
    // intermission state.
    RunFrames(1);
    ASSERT_EQ(Fake().command_texts.size(), 1u);
    EXPECT_EQ(Fake().command_texts[0], "gamemap \"sample2\"\n");
    EXPECT_EQ(level.intermission_time, 0.0f);
    EXPECT_EQ(level.changemap, nullptr);
}

struct FallbackCase {
    const char* dmflags;
    const char* cycle;        // maps.lst text, or null for none
    const char* nextmap;      // worldspawn nextmap
    bool changelevel;         // a target_changelevel to "elsewhere"
    const char* expected;
};

// The sources are tried in the order of the fields. dmflags 32 replays the current map even with a
// cycle; a cycle file that lacks the current map, like "other", passes on to the worldspawn
// nextmap; an empty nextmap passes on to the target_changelevel; with none left the current map is
// played again.
TEST_F(LevelRulesTest, NextMapFallbacks) {
    const FallbackCase cases[] = {
        {"32", "testmap\ncycled\n", "nm", true, "testmap"},
        {"0", "testmap\ncycled\n", "nm", true, "cycled"},
        {"0", "other\n", "nm", true, "nm"},
        {"0", nullptr, "", true, "elsewhere"},
        {"0", nullptr, "", false, "testmap"},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // The expected name doubles as the subfolder. The first and last case share "testmap", but
        // the empty basedir of the last keeps the file of the first out of reach.
        const std::string base = c.cycle ? WriteCycle(c.expected, "maps.lst", c.cycle) : "";
        Restart({{"deathmatch", "1"}, {"dmflags", c.dmflags}, {"basedir", base.c_str()}, {"cddir", ""}});
        std::string world = "{ \"classname\" \"worldspawn\" \"nextmap\" \"" + std::string(c.nextmap) + "\" }\n";
        if (c.changelevel) {
            world += EntityBlock("target_changelevel", {{"map", "elsewhere"}});
        }
        Spawn(world);
        G_EndDeathmatchLevel();
        ASSERT_NE(level.changemap, nullptr);
        EXPECT_STREQ(level.changemap, c.expected);
        G_EndDeathmatchLevel();   // a second end in the same intermission changes nothing
        EXPECT_STREQ(level.changemap, c.expected);
    }
}

TEST_F(LevelRulesTest, ABadLevelNamePlaysTheCurrentMapAgain) {
    // The list type is spelled out because string literals and nullptr give no single type to
    // deduce.
    for (const char* map : std::initializer_list<const char*>{"x\";quit;\"", "a;b", "a b", nullptr}) {
        // A level exit without a map is refused at spawn: give it one, then the bad name.
        Start({{"deathmatch", "1"}}, EntityBlock("target_changelevel", {{"map", "placeholder"}}));
        Edict* target = FindClass("target_changelevel");
        target->map = map;
        Player_BeginIntermission(target);
        ASSERT_NE(level.changemap, nullptr);
        // Stands in for the late button press, so that the next frame leaves the level.
        level.exit_intermission = 1;
        RunFrames(1);
        ASSERT_EQ(Fake().command_texts.size(), 1u);
        EXPECT_EQ(Fake().command_texts[0], "gamemap \"testmap\"\n");
    }
}

// Outside deathmatch Player_BeginIntermission raises the exit flag itself, with no wait and no
// button. The items and flags are checked before a frame has run, so the call itself has to clear
// them; health and the holster flag are checked after the frame that leaves.
TEST_F(LevelRulesTest, SinglePlayerExitsAtOnceAndANewUnitClearsTheListedItems) {
    Start({{"maxclients", "1"}}, EntityBlock("info_player_start", {{"origin", "0 0 24"}}));
    Edict* player = Join(0, "a");
    GameClient* client = player->client;
    const int pistol = Item_FindByName("Pistol") - g_items;
    const int cash = Item_FindByName("Cash") - g_items;
    const int key = Item_FindByName("Key10") - g_items;
    const int health = Item_FindByName("Small Health") - g_items;
    client->pers.inventory[pistol] = 1;
    client->pers.inventory[cash] = 50;
    client->pers.inventory[key] = 1;
    client->pers.inventory[health] = 2;
    client->pers.episode_flags = 7;
    client->pers.hired = 2;
    player->episode_flags = 7;
    player->health = 150;
    client->pers.health_max = 100;
    level.weapons_holstered = 1;

    Edict* target = ED_Alloc();
    target->map = "*unit2$start";
    Player_BeginIntermission(target);
    EXPECT_EQ(level.exit_intermission, 1);
    EXPECT_EQ(client->pers.inventory[pistol], 1);
    EXPECT_EQ(client->pers.inventory[cash], 0);
    EXPECT_EQ(client->pers.inventory[key], 0);
    EXPECT_EQ(client->pers.inventory[health], 0);
    EXPECT_EQ(client->pers.episode_flags, 0u);
    EXPECT_EQ(player->episode_flags, 0u);
    EXPECT_EQ(client->pers.hired, 0);
    EXPECT_NE(client->ps.move.move_type, PMT_FROZEN);   // no intermission view

    RunFrames(1);
    ASSERT_EQ(Fake().command_texts.size(), 1u);
    EXPECT_EQ(Fake().command_texts[0], "gamemap \"*unit2$start\"\n");
    // The 50 points above health_max are lost at the level change.
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(level.weapons_holstered, 0);
    EXPECT_EQ(level.node_set, nullptr);
}

// A bar puts the player's weapon away while he is in it; as he leaves he
// gets back only what it put away: a weapon he came in with put away (as
// every player starts) stays put away, and the street does not take him
// for an armed man.
TEST_F(LevelRulesTest, LeavingABarGivesBackOnlyTheWeaponItPutAway) {
    struct Case {
        bool in_hand;   // the pipe in hand on entering, else put away
        const char* what;
    };
    for (const Case& c : {Case{false, "came in with it put away"}, Case{true, "came in with it in hand"}}) {
        Start({{"maxclients", "1"}}, EntityBlock("info_player_start", {{"origin", "0 0 24"}}), "bar_sr");
        Edict* player = Ent(1);
        char info[MAX_INFO_STRING] = "\\name\\a\\skin\\male_thug/001 002 003";
        ASSERT_EQ(exports->client_connect(player, info), 1);
        GameClient* client = player->client;
        ItemDef* pipe = Item_FindByName("Pipe");
        ASSERT_EQ(client->pers.holsteredweapon, pipe) << "a new player starts with the pipe put away";
        // The weapon is changed between connect and begin, because connect hands out the starting
        // pipe and begin is where the bar puts away a weapon in hand.
        if (c.in_hand) {
            client->pers.weapon = pipe;
            client->pers.holsteredweapon = nullptr;
        }
        exports->client_begin(player);
        // Inside the bar both cases look the same. They differ again only on leaving, so how the
        // player came in has to be remembered.
        EXPECT_EQ(client->pers.holsteredweapon, pipe) << c.what;
        EXPECT_EQ(client->ps.weapon_model, 0) << c.what;

        Edict* target = ED_Alloc();
        target->map = "sr1$from_bar";
        Player_BeginIntermission(target);
        RunFrames(1);
        ASSERT_EQ(Fake().command_texts.size(), 1u) << c.what;
        EXPECT_EQ(level.weapons_holstered, 0) << c.what;
        EXPECT_EQ(client->pers.weapon, c.in_hand ? pipe : nullptr) << c.what;
        EXPECT_EQ(client->pers.holsteredweapon, c.in_hand ? nullptr : pipe) << c.what;
    }
}

struct SpotCase {
    const char* entities;
    Vector3 origin;
};

TEST_F(LevelRulesTest, IntermissionSpotFallsBackAndSkipsByTheGenerator) {
    const std::string spots = EntityBlock("info_player_intermission", {{"origin", "1 0 0"}}) +
                              EntityBlock("info_player_intermission", {{"origin", "2 0 0"}}) +
                              EntityBlock("info_player_intermission", {{"origin", "3 0 0"}});
    const std::string start = EntityBlock("info_player_start", {{"origin", "10 0 0"}});
    const std::string dm = EntityBlock("info_player_deathmatch", {{"origin", "20 0 0"}});
    // The deathmatch spot comes first in this map and the start spot is still taken, so the kind
    // of spot decides and not the order.
    const std::string dm_and_start = dm + start;
    const SpotCase cases[] = {
        {"", {0, 0, 0}},
        {dm.c_str(), {20, 0, 0}},
        {dm_and_start.c_str(), {10, 0, 0}},
    };
    for (const SpotCase& c : cases) {
        Start({{"deathmatch", "1"}}, c.entities);
        G_EndDeathmatchLevel();
        EXPECT_EQ(level.intermission_origin, c.origin) << c.entities;
    }
    // With three spots the skip count (0..3) wraps over the list.
    for (uint32_t seed = 0; seed < 8; ++seed) {
        Start({{"deathmatch", "1"}}, spots);
        // The seed is set after Start, so that numbers drawn while spawning cannot shift the
        // sequence. The two draws are rehearsed here, then the same seed is set again for
        // G_EndDeathmatchLevel to meet the same numbers.
        Com_SeedRandom(seed);
        Com_Random15();   // the music cue's draw comes first
        const int skips = Com_Random15() & 3;
        Com_SeedRandom(seed);
        G_EndDeathmatchLevel();
        // The spots have x = 1, 2 and 3 in map order: no skip gives 1, two skips give 3, and three
        // skips go round to 1 again.
        EXPECT_EQ(level.intermission_origin[0], static_cast<float>(skips % 3 + 1)) << seed;
    }
}

}  // namespace
