// Choice of the sound device.
#include "platform/snd_device.h"

#include <cstdlib>
#include <cstring>

namespace {
// Held as a copy, so slots replaced through SndDev_Current never alter the constant device tables.
SndDevice g_device = SndDev_Null();
}

SndDevice& SndDev_Current() { return g_device; }

bool SndDev_Select(bool headless, const char** error) {
    const char* choice = getenv("BRAMVEL_SOUND");
    *error = nullptr;
    if (!choice || !choice[0]) {
        g_device = headless ? SndDev_Null() : SndDev_Sdl();
        return true;
    }
    if (strcmp(choice, "sdl") == 0) {
        g_device = SndDev_Sdl();
    } else if (strcmp(choice, "null") == 0) {
        // Needs text after the colon: a bare "capture:" has '\0' at index 8 and falls through to
        // the error.
        g_device = SndDev_Null();
    } else if (strncmp(choice, "capture:", 8) == 0 && choice[8]) {
        SndDev_SetCaptureFile(choice + 8);
        g_device = SndDev_Capture();
    } else {
        // A default device is still installed, so g_device stays usable despite the false return.
        g_device = headless ? SndDev_Null() : SndDev_Sdl();
        *error = "BRAMVEL_SOUND must be sdl, null or capture:<file>";
        return false;
    }
    return true;
}
