// Command text from a server: only the commands a server legitimately sends
// reach the command buffer, split exactly as the buffer splits lines, and
// none of it is "$"-expanded.
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/net/cl_parse.h"

namespace {

using clenv::Has;

// Recorder stands in for real commands and adds one entry here per command executed, so a test can
// compare which lines ran, in what order and with which arguments. It is a global because the
// command callback takes no parameters.
std::vector<std::string> ran;
void Recorder() {
    std::string line;
    // Arguments are joined by single spaces after the quotes are gone, so precache "a;b" is
    // recorded as "precache a;b".
    for (int i = 0; i < Cmd_ArgCount(); ++i) line += (i ? " " : "") + std::string(Cmd_Arg(static_cast<unsigned>(i)));
    ran.push_back(line);
}

class ClStuffText : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        clenv::Developer(true);
        // The list outlives each test, so entries from an earlier one would otherwise spoil the
        // comparison.
        ran.clear();
    }
};

TEST_F(ClStuffText, OnlyServerCommandsAreAllowed) {
    struct Case {
        const char* line;
        bool allowed;
    };
    // Both the command and its arguments count: "set paused 0" passes, but a trailing "u" or
    // another variable is refused. Letter case, outer spaces and quotes round the name make no
    // difference, and a line without a command is refused.
    const Case cases[] = {
        {"changing", true},
        {"reconnect", true},
        {"precache 7", true},
        {"cmd configstrings 7 0", true},
        {"CMD baselines 7 0", true},
        {"echo You must upgrade", true},
        {"play world/vandrel3.wav", true},
        {"disconnect", true},
        {"timescale 1", true},
        {"set paused 0", true},
        {"paused", true},
        {"  \"changing\"  ", true},
        {"set paused 0 u", false},            // no flags from a server
        {"set rcon_password x", false},
        {"rcon_password x", false},
        {"name evil", false},
        {"bind x quit", false},
        {"unbindall", false},
        {"alias changing quit", false},
        {"exec autoexec.cfg", false},
        {"quit", false},
        {"error \"Wrong client version\"", false},
        {"connect 1.2.3.4", false},
        {"rcon status", false},
        {"setenv HOME /", false},
        {"writeconfig", false},
        {"record demo", false},
        {"", false},
        {"// comment", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CL_ServerLineAllowed(c.line), c.allowed);
    }
}

TEST_F(ClStuffText, LinesAreSplitAsTheBufferSplitsThem) {
    // With Recorder in place of the usual handlers, accepted text leaves a trace in ran instead of
    // acting.
    for (const char* name : {"precache", "changing"}) {
        Cmd_RemoveCommand(name);
        Cmd_AddCommand(name, Recorder);
    }
    // This splits into seven commands, since a semicolon inside quotes does not separate. The
    // quit, bind and "x;y" pieces are refused, which leaves four to run.
    const int refused =
        CL_AddServerCommandText("changing;quit\nprecache \"a;b\";bind k kill\n\"x;y\" z\nprecache $name\nprecache 5");
    EXPECT_EQ(refused, 3);
    EXPECT_TRUE(Has(clenv::console, "stufftext refused: quit"));
    EXPECT_TRUE(Has(clenv::console, "stufftext refused: bind k kill"));
    EXPECT_TRUE(Has(clenv::console, "stufftext refused: \"x;y\" z"));
    // Set before the buffer runs, so an expanded "$name" would be recorded as "precache secret".
    Cvar_SetForced("name", "secret");
    // Text already waiting is not joined to the server's last line.
    Cbuf_AddText("changing\n");
    // The server text ends without a newline; had the two been joined, the record would show
    // "precache 5changing" in place of two entries.
    Cbuf_ExecuteAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"changing", "precache a;b", "precache $name", "precache 5", "changing"}));
}

}  // namespace
