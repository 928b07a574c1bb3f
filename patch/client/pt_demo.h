// Playback control of demos the local server plays: speed changes from the
// wheel, single steps, rewinds and restarts, the effects freeze, the sound
// volume while fast or paused, the speed line and the absolute demo paths.
// The caller owns the file, the parse and the clock; this file decides.
#pragma once

#include <cstddef>

constexpr float DEMO_MAX_SPEED = 16.0f;
constexpr int DEMO_REWIND_GAP_MS = 200;    // rewinds at most one per 200 ms
constexpr int DEMO_PATH_SIZE = 261;        // 260 characters and the terminator

// Bits of a pending wheel command word.
constexpr int DEMO_CMD_SHIFT = 4;
constexpr int DEMO_CMD_CONTROL = 8;

struct DemoPlayback {
    float speed;                 // 1 normal; 0 paused; at most 16
    int pending;                 // wheel word: sign = direction, bits 4/8 = shift/control; 0 none
    bool step;                   // one block at high speed, then pause
    bool free_look;
    float free_pitch, free_yaw;
    bool silent;                 // a rewind replays blocks
    int effects_freeze;          // -1, 0 or 1
    int last_change;             // ms of the last speed change
    int frame_counter;           // blocks read while the client was active
    int precache_frame;
    long precache_position;
    bool held_at_end;            // the file ran out and the last frame stands
    char path[DEMO_PATH_SIZE];   // remembered absolute path
};

// What applying a pending command asks the caller to do.
enum DEMO_ACTION : int {
    DEMO_NOTHING = 0,
    DEMO_SPEED = 1,              // speed (and the time scale) changed
    DEMO_PAUSE = 2,              // a rewind too soon after the last change: paused
    DEMO_RESTART = 3,            // back to the start: counter 0, file start, speed 1, re-sign on
    DEMO_REWIND = 4,             // replay silently from the precache point to target_frame
};

struct DemoCommandResult {
    DEMO_ACTION action;
    int target_frame;            // DEMO_REWIND only
    float timescale;             // the time scale to set when speed > 0 (0: leave)
};

// Reset at every connect request.
void Demo_Reset(DemoPlayback* d);
// Applies and clears d->pending. frames_per_second is 1000 / frame interval.
DemoCommandResult Demo_ApplyPending(DemoPlayback* d, int now, int frames_per_second);
// The effects freeze at a gate pass while paused: 0 -> -1 -> 1 once the
// client time has reached the latest frame; 0 whenever the speed is above 0.
void Demo_StepFreeze(DemoPlayback* d, bool reached_latest_frame);
// Sound volume factor: 0 while paused or stepping, 1.41 / speed above 1.
float Demo_VolumeScale(const DemoPlayback& d);
// Free-look pitch kept within -89..89; yaw below -180 wrapped by 360.
void Demo_FreeLookAngles(const DemoPlayback& d, float* pitch, float* yaw);

// "SPEED: %gx | %d:%02d | %d%%" for a demo at a speed other than 1, else
// "FPS: %d | %d". Returns false when nothing is drawn (showfps 0 at speed 1).
bool Demo_SpeedLine(char* out, size_t size, bool showfps, bool server_demo, const DemoPlayback& d,
                    int frame_interval_ms, long position, long length, int fps, int worst_ms);

// A level string that names a demo by absolute path: ':' as the second
// character or a leading '\', ".rcd" (any case) at the end and a backslash
// in it. Also the forward-slash form of an absolute path on this system.
bool Demo_IsAbsolutePath(const char* level);
// Remembers an absolute demo path (refused, false, when longer than 260
// characters) and gives the file name part.
bool Demo_RememberPath(DemoPlayback* d, const char* level, const char** file_name);
