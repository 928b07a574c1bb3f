// Start-up, the common frame, the argument store and quitting.
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/common.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/foundation_testing.h"
#include "shared/shared.h"
#include "engine/foundation/system.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "shared/cvar_rows.h"
#include "shared/shared.h"

namespace {

constexpr float kVersionNumber = 1.21f;
constexpr int kMaxArgLength = 128;

int g_argc = 0;
const char* g_argv[MAX_NUM_ARGVS + 1];
char g_empty[1] = "";

struct HostVars {
    ConsoleVariable* host_speeds;
    ConsoleVariable* log_stats;
    ConsoleVariable* developer;
    ConsoleVariable* verbose;
    ConsoleVariable* timescale;
    ConsoleVariable* fixedtime;
    ConsoleVariable* logfile;
    ConsoleVariable* showtrace;
    ConsoleVariable* dedicated;
    ConsoleVariable* deathmatch;
    ConsoleVariable* version;
};
HostVars g_host{};
FILE* g_stats = nullptr;

void SharedPrint(const char* text) { Com_Print("%s", text); }

}  // namespace

void Com_RegisterHostVariables() {
    char version[64];
    snprintf(version, sizeof(version), "%4.2f %s %s %s", static_cast<double>(kVersionNumber), "x86", "Sep  5 1999",
             "Win32 RELEASE");
    const CvarRow variables[] = {
        {"host_speeds", "0", 0, &g_host.host_speeds},
        {"log_stats", "0", 0, &g_host.log_stats},
        {"developer", "0", CVAR_ARCHIVE, &g_host.developer},
        {"verbose", "0", 0, &g_host.verbose},
        {"timescale", "1", 0, &g_host.timescale},
        {"fixedtime", "0", 0, &g_host.fixedtime},
        {"logfile", "0", 0, &g_host.logfile},
        {"showtrace", "0", 0, &g_host.showtrace},
        {"dedicated", "0", CVAR_WRITE_PROTECTED, &g_host.dedicated},
        {"deathmatch", "0", CVAR_LATCHED, &g_host.deathmatch},
        {"version", version, CVAR_SERVERINFO | CVAR_WRITE_PROTECTED, &g_host.version},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
}

namespace {

void UpdateStatsLog() {
    if (!g_host.log_stats || !g_host.log_stats->modified) return;
    g_host.log_stats->modified = 0;
    if (g_host.log_stats->value != 0) {
        if (g_stats) fclose(g_stats);
        g_stats = fopen("stats.log", "w");
        if (g_stats) fputs("entities,dlights,parts,frame time\n", g_stats);
    } else if (g_stats) {
        fclose(g_stats);
        g_stats = nullptr;
    }
}

// The time variables may be set by anybody, a server among them, to any
// number. They are read only within these bounds, so no frame is ever
// negative, endless or beyond what an int holds.
constexpr float kMaxFixedTime = 1000.0f;   // milliseconds
constexpr float kMaxTimescale = 100.0f;

// `fixedtime` in whole milliseconds, 1 to 1000; 0 when off or not a number.
int FixedTime() {
    const float value = g_host.fixedtime ? g_host.fixedtime->value : 0.0f;
    if (value == 0.0f || std::isnan(value)) return 0;
    if (value < 1.0f) return 1;
    return static_cast<int>(value < kMaxFixedTime ? value : kMaxFixedTime);
}

// `timescale` from 0 (off) to 100; a value that is not a number is the default 1.
float Timescale() {
    const float value = g_host.timescale ? g_host.timescale->value : 1.0f;
    if (std::isnan(value)) return 1.0f;
    if (value < 0.0f) return 0.0f;
    return value < kMaxTimescale ? value : kMaxTimescale;
}

int FrameLength(int msec) {
    // With the patch library the frame pacing owns the frame time.
    const bool paced = engine_patch_record.flags.frame_ignore_fixedtime != 0;
    const int fixed = FixedTime();
    if (fixed != 0 && !paced) return fixed;
    const float timescale = Timescale();
    if (timescale != 0.0f) {
        const float scaled_ms = static_cast<float>(msec) * timescale;
        constexpr float kIntRange = 2147483648.0f;
        const int scaled = scaled_ms >= kIntRange ? INT_MAX : scaled_ms < -kIntRange ? INT_MIN : static_cast<int>(scaled_ms);
        return scaled < 1 && !paced ? 1 : scaled;
    }
    return msec;
}

void RunFrame(int msec) {
    UpdateStatsLog();
    msec = FrameLength(msec);

    if (g_host.showtrace && g_host.showtrace->value != 0) Com_ShowTraceCounters();

    while (const char* line = Sys_ReadConsoleLine()) {
        char text[300];
        snprintf(text, sizeof(text), "%s\n", line);
        Cbuf_AddText(text);
    }
    Cbuf_ExecuteAll();

    const bool timing = g_host.host_speeds && g_host.host_speeds->value != 0;
    int before = 0, between = 0, after = 0;
    if (timing) before = Sys_ElapsedMs();
    Com_Seams().sv_frame(msec);
    if (timing) between = Sys_ElapsedMs();
    Com_Seams().cl_frame(msec);
    if (timing) {
        after = Sys_ElapsedMs();
        int all = after - before;
        const int gm = Com_Seams().game_frame_ms();
        const int rf = Com_Seams().render_frame_ms();
        const int sv = between - before - gm;
        const int cl = after - between - rf;
        const auto line = engine_patch_record.screen.host_speeds;
        if (line && line(after - before, sv, gm, cl, rf)) return;
        // A frame shorter than the clock's millisecond counts as one: the
        // rate is then at least 1000, never a negative figure.
        if (all < 1) all = 1;
        Com_Print("FPS=%3.f, all:%3i sv:%3i gm:%3i cl:%3i rf:%3i\n", 1000.0 / all, after - before, sv, gm, cl, rf);
    }
}

}  // namespace

FILE* Com_StatsFile() { return g_stats; }

// ---- Argument store -----------------------------------------------------------

void Com_StoreArgs(int argc, char** argv) {
    if (argc > MAX_NUM_ARGVS) Sys_FatalError("argc > MAX_NUM_ARGVS");
    g_argc = argc;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        g_argv[i] = (!a || strlen(a) >= kMaxArgLength) ? g_empty : a;
    }
}

int Com_ArgCount() { return g_argc; }

const char* Com_Arg(int index) {
    if (index < 0 || index >= g_argc || !g_argv[index]) return g_empty;
    return g_argv[index];
}

int Com_InsertArg(int index, const char* text) {
    // A full table refuses the insert: the command line is never cut.
    if (index < 0 || index > g_argc || g_argc >= MAX_NUM_ARGVS || !text || strlen(text) >= kMaxArgLength) return 0;
    for (int i = g_argc; i > index; --i) g_argv[i] = g_argv[i - 1];
    g_argv[index] = text;
    ++g_argc;
    g_argv[g_argc] = nullptr;
    return 1;
}

const char** Com_ArgTable(int** count) {
    *count = &g_argc;
    return g_argv;
}

void Com_BlankArg(int index) {
    if (index < 0 || index >= g_argc) return;
    g_argv[index] = g_empty;
}

int com_loading_plaque = 0;

bool Com_IsDedicated() { return g_host.dedicated && g_host.dedicated->value != 0; }

// ---- Start-up ------------------------------------------------------------------

void Com_Init(int argc, char** argv) {
    try {
        Z_Init();
        Com_StoreArgs(argc, argv);
        Shared_SetPrint(SharedPrint);

        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Com_Seams().key_setup();

        Cbuf_AddStartupSets(0);
        Cbuf_ExecuteAll();

        FS_Init();

        Cbuf_AddText("exec default.cfg\n");
        Cbuf_AddText("exec config.cfg\n");
        Cbuf_AddStartupSets(1);
        Cbuf_ExecuteAll();

        Cmd_AddCommand("z_stats", Z_StatsCommand);
        Cmd_AddCommand("error", Com_ErrorCommand);

        Com_RegisterHostVariables();
        if (Com_IsDedicated()) Cmd_AddCommand("quit", [] { Com_QuitCommand(); });

        Sys_Startup();
        Com_NetworkStartup();
        Com_Seams().sv_init_vars();
        Com_Seams().cl_startup();

        if (Cbuf_AddStartupCommands()) {
            Com_Seams().scr_hide_loading_plaque();
        } else {
            Cbuf_AddText(Com_IsDedicated() ? "dedicated_start\n" : "d1\n");
            // The level these start is the server's business: a level that
            // fails to load has printed its error and the program goes on.
            try {
                Cbuf_ExecuteAll();
            } catch (const ComError&) {
            }
        }

        Com_Print("====== Bramvel Initialized ======\n\n");
    } catch (const ComError&) {
        Sys_FatalError("Error during initialization");
    }
}

// ---- The frame -------------------------------------------------------------------

void Com_Frame(int msec) {
    try {
        RunFrame(msec);
    } catch (const ComError&) {
        // The error routine already printed and tore down what its level
        // asks; the next frame runs normally.
    }
}

void Com_ShutdownClientOnce() {
    // The quit path and the exits both shut the client down; the second call
    // would only complain about a recursive shutdown.
    static bool done = false;
    if (done) return;
    done = true;
    Com_Seams().cl_shutdown();
}

void Com_QuitCommand() {
    Com_Seams().sv_shutdown("Server quit\n", 0);
    Com_ShutdownClientOnce();
    Com_CloseLog();
    Sys_Exit();
}

void Com_Shutdown() {}

void Com_ShutdownLayers() {
    g_host = {};
    if (g_stats) fclose(g_stats);
    g_stats = nullptr;
    Com_ResetPrinting();
    FS_Shutdown();
    Cmd_Shutdown();
    Cvar_Shutdown();
    Com_ResetSeams();
}
