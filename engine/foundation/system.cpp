/*
 * Decides whether the intro plays, starts the dedicated console and host link, and ends the
 * process. Both exits shut down the client before the common layer, then the console, and signal
 * the host link last before EndProcess. The fatal path also shows an error box and survives
 * failures during its own shut-down.
 */
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "platform/sys.h"
#include "platform/sys_hostlink.h"

namespace {

bool g_exit_throws = false;
bool g_in_fatal = false;

[[noreturn]] void EndProcess(int code) {
    // exit would flush stdout by itself, but the throwing path would not.
    fflush(stdout);
    if (g_exit_throws) throw SysExitRequest{code};
    exit(code);
}

}  // namespace

void Sys_SetExitThrows(bool throws) { g_exit_throws = throws; }

bool Sys_ShouldRunIntro(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && strcmp(argv[i], "dedicated") == 0) return false;
    if (FILE* intro = fopen("bvintro", "rb")) {
        fclose(intro);
    } else {
        return false;
    }
    if (FILE* ini = fopen("bramvel.ini", "rb")) {
        fclose(ini);
        return false;
    }
    // Its mere existence makes the next run return false above; if it can't be created, the intro
    // still plays and will play again.
    if (FILE* ini = fopen("bramvel.ini", "wb")) {
        fputs("skipintro=1", ini);
        fclose(ini);
    }
    return true;
}

void Sys_Startup() {
    if (Cvar_Value("dedicated") == 0) return;
    Sys_ConsoleInit();
    // The link keeps the vector for the program's life.
    static const char* args[MAX_NUM_ARGVS];
    const int count = Com_ArgCount();
    for (int i = 0; i < count; ++i) args[i] = Com_Arg(i);
    HostLink_Init(count, args, [](const char* text) { Com_Print("%s", text); });
}

// Passing the text through "%s" keeps any percent signs in it from being read as conversions.
void Sys_FatalErrorText(const char* text) { Sys_FatalError("%s", text); }

void Sys_FatalError(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // The client's shut-down closes the window: note it first.
    Sys_NoteErrorWindow();
    if (!g_in_fatal) {
        // A shut-down step that fails again must not loop back here.
        g_in_fatal = true;
        // Anything thrown here is swallowed so that Com_Shutdown and the error box still follow.
        try {
            Com_ShutdownClientOnce();
        } catch (...) {
        }
        Com_Shutdown();
    }
    Sys_ConsoleShutdown();
    Sys_ShowErrorBox("Error", text);
    HostLink_SignalDone();
    EndProcess(1);
}

void Sys_Exit() {
    Com_ShutdownClientOnce();
    Com_Shutdown();
    Sys_ConsoleShutdown();
    HostLink_SignalDone();
    EndProcess(0);
}
