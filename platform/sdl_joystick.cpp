/*
 * Finds the first joystick SDL can open and turns its readings into the fixed ranges of JoyState.
 * One shared record holds the device handle, the capped capabilities and the test script;
 * SdlJoy_Open fills it, SdlJoy_Read relies on it and SdlJoy_Close empties it. A scripted joystick
 * or scripted failure answers before SDL is asked at all.
 */
#include "platform/sdl_joystick.h"
#include "platform/platform_testing.h"

#include <SDL.h>

namespace {

struct Joystick {
    SDL_Joystick* device = nullptr;
    JoyInfo info{};
    bool scripted = false;
    JOY_OPEN scripted_failure = JOY_OPENED;
    JoyInfo scripted_info{};
    JoyState scripted_state{};
};

Joystick g_joy;

}  // namespace

// Clamping first keeps the shifted result in 0..65535: -32768 gives 0, 0 gives 32768 and 32767
// gives 65535.
uint32_t SdlJoy_AxisValue(int sdl_value) {
    if (sdl_value < -32768) sdl_value = -32768;
    if (sdl_value > 32767) sdl_value = 32767;
    return uint32_t(sdl_value + 32768);
}

uint32_t SdlJoy_HatPosition(int sdl_hat_bits) {
    switch (sdl_hat_bits) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return JOY_HAT_CENTRED;
    }
}

// A scripted failure wins over a scripted joystick. On failure *info is left as it was.
JOY_OPEN SdlJoy_Open(JoyInfo* info) {
    if (g_joy.scripted_failure != JOY_OPENED) return g_joy.scripted_failure;
    if (g_joy.scripted) {
        *info = g_joy.scripted_info;
        return JOY_OPENED;
    }
    // Releases any earlier device, and leaves the handle null, which the search loop below needs
    // to start.
    SdlJoy_Close();
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return JOY_NO_DEVICE;
    const int count = SDL_NumJoysticks();
    if (count <= 0) return JOY_NO_DEVICE;
    for (int i = 0; i < count && !g_joy.device; ++i) g_joy.device = SDL_JoystickOpen(i);
    if (!g_joy.device) return JOY_NONE_VALID;
    int buttons = SDL_JoystickNumButtons(g_joy.device);
    int axes = SDL_JoystickNumAxes(g_joy.device);
    if (buttons < 0 || axes < 0) {
        SdlJoy_Close();
        return JOY_BAD_CAPABILITIES;
    }
    g_joy.info.button_count = buttons < 0 ? 0 : buttons > JOY_MAX_BUTTONS ? JOY_MAX_BUTTONS : buttons;
    g_joy.info.axis_count = axes < 0 ? 0 : axes > JOY_AXIS_COUNT ? JOY_AXIS_COUNT : axes;
    g_joy.info.has_hat = SDL_JoystickNumHats(g_joy.device) > 0;
    *info = g_joy.info;
    return JOY_OPENED;
}

void SdlJoy_Close() {
    // Outside SDL's joystick subsystem the handle is dropped without a call.
    if (g_joy.device && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(g_joy.device);
    g_joy.device = nullptr;
    g_joy.info = {};
}

bool SdlJoy_Read(JoyState* out) {
    if (g_joy.scripted) {
        *out = g_joy.scripted_state;
        return true;
    }
    if (!g_joy.device || !SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(g_joy.device)) return false;
    // Axes the device lacks read as centred, so they show no deflection.
    for (int a = 0; a < JOY_AXIS_COUNT; ++a)
        out->axes[a] = a < g_joy.info.axis_count ? SdlJoy_AxisValue(SDL_JoystickGetAxis(g_joy.device, a))
                                                 : JOY_AXIS_CENTRE;
    out->buttons = 0;
    // The count was capped at 32 on opening, which keeps the shift within the mask.
    for (int b = 0; b < g_joy.info.button_count; ++b)
        if (SDL_JoystickGetButton(g_joy.device, b)) out->buttons |= 1u << b;
    out->hat = g_joy.info.has_hat ? SdlJoy_HatPosition(SDL_JoystickGetHat(g_joy.device, 0)) : JOY_HAT_CENTRED;
    return true;
}

void SdlJoy_SetScriptedFailure(JOY_OPEN result) { g_joy.scripted_failure = result; }

void SdlJoy_SetScripted(const JoyInfo* info, const JoyState* state) {
    // Both pointers are needed; either one null removes the script.
    g_joy.scripted = info && state;
    if (g_joy.scripted) {
        g_joy.scripted_info = *info;
        g_joy.scripted_state = *state;
    }
}
