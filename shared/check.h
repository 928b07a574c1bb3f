// Invariant checks: what a comment says must hold (a ring position, an index
// into a fixed table, a count within its limit) is checked in the sanitizer
// build and costs nothing elsewhere. A failed check names the file, line and
// condition and stops the program at once, where a debugger or the
// sanitizer's report shows how it came about.
#pragma once

#ifdef BRAMVEL_CHECKS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void Check_Failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

#define BV_CHECK(condition) ((condition) ? (void)0 : Check_Failed(#condition, __FILE__, __LINE__))
#else
#define BV_CHECK(condition) ((void)0)
#endif
