/*
 * Starts the command buffer, commands and variables for a test and gathers what they print in one
 * string shared by the whole process, which each take empties.
 */
#include "support/command_layers.h"

#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/foundation_testing.h"
#include "shared/shared.h"
#include "engine/foundation/zone.h"

namespace {
void Capture(const char* text) { CapturedText() += text; }
}  // namespace

std::string& CapturedText() {
    static std::string text;
    return text;
}

std::string TakeCaptured() {
    std::string out;
    // The swap leaves the shared string empty, so the next take starts from nothing.
    out.swap(CapturedText());
    return out;
}

void RestartCommandLayers() {
    Com_ShutdownLayers();
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
}

void StartCommandLayers() {
    RestartCommandLayers();
    Com_Seams().con_add_text = Capture;
    Shared_SetPrint(Capture);
    CapturedText().clear();
}

std::string RunCommands(const std::string& text, CMD_SOURCE source) {
    Cbuf_AddTextFrom(text.c_str(), source);
    Cbuf_ExecuteAll();
    // Text printed since the last take but before this run is returned too.
    return TakeCaptured();
}
