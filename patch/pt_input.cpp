/*
 * Turns mouse and window state into key events, motion values and settings for the caller to
 * apply. The functions keep no state of their own: button bits, raw totals and the previous motion
 * sample belong to the caller, and key events and the raw mode switch go out through function
 * pointers.
 */
#include "patch/pt_input.h"

#include <cstdio>

namespace {

constexpr int kMouse1 = 200;
constexpr int kMaxButtons = 5;

}  // namespace

int Input_ButtonChanges(int old_bits, int new_bits, int button_count, void (*press)(int key, int down, void* ctx),
                        void* ctx) {
    const int count = button_count < 0 ? 0 : button_count > kMaxButtons ? kMaxButtons : button_count;
    for (int i = 0; i < count; ++i) {
        const int bit = 1 << i;
        // Buttons 0 to 2 give keys 200 to 202, buttons 3 and 4 give 243 and 244, just past the
        // tilt keys 241 and 242.
        const int key = i < 3 ? kMouse1 + i : kMouse1 + i + 40;
        if ((new_bits & bit) && !(old_bits & bit)) press(key, 1, ctx);
        if (!(new_bits & bit) && (old_bits & bit)) press(key, 0, ctx);
    }
    return new_bits;
}

int Input_TiltKey(int delta) {
    if (delta < 0) return 241;
    if (delta > 0) return 242;
    return 0;
}

void Input_AddRawMotion(RawMotion* m, float dx, float dy) {
    m->x += dx;
    m->y += dy;
}

void Input_TakeRawMotion(RawMotion* m, float* dx, float* dy) {
    *dx = m->x;
    *dy = m->y;
    m->x = 0.0f;
    m->y = 0.0f;
}

void Input_FilterMotion(bool interpolate, float* dx, float* dy, float previous[2]) {
    const float x = *dx, y = *dy;
    if (interpolate) {
        *dx = (x + previous[0]) * 0.5f;
        *dy = (y + previous[1]) * 0.5f;
    }
    // Keeps the unfiltered sample, even with filtering off. With 4 before and 10 now the result is
    // 7, but 10 is remembered.
    previous[0] = x;
    previous[1] = y;
}

void Input_WindowTitle(char* out, size_t size, int width, int height) {
    snprintf(out, size, "Bramvel - %d x %d", width, height);
}

ActivationEffects Input_Activation(bool active, bool s_focus, float mixahead, float win_priority) {
    ActivationEffects e{};
    e.volume = !active && s_focus ? -10000 : 0;
    e.mixahead = mixahead;
    if (active) {
        e.apply_priority = true;
    } else {
        // Written as a negated comparison so that a NaN is raised to 0.2 as well.
        if (!(e.mixahead >= 0.2f)) e.mixahead = 0.2f;
        e.normal_priority = win_priority > 0.0f;
    }
    return e;
}

RawMouseChange Input_RawMouse(float in_mouse, bool raw_on, bool (*set_raw)(bool on)) {
    const bool want = in_mouse == 2.0f;
    if (!want && !raw_on) return RawMouseChange{false, false};
    // A null set_raw counts as a failure, which is reported only when raw input was wanted.
    const bool ok = set_raw && set_raw(want);
    if (want && !ok) return RawMouseChange{false, true};
    // Turning off cannot fail in a way that leaves raw motion on.
    return RawMouseChange{want, false};
}
