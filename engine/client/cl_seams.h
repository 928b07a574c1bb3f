// The client's seam table: the parts of the client that are still missing,
// CD audio and cinematics, are called only through these slots. Every slot
// always holds a callable function; a default does nothing and says once, at
// developer level, that its part is missing.
//
// Everything else of the client (console, screen, view, effects, sound,
// downloads, demos, the parental lock) is called directly.
#pragma once

#include <cstdint>

struct ClientSeams {
    // ---- CD audio ------------------------------------------------------------
    void (*cd_init)();
    void (*cd_shutdown)();
    void (*cd_update)();
    void (*cd_play)(int track, int looping);
    void (*cd_activate)(int active);
    void (*cd_message)(uintptr_t wparam, intptr_t lparam);

    // ---- Cinematics ------------------------------------------------------------
    void (*cin_play)(const char* name);
    void (*cin_run_frame)();
    void (*cin_stop)();
    void (*cin_finish)();
};

ClientSeams& CL_Seams();
// Puts every slot back to its default (tests).
void CL_ResetSeams();
