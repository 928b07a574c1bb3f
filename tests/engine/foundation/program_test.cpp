// The program as an operator runs it: start-up, scripts, the console log,
// config.cfg and quitting.
#include <gtest/gtest.h>

#include "support/program.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Program, DedicatedEchoAndQuit) {
    ScratchBase base;
    // Commands after a plus run in the order given, so +quit has to come last or the echo would
    // not be reached.
    const auto r = RunProgram(base.root, {"+set", "dedicated", "1", "+echo", "hello", "+quit"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "====== Bramvel Initialized ======")) << r.output;
    EXPECT_TRUE(Has(r.output, "hello")) << r.output;
}

TEST(Program, LogfileWritesTheConsoleLog) {
    ScratchBase base;
    // The file is read only after the program has exited, so the log need not be complete while it
    // is still running.
    const auto r = RunProgram(base.root, {"+set", "dedicated", "1", "+set", "logfile", "1", "+echo", "hello", "+quit"});
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string log = base.Read("main/jconsole.log");
    EXPECT_TRUE(Has(log, "hello")) << log;
}

TEST(Program, TooManyArgumentsIsFatal) {
    ScratchBase base;
    std::vector<std::string> args(60, "x");
    const auto r = RunProgram(base.root, args);
    // A fatal start-up error exits with 1, whereas +quit exits with 0.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.output, "argc > MAX_NUM_ARGVS")) << r.output;
}

TEST(Program, CommandLineSetWinsOverConfigAndConfigIsWrittenOnQuit) {
    ScratchBase base;
    // The config disagrees with the command line on developer but is alone in setting timescale.
    // Seeing timescale 3 together with developer 1 shows that the file did run and that the
    // command line still won.
    base.Write("main/config.cfg", "set developer \"0\"\nset timescale \"3\"\necho fromconfig\n");
    // A variable's bare name, as in +developer, prints its current value, which the checks below
    // look for.
    auto r = RunProgram(base.root, {"+set", "dedicated", "1", "+set", "developer", "1", "+developer", "+timescale",
                                    "+quit"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "fromconfig")) << r.output;
    EXPECT_TRUE(Has(r.output, "\"developer\" is \"1\"")) << r.output;
    EXPECT_TRUE(Has(r.output, "\"timescale\" is \"3\"")) << r.output;

    // developer is archived: the next start reads it back from config.cfg.
    const std::string cfg = base.Read("main/config.cfg");
    EXPECT_TRUE(Has(cfg, "set developer \"1\"")) << cfg;
    // No developer setting is passed this time. The file first held 0, so a 1 here can only come
    // from the config written by the previous quit.
    r = RunProgram(base.root, {"+set", "dedicated", "1", "+developer", "+quit"});
    EXPECT_TRUE(Has(r.output, "\"developer\" is \"1\"")) << r.output;
}

TEST(Program, NoCommandsRunsDedicatedStartAndConsoleLinesRun) {
    ScratchBase base;
    // There is no +quit here: the quit line typed at the console ends the run, so status 0 also
    // shows that console input was still being read.
    const auto r = RunProgram(base.root, {"+set", "dedicated", "1", "+set", "hostport", "-1"}, 30, "echo typed\nquit\n");
    EXPECT_EQ(r.status, 0) << r.output;
    // Without a game library the sample level cannot start; the server says so
    // and keeps taking console lines.
    EXPECT_TRUE(Has(r.output, "failed to load game DLL")) << r.output;
    EXPECT_TRUE(Has(r.output, "typed")) << r.output;
}

}  // namespace
