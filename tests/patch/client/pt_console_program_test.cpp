// The console in the running program, with and without the patch library:
// the row width that follows the screen and con_maxwidth (and the limits a
// bad value is held to), and the line editor with its cursor, typed
// characters, word moves, Delete and pasting.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

// Waits in the key script until the first frame is drawn (the console, as no
// level is started).
constexpr const char* kStartWait = "until ref.log EndDisplayFrame\nframes 10\n";

// The longest run of 'x' on one line of text.
int LongestRun(const std::string& text) {
    int best = 0, run = 0;
    for (char c : text) {
        run = c == 'x' ? run + 1 : 0;
        if (run > best) best = run;
    }
    return best;
}

// A word of 150 characters is cut at the row's end; the dump shows how wide
// the rows are. The null renderer's screen is 1280 x 720: the engine's rows
// are 1280 / 8 - 2 = 158 wide (the entered line "]echo xxx..." fits); the
// library's are at most con_maxwidth (126 by default, at least 78) and the
// screen's 1264 / 8: 120 of the word after "]echo " and the rest in the next
// row, or at 78 columns 72 and then a whole row of 78. (The echo's own
// print is missing: the word is too long for the command line.)
TEST(PtConsoleProgram, RowsFollowTheScreenAndConMaxwidth) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int with_run, without_run;   // the longest row of the word
        const char* with_scale;   // what con_scale reads back with the library
    };
    const Case cases[] = {
        {"defaults", {}, 120, 150, "\"con_scale\" is \"0\""},
        {"a narrower limit", {"+set", "con_maxwidth", "100"}, 94, 150, nullptr},
        {"below the least width", {"+set", "con_maxwidth", "-5", "+set", "con_scale", "0.5"}, 78, 150,
         "\"con_scale\" is \"1\""},
        {"not a number", {"+set", "con_maxwidth", "nan"}, 78, 150, nullptr},
    };
    const std::string word(150, 'x');
    for (const Case& c : cases) {
        for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
            const bool with = mode == PatchMode::With;
            SCOPED_TRACE(std::string(c.what) + (with ? ", library" : ", no library"));
            ScratchBase base;
            PlaceProgram(base.root, mode);
            // In pieces: the window's event queue holds 256 events a frame.
            std::string keys = std::string(kStartWait) + "type echo \n";
            for (int i = 0; i < 5; ++i) keys += "type " + word.substr(0, 30) + "\nframes 2\n";
            keys += "press Return\nframes 3\n";
            // The key script's keyboard has no underscore key; the typed
            // character comes only to the library's editor.
            if (with) keys += "type con\nchars _\ntype scale\npress Return\nframes 3\n";
            keys += "type condump rows\npress Return\nframes 3\ntype quit\npress Return\n";
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"+echo", "at the console"});
            const KeyRun r = RunWithKeys(base, keys, args);
            const std::string& out = r.result.output;
            EXPECT_EQ(r.result.status, 0) << out;
            const std::string dump = base.Read("main/rows.txt");
            ASSERT_NE(dump.find("xxxxxxxx"), std::string::npos) << "the key script did not reach the console\n" << out;
            EXPECT_EQ(LongestRun(dump), with ? c.with_run : c.without_run) << dump;
            if (with && c.with_scale) {
                EXPECT_NE(out.find(c.with_scale), std::string::npos) << out;
            }
        }
    }
}

// The editor with the library: Left moves the cursor (the engine's Left
// deletes), a typed character goes in at the cursor, Delete deletes there,
// Control+Left goes back a word and Control+V pastes the clipboard's first
// line there without its control characters. Characters arrive only
// through the window's character messages, so "chars" types what no key
// of the script's keyboard could.
TEST(PtConsoleProgram, TheLineEditorHasACursorAndTypedCharacters) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        const std::string keys = std::string(kStartWait) +
                                 "type echo one abc\n"
                                 "press Left\nchars X_\npress Delete\n"
                                 "down Left Ctrl\npress Left\nup Left Ctrl\n"
                                 "clipboard [pre\\tfix]\\nsecond line\n"
                                 "down Left Ctrl\npress V\nup Left Ctrl\n"
                                 "press End\nchars !\n"
                                 "press Return\nframes 3\ntype quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys, {"+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(out.find("]echo one"), std::string::npos) << "the key script did not reach the console\n" << out;
        if (with) {
            EXPECT_NE(out.find("]echo one [prefix]abX_!\n"), std::string::npos) << out;
            EXPECT_EQ(out.find("second line"), std::string::npos) << out;
        } else {
            // Left deletes (with Control too), the typed characters are not
            // the engine's, the paste goes to the end.
            EXPECT_NE(out.find("]echo one a[pre"), std::string::npos) << out;
        }
    }
}

// The rows' first characters drawn over the game in the last whole frame
// that shows the marker: their heights, top down. With the library the
// notify rows are drawn by its text drawer at x 8 in the ordinary text's
// colour; the engine draws them with its console font at x 2.
std::vector<int> NotifyRows(const std::string& log, const std::string& marker, bool with) {
    const size_t mark = log.rfind(marker);
    if (mark == std::string::npos) return {};
    const size_t begin = log.rfind("BeginDisplayFrame", mark);
    const size_t end = log.find("EndDisplayFrame", mark);
    if (begin == std::string::npos || end == std::string::npos) return {};
    std::vector<int> rows;
    std::istringstream in(log.substr(begin, end - begin));
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0;
        char colour[64] = {};
        const bool row = with ? sscanf(line.c_str(), "DrawCharScaled %d %d %d %63[0-9. ]", &x, &y, &c, colour) == 4 &&
                                    x == 8 && std::string(colour).rfind("0.775 0.7 0.625", 0) == 0
                              : sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3 && x == 2;
        if (row && (rows.empty() || rows.back() != y)) rows.push_back(y);
    }
    return rows;
}

// In the sample level, of eight lines printed in the game con_notifylines 6
// show with the library, 13 pixels apart (the 8-pixel characters' line
// height); the engine shows 4, 8 pixels apart. (A smaller view, whose
// border tiles mark the frames after the prints, keeps the notify lines:
// the sky command would prepare the level again and clear them.)
TEST(PtConsoleProgram, NotifyLinesFollowConNotifylines) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        PlaceGameLibrary(base);
        std::string lines;
        for (int i = 1; i <= 8; ++i) lines += "echo notify line " + std::to_string(i) + "\n";
        base.Write("main/lines.cfg", lines);
        base.Write("main/play.cfg", "set con_notifylines 6\nbind F9 \"viewsize 90;exec lines.cfg\"\n"
                                    "bind F11 quit\nmap sample\n");
        const KeyRun r = RunWithKeys(base,
                                     "until ref.log RenderScene \nframes 20\npress F9\n"
                                     "until ref.log backtile\nframes 10\npress F11\n",
                                     {"+exec", "play.cfg"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(r.log.find("backtile"), std::string::npos) << "the level did not run\n" << out;
        const std::vector<int> want = with ? std::vector<int>{0, 13, 26, 39, 52, 65} : std::vector<int>{0, 8, 16, 24};
        EXPECT_EQ(NotifyRows(r.log, "backtile", with), want);
    }
}

// The player's own "disconnect" is no error with the library: the line
// comes plainly, without the engine's frame of asterisks and "ERROR:".
TEST(PtConsoleProgram, TheOwnDisconnectIsPrintedPlainly) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        const std::string keys = std::string(kStartWait) + "type disconnect\npress Return\nframes 3\n"
                                                           "type quit\npress Return\n";
        const KeyRun r = RunWithKeys(base, keys, {"+echo", "at the console"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(out.find("]disconnect"), std::string::npos) << "the key script did not reach the console\n" << out;
        EXPECT_EQ(out.find("ERROR: Disconnected from server") != std::string::npos, !with) << out;
        EXPECT_NE(out.find("Disconnected from server\n"), std::string::npos) << out;
    }
}

// Chat in the sample level: with the library the typed characters reach the
// chat line, a double quote as "~", and the chat line the server sends back
// is drawn in the chat area in its kind's colour (other chat: 0.75 0.875 1).
// Without the library the character messages type nothing.
TEST(PtConsoleProgram, TypedChatReachesTheServerAndTheChatArea) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        ScratchBase base;
        PlaceProgram(base.root, mode);
        PlaceGameLibrary(base);
        base.Write("main/play.cfg", "bind F8 messagemode\nbind F11 quit\nmap sample\n");
        const KeyRun r = RunWithKeys(base,
                                     "until ref.log RenderScene \nframes 20\npress F8\nframes 2\n"
                                     "chars hi \"there\"\nframes 2\npress Return\nframes 30\npress F11\n",
                                     {"+exec", "play.cfg"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        ASSERT_NE(r.log.find("RenderScene"), std::string::npos) << "the level did not run\n" << out;
        EXPECT_EQ(out.find("hi ~there~") != std::string::npos, with) << out;
        EXPECT_EQ(out.find("hi \"there\""), std::string::npos) << out;
        EXPECT_EQ(r.log.find(" 0.75 0.875 1 ") != std::string::npos, with);
    }
}

}  // namespace
