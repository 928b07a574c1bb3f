#include "patch/client/pt_pacing.h"

#include <climits>
#include <cmath>

namespace {

constexpr int kIdleMs = 10000;
constexpr int kIdleSleepMs = 15;
constexpr int kRateChangeSleepMs = 20;
constexpr int kSoundRetryMs = 5000;

bool CountingMeaningless(const PacingInput& in) {
    return in.conn != PACING_ACTIVE || in.in_menu || in.demo_speed != 1.0f;
}

void AddNetwork(PacingDecision* d, int ms) {
    if (d->network_count < 2) d->network_ms[d->network_count++] = ms < 0 ? 0 : ms;
}

}  // namespace

bool Pacing_ClampRates(float* cl_maxfps, float* r_maxfps) {
    bool changed = false;
    if (*cl_maxfps < 10.0f) {
        *cl_maxfps = 10.0f;
        changed = true;
    }
    if (*r_maxfps != 0.0f && *r_maxfps < 20.0f) {
        *r_maxfps = 20.0f;
        changed = true;
    }
    return changed;
}

float Pacing_BoundTimescale(float timescale) {
    if (std::isnan(timescale)) return 1.0f;
    if (timescale < 0.0f) return 0.0f;
    return timescale < 100.0f ? timescale : 100.0f;
}

int Pacing_MinStep(float timescale) {
    if (timescale > 0.0f && timescale < 1.0f) {
        const double b = std::ceil(1.0 / double(timescale));
        return b > 1000.0 ? 1000 : int(b);
    }
    return 1;
}

bool Pacing_LoopMaySleep(bool sleep_allowed, bool window_active, PACING_CONN conn, bool menu_has_keys) {
    return sleep_allowed || !window_active || conn != PACING_ACTIVE || menu_has_keys;
}

bool Pacing_LoopNoWait(bool async, float r_maxfps, float timescale) {
    return async && r_maxfps == 0.0f && timescale >= 1.0f;
}

float Pacing_RenderRate(const PacingInput& in) {
    float h = in.async ? (in.r_maxfps != 0.0f ? in.r_maxfps : 1000.0f) : in.cl_maxfps;
    if (in.async && h > 60.0f && (in.conn != PACING_ACTIVE || in.in_menu)) h = 60.0f;
    if (in.timescale > 0.0f) h /= in.timescale;
    // Never slower than the server's updates.
    const int interval = in.frame_interval > 0 ? in.frame_interval : 100;
    const float updates = 1000.0f / float(interval);
    if (h < updates) h = updates;
    return h;
}

int Pacing_RenderPeriod(const PacingInput& in, float rate, float carry) {
    if (in.server_demo && in.conn != PACING_ACTIVE) return 0;
    const float step = 1000.0f / rate;   // kept as a 32-bit float
    if (!in.async) return int(std::ceil(step));
    if (in.r_maxfps == 0.0f && rate >= 1000.0f) return 0;
    // The carry drifts by float rounding; a period within a thousandth of a
    // millisecond of a whole one counts as whole, so 120 per second stays
    // 9, 8, 8 for ever instead of slipping an 8 in now and then.
    return int(std::ceil(step) - carry + 0.001f);
}

void Pacing_Reset(PacingState* s, int now) {
    *s = PacingState{};
    s->last_frame_time = now;
    s->second_start = now;
    s->idle_since = now;
    s->counter_reset = true;
}

PacingDecision Pacing_Gate(PacingState* s, const PacingInput& in) {
    PacingDecision d{};
    d.threshold = INT_MAX;

    // Frame counting: the gap since the previous call counts toward this
    // second's worst; while the count means nothing (not in the level, a menu
    // up, a demo at another speed) it starts afresh at the next render.
    if (CountingMeaningless(in)) {
        s->counter_reset = true;
    } else {
        const int gap = in.now - s->last_frame_time;
        if (gap > s->worst_this_second) s->worst_this_second = gap;
    }
    s->last_frame_time = in.now;

    // A window in the background with no connection: after ten idle seconds
    // the sound output stops and each call only sleeps, unless the window
    // asked to be drawn. Focus or a connection starts the output again.
    if (in.window_active || in.has_connection) {
        if (s->output_paused) {
            s->output_paused = false;
            d.resume_output = true;
        }
        s->idle_since = in.now;
    } else if (in.now - s->idle_since > kIdleMs && !in.background_erased) {
        if (!s->output_paused) {
            s->output_paused = true;
            d.pause_output = true;
        }
        d.verdict = PACING_IDLE;
        d.clear_acc = true;
        d.sleep_ms = kIdleSleepMs;
        return d;
    }

    // A timedemo renders every call with all the time gathered: no pacing.
    if (in.timedemo) {
        d.verdict = PACING_RENDER;
        d.threshold = 0;
        AddNetwork(&d, in.acc);
        return d;
    }

    // The render rate. A change of r_maxfps after a counted second whose
    // worst gap reached its mean frame time restarts the count, and this
    // call only sleeps.
    if (in.async) {
        const bool changed = in.r_maxfps != s->last_r_maxfps;
        s->last_r_maxfps = in.r_maxfps;
        if (changed && s->frames_per_second > 0 && s->worst_last_second >= 1000 / s->frames_per_second) {
            s->counter_reset = true;
            d.verdict = PACING_RATE_CHANGE;
            d.sleep_ms = kRateChangeSleepMs;
            return d;
        }
    }
    const float h = Pacing_RenderRate(in);

    // Whole milliseconds between renders at that rate, less the carry.
    const int v0 = Pacing_RenderPeriod(in, h, s->carry);
    int v = v0;
    d.period = v;

    // Not due to render. In the level the move packet may still go out: at
    // once for a fresh attack, or when the send rate's wait is over (the
    // period shrinks so the gate comes back then); while signing on a
    // network frame runs every call. With cpusleep on, the loop's wait may
    // sleep when more than a millisecond is left.
    if (in.acc < v) {
        if (in.conn == PACING_ACTIVE && !in.server_demo) {
            if (in.async && in.attack_just_pressed && s->network_used == 0) {
                AddNetwork(&d, in.acc);
                s->network_used = in.acc;
            } else if (in.send_pending > 0) {
                const int left = in.acc - s->network_used;
                if (left < in.send_pending) {
                    if (s->network_used + in.send_pending < v) v = s->network_used + in.send_pending;
                } else {
                    AddNetwork(&d, left);
                    s->network_used = in.acc;
                }
            }
        } else if (in.conn == PACING_CONNECTED) {
            AddNetwork(&d, 0);
        }
        s->sleep_allowed = in.cpusleep && v - in.acc > 1;
        d.verdict = PACING_WAIT;
        d.period = v;
        return d;
    }

    // Due to render: the part of a millisecond the period rounded up is
    // carried to the next period, and a full second publishes its count
    // and worst gap.
    if (in.async && v0 > 0)
        s->carry = float(v0) - 1000.0f / h + s->carry;
    else
        s->carry = 0.0f;
    if (s->counter_reset) {
        s->counter_reset = false;
        s->second_start = in.now;
        s->frames_this_second = 0;
        s->worst_this_second = 0;
    } else {
        ++s->frames_this_second;
        if (in.now - s->second_start > 999) {
            s->frames_per_second = s->frames_this_second;
            s->worst_last_second = s->worst_this_second;
            s->frames_this_second = 0;
            s->worst_this_second = 0;
            s->second_start += 1000;
            if (in.now - s->second_start > 20) s->second_start = in.now;
            d.new_second = true;
        }
    }

    // This render's network frame takes the time the earlier ones of the
    // period left over; then the caller renders.
    AddNetwork(&d, in.acc - s->network_used);
    s->network_used = 0;
    d.verdict = PACING_RENDER;
    d.threshold = 0;
    return d;
}

bool Pacing_SoundRestartDue(PacingState* s, int now, bool window_active, bool output_lost) {
    if (!window_active || !output_lost) {
        s->sound_retrying = false;
        return false;
    }
    if (s->sound_retrying && now - s->sound_retry_time < kSoundRetryMs) return false;
    s->sound_retrying = true;
    s->sound_retry_time = now;
    return true;
}

void Pacing_LineColour(int spaces_before, float out[3]) {
    const bool bright = (spaces_before & 1) != 0;
    out[0] = bright ? 0.9f : 0.7f;
    out[1] = bright ? 0.9f : 0.7f;
    out[2] = bright ? 0.7f : 0.55f;
}

int Pacing_ClampPriority(float value) {
    if (!(value > -2.0f)) return -2;   // NaN too
    if (value > 2.0f) return 2;
    return int(value);
}
