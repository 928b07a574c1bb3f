// Joining a team on a real map: the player is put in the level a second time
// and may land on the very spot where his first body still stands linked.
// He enters alive whichever way he joins; a player who already stands on the
// only spot is still cleared away by the newcomer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace {

// The range's hall has one deathmatch spot, so every placement lands on it.
const std::string ONE_SPOT = WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "200 0 24"}});

class TeamJoinTest : public WorldTest {
protected:
    void Start(const char* dmflags) {
        Restart({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", "4"}, {"dmflags", dmflags}});
        LoadGameMap("range", ONE_SPOT);
        Fake().broadcasts.clear();
    }

    Edict* Enter(int slot, const char* name) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\%s\\skin\\male_thug/001 002 003\\ver\\120", name);
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), info), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    void Command(Edict* ent, std::vector<std::string> words) {
        Fake().args = std::move(words);
        exports->client_command(ent);
    }

    static std::string Deaths() {
        std::string out;
        for (const std::string& b : Fake().broadcasts) {
            if (b.find("killed") != std::string::npos || b.find("couldn't co-exist") != std::string::npos) out += b;
        }
        return out;
    }
};

TEST_F(TeamJoinTest, APlayerJoiningOnTheSpotHeStandsOnEntersAlive) {
    struct Case {
        const char* what;
        const char* dmflags;
        std::vector<std::string> command;   // empty: he is placed on entering
    };
    const Case cases[] = {
        {"placed in a team on entering", "2", {}},
        {"the team command from the spectators' place", "0", {"team", "zavodoz"}},
        {"the team menu's choice", "0", {"use", "pipe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.dmflags);
        Edict* ann = Enter(0, "ann");
        if (!c.command.empty()) {
            ASSERT_EQ(ann->client->pers.team, 0) << "a spectator until he chooses";
            Command(ann, c.command);
        }
        EXPECT_EQ(ann->client->pers.team, 1);
        EXPECT_GT(ann->health, 0);
        EXPECT_EQ(ann->dead_state, DEAD_NO);
        EXPECT_EQ(ann->solid, SOLID_BBOX);
        EXPECT_EQ(Deaths(), "");
    }
}

TEST_F(TeamJoinTest, ANewcomerStillClearsAPlayerStandingOnTheSpot) {
    Start("2");
    Edict* ann = Enter(0, "ann");
    ASSERT_GT(ann->health, 0);
    Edict* bob = Enter(1, "bob");
    EXPECT_EQ(bob->client->pers.team, 2);
    EXPECT_GT(bob->health, 0);
    EXPECT_LE(ann->health, 0) << "ann stood on the only spot";
    EXPECT_NE(Deaths().find("ann"), std::string::npos) << Deaths();
}

}  // namespace
