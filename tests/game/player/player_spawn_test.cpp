// Where players enter: single-player start spots by name, coop spots by
// slot, deathmatch spots away from the living players, team spots, and the
// error when a level has no spot at all.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/services/player_services.h"
#include "support/game_fixture.h"

namespace {

// A userinfo string is a run of backslash-separated keys and values. The helpers copy it into a
// writable MAX_INFO_STRING buffer before connecting, because client_connect is handed a plain char
// array and this literal must not be written to.
constexpr const char* INFO = "\\name\\P\\skin\\male_thug/001 002 003\\ver\\120";

// The tests build a level from entity text, bring a player in with Join or Connected, and then ask
// the selection for a spot through Selected. Connected is enough where only the choice matters;
// Join also puts the body into the level, which the distance tests need for the players who are
// already there.
class PlayerSpawnTest : public GameTest {
protected:
    // Slot 0 is entity 1, since entity 0 is the world. Connecting has to come before client_begin,
    // which is the step that places the body.
    Edict* Join(int slot) {
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // Stops before client_begin, so the client exists but has not yet taken a place in the level.
    // Selected can then be called repeatedly for it.
    Edict* Connected(int slot) {
        char info[MAX_INFO_STRING];
        std::strcpy(info, INFO);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        return Ent(slot + 1);
    }

    // The spot the selection returns, found by its origin.
    Edict* Selected(Edict* ent, const char* classname) {
        // The comparison below is exact, so the spots in these tests have whole-number origins
        // that survive adding and removing the height offset. The result is null if the chosen
        // spot has another class, so a caller has to name the class it expects; with two spots on
        // one origin the first would be returned.
        Vector3 origin;
        Vector3 angles;
        Player_SelectSpawnPoint(ent, origin, angles);
        // The selection returns a point 9 units above the spot; taking them off again gives the
        // spot's own origin.
        origin[2] -= 9.0f;
        for (Edict* e = FindClass(classname); e; e = FindClass(classname, e)) {
            if (e->s.origin == origin) {
                return e;
            }
        }
        return nullptr;
    }

    // Origin is always written; one further key can be added, such as targetname or style. When
    // extra_key is given, extra_value must be given too.
    static std::string Spot(const char* classname, const char* origin, const char* extra_key = nullptr,
                            const char* extra_value = nullptr) {
        if (extra_key) {
            return EntityBlock(classname, {{"origin", origin}, {extra_key, extra_value}});
        }
        return EntityBlock(classname, {{"origin", origin}});
    }
};

// ---------------------------------------------------------------------------
// Single player.

struct StartCase {
    const char* spawnpoint;
    // Only the x coordinate, as text: "20" is turned into 20.0 with atof and compared with
    // origin[0].
    const char* expected_origin;   // nullptr: the level stops
};

class StartSpotTest : public PlayerSpawnTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartSpotTest, NamedSpotOrTheUnnamedOneOrTheFirst) {
    const StartCase& c = GetParam();
    // The unnamed spot stands second, so choosing it for an empty name cannot be confused with
    // simply taking the first. "Door2" is asked for as "door2" and "back" as "BACK", which shows
    // that names are matched without regard to case.
    Spawn(WORLD_BLOCK + Spot("info_player_start", "10 0 0", "targetname", "Door2") +
              Spot("info_player_start", "20 0 0") + Spot("info_player_start", "30 0 0", "targetname", "back"),
          "testmap", c.spawnpoint);
    Edict* ent = Connected(0);
    if (!c.expected_origin) {
        // The error is caught by hand instead of with EXPECT_THROW because its text matters as
        // well: it must repeat the requested name, as in "Couldn't find spawn point nowhere" with
        // a newline.
        try {
            Selected(ent, "info_player_start");
            FAIL() << "no error";
        } catch (const GameErrorRaised& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Couldn't find spawn point ") + c.spawnpoint + "\n");
        }
        return;
    }
    Edict* spot = Selected(ent, "info_player_start");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->s.origin[0], std::atof(c.expected_origin));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartSpotTest,
                         ::testing::Values(StartCase{"", "20"}, StartCase{"door2", "10"}, StartCase{"BACK", "30"},
                                           StartCase{"nowhere", nullptr}));

TEST_F(PlayerSpawnTest, WithoutAnUnnamedSpotTheFirstSpotServes) {
    // Both spots have a name and none is asked for, so there is no exact match; the first in level
    // order, at x 10, is taken instead of an error.
    Spawn(WORLD_BLOCK + Spot("info_player_start", "10 0 0", "targetname", "a") +
          Spot("info_player_start", "20 0 0", "targetname", "b"));
    EXPECT_EQ(Selected(Connected(0), "info_player_start")->s.origin[0], 10.0f);
}

TEST_F(PlayerSpawnTest, BodyStandsAboveTheSpotFacingItsYaw) {
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "64 -32 8"}, {"angle", "135"}}));
    Edict* ent = Join(0);
    // The spot's height 8 becomes 18: 9 units come from the selection, as Selected shows, and one
    // more is added when the body is placed.
    EXPECT_EQ(ent->s.origin, (Vector3{64, -32, 18}));
    EXPECT_EQ(ent->s.angles, (Vector3{0, 135, 0}));
    EXPECT_EQ(game.clients[0].ps.move.origin[2], 18 * 8);   // the frame end sends the body's place
    // A full circle is 65536 steps, so 135 degrees is 135 * 65536 / 360 = 24576, which still fits
    // in int16_t.
    EXPECT_EQ(game.clients[0].ps.move.angle_offsets[YAW], static_cast<int16_t>(135 * 65536 / 360));
}

TEST_F(PlayerSpawnTest, LevelWithoutAnySpotStops) {
    Restart({{"deathmatch", "1"}});
    // The world block alone holds neither deathmatch nor start spots, so the fallback from one to
    // the other finds nothing either.
    Spawn(WORLD_BLOCK);
    EXPECT_THROW(Join(0), GameErrorRaised);
}

// ---------------------------------------------------------------------------
// Coop.

TEST_F(PlayerSpawnTest, CoopSlotsTakeTheMatchingCoopSpotsInOrder) {
    Restart({{"coop", "1"}, {"maxclients", "4"}});
    // The coop spot at x 1 is named "x", which does not match the empty start name, so it is
    // passed over. Slot 0 keeps the start spot, slot 1 gets x 2, slot 2 gets x 3, and slot 3 has
    // run out of matching spots.
    Spawn(WORLD_BLOCK + Spot("info_player_start", "0 0 0") + Spot("info_player_coop", "1 0 0", "targetname", "x") +
              Spot("info_player_coop", "2 0 0") + Spot("info_player_coop", "3 0 0"),
          "testmap", "");
    EXPECT_EQ(Selected(Connected(0), "info_player_start")->s.origin[0], 0.0f);
    EXPECT_EQ(Selected(Connected(1), "info_player_coop")->s.origin[0], 2.0f);
    EXPECT_EQ(Selected(Connected(2), "info_player_coop")->s.origin[0], 3.0f);
    // More players than coop spots: the start spot.
    EXPECT_EQ(Selected(Connected(3), "info_player_start")->s.origin[0], 0.0f);
}

TEST_F(PlayerSpawnTest, PrisonMapAddsThreeCoopCellsInCoopOnly) {
    Restart({{"coop", "1"}, {"maxclients", "2"}});
    // The map name "security" is what brings the extra cells; the level text holds only a start
    // spot. The frames are run before counting so that entities added after the spawn are
    // included.
    Spawn(WORLD_BLOCK + Spot("info_player_start", "0 0 0"), "security");
    RunFrames(2);
    EXPECT_EQ(CountClass("info_player_coop"), 3);
    Edict* cell = FindClass("info_player_coop");
    EXPECT_STREQ(cell->targetname, "jail3");
    EXPECT_EQ(cell->s.angles[YAW], 90.0f);

    // Same map and same number of clients, without coop: maxclients alone must not add the cells.
    Restart({{"maxclients", "2"}});
    Spawn(WORLD_BLOCK + Spot("info_player_start", "0 0 0"), "security");
    RunFrames(2);
    EXPECT_EQ(CountClass("info_player_coop"), 0);
}

// ---------------------------------------------------------------------------
// Deathmatch.

TEST_F(PlayerSpawnTest, DeathmatchSpotsExistOnlyInDeathmatchAndStartSpotsStandIn) {
    // Outside deathmatch the spot removes itself while the level is spawned, so nothing of the
    // class is left to count.
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "5 0 0"));
    EXPECT_EQ(CountClass("info_player_deathmatch"), 0);

    Restart({{"deathmatch", "1"}});
    Spawn(WORLD_BLOCK + Spot("info_player_start", "7 0 0"));
    EXPECT_EQ(Selected(Connected(0), "info_player_start")->s.origin[0], 7.0f);
}

TEST_F(PlayerSpawnTest, WithTwoSpotsBothAreChosen) {
    Restart({{"deathmatch", "1"}, {"maxclients", "2"}});
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "0 0 0") + Spot("info_player_deathmatch", "1000 0 0"));
    // Only s.origin is set, without relinking the body; that is enough for a player's distance to
    // a spot.
    Join(0)->s.origin = {0, 0, 0};   // standing on the first
    Edict* second = Connected(1);
    std::set<float> chosen;
    // The pick is random, so one draw proves little. Forty draws make it very unlikely that a spot
    // which can be chosen is missed. The occupied spot must turn up too: with just two spots,
    // neither is avoided.
    for (int i = 0; i < 40; ++i) {
        chosen.insert(Selected(second, "info_player_deathmatch")->s.origin[0]);
    }
    EXPECT_EQ(chosen, (std::set<float>{0.0f, 1000.0f}));
}

TEST_F(PlayerSpawnTest, WithMoreSpotsTheTwoNearestToPlayersAreAvoided) {
    Restart({{"deathmatch", "1"}, {"maxclients", "2"}});
    // Seen from the player at 0 the distances are 50, 100, 2000 and 3000. The spots come nearest
    // first, so 50 is kept as the nearest and 100 as the second nearest, and both drop out.
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "50 0 0") + Spot("info_player_deathmatch", "100 0 0") +
          Spot("info_player_deathmatch", "2000 0 0") + Spot("info_player_deathmatch", "-3000 0 0"));
    Join(0)->s.origin = {0, 0, 0};
    Edict* second = Connected(1);
    std::set<float> chosen;
    for (int i = 0; i < 40; ++i) {
        chosen.insert(Selected(second, "info_player_deathmatch")->s.origin[0]);
    }
    EXPECT_EQ(chosen, (std::set<float>{2000.0f, -3000.0f}));
}

TEST_F(PlayerSpawnTest, NearerSpotReplacesTheNearestWithoutBecomingSecond) {
    // Visited from far to near, each spot replaces the nearest so far and
    // none is remembered as the second nearest: only one is avoided.
    Restart({{"deathmatch", "1"}, {"maxclients", "2"}});
    // With the player at 0, 900 is the nearest at first, then 500 replaces it, then 100. Only 100
    // is avoided, yet the pick must be 900 each time: 500 is never drawn, although it is not
    // avoided either.
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "900 0 0") + Spot("info_player_deathmatch", "500 0 0") +
          Spot("info_player_deathmatch", "100 0 0"));
    Join(0)->s.origin = {0, 0, 0};
    Edict* second = Connected(1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Selected(second, "info_player_deathmatch")->s.origin[0], 900.0f);
    }
}

TEST_F(PlayerSpawnTest, FarthestFlagPicksTheSpotFarthestFromTheLiving) {
    Restart({{"deathmatch", "1"}, {"maxclients", "3"}, {"dmflags", "512"}});
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "0 0 0") + Spot("info_player_deathmatch", "600 0 0") +
          Spot("info_player_deathmatch", "1000 0 0"));
    // From the living player at 1100 the spots are 1100, 500 and 100 away, so x 0 wins. If the
    // dead player at 0 counted, x 0 would have distance 0 and the spot at 600 would win.
    Join(0)->s.origin = {1100, 0, 0};
    Edict* dead = Join(1);
    dead->s.origin = {0, 0, 0};
    dead->health = 0;   // the dead do not count
    EXPECT_EQ(Selected(Connected(2), "info_player_deathmatch")->s.origin[0], 0.0f);
}

TEST_F(PlayerSpawnTest, TeamPlayersEnterAtTheirTeamsSpotsNeverTheEnemys) {
    Restart({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "2"}});
    // The style key is the team a spot belongs to; the spot without it is common to both. The
    // enemy's spot comes first in the level, so taking the first one would fail.
    Spawn(WORLD_BLOCK + Spot("info_player_deathmatch", "10 0 0", "style", "2") +
          Spot("info_player_deathmatch", "20 0 0", "style", "1") + Spot("info_player_deathmatch", "30 0 0"));
    Edict* ent = Connected(0);
    // The client has only connected, so its team and entering frame are set by hand. Being equal
    // to level.framenum marks it as entering now, which limits the pick to its own team's spot.
    ent->client->pers.team = 1;
    ent->client->resp.enterframe = level.framenum;   // entering now: team spots
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Selected(ent, "info_player_deathmatch")->s.origin[0], 20.0f);
    }
    ent->client->resp.enterframe = level.framenum - 1;   // later: mostly the common spot
    std::set<float> chosen;
    for (int i = 0; i < 40; ++i) {
        chosen.insert(Selected(ent, "info_player_deathmatch")->s.origin[0]);
    }
    // Both the team's own spot and the common one must appear within forty draws, while the
    // enemy's spot at 10 must never do so.
    EXPECT_EQ(chosen, (std::set<float>{20.0f, 30.0f}));
}

}  // namespace
