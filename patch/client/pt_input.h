// Mouse and window rules: button decoding to keys, the horizontal wheel,
// raw motion accumulation, motion smoothing, the window title and the
// activation effects.
#pragma once

#include <cstddef>

// Key of a horizontal wheel movement: MWHEEL_L (241) for negative, MWHEEL_R
// (242) for positive, 0 for none.
int Input_TiltKey(int delta);

// in_mouse changed: 2 asks for raw motion, anything else ends it. Raw input
// is switched through set_raw (null: the platform has none). failed: raw
// motion was asked for and cannot be had; in_mouse is to become 1.
struct RawMouseChange {
    bool raw_on;
    bool failed;
};
RawMouseChange Input_RawMouse(float in_mouse, bool raw_on, bool (*set_raw)(bool on));

// Smoothing: with interpolate, the mean of this and the previous delta;
// previous is updated. Deltas stay floats.
void Input_FilterMotion(bool interpolate, float* dx, float* dy, float previous[2]);

// "Bramvel - %d x %d".
void Input_WindowTitle(char* out, size_t size, int width, int height);

// Activation effects.
struct ActivationEffects {
    int volume;            // -10000 (silent) or 0
    float mixahead;        // s_mixahead to keep
    bool apply_priority;   // apply win_priority
    bool normal_priority;  // return to normal priority
};
ActivationEffects Input_Activation(bool active, bool s_focus, float mixahead, float win_priority);
