/*
 * Turns SDL's events into WinEvent records in a fixed ring that the client drains one at a time,
 * and wraps the window, mouse, clipboard and display calls around SDL. The pump polls SDL,
 * translation fills in a record, and posting stamps it and appends it to the ring. Mouse motion
 * skips the ring and is summed until a caller takes it. While SDL's event subsystem is not
 * running, the pump runs the key script instead, which posts into the same ring. Calls that act on
 * a window do nothing without a window pointer and a running video subsystem.
 */
#include "platform/sdl_window.h"
#include "platform/platform_testing.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl_keyscript.h"
#include "platform/sys.h"

namespace {

// State shared by the functions below. The ring's live entries begin at head and run for count
// slots, wrapping at WIN_EVENT_QUEUE, so no separate tail index has to be kept in step.
struct WindowInput {
    bool started = false;             // we started SDL's event subsystem
    std::array<WinEvent, WIN_EVENT_QUEUE> queue{};
    int head = 0;                     // next to take
    int count = 0;
    int buttons = 0;                  // current mouse button bits
    double mouse_dx = 0, mouse_dy = 0;   // gathered motion, fraction kept
    bool captured = false;
    // Focus and minimised are tracked apart because SDL reports them in separate events, while an
    // activation event needs both.
    bool focus = false;
    bool minimised = false;
};

WindowInput g_input;

// PC keyboard scan codes (first set), as the key table numbers them. The
// extended bit marks the second copies of keys (right-hand modifiers, the
// navigation block, keypad Enter and slash).
struct ScanCode {
    // Zero means the key has no code here, and callers drop such keys.
    int scan;
    int extended;
};

// Two keys may share a number and differ only in the extended flag: keypad 7 is {71, 0} and Home
// is {71, 1}. Backslash and the non-US hash key give the same pair, so a reader of the queue
// cannot tell them apart.
constexpr ScanCode ScanOf(int sdl) {
    switch (sdl) {
        case SDL_SCANCODE_ESCAPE: return {1, 0};
        case SDL_SCANCODE_1: return {2, 0};
        case SDL_SCANCODE_2: return {3, 0};
        case SDL_SCANCODE_3: return {4, 0};
        case SDL_SCANCODE_4: return {5, 0};
        case SDL_SCANCODE_5: return {6, 0};
        case SDL_SCANCODE_6: return {7, 0};
        case SDL_SCANCODE_7: return {8, 0};
        case SDL_SCANCODE_8: return {9, 0};
        case SDL_SCANCODE_9: return {10, 0};
        case SDL_SCANCODE_0: return {11, 0};
        case SDL_SCANCODE_MINUS: return {12, 0};
        case SDL_SCANCODE_EQUALS: return {13, 0};
        case SDL_SCANCODE_BACKSPACE: return {14, 0};
        case SDL_SCANCODE_TAB: return {15, 0};
        case SDL_SCANCODE_Q: return {16, 0};
        case SDL_SCANCODE_W: return {17, 0};
        case SDL_SCANCODE_E: return {18, 0};
        case SDL_SCANCODE_R: return {19, 0};
        case SDL_SCANCODE_T: return {20, 0};
        case SDL_SCANCODE_Y: return {21, 0};
        case SDL_SCANCODE_U: return {22, 0};
        case SDL_SCANCODE_I: return {23, 0};
        case SDL_SCANCODE_O: return {24, 0};
        case SDL_SCANCODE_P: return {25, 0};
        case SDL_SCANCODE_LEFTBRACKET: return {26, 0};
        case SDL_SCANCODE_RIGHTBRACKET: return {27, 0};
        case SDL_SCANCODE_RETURN: return {28, 0};
        case SDL_SCANCODE_KP_ENTER: return {28, 1};
        case SDL_SCANCODE_LCTRL: return {29, 0};
        case SDL_SCANCODE_RCTRL: return {29, 1};
        case SDL_SCANCODE_A: return {30, 0};
        case SDL_SCANCODE_S: return {31, 0};
        case SDL_SCANCODE_D: return {32, 0};
        case SDL_SCANCODE_F: return {33, 0};
        case SDL_SCANCODE_G: return {34, 0};
        case SDL_SCANCODE_H: return {35, 0};
        case SDL_SCANCODE_J: return {36, 0};
        case SDL_SCANCODE_K: return {37, 0};
        case SDL_SCANCODE_L: return {38, 0};
        case SDL_SCANCODE_SEMICOLON: return {39, 0};
        case SDL_SCANCODE_APOSTROPHE: return {40, 0};
        case SDL_SCANCODE_GRAVE: return {41, 0};
        case SDL_SCANCODE_LSHIFT: return {42, 0};
        case SDL_SCANCODE_BACKSLASH: return {43, 0};
        case SDL_SCANCODE_NONUSHASH: return {43, 0};
        case SDL_SCANCODE_Z: return {44, 0};
        case SDL_SCANCODE_X: return {45, 0};
        case SDL_SCANCODE_C: return {46, 0};
        case SDL_SCANCODE_V: return {47, 0};
        case SDL_SCANCODE_B: return {48, 0};
        case SDL_SCANCODE_N: return {49, 0};
        case SDL_SCANCODE_M: return {50, 0};
        case SDL_SCANCODE_COMMA: return {51, 0};
        case SDL_SCANCODE_PERIOD: return {52, 0};
        case SDL_SCANCODE_SLASH: return {53, 0};
        case SDL_SCANCODE_KP_DIVIDE: return {53, 1};
        case SDL_SCANCODE_RSHIFT: return {54, 0};
        case SDL_SCANCODE_KP_MULTIPLY: return {55, 0};
        case SDL_SCANCODE_PRINTSCREEN: return {55, 1};
        case SDL_SCANCODE_LALT: return {56, 0};
        case SDL_SCANCODE_RALT: return {56, 1};
        case SDL_SCANCODE_SPACE: return {57, 0};
        case SDL_SCANCODE_CAPSLOCK: return {58, 0};
        case SDL_SCANCODE_F1: return {59, 0};
        case SDL_SCANCODE_F2: return {60, 0};
        case SDL_SCANCODE_F3: return {61, 0};
        case SDL_SCANCODE_F4: return {62, 0};
        case SDL_SCANCODE_F5: return {63, 0};
        case SDL_SCANCODE_F6: return {64, 0};
        case SDL_SCANCODE_F7: return {65, 0};
        case SDL_SCANCODE_F8: return {66, 0};
        case SDL_SCANCODE_F9: return {67, 0};
        case SDL_SCANCODE_F10: return {68, 0};
        case SDL_SCANCODE_PAUSE: return {69, 0};
        case SDL_SCANCODE_NUMLOCKCLEAR: return {69, 1};
        case SDL_SCANCODE_SCROLLLOCK: return {70, 0};
        case SDL_SCANCODE_KP_7: return {71, 0};
        case SDL_SCANCODE_HOME: return {71, 1};
        case SDL_SCANCODE_KP_8: return {72, 0};
        case SDL_SCANCODE_UP: return {72, 1};
        case SDL_SCANCODE_KP_9: return {73, 0};
        case SDL_SCANCODE_PAGEUP: return {73, 1};
        case SDL_SCANCODE_KP_MINUS: return {74, 0};
        case SDL_SCANCODE_KP_4: return {75, 0};
        case SDL_SCANCODE_LEFT: return {75, 1};
        case SDL_SCANCODE_KP_5: return {76, 0};
        case SDL_SCANCODE_KP_6: return {77, 0};
        case SDL_SCANCODE_RIGHT: return {77, 1};
        case SDL_SCANCODE_KP_PLUS: return {78, 0};
        case SDL_SCANCODE_KP_1: return {79, 0};
        case SDL_SCANCODE_END: return {79, 1};
        case SDL_SCANCODE_KP_2: return {80, 0};
        case SDL_SCANCODE_DOWN: return {80, 1};
        case SDL_SCANCODE_KP_3: return {81, 0};
        case SDL_SCANCODE_PAGEDOWN: return {81, 1};
        case SDL_SCANCODE_KP_0: return {82, 0};
        case SDL_SCANCODE_INSERT: return {82, 1};
        case SDL_SCANCODE_KP_PERIOD: return {83, 0};
        case SDL_SCANCODE_DELETE: return {83, 1};
        case SDL_SCANCODE_NONUSBACKSLASH: return {86, 0};
        case SDL_SCANCODE_F11: return {87, 0};
        case SDL_SCANCODE_F12: return {88, 0};
        default: return {0, 0};
    }
}

// Takes its own copy, so the time stamp does not reach the caller's record. The result of posting
// is not passed on: with a full ring the event is lost silently.
void Post(WinEvent e) {
    e.time = Sys_RawMilliseconds();
    SdlWin_PostEvent(e);
}

// Reports the combined state after a change: a is 1 only with focus and not minimised, b is 1
// while minimised. A window minimised before its focus loss arrives gives a = 0, b = 1, and the
// focus loss then posts the same pair again.
void PostActivation() {
    WinEvent e{};
    e.kind = WIN_EVENT_ACTIVATE;
    e.a = g_input.focus && !g_input.minimised ? 1 : 0;
    e.b = g_input.minimised ? 1 : 0;
    Post(e);
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
    WinEvent e{};
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            g_input.focus = true;
            PostActivation();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            g_input.focus = false;
            PostActivation();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            g_input.minimised = true;
            PostActivation();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // SDL also sends this when a maximised window returns to normal size, which changes
            // nothing about activation, so it counts only after a minimise.
            if (!g_input.minimised) break;
            g_input.minimised = false;
            PostActivation();
            break;
        case SDL_WINDOWEVENT_MOVED:
            e.kind = WIN_EVENT_MOVE;
            e.a = w.data1;
            e.b = w.data2;
            Post(e);
            break;
        case SDL_WINDOWEVENT_RESIZED:
            // Sent only when the user (or the window manager) resized it.
            e.kind = WIN_EVENT_SIZING;
            e.a = w.data1;
            e.b = w.data2;
            Post(e);
            break;
        // Comes for size changes made by the program as well as by the user, so a user's drag
        // yields both this kind and the sizing kind above.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            e.kind = WIN_EVENT_SIZE;
            e.a = w.data1;
            e.b = w.data2;
            Post(e);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            e.kind = WIN_EVENT_PAINT;
            Post(e);
            break;
        default:
            break;
    }
}

// One bit for each button, so that held buttons add up: left and right together are 3. Zero marks
// a button the client has no bit for, and Translate ignores it.
int ButtonBit(int sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        case SDL_BUTTON_X1: return 8;
        case SDL_BUTTON_X2: return 16;
        default: return 0;
    }
}

// One SDL event may become none, one or several queued events. Types not listed are dropped.
void Translate(const SDL_Event& ev) {
    WinEvent e{};
    switch (ev.type) {
        case SDL_QUIT:
            e.kind = WIN_EVENT_QUIT;
            Post(e);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(ev.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int extended = 0;
            const int scan = SdlWin_ScanCode(ev.key.keysym.scancode, &extended);
            // Keys without a scan code stop here. SDL's repeat flag is not looked at, so a held
            // key that auto-repeats posts further down events.
            if (!scan) break;
            e.kind = WIN_EVENT_KEY;
            e.a = scan;
            e.b = extended;
            e.down = ev.type == SDL_KEYDOWN ? 1 : 0;
            // Set while either Alt key is held at the time of the event, for releases as well as
            // presses.
            e.system = (ev.key.keysym.mod & KMOD_ALT) != 0 ? 1 : 0;
            Post(e);
            break;
        }
        case SDL_MOUSEMOTION:
            // Summed rather than queued, so fast mouse movement cannot fill the ring and push out
            // key events.
            SdlWin_PostMouseMotion(float(ev.motion.xrel), float(ev.motion.yrel));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int bit = ButtonBit(ev.button.button);
            if (!bit) break;
            // The mask is updated before the event is built, so a holds the state after the
            // change. With left held, pressing right gives a = 3, changed = 2, down = 1; releasing
            // left then gives a = 2, changed = 1, down = 0.
            if (ev.type == SDL_MOUSEBUTTONDOWN)
                g_input.buttons |= bit;
            else
                g_input.buttons &= ~bit;
            e.kind = WIN_EVENT_MOUSE_BUTTONS;
            e.a = g_input.buttons;
            e.changed = bit;
            e.down = ev.type == SDL_MOUSEBUTTONDOWN ? 1 : 0;
            Post(e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // SDL marks values as flipped when the system scrolls in the opposite (natural)
            // direction; negating them restores the usual sign, so a flipped -1 becomes 1.
            const int flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            if (const int y = ev.wheel.y * flip) {
                e.kind = WIN_EVENT_WHEEL;
                e.a = y;
                Post(e);
            }
            // Needs a record of its own because one SDL event can carry both directions; the
            // vertical turn is queued first.
            if (const int x = ev.wheel.x * flip) {
                WinEvent tilt{};
                tilt.kind = WIN_EVENT_TILT;
                tilt.a = x;
                Post(tilt);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            // The conversion never writes more bytes than it reads, so a buffer as large as SDL's
            // text holds the whole result.
            uint8_t chars[SDL_TEXTINPUTEVENT_TEXT_SIZE];
            const int n = SdlWin_TextToCharacters(ev.text.text, chars, int(sizeof chars));
            for (int i = 0; i < n; ++i) {
                WinEvent c{};
                c.kind = WIN_EVENT_CHAR;
                c.a = chars[i];
                Post(c);
            }
            break;
        }
        default:
            break;
    }
}

// Gate for the calls that take a window. SDL destroys its windows when the video subsystem ends,
// so a pointer kept by the caller is not used after that; callers treat null as nothing to do.
SDL_Window* VideoWindow(void* window) {
    if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return static_cast<SDL_Window*>(window);
}

}  // namespace

// A repeated call returns true without starting the subsystem again, which keeps SDL's start count
// matched by the single quit in SdlWin_Shutdown. A headless first call starts nothing and returns
// false.
bool SdlWin_Startup(bool headless) {
    if (headless || g_input.started) return g_input.started;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    g_input.started = true;
    // A joystick is optional: no device support is not an error.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    return true;
}

void SdlWin_Shutdown() {
    // Capture is released first, while SDL may still be running and able to free the cursor.
    SdlWin_SetMouseCapture(false);
    SdlWin_ClearEvents();
    // Only what SdlWin_Startup started is stopped, so a second shutdown does not take away a
    // subsystem another user of SDL holds.
    if (!g_input.started) return;
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    g_input.started = false;
}

// Asks SDL rather than our own started flag. Starting SDL video also starts its events, so a run
// stops being headless then even if SdlWin_Startup was told otherwise.
bool SdlWin_Headless() { return !SDL_WasInit(SDL_INIT_EVENTS); }

void SdlWin_PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        SdlWin_RunKeyScript();
        return;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Translate(ev);
}

// Oldest event first. On an empty ring *out is left untouched.
bool SdlWin_NextEvent(WinEvent* out) {
    if (g_input.count == 0) return false;
    *out = g_input.queue[size_t(g_input.head)];
    g_input.head = (g_input.head + 1) % WIN_EVENT_QUEUE;
    --g_input.count;
    return true;
}

// A full ring refuses the new event and keeps the older ones, so their order holds. The free slot
// wraps: with head on the last slot and two events waiting, the next goes into slot 1.
bool SdlWin_PostEvent(const WinEvent& event) {
    if (g_input.count == WIN_EVENT_QUEUE) return false;
    g_input.queue[size_t((g_input.head + g_input.count) % WIN_EVENT_QUEUE)] = event;
    ++g_input.count;
    return true;
}

// Drops what is waiting to be read. Button bits, focus, minimised and capture describe the present
// state rather than events, so they stay.
void SdlWin_ClearEvents() {
    g_input.head = 0;
    g_input.count = 0;
    g_input.mouse_dx = 0;
    g_input.mouse_dy = 0;
}

// The extended pointer may be null. An unknown key gives 0 for both values.
int SdlWin_ScanCode(int sdl_scancode, int* extended) {
    const ScanCode s = ScanOf(sdl_scancode);
    if (extended) *extended = s.extended;
    return s.scan;
}

// Hands over the whole sum, fraction included, and empties it. SdlWin_TakeMouseDelta draws on the
// same sums, so motion taken by one is gone for the other.
void SdlWin_TakeMouseMotion(float* dx, float* dy) {
    *dx = float(g_input.mouse_dx);
    *dy = float(g_input.mouse_dy);
    g_input.mouse_dx = 0;
    g_input.mouse_dy = 0;
}

void SdlWin_TakeMouseDelta(int* dx, int* dy) {
    // Truncation goes toward zero and the remainder stays for the next call, so slow movement is
    // not lost: 2.75 gives 2 and keeps 0.75, -1.5 gives -1 and keeps -0.5.
    const double x = std::trunc(g_input.mouse_dx), y = std::trunc(g_input.mouse_dy);
    *dx = int(x);
    *dy = int(y);
    g_input.mouse_dx -= x;
    g_input.mouse_dy -= y;
}

void SdlWin_PostMouseMotion(float dx, float dy) {
    // A sum no frame reads for long stays within what a take can hand on.
    constexpr double kMost = 1 << 24;
    // A NaN or infinity is skipped, since a NaN once added would stay in the sum. The limit of
    // 16777216 fits an int and is exact in a float, which covers both ways of taking the motion.
    if (std::isfinite(dx)) g_input.mouse_dx = std::clamp(g_input.mouse_dx + double(dx), -kMost, kMost);
    if (std::isfinite(dy)) g_input.mouse_dy = std::clamp(g_input.mouse_dy + double(dy), -kMost, kMost);
}

// Only a change reaches SDL. The flag is set even without video, so a headless run can still ask
// whether the mouse would be captured.
void SdlWin_SetMouseCapture(bool capture) {
    if (capture == g_input.captured) return;
    g_input.captured = capture;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
}

bool SdlWin_MouseCaptured() { return g_input.captured; }

// False means only that raw motion was asked for and could not be had; turning it off reports true
// on each path, hence the !raw results below.
bool SdlWin_SetRawMouse(bool raw) {
    // Relative motion without warping the cursor reads the device's own
    // deltas (no pointer acceleration); with warping it is the cursor's
    // offset from the centre. Raw motion needs a video device.
    if (raw && !SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Without video there is no relative mode to switch back, so turning raw motion off is already
    // done.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // SDL can refuse a hint, for example when an environment variable of that name overrides it.
    if (!SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, raw ? "0" : "1")) return !raw;
    if (g_input.captured) {
        // The hint takes effect when relative mode starts.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return !raw;
    }
    return true;
}

void SdlWin_MoveWindow(void* window, int x, int y) {
    if (SDL_Window* w = VideoWindow(window)) SDL_SetWindowPosition(w, x, y);
}

// Also pins the window above others, and that setting lasts until it is cleared;
// SdlWin_BringToFront raises without pinning.
void SdlWin_RaiseWindow(void* window) {
    if (SDL_Window* w = VideoWindow(window)) {
        SDL_SetWindowAlwaysOnTop(w, SDL_TRUE);
        SDL_RaiseWindow(w);
    }
}

void SdlWin_BringToFront(void* window) {
    if (SDL_Window* w = VideoWindow(window)) {
        // Restoring comes first so that a minimised window is shown again and not merely moved up
        // in the stacking order.
        if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
        SDL_RaiseWindow(w);
    }
}

void SdlWin_MinimizeWindow(void* window) {
    if (SDL_Window* w = VideoWindow(window)) SDL_MinimizeWindow(w);
}

// While grabbed, SDL tries to deliver system shortcuts such as Alt+Tab to the window instead of
// the desktop.
void SdlWin_GrabSystemKeys(void* window, bool grab) {
    if (SDL_Window* w = VideoWindow(window)) SDL_SetWindowKeyboardGrab(w, grab ? SDL_TRUE : SDL_FALSE);
}

namespace {
// The clipboard of a run without a video device (the key script fills it).
std::string g_headless_clipboard;
}  // namespace

// Keeps its own copy of the text; null empties the clipboard.
void SdlWin_SetHeadlessClipboard(const char* text) { g_headless_clipboard = text ? text : ""; }

// Cuts the text to size - 1 bytes and ends it with a zero: size 4 turns "hello" into "hel". The
// result tells whether any text was copied, so a size of 1 gives false.
bool SdlWin_ClipboardText(char* out, int size) {
    if (size <= 0) return false;
    out[0] = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        snprintf(out, size_t(size), "%s", g_headless_clipboard.c_str());
        return out[0] != 0;
    }
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    snprintf(out, size_t(size), "%s", text);
    // SDL allocates the returned text for the caller, so it must be released on this side.
    SDL_free(text);
    return out[0] != 0;
}

// Reduces UTF-8 to one byte for each character, keeping ASCII and U+00A0..U+00FF. Returns the
// count and adds no terminating zero; input past size characters is left unread.
int SdlWin_TextToCharacters(const char* utf8, uint8_t* out, int size) {
    const auto* p = reinterpret_cast<const uint8_t*>(utf8);
    int n = 0;
    while (*p && n < size) {
        const uint8_t c = *p;
        if (c < 0x80) {
            out[n++] = c;
            ++p;
            continue;
        }
        // Two-byte forms of U+0080..U+00FF start with 0xC2 or 0xC3.
        if ((c == 0xC2 || c == 0xC3) && (p[1] & 0xC0) == 0x80) {
            // The lead byte's low two bits become the top two: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
            // Results from 0x80 to 0x9F are control codes and are dropped, though both bytes are
            // still consumed.
            const uint8_t latin = uint8_t(((c & 0x03) << 6) | (p[1] & 0x3F));
            if (latin >= 0xA0) out[n++] = latin;
            p += 2;
            continue;
        }
        // Skip the rest of any other sequence (or a stray continuation byte).
        ++p;
        while ((*p & 0xC0) == 0x80) ++p;
    }
    return n;
}

void SdlWin_SetTitle(void* window, const char* title) {
    if (SDL_Window* w = VideoWindow(window)) SDL_SetWindowTitle(w, title ? title : "");
}

void SdlWin_SetMinimumSize(void* window, int width, int height) {
    if (width < 1 || height < 1) return;
    if (SDL_Window* w = VideoWindow(window)) SDL_SetWindowMinimumSize(w, width, height);
}

bool SdlWin_DesktopSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

// No window pointer is kept here, so SDL is asked instead. A window without a current GL context
// on this thread counts only while it has keyboard or mouse focus.
bool SdlWin_WindowOpen() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_GL_GetCurrentWindow() || SDL_GetKeyboardFocus() || SDL_GetMouseFocus();
}

void SdlWin_ErrorBox(const char* title, const char* text) {
    // SDL allows this call before any subsystem is started, so it can report a failed start; the
    // null parent means no window is needed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

// Fills both arrays in step and returns how many entries were written. A size may occur more than
// once, because SDL lists modes that differ only in refresh rate or pixel format.
int SdlWin_DisplayModes(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h) {
    *desktop_w = 0;
    *desktop_h = 0;
    if (SdlWin_Headless()) return 0;
    // Asked before the renderer opens its window: the video subsystem is
    // started for the question and left as it was.
    const bool started_here = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started_here && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    int count = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *desktop_w = mode.w;
        *desktop_h = mode.h;
    }
    const int offered = SDL_GetNumDisplayModes(0);
    // SDL lists the widest modes first, so a small capacity keeps the larger ones. A negative
    // count from a failed query skips the loop, and a mode that cannot be read leaves no gap.
    for (int i = 0; i < offered && count < capacity; ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        widths[count] = mode.w;
        heights[count] = mode.h;
        ++count;
    }
    if (started_here) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return count;
}

// Kind 2 fills the desktop and ignores the given size and place; kind 1 is a resizable window, and
// other kinds a fixed one.
bool SdlWin_SetWindowMode(void* window, int kind, int width, int height, int x, int y, int* out_w, int* out_h) {
    *out_w = 0;
    *out_h = 0;
    SDL_Window* w = VideoWindow(window);
    if (!w) return false;
    if (kind == 2) {
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen must be left first, since SDL does not change the border or resizing of a
        // full-screen window.
        SDL_SetWindowFullscreen(w, 0);
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowResizable(w, kind == 1 ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(w, width, height);
        SDL_SetWindowPosition(w, x, y);
    }
    // Read back because the size obtained may differ from the one asked for: full screen takes the
    // desktop's, and a minimum size can enlarge a window.
    SDL_GetWindowSize(w, out_w, out_h);
    return true;
}
