// The main window: its procedure (keys, mouse buttons, the wheel, moves,
// activation), the scan-code table, the system-key capture and the message
// pump that feeds the procedure from the window and input stand-in.
#include <array>

#include "engine/client/input/in_input.h"
#include "engine/client/input/keys.h"
#include "engine/client/sound/cd_audio.h"
#include "engine/client/sound/snd.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"

namespace {


// Turns queued window and input events into messages for one window procedure, which passes keys,
// buttons, wheel steps, moves and activation on to the input, sound, renderer and repaint code.
// Sys_PumpMessages drains the queue, stamps video.message_time before each dispatch and packs the
// event's fields into wparam and lparam, which Vid_WindowProc unpacks again. Activation runs
// through Vid_OnAppActivation, which brings the focus state, sound and system-key grab in step.
// The shared state lives in the video record, and the patch record's hook may claim a message
// before the procedure's own switch sees it.
constexpr int kEnterScan = 28;

// Indexed by scan code and built at compile time. Entries left unassigned stay 0, so an unknown
// scan code comes out as key 0.
constexpr std::array<uint8_t, 128> BuildScanTable() {
    std::array<uint8_t, 128> t{};
    t[1] = K_ESCAPE;
    const char* digits = "1234567890";
    // The codes follow the key row, not the digits' values: '1' lands at 2 and '0' comes last, at
    // 11.
    for (int i = 0; i < 10; ++i) t[size_t(2 + i)] = uint8_t(digits[i]);
    t[12] = '-';
    t[13] = '=';
    t[14] = K_BACKSPACE;
    t[15] = K_TAB;
    const char* row1 = "qwertyuiop";
    for (int i = 0; i < 10; ++i) t[size_t(16 + i)] = uint8_t(row1[i]);
    t[26] = '[';
    t[27] = ']';
    t[28] = K_ENTER;
    t[29] = K_CTRL;
    const char* row2 = "asdfghjkl";
    for (int i = 0; i < 9; ++i) t[size_t(30 + i)] = uint8_t(row2[i]);
    t[39] = ';';
    t[40] = '\'';
    t[41] = '`';
    t[42] = K_SHIFT;
    t[43] = '\\';
    const char* row3 = "zxcvbnm";
    for (int i = 0; i < 7; ++i) t[size_t(44 + i)] = uint8_t(row3[i]);
    t[51] = ',';
    t[52] = '.';
    t[53] = '/';
    t[54] = K_SHIFT;
    t[55] = '*';
    t[56] = K_ALT;
    t[57] = K_SPACE;
    // Relies on K_F1 to K_F10 being consecutive key numbers. They fill codes 59 to 68; F11 and F12
    // sit apart at 87 and 88.
    for (int i = 0; i < 10; ++i) t[size_t(59 + i)] = uint8_t(K_F1 + i);
    t[69] = K_PAUSE;
    // From here to 83 the keypad and the navigation block share codes. The table holds the
    // navigation names, and Vid_ScanToKey tells the two apart by the extended bit.
    t[71] = K_HOME;
    t[72] = K_UPARROW;
    t[73] = K_PGUP;
    t[74] = K_KP_MINUS;
    t[75] = K_LEFTARROW;
    t[76] = K_KP_5;
    t[77] = K_RIGHTARROW;
    t[78] = K_KP_PLUS;
    t[79] = K_END;
    t[80] = K_DOWNARROW;
    t[81] = K_PGDN;
    t[82] = K_INS;
    t[83] = K_DEL;
    t[87] = K_F11;
    t[88] = K_F12;
    return t;
}

constexpr std::array<uint8_t, 128> kScanTable = BuildScanTable();

// Navigation keys of the main block that arrive without the extended bit are
// the keypad's.
int KeypadForm(int key) {
    // Vid_ScanToKey sends every key without the extended bit through here, so letters, digits and
    // the rest must come out of the default unchanged.
    switch (key) {
        case K_UPARROW: return K_KP_UPARROW;
        case K_DOWNARROW: return K_KP_DOWNARROW;
        case K_LEFTARROW: return K_KP_LEFTARROW;
        case K_RIGHTARROW: return K_KP_RIGHTARROW;
        case K_INS: return K_KP_INS;
        case K_DEL: return K_KP_DEL;
        case K_PGDN: return K_KP_PGDN;
        case K_PGUP: return K_KP_PGUP;
        case K_HOME: return K_KP_HOME;
        case K_END: return K_KP_END;
        default: return key;
    }
}

// The step through int16_t keeps the sign: 0xFFF6 reads as -10, which a window partly off the left
// edge needs.
int Low16(intptr_t v) { return int(int16_t(uint16_t(uintptr_t(v) & 0xFFFF))); }
int High16(intptr_t v) { return int(int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF))); }

// A missing variable counts as "not allowed", so the system keys are then captured while the
// window is active.
bool AltTabAllowed() {
    const ConsoleVariable* allow = Cvar_Find("win_allowalttab");
    return allow && allow->value != 0;
}

// A wheel step has no held state, so press and release go out as a pair with the same time stamp.
// A delta of 0 would count as down; the callers pass 1 or -1.
void WheelStep(int delta) {
    const int key = delta > 0 ? K_MWHEELUP : K_MWHEELDOWN;
    key_upcalls.event(key, 1, video.message_time);
    key_upcalls.event(key, 0, video.message_time);
}

// The inverse of Low16 and High16. Each half is cut to 16 bits first, so a negative low value
// cannot spill into the high one: Pack16(-1, 2) gives 0x0002FFFF.
intptr_t Pack16(int low, int high) { return intptr_t((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16)); }

}  // namespace

int Vid_ScanToKey(intptr_t lparam) {
    const int scan = int((uintptr_t(lparam) >> WIN_KEY_SCAN_SHIFT) & 0xFF);
    // The scan field is eight bits wide but the table has 128 entries; without this test codes 128
    // to 255 would read past its end.
    if (scan > 127) return 0;
    const int key = kScanTable[size_t(scan)];
    // Scan code 72 without the extended bit gives K_KP_UPARROW, with it K_UPARROW.
    if (!(uintptr_t(lparam) & WIN_KEY_EXTENDED)) return KeypadForm(key);
    // For Enter and slash the bit works the other way round: here it marks the keypad's key, and
    // the main block's key comes without it.
    if (key == K_ENTER) return K_KP_ENTER;
    if (key == '/') return K_KP_SLASH;
    return key;
}

void Vid_CaptureAltTab() {
    // The flag mirrors the grab, so repeated activations ask the window for it only once.
    if (video.alt_tab_captured) return;
    SdlWin_GrabSystemKeys(video.window, true);
    video.alt_tab_captured = true;
}

void Vid_AllowAltTab() {
    if (!video.alt_tab_captured) return;
    SdlWin_GrabSystemKeys(video.window, false);
    video.alt_tab_captured = false;
}

void Vid_OnAppActivation(int active, int minimised) {
    video.minimised = minimised;
    // Runs on gaining and on losing the focus: a key let go while another window has the focus
    // sends no release here and would otherwise stay down.
    Key_ReleaseAll();
    // A window may be reported active and minimised at once; active 1 with minimised 1 counts as
    // inactive.
    const int now_active = active && !minimised ? 1 : 0;
    video.active = now_active;
    In_SetAppActive(now_active);
    CDAudio_Activate(now_active);
    // The patch library decides whether an inactive window stays audible.
    const auto hook = engine_patch_record.client.activation;
    // A hook that returns non-zero has dealt with the sound itself. With no hook, or a zero
    // answer, the engine's own switch runs.
    if (!hook || !hook(now_active)) Snd_Activate(now_active);
    if (!AltTabAllowed()) {
        if (now_active)
            Vid_CaptureAltTab();
        else
            Vid_AllowAltTab();
    }
}

int Vid_LoopRestMs() { return video.minimised ? 1 : 0; }

// The order is fixed: creation stores the window, the hook may claim the message, then the
// registered wheel number is tried, and last the switch. Every path returns 0, so the result does
// not tell whether a message was used.
intptr_t Vid_WindowProc(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // The window is known before the library's hook sees its creation: the
    // hook sets the window's smallest size through it.
    if (message == WIN_MSG_CREATE) video.window = window;
    if (const auto hook = engine_patch_record.client.window_message) {
        if (hook(window, message, wparam, lparam)) return 0;
    }
    // The number is 0 until creation sets it; the first test keeps a message numbered 0 from
    // passing as a wheel step before that.
    if (video.wheel_message && message == video.wheel_message) {
        // The whole wparam is the signed step here, while WIN_MSG_MOUSEWHEEL carries it in the
        // upper half.
        WheelStep(intptr_t(wparam) > 0 ? 1 : -1);
        return 0;
    }
    switch (message) {
        case WIN_MSG_MOUSEWHEEL:
            WheelStep(High16(intptr_t(wparam)) > 0 ? 1 : -1);
            break;
        case WIN_MSG_CREATE:
            video.window = window;
            video.wheel_message = WIN_MSG_WHEEL_ROLL;
            break;
        case WIN_MSG_DESTROY:
            // System keys held by the window go with it.
            video.window = nullptr;
            // With the flag left set, Vid_CaptureAltTab would return early for the next window and
            // never grab its keys.
            video.alt_tab_captured = false;
            break;
        case WIN_MSG_MOVE: {
            const ConsoleVariable* fullscreen = Cvar_Find("vid_fullscreen");
            // A full-screen window's place must not overwrite the saved place of the windowed one.
            if (fullscreen && fullscreen->value != 0) break;
            // The stand-in reports client positions, so the window frame
            // adds nothing here.
            ConsoleVariable* x = Cvar_FindOrCreate("vid_xpos", "3", CVAR_ARCHIVE);
            ConsoleVariable* y = Cvar_FindOrCreate("vid_ypos", "22", CVAR_ARCHIVE);
            Cvar_SetNumber("vid_xpos", float(Low16(lparam)));
            Cvar_SetNumber("vid_ypos", float(High16(lparam)));
            // The window already stands at this place, so the marks are cleared to keep the new
            // values from looking like a request to move it.
            x->modified = 0;
            y->modified = 0;
            if (video.active) In_Recapture();
            break;
        }
        case WIN_MSG_ACTIVATE: {
            const int active = (wparam & 0xFFFF) != 0 ? 1 : 0;
            const int minimised = ((wparam >> 16) & 0xFFFF) != 0 ? 1 : 0;
            Vid_OnAppActivation(active, minimised);
            // The renderer gets the plain active flag, not the combined one: active and minimised
            // together give it 1 while video.active is 0.
            if (video.renderer_loaded) ref.ActivateApp(active);
            break;
        }
        case WIN_MSG_PAINT:
            vid_upcalls.repaint();
            break;
        case WIN_MSG_SYSCOMMAND:
            if (wparam == WIN_SYSCMD_SCREENSAVE) return 0;
            break;
        case WIN_MSG_HOTKEY:
            return 0;
        case WIN_MSG_SYSKEYDOWN:
            // Enter as a system key toggles full screen. The extended bit is not looked at, so the
            // keypad's Enter works too, and the return keeps this press from the key code.
            if (((uintptr_t(lparam) >> WIN_KEY_SCAN_SHIFT) & 0xFF) == kEnterScan) {
                if (const ConsoleVariable* fullscreen = Cvar_Find("vid_fullscreen"))
                    Cvar_SetNumber("vid_fullscreen", fullscreen->value == 0 ? 1.0f : 0.0f);
                return 0;
            }
            key_upcalls.event(Vid_ScanToKey(lparam), 1, video.message_time);
            break;
        case WIN_MSG_KEYDOWN:
            key_upcalls.event(Vid_ScanToKey(lparam), 1, video.message_time);
            break;
        case WIN_MSG_KEYUP:
        case WIN_MSG_SYSKEYUP:
            key_upcalls.event(Vid_ScanToKey(lparam), 0, video.message_time);
            break;
        // Each of these messages carries the state of all five buttons in wparam, so one handler
        // serves them and the message number itself does not matter.
        case WIN_MSG_MOUSEMOVE:
        case WIN_MSG_LBUTTONDOWN:
        case WIN_MSG_LBUTTONUP:
        case WIN_MSG_RBUTTONDOWN:
        case WIN_MSG_RBUTTONUP:
        case WIN_MSG_MBUTTONDOWN:
        case WIN_MSG_MBUTTONUP:
        case WIN_MSG_XBUTTON:
            // The fourth and fifth buttons come as bits 8 and 16; the mouse
            // code reads as many buttons as it is set up for.
            In_MouseButtons(int(wparam & 31));
            break;
        case WIN_MSG_CD_NOTIFY:
            CDAudio_MessageHandler(window, message, wparam, lparam);
            break;
        default:
            break;
    }
    return 0;
}

void Sys_PumpMessages() {
    SdlWin_PumpEvents();
    WinEvent e;
    while (SdlWin_NextEvent(&e)) {
        // Must be set before the dispatch, because the procedure stamps its key events with it.
        video.message_time = e.time;
        // Read again for each event, since one handled earlier in the same drain may have changed
        // or cleared it.
        void* window = video.window;
        switch (e.kind) {
            case WIN_EVENT_QUIT:
                // With this set the quit goes through the command buffer, and the rest of the
                // queue is still drained first.
                if (engine_patch_record.menu.close_as_quit) {
                    Cbuf_AddText("quit\n");
                    break;
                }
                Com_QuitCommand();
            case WIN_EVENT_KEY: {
                const uint32_t message = e.down ? (e.system ? WIN_MSG_SYSKEYDOWN : WIN_MSG_KEYDOWN)
                                                : (e.system ? WIN_MSG_SYSKEYUP : WIN_MSG_KEYUP);
                const intptr_t lparam =
                    intptr_t((uint32_t(e.a & 0xFF) << WIN_KEY_SCAN_SHIFT) | (e.b ? uint32_t(WIN_KEY_EXTENDED) : 0u));
                Vid_WindowProc(window, message, 0, lparam);
                break;
            }
            case WIN_EVENT_MOUSE_BUTTONS: {
                // A change of no button, or of several at once, stays a mouse move; nothing is
                // lost, as the button state travels in wparam.
                uint32_t message = WIN_MSG_MOUSEMOVE;
                if (e.changed == 1) message = e.down ? WIN_MSG_LBUTTONDOWN : WIN_MSG_LBUTTONUP;
                if (e.changed == 2) message = e.down ? WIN_MSG_RBUTTONDOWN : WIN_MSG_RBUTTONUP;
                if (e.changed == 4) message = e.down ? WIN_MSG_MBUTTONDOWN : WIN_MSG_MBUTTONUP;
                if (e.changed == 8 || e.changed == 16) message = WIN_MSG_XBUTTON;
                Vid_WindowProc(window, message, uintptr_t(e.a & 31), 0);
                break;
            }
            case WIN_EVENT_TILT: {
                const int notches = e.a > 0 ? e.a : -e.a;
                const int delta = e.a > 0 ? 120 : -120;
                // At most 16 messages go out per event: a of 20 sends 16, and a of 0 sends none.
                for (int i = 0; i < notches && i < 16; ++i)
                    Vid_WindowProc(window, WIN_MSG_MOUSEHWHEEL, uintptr_t(Pack16(0, delta)), 0);
                break;
            }
            case WIN_EVENT_CHAR:
                // The procedure's switch has no case for characters, so they serve the patch
                // record's hook.
                if (e.a > 0 && e.a < 256) Vid_WindowProc(window, WIN_MSG_CHAR, uintptr_t(e.a), 0);
                break;
            case WIN_EVENT_SIZING:
                Vid_WindowProc(window, WIN_MSG_SIZING, 0, Pack16(e.a, e.b));
                break;
            case WIN_EVENT_WHEEL: {
                // One message per notch, as a wheel that reports them one by one.
                const int notches = e.a > 0 ? e.a : -e.a;
                const int delta = e.a > 0 ? 120 : -120;
                for (int i = 0; i < notches && i < 16; ++i)
                    Vid_WindowProc(window, WIN_MSG_MOUSEWHEEL, uintptr_t(Pack16(0, delta)), 0);
                break;
            }
            case WIN_EVENT_ACTIVATE:
                // Both flags are reduced to 1 or 0 before packing; a value such as 0x10000 would
                // otherwise lose its set bit in the 16-bit half.
                Vid_WindowProc(window, WIN_MSG_ACTIVATE, uintptr_t(Pack16(e.a ? 1 : 0, e.b ? 1 : 0)), 0);
                break;
            case WIN_EVENT_MOVE:
                Vid_WindowProc(window, WIN_MSG_MOVE, 0, Pack16(e.a, e.b));
                break;
            case WIN_EVENT_SIZE:
                Vid_WindowProc(window, WIN_MSG_SIZE, 0, Pack16(e.a, e.b));
                break;
            case WIN_EVENT_PAINT:
                Vid_WindowProc(window, WIN_MSG_PAINT, 0, 0);
                break;
        }
    }
    video.frame_time = Sys_RawMilliseconds();
}
