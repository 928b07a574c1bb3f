// The multisample count of a new window: the count asked for (2..32) first,
// then one fewer each time the driver offers no such format, down to 2.
#pragma once

#include <algorithm>

constexpr int SAMPLES_MIN = 2;
constexpr int SAMPLES_MAX = 32;

// The count to ask for first: 1 (off) below 2 or for no number at all.
inline int Gl_ClampSamples(float requested) {
    if (!(requested >= SAMPLES_MIN)) return 1;
    if (requested >= float(SAMPLES_MAX)) return SAMPLES_MAX;
    return int(requested);
}

// Tries counts from `asked` down; the count that worked, or 0 when none did
// (or none was asked).
template <typename TryFn>
int Gl_FirstSamples(int asked, TryFn&& try_samples) {
    for (int samples = std::min(asked, SAMPLES_MAX); samples >= SAMPLES_MIN; --samples)
        if (try_samples(samples)) return samples;
    return 0;
}
