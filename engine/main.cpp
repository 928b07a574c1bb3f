// Program entry and the main loop.
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/foundation/cmd.h"
#include "shared/patch_layout.h"
#include "engine/foundation/common.h"
#include "engine/foundation/system.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/video/vid.h"
#include "engine/server/server.h"
#include "platform/sys.h"
#include "engine/client/cl_main.h"

int main(int argc, char** argv) {
    // The platform layer's fatal errors take the engine's shut-down path.
    Sys_SetFatalHandler(Sys_FatalErrorText);
    SV_InstallSeams();
    CL_InstallSeams();
    // The record the patch library binds through, complete before its set-up
    // runs at the first socket start-up.
    SV_InstallPatchRecord();
    CL_InstallPatchRecord();
    engine_patch_record.fingerprint = Patch_EngineFingerprint();
    CL_ClearAllEffects();

    // The shell has already split the command line; entry 0 is the program.
    static char exe[] = "exe";
    char* args[MAX_SYS_ARGS];
    int count = 0;
    args[count++] = exe;
    for (int i = 1; i < argc && count < MAX_SYS_ARGS; ++i) args[count++] = argv[i];

    if (Sys_ShouldRunIntro(count, args)) {
        char path[PATH_MAX];
        if (getcwd(path, sizeof(path) - 16)) {
            strcat(path, "/bvintro");
            Sys_RunAndWait(path);
        }
    }

    Sys_CatchQuitSignals();
    Com_Init(count, args);

    int previous = Sys_ElapsedMs();
    bool quit_queued = false;
    for (;;) {
        if (!quit_queued && Sys_QuitSignal()) {
            // Ahead of anything waiting in the buffer: the next frame quits.
            quit_queued = true;
            Com_Print("%s: quitting.\n", Sys_SignalName(Sys_QuitSignal()));
            Cbuf_PrependText("quit\n");
        }
        if (const auto wait = engine_patch_record.client.loop_wait) {
            // The library's pacing decides how long to wait.
            Com_Frame(wait());
            previous = Sys_ElapsedMs();
            continue;
        }
        // The patch library's frame pacing decides the rest between frames.
        if (!engine_patch_record.flags.frame_no_min_wait && (Com_IsDedicated() || Vid_LoopRestMs() > 0)) Sys_Sleep(1);
        int now = 0;
        int elapsed = 0;
        do {
            now = Sys_ElapsedMs();
            elapsed = now - previous;
            if (elapsed < 1) Sys_Sleep(0);
        } while (elapsed < 1);
        Com_Frame(elapsed);
        previous = now;
    }
}
