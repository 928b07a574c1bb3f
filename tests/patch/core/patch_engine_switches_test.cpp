// What the engine does differently when the patch record's switches,
// registrations and limits are set: the start-up command line, changed
// registrations, the argument table and the server-message names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/limits.h"
#include "engine/foundation/engine_patch_record.h"
#include "support/command_layers.h"

namespace {

std::vector<std::string> g_lines;
void Probe() { g_lines.emplace_back(Cmd_ArgsText()); }

class PatchSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        g_lines.clear();
    }
    void TearDown() override { engine_patch_record = saved_; }
    PatchRecord saved_{};
};

// The engine splits at every "+" and "-"; with the switch a segment ends
// only at a "+" after a blank, so a "+" or "-" inside a word stays.
TEST_F(PatchSwitchTest, StartupCommandLineSplitsOnlyAtBlankPlus) {
    Cmd_AddCommand("probe", Probe);
    struct Case {
        std::vector<const char*> args;
        bool split_plus;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"exe", "+probe", "name", "a+b", "+probe", "sample"}, true, {"name a+b", "sample"}},
        {{"exe", "+probe", "x-y", "+probe", "z"}, true, {"x-y", "z"}},
        {{"exe", "+probe", "one"}, true, {"one"}},
        {{"exe", "+probe", "x-y", "+probe", "z"}, false, {"x", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args[2]) + (c.split_plus ? " split at blank +" : " engine split"));
        g_lines.clear();
        engine_patch_record.flags.startup_split_plus = c.split_plus ? 1 : 0;
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        Com_StoreArgs(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(Cbuf_AddStartupCommands(), 1);
        Cbuf_ExecuteAll();
        EXPECT_EQ(g_lines, c.lines);
    }
}

TEST_F(PatchSwitchTest, ChangedRegistrationsDropTheArchiveFlagAndTakeTheNewDefault) {
    engine_patch_record.registrations.archive_off[4] = 1;   // rate
    engine_patch_record.registrations.default_text[0] = "25000";
    const ConsoleVariable* rate = Cvar_FindOrCreate("rate", "4000", CVAR_ARCHIVE | CVAR_USERINFO);
    ASSERT_NE(rate, nullptr);
    EXPECT_STREQ(rate->text, "25000");
    EXPECT_EQ(rate->flags, CVAR_USERINFO);
    // A registration the record does not name is untouched.
    const ConsoleVariable* fov = Cvar_FindOrCreate("fov", "90", CVAR_ARCHIVE);
    EXPECT_EQ(fov->flags, CVAR_ARCHIVE);
    EXPECT_STREQ(fov->text, "90");
    // Registered again later (both registrations of one name): still no archive flag.
    EXPECT_EQ(Cvar_FindOrCreate("rate", "4000", CVAR_ARCHIVE)->flags & CVAR_ARCHIVE, 0);
}

// An argument goes in front of the others; a full table refuses it and keeps
// every argument it had.
TEST_F(PatchSwitchTest, InsertingAnArgumentNeverCutsTheCommandLine) {
    static char exe[] = "exe";
    static char demo[] = "/tmp/x.rcd";
    char* two[] = {exe, demo};
    Com_StoreArgs(2, two);
    ASSERT_EQ(Com_InsertArg(1, "+map"), 1);
    EXPECT_EQ(Com_ArgCount(), 3);
    EXPECT_STREQ(Com_Arg(1), "+map");
    EXPECT_STREQ(Com_Arg(2), "/tmp/x.rcd");

    std::vector<char*> full(MAX_NUM_ARGVS, demo);
    full[0] = exe;
    Com_StoreArgs(MAX_NUM_ARGVS, full.data());
    EXPECT_EQ(Com_InsertArg(1, "+map"), 0);
    EXPECT_EQ(Com_ArgCount(), MAX_NUM_ARGVS);
    EXPECT_STREQ(Com_Arg(1), "/tmp/x.rcd");
    EXPECT_STREQ(Com_Arg(MAX_NUM_ARGVS - 1), "/tmp/x.rcd");
    EXPECT_EQ(Com_InsertArg(-1, "+map"), 0);
}

TEST_F(PatchSwitchTest, MessageNamesPastTheEnginesTableComeFromTheRecord) {
    EXPECT_STREQ(Patch_ServerMessageName(24), "svc_pushdownload");
    EXPECT_EQ(Patch_ServerMessageName(25), nullptr);
    EXPECT_EQ(Patch_ServerMessageName(-1), nullptr);
    EXPECT_EQ(Patch_ServerMessageName(256), nullptr);
    engine_patch_record.limits.svc_names[25] = "svc_cpacket";
    engine_patch_record.limits.svc_names[26] = "svc_xdownload";
    EXPECT_STREQ(Patch_ServerMessageName(25), "svc_cpacket");
    EXPECT_STREQ(Patch_ServerMessageName(26), "svc_xdownload");
    EXPECT_EQ(Patch_ServerMessageName(27), nullptr);
}

}  // namespace
