// The small routines the library's hooks share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "patch/core/patch_util.h"

namespace {

// Checks small helpers for text search, formatting, number reading and symbol lookup, mostly at
// their edges. The search lowers the haystack only, so a caller must pass a lower-case needle. Its
// result points into the haystack, an empty needle matches at the start, and a null haystack gives
// null.
TEST(PatchUtil, FindNoCaseLowersOnlyTheHaystack) {
    struct Case {
        const char* haystack;
        const char* needle;
        int at;   // -1: not found
    };
    const Case cases[] = {
        {"Demos/Tour.RCD", ".rcd", 10},
        {"demo.rcd", ".RCD", -1},          // the needle is taken as given
        {"aab", "ab", 1},                  // resumes one past a failed partial match
        {"", "x", -1},
        {"abc", "", 0},
        {"ABCABD", "abd", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        const char* found = Patch_Str_FindNoCase(c.haystack, c.needle);
        if (c.at < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, c.haystack + c.at);
    }
    EXPECT_EQ(Patch_Str_FindNoCase(nullptr, "x"), nullptr);
}

// Each thread formats into its own buffer.
TEST(PatchUtil, VaKeepsOneBufferPerThread) {
    const char* mine = Patch_Str_Va("main %d", 1);
    std::string other;
    // The result is copied into a string while the worker still runs, because its buffer need not
    // outlive the thread.
    std::thread([&] { other = Patch_Str_Va("worker %d", 2); }).join();
    EXPECT_STREQ(mine, "main 1");
    EXPECT_EQ(other, "worker 2");
}

TEST(PatchUtil, MaxClientsFromTheServerIsClamped) {
    struct Case {
        const char* text;
        int value;
    };
    // The result stays within 1 to 256. Text that is no number, or null, gives 1, and a number too
    // large for an int gives 256 instead of wrapping.
    const Case cases[] = {
        {"8", 8}, {"1", 1}, {"0", 1}, {"-5", 1}, {"256", 256}, {"100000", 256}, {"99999999999999999999", 256},
        {"", 1}, {"x", 1}, {nullptr, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Patch_ReadMaxClients(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(PatchUtil, FindExportNeverLoadsALibrary) {
    EXPECT_NE(Patch_Sys_FindExport("libc.so.6", "strlen"), nullptr);
    EXPECT_EQ(Patch_Sys_FindExport("libc.so.6", "no_such_function_here"), nullptr);
    EXPECT_EQ(Patch_Sys_FindExport("libnot_loaded_anywhere.so", "f"), nullptr);
}

}  // namespace
