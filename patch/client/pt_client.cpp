// The client hooks. Everything here runs on the engine's main thread; the
// rules themselves are in pt_pacing, pt_console and pt_input.
#include "patch/client/pt_client.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/client_state.h"
#include "shared/key_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_console.h"
#include "patch/client/pt_console_edit.h"
#include "patch/client/pt_demo_control.h"
#include "patch/client/pt_input.h"
#include "patch/render/pt_modes.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"
#include "patch/client/pt_pacing.h"

namespace {

PacingState g_pacing;
bool g_pacing_started = false;
bool g_window_active = true;
bool g_background_erased = false;
bool g_resized_by_user = false;
bool g_silenced_on_move = false;
int g_loop_last = 0;
bool g_loop_started = false;
int g_priority_applied = INT_MIN;
float g_in_mouse_seen = 1.0f;   // the engine's default
bool g_raw_mouse = false;

PatchRecord* Record() { return Patch_Engine(); }

float VarValue(PATCH_VAR which, float fallback) {
    const ConsoleVariable* v = Patch_Var(which);
    return v ? v->value : fallback;
}

// The engine variables the wait and the gate read a thousand times a
// second. A variable keeps its place for the life of the process, so each
// is looked up by name until it exists and then read in place (the set-up
// forgets them).
enum ENGINE_VAR : int { EV_DEDICATED, EV_TIMEDEMO, EV_TIMESCALE, EV_COUNT };
constexpr const char* kEngineVarNames[EV_COUNT] = {"dedicated", "timedemo", "timescale"};
ConsoleVariable* g_engine_vars[EV_COUNT] = {};

float EngineValue(const char* name, float fallback) {
    PatchRecord* r = Record();
    const ConsoleVariable* v = r && r->services.Cvar_Find ? r->services.Cvar_Find(name) : nullptr;
    return v ? v->value : fallback;
}

float EngineValue(ENGINE_VAR which, float fallback) {
    ConsoleVariable*& v = g_engine_vars[which];
    PatchRecord* r = Record();
    if (!v && r && r->services.Cvar_Find) v = r->services.Cvar_Find(kEngineVarNames[which]);
    return v ? v->value : fallback;
}

bool Dedicated() { return EngineValue(EV_DEDICATED, 0) != 0; }

PACING_CONN Conn(const ClientSession& cls) {
    if (cls.state == CONN_ACTIVE) return PACING_ACTIVE;
    if (cls.state == CONN_CONNECTED) return PACING_CONNECTED;
    return PACING_NOT_CONNECTED;
}

// Writes a clamped rate back to its variable.
void StoreRate(const char* name, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    Record()->services.Cvar_SetString(name, text);
}

void ApplyPriority(const PatchServices& s, bool force) {
    const float wanted = VarValue(PATCH_VAR_WIN_PRIORITY, 1);
    const int clamped = Pacing_ClampPriority(wanted);
    if (float(clamped) != wanted) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", clamped);
        s.Cvar_SetString("win_priority", text);
    }
    if (!force && clamped == g_priority_applied) return;
    g_priority_applied = clamped;
    if (s.Sys_SetPriorityClass) s.Sys_SetPriorityClass(clamped, nullptr);
}

// in_mouse 2 asks the platform for raw mouse motion; when it has none the
// player is told once and the mouse goes on as before.
void ApplyMouseMode(const PatchServices& s) {
    ConsoleVariable* mode = Patch_Var(PATCH_VAR_IN_MOUSE);
    if (!mode || mode->value == g_in_mouse_seen) return;
    g_in_mouse_seen = mode->value;
    const RawMouseChange c = Input_RawMouse(mode->value, g_raw_mouse, s.In_SetRawMouse);
    g_raw_mouse = c.raw_on;
    if (!c.failed) return;
    s.Com_Print("Raw mouse input failed\n");
    s.Cvar_SetString("in_mouse", "1");
    g_in_mouse_seen = 1.0f;
}

// The time scale a game runs at: its own text's value alone, and 1 in a
// game of more than one player.
void GameTimescale(const PatchServices& s) {
    ConsoleVariable* ts = s.Cvar_Find ? s.Cvar_Find("timescale") : nullptr;
    if (!ts || !ts->text) return;
    const char* max_clients = Patch_NetEngine().config_string ? Patch_NetEngine().config_string(CONFIG_MAX_CLIENTS) : "";
    const bool multiplayer = max_clients && std::atoi(max_clients) >= 2;
    ts->value = multiplayer ? 1.0f : float(std::atof(ts->text));
}

// A demo played fast has no vertical sync (it would hold every frame to
// the display); at normal speed the variable's own setting returns.
void DemoSwapInterval(const PatchServices& s, float speed) {
    ConsoleVariable* sync = s.Cvar_Find ? s.Cvar_Find("gl_swapinterval") : nullptr;
    if (!sync || !sync->text) return;
    if (speed > 1.0f) {
        if (sync->value != 0.0f) {
            sync->value = 0.0f;
            sync->modified = 1;
        }
    } else if (sync->value == 0.0f) {
        sync->value = float(std::atof(sync->text));
        if (sync->value != 0.0f) sync->modified = 1;
    }
}

int FrameGate(int* acc) {
    PatchRecord* r = Record();
    if (!r || !r->state.cls || !r->services.CL_NetworkFrame) return 0;
    const PatchServices& s = r->services;
    const ClientSession& cls = *r->state.cls;
    const int now = s.Sys_ElapsedMs();
    if (!g_pacing_started) {
        Pacing_Reset(&g_pacing, now);
        g_pacing_started = true;
    }
    if (g_window_active) ApplyPriority(s, false);
    if (!Dedicated()) ApplyMouseMode(s);

    float cl_maxfps = VarValue(PATCH_VAR_CL_MAXFPS, 90);
    float r_maxfps = VarValue(PATCH_VAR_R_MAXFPS, 120);
    const float cl_before = cl_maxfps, r_before = r_maxfps;
    if (Pacing_ClampRates(&cl_maxfps, &r_maxfps)) {
        if (cl_maxfps != cl_before) StoreRate("cl_maxfps", cl_maxfps);
        if (r_maxfps != r_before) StoreRate("r_maxfps", r_maxfps);
    }

    PacingInput in{};
    in.now = now;
    in.acc = *acc;
    in.conn = Conn(cls);
    in.in_menu = cls.key_dest == KEYDEST_MENU;
    in.window_active = g_window_active;
    in.has_connection = cls.state >= CONN_CONNECTING;
    in.background_erased = g_background_erased;
    in.timedemo = EngineValue(EV_TIMEDEMO, 0) != 0;
    in.async = VarValue(PATCH_VAR_CL_ASYNC, 1) != 0;
    in.cl_maxfps = cl_maxfps;
    in.r_maxfps = r_maxfps;
    in.timescale = Pacing_BoundTimescale(EngineValue(EV_TIMESCALE, 1));
    in.frame_interval = Patch_FrameInterval() > 0 ? Patch_FrameInterval() : 100;
    in.server_demo = Patch_ServerDemo();
    in.demo_speed = Patch_DemoSpeed();
    in.cpusleep = VarValue(PATCH_VAR_CPUSLEEP, 0) != 0;
    in.send_pending = Patch_SendPending();
    // A shot goes out at once, not with the next render.
    in.attack_just_pressed = r->state.attack_state && (*r->state.attack_state & 2) != 0;

    const PacingDecision d = Pacing_Gate(&g_pacing, in);
    // An idle game (minimised, no connection) stops its sound output, and
    // starts it again as soon as the player is back.
    if ((d.pause_output || d.resume_output) && s.Snd_PauseOutput) s.Snd_PauseOutput(d.pause_output ? 1 : 0);
    if (d.sleep_ms > 0) s.Sys_Sleep(d.sleep_ms);
    if (d.clear_acc) *acc = 0;
    // A demo's wheel command takes effect with the frame that shows it.
    if (d.verdict == PACING_RENDER) {
        // Sound whose device went away comes back by itself once it can.
        const auto lost = r->sound.services.output_lost;
        if (s.CL_SoundRestartCommand && lost && Pacing_SoundRestartDue(&g_pacing, now, g_window_active, lost() != 0))
            s.CL_SoundRestartCommand();
        Patch_DemoFrame();
        if (!in.server_demo) GameTimescale(s);
        DemoSwapInterval(s, in.server_demo ? in.demo_speed : 1.0f);
        // A new update rate goes to a server that offers more than the default.
        ConsoleVariable* rate = Patch_Var(PATCH_VAR_CL_UPDATERATE);
        if (rate && rate->modified && cls.state == CONN_ACTIVE && Patch_Connection().server_max_rate > 10) {
            rate->modified = 0;
            Patch_UpdateRateChanged(int(rate->value));
        }
    }
    for (int i = 0; i < d.network_count; ++i) s.CL_NetworkFrame(d.network_ms[i]);
    if (d.verdict == PACING_RENDER) g_background_erased = false;
    return d.verdict == PACING_RENDER ? 0 : INT_MAX;
}

int LoopWait() {
    PatchRecord* r = Record();
    const PatchServices& s = r->services;
    const bool dedicated = Dedicated();
    if (!g_loop_started) {
        g_loop_last = s.Sys_ElapsedMs();
        g_loop_started = true;
    }
    const float timescale = Pacing_BoundTimescale(EngineValue(EV_TIMESCALE, 1));
    const int step = Pacing_MinStep(timescale);
    const ClientSession* cls = r->state.cls;
    const PACING_CONN conn = cls ? Conn(*cls) : PACING_NOT_CONNECTED;
    const bool menu = cls && cls->key_dest == KEYDEST_MENU;
    const bool no_wait =
        !dedicated && Pacing_LoopNoWait(VarValue(PATCH_VAR_CL_ASYNC, 1) != 0, VarValue(PATCH_VAR_R_MAXFPS, 120), timescale);
    // Window messages are read by the network frames (their send step), so
    // the wait itself only sleeps. It sleeps to the very millisecond the
    // next frame is due, so frames come at the times a loop polling the
    // clock would give them, without spending the processor on the polling.
    const bool may_sleep = dedicated || Pacing_LoopMaySleep(g_pacing.sleep_allowed, g_window_active, conn, menu);
    int now = s.Sys_ElapsedMs();
    while (now - g_loop_last < step) {
        if (!may_sleep && no_wait) break;
        if (s.Sys_SleepUntil)
            s.Sys_SleepUntil(g_loop_last + step);
        else
            s.Sys_Sleep(1);
        now = s.Sys_ElapsedMs();
    }
    const int elapsed = now - g_loop_last;
    g_loop_last = now;
    g_pacing.sleep_allowed = false;
    return elapsed;
}

void PressKey(int key, int down, void*) {
    PatchRecord* r = Record();
    if (r && r->services.Key_HandleEvent) r->services.Key_HandleEvent(key, down, 0);
}

bool ConsoleHasKeys(const PatchRecord* r) {
    const ClientSession* cls = r->state.cls;
    return cls && (cls->key_dest == KEYDEST_CONSOLE || (cls->key_dest == KEYDEST_GAME && cls->state != CONN_ACTIVE));
}

void SilenceSound(const PatchRecord* r) {
    if (r->sound.services.silence_output) r->sound.services.silence_output();
}

int Low16(intptr_t v) { return int(int16_t(uint16_t(uintptr_t(v) & 0xFFFF))); }
int High16(intptr_t v) { return int(int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF))); }

int WindowMessage(void*, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    PatchRecord* r = Record();
    if (!r) return 0;
    const PatchServices& s = r->services;
    switch (message) {
        case WIN_MSG_CREATE:
            // The smallest window a player can drag it to.
            if (s.Vid_SetMinimumSize) s.Vid_SetMinimumSize(640, 480);
            return 0;
        case WIN_MSG_MOUSEWHEEL:
            if (Patch_DemoWheel(High16(intptr_t(wparam)))) return 1;
            // Over the console (and a game not yet running) the wheel pages.
            if (ConsoleHasKeys(r)) {
                Patch_ConsoleScroll(High16(intptr_t(wparam)) > 0 ? -3 : 3);
                return 1;
            }
            return 0;
        case WIN_MSG_CHAR:
            // Typed characters reach the console and chat lines from here
            // only; their keys no longer type.
            Patch_TypeCharacter(int(wparam & 0xFF));
            return 1;
        case WIN_MSG_MOVE:
            // The first move of the window by the player stops the sound
            // ringing on while the window is held.
            if (!g_silenced_on_move) {
                g_silenced_on_move = true;
                SilenceSound(r);
            }
            return 0;
        case WIN_MSG_WHEEL_ROLL:
            return Patch_DemoWheel(int(intptr_t(wparam)));
        case WIN_MSG_LBUTTONDOWN:
        case WIN_MSG_LBUTTONUP:
            return Patch_DemoMouseButton(message == WIN_MSG_LBUTTONDOWN);
        case WIN_MSG_MOUSEHWHEEL:
            if (const int key = Input_TiltKey(High16(intptr_t(wparam)))) {
                PressKey(key, 1, nullptr);
                PressKey(key, 0, nullptr);
            }
            return 1;
        case WIN_MSG_SIZING:
            if (!g_resized_by_user) SilenceSound(r);
            g_resized_by_user = true;
            [[fallthrough]];
        case WIN_MSG_SIZE:
            if (EngineValue("vid_fullscreen", 0) == 0) Patch_Vid_NoteClientSize(Low16(lparam), High16(lparam));
            if (g_resized_by_user && EngineValue("vid_fullscreen", 0) == 0 && s.Vid_SetTitle) {
                char title[64];
                Input_WindowTitle(title, sizeof title, Low16(lparam), High16(lparam));
                s.Vid_SetTitle(title);
                Patch_Vid_NoteTitle();
            }
            return message == WIN_MSG_SIZING ? 1 : 0;
        case WIN_MSG_PAINT:
            g_background_erased = true;
            return 0;
        default:
            return 0;
    }
}

// The window's focus: an inactive window keeps playing its sound unless
// s_focus mutes it, and the mix-ahead grows to at least 0.2 s so the sound
// keeps up while other programs take the processor.
int Activation(int active) {
    g_window_active = active != 0;
    PatchRecord* r = Record();
    if (!r) return 0;
    const PatchServices& s = r->services;
    ConsoleVariable* mixahead = Patch_Var(PATCH_VAR_S_MIXAHEAD);
    // The value is read again from its text (a player may have typed anything).
    const float typed = mixahead && mixahead->text ? float(std::atof(mixahead->text)) : 0.12f;
    const ActivationEffects e =
        Input_Activation(active != 0, VarValue(PATCH_VAR_S_FOCUS, 1) != 0, typed, VarValue(PATCH_VAR_WIN_PRIORITY, 1));
    if (mixahead && e.mixahead != typed) StoreRate("s_mixahead", e.mixahead);
    if (r->client.Snd_SetAudible) r->client.Snd_SetAudible(e.volume == 0 ? 1 : 0);
    if (e.apply_priority) {
        ApplyPriority(s, true);
    } else if (e.normal_priority && s.Sys_SetPriorityClass) {
        s.Sys_SetPriorityClass(0, nullptr);
        g_priority_applied = 0;
    }
    return r->client.Snd_SetAudible ? 1 : 0;
}

ConHistory History(PatchRecord* r) { return ConHistory{r->state.keys->lines, &r->state.keys->edit_line}; }

void CommandEntered() {
    PatchRecord* r = Record();
    if (r && r->state.keys) Patch_Con_HistoryDropDuplicate(History(r));
}

// Before the configuration is written: the history file first; then the
// configuration itself only for a game folder that had one of its own.
int ConfigWrite() {
    PatchRecord* r = Record();
    if (!r || !r->state.keys) return 0;
    if (VarValue(PATCH_VAR_CON_HISTORY, 0) != 0) {
        if (!Patch_Con_HistorySave(History(r), PT_HISTORY_FILE)) r->services.Com_Print("Couldn't write %s.\n", PT_HISTORY_FILE);
    } else {
        std::remove(PT_HISTORY_FILE);
    }
    return Patch_UnsavedConfig() ? 1 : 0;
}

}  // namespace

static_assert(sizeof(KeyState::lines[0]) == CON_HISTORY_LINE && KEY_LINES == CON_HISTORY_SLOTS,
              "the history rules work on the engine's history ring");

void Patch_AddClientEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_FRAME_GATE>(&FrameGate));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_LOOP_WAIT>(&LoopWait));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_WINDOW_MESSAGE>(&WindowMessage));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_ACTIVATION>(&Activation));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_COMMAND_ENTERED>(&CommandEntered));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_CONFIG_WRITE>(&ConfigWrite));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_MOUSE_BUTTONS>(5));
}

void Patch_ClearWindowFrameFlags() {
    g_resized_by_user = false;
    g_silenced_on_move = false;
}

void Patch_PacingFigures(int* frames_per_second, int* worst_ms) {
    *frames_per_second = g_pacing.frames_per_second;
    *worst_ms = g_pacing.worst_last_second;
}

void Patch_ClientSetup(PatchRecord* record) {
    for (ConsoleVariable*& v : g_engine_vars) v = nullptr;
    g_pacing_started = false;
    g_loop_started = false;
    g_window_active = true;
    g_resized_by_user = false;
    g_silenced_on_move = false;
    g_priority_applied = INT_MIN;
    g_in_mouse_seen = 1.0f;
    g_raw_mouse = false;
    (void)record;
}
