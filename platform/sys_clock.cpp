/*
 * Millisecond time counted from a base taken on the first Sys_ElapsedMs call, plus sleeps for a
 * span or until a count on that scale. Sys_ElapsedMs reads the clock and stores its result;
 * Sys_CurrentTime repeats that stored value, so it stands still between such calls.
 */
#include "platform/sys.h"
#include "platform/platform_testing.h"

#include <cerrno>
#include <ctime>

namespace {

uint32_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

SysClockFn g_clock = MonotonicMs;
bool g_have_base = false;
uint32_t g_base = 0;
int g_current = 0;

}  // namespace

uint32_t Sys_RawMilliseconds() { return g_clock(); }

void Sys_SetClock(SysClockFn clock) {
    g_clock = clock ? clock : MonotonicMs;
    g_have_base = false;
    g_current = 0;
}

int Sys_ElapsedMs() {
    const uint32_t now = g_clock();
    if (!g_have_base) {
        // Clearing the low 16 bits makes the first count 0 to 65535: a clock of 74565 gives base
        // 65536 and elapsed 9029.
        g_base = now & 0xFFFF0000u;
        g_have_base = true;
    }
    g_current = static_cast<int>(now - g_base);
    return g_current;
}

int Sys_CurrentTime() { return g_current; }

void Sys_Sleep(int msec) {
    if (msec <= 0) return;
    timespec ts{msec / 1000, static_cast<long>(msec % 1000) * 1000000L};
    // An interrupted nanosleep leaves the remaining time in ts, so the retry sleeps just the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void Sys_SleepUntil(int elapsed_ms) {
    // The deadline lies on the monotonic clock; with a replaced clock or no base yet it cannot be
    // placed there.
    if (g_clock != MonotonicMs || !g_have_base) {
        Sys_Sleep(1);
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t now_ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // The elapsed count is the low 32 bits of the clock less the base, so
    // the distance is taken in that arithmetic.
    const int32_t ahead = static_cast<int32_t>(g_base + static_cast<uint32_t>(elapsed_ms) - static_cast<uint32_t>(now_ms));
    if (ahead <= 0) return;
    const uint64_t wake_ms = now_ms + static_cast<uint64_t>(ahead);
    timespec wake{static_cast<time_t>(wake_ms / 1000u), static_cast<long>(wake_ms % 1000u) * 1000000L};
    // The wake time is absolute, so a retry after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
