// Console text rules: line kinds and colours, print levels, layout, word
// wrap, notify and chat timing with zero divisors, pasting, typed characters
// and the history with its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "patch/client/pt_console.h"

namespace {

// Most tests run a table of inputs and expected results through one Patch_Con_ function, so a new
// rule is usually one new row. The history tests work on a Ring, whose View() hands the library
// pointers to the ring's own lines and edit counter; loading and dropping duplicates therefore
// change the ring itself, and Back() reads the result. Their fixture gives each test its own
// folder, so saved files can't leak from one test into another.
TEST(ConsoleKinds, TextKindsByColourAndStart) {
    struct Case {
        const char* text;
        bool chat_colour;
        int kind;
    };
    // With the chat colour, a leading ':' alone isn't enough: ":player hello" has no second colon
    // and stays other chat. Without the colour, only the first byte 1 or 2 makes a line chat.
    const Case cases[] = {
        {"player: hello\n", true, CON_KIND_OTHER_CHAT},
        {":player: hello\n", true, CON_KIND_CHAT},
        {":player hello\n", true, CON_KIND_OTHER_CHAT},
        {">server says\n", true, CON_KIND_ALERT},
        {"\x01" "picked up\n", false, CON_KIND_CHAT},
        {"\x02" "picked up\n", false, CON_KIND_CHAT},
        {"player: hello\n", false, CON_KIND_PLAIN},
        {"", false, CON_KIND_PLAIN},
        {"", true, CON_KIND_OTHER_CHAT},
    };
    for (const Case& c : cases) EXPECT_EQ(Patch_Con_ClassifyText(c.text, c.chat_colour), c.kind) << c.text;
}

TEST(ConsoleKinds, ServerPrintLevelsSplitIntoKindAndLevel) {
    struct Case {
        int level;
        int kind, engine_level;
    };
    // Levels 4 to 31 carry both values: 9 gives kind 9 / 4 + 3 = 5 and level 9 % 4 = 1. Outside
    // that range the kind is -1 and the level passes through unchanged.
    const Case cases[] = {{9, 5, 1}, {4, 4, 0}, {31, 10, 3}, {3, -1, 3}, {0, -1, 0}, {32, -1, 32}, {-1, -1, -1}};
    for (const Case& c : cases) {
        int kind = 0, level = 0;
        Patch_Con_SplitPrintLevel(c.level, &kind, &level);
        EXPECT_EQ(kind, c.kind) << c.level;
        EXPECT_EQ(level, c.engine_level) << c.level;
    }
    float rgb[3];
    Patch_Con_KindColour(5, rgb);   // level 9 is green
    EXPECT_FLOAT_EQ(rgb[0], 0.5f);
    EXPECT_FLOAT_EQ(rgb[1], 1.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    Patch_Con_KindColour(200, rgb);   // past the table: plain
    EXPECT_FLOAT_EQ(rgb[0], 0.775f);
}

TEST(ConsoleLayout, SizeAndWidthFollowTheScreenAndVariables) {
    struct Case {
        int w, h;
        float scale, maxwidth;
        int size, width;
        float scale_after, maxwidth_after;
    };
    // The widths fit (w - 16) / size, held between 78 and the maxwidth variable: 1904 / 16 = 119
    // at scale 2, while 320 pixels give 38 and are raised to 78.
    const Case cases[] = {
        {640, 480, 0, 126, 8, 78, 0, 126},
        {1920, 1080, 0, 126, 9, 126, 0, 126},
        {1920, 1080, 0.5f, 126, 8, 126, 1, 126},
        {1920, 1080, 2, 126, 16, 119, 2, 126},
        {1920, 1080, 0, 10, 9, 78, 0, 78},
        {320, 200, 0, 126, 8, 78, 0, 126},
        {640, 480, 4, 126, 8, 78, 4, 126},     // 32-pixel characters would not fit 78 across
        {800, 0, 0, 126, 8, 98, 0, 126},       // a minimised window reports no height
    };
    for (const Case& c : cases) {
        // The layout writes corrected values back through these pointers, as when scale 0.5
        // becomes 1, so each row is copied first.
        float scale = c.scale, maxwidth = c.maxwidth;
        const ConLayout l = Patch_Con_Layout(c.w, c.h, &scale, &maxwidth);
        EXPECT_EQ(l.char_size, c.size) << c.w << "x" << c.h << " scale " << c.scale;
        EXPECT_EQ(l.line_width, c.width) << c.w << "x" << c.h << " scale " << c.scale;
        EXPECT_EQ(scale, c.scale_after);
        EXPECT_EQ(maxwidth, c.maxwidth_after);
        EXPECT_GE(l.line_width, CON_MIN_LINE_WIDTH);
        // Narrower lines mean more lines in the ring, so the minimum width is what keeps this
        // quotient in bounds.
        EXPECT_LE(CON_RING_BYTES / l.line_width, CON_KIND_LINES);
    }
}

TEST(ConsoleNotify, TimesAndAlphaWithZeroDivisors) {
    struct Case {
        float line_time, now, notify;
        bool visible;
        float alpha;
    };
    // Line times are in milliseconds, the notify time in seconds. Chat stays at 0.75 for the
    // notify time, then fades over an equal span: at age 4500 half the fade is done, giving 0.375,
    // though the notify line is already hidden.
    const Case cases[] = {
        {1000, 2000, 3, true, 0.75f},
        {1000, 4000, 3, true, 0.75f},
        {1000, 5500, 3, false, 0.375f},
        {1000, 7000, 3, false, 0.0f},
        {1000, 8000, 3, false, 0.0f},
        {0, 2000, 3, false, 0.0f},      // printed while loading: never a notify line
        {1000, 1000, 0, false, 0.0f},   // con_notifytime 0
        {1000, 1000, -2, false, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Patch_Con_NotifyVisible(c.line_time, c.now, c.notify), c.visible) << c.now << " " << c.notify;
        EXPECT_FLOAT_EQ(Patch_Con_ChatAlpha(c.line_time, c.now, c.notify), c.alpha) << c.now << " " << c.notify;
    }
    EXPECT_EQ(Patch_Con_ClampLines(0), 4);
    EXPECT_EQ(Patch_Con_ClampLines(8), 8);
    EXPECT_EQ(Patch_Con_ClampLines(100), 32);
}

TEST(ConsoleEditing, PasteTakesTheFirstPrintableLine) {
    struct Case {
        const char* clip;
        int size;
        const char* want;
    };
    // Tab and 0x7f are skipped, but a backspace ends the paste like a line break. The size counts
    // the closing null, so 4 leaves three characters. The literal is split after \x7f because 'c'
    // would otherwise be read as another hex digit.
    const Case cases[] = {
        {"map sample\nquit\n", 64, "map sample"},
        {"say hi\rrest", 64, "say hi"},
        {"a\tb\x7f" "c", 64, "abc"},
        {"abcdef", 4, "abc"},
        {"back\bspace", 64, "back"},
        {"", 64, ""},
        {"caf\xc3\xa9", 64, "caf"},
    };
    for (const Case& c : cases) {
        char out[64];
        Patch_Con_PasteText(c.clip, out, c.size);
        EXPECT_STREQ(out, c.want) << c.clip;
    }
    EXPECT_EQ(Patch_Con_TypedCharacter('a', false), 'a');
    EXPECT_EQ(Patch_Con_TypedCharacter('}', false), '}');
    EXPECT_EQ(Patch_Con_TypedCharacter('~', false), 0);
    EXPECT_EQ(Patch_Con_TypedCharacter('`', false), 0);
    EXPECT_EQ(Patch_Con_TypedCharacter(0x7f, false), 0);
    EXPECT_EQ(Patch_Con_TypedCharacter('"', false), '"');
    // A typed '~' is refused above, so one returned here can only mean a quote.
    EXPECT_EQ(Patch_Con_TypedCharacter('"', true), '~');
}

// A console history ring as the engine keeps it.
struct Ring {
    char lines[CON_HISTORY_SLOTS][CON_HISTORY_LINE]{};
    // Counts up without wrapping; the mask with 31 picks the slot, which is the line being edited.
    int edit = 0;
    Ring() {
        for (auto& l : lines) l[0] = ']';
    }
    ConHistory View() { return ConHistory{lines, &edit}; }
    void Enter(const char* text) {
        // Text starts after the ']' in column 0, so one byte less is available.
        snprintf(lines[edit & 31] + 1, CON_HISTORY_LINE - 1, "%s", text);
        ++edit;
        // Clearing the new edit line wipes the oldest entry once the ring is full, which leaves at
        // most 31 commands.
        lines[edit & 31][1] = 0;
        Patch_Con_HistoryDropDuplicate(View());
    }
    // Back(1) is the newest entry. The mask also wraps negative indexes: with edit 0, Back(1)
    // reads slot 31.
    std::string Back(int n) { return lines[(edit - n) & 31] + 1; }
};

// A file that can't be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConsoleHistory : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so this must be a writable array, not a pointer to a
        // literal.
        char tmpl[] = "/tmp/conhistXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/conhist.txt";
    }
    void TearDown() override {
        remove(path_.c_str());
        remove((path_ + ".tmp").c_str());
        // rmdir takes only an empty folder, so the files go first.
        rmdir(dir_.c_str());
    }
    std::string dir_, path_;
};

TEST_F(ConsoleHistory, DuplicatesKeepOneEntryAndTheFileHoldsNewestFirst) {
    Ring r;
    r.Enter("a");
    r.Enter("b");
    r.Enter("a");
    EXPECT_EQ(r.Back(1), "a");
    EXPECT_EQ(r.Back(2), "b");
    EXPECT_EQ(r.Back(3), "");
    ASSERT_TRUE(Patch_Con_HistorySave(r.View(), path_.c_str()));
    EXPECT_EQ(ReadAll(path_), "a\nb\n");
    EXPECT_NE(access((path_ + ".tmp").c_str(), F_OK), 0);
}

TEST_F(ConsoleHistory, FullRingRoundTripsThirtyOneLines) {
    Ring r;
    for (int i = 0; i < 40; ++i) r.Enter(("cmd" + std::to_string(i)).c_str());
    ASSERT_TRUE(Patch_Con_HistorySave(r.View(), path_.c_str()));
    Ring back;
    back.edit = 7;   // any edit slot: lines go in before it
    ASSERT_EQ(Patch_Con_HistoryLoad(back.View(), path_.c_str()), 31);
    // Of 40 commands cmd9 to cmd39 survive; Back(31) is cmd9.
    for (int n = 1; n <= 31; ++n) EXPECT_EQ(back.Back(n), "cmd" + std::to_string(40 - n)) << n;
    EXPECT_EQ(back.Back(32), "");   // the edit line itself is untouched
    // Re-entering an old command moves it to the front without losing the rest.
    back.Enter("cmd20");
    EXPECT_EQ(back.Back(1), "cmd20");
    EXPECT_EQ(back.Back(2), "cmd39");
}

TEST_F(ConsoleHistory, LongLinesRunOnAndAMissingFileLoadsNothing) {
    Ring r;
    // -1 tells a missing file from one that holds no lines.
    EXPECT_EQ(Patch_Con_HistoryLoad(r.View(), path_.c_str()), -1);
    FILE* f = fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const std::string longline(300, 'x');
    fprintf(f, "%s\nshort\r\n", longline.c_str());
    fclose(f);
    ASSERT_EQ(Patch_Con_HistoryLoad(r.View(), path_.c_str()), 3);
    // The 300 characters split into 253 and 47, the first piece counting as newer because the file
    // runs from newest to oldest. With "short", stripped of its carriage return, that makes the
    // three lines loaded.
    EXPECT_EQ(r.Back(1), std::string(253, 'x'));
    EXPECT_EQ(r.Back(2), std::string(47, 'x'));
    EXPECT_EQ(r.Back(3), "short");
}

TEST_F(ConsoleHistory, AFailedWriteKeepsTheOldFile) {
    FILE* f = fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("old\n", f);
    fclose(f);
    // The temporary file's place is taken by a folder: nothing can be written.
    ASSERT_EQ(mkdir((path_ + ".tmp").c_str(), 0700), 0);
    Ring r;
    r.Enter("new");
    EXPECT_FALSE(Patch_Con_HistorySave(r.View(), path_.c_str()));
    // The save must fail before it touches the real file, so the old history survives whole.
    EXPECT_EQ(ReadAll(path_), "old\n");
    rmdir((path_ + ".tmp").c_str());
}

}  // namespace
