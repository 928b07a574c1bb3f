// One input step of a player and the bits of its delta coding.
#pragma once

#include <cstdint>

// One input step of a player (16 bytes on the wire layout).
struct UserCommand {
    uint8_t msec;          // duration in milliseconds
    uint8_t buttons;
    int16_t angles[3];     // pitch, yaw, roll as 16-bit fractions of a turn
    int16_t forward_move;
    int16_t side_move;
    int16_t up_move;
    uint8_t impulse;
    uint8_t light_level;   // light level at the player
};

// UserCommand change-mask bits.
constexpr int USERCMD_ANGLE1 = 0x01;
constexpr int USERCMD_ANGLE2 = 0x02;
constexpr int USERCMD_ANGLE3 = 0x04;
constexpr int USERCMD_FORWARD = 0x08;
constexpr int USERCMD_SIDE = 0x10;
constexpr int USERCMD_UP = 0x20;
constexpr int USERCMD_BUTTONS = 0x40;
constexpr int USERCMD_IMPULSE = 0x80;
