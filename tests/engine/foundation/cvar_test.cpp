// Console variables: creation, the set rules (write protection, latching,
// info texts), the "set" and "cvarlist" commands and config.cfg lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_layers.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "shared/shared.h"
#include "engine/foundation/zone.h"

namespace {

// A reference, not a copy, so clearing it in SetUp empties the same text that the capture helpers
// fill.
std::string& g_console = CapturedText();

int g_quits = 0;
void CountQuit() { g_quits++; }

// The archived lines after what the file at path holds, as config.cfg's
// writer puts them after the binds.
bool AppendArchived(const char* path) {
    FILE* file = std::fopen(path, "a");
    if (!file) return false;
    const bool written = Cvar_WriteArchived(file);
    // The file is closed first in the expression, so it is closed even when writing failed. The
    // result of fclose counts too, because buffered text may fail to reach the disk only at that
    // point.
    return std::fclose(file) == 0 && written;
}

class CvarTest : public ::testing::Test {
protected:
    // The captured text is cleared after the layers start, so start-up messages do not show up in
    // the first comparison. State 0 means no server is running, which lets latched variables
    // change at once.
    void SetUp() override {
        StartCommandLayers();
        Com_WriteServerState(0);
        g_console.clear();
        cvar_userinfo_modified = 0;
    }
    // Some tests end with the server state at 1 or 2. Resetting it here keeps that from reaching
    // tests outside this fixture.
    void TearDown() override { Com_WriteServerState(0); }

    static std::string Run(const std::string& text) { return RunCommands(text); }
    // Taking the text also empties it: two takes in a row, as in the first test below, return one
    // message each.
    static std::string Take() { return TakeCaptured(); }
};

// ---- Creation --------------------------------------------------------------------------

TEST_F(CvarTest, FindOrCreateKeepsTheFirstTextAndAddsFlags) {
    ConsoleVariable* v = Cvar_FindOrCreate("rate", "25000", 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->modified, 1);
    EXPECT_FLOAT_EQ(v->value, 25000);
    // A second call returns the same variable. The new default is ignored, while the new flags are
    // added to the ones already there, here 0 plus CVAR_ARCHIVE.
    EXPECT_EQ(Cvar_FindOrCreate("rate", "100", CVAR_ARCHIVE), v);
    EXPECT_STREQ(v->text, "25000");
    EXPECT_EQ(v->flags, CVAR_ARCHIVE);

    // With a null default a missing variable is not created, so the call works as a plain lookup.
    EXPECT_EQ(Cvar_FindOrCreate("nodefault", nullptr, 0), nullptr);
    // A name or value that could not stand in an info text is refused for a user-info variable.
    // The call prints a message, returns null and creates nothing, as the lookup of "skin"
    // confirms.
    EXPECT_EQ(Cvar_FindOrCreate("bad\\name", "x", CVAR_USERINFO), nullptr);
    EXPECT_EQ(Take(), "invalid info cvar name\n");
    EXPECT_EQ(Cvar_FindOrCreate("skin", "a;b", CVAR_USERINFO), nullptr);
    EXPECT_EQ(Take(), "invalid info cvar value\n");
    EXPECT_EQ(Cvar_Find("skin"), nullptr);

    // Text that is not a number has the value 0, the same as an absent variable, so the value
    // alone cannot tell the two apart.
    EXPECT_FLOAT_EQ(Cvar_FindOrCreate("word", "abc", 0)->value, 0);
    EXPECT_FLOAT_EQ(Cvar_Value("absent"), 0);
    EXPECT_STREQ(Cvar_String("absent"), "");
}

TEST_F(CvarTest, CompletionIsExactThenPrefixInListOrder) {
    Cvar_FindOrCreate("sv_gravity", "800", 0);
    Cvar_FindOrCreate("sv_g", "1", 0);
    Cvar_FindOrCreate("sv_gamma", "1", 0);
    // All three names begin with "sv_g", and sv_gamma, made last, comes first in the list. A
    // search by prefix alone would return it, so the exact match has to be tried first.
    EXPECT_STREQ(Cvar_CompleteName("sv_g"), "sv_g");
    EXPECT_STREQ(Cvar_CompleteName("sv_ga"), "sv_gamma");
    EXPECT_STREQ(Cvar_CompleteName("sv_gr"), "sv_gravity");
    // Empty text is a prefix of any name, so it is refused instead of matching the first variable
    // in the list.
    EXPECT_EQ(Cvar_CompleteName(""), nullptr);
    EXPECT_EQ(Cvar_CompleteName("SV_G"), nullptr);   // case-sensitive
}

// ---- Setting -------------------------------------------------------------------------------

TEST_F(CvarTest, PlainSetMarksModifiedOnlyOnChange) {
    ConsoleVariable* v = Cvar_FindOrCreate("fov", "90", 0);
    // Creation already left modified at 1, so it is cleared first; otherwise the test could not
    // see that setting the same text leaves it alone.
    v->modified = 0;
    Cvar_SetString("fov", "90");
    EXPECT_EQ(v->modified, 0);
    Cvar_SetString("fov", "110");
    EXPECT_EQ(v->modified, 1);
    EXPECT_FLOAT_EQ(v->value, 110);
    EXPECT_EQ(cvar_userinfo_modified, 0);

    ConsoleVariable* name = Cvar_FindOrCreate("name", "player", CVAR_USERINFO);
    Cvar_SetString("name", "other");
    EXPECT_EQ(cvar_userinfo_modified, 1);
    // A refused set prints its message and leaves the old text in place.
    Cvar_SetString("name", "semi;colon");
    EXPECT_EQ(Take(), "invalid info cvar value\n");
    EXPECT_STREQ(name->text, "other");

    // A new variable made by a set has no flags.
    EXPECT_EQ(Cvar_SetString("fresh", "1")->flags, 0);
}

TEST_F(CvarTest, WriteProtectionHoldsForEveryUserPath) {
    ConsoleVariable* v = Cvar_FindOrCreate("dedicated", "0", CVAR_WRITE_PROTECTED);
    // These are the three ways a user can set a variable: the set command, the bare name, and set
    // with a flag letter. The last must not replace the flags either, since that would remove the
    // write protection and let the next set through.
    const char* attempts[] = {"set dedicated 1\n", "dedicated 1\n", "set dedicated 1 s\n", "set dedicated 1 u\n"};
    for (const char* line : attempts) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line), "dedicated is write protected.\n");
        EXPECT_STREQ(v->text, "0");
        EXPECT_EQ(v->flags, CVAR_WRITE_PROTECTED);
    }
    // Forcing is the path for the program itself and ignores the protection.
    Cvar_SetForced("dedicated", "1");
    EXPECT_STREQ(v->text, "1");
}

TEST_F(CvarTest, LatchedVariableWaitsWhileAServerRuns) {
    ConsoleVariable* dm = Cvar_FindOrCreate("deathmatch", "0", CVAR_LATCHED);
    dm->modified = 0;
    // With a state other than 0, a set goes to latched_text and leaves text alone until
    // Cvar_ApplyLatched. The states 2 and 1 are both used in this test and both hold the change
    // back.
    Com_WriteServerState(2);
    EXPECT_EQ(Run("set deathmatch 1\n"), "deathmatch will be changed for next game.\n");
    EXPECT_STREQ(dm->text, "0");
    EXPECT_STREQ(dm->latched_text, "1");
    EXPECT_EQ(Run("set deathmatch 1\n"), "");   // same as the waiting text
    // Back to the current text: the waiting text becomes that, with the message.
    EXPECT_EQ(Run("set deathmatch 0\n"), "deathmatch will be changed for next game.\n");
    EXPECT_STREQ(dm->latched_text, "0");
    Run("set deathmatch 3\n");

    // The flag form must not get round the latch either, nor drop it.
    EXPECT_EQ(Run("set deathmatch 5 s\n"), "deathmatch will be changed for next game.\n");
    EXPECT_STREQ(dm->text, "0");
    // The 's' adds the server-info flag but the latch flag stays. The 5 replaces the waiting 3, so
    // applying the latch below gives 5.
    EXPECT_EQ(dm->flags, CVAR_SERVERINFO | CVAR_LATCHED);

    Cvar_ApplyLatched();
    EXPECT_STREQ(dm->text, "5");
    EXPECT_FLOAT_EQ(dm->value, 5);
    EXPECT_EQ(dm->latched_text, nullptr);
    // modified was cleared at the start of the test. Neither the waiting sets nor applying the
    // latch raises it, so code that watches it gets no signal from this path.
    EXPECT_EQ(dm->modified, 0);

    // With no server the change is immediate.
    Com_WriteServerState(0);
    EXPECT_EQ(Run("set deathmatch 7\n"), "");
    EXPECT_STREQ(dm->text, "7");
    EXPECT_EQ(dm->latched_text, nullptr);

    // Forcing ignores the latch and drops a waiting text.
    Com_WriteServerState(1);
    // The current text is 7 and 9 is waiting. Forcing 8 must also drop the 9, or the next
    // Cvar_ApplyLatched would put it over the forced text.
    Run("set deathmatch 9\n");
    Cvar_SetForced("deathmatch", "8");
    EXPECT_STREQ(dm->text, "8");
    EXPECT_EQ(dm->latched_text, nullptr);
}

TEST_F(CvarTest, GameChangeSwitchesTheFolderAndQueuesItsAutoexec) {
    char tmpl[] = "/tmp/bv_cvar_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "main");
    std::filesystem::create_directories(root / "mygame");
    std::filesystem::create_directories(root / "later");
    std::ofstream(root / "mygame/autoexec.cfg") << "set from_autoexec 1\n";
    // FS_Init looks for the game folders under basedir, so the variable has to be set first. Take
    // then throws away what start-up printed.
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    Take();

    // With no server the folder changes at once and the new folder's autoexec.cfg is queued. Run
    // also executes what was queued, so from_autoexec is set by the time it returns.
    Run("set game mygame\n");
    EXPECT_EQ(std::string(FS_GameDir()), (root / "mygame").string());
    EXPECT_STREQ(Cvar_String("from_autoexec"), "1");

    Com_WriteServerState(2);
    EXPECT_EQ(Run("set game later\n"), "game will be changed for next game.\n");
    EXPECT_EQ(std::string(FS_GameDir()), (root / "mygame").string());
    // Applying the latch has to switch the folder as well as change the text, or the game variable
    // and the files in use would disagree.
    Cvar_ApplyLatched();
    EXPECT_EQ(std::string(FS_GameDir()), (root / "later").string());
    std::filesystem::remove_all(root);
}

// ---- The set command ----------------------------------------------------------------------

TEST_F(CvarTest, SetCommandForms) {
    struct Case {
        const char* line;
        const char* printed;
    };
    // The command takes three or four arguments, counting "set" itself. Names and values are
    // checked for info use when a flag letter is given. The doubled backslash in the source is a
    // single one in the command line.
    const Case cases[] = {
        {"set\n", "usage: set <variable> <value> [u / s]\n"},
        {"set a\n", "usage: set <variable> <value> [u / s]\n"},
        {"set a b c d\n", "usage: set <variable> <value> [u / s]\n"},
        {"set a b x\n", "flags can only be 'u' or 's'\n"},
        {"set a \"semi;colon\" u\n", "invalid info cvar value\n"},
        {"set a \"quo\\te\" s\n", "invalid info cvar value\n"},
        {"set \"a;b\" v u\n", "invalid info cvar name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.printed);
    }
    // None of the refused lines may leave a variable behind, even where the name was fine and only
    // the value or the flag was wrong.
    EXPECT_EQ(Cvar_Find("a"), nullptr);
    EXPECT_EQ(Cvar_Find("a;b"), nullptr);

    // The flag letter replaces the flags: an archived variable loses the
    // archive bit.
    ConsoleVariable* hand = Cvar_FindOrCreate("hand", "0", CVAR_ARCHIVE);
    EXPECT_EQ(Run("set hand 2 u\n"), "");
    EXPECT_EQ(hand->flags, CVAR_USERINFO);
    EXPECT_STREQ(hand->text, "2");
    EXPECT_EQ(cvar_userinfo_modified, 1);

    // Gaining the user-info flag changes the user-info text, even with the
    // same value.
    Cvar_FindOrCreate("team", "red", 0);
    // The set of "hand" above left this at 1, so it is cleared to show that the next line raises
    // it by itself.
    cvar_userinfo_modified = 0;
    Run("set team red u\n");
    EXPECT_EQ(cvar_userinfo_modified, 1);
    Run("set brandnew 1 u\n");
    EXPECT_EQ(Cvar_Find("brandnew")->flags, CVAR_USERINFO);
}

TEST_F(CvarTest, BareVariableNameQueriesOrSets) {
    Cvar_FindOrCreate("sensitivity", "3", 0);
    EXPECT_EQ(Run("sensitivity\n"), "\"sensitivity\" is \"3\"\n");
    // Only the first word after the name is used as the value; further words are dropped without a
    // message.
    EXPECT_EQ(Run("sensitivity 5 ignored words\n"), "");
    EXPECT_STREQ(Cvar_String("sensitivity"), "5");
    Cmd_Tokenize("nosuchvariable", 0);
    // Returning 0 tells the caller that the tokenised line does not name a variable. The call
    // reads the arguments left by Cmd_Tokenize, so that has to run first.
    EXPECT_EQ(Cvar_HandleCommand(), 0);
}

TEST_F(CvarTest, SetNumberFormats) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers within int range are written without a fraction and other values with "%f".
    // For 1e30 that would take 38 characters, so nine significant digits are used instead, enough
    // to read back the same float. The last check of the loop compares the values exactly for that
    // reason.
    const Case cases[] = {
        {2.0f, "2"},
        {2.5f, "2.500000"},
        {-3.0f, "-3"},
        {0.0f, "0"},
        {3.0e9f, "3000000000.000000"},   // whole but beyond int: "%f"
        {1.0e30f, "1.00000002e+30"},     // "%f" would not fit 32 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Cvar_SetNumber("number", c.value);
        EXPECT_STREQ(Cvar_String("number"), c.text);
        EXPECT_EQ(Cvar_Find("number")->value, c.value);
    }
}

TEST_F(CvarTest, CvarlistColumns) {
    Cvar_FindOrCreate("a_all", "x", CVAR_ARCHIVE | CVAR_USERINFO | CVAR_LATCHED);
    Cvar_FindOrCreate("b_prot", "y", CVAR_SERVERINFO | CVAR_WRITE_PROTECTED | CVAR_LATCHED);
    Cvar_FindOrCreate("c_none", "z z", 0);
    const std::string out = Run("cvarlist\n");
    // Four flag columns come before the name: '*' for archive, 'U' for user info, 'S' for server
    // info, then '-' for write protection or 'L' for latched. b_prot has both of the last two and
    // shows '-', so protection wins. The newest variable is listed first.
    EXPECT_NE(out.find("c_none \"z z\"\n  S- b_prot \"y\"\n*U L a_all \"x\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    c_none"), std::string::npos);
    // The start-up layers register variables of their own, so the expected total is counted from
    // the list instead of being written here as a number.
    int count = 0;
    for (ConsoleVariable* v = Cvar_First(); v; v = v->next) count++;
    EXPECT_NE(out.find("\n" + std::to_string(count) + " cvars\n"), std::string::npos);
}

// ---- Info texts ------------------------------------------------------------------------------

TEST_F(CvarTest, InfoStringsCollectFlaggedVariables) {
    Cvar_FindOrCreate("name", "Tom", CVAR_USERINFO);
    Cvar_FindOrCreate("skin", "male/abc def ghi", CVAR_USERINFO);
    Cvar_FindOrCreate("hostname", "box", CVAR_SERVERINFO);
    // Being the newest, this variable is tried first. Its 70 characters are refused with a
    // message, and the collection goes on to hostname instead of stopping.
    Cvar_FindOrCreate("long", std::string(70, 'l').c_str(), CVAR_SERVERINFO);
    // Newest variable first.
    EXPECT_STREQ(Cvar_UserInfo(), "\\skin\\male/abc def ghi\\name\\Tom");
    EXPECT_STREQ(Cvar_ServerInfo(), "\\hostname\\box");   // the over-long value is refused
    EXPECT_EQ(Take(), "Keys and values must be < 64 characters.\n");
    // A backslash separates keys and values in an info text, while a quote or a semicolon would
    // end an argument or a command when the text passes through the console. Spaces and slashes
    // are fine.
    EXPECT_EQ(Cvar_InfoSafe("a\\b"), 0);
    EXPECT_EQ(Cvar_InfoSafe("a\"b"), 0);
    EXPECT_EQ(Cvar_InfoSafe("a;b"), 0);
    EXPECT_EQ(Cvar_InfoSafe("a b/c"), 1);
}

// ---- config.cfg ---------------------------------------------------------------------------------

TEST_F(CvarTest, ArchivedLinesReadBackAsTheSameSingleArgument) {
    char tmpl[] = "/tmp/bv_cfg_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // mkstemp both creates and opens the file. Only the name is needed, since AppendArchived opens
    // it by path.
    close(fd);

    struct Case {
        const char* name;
        std::string text;
        std::string read_back;
    };
    // Values are written inside quotes, so a quote or a newline in one could end the argument and
    // let the rest run as a command. The writer drops both characters: x";quit;" is saved as
    // x;quit; and stays one argument. Semicolons and dollar signs are harmless between quotes and
    // are kept.
    const std::vector<Case> cases = {
        {"plain", "hello world", "hello world"},
        {"inject", "x\";quit;\"", "x;quit;"},
        {"inject2", "\";quit", ";quit"},
        {"newline", "a\nquit\nb", "aquitb"},
        {"dollar", "$plain", "$plain"},   // quoted: never expanded
        {"semi", "a;b", "a;b"},
        {"empty", "", ""},
        {"long", std::string(2000, 'w'), std::string(128, 'w')},   // a quoted token keeps 128
    };
    for (const Case& c : cases) Cvar_FindOrCreate(c.name, c.text.c_str(), CVAR_ARCHIVE);
    Cvar_FindOrCreate("notsaved", "1", 0);
    Cvar_FindOrCreate("bad name", "1", CVAR_ARCHIVE);   // cannot be read back as one word
    AppendArchived(tmpl);

    std::ifstream in(tmpl);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string file = whole.str();
    EXPECT_EQ(file.find("notsaved"), std::string::npos);
    EXPECT_EQ(file.find("bad name"), std::string::npos);

    // Every line tokenises to exactly three arguments.
    std::istringstream lines(file);
    std::string line;
    size_t seen = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        // The 2000-character value must be shortened by the writer to keep its line below 1024.
        // The tokeniser then cuts it again, to the 128 characters expected above.
        EXPECT_LT(line.size(), 1024u);
        Cmd_Tokenize(line.c_str(), 0);
        ASSERT_EQ(Cmd_ArgCount(), 3);
        EXPECT_STREQ(Cmd_Arg(0), "set");
        seen++;
    }
    // Matching counts show that no value was split over two lines and that neither of the two
    // variables left out got in.
    EXPECT_EQ(seen, cases.size());

    // Running the file as a script sets each variable and runs nothing else.
    for (const Case& c : cases) Cvar_SetString(c.name, "changed");
    Cmd_AddCommand("quit", CountQuit);
    Cbuf_AddText(file.c_str());
    Cbuf_ExecuteAll();
    // The command stands in for the real quit, so an injected one would be counted here rather
    // than end the test run.
    EXPECT_EQ(g_quits, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(Cvar_String(c.name)), c.read_back);
    }
    unlink(tmpl);
}

TEST_F(CvarTest, ArchivedLinesFollowWhatTheFileHolds) {
    char tmpl[] = "/tmp/bv_cfg_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // The nine bytes play the part of binds already written. Opening the file in append mode has
    // to keep them ahead of the variables.
    ASSERT_EQ(write(fd, "bind x y\n", 9), 9);
    close(fd);
    Cvar_FindOrCreate("vid_mode", "3", CVAR_ARCHIVE);
    ASSERT_TRUE(AppendArchived(tmpl));
    std::ifstream in(tmpl);
    std::stringstream whole;
    whole << in.rdbuf();
    // The comparison covers the whole file, so it also fails if an archived variable other than
    // vid_mode is written.
    EXPECT_EQ(whole.str(), "bind x y\nset vid_mode \"3\"\n");
    unlink(tmpl);
}

}  // namespace
