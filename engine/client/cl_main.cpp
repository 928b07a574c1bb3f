// The client's spine: start-up and shut-down, the per-frame
// driver, the level clearing, the variables and the general console
// commands, cheat-variable enforcement and config.cfg.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/client/sound/cd_audio.h"
#include "engine/client/cinematic/cin.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/menu/menu.h"
#include "engine/client/input/cl_input.h"
#include "engine/client/client.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/client/console/console.h"
#include "engine/client/input/in_input.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/sound/snd.h"
#include "engine/client/net/cl_demo.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/cl_parental.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "platform/sys.h"
#include "shared/cvar_rows.h"
#include "shared/names.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"
#include "engine/client/net/cl_send_move.h"

namespace {

int g_extra_time = 0;          // frame time accumulated while a wait applies
bool g_shut_down = false;
int g_render_ms = 0;           // time of the last screen update (host_speeds)
int g_stats_last = 0;
bool g_stats_started = false;

constexpr int A = CVAR_ARCHIVE;
constexpr int U = CVAR_USERINFO;
constexpr int P = CVAR_WRITE_PROTECTED;

// The client's variables in registration order.
constexpr CvarRow kVariables[] = {
    {"adr0", "", A}, {"adr1", "", A}, {"adr2", "", A}, {"adr3", "", A}, {"adr4", "", A},
    {"adr5", "", A}, {"adr6", "", A}, {"adr7", "", A}, {"adr8", "", A},
    {"cl_stereo_separation", "0.4", A}, {"cl_stereo", "0", 0},
    {"cl_blend", "1", 0}, {"cl_lights", "1", 0}, {"cl_particles", "1", 0}, {"cl_entities", "1", 0},
    {"cl_gun", "1", 0}, {"cl_footsteps", "1", 0},
    {"cl_noskins", "0", 0}, {"cl_autoskins", "0", 0},
    {"cl_predict", "1", 0, &cl_vars.predict},
    {"cl_maxfps", "90", A, &cl_vars.maxfps},
    {"cl_upspeed", "200", 0, &cl_vars.upspeed}, {"cl_forwardspeed", "160", 0, &cl_vars.forwardspeed},
    {"cl_sidespeed", "160", 0, &cl_vars.sidespeed},
    {"cl_yawspeed", "140", 0, &cl_vars.yawspeed}, {"cl_pitchspeed", "150", 0, &cl_vars.pitchspeed},
    {"cl_anglespeedkey", "1.5", 0, &cl_vars.anglespeedkey},
    {"cl_run", "0", A, &cl_vars.run}, {"freelook", "0", A, &cl_vars.freelook},
    {"hudtalk", "1", A}, {"hudguys", "1", A}, {"props", "1", A},
    {"lookspring", "0", A, &cl_vars.lookspring}, {"lookstrafe", "0", A, &cl_vars.lookstrafe},
    {"sensitivity", "3", A, &cl_vars.sensitivity}, {"m_pitch", "0.022", A, &cl_vars.m_pitch},
    {"m_yaw", "0.022", 0, &cl_vars.m_yaw},
    {"m_forward", "1", 0, &cl_vars.m_forward}, {"m_side", "1", 0, &cl_vars.m_side},
    {"cl_shownet", "0", 0, &cl_vars.shownet}, {"cl_showmiss", "0", 0, &cl_vars.showmiss}, {"showclamp", "0", 0},
    {"cl_timeout", "120", 0, &cl_vars.timeout}, {"paused", "0", 0, &cl_vars.paused},
    {"timedemo", "0", 0, &cl_vars.timedemo},
    {"rcon_password", "", 0, &cl_vars.rcon_password}, {"rcon_address", "", 0, &cl_vars.rcon_address},
    {"r_lightlevel", "0", 0, &cl_vars.lightlevel},
    {"cam_zofs", "30", A}, {"cam_speed", "4", A}, {"cam_dist", "45", A},
    {"r_sfx_pause", "0", 0},
    {"r_lightflares", "1", A}, {"cl_fireworks", "1", A}, {"cl_bloodtime", "1", A},
    {"r_directional_lighting", "1", A},
    {"cl_captions", "0", A},
    {"cl_parental_lock", "0", P},
    {"parental_password", "", 0},
    {"cl_parental_override", "0", P},
    {"cl_oldchat", "0", A},
    {"password", "", U},
    {"name", "unnamed", A | U},
    {"skin", "male_thug/001 001 001", A | U},
    {"extras", "0", A | U},
    {"rate", "4000", A | U, &cl_vars.rate},
    {"msg", "1", A | U},
    {"hand", "0", A | U},
    {"fov", "90", A | U},
    {"ver", "121", U},
    {"cl_vwep", "1", A},
};

// Variables a multiplayer server keeps at fixed texts.
struct CheatRow {
    const char* name;
    const char* text;
    ConsoleVariable* var;
};
CheatRow g_cheats[] = {
    {"timescale", "1", nullptr},     {"timedemo", "0", nullptr},    {"r_drawworld", "1", nullptr},
    {"cl_testlights", "0", nullptr}, {"r_fullbright", "0", nullptr}, {"r_drawflat", "0", nullptr},
    {"paused", "0", nullptr},        {"fixedtime", "0", nullptr},   {"sw_draworder", "0", nullptr},
    {"gl_lightmap", "0", nullptr},   {"gl_modulate", "1", nullptr}, {"gl_saturatelighting", "0", nullptr},
};
bool g_cheats_created = false;

// Commands that only the server answers.
constexpr const char* kForwardedCommands[] = {
    "wave",    "inven",    "kill",    "use",     "drop",      "say",       "say_team", "info",
    "prog",    "give",     "immortal", "notarget", "noclip",   "invuse",    "invprev",  "invnext",
    "invdrop", "weapnext", "weapprev", "hud",    "+activate", "-activate", "extracrispy",
};

// ---- Commands ------------------------------------------------------------------

void CmdCommand() {
    if (cls.state < CONN_CONNECTED || Cmd_ArgCount() < 2) return;
    CL_WriteStringCommand(Cmd_ArgsText());
}

void PauseCommand() {
    if (Cvar_Value("maxclients") > 1 || !CL_LocalServerRunning()) {
        Cvar_SetString("paused", "0");
        return;
    }
    Cvar_SetString("paused", Cvar_Value("paused") != 0 ? "0" : "1");
}

void SkinsCommand() {
    for (int i = 0; i < MAX_PLAYERSKINS; ++i) {
        const char* text = cl.config_strings[CONFIG_PLAYERSKINS + i];
        if (!text[0]) continue;
        Com_Print("client %i: %s\n", i, text);
        // With the patch library the list is only printed.
        if (engine_patch_record.screen.skins_print_only) continue;
        Scr_UpdateScreen();
        Sys_PumpMessages();
        CL_ParsePlayerConfig(i);
    }
}

void UserinfoCommand() {
    Com_Print("User info settings:\n");
    Info_PrintPairs(Cvar_UserInfo());
}

}  // namespace

void SoundRestartCommand() {
    S_StopSystem();
    S_Startup();
    CL_RegisterLevelSounds();
}

namespace {

void ChangingCommand() {
    // A download in progress finishes first; the server sends "reconnect" later.
    if (CL_DownloadFileOpen()) return;
    Scr_ShowLoadingPlaque();
    cls.state = CONN_CONNECTED;
    // With the patch library the server hears at once that the change began.
    if (engine_patch_record.net.flags.changing_sends_now) cls.channel.last_sent -= 1001;
    Com_Print("\nChanging map...\n");
}

void DisconnectCommand() { Com_RaiseError(ERROR_ABORT_GAME, "Disconnected from server"); }

void QuitCommand() {
    CL_CloseConnection();
    Com_QuitCommand();
}

void SetenvCommand() {
    const int argc = Cmd_ArgCount();
    if (argc >= 3) {
        std::string value = Cmd_Arg(2);
        for (int i = 3; i < argc; ++i) {
            value += ' ';
            value += Cmd_Arg(static_cast<unsigned>(i));
        }
        if (value.size() > 999) value.resize(999);
        setenv(Cmd_Arg(1), value.c_str(), 1);
    } else if (argc == 2) {
        const char* env = getenv(Cmd_Arg(1));
        if (env)
            Com_Print("%s=%s\n", Cmd_Arg(1), env);
        else
            Com_Print("%s undefined\n", Cmd_Arg(1));
    }
}

void TimeCommand() {
    char text[64];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(text, sizeof(text), "%H:%M:%S", &local);
    Com_Print("The current time is: %s\n", text);
}


// ---- Engine seams -------------------------------------------------------------

int RenderFrameMs() { return g_render_ms; }
void LocalActivate(int down) {
    if (down)
        CL_ActivatePress();
    else
        CL_ActivateRelease();
}

int WaitLimit(float divisor) {
    // Rates come from the user: a nonsense value must not divide by zero.
    if (!(divisor > 0)) return 0;
    const float limit = 1000.0f / divisor;
    return limit > 100000.0f ? 100000 : static_cast<int>(limit);
}

float RateValue() {
    const float rate = cl_vars.rate ? cl_vars.rate->value : 4000.0f;
    return rate < 100.0f ? 100.0f : rate;
}

// True while this frame must wait (the accumulated time is kept).
bool FrameMustWait() {
    if (cl_vars.timedemo && cl_vars.timedemo->value != 0) return false;
    const bool chunked = CL_ChunkedDownloadRunning();
    if (chunked && cls.state == CONN_CONNECTED) {
        if (g_extra_time < WaitLimit(RateValue() * 0.005f)) return true;
    }
    if (!chunked && cls.state == CONN_CONNECTED && g_extra_time < 100) return true;
    const float maxfps = cl_vars.maxfps ? cl_vars.maxfps->value : 0;
    if (maxfps > 0 && 1000.0f / maxfps > static_cast<float>(g_extra_time)) return true;
    if (!CL_LocalServerRunning() && RateValue() < 15000.0f) {
        if (g_extra_time < WaitLimit(RateValue() * 0.004f + 20.0f)) return true;
    }
    return false;
}

void WriteStatsLog() {
    const ConsoleVariable* log_stats = Cvar_Find("log_stats");
    if (!log_stats || log_stats->value == 0 || cls.state != CONN_ACTIVE) return;
    FILE* stats = Com_StatsFile();
    if (!stats) return;
    const int now = Sys_ElapsedMs();
    if (!g_stats_started) {
        g_stats_started = true;
        fprintf(stats, "0\n");
    } else {
        fprintf(stats, "%d\n", now - g_stats_last);
    }
    g_stats_last = now;
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------


// ---- Seams ---------------------------------------------------------------------------

void CL_InstallSeams() {
    EngineSeams& s = Com_Seams();
    s.cl_startup = CL_Startup;
    s.cl_frame = CL_RunFrame;
    s.cl_shutdown = CL_ShutdownClient;
    s.cl_drop_to_console = CL_DropToConsole;
    s.key_setup = Key_Setup;
    s.render_frame_ms = RenderFrameMs;
    // The server presses our activate button for "+activate" (same process).
    s.cl_local_activate = LocalActivate;
    // The console, the screen and the video layer fill their own slots (the
    // video layer when its window starts).
    Con_InstallSeams();
    Scr_InstallSeams();
    CL_InstallNetServices();
}

// ---- Start-up and shut-down ------------------------------------------------------------

void CL_Startup() {
    if (Com_IsDedicated()) return;
    Con_Startup();
    CL_CheckSystem();
    Vid_Startup();
    S_Startup();
    View_Init();
    Scr_HudHooks() = HudHooks{CL_HudPlayerRecord, CL_HudBaseRecord};
    // The network message buffer is the client's own (1400 bytes).
    CL_NetMessage();
    Menu_RegisterCommands();
    Scr_Startup();
    cls.disable_screen = 1;
    CDAudio_Init();
    CL_RegisterVariables();
    In_Startup();
    FS_RunAutoexec();
    Cbuf_ExecuteAll();
}

void CL_RegisterVariables() {
    cls.state = CONN_DISCONNECTED;
    cls.real_time = Sys_ElapsedMs();
    cls.disable_server_count = -1;
    CL_RegisterMoveCommands();

    Cvar_RegisterRows(kVariables, Cvar_FindOrCreate);
    CL_ReadParentalLock();
    // A password kept from the last run is checked again in the first
    // frame; an empty one, just created, was never typed and is not.
    if (ConsoleVariable* v = Cvar_Find("parental_password")) v->modified = v->text[0] ? 1 : 0;

    Cmd_AddCommand("cmd", CmdCommand);
    Cmd_AddCommand("pause", PauseCommand);
    Cmd_AddCommand("pingservers", PingServersCommand);
    Cmd_AddCommand("skins", SkinsCommand);
    Cmd_AddCommand("userinfo", UserinfoCommand);
    Cmd_AddCommand("snd_restart", SoundRestartCommand);
    Cmd_AddCommand("changing", ChangingCommand);
    Cmd_AddCommand("disconnect", DisconnectCommand);
    Cmd_AddCommand("record", CL_Record_f);
    Cmd_AddCommand("stop", CL_Stop_f);
    Cmd_AddCommand("quit", QuitCommand);
    CL_RegisterConnectCommands();   // connect, reconnect, rcon
    Cmd_AddCommand("setenv", SetenvCommand);
    Cmd_AddCommand("precache", CL_PrecacheCommand);
    Cmd_AddCommand("download", CL_Download_f);
    Cmd_AddCommand("time", TimeCommand);
    for (const char* name : kForwardedCommands) Cmd_AddCommand(name, nullptr);
    Cmd_SetForwarder(CL_SendCommandLineToServer);

    PlayerSetup_ClearChoices();
}

void CL_ShutdownClient() {
    if (g_shut_down) {
        printf("recursive shutdown\n");
        return;
    }
    g_shut_down = true;
    CL_SaveConfig();
    CDAudio_Shutdown();
    S_StopSystem();
    In_Shutdown();
    Vid_Shutdown();
}

void CL_DropToConsole() {
    if (cls.state == CONN_UNINITIALIZED || cls.state == CONN_DISCONNECTED) return;
    CL_CloseConnection();
    // The picture the client showed, or the one the server asked for while
    // it started the level (a level the renderer refuses never brings the
    // first frame that would take it down).
    if (cls.disable_server_count != -1 || com_loading_plaque) Scr_HideLoadingPlaque();
}

void CL_ClearLevelState() {
    S_StopAllSounds();
    CL_ClearAllEffects();
    memset(&cl, 0, sizeof(cl));
    memset(cl_entities, 0, sizeof(cl_entities));
    SZ_Reset(&cls.channel.message);
}

// ---- The frame ---------------------------------------------------------------------------

void CL_RunFrame(int msec) {
    if (Com_IsDedicated()) return;

    // Held within an int however long the frames the library lets pass.
    g_extra_time = msec > INT_MAX - g_extra_time ? INT_MAX : g_extra_time + msec;
    if (const auto gate = engine_patch_record.client.frame_gate) {
        // The library paces the frame and runs its network half itself. A
        // frame it does not render reports no render time to host_speeds.
        g_render_ms = 0;
        const int threshold = gate(&g_extra_time);
        if (g_extra_time < threshold) return;
        g_extra_time = 0;
        CL_RenderFrame();
        return;
    }
    if (FrameMustWait()) return;

    In_UpdateMouseCapture();

    cl.time += g_extra_time;
    cls.real_time = Sys_ElapsedMs();
    cls.frame_time = static_cast<float>(g_extra_time) * 0.001f;
    if (cls.frame_time > 0.2f) cls.frame_time = 0.2f;
    g_extra_time = 0;

    // A long stall (loading, a debugger) does not count against the server.
    if (msec > 5000) cls.channel.last_received = Sys_CurrentTime();

    CL_ReceivePackets();
    CL_SendFrameCommands();
    CL_PredictPlayerMove();

    CL_RenderFrame();
}

void CL_NetworkFrame(int msec) {
    if (Com_IsDedicated()) return;
    if (msec < 0) msec = 0;
    In_UpdateMouseCapture();
    cls.frame_time = static_cast<float>(msec < 100 ? msec : 100) * 0.001f;
    cl.time += msec;
    cls.real_time = Sys_ElapsedMs();
    const int sequence = cls.channel.incoming_sequence;
    CL_ReceivePackets();
    // While signing on, an answer is acknowledged at once.
    if (cls.state == CONN_CONNECTED && cls.channel.incoming_sequence != sequence) cls.channel.last_sent -= 1001;
    CL_SendFrameCommands();
    CL_PredictPlayerMove();
}

void CL_RenderFrame() {
    if (Cvar_Find("s_reverb_test")) CL_AutoReverb();
    Vid_CheckChanges();
    if (!cl.refresh_prepared && cls.state == CONN_ACTIVE) {
        // A demo's frames may come before its "precache" (queued behind other
        // command text) loaded the world the level's inline models are in.
        if (cl.config_strings[CONFIG_MODELS + 1][0]) CL_LoadLevelWorld();
        View_PrepareLevel();
    }
    if (cl.plaque_ends_when_prepared && cl.refresh_prepared) {
        cl.plaque_ends_when_prepared = 0;
        Scr_HideLoadingPlaque();
    }

    const ConsoleVariable* host_speeds = Cvar_Find("host_speeds");
    const bool timing = host_speeds && host_speeds->value != 0;
    const int before = timing ? Sys_ElapsedMs() : 0;
    Scr_UpdateScreen();
    if (timing) g_render_ms = Sys_ElapsedMs() - before;

    S_UpdateListener(cl_view.def.view_origin, cl_view.forward, cl_view.right, cl_view.up);

    CDAudio_Update();
    CL_RunDynamicLights();
    CL_RunLightStyles();
    Cin_RunFrame();
    Scr_RunConsoleSlide();

    cls.frame_count++;
    WriteStatsLog();
    CL_CheckParentalPassword();
}

void CL_SendFrameCommands() {
    Sys_PumpMessages();
    In_PollJoystickButtons();
    Cbuf_ExecuteAll();
    CL_EnforceCheatVariables();
    CL_SendMove();
    CL_CheckResend();
}

void CL_EnforceCheatVariables() {
    const char* max_clients = cl.config_strings[CONFIG_MAX_CLIENTS];
    if (!max_clients[0] || strcmp(max_clients, "1") == 0) return;
    if (!g_cheats_created) {
        for (CheatRow& row : g_cheats) row.var = Cvar_FindOrCreate(row.name, row.text, 0);
        g_cheats_created = true;
    }
    for (CheatRow& row : g_cheats) {
        if (!row.var) row.var = Cvar_FindOrCreate(row.name, row.text, 0);
        if (row.var && strcmp(row.var->text, row.text) != 0) Cvar_SetForced(row.name, row.text);
    }
}

// ---- config.cfg -------------------------------------------------------------------------

void CL_SaveConfig() {
    // Nothing while the client never started: a dedicated server run leaves
    // the player's settings as they are.
    if (cls.state == CONN_UNINITIALIZED) return;
    if (const auto write = engine_patch_record.client.config_write; write && write()) return;

    char path[MAX_OSPATH * 2];
    char temporary[MAX_OSPATH * 2 + 8];
    snprintf(path, sizeof(path), "%s/config.cfg", FS_GameDir());
    snprintf(temporary, sizeof(temporary), "%s.tmp", path);
    // Written beside the old file and renamed over it only when every write
    // and the close succeeded, so a full disk or an interrupted write never
    // leaves half a configuration behind: the old file stays.
    FILE* f = fopen(temporary, "w");
    if (!f) {
        Com_Print("Couldn't write config.cfg.\n");
        return;
    }
    fputs("// generated by bramvel, do not modify\n", f);
    Key_SaveBindings(f);
    bool ok = Cvar_WriteArchived(f) && fflush(f) == 0;
    if (fclose(f) != 0) ok = false;
    if (ok && rename(temporary, path) != 0) ok = false;
    if (!ok) {
        remove(temporary);
        Com_Print("Couldn't write config.cfg.\n");
    }
}
