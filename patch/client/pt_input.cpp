/*
 * Decides mouse and window behaviour from arguments alone; the caller keeps the state, such as the
 * previous motion and whether raw input is on.
 */
#include "patch/client/pt_input.h"

#include <cstdio>

int Input_TiltKey(int delta) {
    if (delta < 0) return 241;
    if (delta > 0) return 242;
    return 0;
}

void Input_FilterMotion(bool interpolate, float* dx, float* dy, float previous[2]) {
    const float x = *dx, y = *dy;
    if (interpolate) {
        *dx = (x + previous[0]) * 0.5f;
        *dy = (y + previous[1]) * 0.5f;
    }
    // Keeps the unsmoothed delta, not the mean, so a motion counts half now and half next call:
    // from rest, 4 then 0 gives 2 and 2.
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
        // The negated test also turns NaN into 0.2.
        if (!(e.mixahead >= 0.2f)) e.mixahead = 0.2f;
        e.normal_priority = win_priority > 0.0f;
    }
    return e;
}

RawMouseChange Input_RawMouse(float in_mouse, bool raw_on, bool (*set_raw)(bool on)) {
    const bool want = in_mouse == 2.0f;
    if (!want && !raw_on) return RawMouseChange{false, false};
    // Runs even when raw_on is already true, so a repeated request can still fail.
    const bool ok = set_raw && set_raw(want);
    if (want && !ok) return RawMouseChange{false, true};
    // Turning off cannot fail in a way that leaves raw motion on.
    return RawMouseChange{want, false};
}
