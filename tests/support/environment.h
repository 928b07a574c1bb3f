// What a test may do when the machine lacks something it needs.
//
// A test never skips for a missing part of the project (the program, the game
// library, the sample game, the client): that is a failure. A test that needs
// something of the machine (a virtual X server, off-screen OpenGL) skips when
// it is missing, except under CI: .ci/run sets BRAMVEL_CI, and there such a
// skip fails, so that a missing piece cannot pass unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningInCi() {
    const char* ci = getenv("BRAMVEL_CI");
    return ci && *ci && strcmp(ci, "0") != 0;
}

// Returns from the test (or its SetUp) either way.
#define BV_SKIP_FOR_MACHINE(why)                                             \
    do {                                                                     \
        if (RunningInCi()) FAIL() << (why) << " (required when CI runs)";   \
        GTEST_SKIP() << (why);                                               \
    } while (0)
