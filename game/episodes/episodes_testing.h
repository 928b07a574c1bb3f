// The program never calls these: seams for the tests of game episodes (resets, clocks, observers).
#pragma once

#include "game/episodes/episode_journal.h"

// The current "new entry" caption.
const char* EP_JournalCaption();

// The six journals, in the order journal.txt's names are searched.
std::span<const JournalEpisode> EP_JournalEpisodes();

// The journal's page position.
int EP_JournalPagePosition();

// Built-in texts, caption, page 0 and the opening entries' marks back
// (a new game library, and tests).
void EP_ResetJournal();
