// Driven vehicles: a small car model (engine speed following the throttle,
// a gearbox, speed-dependent steering, rear-wheel grip lost and regained,
// drag and a yaw rate following the steering) that moves a player whose
// entity carries the vehicle flag. The car's velocity goes through the
// shared player movement, which only collides, slides and falls; four wheel
// entities follow the body.
#pragma once

#include <array>
#include <cstdint>

#include "shared/player_move.h"
#include "shared/user_command.h"
#include "game/base/records.h"

struct VehicleGear {
    const char* name;
    int32_t index;
    float ratio;
};

constexpr int VEHICLE_GEAR_COUNT = 7;
constexpr int VEHICLE_GEAR_NEUTRAL = 1;

struct VehicleGearTable {
    int32_t count;
    std::array<VehicleGear, VEHICLE_GEAR_COUNT> entries;
};

struct VehicleWheel {
    float size;
    const float* coefficients;   // seven handling coefficients, not read by the step
};

struct VehicleDefinition {
    const char* name;
    const VehicleGearTable* gears;
    const VehicleWheel* wheel;
    float width;
    float length;
    float mass;
    float max_steer;     // degrees at full side move
    float torque;
    float final_drive;
    const char* body_model;
    const char* wheel_model;
};

// The one definition every vehicle uses.
extern const VehicleDefinition VEHICLE_DEFINITION;

enum VEHICLE_WHEEL_PLACE : int { WHEEL_FRONT_LEFT, WHEEL_FRONT_RIGHT, WHEEL_REAR_LEFT, WHEEL_REAR_RIGHT };

struct VehicleState {
    Edict* driver;                       // none: a free slot
    const VehicleDefinition* definition;
    float front_grip;
    float rear_grip;                     // traction of the driven wheels, 0.1 .. 1
    float load_share;
    int32_t reserved[2];                 // 1 at creation, not read
    int32_t gear;                        // index into the gear table
    float engine_rpm;
    float throttle_rpm;                  // the engine speed the throttle asks for
    float steer;                         // wheel angle in degrees, positive turns left
    Vector3 angles;
    Vector3 origin;
    Vector3 old_origin;
    Vector3 old_angles;
    Vector3 velocity;                    // units per second
    Vector3 angular_velocity;            // degrees per second; only yaw is driven
    std::array<Edict*, 4> wheels;        // VEHICLE_WHEEL_PLACE order
};

constexpr int MAX_VEHICLES = 64;
// The class name of the wheel entities.
inline constexpr const char* VEHICLE_WHEEL_CLASSNAME = "vehicle_wheel";

// One step of the player's car for one user command. The record is filled
// as for the shared movement (type PMT_VEHICLE, gravity, state, command,
// callbacks); the step moves the player, sets his view and places the wheels.
void Vehicle_Think(Edict* ent, const UserCommand* cmd, PlayerMove* pm);

// The slot the entity drives (its vehicle_index names a slot it holds), or
// none.
VehicleState* Vehicle_Of(const Edict* ent);
// Moves the gear of the player's vehicle one up (stops at the top gear) or
// one down (below the lowest it wraps to the top gear). False when the
// player has no vehicle.
bool Vehicle_ShiftGear(const Edict* ent, int direction);

// Conversions between engine speed and road speed in the current gear.
float Vehicle_RpmToSpeed(const VehicleState& state, float rpm);
float Vehicle_SpeedToRpm(const VehicleState& state, float speed);
float Vehicle_WheelForce(const VehicleState& state, float rpm);
