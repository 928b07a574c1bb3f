// The engine's system layer: start-up, exits and the command line.
#pragma once

#include "engine/foundation/limits.h"

// Runs the intro program once per installation (see engine/main.cpp).
bool Sys_ShouldRunIntro(int argc, char** argv);

void Sys_Startup();
[[noreturn]] void Sys_FatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same for a text already formatted: the handler the platform layer's
// fatal errors go through (Sys_SetFatalHandler).
[[noreturn]] void Sys_FatalErrorText(const char* text);
[[noreturn]] void Sys_Exit();

// Test seam: instead of ending the process, exits throw SysExitRequest.
struct SysExitRequest {
    int code;
};
