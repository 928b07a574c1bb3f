// The library's reverb: a small network of damped feedback combs and
// all-pass stages on float stereo at 22050 Hz, applied to the mixer's paint
// buffer before it reaches the device, and the estimate of the room around
// the listener that sets its parameters once per client frame.
#pragma once

#include <cstdint>

constexpr int PT_REVERB_RATE = 22050;
constexpr int PT_REVERB_MAX_VALUES = 4096;   // interleaved values per call at most

struct ReverbParams {
    float gain_db;    // input gain, -96..0
    float mix_db;     // reverb level in the output, -96..0
    float time_ms;    // decay to -60 dB, 0.001..3000
    float hf_ratio;   // high-frequency decay time over time_ms, 0.001..0.999
};

// Parameters made finite and clamped into their ranges (NaN takes the low end).
ReverbParams Patch_ReverbClamp(ReverbParams p);
void Patch_ReverbSetParams(const ReverbParams& p);
// Clears the delay lines and the output filter.
void Patch_ReverbFlush();
// Processes interleaved stereo floats in place (count values, even).
void Patch_ReverbProcess(float* values, int count);
// A float sum back to the mixer's integer: saturating, NaN gives 0.
int32_t Patch_ReverbToInt(float y);

// The room estimate from six trace fractions (+x, -x, +y, -y, +z, -z) and the
// flags of the surface the downward trace hit; not smoothed.
struct ReverbRoom {
    float mix_db;
    float time_ms;
};
ReverbRoom Patch_ReverbRoom(const float fractions[6], int down_flags);

// Once per client frame (the engine's reverb estimate's place).
void Patch_ReverbUpdate();
// Before each transfer of the paint buffer: `pairs` stereo sums in place.
void Patch_ReverbApply(int* sums, int pairs);
