// The sound device stand-in: a stereo 16-bit output that either plays a
// looping ring the mixer paints into (ring mode) or takes blocks handed to it
// in turn (queue mode). Three devices fill the table: SDL2 audio, a null
// device whose play position follows the clock, and a capture device that is
// the null device plus a 16-bit stereo WAV file of everything it plays. The
// environment variable BRAMVEL_SOUND chooses: "sdl", "null" or
// "capture:<file>"; without it the client takes SDL, or null when it runs
// without a window. Tests replace single slots to fail a path.
#pragma once

#include <cstdint>

enum SND_OPEN : int {
    SND_OPEN_OK = 0,
    SND_OPEN_FAILED = 1,
    SND_OPEN_BUSY = 2,      // the device is in use by another program
};

enum SND_BOX : int {
    SND_BOX_RETRY = 0,
    SND_BOX_CANCEL = 1,
};

struct SndDevice {
    const char* name;
    // Ring mode: the device plays `ring` (stereo 16-bit frames) round and round.
    SND_OPEN (*open_ring)(int speed, uint8_t* ring, int bytes);
    // Byte offset within the ring of the next frame to play.
    int (*ring_position)();
    // Queue mode: blocks handed over with queue() play in order.
    SND_OPEN (*open_queue)(int speed);
    int (*queue)(const uint8_t* data, int bytes);   // 1 success
    int (*queued_bytes)();                          // handed over, not yet played
    void (*pause)(int paused);
    void (*close)();
    // The Retry/Cancel warning over the main window.
    SND_BOX (*busy_box)(const char* title, const char* text);
};

// The device in use (its slots may be replaced; SndDev_Select restores them).
SndDevice& SndDev_Current();
// Chooses the device from BRAMVEL_SOUND; `headless` picks null when unset.
// False with a message in *error when the variable names no device.
bool SndDev_Select(bool headless, const char** error);
// The three devices (tests).
const SndDevice& SndDev_Sdl();
const SndDevice& SndDev_Null();
const SndDevice& SndDev_Capture();
// The capture device's file; empty: capture writes nothing.
void SndDev_SetCaptureFile(const char* path);
