// Command buffer, tokeniser, expansion, aliases, registry and the start-up
// "+" commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/command_layers.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "shared/shared.h"
#include "engine/foundation/zone.h"

namespace {

// Feeds script text to the command buffer and checks what reaches the console, the command
// handlers and the forwarder. Most tests call Run, which queues the text, executes it and returns
// what was printed; tests that care about queue order add pieces with the Cbuf functions, execute,
// and then call Take. Where the exact arguments matter, RecordCommand and RecordForward store them
// in globals that SetUp empties before each test. Expected strings often hold a blank before the
// newline, because echo prints one after each argument.
std::string& g_console = CapturedText();

// Lines seen by the "rec" command: its arguments and args text.
struct Recorded {
    std::vector<std::string> argv;
    // Everything after the command name, so "rec a b" gives "a b" here while argv also holds "rec"
    // at index 0.
    std::string args;
};
// One entry per execution, in the order the commands ran, so its size also shows that a discarded
// line never reached the handler.
std::vector<Recorded> g_recorded;
// Copies the tokens into strings so that they outlast the line being executed. Tests register it
// under other names too, and argv[0] then tells which command ran.
void RecordCommand() {
    Recorded r;
    for (int i = 0; i < Cmd_ArgCount(); i++) r.argv.emplace_back(Cmd_Arg(static_cast<unsigned>(i)));
    r.args = Cmd_ArgsText();
    g_recorded.push_back(r);
}

std::vector<std::string> g_forwarded;
// Joins name and arguments with a bar, so one comparison covers both: "unknownword $secret" is
// kept as "unknownword|$secret".
void RecordForward() { g_forwarded.emplace_back(std::string(Cmd_Arg(0)) + "|" + Cmd_ArgsText()); }

class CmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        // Added only when missing, since adding a name twice prints a message.
        if (!Cmd_Exists("rec")) Cmd_AddCommand("rec", RecordCommand);
        // Comes after the start-up calls, so that nothing they print ends up in a test's first
        // expectation.
        g_console.clear();
        g_recorded.clear();
        g_forwarded.clear();
    }
    // The forwarder is global. Left in place, it would swallow the unknown command that a later
    // test expects to see reported.
    void TearDown() override { Cmd_SetForwarder(nullptr); }

    // Text counts as typed locally unless a test says otherwise; the source decides whether $
    // names are expanded.
    static std::string Run(const std::string& text, CMD_SOURCE source = CMD_SOURCE_LOCAL) {
        return RunCommands(text, source);
    }
    static std::string Take() { return TakeCaptured(); }
};

// ---- Splitting lines -------------------------------------------------------------

TEST_F(CmdTest, LinesSplitAtNewlinesAndUnquotedSemicolons) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"echo a;echo b\n", "a \nb \n"},
        {"echo \"a;b\"\n", "a;b \n"},
        {"echo a\necho b", "a \nb \n"},                           // last line needs no newline
        {"echo \"a;echo b\n", "Line has unmatched quote, discarded.\n"},  // ; stays in the line
        {"echo x \"y\" ; echo z\n", "x y \nz \n"},
        {";;\n\necho q\n", "q \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Run(c.text), c.printed);
        // Discarded lines must be consumed as well, not left to be tried again.
        EXPECT_EQ(Cbuf_PendingLength(), 0);
    }
}

TEST_F(CmdTest, WaitLeavesTheRestForTheNextRun) {
    // The wait ends this run at once, so the echo behind it on the same line stays queued until
    // the next execute.
    EXPECT_EQ(Run("wait;echo b\n"), "");
    EXPECT_GT(Cbuf_PendingLength(), 0);
    Cbuf_ExecuteAll();
    EXPECT_EQ(Take(), "b \n");
}

TEST_F(CmdTest, LinesOfLineBufferSizeAreDiscardedWithoutHarm) {
    // 1023 characters is the longest line that fits the line buffer.
    const std::string fits = "rec " + std::string(1019, 'a');
    // Four characters of "rec " and 1020 more make 1024, one over the longest line.
    const std::string too_long = "rec " + std::string(1020, 'b');
    const std::string huge = "rec " + std::string(5000, 'c');
    // The lines go in together to show that dropping one does not disturb its neighbours: the line
    // before runs, and so does the echo after.
    EXPECT_EQ(Run(fits + "\n" + too_long + "\n" + huge + "\necho after\n"),
              "Line exceeded 1024 chars, discarded.\n"
              "Line exceeded 1024 chars, discarded.\n"
              "after \n");
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].args, std::string(1019, 'a'));
}

// ---- Overflow ------------------------------------------------------------------------

TEST_F(CmdTest, TextThatWouldOverflowIsRefusedAndPendingTextKept) {
    const std::string pending = "rec " + std::string(16365, 'x') + "\n";   // 16370 bytes
    ASSERT_EQ(pending.size(), 16370u);
    Cbuf_AddText(pending.c_str());
    ASSERT_EQ(Cbuf_PendingLength(), 16370);

    // Nineteen characters here; the newline added at each use makes twenty. 16370 + 20 is 16390,
    // past the 16383 bytes the buffer can hold.
    const std::string twenty(19, 'y');
    Cbuf_AddText((twenty + "\n").c_str());
    EXPECT_EQ(Take(), "Cbuf_AddText: overflow\n");
    // Text put in front meets the same limit and prints the same message as text added at the end.
    Cbuf_PrependText((twenty + "\n").c_str());
    EXPECT_EQ(Take(), "Cbuf_AddText: overflow\n");
    // Five characters of "echo ", fourteen letters and the newline are again twenty bytes.
    Cbuf_ExecuteText(EXEC_WHEN_INSERT, ("echo " + std::string(14, 'n') + "\n").c_str());
    EXPECT_EQ(Take(), "Cbuf_AddText: overflow\n");
    // A refusal is all or nothing: no part of the three texts was added.
    EXPECT_EQ(Cbuf_PendingLength(), 16370);

    // 13 more bytes fit (16383 in use); 14 would not.
    Cbuf_AddText("echo fits 13\n");
    EXPECT_EQ(Cbuf_PendingLength(), 16383);
    Cbuf_ExecuteAll();
    // The long pending line is over the line limit and is dropped when executed, so only the
    // 13-byte command prints.
    EXPECT_EQ(Take(), "Line exceeded 1024 chars, discarded.\nfits 13 \n");
}

TEST_F(CmdTest, AliasThatNoLongerFitsIsRefusedNotFatal) {
    Run("alias big \"echo " + std::string(100, 'z') + "\"\n");
    // Pending text leaves less room than the alias value needs.
    const std::string filler = "echo " + std::string(16300, 'f') + "\n";
    // The two texts fit together: 4 + 16306 = 16310 bytes. Once "big" is taken out, 16306 remain,
    // and the alias value of 105 characters would bring that to 16411, over 16383.
    Cbuf_AddText("big\n");
    Cbuf_AddText(filler.c_str());
    ASSERT_NO_THROW(Cbuf_ExecuteAll());
    const std::string out = Take();
    // Searched for rather than compared whole, because the filler is itself too long a line and
    // prints its own message.
    EXPECT_NE(out.find("Cbuf_AddText: overflow\n"), std::string::npos);
    EXPECT_EQ(Cbuf_PendingLength(), 0);
}

// ---- Aliases ------------------------------------------------------------------------

TEST_F(CmdTest, RecursiveAliasStopsAndEmptiesTheBuffer) {
    // In the doubling case each expansion swaps one call for two, so after 15 expansions 16 calls
    // are waiting. Dropping the 16th expansion still leaves 15, and the run goes on until its hard
    // limit prints the second note.
    const struct {
        const char* definition;
        size_t notes;
    } cases[] = {
        {"alias loop loop\n", 1},
        {"alias loop \"echo x;loop\"\n", 1},
        // Doubles at each step: the 16th drop does not end it, the run's
        // hard limit does.
        {"alias loop \"loop;loop\"\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // Replaces the previous round's alias of the same name.
        Run(c.definition);
        const std::string out = Run("loop\n");
        size_t count = 0;
        for (size_t at = out.find("ALIAS_LOOP_COUNT\n"); at != std::string::npos;
             at = out.find("ALIAS_LOOP_COUNT\n", at + 1)) {
            count++;
        }
        // The exact count matters: a note for each dropped call would flood the console in the
        // doubling case.
        EXPECT_EQ(count, c.notes);
        EXPECT_EQ(Cbuf_PendingLength(), 0);
    }
}

// Only the 16th expansion of a run is dropped; later ones expand again.
TEST_F(CmdTest, OnlyTheSixteenthAliasExpansionOfARunIsDropped) {
    Run("alias loop loop\nalias hi \"echo hi\"\n");
    std::string twenty, nineteen;
    for (int i = 0; i < 20; ++i) twenty += "hi;";
    // Calls 1 to 15 print, the 16th prints the note instead, and calls 17 to 20 print again: 15 +
    // 4 = 19 lines of "hi".
    for (int i = 0; i < 19; ++i) nineteen += i == 15 ? "ALIAS_LOOP_COUNT\nhi \n" : "hi \n";
    EXPECT_EQ(Run(twenty + "\n"), nineteen);
    // The loop uses up 16 expansions and ends with the dropped one, so "hi" is the 17th and runs.
    EXPECT_EQ(Run("loop\nhi\n"), "ALIAS_LOOP_COUNT\nhi \n");
    // The count belongs to one run; a new run starts from zero.
    EXPECT_EQ(Run("hi\n"), "hi \n");
}

TEST_F(CmdTest, AliasCommandListsReplacesAndRefusesLongNames) {
    Run("alias greet echo hello world\n");
    EXPECT_EQ(Run("greet\n"), "hello world \n");
    Run("alias greet echo bye\n");
    EXPECT_EQ(Run("GREET\n"), "bye \n");   // invoked without regard to case
    // An alias without a value is accepted and listed with nothing after the colon.
    Run("alias empty\n");
    // The second definition replaced the first, so greet is listed once, with its new value.
    EXPECT_EQ(Run("alias\n"), "Current alias commands:\nempty : \n\ngreet : echo bye\n\n");
    EXPECT_EQ(Run("alias " + std::string(32, 'n') + " echo\n"), "Alias name is too long\n");
    // One character shorter than the refused name: 31 is the longest that is accepted.
    Run("alias " + std::string(31, 'n') + " echo ok\n");
    EXPECT_EQ(Run(std::string(31, 'n') + "\n"), "ok \n");
}

// ---- Expansion -----------------------------------------------------------------------

TEST_F(CmdTest, ExpansionCases) {
    // The four values cover a plain name, a name that expands to itself, a name reached through
    // another, and a value long enough that two copies overflow a line.
    Cvar_SetString("who", "world");
    Cvar_SetString("self", "$self");
    Cvar_SetString("chain", "$who");
    Cvar_SetString("big", std::string(600, 'b').c_str());
    // Holds both the returned text and the message, since a discarded line is reported on the
    // console as well as by a null result.
    struct Case {
        const char* text;
        const char* expanded;   // nullptr: discarded
        const char* printed;
    };
    // Expanded text is scanned again, which is how $chain becomes "world" and why $self never
    // settles. For the overflow case, 5 + 600 + 1 + 600 gives 1206 characters.
    const Case cases[] = {
        {"echo $who", "echo world", ""},
        {"echo $ who", "echo world", ""},                 // blanks after $ skipped
        {"echo $\"who\"", "echo world", ""},              // quoted name
        {"echo \"$who\"", "echo \"$who\"", ""},           // not inside quotes
        {"echo $chain!", "echo ", ""},                    // the name runs to the next blank
        {"echo $chain", "echo world", ""},
        {"echo $nothing.", "echo ", ""},
        {"echo cost$", "echo cost$", ""},                  // nothing follows
        {"echo $self", nullptr, "Macro expansion loop, discarded.\n"},
        {"echo $big $big", nullptr, "Expanded line exceeded 1024 chars, discarded.\n"},
        {"echo \"open", nullptr, "Line has unmatched quote, discarded.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* out = Cmd_ExpandVariables(c.text);
        if (c.expanded) {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out, c.expanded);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(Take(), c.printed);
    }
    // A line that is already 1024 characters long is refused even though it holds nothing to
    // expand.
    EXPECT_EQ(Cmd_ExpandVariables(std::string(1024, 'a').c_str()), nullptr);
    EXPECT_EQ(Take(), "Line exceeded 1024 chars, discarded.\n");
}

// ---- Where text came from -----------------------------------------------------------

TEST_F(CmdTest, NetworkTextIsNeverExpanded) {
    Cvar_SetString("secret", "hunter2");
    // Interleaved local and network lines each keep their own source.
    Cbuf_AddText("echo $secret\n");
    // Queued between two local lines with the same text, so a source kept for the whole buffer
    // instead of per line would show up in the output.
    Cbuf_AddTextFrom("echo $secret\n", CMD_SOURCE_NETWORK);
    Cbuf_AddText("echo $secret\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Take(), "hunter2 \n$secret \nhunter2 \n");

    // A line that is partly network text is network text.
    Cbuf_AddTextFrom("echo $secret", CMD_SOURCE_NETWORK);
    // The network piece had no newline, so this text continues its line. Both names must stay
    // unexpanded, including the one added locally.
    Cbuf_AddText(" $secret\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Take(), "$secret $secret \n");

    // Network text put in front of local text, or deferred across a level
    // change, keeps its source.
    Cbuf_AddText("echo $secret\n");
    Cbuf_PrependTextFrom("echo $secret\n", CMD_SOURCE_NETWORK);
    // Moves the queue aside with its sources and leaves the buffer empty. Restoring puts it in
    // front of what was queued meanwhile, so "first" prints last.
    Cbuf_SaveDeferred();
    EXPECT_EQ(Cbuf_PendingLength(), 0);
    Cbuf_AddText("echo first\n");
    Cbuf_RestoreDeferred();
    Cbuf_ExecuteAll();
    EXPECT_EQ(Take(), "$secret \nhunter2 \nfirst \n");
}

TEST_F(CmdTest, AliasDefinedByTheNetworkDoesNotExpandWhenRunLocally) {
    Cvar_SetString("secret", "hunter2");
    // The alias keeps the source of the line that defined it. Otherwise the network could plant a
    // $ name and have it expanded when the user runs the alias.
    Run("alias leak \"rec $secret\"\n", CMD_SOURCE_NETWORK);
    Run("alias mine \"rec $secret\"\n");
    Run("leak\nmine\n");
    ASSERT_EQ(g_recorded.size(), 2u);
    // The name arrives as plain text, although the line that called the alias was local.
    EXPECT_EQ(g_recorded[0].argv, (std::vector<std::string>{"rec", "$secret"}));
    EXPECT_EQ(g_recorded[1].argv, (std::vector<std::string>{"rec", "hunter2"}));
}

TEST_F(CmdTest, ForwardedNetworkLinesAreNotExpanded) {
    Cvar_SetString("secret", "hunter2");
    Cmd_SetForwarder(RecordForward);
    // Has to be registered, though without a handler: a name that is not registered goes to the
    // forwarder instead, as the third line below does.
    Cmd_AddCommand("say", nullptr);   // handlerless: goes through "cmd"
    Cmd_AddCommand("cmd", RecordCommand);
    Run("say $secret\n", CMD_SOURCE_NETWORK);
    Run("say $secret\n");
    Run("unknownword $secret\n", CMD_SOURCE_NETWORK);
    ASSERT_EQ(g_recorded.size(), 2u);
    // The line was run again as "cmd say $secret", so the original command name is now part of the
    // arguments. Going round through "cmd" must not lose the network source.
    EXPECT_EQ(g_recorded[0].args, "say $secret");
    EXPECT_EQ(g_recorded[1].args, "say hunter2");
    // Only the unregistered word got here; both "say" lines ended at "cmd".
    ASSERT_EQ(g_forwarded.size(), 1u);
    EXPECT_EQ(g_forwarded[0], "unknownword|$secret");
}

TEST_F(CmdTest, UnknownCommandWithoutForwarderIsReported) {
    EXPECT_EQ(Run("nosuchthing 1 2\n"), "Unknown command \"nosuchthing\"\n");
    // A handlerless command whose "cmd" is handlerless too must not loop.
    Cmd_AddCommand("cmd", nullptr);
    Cmd_AddCommand("kill", nullptr);
    // The message names "cmd", not "kill": the line was retried through "cmd", and that is where
    // it stopped.
    EXPECT_EQ(Run("kill\n"), "Unknown command \"cmd\"\n");
}

// ---- Tokenising -----------------------------------------------------------------------

TEST_F(CmdTest, TokenizeKeepsEightyArgumentsAndTheArgsText) {
    // The line ends up with 81 words, one more than the tokeniser keeps. The last one, w80, is
    // lost as an argument but must still be in the args text.
    std::string line = "first";
    for (int i = 1; i <= 80; i++) line += " w" + std::to_string(i);
    Cmd_Tokenize((line + "   \t ").c_str(), 0);
    EXPECT_EQ(Cmd_ArgCount(), 80);
    EXPECT_STREQ(Cmd_Arg(79), "w79");
    EXPECT_STREQ(Cmd_Arg(80), "");
    // An index too large for a signed int; treated as signed it would turn negative and slip under
    // a simple upper check.
    EXPECT_STREQ(Cmd_Arg(4000000000u), "");
    // Skips the six characters of "first " to leave the expected arguments.
    EXPECT_EQ(std::string(Cmd_ArgsText()), line.substr(6));   // trailing blanks removed

    // The quotes group two words into one argument, and the comment adds none.
    Cmd_Tokenize("say \"two words\" // comment", 0);
    EXPECT_EQ(Cmd_ArgCount(), 2);
    EXPECT_STREQ(Cmd_Arg(1), "two words");
    Cmd_Tokenize("a b\nc d", 0);   // a newline ends the line
    EXPECT_EQ(Cmd_ArgCount(), 2);

    // A blank line must also clear the words left by the previous call.
    Cmd_Tokenize("   ", 0);
    EXPECT_EQ(Cmd_ArgCount(), 0);
    EXPECT_STREQ(Cmd_ArgsText(), "");
}

// ---- Registry and completion -------------------------------------------------------------

TEST_F(CmdTest, RegistryRefusalsAndRemoval) {
    // A variable with a non-empty value holds its name against commands.
    Cvar_SetString("taken", "1");
    Cmd_AddCommand("taken", RecordCommand);
    EXPECT_EQ(Take(), "Cmd_AddCommand: taken already defined as a var\n");
    Cvar_SetString("emptyvar", "");
    Cmd_AddCommand("emptyvar", RecordCommand);   // an empty variable does not block
    EXPECT_EQ(Take(), "");
    Cmd_AddCommand("rec", RecordCommand);
    EXPECT_EQ(Take(), "Cmd_AddCommand: rec already defined\n");
    Cmd_AddCommand("REC", RecordCommand);        // registry names are case-sensitive
    EXPECT_EQ(Take(), "");

    // Must take out the exact spelling only, leaving "rec" in place.
    Cmd_RemoveCommand("REC");
    EXPECT_FALSE(Cmd_Exists("REC"));
    EXPECT_TRUE(Cmd_Exists("rec"));
    // Removing a name that is not there is reported and changes nothing.
    Cmd_RemoveCommand("REC");
    EXPECT_EQ(Take(), "Cmd_RemoveCommand: REC not added\n");
}

TEST_F(CmdTest, CompletionPrefersExactNamesThenNewestPrefix) {
    // Each name begins with the one before it or shares its start with the aliases below, so exact
    // and prefix matches compete.
    Cmd_AddCommand("map", RecordCommand);
    Cmd_AddCommand("maplist", RecordCommand);
    Run("alias mapx echo\nalias ma echo\n");
    EXPECT_STREQ(Cmd_CompleteName("map"), "map");       // exact command
    EXPECT_STREQ(Cmd_CompleteName("ma"), "ma");         // exact alias beats command prefixes
    EXPECT_STREQ(Cmd_CompleteName("mapl"), "maplist");
    EXPECT_STREQ(Cmd_CompleteName("mapx"), "mapx");
    // An empty string is a prefix of every name, yet it must complete to nothing.
    EXPECT_EQ(Cmd_CompleteName(""), nullptr);
    EXPECT_EQ(Cmd_CompleteName("zzz"), nullptr);
    Cmd_AddCommand("mapnew", RecordCommand);
    EXPECT_STREQ(Cmd_CompleteName("mapn"), "mapnew");
}

using CmdDeathTest = CmdTest;

TEST_F(CmdDeathTest, BadExecWhenIsFatal) {
    // The statement runs in a child process, which must exit with status 1 and print the message
    // to its error output; the test program itself carries on.
    EXPECT_EXIT(Cbuf_ExecuteText(7, "echo x\n"), ::testing::ExitedWithCode(1), "Cbuf_ExecuteText: bad exec_when");
}

TEST_F(CmdTest, ExecuteTextNowInsertAppend) {
    Cbuf_AddText("echo middle\n");
    Cbuf_ExecuteText(EXEC_WHEN_APPEND, "echo last\n");
    Cbuf_ExecuteText(EXEC_WHEN_INSERT, "echo first\n");
    // Runs at once, ahead of the three queued lines and without needing a newline. The queue is
    // left alone until the next execute.
    Cbuf_ExecuteText(EXEC_WHEN_NOW, "echo now");
    EXPECT_EQ(Take(), "now \n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Take(), "first \nmiddle \nlast \n");
}

// ---- exec ---------------------------------------------------------------------------------

TEST_F(CmdTest, ExecRunsTheScriptBeforeWhatFollowed) {
    char tmpl[] = "/tmp/bv_cmd_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why the template is a
    // writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "main");
    std::ofstream(root / "main/script.cfg") << "echo one\necho two";   // no final newline
    // Must be set before FS_Init, so that the file system starts on the temporary tree and finds
    // scripts in its main folder.
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    // Throws away what the file system printed while starting.
    Take();

    // The script's last line has no newline, yet it must not run together with the "echo after"
    // queued behind it.
    EXPECT_EQ(Run("exec script.cfg\necho after\n"), "execing script.cfg\none \ntwo \nafter \n");
    EXPECT_EQ(Run("exec missing.cfg\n"), "couldn't exec missing.cfg\n");
    EXPECT_EQ(Run("exec\n"), "exec <filename> : execute a script file\n");
    std::filesystem::remove_all(root);
}

TEST_F(CmdTest, ScriptsThatRunThemselvesEndWithOneMessage) {
    char tmpl[] = "/tmp/bv_cmd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "main");
    // The three shapes of endless script are one that calls itself, a pair that call each other,
    // and one whose pending calls grow at each step.
    std::ofstream(root / "main/self.cfg") << "exec self.cfg\n";
    std::ofstream(root / "main/ping.cfg") << "echo ping\nexec pong.cfg\n";
    std::ofstream(root / "main/pong.cfg") << "exec ping.cfg\necho pong\n";
    std::ofstream(root / "main/twice.cfg") << "exec twice.cfg\nexec twice.cfg\n";   // doubles at each step
    std::ofstream(root / "main/plain.cfg") << "echo plain\n";
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    Take();

    // Built from the constant, so the test follows the limit if it changes. The limit is the first
    // script that is refused, hence one less.
    const std::string limit_message = "more than " + std::to_string(EXEC_LOOP_COUNT - 1) + " scripts in one run";
    for (const char* script : {"self.cfg", "ping.cfg", "twice.cfg"}) {
        SCOPED_TRACE(script);
        const std::string out = Run(std::string("exec ") + script + "\n");
        size_t messages = 0, runs = 0;
        for (size_t at = out.find(limit_message); at != std::string::npos; at = out.find(limit_message, at + 1))
            messages++;
        for (size_t at = out.find("execing "); at != std::string::npos; at = out.find("execing ", at + 1)) runs++;
        // Even the doubling script, with many calls still queued when the limit is reached, may
        // print the message only once.
        EXPECT_EQ(messages, 1u) << out.substr(0, 400);
        EXPECT_EQ(runs, static_cast<size_t>(EXEC_LOOP_COUNT - 1));
        // What the scripts left in the queue is dropped with the run instead of spilling into the
        // next one.
        EXPECT_EQ(Cbuf_PendingLength(), 0);
        // The next run starts counting again.
        EXPECT_EQ(Run("exec plain.cfg\n"), "execing plain.cfg\nplain \n");
    }
    std::filesystem::remove_all(root);
}

// ---- Start-up "+" commands -----------------------------------------------------------------

TEST_F(CmdTest, StartupSetsRunFirstAndOtherPlusCommandsAfter) {
    // Writable arrays are used because the argument vector takes char pointers, which string
    // literals do not convert to.
    char a0[] = "exe", a1[] = "+set", a2[] = "game", a3[] = "mygame", a4[] = "+map", a5[] = "start",
         a6[] = "+god", a7[] = "+map", a8[] = "e1-m2";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    Com_StoreArgs(9, argv);
    Cmd_AddCommand("map", RecordCommand);
    Cmd_AddCommand("god", RecordCommand);

    // With 0 the "+set" triples run but stay among the stored arguments, so a second pass can
    // apply them again.
    Cbuf_AddStartupSets(0);
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("game"), "mygame");
    EXPECT_STREQ(Com_Arg(1), "+set");   // not blanked the first time
    // The first pass runs only the sets; "+map" and "+god" have to wait.
    EXPECT_TRUE(g_recorded.empty());

    // With 1 the triples are blanked as they are queued, so they are not taken for ordinary "+"
    // commands below.
    Cbuf_AddStartupSets(1);
    EXPECT_STREQ(Com_Arg(1), "");
    EXPECT_STREQ(Com_Arg(3), "");
    // Returns 1 when at least one command was queued and 0 when there was none.
    EXPECT_EQ(Cbuf_AddStartupCommands(), 1);
    Cbuf_ExecuteAll();
    ASSERT_EQ(g_recorded.size(), 3u);
    EXPECT_EQ(g_recorded[0].argv, (std::vector<std::string>{"map", "start"}));
    EXPECT_EQ(g_recorded[1].argv, (std::vector<std::string>{"god"}));
    EXPECT_EQ(g_recorded[2].argv, (std::vector<std::string>{"map", "e1"}));   // "-" ends a command
}

// The shell hands over an argument with blanks as one argument: it reaches
// its command whole, in the "+set" triples and in the other "+" commands,
// and a "+" or "-" inside it starts or ends nothing, with either splitting.
TEST_F(CmdTest, StartupArgumentsWithBlanksReachTheirCommandWhole) {
    char a0[] = "exe", a1[] = "+set", a2[] = "hostname", a3[] = "Newcomer test", a4[] = "+map", a5[] = "a b+c -d",
         a6[] = "+god";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6};
    Cmd_AddCommand("map", RecordCommand);
    Cmd_AddCommand("god", RecordCommand);
    // Each round repeats the whole start-up, so both settings of the splitting flag face the same
    // arguments.
    for (const int split_plus : {0, 1}) {
        SCOPED_TRACE(split_plus);
        engine_patch_record.flags.startup_split_plus = split_plus;
        g_recorded.clear();
        // Reset so that the second round cannot pass on the value left by the first.
        Cvar_SetString("hostname", "noname");
        // Stored again in each round, because the pass below blanks the "+set" triple.
        Com_StoreArgs(7, argv);
        Cbuf_AddStartupSets(1);
        EXPECT_EQ(Cbuf_AddStartupCommands(), 1);
        Cbuf_ExecuteAll();
        EXPECT_STREQ(Cvar_String("hostname"), "Newcomer test");
        ASSERT_EQ(g_recorded.size(), 2u);
        // The argument arrives as one word. If it were split, there would be more arguments here,
        // or a command cut off at the "+" or "-".
        EXPECT_EQ(g_recorded[0].argv, (std::vector<std::string>{"map", "a b+c -d"}));
        EXPECT_EQ(g_recorded[1].argv, (std::vector<std::string>{"god"}));
    }
    // The flag is global, so it goes back to 0 for the tests that follow.
    engine_patch_record.flags.startup_split_plus = 0;
}

TEST_F(CmdTest, StartupCommandsWithNothingToAdd) {
    char a0[] = "exe", a1[] = "+set", a2[] = "a", a3[] = "b";
    char* argv[] = {a0, a1, a2, a3};
    // A count of 1 leaves only the program name, although the vector holds more.
    Com_StoreArgs(1, argv);
    EXPECT_EQ(Cbuf_AddStartupCommands(), 0);
    Com_StoreArgs(4, argv);
    Cbuf_AddStartupSets(1);   // blanks all three
    EXPECT_EQ(Cbuf_AddStartupCommands(), 0);
    char b1[] = "dedicated";
    char* plain[] = {a0, b1};
    // An argument without a "+" in front is not a command and queues nothing.
    Com_StoreArgs(2, plain);
    EXPECT_EQ(Cbuf_AddStartupCommands(), 0);   // no "+" at all
}

TEST_F(CmdTest, EchoAndCmdlist) {
    EXPECT_EQ(Run("echo\n"), "\n");
    // Checked by pieces rather than as a whole, because the list also holds commands registered
    // outside this test.
    const std::string list = Run("cmdlist\n");
    EXPECT_NE(list.find("rec\n"), std::string::npos);
    EXPECT_NE(list.find(" commands\n"), std::string::npos);
}

}  // namespace
