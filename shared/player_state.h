// The movement part of a player's state: the record that player movement reads
// and writes each command, that the server sends at the head of every player
// state delta and that the client's prediction starts from.
#pragma once

#include <cstdint>

// Movement types; the game chooses one per command.
enum PM_TYPE : int32_t {
    PMT_WALK = 0,           // a living player: walking, jumping, swimming, ladders
    PMT_JETPACK = 1,        // vertical control by the up move, air friction, weak air control
    PMT_TEST_CAR = 2,       // wide box, low friction, doubled speeds, steering, hover lift
    PMT_TEST_BIKE = 3,      // as the car, plus reduced gravity and ground tilt
    PMT_TEST_THRUSTER = 4,  // as the car without side move or jump, bounces off walls
    PMT_VEHICLE = 5,        // no friction or acceleration: gravity, slide and bounce only
    PMT_NOCLIP = 6,         // free flight through walls
    PMT_CORPSE = 7,         // dead: crouched box, no input, slides to a stop
    PMT_GIBBED = 8,         // small box, no input
    PMT_FROZEN = 9,         // no movement at all
};
constexpr int PM_TYPE_COUNT = 10;

// Bits of PlayerMoveState::move_flags.
enum MOVE_FLAG : uint8_t {
    MOVE_CROUCHED = 0x01,       // box and eye lowered
    MOVE_JUMP_LATCH = 0x02,     // jump held since the last jump
    MOVE_GROUNDED = 0x04,       // standing on ground
    MOVE_WATER_EXIT = 0x08,     // timed: leaping out of water, no control
    MOVE_LANDED = 0x10,         // timed: just landed hard, no jump
    MOVE_TELEPORTED = 0x20,     // timed (set by the game): no movement, view keeps only yaw
    MOVE_NOT_PREDICTED = 0x40,  // set by the game: the client does not predict this player
    MOVE_CHASE_VIEW = 0x80,     // set by the game: chase camera toggle, read by the client
};
constexpr uint8_t MOVE_TIMED_FLAGS = MOVE_WATER_EXIT | MOVE_LANDED | MOVE_TELEPORTED;

// 28 bytes on the wire (written field by field, little-endian).
struct PlayerMoveState {
    int32_t move_type;           // PM_TYPE; anything else is treated as frozen
    int16_t origin[3];           // 1/8 units
    int16_t velocity[3];         // 1/8 units per second
    uint8_t move_flags;          // MOVE_FLAG bits
    uint8_t move_timer;          // for the timed flags, in units of 8 ms
    int16_t gravity;             // units per second squared, set by the caller each move
    int16_t angle_offsets[3];    // added to the command's angles (65536 per turn)

    bool operator==(const PlayerMoveState&) const = default;
};
