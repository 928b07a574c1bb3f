// The driven car: the pool of vehicle states, one step per user command
// (drive, yaw, integrate, move, wheels) and the gear change.
#include "game/player/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"

namespace {

constexpr VehicleGearTable GEARS = {VEHICLE_GEAR_COUNT,
                                    {{{"Reverse", 0, -2.0f},
                                      {"Neutral", 1, 0.0f},
                                      {"1st", 2, 2.8f},
                                      {"2nd", 3, 2.0f},
                                      {"3rd", 4, 1.5f},
                                      {"4th", 5, 1.0f},
                                      {"5th", 6, 0.8f}}}};
constexpr float WHEEL_COEFFICIENTS[7] = {0.8f, 0.6f, 0.4f, 0.7f, 0.1f, 0.6f, 0.7f};
constexpr VehicleWheel WHEEL = {29.0f, WHEEL_COEFFICIENTS};

constexpr float PI = 3.14159265358979323846f;
constexpr float MAX_RPM = 8000.0f;
constexpr float FULL_MOVE = 400.0f;
constexpr float THROTTLE_SPAN = 7000.0f;
constexpr float IDLE_RPM = 1000.0f;
constexpr float THROTTLE_RATE = 20000.0f;
constexpr float STEER_FADE_SPEED = 1500.0f;
constexpr float STEER_RATE = 75.0f;
constexpr float STEER_CENTRE_RATE = 150.0f;
constexpr float GRIP_FLOOR = 0.1f;
constexpr float SLIDE_GRIP_FLOOR = 0.5f;
constexpr float FORCE_SCALE = 0.44642857f * 30.0f * 0.25f;
constexpr float ROLLING_DRAG = 0.0007656f;
constexpr float AIR_DRAG = 0.00075f * 30.0f * 0.25f * 0.05f;
constexpr float WHEEL_DROP = 24.0f;

std::array<VehicleState, MAX_VEHICLES> pool;

// Integer prints truncate toward zero; a value past int's range prints as
// its nearest end.
int Whole(float value) {
    if (!(value == value)) {
        return 0;
    }
    constexpr float LIMIT = 2147483520.0f;   // the largest float below 2^31
    return static_cast<int>(std::clamp(value, -LIMIT, LIMIT));
}

float Ratio(const VehicleState& s) {
    return s.definition->gears->entries[static_cast<size_t>(s.gear)].ratio;
}

float WheelRim(const VehicleState& s) {
    return 2.0f * PI * s.definition->wheel->size * 0.25f;
}

float MoveToward(float value, float target, float step) {
    if (value < target) {
        return std::min(value + step, target);
    }
    return std::max(value - step, target);
}

Vector3 Scaled(const Vector3& v, float s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}

Vector3 Difference(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Speed and direction of the car's motion over the ground; a car standing
// still points forward. The vertical motion is the movement's own (gravity
// and falls): the movement hands a standing body a downward speed, which
// would make a parked car count as moving.
float Heading(const Vector3& velocity, const Vector3& forward, Vector3& direction) {
    const float speed = Vec_NormalizeTo(Vector3{velocity[0], velocity[1], 0.0f}, direction);
    if (speed == 0.0f) {
        direction = forward;
    }
    return speed;
}

bool HoldsSlot(const VehicleState& s, const Edict* ent) {
    return s.driver == ent;
}

// A slot nobody drives: never taken, or its driver left or is no player.
bool SlotFree(const VehicleState& s) {
    return !s.driver || !s.driver->in_use || !s.driver->client;
}

VehicleState* NamedSlot(const Edict* ent) {
    const int index = ent->vehicle_index;
    if (index < 1 || index > MAX_VEHICLES) {
        return nullptr;
    }
    VehicleState& s = pool[static_cast<size_t>(index - 1)];
    return HoldsSlot(s, ent) && !SlotFree(s) ? &s : nullptr;
}

// A slot for a driver without one: one still marked with this entity (a
// former player of the same entity), else the first free one.
VehicleState* TakeSlot(const Edict* ent) {
    for (VehicleState& s : pool) {
        if (HoldsSlot(s, ent)) {
            return &s;
        }
    }
    for (VehicleState& s : pool) {
        if (SlotFree(s)) {
            return &s;
        }
    }
    return nullptr;
}

bool IsWheel(const Edict* e) {
    return e && e->in_use && e->classname && std::strcmp(e->classname, VEHICLE_WHEEL_CLASSNAME) == 0;
}

// A wheel no slot holds: one of a car read back from a saved game.
Edict* LeftOverWheel() {
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (!IsWheel(e)) {
            continue;
        }
        bool held = false;
        for (const VehicleState& s : pool) {
            held = held || std::find(s.wheels.begin(), s.wheels.end(), e) != s.wheels.end();
        }
        if (!held) {
            return e;
        }
    }
    return nullptr;
}

void Vehicle_Init(VehicleState& s) {
    s.front_grip = 1.0f;
    s.rear_grip = 1.0f;
    s.load_share = 0.5f;
    s.reserved[0] = 1;
    s.reserved[1] = 1;
    s.velocity = {0.0f, 0.0f, 0.0f};
    s.angular_velocity = {0.0f, 0.0f, 0.0f};
    s.origin = s.driver->s.origin;
    s.angles = s.driver->s.angles;
    s.old_origin = s.origin;
    s.old_angles = s.angles;
    s.gear = VEHICLE_GEAR_NEUTRAL;
    s.engine_rpm = 0.0f;
    s.throttle_rpm = 0.0f;
    s.steer = 0.0f;
    // A slot taken over within the level keeps its wheels, and wheels left
    // without a car are used before new ones are made, so that drivers
    // coming and going never fill the level with wheels.
    const int model = g_engine.register_model(s.definition->wheel_model);
    for (Edict*& wheel : s.wheels) {
        if (!IsWheel(wheel)) {
            wheel = nullptr;
            Edict* left_over = LeftOverWheel();
            wheel = left_over ? left_over : ED_Alloc();
        }
        wheel->classname = VEHICLE_WHEEL_CLASSNAME;
        wheel->s.model_index = model;
    }
}

void Vehicle_Drive(VehicleState& s, const UserCommand& cmd, float t) {
    const VehicleDefinition& def = *s.definition;
    Vector3 forward;
    Ang_ToVectors(s.angles, &forward, nullptr, nullptr);
    Vector3 direction;
    const float speed = Heading(s.velocity, forward, direction);
    const float along = Vec_Dot(direction, forward);

    // Throttle.
    const float throttle_target =
        std::max(0.0f, static_cast<float>(cmd.forward_move) / FULL_MOVE * THROTTLE_SPAN + IDLE_RPM);
    s.throttle_rpm = MoveToward(s.throttle_rpm, throttle_target, THROTTLE_RATE * t);
    G_DeveloperPrint("Thr=%4i ", Whole(s.throttle_rpm));

    // Steering: the limit halves toward 1500 units per second.
    const float steer_target = -((STEER_FADE_SPEED - speed) / STEER_FADE_SPEED * 0.5f + 0.5f) *
                               (static_cast<float>(cmd.side_move) / FULL_MOVE) * def.max_steer;
    float rate = steer_target == 0.0f ? STEER_CENTRE_RATE : STEER_RATE;
    if ((steer_target >= 0.0f && s.steer < 0.0f) || (steer_target < 0.0f && s.steer > 0.0f)) {
        rate *= 2.0f;
    }
    s.steer = MoveToward(s.steer, steer_target, rate * t);
    G_DeveloperPrint("Str=%2i ", Whole(s.steer));
    G_DeveloperPrint("G=%s ", def.gears->entries[static_cast<size_t>(s.gear)].name);

    float acceleration = 0.0f;
    if (Ratio(s) != 0.0f) {
        const float wheel_force = Vehicle_WheelForce(s, s.throttle_rpm - s.engine_rpm);
        G_DeveloperPrint("Tw=%i ", Whole(wheel_force));
        const float grip_limit = (s.rear_grip + 1.0f) * 0.5f * def.mass * 2.24f * (1.0f - s.load_share);
        G_DeveloperPrint("TwM=%i ", Whole(grip_limit));
        const float ideal_speed = Vehicle_RpmToSpeed(s, s.throttle_rpm);
        G_DeveloperPrint("iSpd=%i ", Whole(ideal_speed));
        const float current_speed = speed > 0.0f ? along * speed : 0.0f;
        G_DeveloperPrint("cSpd=%i ", Whole(current_speed));

        float force;
        if ((ideal_speed > 0.0f && current_speed < ideal_speed) || (ideal_speed < 0.0f && current_speed > ideal_speed)) {
            if (wheel_force <= grip_limit) {
                if (s.rear_grip < 1.0f) {
                    s.rear_grip = std::min(1.0f, s.rear_grip + t * (grip_limit - wheel_force) / grip_limit * 7.0f);
                }
            } else {
                s.rear_grip -= t * wheel_force / grip_limit;   // the wheels spin
            }
            s.rear_grip = std::max(GRIP_FLOOR, s.rear_grip);
            force = 2.0f * wheel_force * FORCE_SCALE * s.rear_grip / t;
            if (ideal_speed < 0.0f) {
                force = -force;
            }
        } else {
            // The engine brakes.
            if (current_speed <= Vehicle_RpmToSpeed(s, MAX_RPM)) {
                if (s.rear_grip < 1.0f) {
                    s.rear_grip = std::min(1.0f, s.rear_grip + 5.0f * t);
                }
            } else if (s.rear_grip > SLIDE_GRIP_FLOOR) {
                s.rear_grip = std::max(SLIDE_GRIP_FLOOR, s.rear_grip - 2.0f * t);
            }
            force = Vehicle_WheelForce(s, s.engine_rpm) * 0.44642857f * -0.5f * 30.0f * 0.25f * s.rear_grip / t;
        }
        G_DeveloperPrint("Tr=%1.2f ", static_cast<double>(s.rear_grip));
        G_DeveloperPrint("Af=%i ", Whole(force));
        const float air = speed * 4.0f / 30.0f;
        acceleration = force / def.mass - speed * ROLLING_DRAG - air * air * AIR_DRAG;
        G_DeveloperPrint("As=%i ", Whole(acceleration));
    }

    Vec_MultiplyAdd(s.velocity, acceleration * t, forward, s.velocity);
    Vector3 new_direction;
    G_DeveloperPrint("Spd=%i ", Whole(Heading(s.velocity, forward, new_direction)));

    // The engine follows the throttle in Neutral, else the wheels, and the
    // throttle again as far as the rear wheels slip.
    if (s.gear == VEHICLE_GEAR_NEUTRAL) {
        s.engine_rpm = s.throttle_rpm;
    } else {
        const float road_speed = speed > 0.0f ? speed * (std::fabs(along) + 1.0f) * 0.5f : 0.0f;
        const float wheel_rpm = std::min(MAX_RPM, Vehicle_SpeedToRpm(s, road_speed));
        if (s.rear_grip < 1.0f) {
            s.engine_rpm = wheel_rpm + (s.throttle_rpm - wheel_rpm) * (1.0f - s.rear_grip);
        } else {
            s.engine_rpm = wheel_rpm;
            s.rear_grip = 1.0f;
        }
    }
    G_DeveloperPrint("Erpm=%4.0f ", static_cast<double>(s.engine_rpm));
    G_DeveloperPrint("\n");
}

void Vehicle_UpdateYaw(VehicleState& s) {
    Vector3 forward;
    Ang_ToVectors(s.angles, &forward, nullptr, nullptr);
    Vector3 direction;
    const float speed = Heading(s.velocity, forward, direction);
    float& yaw_rate = s.angular_velocity[YAW];
    if (speed == 0.0f) {
        yaw_rate -= yaw_rate * s.front_grip;
    } else {
        // The rate follows the steering as far as the car moves along its
        // heading; backing up turns the body the other way. The pull toward
        // the wanted rate is weighted by the size of that share, never by a
        // negative one: a negative weight would push the rate away from the
        // wanted one, doubling it on every step of a car backing up.
        const float along = Vec_Dot(direction, forward);
        const float wanted = speed / (s.definition->length * 0.25f) * s.steer * s.front_grip;
        yaw_rate += along * wanted - std::fabs(along) * yaw_rate;
    }
    G_DeveloperPrint("YawVel=%3.0f\n", static_cast<double>(yaw_rate));
}

void Vehicle_ApplyMove(Edict* ent, VehicleState& s, PlayerMove& pm) {
    for (int i = 0; i < 3; ++i) {
        pm.state.origin[i] = Player_ToEighths(s.origin[i]);
        pm.state.velocity[i] = Player_ToEighths(s.velocity[i]);
    }
    g_engine.player_move(&pm);

    GameClient* client = ent->client;
    client->ps.move = pm.state;
    client->old_move_state = pm.state;
    for (int i = 0; i < 3; ++i) {
        s.origin[i] = static_cast<float>(pm.state.origin[i]) * 0.125f;
        s.velocity[i] = static_cast<float>(pm.state.velocity[i]) * 0.125f;
    }
    // The view is the car's; the client does not turn it.
    client->ps.view_angles = s.angles;
    client->aim_angles = s.angles;
    client->ps.move.move_type = PMT_FROZEN;

    ent->view_height = static_cast<int>(pm.view_height);
    ent->water_level = pm.water_depth;
    ent->water_type = pm.water_kind;
    ent->groundentity = pm.ground;
    if (pm.ground) {
        ent->groundentity_linkcount = pm.ground->link_count;
    }
    ent->s.origin = s.origin;
    // Linked where it moved, so that traces and other players find the body.
    g_engine.link_entity(ent);
}

void Vehicle_Integrate(Edict* ent, VehicleState& s, float t, PlayerMove& pm) {
    const VehicleDefinition& def = *s.definition;
    Vec_MultiplyAdd(s.angles, t, s.angular_velocity, s.angles);
    Vector3 forward;
    Vector3 up;
    Ang_ToVectors(s.angles, &forward, nullptr, &up);

    // The motion over the ground turns toward the heading as far as the
    // wheels grip: toward the nose while the car rolls forward, toward the
    // tail while it backs up (turned toward the nose, a car in Reverse would
    // be sent forward again on every step and could never back up). A fall
    // keeps its vertical speed (turned with the rest, a landing car would
    // drive off at the speed it fell).
    Vector3 direction;
    const float speed = Heading(s.velocity, forward, direction);
    if (speed != 0.0f) {
        const float grip = (s.rear_grip + s.front_grip) * 0.5f;
        const float vertical = s.velocity[2];
        const float sense = Vec_Dot(direction, forward) < 0.0f ? -1.0f : 1.0f;
        const Vector3 along = Scaled(forward, sense * grip * speed);
        Vec_MultiplyAdd(along, (1.0f - grip) * speed, direction, s.velocity);
        s.velocity[2] += vertical;
    }

    // Turning swings the body about a pivot half a length behind the origin
    // with full rear grip, moving forward as the rear slides.
    const float yaw_rate = s.angular_velocity[YAW];
    if (yaw_rate != 0.0f) {
        const float reach =
            (s.front_grip * 0.5f + 0.5f) * (1.0f - s.rear_grip) * def.length - def.length * 0.5f;
        Vector3 pivot;
        Vec_MultiplyAdd(s.origin, reach, forward, pivot);
        const Vector3 offset = Difference(s.origin, pivot);
        Vector3 rotated;
        Vec_RotateAroundAxis(rotated, up, offset, yaw_rate * t);
        const Vector3 correction = Scaled(Difference(rotated, offset), 0.3f / t);
        const Vector3 kept = s.velocity;
        s.velocity = correction;
        Vehicle_ApplyMove(ent, s, pm);
        s.velocity = kept;
        G_DeveloperPrint("YawAdjust=%3.0f ", static_cast<double>(Vec_Length(correction)));
    }
}

bool Finite(const Vector3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Every value of the car is a finite number.
bool Settled(const VehicleState& s) {
    return Finite(s.origin) && Finite(s.angles) && Finite(s.velocity) && Finite(s.angular_velocity) &&
           std::isfinite(s.engine_rpm) && std::isfinite(s.throttle_rpm) && std::isfinite(s.steer) &&
           std::isfinite(s.rear_grip);
}

void Vehicle_PlaceWheels(VehicleState& s) {
    static constexpr float SIGNS[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    const VehicleDefinition& def = *s.definition;
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(s.angles, &forward, &right, &up);
    for (size_t k = 0; k < s.wheels.size(); ++k) {
        Edict* wheel = s.wheels[k];
        Vector3 origin;
        Vec_MultiplyAdd(s.origin, SIGNS[k][0] * def.length / 8.0f, forward, origin);
        Vec_MultiplyAdd(origin, SIGNS[k][1] * def.width / 8.0f, right, origin);
        Vec_MultiplyAdd(origin, def.wheel->size * 0.25f - WHEEL_DROP, up, origin);
        wheel->s.origin = origin;
        wheel->s.angles = s.angles;
        if (k == WHEEL_FRONT_LEFT || k == WHEEL_FRONT_RIGHT) {
            wheel->s.angles[YAW] += s.steer;
        }
        g_engine.link_entity(wheel);
    }
}

}  // namespace

const VehicleDefinition VEHICLE_DEFINITION = {
    "Viper",   &GEARS, &WHEEL, 150.0f, 250.0f, 1650.0f, 40.0f, 180.0f, 3.0f,
    "models/vehicles/cars/viper/tris_test.md2", "models/vehicles/cars/misc/wheel.md2"};

float Vehicle_RpmToSpeed(const VehicleState& state, float rpm) {
    return rpm / (Ratio(state) * state.definition->final_drive) * WheelRim(state) / 60.0f;
}

float Vehicle_SpeedToRpm(const VehicleState& state, float speed) {
    return std::fabs(speed * Ratio(state) * state.definition->final_drive * 60.0f / WheelRim(state));
}

float Vehicle_WheelForce(const VehicleState& state, float rpm) {
    const float ratio = Ratio(state);
    return state.definition->torque * 1.5f * (rpm / MAX_RPM) * ratio * ratio * state.definition->final_drive /
           (state.definition->wheel->size / 30.0f);
}

VehicleState* Vehicle_Of(const Edict* ent) {
    return ent ? NamedSlot(ent) : nullptr;
}

bool Vehicle_ShiftGear(const Edict* ent, int direction) {
    VehicleState* s = Vehicle_Of(ent);
    if (!s) {
        return false;
    }
    const int top = s->definition->gears->count - 1;
    if (direction > 0) {
        s->gear = std::min(s->gear + 1, top);
    } else {
        s->gear = s->gear > 0 ? s->gear - 1 : top;
    }
    return true;
}

void Vehicle_ClearPool() {
    pool.fill(VehicleState{});
}

void Vehicle_Think(Edict* ent, const UserCommand* cmd, PlayerMove* pm) {
    // A command of no duration moves nothing (and every force divides by it).
    if (!ent || !cmd || !pm || !ent->client || cmd->msec == 0) {
        return;
    }
    VehicleState* s = NamedSlot(ent);
    if (!s) {
        s = TakeSlot(ent);
        if (!s) {
            ent->vehicle_index = 0;   // every slot is driven: no car this time
            return;
        }
        s->driver = ent;
        s->definition = &VEHICLE_DEFINITION;
        ent->vehicle_index = static_cast<int32_t>(s - pool.data()) + 1;
        Vehicle_Init(*s);
    }
    const float t = static_cast<float>(cmd->msec) * 0.001f;
    s->old_origin = s->origin;
    s->old_angles = s->angles;
    Vehicle_Drive(*s, *cmd, t);
    Vehicle_UpdateYaw(*s);
    Vehicle_Integrate(ent, *s, t, *pm);
    Vehicle_ApplyMove(ent, *s, *pm);
    if (!Settled(*s)) {
        // A step that left any value unbounded is undone: the car stands where
        // the step began, at rest, and drives on from there.
        s->origin = s->old_origin;
        s->angles = s->old_angles;
        s->velocity = {0.0f, 0.0f, 0.0f};
        s->angular_velocity = {0.0f, 0.0f, 0.0f};
        s->engine_rpm = 0.0f;
        s->throttle_rpm = 0.0f;
        s->steer = 0.0f;
        s->rear_grip = 1.0f;
        ent->s.origin = s->origin;
        g_engine.link_entity(ent);
    }
    Vehicle_PlaceWheels(*s);
}
