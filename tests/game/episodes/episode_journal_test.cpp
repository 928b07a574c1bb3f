// The progress bits, the journal's marks and pages, journal.txt over the
// built-in texts, and the help indicator's timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/player_stats.h"
#include "game/base/utils.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_journal.h"
#include "game/episodes/episodes_testing.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

const JournalEntry& Entry(int episode, int index) {
    return EP_JournalOf(episode)->entries[index];
}

int NewEntry(int episode) {
    const JournalEpisode* j = EP_JournalOf(episode);
    int found = -1;
    for (int i = 0; i < j->count; ++i) {
        if (j->entries[i].is_new) {
            EXPECT_EQ(found, -1) << "two new entries";
            found = i;
        }
    }
    return found;
}

class JournalTest : public GameTest {
protected:
    Edict* Start(int episode, const CvarList& vars = {{"maxclients", "1"}}) {
        Restart(vars);
        EP_ResetJournal();
        EP_ResetHelpIndicator();
        Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(episode) + "\" }\n" +
              EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
        char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003";
        EXPECT_EQ(exports->client_connect(Ent(1), info), 1);
        exports->client_begin(Ent(1));
        player = Ent(1);
        return player;
    }

    // The page for the step: the entry number shown (-1: none matched), the title.
    std::pair<int, std::string> Page(int step) {
        Fake().sounds.clear();
        EP_BuildJournalPage(player, step);
        const JournalEpisode* j = EP_JournalOf(level.episode);
        int shown = -1;
        for (int i = 0; j && i < j->count; ++i) {
            if (j->entries[i].text && std::string(j->entries[i].text) == game.helpmessage2) {
                shown = i;
                break;
            }
        }
        return {shown, game.helpmessage1};
    }

    bool PageTurned() const {
        for (const FakeSound& s : Fake().sounds) {
            if (s.ent == player && s.channel == 2 && s.index > 0 &&
                Fake().sound_names[static_cast<size_t>(s.index) - 1] == "world/pageturn.wav") {
                return true;
            }
        }
        return false;
    }

    Edict* player = nullptr;
};

TEST(JournalTexts, EveryBuiltInTextKeepsTheLimitsAndEveryBitUnlocksOneEntry) {
    const std::pair<const char*, int> sizes[] = {{"skidrow", 13},  {"poisonville", 8}, {"shipyards", 9},
                                                 {"trainyard", 4}, {"steeltown", 12},  {"radiocity", 6}};
    ASSERT_EQ(EP_JournalEpisodes().size(), std::size(sizes));
    for (size_t k = 0; k < std::size(sizes); ++k) {
        const JournalEpisode& j = EP_JournalEpisodes()[k];
        EXPECT_STREQ(j.name, sizes[k].first);
        EXPECT_EQ(j.count, sizes[k].second) << j.name;
        EXPECT_EQ(EP_JournalOf(j.episode), &j);
        for (int i = 0; i < j.count; ++i) {
            const std::string text = j.entries[i].text;
            EXPECT_LE(text.size(), 511u) << j.name << " " << i;
            EXPECT_EQ(text.back(), '\n') << j.name << " " << i;
            EXPECT_EQ(text.find('"'), std::string::npos) << j.name << " " << i;
            size_t start = 0;
            for (size_t eol; (eol = text.find('\n', start)) != std::string::npos; start = eol + 1) {
                EXPECT_LE(eol - start, 26u) << j.name << " " << i << ": " << text.substr(start, eol - start);
            }
            EXPECT_EQ(j.entries[i].index, i);
            EXPECT_EQ(j.entries[i].unlock_bit == 0, i == 0) << j.name << " " << i;
            EXPECT_EQ(j.entries[i].is_new, i == 0 ? 1 : 0);
        }
    }
    EXPECT_EQ(EP_JournalOf(0), nullptr);
    EXPECT_EQ(EP_JournalOf(7), nullptr);
    // The unsigned top bit unlocks a shipyards entry.
    EXPECT_EQ(Entry(EPISODE_SHIPYARDS, 4).unlock_bit, 0x80000000u);
}

TEST_F(JournalTest, ABitIsSetOnceAndOnlyAnUnlockingBitMarksTheJournal) {
    Start(EPISODE_SKIDROW);
    // The player start of a map that is no episode's first starts nothing.
    EXPECT_EQ(CountClass("showhelp"), 0);
    EXPECT_EQ(EP_HelpIndicator(), 0);

    EP_SetEpisodeFlag(player, 0x8);
    EXPECT_EQ(player->client->pers.episode_flags, 0x8u);
    EXPECT_EQ(player->episode_flags, 0x8u);
    EXPECT_EQ(NewEntry(EPISODE_SKIDROW), 2);
    EXPECT_EQ(CountClass("showhelp"), 1);
    EXPECT_EQ(EP_HelpIndicator(), 255);

    // Twice: nothing more happens.
    ED_Free(FindClass("showhelp"));
    EP_ClearHelpIndicator();
    EP_SetEpisodeFlag(player, 0x8);
    EXPECT_EQ(CountClass("showhelp"), 0);
    EXPECT_EQ(EP_HelpIndicator(), 0);

    // A bit that unlocks no entry: the marks stay, no indicator; the copy
    // still follows the kept word.
    player->episode_flags = 0;
    EP_SetEpisodeFlag(player, 0x40);
    EXPECT_EQ(player->episode_flags, 0x48u);
    EXPECT_EQ(NewEntry(EPISODE_SKIDROW), 2);
    EXPECT_EQ(CountClass("showhelp"), 0);

    // Two bits in one call are two settings: both are kept, the last marks.
    EP_SetEpisodeFlag(player, 0x1 | 0x200);
    EXPECT_EQ(player->client->pers.episode_flags, 0x249u);
    EXPECT_EQ(NewEntry(EPISODE_SKIDROW), 7);

    // The top bit of the unsigned word, in the episode that uses it.
    level.episode = EPISODE_SHIPYARDS;
    EP_SetEpisodeFlag(player, 0x80000000u);
    EXPECT_EQ(player->client->pers.episode_flags & 0x80000000u, 0x80000000u);
    EXPECT_EQ(NewEntry(EPISODE_SHIPYARDS), 4);

    // Outside the six episodes the bit is set but nothing is marked.
    level.episode = 0;
    EP_SetEpisodeFlag(player, 0x2000);
    EXPECT_TRUE(EP_HasEpisodeFlag(player, 0x2000));
    EXPECT_EQ(NewEntry(EPISODE_SKIDROW), 7);

    // No client: no flag.
    Edict* thing = ED_Alloc();
    EP_SetEpisodeFlag(thing, 0x1);
    EXPECT_EQ(thing->episode_flags, 0u);
    EP_SetEpisodeFlag(nullptr, 0x1);
    EXPECT_FALSE(EP_HasEpisodeFlag(nullptr, 0x1));
    EXPECT_FALSE(EP_HasEpisodeFlag(player, 0));

    // Clearing the copy alone lasts until the next frame's merge; clearing
    // both lets a conversation run again.
    EP_ClearEpisodeFlagCopy(player, 0x8);
    EXPECT_FALSE(EP_HasEpisodeFlag(player, 0x8));
    RunFrames(1);
    EXPECT_TRUE(EP_HasEpisodeFlag(player, 0x8));
    EP_ClearEpisodeFlag(player, 0x8);
    RunFrames(1);
    EXPECT_FALSE(EP_HasEpisodeFlag(player, 0x8));
    EXPECT_EQ(player->client->pers.episode_flags & 0x8, 0u);
}

TEST_F(JournalTest, TheIndicatorHoldsThirtySecondsThenFadesInFifteenStepsAndTheHudShowsIt) {
    Start(EPISODE_SKIDROW);
    EP_ShowHelp();
    EP_ShowHelp();   // a second start replaces the first
    EXPECT_EQ(CountClass("showhelp"), 1);
    std::vector<int> seen;
    for (int frame = 0; frame < 400 && (seen.empty() || seen.back() != 0); ++frame) {
        RunFrames(1);
        seen.push_back(EP_HelpIndicator());
        EXPECT_EQ(player->client->ps.stats[STAT_HELP_FLASH], seen.back()) << frame;
    }
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.back(), 0);
    int full = 0;
    while (full < static_cast<int>(seen.size()) && seen[static_cast<size_t>(full)] == 255) {
        ++full;
    }
    EXPECT_GE(full, 300);   // 30 s
    EXPECT_LE(full, 302);
    std::vector<int> fade(seen.begin() + full, seen.end());
    std::vector<int> expected;
    for (int step = 14; step >= 0; --step) {
        expected.push_back(17 * step);
    }
    EXPECT_EQ(fade, expected);
    EXPECT_EQ(CountClass("showhelp"), 0);

    // Opening the journal puts it out; its entity ends at the next think.
    EP_ShowHelp();
    RunFrames(5);
    EXPECT_EQ(EP_HelpIndicator(), 255);
    Fake().args = {"help"};
    exports->client_command(player);
    EXPECT_EQ(EP_HelpIndicator(), 0);
    RunFrames(2);
    EXPECT_EQ(CountClass("showhelp"), 0);
    EXPECT_EQ(player->client->ps.stats[STAT_HELP_FLASH], 0);

    // A new level starts without it: a flash cut off by a level change does
    // not stay lit.
    EP_ShowHelp();
    Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}));
    EXPECT_EQ(EP_HelpIndicator(), 0);
    EXPECT_EQ(CountClass("showhelp"), 0);
}

TEST_F(JournalTest, AnEpisodesFirstMapStartsTheIndicatorOutsideDeathmatch) {
    struct Case {
        const char* map;
        const char* deathmatch;
        bool shown;
    };
    const Case cases[] = {
        {"sr1", "0", true}, {"PV_H", "0", true}, {"steel1", "0", true}, {"rc1", "0", true},
        {"sr2", "0", false}, {"sr1", "1", false},
    };
    for (const Case& c : cases) {
        Restart({{"maxclients", "2"}, {"deathmatch", c.deathmatch}});
        EP_ResetHelpIndicator();
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 0"}}), c.map);
        EXPECT_EQ(CountClass("showhelp"), c.shown ? 1 : 0) << c.map << " " << c.deathmatch;
        EXPECT_EQ(EP_HelpIndicator(), c.shown ? 255 : 0) << c.map;
    }
}

TEST_F(JournalTest, PagesWalkTheUnlockedEntriesAndWrapToTheOpening) {
    Start(EPISODE_SKIDROW);
    // Nothing unlocked: the opening text, titled new while it is the new one.
    EXPECT_EQ(Page(0), std::make_pair(0, std::string(" new entry")));
    EXPECT_FALSE(PageTurned());
    EXPECT_EQ(Page(1), std::make_pair(0, std::string(" new entry")));
    EXPECT_EQ(EP_JournalPagePosition(), 0);

    EP_SetEpisodeFlag(player, 0x1);
    EP_SetEpisodeFlag(player, 0x200);
    EP_SetEpisodeFlag(player, 0x8);   // entry 2 is the new one
    EXPECT_EQ(Page(0), std::make_pair(2, std::string(" new entry")));
    EXPECT_EQ(Page(1), std::make_pair(1, std::string(" ")));
    EXPECT_TRUE(PageTurned());
    EXPECT_EQ(Page(1), std::make_pair(2, std::string(" new entry")));
    EXPECT_EQ(Page(1), std::make_pair(7, std::string(" ")));
    EXPECT_EQ(EP_JournalPagePosition(), 3);
    // Past the last unlocked entry: the opening text and page 0.
    EXPECT_EQ(Page(1), std::make_pair(0, std::string(" ")));
    EXPECT_EQ(EP_JournalPagePosition(), 0);
    EXPECT_TRUE(PageTurned());
    // Back from page 0 lands on page 0: the new entry again.
    EXPECT_EQ(Page(-1), std::make_pair(2, std::string(" new entry")));
    EXPECT_EQ(EP_JournalPagePosition(), 0);
    // Reopened on a later page, the journal still opens at the new entry.
    Page(1);
    Page(1);
    EXPECT_EQ(Page(0), std::make_pair(2, std::string(" new entry")));

    // The first entry still locked: at page 0 the walk stops on it with
    // nothing counted, so the opening text shows, titled for the new entry;
    // from page 1 the unlocked entries are walked as before.
    player->client->pers.episode_flags = 0x8;
    while (EP_JournalPagePosition() != 0) {
        Page(1);
    }
    EXPECT_EQ(Page(0), std::make_pair(0, std::string(" new entry")));
    EXPECT_FALSE(PageTurned());
    EXPECT_EQ(Page(1), std::make_pair(2, std::string(" new entry")));
    EXPECT_EQ(Page(0), std::make_pair(2, std::string(" new entry")));
    EXPECT_EQ(EP_JournalPagePosition(), 1);
    EXPECT_EQ(Page(1), std::make_pair(0, std::string(" ")));
    EXPECT_EQ(EP_JournalPagePosition(), 0);
    // The journal key shows the same at page 0.
    Fake().unicasts.clear();
    Fake().args = {"help"};
    exports->client_command(player);
    ASSERT_FALSE(Fake().unicasts.empty());
    std::string layout;
    for (const std::string& w : Fake().unicasts.back().writes) {
        layout += w;
    }
    EXPECT_NE(layout.find(Entry(EPISODE_SKIDROW, 0).text), std::string::npos) << layout;
    player->client->show_help = 0;

    // A new mark on an entry this player lacks (a game loaded from before
    // it) is neither opened nor titled.
    player->client->pers.episode_flags = 0x1;
    EXPECT_EQ(Page(0), std::make_pair(0, std::string(" ")));
    EXPECT_EQ(Page(1), std::make_pair(1, std::string(" ")));

    // Every episode builds its own journal; outside them the texts stay empty.
    for (int episode = 1; episode <= 6; ++episode) {
        level.episode = episode;
        player->client->pers.episode_flags = 0;
        EXPECT_EQ(Page(0).first, 0) << episode;
    }
    EP_JournalPage(0, player, 0);
    EXPECT_STREQ(game.helpmessage1, "");
    EXPECT_STREQ(game.helpmessage2, "");
}

TEST_F(JournalTest, TheJournalScreenShowsTheCaptionInAWellFormedLayout) {
    Start(EPISODE_SKIDROW);
    const std::string file = "[new entry]\nNeu\n[skidrow 1]\nHe said \"go\" twice\r\nmy new entry\n";
    ASSERT_TRUE(EP_ReadJournalText(file.c_str(), static_cast<int>(file.size())));
    EXPECT_EQ(EP_JournalCaption(), std::string("Neu"));
    EP_SetEpisodeFlag(player, 0x1);
    Fake().unicasts.clear();
    Fake().args = {"help"};
    exports->client_command(player);
    ASSERT_FALSE(Fake().unicasts.empty());
    std::string layout;
    for (const std::string& w : Fake().unicasts.back().writes) {
        layout += w + "\n";
    }
    // Only the title takes the caption; an entry that says "new entry" is shown as written.
    EXPECT_NE(layout.find("t picnote \" Neu\"  \"He said 'go' twice\nmy new entry\n\" "), std::string::npos) << layout;

    char text[16] = " new entry";
    EP_MarkNewEntryText(text, sizeof(text));
    EXPECT_STREQ(text, " Neu");
    char plain[16] = "no mark";
    EP_MarkNewEntryText(plain, sizeof(plain));
    EXPECT_STREQ(plain, "no mark");
    char tiny[3] = "ne";
    EP_MarkNewEntryText(tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "ne");
}

TEST_F(JournalTest, JournalTextReplacesEntriesAndReportsWhatItCannotUse) {
    Start(EPISODE_SKIDROW);
    const std::string built_in_1 = Entry(EPISODE_SKIDROW, 1).text;
    const std::string built_in_3 = Entry(EPISODE_SKIDROW, 3).text;
    const std::string line30(30, 'x');
    std::string long_text;
    for (int i = 0; i < 24; ++i) {
        long_text += std::string(24, static_cast<char>('a' + i)) + "\n";   // 600 characters
    }
    struct Case {
        std::string file;
        int entry;                 // skidrow entry looked at
        std::string text;          // its text after reading ("" = built in)
        std::string print;         // a developer print expected ("" = none)
    };
    const Case cases[] = {
        {"[Skidrow 3]\nTurf of rats.\n", 3, "Turf of rats.\n", ""},
        {"[skidrow 3]\r\nTurf  \t\r\nof rats.\r\n", 3, "Turf\nof rats.\n", ""},
        {"# a comment\n[skidrow 1]\n\n\nFirst\n# not text\n\nSecond\n\n\n\n[skidrow 3]\n", 1, "First\n\nSecond\n", ""},
        {"[skidrow 3]\n\n\n\n", 3, "", ""},
        {"[skidrow 13]\nNothing\n", 1, "", "Journal: unknown entry [skidrow 13]\n"},
        {"[skidrow 99999999999999999999999]\nNothing\n", 1, "", "Journal: unknown entry [skidrow 99999999999999999999999]\n"},
        {"[skidrow -1]\nNothing\n", 1, "", "Journal: unknown entry [skidrow -1]\n"},
        {"[skidrow 1x]\nNothing\n", 1, "", "Journal: unknown entry [skidrow 1x]\n"},
        {"[skidrowx 1]\nNothing\n", 1, "", "Journal: unknown entry [skidrowx 1]\n"},
        {"[skidrow]\nNothing\n", 1, "", "Journal: unknown entry [skidrow]\n"},
        {"[skidrow 1]\nKept\n[skidrow 1\nLost\n", 1, "Kept\n", ""},
        {"[skidrow 1]\n" + long_text, 1, long_text.substr(0, 511), "Journal: [skidrow 1] is 600 characters long, cut to 511\n"},
        {"[skidrow 1]\nshort\n" + line30 + "\n", 1, "short\n" + line30 + "\n",
         "Journal: [skidrow 1] line 2 is 30 characters (max 26)\n"},
        {"[shipyards 8]\nWilly's key.\n[skidrow 1]\nOne", 1, "One\n", ""},
    };
    for (const Case& c : cases) {
        Fake().dev_prints.clear();
        ASSERT_TRUE(EP_ReadJournalText(c.file.c_str(), static_cast<int>(c.file.size())));
        const std::string built_in = c.entry == 1 ? built_in_1 : built_in_3;
        EXPECT_EQ(Entry(EPISODE_SKIDROW, c.entry).text, c.text.empty() ? built_in : c.text) << c.file;
        if (c.print.empty()) {
            EXPECT_EQ(Fake().DevText(), "") << c.file;
        } else {
            EXPECT_TRUE(Fake().Printed(c.print)) << c.file << " printed " << Fake().DevText();
        }
    }
    EXPECT_EQ(Entry(EPISODE_SHIPYARDS, 8).text, std::string("Willy's key.\n"));
    EXPECT_EQ(Entry(EPISODE_SKIDROW, 2).text, std::string(EP_JournalOf(1)->entries[2].text));

    // The caption is the first line, cut to 63 characters; an empty section keeps it.
    EP_ReadJournalText("[NEW ENTRY]\nNeu\nmore\n", 21);
    EXPECT_STREQ(EP_JournalCaption(), "Neu");
    const std::string caption = "[new entry]\n" + std::string(80, 'c') + "\n";
    EP_ReadJournalText(caption.c_str(), static_cast<int>(caption.size()));
    EXPECT_EQ(std::string(EP_JournalCaption()), std::string(63, 'c'));
    EP_ReadJournalText("[new entry]\n\n", 13);
    EXPECT_STREQ(EP_JournalCaption(), "new entry");

    // Each reading starts again from the built-in texts.
    EP_ReadJournalText("", 0);
    EXPECT_EQ(Entry(EPISODE_SKIDROW, 1).text, built_in_1);
    EXPECT_EQ(Entry(EPISODE_SHIPYARDS, 8).text, std::string(EP_JournalOf(3)->entries[8].text));
    EXPECT_NE(std::string(Entry(EPISODE_SHIPYARDS, 8).text), "Willy's key.\n");
}

TEST_F(JournalTest, JournalTxtOfTheGameFolderIsReadAtEverySpawnAndAnOversizedOneRefused) {
    const std::filesystem::path base = TextFixture_NewBase("journal");
    const std::string dir = base.string();
    const std::string built_in = Entry(EPISODE_SKIDROW, 1).text;
    struct Case {
        std::string file;          // "" = no file
        std::string text;          // skidrow 1 afterwards ("" = built in)
    };
    std::string big = "[skidrow 1]\nBig\n" + std::string(256 * 1024, '#');
    std::string fits = "[skidrow 1]\nFits\n";
    fits += std::string(256 * 1024 - fits.size(), '\n');
    const Case cases[] = {
        {"[skidrow 1]\nFrom the file.\n", "From the file.\n"},
        {"", ""},
        {big, ""},
        {fits, "Fits\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(base / "main/journal.txt");
        if (!c.file.empty()) {
            TextFixture_WriteFile(base / "main/journal.txt", c.file);
        }
        Restart({{"basedir", dir.c_str()}, {"developer", "1"}});
        Fake().dev_prints.clear();
        Spawn("{ \"classname\" \"worldspawn\" \"episode\" \"1\" }\n");
        EXPECT_EQ(Entry(EPISODE_SKIDROW, 1).text, c.text.empty() ? built_in : c.text) << c.file.size();
        EXPECT_EQ(Fake().DevText().find("not read") != std::string::npos, c.file.size() > 256u * 1024u)
            << Fake().DevText();
    }
}

}  // namespace
