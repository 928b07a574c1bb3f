// Frame pacing of the client: the message-loop wait, the gate that decides
// whether the render part of a client frame is due, the network frames that
// run apart from rendering, frame counting and the process priority. All of
// it is arithmetic over the records below; the caller reads the variables,
// runs the network frames and renders.
#pragma once

#include <cstdint>

enum PACING_CONN : int {
    PACING_NOT_CONNECTED = 0,   // disconnected or still connecting
    PACING_CONNECTED = 1,       // signing on
    PACING_ACTIVE = 2,          // in the level
};

// Process-wide pacing state.
struct PacingState {
    int last_frame_time;        // engine ms at the previous gate call
    int frames_this_second;
    int frames_per_second;      // value of the last full second
    int worst_this_second;      // longest gap between gate calls (ms)
    int worst_last_second;
    int second_start;
    bool counter_reset;         // counting not meaningful; restart at next render
    float carry;                // fraction of a ms carried between render periods
    int network_used;           // ms already handed to network frames this render period
    bool sleep_allowed;         // read (and cleared) by the message-loop wait
    int idle_since;
    bool output_paused;         // sound output stopped by the idle rule
    int sound_retry_time;       // last attempt to restart a lost sound output
    bool sound_retrying;        // sound_retry_time holds an attempt
    float last_r_maxfps;        // to notice a change of r_maxfps
};

// What one gate call sees.
struct PacingInput {
    int now;                    // engine ms
    int acc;                    // ms accumulated since the last rendered frame
    PACING_CONN conn;
    bool in_menu;
    bool window_active;
    bool has_connection;        // a server connection exists (idle rule)
    bool background_erased;     // the window asked to be drawn since the last render
    bool timedemo;
    bool async;                 // cl_async
    float cl_maxfps;            // already raised to 10 (Pacing_ClampRates)
    float r_maxfps;             // 0, or already raised to 20
    float timescale;
    int frame_interval;         // server update interval in ms (100 by default)
    float demo_speed;           // 1 when no demo plays
    bool server_demo;           // the local server plays a demo
    bool attack_just_pressed;   // bit 2 of the attack button's state
    int send_pending;           // send-rate state's pending ms; 0 = none
    bool cpusleep;
};

enum PACING_VERDICT : int {
    PACING_RENDER = 0,          // run the network frame(s) given, then render
    PACING_WAIT = 1,            // not due: run the network frames given, do not render
    PACING_IDLE = 2,            // idle: stop sound output (once), sleep, skip
    PACING_RATE_CHANGE = 3,     // r_maxfps changed on a slow machine: sleep, skip
};

struct PacingDecision {
    PACING_VERDICT verdict;
    int threshold;              // 0: render now; INT32_MAX: skip
    int period;                 // the render period v in ms
    int network_count;          // network frames to run, in order
    int network_ms[2];
    int sleep_ms;               // sleep before returning (idle, rate change)
    bool clear_acc;             // the caller forgets the accumulated time
    bool pause_output;          // stop the sound output buffer now
    bool resume_output;         // restart a stopped sound output buffer now
    bool new_second;            // frames per second just published
};

// cl_maxfps below 10 becomes 10; a non-zero r_maxfps below 20 becomes 20.
// True when either value was changed (the caller writes it back).
bool Pacing_ClampRates(float* cl_maxfps, float* r_maxfps);

// The time scale as the pacing reads it: anybody (a server too) may set the
// variable to any number, so a value that is not a number counts as 1 and
// the rest is held between 0 and 100, as the engine's frame reads it.
float Pacing_BoundTimescale(float timescale);

// Smallest step the message loop hands to a frame: 1 ms, or ceil(1 / ts)
// for a time scale between 0 and 1.
int Pacing_MinStep(float timescale);

// True when the message-loop wait may sleep 1 ms instead of polling.
bool Pacing_LoopMaySleep(bool sleep_allowed, bool window_active, PACING_CONN conn, bool menu_has_keys);
// True when the wait returns after one pass (async, r_maxfps 0, ts >= 1).
bool Pacing_LoopNoWait(bool async, float r_maxfps, float timescale);

// The render rate h of the frame gate, or 0 for "no cap" (never: at least
// 1000 / frame interval).
float Pacing_RenderRate(const PacingInput& in);
// Render period v for rate h with the carry; updates nothing.
int Pacing_RenderPeriod(const PacingInput& in, float rate, float carry);

void Pacing_Reset(PacingState* s, int now);
// One gate call. Changes the state as the gate does; the caller acts on the
// decision.
PacingDecision Pacing_Gate(PacingState* s, const PacingInput& in);

// Whether a rendered frame restarts the sound output: at once when the
// window is active and the output is lost, then every 5000 ms while it
// stays lost.
bool Pacing_SoundRestartDue(PacingState* s, int now, bool window_active, bool output_lost);

// "SPEED:"/"FPS:" line colour: alternates at every space.
void Pacing_LineColour(int spaces_before, float out[3]);

// win_priority clamped to -2..2.
int Pacing_ClampPriority(float value);
