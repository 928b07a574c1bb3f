// The chase camera on a real map: a teamplay spectator picks the next or
// previous player in the game with "+activate" and the inventory keys, and
// after each command of the chased player rides behind and above his eyes,
// pulled in by walls, raised when he is in the air, never looking down more
// than 56 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The shared movement is the engine's; the game tests link it directly.
#include "engine/foundation/pmove.cpp"

#include "game/player/player_chase.h"
#include "game/player/player_local.h"
#include "support/world_fixture.h"

namespace {

class ChaseTest : public WorldTest {
protected:
    // Teamplay in the box room (interior -128..128, floor 0, ceiling 128);
    // every joining player is a spectator until he joins a team.
    void Start(int maxclients = 4) {
        const std::string count = std::to_string(maxclients);
        Restart({{"deathmatch", "1"}, {"teamplay", "1"}, {"maxclients", count.c_str()}, {"dmflags", "512"}});
        g_engine.player_move = Pm_PlayerMove;
        // A spot in each corner; each player joins at the one farthest from the others.
        std::string entities = WORLD_BLOCK;
        for (const char* origin : {"-80 -80 24", "80 80 24", "80 -80 24", "-80 80 24"}) {
            entities += EntityBlock("info_player_deathmatch", {{"origin", origin}});
        }
        LoadMap("box_room", entities);
    }

    Edict* Join(int slot, bool in_team) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\p%d\\skin\\male_thug/001 002 003\\ver\\120", slot);
        EXPECT_EQ(exports->client_connect(Ent(slot), info), 1);
        exports->client_begin(Ent(slot));
        if (in_team) {
            EXPECT_EQ(Team_JoinTeam(Ent(slot), 1), 1);
        }
        return Ent(slot);
    }

    void Command(Edict* ent, const char* word) {
        Fake().args = {word};
        exports->client_command(ent);
    }

    static int Slot(const Edict* ent) { return ent ? static_cast<int>(ent - g_edicts) : 0; }

    // A chased player standing (or in the air) at `origin` with his eyes 36
    // above it, looking along `aim`.
    static void Place(Edict* target, const Vector3& origin, const Vector3& aim, bool on_ground = true) {
        target->s.origin = origin;
        target->view_height = 36;
        target->groundentity = on_ground ? g_edicts : nullptr;
        target->client->aim_angles = aim;
    }

    // Where the camera goes when nothing is in the way.
    static Vector3 FreeGoal(const Edict* target, float pitch, float yaw, bool on_ground) {
        const float p = pitch * static_cast<float>(M_PI) / 180.0f;
        const float y = yaw * static_cast<float>(M_PI) / 180.0f;
        const Vector3 forward = {std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p)};
        const Vector3 up = {std::sin(p) * std::cos(y), std::sin(p) * std::sin(y), std::cos(p)};
        Vector3 goal;
        for (int i = 0; i < 3; ++i) {
            goal[i] = target->s.origin[i] - 64.0f * forward[i] + 24.0f * up[i];
        }
        goal[2] += 36.0f;
        goal[2] = std::max(goal[2], target->s.origin[2] + 20.0f);
        if (!on_ground) {
            goal[2] += 16.0f;
        }
        return goal;
    }
};

TEST_F(ChaseTest, NextAndPreviousCycleThroughThePlayersInTheGame) {
    // Slot 1 chases; slots 2 and 4 play, slot 3 is empty.
    Start(4);
    Edict* spectator = Join(1, false);
    Join(2, true);
    Join(4, true);
    ASSERT_EQ(spectator->solid, SOLID_NOT);
    ASSERT_EQ(spectator->movetype, MOVETYPE_NOCLIP);

    const struct {
        void (*step)(Edict*);
        int expected;
    } steps[] = {{Player_ChaseNext, 2}, {Player_ChaseNext, 4}, {Player_ChaseNext, 2},
                 {Player_ChasePrev, 4}, {Player_ChasePrev, 2}, {Player_ChasePrev, 4}};
    for (const auto& s : steps) {
        Fake().unicasts.clear();
        s.step(spectator);
        EXPECT_EQ(Slot(spectator->client->chase_target), s.expected);
        // The scoreboard goes to the spectator with each new target.
        ASSERT_EQ(Fake().unicasts.size(), 1u);
        EXPECT_EQ(Fake().unicasts[0].ent, spectator);
    }
}

TEST_F(ChaseTest, ChasingStopsWhenThereIsNobodyElseToChase) {
    struct Case {
        const char* what;
        std::vector<int> players;   // slots in a team besides the spectator in slot 2
        int became_spectator;       // a chased player who leaves the team, or 0
        int expected;               // chase target after ChaseNext, then ChasePrev
    };
    const Case cases[] = {
        {"nobody else", {}, 0, 0},
        {"one other player", {3}, 0, 3},
        {"the only player turned spectator", {3}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(4);
        Edict* spectator = Join(2, false);
        for (int slot : c.players) {
            Join(slot, true);
        }
        if (c.became_spectator) {
            spectator->client->chase_target = Ent(c.became_spectator);
            Ent(c.became_spectator)->solid = SOLID_NOT;
        }
        Player_ChaseNext(spectator);
        EXPECT_EQ(Slot(spectator->client->chase_target), c.expected);
        Player_ChasePrev(spectator);
        EXPECT_EQ(Slot(spectator->client->chase_target), c.expected);
    }
}

TEST_F(ChaseTest, ActivateStartsAndStopsTheChaseAndTheInventoryKeysCycle) {
    Start(4);
    Edict* spectator = Join(1, false);
    Join(2, true);
    Join(3, true);
    GameClient* client = spectator->client;

    const struct {
        const char* word;
        int expected;
    } steps[] = {{"+activate", 2}, {"invnext", 3}, {"invprev", 2}, {"invprevw", 3},
                 {"invnextp", 2},  {"invnextw", 3}, {"invprevp", 2}, {"+activate", 0},
                 {"invnextw", 0}};   // not chasing: the chase keys do nothing
    for (const auto& s : steps) {
        SCOPED_TRACE(s.word);
        Command(spectator, s.word);
        EXPECT_EQ(Slot(client->chase_target), s.expected);
    }

    // Stopping clears the flag the view set.
    Command(spectator, "+activate");
    Player_UpdateChaseView(spectator);
    EXPECT_NE(client->ps.move.move_flags & MOVE_NOT_PREDICTED, 0);
    Command(spectator, "+activate");
    EXPECT_EQ(client->chase_target, nullptr);
    EXPECT_EQ(client->ps.move.move_flags & MOVE_NOT_PREDICTED, 0);

    // Using or dropping with nothing selected moves on to the next player.
    Command(spectator, "+activate");
    client->pers.selected_item = -1;
    Command(spectator, "invuse");
    EXPECT_EQ(Slot(client->chase_target), 3);
}

TEST_F(ChaseTest, NoChaseInASinglePlayerGame) {
    Restart({{"maxclients", "1"}});
    g_engine.player_move = Pm_PlayerMove;
    LoadMap("box_room");
    char info[MAX_INFO_STRING];
    std::strcpy(info, "\\name\\solo\\skin\\male_thug/001 002 003\\ver\\120");
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Ent(1)->movetype = MOVETYPE_NOCLIP;
    Command(Ent(1), "+activate");
    EXPECT_EQ(Ent(1)->client->chase_target, nullptr);
}

TEST_F(ChaseTest, TheViewSitsBehindAndAboveTheEyes) {
    Start(4);
    Edict* spectator = Join(1, false);
    Edict* target = Join(2, true);
    spectator->client->chase_target = target;

    struct Case {
        const char* what;
        Vector3 origin;
        Vector3 aim;
        bool on_ground;
        Vector3 expected;   // x, y, z of the camera; NAN: the free goal
    };
    const float free = NAN;
    const Case cases[] = {
        {"level, east", {0, 0, 24}, {0, 0, 0}, true, {-64, 0, 84}},
        {"level, north", {0, 0, 24}, {0, 90, 0}, true, {free, free, free}},
        {"looking up: no lower than 20 above the feet", {0, 0, 24}, {-80, 0, 0}, true, {free, free, 44}},
        {"in the air: 16 higher", {0, 0, 24}, {0, 0, 0}, false, {-64, 0, 100}},
        // The west wall at -128 stops the 20-unit box at -118, on the line
        // from the eyes: z = 60 + 24 * 28 / 64.
        {"wall behind", {-90, 30, 24}, {0, 0, 0}, true, {-118, 30, 70.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(target, c.origin, c.aim, c.on_ground);
        Player_UpdateChaseView(spectator);
        const Vector3 goal = FreeGoal(target, c.aim[PITCH], c.aim[YAW], c.on_ground);
        for (int i = 0; i < 3; ++i) {
            const float expected = std::isnan(c.expected[i]) ? goal[i] : c.expected[i];
            EXPECT_NEAR(spectator->s.origin[i], expected, 0.05f) << i;
        }
    }
}

TEST_F(ChaseTest, LookingStraightDownIsViewedFromPitch56) {
    Start(4);
    Edict* spectator = Join(1, false);
    Edict* target = Join(2, true);
    spectator->client->chase_target = target;

    Place(target, {0, 0, 24}, {56, 30, 0});
    Player_UpdateChaseView(spectator);
    const Vector3 at56 = spectator->s.origin;
    Place(target, {0, 0, 24}, {90, 30, 0});
    Player_UpdateChaseView(spectator);
    EXPECT_EQ(spectator->s.origin, at56);
    Place(target, {0, 0, 24}, {50, 30, 0});
    Player_UpdateChaseView(spectator);
    EXPECT_NE(spectator->s.origin, at56);

    // The spectator's view is the target's own, pitch and all.
    Place(target, {0, 0, 24}, {90, 30, 0});
    Player_UpdateChaseView(spectator);
    EXPECT_EQ(spectator->client->ps.view_angles, (Vector3{90, 30, 0}));
    EXPECT_EQ(spectator->client->aim_angles, (Vector3{90, 30, 35}));
}

TEST_F(ChaseTest, TheChasedPlayersCommandMovesTheSpectatorsView) {
    Start(4);
    Edict* spectator = Join(1, false);
    Edict* target = Join(2, true);
    Edict* other = Join(3, true);
    Command(spectator, "+activate");
    ASSERT_EQ(spectator->client->chase_target, target);
    RunFrames(10);
    target->s.origin = {0, 0, 24.125f};   // standing in the middle of the room
    g_engine.link_entity(target);

    // The chased player turns to face north.
    UserCommand cmd{};
    cmd.msec = 100;
    cmd.angles[YAW] = static_cast<int16_t>(90 * 65536 / 360);
    exports->client_think(target, &cmd);
    const Vector3 goal = FreeGoal(target, 0.0f, target->client->aim_angles[YAW], target->groundentity != nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(spectator->s.origin[i], goal[i], 0.05f) << i;
    }
    GameClient* client = spectator->client;
    EXPECT_EQ(client->ps.move.move_type, PMT_FROZEN);
    EXPECT_NE(client->ps.move.move_flags & MOVE_NOT_PREDICTED, 0);
    EXPECT_EQ(spectator->view_height, 0);
    EXPECT_EQ(client->ps.view_angles, target->client->aim_angles);

    // Another player's command leaves the view where it is.
    const Vector3 before = spectator->s.origin;
    cmd.angles[YAW] = 0;
    exports->client_think(other, &cmd);
    EXPECT_EQ(spectator->s.origin, before);

    // The spectator's own mouse does not turn his view: whatever angles his
    // command carries, the delta angles bring it back to the target's.
    UserCommand own{};
    own.msec = 100;
    own.angles[PITCH] = static_cast<int16_t>(-20 * 65536 / 360);
    own.angles[YAW] = static_cast<int16_t>(200 * 65536 / 360);
    exports->client_think(spectator, &own);   // his cmd_angles
    exports->client_think(target, &cmd);      // the chase update with them
    exports->client_think(spectator, &own);
    EXPECT_EQ(client->ps.move.move_type, PMT_FROZEN);
    for (int i = 0; i < 2; ++i) {
        const float diff = std::remainder(client->ps.view_angles[i] - target->client->aim_angles[i], 360.0f);
        EXPECT_NEAR(diff, 0.0f, 0.02f) << i;
    }
}

TEST_F(ChaseTest, ALeavingOrJoiningPlayerEndsTheChase) {
    Start(4);
    Edict* spectator = Join(1, false);
    Edict* target = Join(2, true);
    Command(spectator, "+activate");
    ASSERT_EQ(spectator->client->chase_target, target);

    // The target's slot empties: the next update ends the chase.
    target->in_use = false;
    Player_UpdateChaseView(spectator);
    EXPECT_EQ(spectator->client->chase_target, nullptr);
    target->in_use = true;

    // A spectator who joins a team stops chasing at his next command.
    Command(spectator, "+activate");
    ASSERT_EQ(spectator->client->chase_target, target);
    Team_JoinTeam(spectator, 2);
    spectator->client->chase_target = target;
    UserCommand cmd{};
    cmd.msec = 100;
    exports->client_think(spectator, &cmd);
    EXPECT_EQ(spectator->client->chase_target, nullptr);
    EXPECT_EQ(spectator->client->ps.move.move_type, PMT_WALK);
}

}  // namespace
