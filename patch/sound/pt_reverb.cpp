/*
 * Adds a room reverb to the mixed sound, with its strength and length estimated from the space
 * around the listener. Patch_ReverbUpdate traces six directions, turns the distances into a wet
 * level and a decay time, smooths them and sets the filters; Patch_ReverbApply then runs blocks of
 * stereo sums through four parallel combs and two allpasses per side. The two share g_fx, the
 * filter state, and g_est, the estimate's history. Apply leaves the sums alone until an update has
 * started the effect and cleared the force flag.
 */
#include "patch/sound/pt_reverb.h"
#include "patch/sound/sound_testing.h"

#include <array>
#include <cmath>
#include <cstring>

#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "shared/trace_masks.h"

namespace {

// Comb delays in samples at 22050 Hz (mutually prime, about 25..31 ms); the
// right channel's are longer by a few samples so the two sides decorrelate.
constexpr int COMBS = 4;
constexpr int COMB_DELAYS[COMBS] = {557, 593, 641, 677};
constexpr int STEREO_SPREAD = 12;
constexpr int ALLPASSES = 2;
constexpr int ALLPASS_DELAYS[ALLPASSES] = {113, 173};
constexpr float ALLPASS_GAIN = 0.5f;
// Has to stay at or above the longest delay with the spread added, now 677 + 12 = 689, because the
// steps index a line up to its length without a check.
constexpr int LINE_MAX = 700;

struct Comb {
    std::array<float, LINE_MAX> line{};
    int length = 1;
    // One index serves for reading the oldest sample and for writing the new one in its place, so
    // the delay equals length.
    int at = 0;
    float feedback = 0;   // gain per pass for the decay time
    float damp = 0;       // one-pole low-pass in the loop: high frequencies fade sooner
    float low = 0;
};

struct Allpass {
    std::array<float, LINE_MAX> line{};
    int length = 1;
    int at = 0;
};

struct Side {
    Comb combs[COMBS];
    Allpass allpasses[ALLPASSES];
};

struct Effect {
    ReverbParams params{0, -96, 1000, 0.5f};
    float in_gain = 1;
    float mix = 0;
    Side sides[2];
};

// The line lengths are set only here. Resets must clear g_fx piece by piece, since a fresh Effect
// would have lengths of 1. The allpasses get half the spread: 113 becomes 119 on the right.
Effect g_fx = [] {
    Effect e;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < COMBS; ++i) e.sides[s].combs[i].length = COMB_DELAYS[i] + s * STEREO_SPREAD;
        for (int i = 0; i < ALLPASSES; ++i) e.sides[s].allpasses[i].length = ALLPASS_DELAYS[i] + s * STEREO_SPREAD / 2;
    }
    return e;
}();

float Finite(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;   // NaN included
    return v > hi ? hi : v;
}

// From -96 dB down the gain is exactly 0, so such a mix adds nothing at all. -20 gives 0.1.
float DbToGain(float db) { return db <= -96 ? 0 : std::pow(10.0f, db / 20); }

float CombStep(Comb& c, float in) {
    // The old sample has to be read before its place is overwritten. What goes back is the
    // low-passed sample, so each pass loses more of the high frequencies.
    const float out = c.line[size_t(c.at)];
    c.low = out * (1 - c.damp) + c.low * c.damp;
    c.line[size_t(c.at)] = in + c.low * c.feedback;
    if (++c.at == c.length) c.at = 0;
    return out;
}

float AllpassStep(Allpass& a, float in) {
    const float delayed = a.line[size_t(a.at)];
    // A single input of 1 comes out as -1 at once, as 1 after length samples, and then as 0.5,
    // 0.25 and so on, each a length later.
    const float out = delayed - in;
    a.line[size_t(a.at)] = in + delayed * ALLPASS_GAIN;
    if (++a.at == a.length) a.at = 0;
    return out;
}

// ---- The room estimate's state ----------------------------------------------------

struct Estimate {
    bool made = false;          // the effect was started
    bool force = true;          // set while the effect reverb is not selected
    bool fail_next = false;
    int frame = -1;
    float origin[3] = {};
    int underwater = -1;
    float mix = 0, time = 0;    // smoothed; 0: no history
    float filter[2] = {};       // the output low-pass state
    bool filter_water = false;
};
Estimate g_est;

// 0 can stand for no history because Patch_ReverbRoom gives levels of -15 and below and times of
// 200 and above for fractions within 0..1.
void ResetSmoothing() { g_est.mix = g_est.time = 0; }

// Sets the engine's own reverb switch off (it stays off while ours runs).
void EngineReverbOff(const PatchRecord& r) {
    const ConsoleVariable* test = r.services.Cvar_Find("s_reverb_test");
    // The variable is written only when it is on, as this runs on each update.
    if (test && test->value != 0) r.services.Cvar_SetString("s_reverb_test", "0");
}

float Trace(const PatchSoundServices& s, const float* start, int axis, float sign, int* flags) {
    float end[3] = {start[0], start[1], start[2]};
    end[axis] += sign * 1200;
    int solid = 0;
    *flags = 0;
    float f = s.trace(start, end, MASK_WORLD_LIQUID, flags, &solid);
    // Behind a see-through surface the room goes on, so the distance is measured again against
    // solid contents only.
    if (*flags & SURF_SEE_THROUGH) f = s.trace(start, end, CONTENTS_SOLID, flags, &solid);
    if (*flags & SURF_SKY) f = 1;   // open sky
    return f;
}

}  // namespace

ReverbParams Patch_ReverbClamp(ReverbParams p) {
    p.gain_db = Finite(p.gain_db, -96, 0);
    p.mix_db = Finite(p.mix_db, -96, 0);
    // The lower limit keeps the time above 0, which Patch_ReverbSetParams divides by.
    p.time_ms = Finite(p.time_ms, 0.001f, 3000);
    p.hf_ratio = Finite(p.hf_ratio, 0.001f, 0.999f);
    return p;
}

void Patch_ReverbSetParams(const ReverbParams& given) {
    const ReverbParams p = Patch_ReverbClamp(given);
    g_fx.params = p;
    g_fx.in_gain = DbToGain(p.gain_db);
    // Patch_ReverbProcess adds up the output of all the combs, so the level is divided by their
    // number.
    g_fx.mix = DbToGain(p.mix_db) / COMBS;
    // Each comb gets its own gain so that all fade equally fast despite different lengths. For one
    // second at 22050 Hz the comb of 557 samples gets 10^(-3 * 557 / 22050), about 0.84 per pass.
    const double seconds = double(p.time_ms) / 1000;
    for (Side& side : g_fx.sides)
        for (Comb& c : side.combs) {
            // -60 dB after `seconds`: g^(seconds x rate / length) = 10^-3.
            c.feedback = float(std::pow(10.0, -3.0 * c.length / (seconds * PT_REVERB_RATE)));
            // The high frequencies' time is hf_ratio of it: a darker loop for a smaller ratio.
            c.damp = 0.4f * (1 - p.hf_ratio);
        }
}

ReverbParams Patch_ReverbParams() { return g_fx.params; }

// Silences the stored sound, including the output low-pass kept in g_est, but leaves lengths,
// gains and parameters as they are.
void Patch_ReverbFlush() {
    for (Side& side : g_fx.sides) {
        for (Comb& c : side.combs) {
            c.line.fill(0);
            c.at = 0;
            c.low = 0;
        }
        for (Allpass& a : side.allpasses) {
            a.line.fill(0);
            a.at = 0;
        }
    }
    g_est.filter[0] = g_est.filter[1] = 0;
}

void Patch_ReverbProcess(float* values, int count) {
    // Values come in left and right pairs; an odd last one is left unchanged.
    for (int i = 0; i + 1 < count; i += 2) {
        for (int s = 0; s < 2; ++s) {
            Side& side = g_fx.sides[s];
            // A NaN let into a comb would circulate in its feedback from then on, so the input is
            // bounded first.
            const float in = Finite(values[i + s], -1e6f, 1e6f) * g_fx.in_gain;
            float wet = 0;
            for (Comb& c : side.combs) wet += CombStep(c, in);
            for (Allpass& a : side.allpasses) wet = AllpassStep(a, wet);
            values[i + s] = in + wet * g_fx.mix;
        }
    }
}

int32_t Patch_ReverbToInt(float y) {
    if (!(y == y)) return 0;
    const double v = double(y) * 8388608.0;
    // Out-of-range conversion to int is undefined, so both ends are cut beforehand. 0.5 gives
    // 4194304, while 256 reaches 2^31 and gives INT32_MAX.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

ReverbRoom Patch_ReverbRoom(const float f[6], int down_flags) {
    float up = f[4], down = f[5];
    // A space open above or below counts as open both ways, which also turns off the soft floor's
    // reduction below.
    if (up >= 1 || down >= 1) up = down = 1;
    const float sides = f[0] + f[1] + f[2] + f[3];
    const float k = (sides + up + down) / 6;
    ReverbRoom room{};
    room.mix_db = -15 - 33 * k;
    if (down < 1 && (down_flags & (SURF_FABRIC | SURF_GRAVEL))) room.mix_db -= 3;
    // Four sides of 0.25 with 0.1 above and below give k = 0.2, so -21.6 dB and 760 ms. Under open
    // sky k is 0.5, which weakens the level to -31.5 dB, but the time follows the sides alone: 900
    // ms.
    room.time_ms = 200 + 2800 * (up < 1 ? k : sides / 4);
    return room;
}

void Patch_ReverbUpdate() {
    PatchRecord* r = Patch_Engine();
    if (!r) return;
    const PatchSoundServices& s = r->sound.services;
    const ConsoleVariable* choice = Patch_Var(PATCH_VAR_S_REVERB);
    // Without the variable the effect reverb is chosen, as it is for values other than 0 and 1.
    const float mode = choice ? choice->value : 2;
    if (mode == 0) {
        EngineReverbOff(*r);
        // Makes a later return to the effect start with empty lines and a new estimate instead of
        // old sound.
        g_est.force = true;
        return;
    }
    if (mode == 1) {
        if (s.engine_reverb) s.engine_reverb();
        g_est.force = true;
        return;
    }
    EngineReverbOff(*r);
    if (!s.client_active || !s.client_active() || !s.trace || !s.view_origin) return;
    if (!g_est.made) {
        if (g_est.fail_next) {
            g_est.fail_next = false;
            r->services.Com_Print("The reverb could not start; using the original reverb.\n");
            r->services.Cvar_SetString("s_reverb", "1");
            return;
        }
        g_est.made = true;
        Patch_ReverbFlush();
    }
    float origin[3];
    s.view_origin(origin);
    const int frame = s.frame_number ? s.frame_number() : 0;
    const int water = s.underwater && s.underwater() ? 1 : 0;
    const float dx = origin[0] - g_est.origin[0], dy = origin[1] - g_est.origin[1], dz = origin[2] - g_est.origin[2];
    if (!g_est.force) {
        if (frame == g_est.frame) return;
        // The estimate is kept while the listener stays within 32 units sideways (1024 is 32
        // squared) and 48 in height, in or out of water as before.
        if (water == g_est.underwater && dx * dx + dy * dy < 1024 && std::fabs(dz) < 48) return;
    }
    // Stored only after the checks above, so small moves add up against the last measured spot.
    // The differences were taken earlier and still refer to the old one.
    memcpy(g_est.origin, origin, sizeof origin);
    g_est.underwater = water;
    g_est.frame = frame;
    if (g_est.force) {
        Patch_ReverbFlush();
        ResetSmoothing();
        g_est.force = false;
    }
    int flags = 0, solid = 0;
    // A trace of no length tells whether the listener is inside solid. There the wet part is muted
    // and the dry sound passes at full gain.
    s.trace(origin, origin, MASK_WORLD_LIQUID, &flags, &solid);
    if (solid) {
        Patch_ReverbSetParams({0, -96, 0.001f, 0.001f});
        ResetSmoothing();
        return;
    }
    // After a jump of more than 256 units the old room says nothing about the new one, so the
    // estimate is taken without blending.
    if (g_est.mix != 0 && dx * dx + dy * dy + dz * dz > 256.0f * 256.0f) ResetSmoothing();
    float f[6];
    int down_flags = 0;
    for (int i = 0; i < 6; ++i) {
        int hit = 0;
        // The order is +x, -x, +y, -y, +z, -z, as Patch_ReverbRoom expects; index 5 is straight
        // down and supplies the floor's surface flags.
        f[i] = Trace(s, origin, i / 2, (i & 1) ? -1.0f : 1.0f, &hit);
        if (i == 5) down_flags = hit;
    }
    const ReverbRoom room = Patch_ReverbRoom(f, down_flags);
    // The old value weighs two thirds: -30 followed by a measured -21 gives -27.
    g_est.mix = g_est.mix != 0 ? (2 * g_est.mix + room.mix_db) / 3 : room.mix_db;
    g_est.time = g_est.time != 0 ? (2 * g_est.time + room.time_ms) / 3 : room.time_ms;
    Patch_ReverbSetParams({0, g_est.mix, g_est.time, 0.001f});
}

void Patch_ReverbApply(int* sums, int pairs) {
    const PatchRecord* r = Patch_Engine();
    const ConsoleVariable* choice = Patch_Var(PATCH_VAR_S_REVERB);
    if (!r || !g_est.made || g_est.force || !sums || pairs <= 0) return;
    if ((choice && choice->value < 2) || !r->sound.services.client_active()) return;
    // Under water each output takes a tenth of the new value and nine tenths of the last, which
    // dulls the sound; a factor of 1 passes it unchanged.
    const float a = g_est.underwater == 1 ? 0.1f : 1.0f;
    float values[PT_REVERB_MAX_VALUES];
    for (int done = 0; done < pairs * 2;) {
        int n = pairs * 2 - done;
        // The block size has to be even, so that i & 1 means the same side in each block and
        // Patch_ReverbProcess leaves no value over.
        if (n > PT_REVERB_MAX_VALUES) n = PT_REVERB_MAX_VALUES;
        // Scales by 2^-23, which Patch_ReverbToInt undoes, and adds half of one integer step.
        for (int i = 0; i < n; ++i) values[i] = float(sums[done + i]) * (1.0f / 8388608.0f) + (1.0f / 16777216.0f);
        Patch_ReverbProcess(values, n);
        for (int i = 0; i < n; ++i) {
            float& y = g_est.filter[i & 1];
            y = y * (1 - a) + values[i] * a;
            sums[done + i] = Patch_ReverbToInt(y);
        }
        done += n;
    }
}

// Takes effect once, at the next start; while the effect is already made the flag just waits.
void Patch_ReverbFailNextStart() { g_est.fail_next = true; }

void Patch_ReverbReset() {
    g_est = Estimate{};
    Patch_ReverbFlush();
    Patch_ReverbSetParams({0, -96, 1000, 0.5f});
}
