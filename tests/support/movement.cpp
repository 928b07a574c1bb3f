/*
 * Steers a test player from the position and angles in the newest server frame. The walking
 * functions turn a command toward the spot, set its speed from the distance left, send it and read
 * frames before the next step. KeepPace then holds the walker back until the server has reported a
 * position fresh enough to steer by.
 */
#include "support/movement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStepMs = 50;
constexpr float kDegreesPerRadian = 180.0f / 3.14159265f;

}  // namespace

Vector3 PlayerOrigin(const TestClient& c) {
    const auto& o = c.LastFrame().ps.move.origin;
    // The frame holds the position in eighths of a unit: 800 is 100 units.
    return {o[0] * 0.125f, o[1] * 0.125f, o[2] * 0.125f};
}

UserCommand StillMove(uint8_t light) {
    UserCommand cmd{};
    cmd.msec = kStepMs;
    cmd.light_level = light;
    return cmd;
}

int16_t MoveAngle(const TestClient& c, int axis, float degrees) {
    const int wanted = static_cast<int>(std::lround(degrees * 65536.0f / 360.0f));
    // A full turn is 65536, so 90 degrees is 16384; with an offset of 4096 the move carries 12288.
    // The cast wraps larger angles into 16 bits.
    return static_cast<int16_t>(wanted - c.LastFrame().ps.move.angle_offsets[axis]);
}

void FaceToward(const TestClient& c, float x, float y, UserCommand& cmd) {
    const Vector3 o = PlayerOrigin(c);
    cmd.angles[0] = MoveAngle(c, 0, 0.0f);
    cmd.angles[1] = MoveAngle(c, 1, std::atan2(y - o[1], x - o[0]) * kDegreesPerRadian);
}

void AimAt(const TestClient& c, const Vector3& target, UserCommand& cmd) {
    const Vector3 o = PlayerOrigin(c);
    const float dx = target[0] - o[0];
    const float dy = target[1] - o[1];
    const float dz = target[2] - (o[2] + c.LastFrame().ps.view_offset[2]);
    // Looking up is a negative pitch, hence the sign.
    cmd.angles[0] = MoveAngle(c, 0, -std::atan2(dz, std::hypot(dx, dy)) * kDegreesPerRadian);
    cmd.angles[1] = MoveAngle(c, 1, std::atan2(dy, dx) * kDegreesPerRadian);
}

float HeadToward(const TestClient& c, float x, float y, const WalkPace& pace, UserCommand& cmd) {
    const Vector3 o = PlayerOrigin(c);
    const float distance = std::hypot(x - o[0], y - o[1]);
    FaceToward(c, x, y, cmd);
    // At kWalkPace, 50 units left give 100, 10 units are raised to 40 and 150 are capped at 200.
    cmd.forward_move = static_cast<int16_t>(std::clamp(distance * pace.per_unit, pace.slowest, pace.fastest));
    return distance;
}

void KeepPace(TestClient& c) {
    GameWait frame(kServerFrameMs, c.LastFrame().number);
    while (c.MovesSinceFrame() >= 2 && !frame.Over(c.LastFrame().number)) c.Pump(kStepMs);
}

bool StepToward(TestClient& c, float x, float y, const Walk& walk) {
    if (walk.each_step) walk.each_step();
    UserCommand cmd = walk.start;
    const bool there = HeadToward(c, x, y, walk.pace, cmd) < walk.near;
    c.SendMove(there ? walk.start : cmd);
    c.Pump(kStepMs);
    KeepPace(c);
    return !there;
}

bool StepOrSidestep(TestClient& c, float x, float y, float radius, int16_t side, const UserCommand& still) {
    UserCommand cmd = still;
    if (HeadToward(c, x, y, kWalkPace, cmd) < radius) {
        c.SendMove(still);
        c.Pump(kStepMs);
        return false;
    }
    if (side) {
        // The view still faces the spot, so the side move runs across the line to it.
        cmd.forward_move = 0;
        cmd.side_move = side;
    }
    c.SendMove(cmd);
    c.Pump(kStepMs);
    KeepPace(c);
    return true;
}

bool WalkTo(TestClient& c, float x, float y, const Walk& walk) {
    // Counts 50 ms per step, so 60000 allows 1200 steps; time spent waiting in KeepPace is not
    // included.
    for (int t = 0; t < walk.timeout_ms; t += kStepMs) {
        if (!StepToward(c, x, y, walk)) return true;
    }
    return false;
}
