// Mouse and joystick: mouse capture and movement, joystick buttons, hat and
// axes, read through the window and joystick stand-ins.
#pragma once

#include <cstdint>

#include "engine/foundation/msg.h"
#include "platform/sdl_joystick.h"

enum JOY_ROLE : int {
    JOY_ROLE_NONE = 0,
    JOY_ROLE_FORWARD = 1,
    JOY_ROLE_LOOK = 2,
    JOY_ROLE_SIDE = 3,
    JOY_ROLE_TURN = 4,
    JOY_ROLE_UP = 5,
};

struct MouseState {
    bool initialised;
    bool active;              // captured and read
    bool app_active;
    int button_count;         // buttons read: 3, or up to IN_MOUSE_BUTTONS (read at use)
    int old_buttons;
    int old_dx, old_dy;       // previous frame's movement, for averaging
    bool params_changed;      // acceleration switched off while captured
    bool mlooking;            // +mlook
};

constexpr int IN_MOUSE_BUTTONS = 5;

// Key of mouse button i (0-based): MOUSE1..MOUSE3, then MOUSE4 and MOUSE5
// numbered 40 higher than the joystick keys they would otherwise meet.
int In_MouseButtonKey(int button);

struct JoystickState {
    bool available;
    int button_count;         // buttons read: 3, or up to IN_MOUSE_BUTTONS (read at use)
    bool has_hat;
    uint32_t old_buttons;
    uint32_t old_hat_bits;
    bool advanced_done;
    int role[JOY_AXIS_COUNT];
    bool relative[JOY_AXIS_COUNT];
};

extern MouseState in_mouse;
extern JoystickState in_joy;

void In_Startup();
void In_Shutdown();
void In_UpdateMouseCapture();
void In_SetAppActive(int active);
void In_Recapture();
void In_MouseButtons(int bits);
void In_AddMovement(UserCommand* cmd);
void In_PollJoystickButtons();
void In_MouseMove(UserCommand* cmd);
void In_JoystickMove(UserCommand* cmd);
void In_JoyAdvancedUpdate();
// Bits of a hat position: forward 1, right 2, back 4, left 8; diagonals and
// the centre give none.
uint32_t In_HatBits(uint32_t position);
// Releases the mouse capture and gives the system its cursor back.
void DeactivateMouse();
