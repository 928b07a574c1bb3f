// Window and input events: the stand-in that turns the window system's events
// (SDL2) into the few kinds the client understands. Only the client starts it,
// never a dedicated server. Without a display (tests, the null renderer) it
// runs headless: no SDL at all, and events come only from SdlWin_PostEvent
// and the test-only key script (platform/sdl_keyscript.h).
#pragma once

#include <cstdint>

enum WIN_EVENT_KIND : int {
    WIN_EVENT_KEY = 1,            // a: scan code, b: extended (0/1), down, system (Alt held)
    WIN_EVENT_MOUSE_BUTTONS = 2,  // a: button bits after the change (1 left, 2 right, 4 middle)
    WIN_EVENT_WHEEL = 3,          // a: notches, positive away from the user
    WIN_EVENT_ACTIVATE = 4,       // a: active, b: minimised
    WIN_EVENT_MOVE = 5,           // a, b: client area position
    WIN_EVENT_SIZE = 6,           // a, b: client area size
    WIN_EVENT_PAINT = 7,          // the window needs drawing again
    WIN_EVENT_QUIT = 8,           // the user closed the window
};

struct WinEvent {
    WIN_EVENT_KIND kind;
    int a, b;
    int down;                     // keys and buttons
    int system;                   // keys: Alt was held
    int changed;                  // mouse buttons: the bit that changed
    uint32_t time;                // raw millisecond clock when taken from the system
};

constexpr int WIN_EVENT_QUEUE = 256;   // events kept between two pumps; later ones are dropped

// Starts the event and joystick subsystems of SDL. headless: start nothing.
// Returns false (and stays headless) when SDL does not start.
bool SdlWin_Startup(bool headless);
void SdlWin_Shutdown();
bool SdlWin_Headless();

// Moves the window system's pending events into the queue (does nothing when
// no SDL subsystem runs).
void SdlWin_PumpEvents();
// Takes the oldest queued event; false when none.
bool SdlWin_NextEvent(WinEvent* out);
// Queues an event (tests and headless runs); false when the queue is full.
bool SdlWin_PostEvent(const WinEvent& event);
void SdlWin_ClearEvents();

// PC keyboard scan code (1..127) and extended flag of an SDL scan code; 0 for
// keys the key table does not know.
int SdlWin_ScanCode(int sdl_scancode, int* extended);

// ---- Mouse ------------------------------------------------------------------
// Movement since the last call (relative motion while captured).
void SdlWin_TakeMouseDelta(int* dx, int* dy);
void SdlWin_PostMouseMotion(int dx, int dy);   // tests and headless runs
// Captured: cursor hidden, confined to the window, relative motion.
void SdlWin_SetMouseCapture(bool capture);
bool SdlWin_MouseCaptured();

// ---- The window (the handle the renderer passed with its creation message) ---
void SdlWin_MoveWindow(void* window, int x, int y);
void SdlWin_RaiseWindow(void* window);   // topmost, and to the foreground
// System-key capture (Alt+Tab and the like go to the window).
void SdlWin_GrabSystemKeys(void* window, bool grab);
// Minimises the window to the task bar (nothing without a window).
void SdlWin_MinimizeWindow(void* window);

// Clipboard text up to size - 1 characters; false when there is none.
bool SdlWin_ClipboardText(char* out, int size);
