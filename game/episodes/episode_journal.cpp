// The episodes' journals: the built-in entry texts, journal.txt over them,
// the marks of the new entry and the page walk of the journal screen.
#include "game/episodes/episode_journal.h"
#include "game/episodes/episodes_testing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game/base/game.h"
#include "game/episodes/episode_flags.h"
#include "game/text/text_files.h"
#include "shared/sound_channels.h"

namespace {

// The built-in texts: first-person notes in lines of at most 26 characters.
JournalEntry SKIDROW[] = {
    {"I woke up in an alley in\n"
     "Skidrow with a sore head\n"
     "and empty pockets.\n"
     "Somebody here owes me\n"
     "answers. Time to find a\n"
     "way out of this dump.\n",
     0x0, 0, 1},
    {"A fat man down the street\n"
     "says he will sell me a\n"
     "crowbar for a dollar.\n",
     0x1, 1, 0},
    {"The pawn dealer will trade\n"
     "me a pistol for a Heilman\n"
     "coil condenser. There is\n"
     "one in storeroom B of the\n"
     "warehouse.\n",
     0x8, 2, 0},
    {"This is Sewer Rat turf. I\n"
     "need a way into their\n"
     "headquarters.\n",
     0x800000, 3, 0},
    {"Overheard some talk: the\n"
     "Scorp gang took the\n"
     "battery from the\n"
     "motorcycle.\n",
     0x10000000, 4, 0},
    {"A woman by the bar warned\n"
     "me about Lamont. She said\n"
     "to see Lenny inside the\n"
     "bar.\n",
     0x2000000, 5, 0},
    {"A bum told me about a\n"
     "motorcycle. Could be my\n"
     "way out of here.\n",
     0x4000000, 6, 0},
    {"Lenny threw Lamont out. He\n"
     "will help me if I bring\n"
     "back the watch Lamont took\n"
     "from him.\n",
     0x200, 7, 0},
    {"Found the motorcycle, but\n"
     "it has no battery.\n",
     0x8000000, 8, 0},
    {"I have to find a way into\n"
     "the Sewer Rat\n"
     "headquarters.\n",
     0x1000000, 9, 0},
    {"The bum says he knows\n"
     "something good. It will\n"
     "cost me some booze.\n",
     0x20000000, 10, 0},
    {"Lenny gave me the\n"
     "storeroom key. That is the\n"
     "way into the Sewer Rat\n"
     "headquarters.\n",
     0x2000, 11, 0},
    {"The bum gave me the\n"
     "combination of the safe.\n",
     0x200000, 12, 0},
};

// The order of the rows is the order of the journal's pages. Each row after the opening one
// carries a single bit, because EP_MarkJournal compares for equality and EP_SetEpisodeFlag reports
// bits one by one: a row with two bits would never be marked as new.
JournalEntry POISONVILLE[] = {
    {"Poisonville. The air\n"
     "stinks and so do the\n"
     "people. I need to get\n"
     "through to the other side\n"
     "of town.\n",
     0x0, 0, 1},
    {"The local muscle works for\n"
     "Louie.\n",
     0x1000000, 1, 0},
    {"Louie had something\n"
     "stolen. It sits in a safe\n"
     "in Nicki's warehouse. If I\n"
     "get it back, Louie lets me\n"
     "hire his men.\n",
     0x80000, 2, 0},
    {"The safecracker or the\n"
     "demolition man could open\n"
     "that safe.\n",
     0x10000, 3, 0},
    {"Louie gave me the key to\n"
     "the chemical plant.\n",
     0x800000, 4, 0},
    {"For ten dollars Yolanda\n"
     "will keep the two guards\n"
     "busy.\n",
     0x800, 5, 0},
    {"Two thugs forgot to take a\n"
     "key with them. Louie may\n"
     "still have it.\n",
     0x10000000, 6, 0},
    {"I need fuses to start the\n"
     "pump.\n",
     0x40000000, 7, 0},
};

// A row's position is also its name in journal.txt: "[shipyards 3]" replaces the fourth row, the
// one about the gate key. Inserting a row in the middle would shift the names of all rows behind
// it.
JournalEntry SHIPYARDS[] = {
    {"The Shipyards. Cold wind\n"
     "off the water and nobody\n"
     "who wants to talk. I need\n"
     "a boat out of here.\n",
     0x0, 0, 1},
    {"The dock hand got scared\n"
     "and backed down. I should\n"
     "keep up the pressure.\n",
     0x40000000, 1, 0},
    {"An old man says I can find\n"
     "help at the Salty Dog bar.\n",
     0x1, 2, 0},
    {"Heilman's crew is at the\n"
     "shipyard. I need the key\n"
     "to the gate.\n",
     0x20000000, 3, 0},
    {"The door of the ship is\n"
     "rusted shut.\n",
     0x80000000, 4, 0},
    {"Heilman's crew beat up Big\n"
     "Willy, took his girl and\n"
     "wrecked his place.\n",
     0x800, 5, 0},
    {"Sal gave me the key to the\n"
     "warehouse.\n",
     0x2000, 6, 0},
    {"It was too late for Lizzy.\n"
     "I have to tell Big Willy\n"
     "and bring him proof.\n",
     0x4, 7, 0},
    {"Big Willy gave me the key\n"
     "to the shipyard gate.\n",
     0x400000, 8, 0},
};

// Pages count unlocked rows only. With bits 0x20 and 0x40 set, page 1 is the sewers and page 2 the
// blown fuse; the valve handle row between them is passed over until 0x8 is set.
JournalEntry TRAINYARD[] = {
    {"The Trainyard. Rusted cars\n"
     "and dead rails everywhere.\n"
     "The next city is not far\n"
     "now.\n",
     0x0, 0, 1},
    {"The way to the next city\n"
     "runs through the sewers.\n",
     0x20, 1, 0},
    {"I need a valve handle for\n"
     "the access panel.\n",
     0x8, 2, 0},
    {"The fuse of the ladder is\n"
     "blown. There must be a\n"
     "spare somewhere.\n",
     0x40, 3, 0},
};

// The last two rows share their text but hang on different bits, 0x100 and 0x1000, so either one
// unlocks the note. A player holding both bits has two pages with the same words.
JournalEntry STEELTOWN[] = {
    {"Steeltown. Smoke, fire and\n"
     "Moker's men on every\n"
     "corner. Moker is the one I\n"
     "am after here.\n",
     0x0, 0, 1},
    {"Moker is not in his\n"
     "office.\n",
     0x4000, 1, 0},
    {"I should get one of those\n"
     "new guns.\n",
     0x40000, 2, 0},
    {"The waitress has a kid\n"
     "brother, David. He is a\n"
     "prisoner in the steel\n"
     "mill.\n",
     0x2000, 3, 0},
    {"A waitress at the Boiler\n"
     "Room is in trouble.\n",
     0x8000, 4, 0},
    {"Moker keeps armour in the\n"
     "basement of the pawn shop.\n",
     0x10000, 5, 0},
    {"David is good with a lock\n"
     "pick.\n",
     0x80000, 6, 0},
    {"The new guns are locked\n"
     "up. That will not bother\n"
     "David.\n",
     0x800, 7, 0},
    {"David is dead. I have to\n"
     "tell his sister.\n",
     0x200000, 8, 0},
    {"Someone named David was\n"
     "killed. I should tell\n"
     "somebody.\n",
     0x400000, 9, 0},
    {"The waitress gave me the\n"
     "key to Moker's office\n"
     "building.\n",
     0x100, 10, 0},
    {"The waitress gave me the\n"
     "key to Moker's office\n"
     "building.\n",
     0x1000, 11, 0},
};

// Row order alone decides the page order, not the size of the bits: 0x20 is the lowest bit here
// and yet belongs to the last page.
JournalEntry RADIOCITY[] = {
    {"Radio City. The big man\n"
     "lives in Central Tower.\n"
     "Getting close to him will\n"
     "not be easy.\n",
     0x0, 0, 1},
    {"To join the Jokers I have\n"
     "to kill three Tunnel\n"
     "Freaks with nothing but a\n"
     "crowbar.\n",
     0x80, 1, 0},
    {"Central Tower can only be\n"
     "reached by the sky tram.\n",
     0x200000, 2, 0},
    {"There are weapons hidden\n"
     "somewhere around here.\n",
     0x400000, 3, 0},
    {"I should see Butch and\n"
     "Patrick about joining the\n"
     "Jokers.\n",
     0x800000, 4, 0},
    {"I had to use a gun. Will\n"
     "they still take me?\n",
     0x20, 5, 0},
};

// The rows are not in the order of the episode numbers (trainyard, 5, stands before steeltown, 4),
// so a journal has to be looked up through its episode field and never by index. The table is
// constant, but the entries it points to are not: their texts and new marks are changed through
// it.
const std::array<JournalEpisode, 6> JOURNALS = {{
    {"skidrow", SKIDROW, static_cast<int32_t>(std::size(SKIDROW)), 1},
    {"poisonville", POISONVILLE, static_cast<int32_t>(std::size(POISONVILLE)), 2},
    {"shipyards", SHIPYARDS, static_cast<int32_t>(std::size(SHIPYARDS)), 3},
    {"trainyard", TRAINYARD, static_cast<int32_t>(std::size(TRAINYARD)), 5},
    {"steeltown", STEELTOWN, static_cast<int32_t>(std::size(STEELTOWN)), 4},
    {"radiocity", RADIOCITY, static_cast<int32_t>(std::size(RADIOCITY)), 6},
}};

constexpr const char* PAGE_TURN_SOUND = "world/pageturn.wav";

// One state for the whole game: the texts, the caption and the page position are shared by all
// players.
struct JournalState {
    // The built-in texts, kept once so journal.txt can be undone at each spawn.
    std::array<std::array<const char*, JOURNAL_ENTRIES_MAX>, JOURNALS.size()> built_in{};
    // Set once and not cleared again. Keeping the texts a second time, after journal.txt was read,
    // would store pointers into the replacement buffer as if they were built in.
    bool built_in_kept = false;
    char caption[JOURNAL_CAPTION_MAX + 1] = "new entry";
    char* replacements = nullptr;   // the replacement texts, until the next spawn
    // Position among the unlocked entries, not an index into the table; 0 is the opening entry.
    int page = 0;
};
JournalState journal;

// Caps the count at the width of built_in. Keeping, restoring and EntryNamed all go through it, so
// an entry whose original text could not be kept can't be replaced either.
int EntryCount(const JournalEpisode& j) {
    return std::min<int>(j.count, JOURNAL_ENTRIES_MAX);
}

// Runs before the first replacement because RestoreBuiltInTexts calls it and EP_ReadJournalText
// restores before it parses.
void KeepBuiltInTexts() {
    if (journal.built_in_kept) {
        return;
    }
    for (size_t k = 0; k < JOURNALS.size(); ++k) {
        for (int i = 0; i < EntryCount(JOURNALS[k]); ++i) {
            journal.built_in[k][static_cast<size_t>(i)] = JOURNALS[k].entries[i].text;
        }
    }
    journal.built_in_kept = true;
}

// Undoes journal.txt. The entries are pointed back at the built-in texts before the buffer is
// freed; the other way round they would for a moment refer to freed memory. Calling it twice is
// harmless: the pointer is null after the first call, and freeing null does nothing.
void RestoreBuiltInTexts() {
    KeepBuiltInTexts();
    for (size_t k = 0; k < JOURNALS.size(); ++k) {
        for (int i = 0; i < EntryCount(JOURNALS[k]); ++i) {
            JOURNALS[k].entries[i].text = journal.built_in[k][static_cast<size_t>(i)];
        }
    }
    Str_Copy(journal.caption, JOURNAL_NEW_ENTRY, sizeof(journal.caption));
    std::free(journal.replacements);
    journal.replacements = nullptr;
}

// --- reading journal.txt --------------------------------------------------------

// Where an open section's text goes.
struct Section {
    // While this is false, ReadSections drops the text lines it meets, such as those before the
    // first header or below an unknown one.
    bool open = false;
    JournalEntry* entry = nullptr;   // null: the caption
    char name[64] = "";
    char* start = nullptr;           // its text in the replacement buffer
};

// "skidrow 3": the episode whose name starts the section name, followed by a
// blank and an entry number within the episode. The number is read digit by
// digit and stops being a candidate as soon as it passes the entry count.
JournalEntry* EntryNamed(const char* name) {
    for (const JournalEpisode& j : JOURNALS) {
        const size_t len = std::strlen(j.name);
        // The character after the episode's name is read only when the first len characters
        // matched, which proves that the name is at least that long.
        if (Str_ICompareLen(name, j.name, static_cast<int>(len)) != 0 || name[len] != ' ') {
            continue;
        }
        const char* p = name + len + 1;
        // Exactly one blank is allowed: "skidrow" followed by two blanks and a 3 fails here. The
        // episode is already settled, so the search ends and doesn't go on to the next journal.
        if (*p < '0' || *p > '9') {
            return nullptr;
        }
        int index = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            index = index * 10 + (*p - '0');
            // With 13 entries "12" is read as 1, then 12, and names the last one, while "13" is
            // refused. Testing after every digit also keeps a long row of digits from overflowing
            // the int.
            if (index >= EntryCount(j)) {
                return nullptr;
            }
        }
        // The number must end the name, so "skidrow 3a" names nothing. Leading zeros do no harm:
        // "03" is entry 3.
        return *p == 0 ? &j.entries[index] : nullptr;
    }
    return nullptr;
}

// Stores the section's text [section.start, end): trailing empty lines go,
// an empty text keeps the built-in one, a long text is cut and long lines
// are reported. Returns where the next section's text may start.
char* StoreSection(Section& section, char* end) {
    // Nothing was being collected, so the write position stays where it is.
    if (!section.open) {
        return end;
    }
    section.open = false;
    char* text = section.start;
    // One newline is kept: a text ending in three newlines loses two. The length test keeps the
    // loop from reading in front of the section's start.
    while (end - text >= 2 && end[-1] == '\n' && end[-2] == '\n') {
        --end;
    }
    *end = 0;
    // The position is returned without stepping over the zero, so the next section reuses the
    // spot.
    if (text == end) {
        return end;
    }
    const int length = static_cast<int>(end - text);
    // Only the text is shortened; end stays put, so the next section still starts behind the full
    // text.
    if (length > JOURNAL_TEXT_MAX) {
        g_engine.debug_print("Journal: [%s] is %i characters long, cut to %i\n", section.name, length,
                             JOURNAL_TEXT_MAX);
        text[JOURNAL_TEXT_MAX] = 0;
    }
    // Measures the lines of the text as it now stands, after the cut. An overlong line is merely
    // reported and stays as it is.
    int line = 1;
    for (const char* p = text; *p; ++line) {
        const char* eol = std::strchr(p, '\n');
        const size_t line_length = eol ? static_cast<size_t>(eol - p) : std::strlen(p);
        if (line_length > static_cast<size_t>(JOURNAL_LINE_MAX)) {
            g_engine.debug_print("Journal: [%s] line %i is %i characters (max %i)\n", section.name, line,
                                 static_cast<int>(line_length), JOURNAL_LINE_MAX);
        }
        // Steps over the newline when there is one. A last line cut off without a newline leaves p
        // on the closing zero, which ends the loop.
        p += line_length + (eol ? 1 : 0);
    }
    // The entry gets a pointer and no copy, so the replacement buffer has to live as long as the
    // entry uses it.
    if (section.entry) {
        section.entry->text = text;
    } else {
        // The caption takes the first line only, cut to its size. It is copied and so doesn't
        // depend on the buffer.
        const size_t first = std::min<size_t>(std::strcspn(text, "\n"), JOURNAL_CAPTION_MAX);
        std::memcpy(journal.caption, text, first);
        journal.caption[first] = 0;
    }
    // Steps past the closing zero; without that the next section would overwrite it and the two
    // texts would run together.
    return end + 1;
}

void OpenSection(Section& section, const char* line, char* start) {
    // A header without its bracket opens nothing. The section before it has been stored already,
    // so the lines below are dropped until the next good header.
    const char* close = std::strchr(line, ']');
    if (!close) {
        return;
    }
    // For "[skidrow 3]" the bracket stands at index 10, which gives a name of 9 characters. A
    // longer name is cut to 63 to leave room for the zero; whatever follows the bracket is
    // ignored.
    const size_t name_length = std::min<size_t>(static_cast<size_t>(close - line - 1), sizeof(section.name) - 1);
    std::memcpy(section.name, line + 1, name_length);
    section.name[name_length] = 0;
    // The section named like the standard caption sets the caption; a null entry tells
    // StoreSection so.
    if (Str_ICompare(section.name, JOURNAL_NEW_ENTRY) == 0) {
        section.entry = nullptr;
    } else if (!(section.entry = EntryNamed(section.name))) {
        g_engine.debug_print("Journal: unknown entry [%s]\n", section.name);
        return;
    }
    section.open = true;
    section.start = start;
}

// Reads the text (zero-terminated, `length` bytes; changed in place) into
// the replacement buffer: every line and every section's end take at most
// one byte beside the text itself.
void ReadSections(char* text, size_t length) {
    // When memory runs out the built-in texts simply stay, since the caller restored them before.
    char* buffer = static_cast<char*>(std::malloc(length * 2 + 16));
    if (!buffer) {
        return;
    }
    // The old buffer must have been released by now (RestoreBuiltInTexts does it), or its address
    // would be lost here.
    journal.replacements = buffer;
    char* out = buffer;
    Section section;
    for (char* line = text; line;) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = 0;
        }
        char* end = line + std::strlen(line);
        // Trims carriage returns as well, so files with either kind of line end read alike, and a
        // line of blanks counts as empty.
        while (end > line && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) {
            *--end = 0;
        }
        // Comment lines are skipped inside a section too, without leaving an empty line in its
        // text.
        if (line[0] == '#') {
            // a comment
        } else if (line[0] == '[') {
            // The finished section is stored first: both calls work on the same Section, and the
            // position returned here is where the new text starts.
            out = StoreSection(section, out);
            OpenSection(section, line, out);
        } else if (section.open && (line[0] || out != section.start)) {
            // A double quote would end the journal screen's quoted text.
            for (const char* c = line; c < end; ++c) {
                *out++ = *c == '"' ? '\'' : *c;
            }
            *out++ = '\n';
        }
        line = next;
    }
    // No header follows the last section, so it is stored here.
    StoreSection(section, out);
}

void PlayPageTurn(Edict* player) {
    g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound(PAGE_TURN_SOUND), 1.0f, 0.0f, 0.0f);
}

// An entry the player may see: the opening one, or one whose bit is set.
bool Unlocked(const JournalEntry& e, EpisodeFlags flags) {
    return e.unlock_bit == 0 || (flags & e.unlock_bit) != 0;
}

// Writes the standard wording and not the caption from journal.txt: EP_MarkNewEntryText looks for
// exactly this wording and puts the caption in its place.
void Title(const JournalEntry& e, EpisodeFlags flags) {
    // The new mark is shared by all players, so this player's own bits must confirm it.
    const bool fresh = e.is_new && Unlocked(e, flags);
    Com_sprintf(game.helpmessage1, sizeof(game.helpmessage1), " %s", fresh ? JOURNAL_NEW_ENTRY : "");
}

}  // namespace

std::span<const JournalEpisode> EP_JournalEpisodes() {
    return JOURNALS;
}

// Searches by number, as the table's order differs from it. Null for a number that has no journal,
// which the callers test.
const JournalEpisode* EP_JournalOf(int episode) {
    for (const JournalEpisode& j : JOURNALS) {
        if (j.episode == episode) {
            return &j;
        }
    }
    return nullptr;
}

int EP_MarkJournal(int episode, EpisodeFlags bit) {
    const JournalEpisode* j = EP_JournalOf(episode);
    // Bit 0 is refused because it would match the opening entry, whose unlock bit is 0.
    if (!j || bit == 0) {
        return 0;
    }
    // A first pass only looks for a match, so a bit that unlocks nothing leaves the earlier new
    // mark alone.
    bool matched = false;
    for (int i = 0; i < j->count; ++i) {
        matched = matched || j->entries[i].unlock_bit == bit;
    }
    if (!matched) {
        return 0;
    }
    // Moves the mark: in the shipyards bit 0x4 marks the entry about Lizzy and clears the others.
    for (int i = 0; i < j->count; ++i) {
        j->entries[i].is_new = j->entries[i].unlock_bit == bit ? 1 : 0;
    }
    return 1;
}

void EP_JournalPage(int episode, Edict* player, int step) {
    // Both messages are emptied before the checks, so a refused call leaves no page of an earlier
    // one on show.
    game.helpmessage1[0] = 0;
    game.helpmessage2[0] = 0;
    const JournalEpisode* j = EP_JournalOf(episode);
    if (!j || j->count <= 0 || !player || !player->client) {
        return;
    }
    // Reads the kept word and not the entity's copy, in which a bit may have lapsed for a while
    // (EP_ClearEpisodeFlagCopy).
    const EpisodeFlags flags = player->client->pers.episode_flags;
    const int n = j->count;
    journal.page += step;
    // Leaving the range at either end leads to the opening page: a step back from page 0 doesn't
    // go round to the last entry.
    if (journal.page < 0 || journal.page > n - 1) {
        journal.page = 0;
    }
    // The walk stops at the entry where the count of unlocked ones reaches
    // the page; at page 0 that is a still locked first entry, which leaves
    // the count at 0 and so shows the opening text. A walk that runs out
    // lands on the opening entry.
    int total = 0;
    const JournalEntry* candidate = &j->entries[0];
    for (int i = 1; i < n; ++i) {
        if (Unlocked(j->entries[i], flags)) {
            ++total;
        }
        if (total == journal.page) {
            candidate = &j->entries[i];
            break;
        }
    }
    // Opened afresh: the new entry, when the player has it.
    if (step == 0 || journal.page == 0) {
        for (int i = 0; i < n; ++i) {
            if (j->entries[i].is_new && Unlocked(j->entries[i], flags)) {
                candidate = &j->entries[i];
                break;
            }
        }
    }
    Title(*candidate, flags);
    // No unlocked entry was counted: the opening text is shown, and the return skips the page
    // sound.
    if (total == 0) {
        journal.page = 0;
        Str_Copy(game.helpmessage2, j->entries[0].text ? j->entries[0].text : "", sizeof(game.helpmessage2));
        return;
    }
    // The walk ran out, for instance at page 3 with two entries unlocked. Setting the position to
    // 0 lets the next step forward begin at the first unlocked entry again.
    if (candidate == &j->entries[0]) {
        journal.page = 0;
    }
    Str_Copy(game.helpmessage2, candidate->text ? candidate->text : "", sizeof(game.helpmessage2));
    // A step of 0 opens the journal without turning a page, so it makes no sound.
    if (step != 0) {
        PlayPageTurn(player);
    }
}

// This and the next five bind an episode number to EP_JournalPage, so that they fit the
// build_journal_page slot, which passes just the player and the step.
void EP_Skidrow_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_SKIDROW, player, step);
}
void EP_Poisonville_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_POISONVILLE, player, step);
}
void EP_Shipyards_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_SHIPYARDS, player, step);
}
void EP_Steeltown_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_STEELTOWN, player, step);
}
void EP_Trainyard_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_TRAINYARD, player, step);
}
void EP_Radiocity_JournalPage(Edict* player, int step) {
    EP_JournalPage(EPISODE_RADIOCITY, player, step);
}

// Gives false only for a text over the size limit; a missing text or a lack of memory counts as
// read. In each of these cases the built-in texts are in force, because they are restored first.
bool EP_ReadJournalText(const char* text, int length) {
    RestoreBuiltInTexts();
    if (!text || length < 0) {
        return true;
    }
    if (length > JOURNAL_FILE_MAX) {
        g_engine.debug_print("Journal: %s is %i bytes (max %i), not read\n", JOURNAL_FILE, length, JOURNAL_FILE_MAX);
        return false;
    }
    // A private copy: the replacement texts point into the buffer made from it.
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy) {
        return true;
    }
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    // The length is measured again: a zero byte inside the text ends it there.
    ReadSections(copy, std::strlen(copy));
    std::free(copy);
    return true;
}

void EP_LoadJournal() {
    // A new level holds no indicator entity: the indicator starts again off.
    EP_ResetHelpIndicator();
    // Done before the file is looked for, so a level without journal.txt doesn't keep the texts of
    // the level before.
    RestoreBuiltInTexts();
    TextSearchRules rules;
    rules.max_length = JOURNAL_FILE_MAX + 1;   // a longer loose file is cut past the limit, then refused
    char* text = Text_LoadFileWith(JOURNAL_FILE, rules, nullptr, 0);
    if (!text) {
        return;
    }
    // The conversion comes before the length is taken, so the limit and the line checks apply to
    // the converted text.
    Text_ConvertCharset(text, JOURNAL_FILE);
    EP_ReadJournalText(text, static_cast<int>(std::strlen(text)));
    std::free(text);
}

// Releases the replacement buffer; the entries stay usable, as they point at the built-in texts
// again.
void EP_FreeJournal() {
    RestoreBuiltInTexts();
}

// The whole text is replaced by a blank and the caption, not just the words that matched. A text
// without the standard wording is left as it is.
void EP_MarkNewEntryText(char* text, int size) {
    if (!text || size <= 0 || !std::strstr(text, JOURNAL_NEW_ENTRY)) {
        return;
    }
    // The caption may be in the text itself: build it apart first.
    char marked[JOURNAL_CAPTION_MAX + 2];
    Com_sprintf(marked, sizeof(marked), " %s", journal.caption);
    Str_Copy(text, marked, static_cast<size_t>(size));
}

// Points into the shared state: the words behind it change when a journal is read or restored.
const char* EP_JournalCaption() {
    return journal.caption;
}

int EP_JournalPagePosition() {
    return journal.page;
}

// Back to the start of a program run: built-in texts, page 0 and the new mark on each opening
// entry. The players' progress bits are not touched.
void EP_ResetJournal() {
    RestoreBuiltInTexts();
    journal.page = 0;
    for (const JournalEpisode& j : JOURNALS) {
        for (int i = 0; i < j.count; ++i) {
            j.entries[i].is_new = i == 0 ? 1 : 0;
        }
    }
}
