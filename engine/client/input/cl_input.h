// Input buttons and move commands: "+name"/"-name" buttons, the frame's
// UserCommand and the move packet.
#pragma once

#include <cstdint>

#include "engine/foundation/msg.h"

struct KeyButton {
    int down[2];      // holding key numbers; 0 free, -1 typed at the console
    int down_time;    // ms (system frame clock) when it went down
    int held_ms;      // milliseconds held since last sampled
    int state;        // 1 down, 2 pressed since the last sample
};

extern KeyButton in_moveup, in_movedown, in_left, in_right, in_forward, in_back, in_lookup, in_lookdown,
    in_strafe, in_moveleft, in_moveright, in_speed, in_attack, in_use, in_klook, in_activate;

// What the input layer keeps between commands.
struct InputState {
    int frame_ms;                 // 1..200
    uint32_t old_frame_time;      // system frame time at the previous command
    int impulse;                  // pending impulse
    int left_held, right_held;    // read by the angle limiter
    int moveleft_held, moveright_held;   // read by the view
    float base_forward, base_side, base_up;   // base move of the last command
    // Angle limiter memory.
    Vector3 previous_angles;      // starts at -999 each
    Vector3 last_turn;
    Vector3 turn_change;
    float previous_frame_time;
};
extern InputState in_state;

// The system frame clock (ms) the input layer measures with: the time of the
// last message pump.
uint32_t CL_SysFrameTime();

void CL_ButtonPress(KeyButton* b);     // argument 1 key, argument 2 time
void CL_ButtonRelease(KeyButton* b);
float CL_KeyFraction(KeyButton* b);
void CL_CreateMoveCommand(UserCommand* cmd);
void CL_RegisterMoveCommands();
// Clears the buttons and the limiter memory (level start, tests).
void CL_ResetInput();
// Limits the view angles each move command carries: the pitch stays within
// what the movement type allows, and in the test vehicles the turn per frame
// and its change from the last frame stay within their rates (called as each
// command is finished; exposed for tests).
void CL_LimitViewAngles();
// Adds a movement amount to a command field the way a 16-bit field takes it.
void CL_AddMove(int16_t& field, float amount);
// The local activate button (the server presses it for "+activate").
void CL_ActivatePress();
void CL_ActivateRelease();
