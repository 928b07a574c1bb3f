// Window and input events: the stand-in that turns the window system's events
// (SDL2) into the few kinds the client understands. Only the client starts it,
// never a dedicated server. Without a display (tests, the null renderer) it
// runs headless: no SDL at all, and events come only from SdlWin_PostEvent
// and the test-only key script (platform/sdl_keyscript.h).
#pragma once

#include <cstdint>

enum WIN_EVENT_KIND : int {
    WIN_EVENT_KEY = 1,            // a: scan code, b: extended (0/1), down, system (Alt held)
    WIN_EVENT_MOUSE_BUTTONS = 2,  // a: button bits after the change (1 left, 2 right, 4 middle,
                                  //    8 fourth, 16 fifth)
    WIN_EVENT_WHEEL = 3,          // a: notches, positive away from the user
    WIN_EVENT_ACTIVATE = 4,       // a: active, b: minimised
    WIN_EVENT_MOVE = 5,           // a, b: client area position
    WIN_EVENT_SIZE = 6,           // a, b: client area size
    WIN_EVENT_PAINT = 7,          // the window needs drawing again
    WIN_EVENT_QUIT = 8,           // the user closed the window
    WIN_EVENT_TILT = 9,           // a: horizontal wheel notches, negative to the left
    WIN_EVENT_CHAR = 10,          // a: a typed character (1..255, after the keyboard layout)
    WIN_EVENT_SIZING = 11,        // the user resizes the window (a, b: new client size)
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

// True when the video subsystem runs and a window of the program is open.
bool SdlWin_WindowOpen();
// Shows an error message box with an OK button and waits for the user.
void SdlWin_ErrorBox(const char* title, const char* text);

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
// Movement since the last take (relative motion while captured). Motion is
// gathered with its fraction: the whole take hands over everything, the
// counting take only whole counts and keeps the rest for the next one, as a
// cursor keeps its place between two reads.
void SdlWin_TakeMouseMotion(float* dx, float* dy);
void SdlWin_TakeMouseDelta(int* dx, int* dy);
void SdlWin_PostMouseMotion(float dx, float dy);   // tests and headless runs
// Captured: cursor hidden, confined to the window, relative motion.
void SdlWin_SetMouseCapture(bool capture);
// Raw motion (the device's deltas, no cursor warping) on or off: false when
// it cannot be had (no video device, or the system refuses it).
bool SdlWin_SetRawMouse(bool raw);

// ---- The window (the handle the renderer passed with its creation message) ---
void SdlWin_MoveWindow(void* window, int x, int y);
void SdlWin_RaiseWindow(void* window);   // topmost, and to the foreground
// Restores a minimised window and brings it to the foreground, without
// keeping it above the others.
void SdlWin_BringToFront(void* window);
// System-key capture (Alt+Tab and the like go to the window).
void SdlWin_GrabSystemKeys(void* window, bool grab);
// Minimises the window to the task bar (nothing without a window).
void SdlWin_MinimizeWindow(void* window);

// Clipboard text up to size - 1 characters; false when there is none.
bool SdlWin_ClipboardText(char* out, int size);
// The clipboard of a run without a video device (the key script's).
void SdlWin_SetHeadlessClipboard(const char* text);

// Characters of a UTF-8 text event as the client's one-byte codes: ASCII as
// is, U+00A0..U+00FF as their Latin-1 byte, anything else dropped. Returns
// the count written to out (at most size).
int SdlWin_TextToCharacters(const char* utf8, uint8_t* out, int size);
void SdlWin_SetTitle(void* window, const char* title);
// Smallest client size the user can give the window.
void SdlWin_SetMinimumSize(void* window, int width, int height);
// The sizes the primary display offers, in the driver's order, up to
// capacity, and its desktop size (0 x 0 when unknown). Starts the video
// subsystem for the question when nothing else has; headless: none.
int SdlWin_DisplayModes(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h);
// Shows the window framed at (x, y) with a client area of width x height
// (kind 0), the same and resizable (kind 1), or borderless over the desktop
// (kind 2); the client size it got goes to *out_w, *out_h. False without a
// window.
bool SdlWin_SetWindowMode(void* window, int kind, int width, int height, int x, int y, int* out_w, int* out_h);
