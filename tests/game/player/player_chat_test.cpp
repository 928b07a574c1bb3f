// Chat: the name prefix and the cut, quotes, unknown words said whole, the
// flood rule, team chat and the dedicated console's copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/level/save.h"
#include "game/player/player_chat.h"
#include "support/game_fixture.h"

namespace {

// Sends chat through client_command, as a player's console would, and compares the exact lines
// that a chosen listener is printed. Start sets up a four-player deathmatch with the settings a
// test asks for, Join connects a named player, and Command runs one command and picks one
// recipient's lines out of the fake engine's print log. Flood state carries over from one command
// to the next, so the order of the commands and the frames run between them are part of what is
// tested.
class ChatTest : public GameTest {
protected:
    void Start(const CvarList& vars) {
        CvarList all = {{"deathmatch", "1"}, {"maxclients", "4"}};
        all.insert(all.end(), vars.begin(), vars.end());
        Restart(all);
        Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
        // Some tests call Start several times; a lock left by an earlier round must not silence
        // the first line of the next.
        Chat_ResetLevel();
        RunFrames(5);
    }

    // Slots count from 0 and entity 0 is the world, so slot 0 is entity 1.
    Edict* Join(int slot, const std::string& name, const std::string& skin = "male_thug/001 002 003") {
        const std::string info = "\\name\\" + name + "\\skin\\" + skin;
        char buffer[MAX_INFO_STRING];
        std::snprintf(buffer, sizeof(buffer), "%s", info.c_str());
        EXPECT_EQ(exports->client_connect(Ent(slot + 1), buffer), 1);
        exports->client_begin(Ent(slot + 1));
        return Ent(slot + 1);
    }

    // Runs a client command; returns what `to` was printed by it.
    std::vector<std::string> Command(Edict* from, std::vector<std::string> words, Edict* to) {
        // Drops earlier prints, so the result holds this command's lines only.
        Fake().client_prints.clear();
        Fake().args = std::move(words);
        exports->client_command(from);
        std::vector<std::string> seen;
        for (const auto& [ent, text] : Fake().client_prints) {
            // A null recipient selects the prints made to no player, which is where the dedicated
            // console's copy appears.
            if (ent == to) {
                seen.push_back(text);
            }
        }
        return seen;
    }

    using Lines = std::vector<std::string>;
};

TEST_F(ChatTest, PrefixQuotesWholeLinesAndTheCut) {
    // Turns the flood rule off, since these lines are all said at the same level time.
    Start({{"flood_msgs", "0"}});
    Edict* ann = Join(0, "ann");
    Edict* bob = Join(1, "bob");
    EXPECT_EQ(Command(ann, {"say", "hello"}, bob), Lines{"<ann> hello\n"});
    EXPECT_EQ(Command(ann, {"say", "\"quoted words\""}, bob), Lines{"<ann> quoted words\n"});
    // A lone quote still sends a line with empty text, whereas a bare "say" sends nothing.
    EXPECT_EQ(Command(ann, {"say", "\""}, bob), Lines{"<ann> \n"});
    EXPECT_EQ(Command(ann, {"say"}, bob), Lines{});
    // The percent signs must come through as typed, which shows the text is not used as a format.
    EXPECT_EQ(Command(ann, {"hi", "there", "%s%n"}, bob), Lines{"<ann> hi there %s%n\n"});
    const Lines long_line = Command(ann, {"say", std::string(200, 'x')}, ann);
    ASSERT_EQ(long_line.size(), 1u);
    // The prefix takes 6 characters, so 144 of the 200 are left: the line is cut at 150, before
    // the newline.
    EXPECT_EQ(long_line[0], "<ann> " + std::string(144, 'x') + "\n");
}

TEST_F(ChatTest, FloodRuleCountsWithinTheRing) {
    // The setting is held between 1 and 10: 11 still allows 10 lines and -1 still allows one.
    // Twelve attempts go past the highest limit.
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"4", 4}, {"10", 10}, {"11", 10}, {"-1", 1}};
    for (const auto& [flood_msgs, allowed] : cases) {
        Start({{"flood_msgs", flood_msgs}});
        Edict* ann = Join(0, "ann");
        int said = 0;
        for (int i = 0; i < 12; ++i) {
            // Each line is different, because a repeated one would start a lock by itself.
            const Lines seen = Command(ann, {"say", "line" + std::to_string(i)}, ann);
            if (seen.size() == 1 && seen[0].rfind("<ann>", 0) == 0) {
                ++said;
            } else {
                ASSERT_EQ(seen.size(), 1u);
                // The line that breaks the rule gets the first message, those sent during the lock
                // the second.
                EXPECT_TRUE(seen[0] == "Flood protection:  You can't talk for 10 seconds.\n" ||
                            seen[0] == "You can't talk for 10 more seconds\n")
                    << seen[0];
            }
        }
        EXPECT_EQ(said, allowed) << "flood_msgs " << flood_msgs;
    }
}

TEST_F(ChatTest, RepeatLocksAndANewLevelForgetsTheLock) {
    Start({});
    Edict* ann = Join(0, "ann");
    EXPECT_EQ(Command(ann, {"say", "same"}, ann), Lines{"<ann> same\n"});
    EXPECT_EQ(Command(ann, {"say", "same"}, ann), Lines{"Flood protection:  You can't talk for 10 seconds.\n"});
    // 35 frames are 3.5 seconds, which leaves 6.5 of the 10; the message shows the whole number 6.
    RunFrames(35);
    EXPECT_EQ(Command(ann, {"say", "other"}, ann), Lines{"You can't talk for 6 more seconds\n"});
    // The next level starts its time again: the lock of the old one is gone.
    Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
    ann = Join(0, "ann");
    EXPECT_EQ(Command(ann, {"say", "fresh"}, ann), Lines{"<ann> fresh\n"});
}

TEST_F(ChatTest, ANewOrLoadedLevelForgetsLocksThatItsClockHasNotPassed) {
    // The next level's clock reaches the time the old level's lock began:
    // the lock is gone all the same.
    const std::string level_file = ::testing::TempDir() + "chat_level.sav";
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "level load" : "world spawn");
        Start({{"flood_msgs", "1"}});
        Edict* ann = Join(0, "ann");
        EXPECT_EQ(Command(ann, {"say", "one"}, ann), Lines{"<ann> one\n"});
        EXPECT_EQ(Command(ann, {"say", "two"}, ann), Lines{"Flood protection:  You can't talk for 10 seconds.\n"});
        if (load) {
            // Saved after the lock began, so the loaded clock stands at that same time and has not
            // run past it.
            Save_WriteLevel(level_file.c_str());
            exports->read_level(level_file.c_str());
        } else {
            Spawn(WORLD_BLOCK + EntityBlock("info_player_deathmatch", {{"origin", "0 0 24"}}));
            // As many frames as Start runs, which brings the new clock to where the old lock
            // began.
            RunFrames(5);
        }
        ann = Join(0, "ann");
        EXPECT_EQ(Command(ann, {"say", "three"}, ann), Lines{"<ann> three\n"});
        // Only the old lock is forgotten; the rule itself still works in the new level.
        EXPECT_EQ(Command(ann, {"say", "four"}, ann), Lines{"Flood protection:  You can't talk for 10 seconds.\n"});
    }
    std::remove(level_file.c_str());
}

TEST_F(ChatTest, TeamChatReachesTeammatesAndTheConsoleCopiesIt) {
    // With this dmflags value equal skins make a team: ann and bob share one, cat has another.
    Start({{"dmflags", "128"}, {"dedicated", "1"}});
    Edict* ann = Join(0, "ann", "male_thug/001 002 003");
    Edict* bob = Join(1, "bob", "male_thug/001 002 003");
    Edict* cat = Join(2, "cat", "male_thug/004 005 006");
    Command(ann, {"say_team", "go"}, nullptr);
    EXPECT_EQ(Command(ann, {"say_team", "now"}, bob), Lines{"<(ann)> now\n"});
    EXPECT_EQ(Command(ann, {"say_team", "here"}, cat), Lines{});
    EXPECT_EQ(Command(ann, {"say_team", "again"}, nullptr), Lines{"<(ann)> again\n"});
    // Without skin teams or teamplay "say_team" is plain chat.
    Start({});
    ann = Join(0, "ann", "male_thug/001 002 003");
    cat = Join(2, "cat", "male_thug/004 005 006");
    // cat has a different skin and still gets the line, with the plain prefix instead of the one
    // in parentheses.
    EXPECT_EQ(Command(ann, {"say_team", "all"}, cat), Lines{"<ann> all\n"});
}

}  // namespace
