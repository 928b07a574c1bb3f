// The episodes' journals: per episode a short list of entries, each shown
// once a progress bit unlocks it, paged through on the journal screen.
//
// The entry texts are built in; journal.txt of the game folder (packs
// first) replaces them at every level spawn:
//   # comment
//   [skidrow 3]          <- an entry: episode name, blank, entry number
//   text lines...
//   [new entry]          <- the caption of a new entry (its first line)
//   Neu
// Texts are at most JOURNAL_TEXT_MAX characters in lines of at most
// JOURNAL_LINE_MAX (longer lines are kept and reported).
#pragma once

#include <cstdint>
#include <span>

#include "game/services/episode_services.h"

constexpr int JOURNAL_TEXT_MAX = 511;
constexpr int JOURNAL_LINE_MAX = 26;
constexpr int JOURNAL_CAPTION_MAX = 63;
constexpr int JOURNAL_ENTRIES_MAX = 32;           // per episode
constexpr int JOURNAL_FILE_MAX = 256 * 1024;      // a bigger journal.txt is refused
constexpr const char* JOURNAL_FILE = "journal.txt";
constexpr const char* JOURNAL_NEW_ENTRY = "new entry";

struct JournalEntry {
    const char* text;
    EpisodeFlags unlock_bit;    // 0: the opening entry, always shown
    int32_t index;
    int32_t is_new;             // 1: the entry the journal opens at, titled "new entry"
};

struct JournalEpisode {
    const char* name;           // as journal.txt names it
    JournalEntry* entries;
    int32_t count;
    int32_t episode;            // the level.episode number
};

// The journal of an episode number; null outside 1..6.
const JournalEpisode* EP_JournalOf(int episode);

// Marks the entry that `bit` unlocks as the new one (every other entry of
// the episode loses its mark); 1 when some entry matched, else 0 and the
// marks stay as they were.
int EP_MarkJournal(int episode, EpisodeFlags bit);

// Builds the journal page of an episode for the step (0: the new entry or
// the current page, +1 / -1: page through the unlocked entries) into
// game.helpmessage1 (title) and game.helpmessage2 (text).
void EP_JournalPage(int episode, Edict* player, int step);
// The episodes' journal bodies (their record's build_journal_page).
void EP_Skidrow_JournalPage(Edict* player, int step);
void EP_Poisonville_JournalPage(Edict* player, int step);
void EP_Shipyards_JournalPage(Edict* player, int step);
void EP_Steeltown_JournalPage(Edict* player, int step);
void EP_Trainyard_JournalPage(Edict* player, int step);
void EP_Radiocity_JournalPage(Edict* player, int step);

// Reads journal text from memory over the built-in texts (EP_LoadJournal
// does the same with journal.txt); the texts are first restored. A text
// over JOURNAL_FILE_MAX is refused with a developer note. Returns false when
// the text was refused.
bool EP_ReadJournalText(const char* text, int length);
