// Kick votes: the votes required, answers, the end by timer, the kick and
// the ban of a repeat address, and a level change during a vote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/player_chat.h"
#include "game/player/player_testing.h"
#include "support/game_fixture.h"

namespace {

// Whole votes are played through the client command entry point: Start fills a deathmatch with
// numbered players, and Command sends words as one of them and returns the reply. A vote that
// passes shows up as server command text, which CountCommandText counts. Frames last 0.1 s, so the
// waiting times between votes appear as RunFrames counts.
class VoteTest : public GameTest {
protected:
    // Slots count from 0 but names from 1: slot 0 is p1 and uses entity 1. Nothing of an earlier
    // vote may survive this call: in the test with two rounds p4 is kicked in the first and has to
    // vote in the second.
    void Start(int players) {
        Restart({{"deathmatch", "1"}, {"maxclients", "12"}, {"flood_msgs", "0"}});
        Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
        Vote_Reset();
        Chat_ResetLevel();
        RunFrames(5);
        for (int i = 0; i < players; ++i) {
            Join(i, "p" + std::to_string(i + 1), "10.0.0." + std::to_string(i + 1));
        }
    }

    // Also brings a player back into a slot after a kick or a level change. The same ip value
    // makes the vote code see a returning address, whatever the new name is.
    Edict* Join(int slot, const std::string& name, const std::string& ip) {
        const std::string info = "\\name\\" + name + "\\skin\\male_thug/001 002 003\\ip\\" + ip;
        char buffer[MAX_INFO_STRING];
        std::snprintf(buffer, sizeof(buffer), "%s", info.c_str());
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), buffer), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // Runs a client command; the text printed to the sender.
    std::string Command(int slot, std::vector<std::string> words) {
        // Only text printed by this command may be returned. An empty result means the sender was
        // told nothing, which is how an ignored answer is recognised.
        Fake().client_prints.clear();
        Fake().args = std::move(words);
        exports->client_command(Ent(slot + 1));
        std::string seen;
        for (const auto& [ent, text] : Fake().client_prints) {
            if (ent == Ent(slot + 1)) {
                seen += text;
            }
        }
        return seen;
    }

    // Compares the whole text, including the newline, and counts from the start of the recording,
    // so a second kick of the same slot gives 2.
    int CountCommandText(const std::string& text) const {
        int n = 0;
        for (const auto& t : Fake().command_texts) {
            n += t == text;
        }
        return n;
    }
};

TEST_F(VoteTest, VotesRequiredAndTheKick) {
    const std::pair<int, int> cases[] = {{4, 3}, {10, 5}};
    for (const auto& [players, required] : cases) {
        Start(players);
        const int target = players - 1;
        // The capital P shows that names match without regard to case.
        EXPECT_EQ(Command(0, {"vote", "ban", "P" + std::to_string(players)}),
                  "You have voted to kick/ban p" + std::to_string(players) +
                      ".\nAwaiting responses from other players.\n");
        // Calling the vote counts as the first yes, so this loop stops one short: with 5 required,
        // voters 1 to 3 bring the count to 4.
        for (int voter = 1; voter < required - 1; ++voter) {
            EXPECT_EQ(Command(voter, {"yes"}), "Vote recorded, awaiting votes from other players.\n");
        }
        EXPECT_EQ(Command(target, {"yes"}), "");   // the target's answer is ignored
        // Were the target's yes counted, the kick would already have gone out here.
        EXPECT_TRUE(Fake().command_texts.empty());
        Command(required - 1, {"yes"});
        // The kick names the slot, counted from 0: p4 is kick 3.
        EXPECT_EQ(CountCommandText("kick " + std::to_string(target) + "\n"), 1) << players;
        EXPECT_EQ(Fake().command_texts.size(), 1u);
    }
}

TEST_F(VoteTest, RefusalsAndAnObjection) {
    Start(4);
    EXPECT_EQ(Command(0, {"vote", "kick", "p2"}), "Unknown voting command.\n");
    EXPECT_EQ(Command(0, {"vote", "ban"}), "You must supply a name\n");
    EXPECT_EQ(Command(0, {"yes"}), "Nothing to \"yes\" with.\n");
    // rfind with position 0 tests only the beginning of the reply; what follows the message is
    // left open. A number is looked up as an id, other words as a name.
    EXPECT_EQ(Command(0, {"vote", "ban", "9"}).rfind("\nUnable to match id '9' with a current player.", 0), 0u);
    EXPECT_EQ(Command(0, {"vote", "ban", "nobody"}).rfind("\nUnable to match 'nobody'", 0), 0u);
    // Ids count from 1, so this is p2. The caller has voted by calling, which is why the yes that
    // follows is refused.
    Command(0, {"vote", "ban", "2"});
    EXPECT_EQ(Command(0, {"yes"}), "You've already voted once.\n");
    EXPECT_EQ(Command(2, {"no"}), "Objection noted.\n");
    EXPECT_EQ(Command(2, {"yes"}), "You've already voted once.\n");
    // Two limits apply: 60 seconds for the same caller and 20 seconds between votes of different
    // callers.
    EXPECT_EQ(Command(0, {"vote", "ban", "3"}), "You can only VOTE once per 60 seconds\n");
    EXPECT_EQ(Command(3, {"vote", "ban", "3"}), "Only one VOTE per 20 seconds allowed\n");
    // The vote runs to its end and fails.
    Fake().client_prints.clear();
    // 15.1 seconds, enough for the vote to run out with one yes against the three required.
    RunFrames(151);
    bool told = false;
    for (const auto& [ent, text] : Fake().client_prints) {
        told = told || (ent == Ent(1) && text == "Vote did not succeed.\n");
    }
    EXPECT_TRUE(told);
    EXPECT_TRUE(Fake().command_texts.empty());
}

TEST_F(VoteTest, ASecondKickFromOneAddressBansItAndMutesMeanwhile) {
    Start(4);
    Command(0, {"vote", "ban", "p4"});
    Command(1, {"yes"});
    Command(2, {"yes"});
    ASSERT_EQ(CountCommandText("kick 3\n"), 1);
    // Back from the same address: it may neither chat nor vote.
    Join(3, "p4again", "10.0.0.4");
    EXPECT_EQ(Command(3, {"say", "hi"}), "You cannot talk.\n");
    // Gets past the 20 seconds between votes. Slot 1 calls the next one, because slot 0 is still
    // inside its own 60 seconds.
    RunFrames(200);
    Command(1, {"vote", "ban", "p4again"});
    EXPECT_EQ(Command(3, {"yes"}), "");   // the target
    Command(0, {"yes"});
    Command(2, {"yes"});
    // The second kick of the same address adds the ban, and the kick is still sent as well.
    EXPECT_EQ(CountCommandText("sv addip 10.0.0.4\n"), 1);
    EXPECT_EQ(CountCommandText("kick 3\n"), 2);
}

TEST_F(VoteTest, OnlyAnAddressOfDigitsDotsAndColonsIsBanned) {
    Start(3);
    Join(3, "odd", "abc.example");
    for (int round = 0; round < 2; ++round) {
        // 70 seconds clear both waiting times before each round.
        RunFrames(700);
        Command(round, {"vote", "ban", "4"});
        // The caller's own yes is only refused as a repeat, so the loop need not leave it out.
        for (int voter = 0; voter < 3; ++voter) {
            Command(voter, {"yes"});
        }
        if (Ent(4)->in_use == false) {
            Join(3, "odd", "abc.example");
        }
    }
    EXPECT_EQ(CountCommandText("kick 3\n"), 2);
    // Looks for the word anywhere, so a ban in any form would fail the test.
    for (const auto& t : Fake().command_texts) {
        EXPECT_EQ(t.find("addip"), std::string::npos) << t;
    }
}

TEST_F(VoteTest, ALevelChangeForgetsTheRunningVote) {
    Start(4);
    Command(0, {"vote", "ban", "p4"});
    Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
    for (int i = 0; i < 4; ++i) {
        Join(i, "p" + std::to_string(i + 1), "10.0.0." + std::to_string(i + 1));
    }
    EXPECT_EQ(Command(1, {"yes"}), "Nothing to \"yes\" with.\n");
    // The start times of the old level lie ahead of the new level's clock.
    EXPECT_EQ(Command(0, {"vote", "ban", "p3"}),
              "You have voted to kick/ban p3.\nAwaiting responses from other players.\n");
}

TEST_F(VoteTest, WorldSpawnForgetsVoteTimesButNotTheKickedAddress) {
    Start(4);
    Command(0, {"vote", "ban", "p4"});
    Command(1, {"yes"});
    Command(2, {"yes"});
    ASSERT_EQ(CountCommandText("kick 3\n"), 1);
    // 21 seconds, past the 20 between votes; slot 1 calls because slot 0 has to wait 60.
    RunFrames(210);
    ASSERT_EQ(Command(1, {"vote", "ban", "p3"}),   // running when the level changes
              "You have voted to kick/ban p3.\nAwaiting responses from other players.\n");
    Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
    for (int i = 0; i < 4; ++i) {
        Join(i, "p" + std::to_string(i + 1), "10.0.0." + std::to_string(i + 1));
    }
    // The new clock reaches the old start times: they are forgotten all the same.
    RunFrames(5);
    // Start also ran five frames before the first vote, so the new clock is now level with that
    // old start time. Dropping only times that lie ahead of the clock would keep it and refuse
    // slot 0 below.
    EXPECT_EQ(Command(2, {"yes"}), "Nothing to \"yes\" with.\n");
    EXPECT_EQ(Command(0, {"vote", "ban", "p2"}),
              "You have voted to kick/ban p2.\nAwaiting responses from other players.\n");
    // The kicked address stays muted across levels.
    EXPECT_EQ(Command(3, {"say", "hi"}), "You cannot talk.\n");
}

}  // namespace
