// Demo playback control on the engine. Everything runs on the main thread:
// the wheel arrives through the window procedure, the command is applied at
// the next rendered frame's gate pass, and the server's demo reads ask the
// gate below whether to read.
#include "patch/client/pt_demo_control.h"

#include <cstdio>
#include <cstring>

#include "shared/client_state.h"
#include "shared/console_record.h"
#include "shared/key_numbers.h"
#include "shared/key_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_client.h"
#include "patch/net/pt_net.h"
#include "patch/client/pt_pacing.h"
#include "patch/render/pt_renderer.h"

namespace {

DemoPlayback g_demo = [] {
    DemoPlayback d{};
    Demo_Reset(&d);
    return d;
}();

// Blocks a rewind may replay before it gives up (a demo that stops
// advancing ends the replay sooner).
constexpr int kReplayLimit = 100000;

bool g_timescale_changed = false;

// Free look: the view shown when the button went down, and the player's own
// view angles then; the mouse turns the free view by what it adds to those.
float g_shown[2] = {0, 0};
float g_look_start[2] = {0, 0};
float g_look_base[2] = {0, 0};
// The volume factor the sound tables were last built with.
float g_volume_scale = 1.0f;

PatchRecord* Record() { return Patch_Engine(); }

bool ClientActive() {
    PatchRecord* r = Record();
    return r && r->state.cls && r->state.cls->state == CONN_ACTIVE;
}

float EngineValue(const char* name, float fallback) {
    PatchRecord* r = Record();
    const ConsoleVariable* v = r && r->services.Cvar_Find ? r->services.Cvar_Find(name) : nullptr;
    return v ? v->value : fallback;
}

void SetTimescale(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    Record()->services.Cvar_SetString("timescale", text);
    g_timescale_changed = value != 1.0f;
}

constexpr const char* kRewindLine = "--- rewind ---";

// Whether the console's newest line holds exactly this text (rewinds one
// after another say so once). The console starts a line with its first
// character, so after a line's newline the line being written is still the
// one that newline ended.
bool LastLineReads(const Console* con, const char* text) {
    if (!con || con->row_width <= 0 || con->row_count <= 0) return false;
    const int line = con->write_line;
    if (line < 0) return false;
    const int row = line % con->row_count;
    const size_t start = size_t(row) * size_t(con->row_width);
    if (start + size_t(con->row_width) > con->text.size()) return false;
    const int length = int(std::strlen(text));
    if (length > con->row_width) return false;
    for (int i = 0; i < con->row_width; ++i) {
        const char c = char(con->text[start + size_t(i)] & 0x7F);
        if (i < length ? c != text[i] : (c != ' ' && c != 0)) return false;
    }
    return true;
}

// Replays the demo silently from the earliest point a rewind may reach up
// to the target frame, then leaves the view on the frame it reached.
void Replay(int target) {
    const PatchServices& s = Record()->services;
    if (!s.SV_DemoSeek || !s.SV_DemoSeek(g_demo.precache_position)) return;
    g_demo.frame_counter = g_demo.precache_frame;
    if (s.S_StopAllSounds) s.S_StopAllSounds();
    if (!LastLineReads(Record()->state.console, kRewindLine)) s.Com_Print("%s\n", kRewindLine);
    g_demo.silent = true;
    g_demo.effects_freeze = 1;
    for (int i = 0; i < kReplayLimit && g_demo.frame_counter < target; ++i) {
        const int before = g_demo.frame_counter;
        long length = 0;
        const long at = s.SV_DemoTell ? s.SV_DemoTell(&length) : -1;
        s.SV_SendClientMessages();
        s.CL_ReceivePackets();
        if (g_demo.frame_counter == before && (!s.SV_DemoTell || s.SV_DemoTell(&length) == at)) break;
    }
    if (s.CL_DemoRewound) s.CL_DemoRewound();
    Patch_Draw_ResetEffects();
    g_demo.silent = false;
}

void Restart() {
    const PatchServices& s = Record()->services;
    if (!s.SV_DemoSeek || !s.SV_DemoSeek(0)) return;
    if (s.CL_DemoRestart) s.CL_DemoRestart();
    g_demo.precache_frame = 0;
    g_demo.precache_position = 0;
    g_demo.effects_freeze = 0;
}

// The engine builds its volume tables only when the volume changed: a new
// factor marks it so.
void NoteVolumeScale() {
    const float scale = Patch_VolumeScale();
    if (scale == g_volume_scale) return;
    g_volume_scale = scale;
    PatchRecord* r = Record();
    ConsoleVariable* volume = r && r->services.Cvar_Find ? r->services.Cvar_Find("s_volume") : nullptr;
    if (volume) volume->modified = 1;
}

}  // namespace

DemoPlayback& Patch_Demo() { return g_demo; }

void Patch_DemoReset() {
    // The path a map command remembered outlives the connection it starts.
    char path[DEMO_PATH_SIZE];
    std::memcpy(path, g_demo.path, sizeof path);
    Demo_Reset(&g_demo);
    std::memcpy(g_demo.path, path, sizeof path);
    // A demo left at another speed gives the next game its normal time.
    if (g_timescale_changed && Record()) SetTimescale(1.0f);
}

bool Patch_ServerDemo() {
    PatchRecord* r = Record();
    return r && r->services.SV_DemoTell && r->services.SV_DemoTell(nullptr) >= 0;
}

float Patch_DemoSpeed() { return Patch_ServerDemo() ? g_demo.speed : 1.0f; }

int Patch_DemoWheel(int delta) {
    PatchRecord* r = Record();
    if (!r || delta == 0 || !Patch_ServerDemo() || !r->state.cls || r->state.cls->key_dest != KEYDEST_GAME) return 0;
    const KeyState* held = r->state.keys;
    int word = 1;
    if (held && held->down[K_SHIFT]) word |= DEMO_CMD_SHIFT;
    if (held && held->down[K_CTRL]) word |= DEMO_CMD_CONTROL;
    g_demo.pending = delta > 0 ? word : -word;
    return 1;
}

void Patch_DemoFrame() {
    PatchRecord* r = Record();
    if (!r) return;
    if (!Patch_ServerDemo()) {
        // A demo that ended at another speed leaves the volume as it was.
        NoteVolumeScale();
        return;
    }
    const PatchServices& s = r->services;
    const int interval = Patch_FrameInterval() > 0 ? Patch_FrameInterval() : 100;
    const float before = g_demo.speed;
    const DemoCommandResult c = Demo_ApplyPending(&g_demo, s.Sys_ElapsedMs(), 1000 / interval);
    // A command moves the demo on or back: it stands at its end again only
    // when the next read finds the end.
    if (c.action != DEMO_NOTHING) g_demo.held_at_end = false;
    if (c.action == DEMO_RESTART)
        Restart();
    else if (c.action == DEMO_REWIND)
        Replay(c.target_frame);
    if (c.timescale > 0) SetTimescale(c.timescale);
    // For the developer (and a script driving the playback): this frame is
    // the first to show the new speed.
    if (c.action == DEMO_SPEED && s.Com_DevPrint)
        s.Com_DevPrint("demo speed %gx -> %gx\n", double(before), double(g_demo.speed));
    const ClientLevelState* level = r->state.cl;
    Demo_StepFreeze(&g_demo, level && level->time >= level->frame.server_time);
    NoteVolumeScale();
}

int Patch_DemoReadGate() {
    if (g_demo.silent) return 1;
    // Until the client is in the demo's level its sign-on is read whatever
    // the pause: a menu or the console opened over the level before pauses
    // the local server, and a sign-on held by that pause would leave the
    // loading plaque up until it times out.
    if (!ClientActive()) return 1;
    if (g_demo.speed <= 0.0f) return 0;
    return -1;
}

void Patch_DemoBlockRead(long start, int) {
    if (ClientActive()) {
        ++g_demo.frame_counter;
        // One block of a step, then the demo pauses.
        if (g_demo.step && !g_demo.silent) {
            g_demo.step = false;
            g_demo.speed = 0.0f;
            SetTimescale(1.0f);
        }
        return;
    }
    // Until the level shows, the block about to be parsed may be the one
    // that brings it: a rewind replays from there.
    g_demo.precache_frame = g_demo.frame_counter;
    g_demo.precache_position = start;
}

int Patch_DemoEnd() {
    const bool wait = Patch_Var(PATCH_VAR_CL_DEMOWAIT) ? Patch_Var(PATCH_VAR_CL_DEMOWAIT)->value != 0 : true;
    if (g_demo.silent) return 1;   // a replay stops where the file does
    if (!wait || !ClientActive() || EngineValue("timedemo", 0) != 0) return 0;
    if (g_demo.speed != 0.0f) {
        g_demo.speed = 0.0f;
        g_demo.step = false;
        SetTimescale(1.0f);
        if (Record()->services.S_StopAllSounds) Record()->services.S_StopAllSounds();
    }
    g_demo.held_at_end = true;
    return 1;
}

int Patch_DemoHeld() { return Patch_ServerDemo() && g_demo.held_at_end ? 1 : 0; }

int Patch_StatusLine(char* out, int size) {
    PatchRecord* r = Record();
    if (!r || size <= 0) return 0;
    long length = 0;
    const long position = r->services.SV_DemoTell ? r->services.SV_DemoTell(&length) : -1;
    const bool server_demo = position >= 0;
    const DemoPlayback shown = [&] {
        DemoPlayback d = g_demo;
        if (!server_demo) d.speed = 1.0f;
        return d;
    }();
    const bool showfps = Patch_Var(PATCH_VAR_SHOWFPS) && Patch_Var(PATCH_VAR_SHOWFPS)->value != 0;
    int fps = 0, worst = 0;
    Patch_PacingFigures(&fps, &worst);
    const int interval = Patch_FrameInterval() > 0 ? Patch_FrameInterval() : 100;
    return Demo_SpeedLine(out, size_t(size), showfps, server_demo, shown, interval, position, length, fps, worst) ? 1
                                                                                                                 : 0;
}

int Patch_Quiet() { return g_demo.silent ? 1 : 0; }

float Patch_VolumeScale() { return Patch_ServerDemo() ? Demo_VolumeScale(g_demo) : 1.0f; }

int Patch_DemoMouseButton(int down) {
    PatchRecord* r = Record();
    if (!down) {
        g_demo.free_look = false;
        return 0;
    }
    if (!r || !r->state.cl || !r->state.cls || r->state.cls->key_dest != KEYDEST_GAME || !Patch_ServerDemo()) return 0;
    g_demo.free_look = true;
    for (int i = 0; i < 2; ++i) {
        g_look_start[i] = g_shown[i];
        g_look_base[i] = r->state.cl->view_angles[size_t(i)];
    }
    g_demo.free_pitch = g_shown[0];
    g_demo.free_yaw = g_shown[1];
    return 0;
}

void Patch_DemoView(float* angles) {
    PatchRecord* r = Record();
    if (g_demo.free_look && r && r->state.cl && Patch_ServerDemo()) {
        g_demo.free_pitch = g_look_start[0] + (r->state.cl->view_angles[0] - g_look_base[0]);
        g_demo.free_yaw = g_look_start[1] + (r->state.cl->view_angles[1] - g_look_base[1]);
        // The player's pitch is held within its own limits, so the free view
        // cannot wind past straight up or down either.
        if (g_demo.free_pitch > 89.0f) {
            g_look_start[0] -= g_demo.free_pitch - 89.0f;
            g_demo.free_pitch = 89.0f;
        } else if (g_demo.free_pitch < -89.0f) {
            g_look_start[0] -= g_demo.free_pitch + 89.0f;
            g_demo.free_pitch = -89.0f;
        }
        Demo_FreeLookAngles(g_demo, &angles[0], &angles[1]);
    }
    g_shown[0] = angles[0];
    g_shown[1] = angles[1];
}

int Patch_AbsoluteDemo(const char* level, char* file_name, int size) {
    // Every map or demo start forgets the path of the one before, and a
    // demo started on a connection that played one before plays from its
    // start at normal speed (not paused at the last one's end).
    Patch_DemoReset();
    g_demo.path[0] = 0;
    if (!level || size <= 0 || !Demo_IsAbsolutePath(level)) return 0;
    // The path is remembered whether or not the file is there: the demo's
    // open then fails with "Couldn't open" and the path.
    const char* name = nullptr;
    if (!Demo_RememberPath(&g_demo, level, &name) || !name || std::strlen(name) >= size_t(size)) {
        g_demo.path[0] = 0;
        return 0;
    }
    std::memcpy(file_name, name, std::strlen(name) + 1);
    return 1;
}

const char* Patch_DemoOpenPath(const char* level_name) {
    if (!g_demo.path[0] || !level_name) return nullptr;
    const char* name = g_demo.path;
    for (const char* p = g_demo.path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return std::strcmp(name, level_name) == 0 ? g_demo.path : nullptr;
}

void Patch_AddDemoEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_ABSOLUTE_DEMO>(&Patch_AbsoluteDemo));
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_DEMO_OPEN_PATH>(&Patch_DemoOpenPath));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DEMO_READ_GATE>(&Patch_DemoReadGate));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DEMO_BLOCK_READ>(&Patch_DemoBlockRead));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DEMO_END>(&Patch_DemoEnd));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DEMO_HELD>(&Patch_DemoHeld));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_STATUS_LINE>(&Patch_StatusLine));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_STATUS_COLOUR>(&Pacing_LineColour));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_QUIET>(&Patch_Quiet));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DEMO_VIEW>(&Patch_DemoView));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_VOLUME_SCALE>(&Patch_VolumeScale));
}
