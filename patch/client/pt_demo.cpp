/*
 * Turns wheel commands into speed changes, steps and rewinds, kept in one DemoPlayback.
 * Patch_DemoWheel leaves a command word in pending; at the next frame Demo_ApplyPending clears it,
 * updates the state and returns the seek or time scale for the caller to carry out.
 * Demo_StepFreeze runs after that, so it sees the new speed. The path functions stand apart: they
 * check an absolute demo path and keep it.
 */
#include "patch/client/pt_demo.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool EndsWithDemo(const char* text, size_t len) { return len > 4 && strcasecmp(text + len - 4, ".rcd") == 0; }

DemoCommandResult Rewind(DemoPlayback* d, int now, int frames_back, bool restart) {
    DemoCommandResult r{};
    // With the last change at 1000, a rewind at 1200 only pauses and one at 1201 goes through. The
    // pause leaves last_change alone, so the wait does not start again.
    if (now - d->last_change < DEMO_REWIND_GAP_MS + 1) {
        d->speed = 0.0f;
        r.action = DEMO_PAUSE;
        return r;
    }
    d->last_change = now;
    if (restart) {
        d->frame_counter = 0;
        d->speed = 1.0f;
        r.action = DEMO_RESTART;
        r.timescale = 1.0f;
        return r;
    }
    int target = d->frame_counter - frames_back;
    // The block after the precache point is the earliest to stop at: counter 50, ten frames back
    // and a precache frame of 45 give 46, not 40.
    if (target < d->precache_frame + 1) target = d->precache_frame + 1;
    d->speed = 0.0f;
    if (target >= d->frame_counter) {
        r.action = DEMO_PAUSE;
        return r;
    }
    r.action = DEMO_REWIND;
    r.target_frame = target;
    return r;
}

}  // namespace

void Demo_Reset(DemoPlayback* d) {
    *d = DemoPlayback{};
    d->speed = 1.0f;
    d->last_change = -100000;
}

DemoCommandResult Demo_ApplyPending(DemoPlayback* d, int now, int frames_per_second) {
    const int word = d->pending;
    d->pending = 0;
    DemoCommandResult r{};
    if (word == 0) return r;
    const bool forward = word > 0;
    const int bits = forward ? word : -word;
    const bool control = (bits & DEMO_CMD_CONTROL) != 0;
    const bool shift = (bits & DEMO_CMD_SHIFT) != 0;

    if (control && forward) {
        // Speed 1 lets blocks be read again; Patch_DemoBlockRead clears step and pauses after one.
        d->step = true;
        d->speed = 1.0f;
        d->last_change = now;
        r.action = DEMO_SPEED;
    } else if (control) {
        r = Rewind(d, now, 1, shift);
    } else {
        float speed = d->speed;
        // Turning back from 16 gives 8, 4, 2, 1, 0.5, 0 and then -0.5, which becomes a rewind of
        // one second; turning forward climbs the same steps.
        if (speed >= 1.0f)
            speed = forward ? speed * 2.0f : speed * 0.5f;
        else
            speed += forward ? 0.5f : -0.5f;
        if (speed < 0.0f) {
            const int fps = frames_per_second > 0 ? frames_per_second : 10;
            r = Rewind(d, now, fps, shift);
        } else {
            d->speed = speed;
            d->last_change = now;
            r.action = DEMO_SPEED;
        }
    }
    if (d->speed > 0.0f) {
        if (d->speed > DEMO_MAX_SPEED) d->speed = DEMO_MAX_SPEED;
        r.timescale = d->step ? DEMO_MAX_SPEED : d->speed;
        d->effects_freeze = 0;
    }
    return r;
}

void Demo_StepFreeze(DemoPlayback* d, bool reached_latest_frame) {
    if (d->speed > 0.0f) {
        d->effects_freeze = 0;
        return;
    }
    if (!reached_latest_frame) return;
    if (d->effects_freeze == 0)
        d->effects_freeze = -1;
    else if (d->effects_freeze == -1)
        d->effects_freeze = 1;
}

float Demo_VolumeScale(const DemoPlayback& d) {
    if (d.speed <= 0.0f || d.step) return 0.0f;
    // At speed 2 the factor is 0.705, at 16 about 0.088.
    if (d.speed > 1.0f) return 1.41f / d.speed;
    return 1.0f;
}

void Demo_FreeLookAngles(const DemoPlayback& d, float* pitch, float* yaw) {
    float p = d.free_pitch;
    if (p > 89.0f) p = 89.0f;
    if (p < -89.0f) p = -89.0f;
    float y = d.free_yaw;
    if (y < -180.0f) y += 360.0f;
    *pitch = p;
    *yaw = y;
}

bool Demo_SpeedLine(char* out, size_t size, bool showfps, bool server_demo, const DemoPlayback& d,
                    int frame_interval_ms, long position, long length, int fps, int worst_ms) {
    if (size == 0) return false;
    out[0] = 0;
    if (server_demo && d.speed != 1.0f) {
        const long long ms = (long long)d.frame_counter * (frame_interval_ms > 0 ? frame_interval_ms : 100);
        // 905 blocks of 100 ms are 90500 ms, shown as 1:30.
        const long long seconds = ms / 1000;
        const int percent = length > 0 ? int((long long)position * 100 / length) : 0;
        snprintf(out, size, "SPEED: %gx | %lld:%02lld | %d%%", double(d.speed), seconds / 60, seconds % 60, percent);
        return true;
    }
    if (!showfps && d.speed == 1.0f) return false;
    snprintf(out, size, "FPS: %d | %d", fps, worst_ms);
    return true;
}

bool Demo_IsAbsolutePath(const char* level) {
    if (!level || !level[0]) return false;
    const size_t len = strlen(level);
    if (!EndsWithDemo(level, len)) return false;
    if ((level[1] == ':' || level[0] == '\\') && strchr(level, '\\')) return true;
    return level[0] == '/';
}

bool Demo_RememberPath(DemoPlayback* d, const char* level, const char** file_name) {
    // Cleared first, so a refused path leaves none behind from before.
    d->path[0] = 0;
    if (!Demo_IsAbsolutePath(level)) return false;
    const size_t len = strlen(level);
    if (len >= DEMO_PATH_SIZE) return false;   // refused, never cut
    memcpy(d->path, level, len + 1);
    // Points into the caller's string, not into d->path, so it lasts only as long as that string
    // does.
    const char* name = level;
    for (const char* p = level; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    if (file_name) *file_name = name;
    return true;
}
