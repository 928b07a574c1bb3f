// The joystick stand-in: the first game controller SDL finds, read in the
// form the client's joystick code expects (axes 0..65535 centred at 32768,
// button bits, a point-of-view hat in hundredths of a degree).
#pragma once

#include <cstdint>

enum JOY_AXIS : int { JOY_AXIS_X = 0, JOY_AXIS_Y, JOY_AXIS_Z, JOY_AXIS_R, JOY_AXIS_U, JOY_AXIS_V, JOY_AXIS_COUNT };

constexpr uint32_t JOY_AXIS_CENTRE = 32768;
constexpr uint32_t JOY_HAT_CENTRED = 0xFFFF;   // hat position when nothing is pressed
constexpr int JOY_MAX_BUTTONS = 32;

struct JoyState {
    uint32_t axes[JOY_AXIS_COUNT];   // 0..65535
    uint32_t buttons;                // bit i = button i down
    uint32_t hat;                    // 0 forward, 9000 right, 18000 back, 27000 left,
                                     // 4500 steps between; JOY_HAT_CENTRED
};

struct JoyInfo {
    int button_count;                // at most JOY_MAX_BUTTONS
    int axis_count;                  // at most JOY_AXIS_COUNT
    bool has_hat;
};

// What opening the joystick found.
enum JOY_OPEN : int {
    JOY_OPENED = 0,       // the first device that could be opened
    JOY_NO_DEVICE,        // no device (or SDL's joystick subsystem is not running)
    JOY_NONE_VALID,       // devices, none of which opens
    JOY_BAD_CAPABILITIES  // one opened, its buttons or axes cannot be read
};
// Opens the first joystick that opens.
JOY_OPEN SdlJoy_Open(JoyInfo* info);
void SdlJoy_Close();
// Current position; false when no joystick is open or it went away.
bool SdlJoy_Read(JoyState* out);

// Conversions, exposed for tests: SDL axis value (-32768..32767) to 0..65535,
// SDL hat bits to the position above.
uint32_t SdlJoy_AxisValue(int sdl_value);
uint32_t SdlJoy_HatPosition(int sdl_hat_bits);
