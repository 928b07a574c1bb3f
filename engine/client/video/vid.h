// The video layer: binding the renderer library, the video variables and
// commands, the main window's procedure and application activation.
#pragma once

#include <cstdint>

#include "shared/ref_api.h"

// The video record.
struct VideoRecord {
    int width, height;            // window client size (all 2-D layout uses it)
    void* instance;               // program instance handle handed to the renderer
    void* window;                 // main window (set on creation by the renderer)
    int active;                   // the window has the focus and is not minimised
    int minimised;
    uint32_t message_time;        // time stamp of the last window message (ms)
    uint32_t frame_time;          // clock at the end of the last message pump (ms)
    bool alt_tab_captured;        // system keys taken from the desktop
    void* library;                // the loaded renderer library
    bool renderer_loaded;
    uint32_t wheel_message;       // the registered wheel message number
};

extern VideoRecord video;
// The engine's copy of the renderer's operation table. Every slot is callable
// at all times: without a renderer the slots are harmless no-ops.
extern RefExports ref;

// ---- Start-up, the frame check, shut-down --------------------------------------
// Registers the variables and commands, then loads the first renderer.
void Vid_Startup();
// Every client frame: system keys, renderer (re)load, window position.
void Vid_CheckChanges();
void Vid_Shutdown();

// Loads "file" (e.g. "ref_gl.so") beside the program, else in the working
// directory; 1 on success. A loaded renderer is shut down and unloaded first.
// The renderer's Init runs through the patch record's operation slot (the
// patch library checks and fills the renderer's record there first).
int Vid_LoadRenderer(const char* file);
void Vid_UnloadRenderer();
// The engine's own start of a loaded renderer: its Init.
int Vid_InitRenderer(void* instance, WindowProc window_proc);

// A symbol of the loaded renderer (test hooks), or nullptr.
void* Vid_RendererSymbol(const char* name);

// ---- Engine services of the import table ----------------------------------------
[[noreturn]] void Vid_RendererError(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Vid_RendererPrint(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int Vid_GetModeSize(int* width, int* height, int mode);
void Vid_WindowResized(int width, int height);
void Vid_VideoMenuInit();
// Fills the import table handed to GetRefAPI.
RefImports Vid_BuildImports();

// The engine's own fixed modes (the patch library builds its list from the
// display instead).
constexpr int VID_MODE_COUNT = 10;
struct VidFixedMode {
    const char* name;
    int width, height;
    int mode;
};
extern const VidFixedMode vid_fixed_modes[VID_MODE_COUNT];

// ---- The window ---------------------------------------------------------------
intptr_t Vid_WindowProc(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void Vid_OnAppActivation(int active, int minimised);
// Milliseconds the main loop rests before each pass for the window's sake:
// 1 while it is minimised, so a game left in the task bar does not spin.
int Vid_LoopRestMs();
// Key number of a key message's lparam (scan code and extended bit).
int Vid_ScanToKey(intptr_t lparam);
void Vid_CaptureAltTab();
void Vid_AllowAltTab();

// Drains the window and input events and hands them to Vid_WindowProc, then
// stores the frame time. A quit request runs the quit command.
void Sys_PumpMessages();

// What the video layer asks of the rooms above it, set by the main frame's
// file: the console opened after a failed mode, the console's rows and the
// screen fitted to a new size, a repaint, and the video menu's set-up.
struct VideoUpcalls {
    void (*toggle_console)();
    void (*resized)();
    void (*repaint)();
    void (*video_menu_init)();
};
extern VideoUpcalls vid_upcalls;
