// The client's part of the engine's patch record: the client services the
// library calls and the client state it reads.
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/sound/snd.h"
#include "engine/client/input/cl_input.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"
#include "engine/client/input/in_input.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"
#include "engine/client/view/view.h"
#include "engine/client/keys/key_dispatch.h"

namespace {

// The window is looked up in `video` at each call, here and in the wrappers below, so the
// installed slots act on whichever window is current rather than on the one that existed at
// install time.
void MinimizeWindow() {
    SdlWin_MinimizeWindow(video.window);
}

void SetTitle(const char* title) { SdlWin_SetTitle(video.window, title); }
void SetMinimumSize(int width, int height) { SdlWin_SetMinimumSize(video.window, width, height); }
void SleepMs(int msec) { Sys_Sleep(msec); }
// The sense is turned round on the way through: audible 1 becomes pause 0, and audible 0 becomes
// pause 1.
void SetAudible(int audible) { Snd_PauseOutput(audible ? 0 : 1); }
bool SetPriorityClass(int priority_class, int* nice_value) { return Sys_SetPriorityClass(priority_class, nice_value); }

// After a rewind has replayed the demo up to its target: what the replay
// left behind goes, and the view shows the latest frame at once.
void DemoRewound() {
    CL_ClearAllEffects();
    scr_state.center_time_left = 0;
    Con_ResetNotifyTimes();
    // The client clock is set equal to the latest frame's server time, so it neither trails nor
    // leads that frame after the jump.
    cl.time = cl.frame.server_time;
}

// A demo started again from its first block signs on afresh.
void DemoRestart() {
    S_StopAllSounds();
    // Falling back from the active state matters because code that tests for CONN_ACTIVE, such as
    // the console toggle, must treat the client as still signing on.
    cls.state = CONN_CONNECTED;
}

int DisplayModes(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h) {
    return SdlWin_DisplayModes(widths, heights, capacity, desktop_w, desktop_h);
}
int SetWindowMode(int kind, int width, int height, int x, int y, int* out_w, int* out_h) {
    return SdlWin_SetWindowMode(video.window, kind, width, height, x, y, out_w, out_h) ? 1 : 0;
}
// Both conditions must hold: a window pointer without a loaded renderer still answers 0.
int HasWindow() { return video.renderer_loaded && video.window ? 1 : 0; }

// Goes through the `ref` table at call time, so the frame is ended by the renderer loaded at that
// moment.
void PresentNow() { ref.EndDisplayFrame(); }
// A null address or text sends nothing. The length comes from strlen, so the closing zero is not
// counted: "ping" goes out with length 4.
void SendText(const NetAddress* to, const char* text) {
    if (!to || !text) return;
    Netchan_SendConnectionless(NETSRC_CLIENT, *to, int(strlen(text)), text);
}
// A null address yields an empty string rather than a null pointer, so the caller can print the
// result directly.
const char* AddressText(const NetAddress* address) { return address ? NET_AddressText(*address) : ""; }

int ReadClipboard(char* out, int size) { return SdlWin_ClipboardText(out, size) ? 1 : 0; }

// Answers 1 with all outputs filled, or 0 with none of them touched, so a caller must test the
// result before reading them.
int DownloadProgress(char* name, int size, int* received, int* count, int* percent) {
    ConsoleDownload dl{};
    // The status call comes first because it fills `dl`, whose total is tested next; a total of
    // zero or less counts as no progress to show. The size test also keeps the cast below from
    // turning a negative size into a huge one.
    if (!CL_DownloadStatus(&dl) || dl.total_kb <= 0 || size <= 0) return 0;
    // A long name is cut to size - 1 characters and still ends in a zero: with size 8,
    // "abcdefghij" becomes "abcdefg".
    snprintf(name, size_t(size), "%s", dl.name);
    *received = dl.received_kb;
    *count = dl.total_kb;
    *percent = dl.percent;
    return 1;
}

}  // namespace

void CL_InstallPatchRecord() {
    PatchRecord& r = engine_patch_record;
    PatchServices& s = r.services;
    s.Vid_RendererSymbol = Vid_RendererSymbol;
    s.Vid_MinimizeWindow = MinimizeWindow;
    s.CL_PingServersCommand = PingServersCommand;
    s.CL_ReconnectCommand = ReconnectCommand;
    s.CL_SoundRestartCommand = SoundRestartCommand;
    s.In_ReleaseMouse = DeactivateMouse;
    s.Con_DrawNotifyLines = Con_DrawNotifyLines;
    s.CL_NetworkFrame = CL_NetworkFrame;
    s.Sys_Sleep = SleepMs;
    s.Sys_SleepUntil = Sys_SleepUntil;
    s.Snd_PauseOutput = Snd_PauseOutput;
    s.Sys_SetPriorityClass = SetPriorityClass;
    s.Key_HandleEvent = Key_HandleEvent;
    s.Vid_SetTitle = SetTitle;
    s.In_SetRawMouse = SdlWin_SetRawMouse;
    s.Vid_SetMinimumSize = SetMinimumSize;
    s.Vid_GetModeSize = Vid_GetModeSize;
    s.CL_ReceivePackets = CL_ReceivePackets;
    s.CL_DemoRewound = DemoRewound;
    s.CL_DemoRestart = DemoRestart;
    s.S_StopAllSounds = S_StopAllSounds;
    r.operations.Vid_InitRenderer = Vid_InitRenderer;
    r.client.mouse_buttons = 3;
    // Reaches the same output as the Snd_PauseOutput slot above but with the opposite argument, so
    // the two must not be swapped.
    r.client.Snd_SetAudible = SetAudible;
    r.client.Sys_ReadClipboard = ReadClipboard;
    r.client.CL_DownloadProgress = DownloadProgress;
    r.client.CL_SaveConfig = CL_SaveConfig;
    r.client.S_ReleaseSoundData = S_ReleaseSoundData;
    r.screen.Scr_DrawHudNumber = Scr_DrawHudNumber;
    r.screen.Scr_AddGraphSample = Scr_StoreGraphSample;
    // The ring and its counter are shared by address, not copied, so samples stored later are seen
    // through the record; the storage must therefore not move.
    r.screen.graph_ring = scr_graph.samples.data();
    r.screen.graph_counter = &scr_graph.counter;
    // Pointers to the live size: a later resize shows through them without installing again.
    r.screen.video_width = &video.width;
    r.screen.video_height = &video.height;
    r.screen.Vid_PresentNow = PresentNow;
    r.screen.Net_SendText = SendText;
    r.screen.Net_AddressText = AddressText;
    r.screen.Menu_SetFoundServers = Menu_SetFoundServers;
    r.screen.Scr_DrawCaptureFrame = Scr_DrawCaptureFrame;
    r.video.Vid_DisplayModes = DisplayModes;
    r.video.Vid_SetWindowMode = SetWindowMode;
    r.video.Vid_WindowResized = Vid_WindowResized;
    r.video.video_width = &video.width;
    r.video.video_height = &video.height;
    r.video.Vid_HasWindow = HasWindow;
    CL_InstallViewServices();
    S_InstallPatchServices();
    View_InstallSoundServices();
    Menu_InstallPatchServices();
    // These records are globals that last for the whole run, so the pointers stay valid; a reader
    // sees every change at once, even in the middle of a frame.
    r.state.cl = &cl;
    r.state.cls = &cls;
    r.state.console = &con_state;
    r.state.keys = &keys;
    r.state.ref = &ref;
    r.state.attack_state = &in_attack.state;
}
