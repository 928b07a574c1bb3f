// What the props levels' program tests share: a test player's place, moves
// and aim, the props level's names, and the way to the pushable room.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "shared/config_strings.h"
#include "support/test_client.h"

namespace props_play {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;
constexpr int kAttackButton = 1;
// The pushable room of content/maps/props1.map: the way there from the player
// start, round the roof vent and through the doorways.
constexpr float kWayEast[][2] = {{-30, 30}, {-30, 170}, {300, 256}, {440, 256}};

inline std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

inline UserCommand Still() { return UserCommand{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0}; }

inline Vector3 PlayerOrigin(const TestClient& c) {
    const auto& o = c.LastFrame().ps.move.origin;
    return {o[0] * 0.125f, o[1] * 0.125f, o[2] * 0.125f};
}

inline const std::string& ModelName(const TestClient& c, int index) { return c.ConfigString(CONFIG_MODELS + index); }

// The angles a move carries to look from the player's eye at (x, y, z).
inline void Aim(const TestClient& c, float x, float y, float z, UserCommand& cmd) {
    const Vector3 o = PlayerOrigin(c);
    const float dx = x - o[0], dy = y - o[1], dz = z - (o[2] + c.LastFrame().ps.view_offset[2]);
    const float yaw = std::atan2(dy, dx) * 180.0f / 3.14159265f;
    const float pitch = -std::atan2(dz, std::hypot(dx, dy)) * 180.0f / 3.14159265f;
    cmd.angles[0] = static_cast<int16_t>(static_cast<int>(pitch * 65536.0f / 360.0f) -
                                         c.LastFrame().ps.move.angle_offsets[0]);
    cmd.angles[1] = static_cast<int16_t>(static_cast<int>(yaw * 65536.0f / 360.0f) -
                                         c.LastFrame().ps.move.angle_offsets[1]);
}

// A move towards (x, y) at eye height, slower as it comes near.
inline void StepTowards(const TestClient& c, float x, float y, UserCommand& cmd) {
    Aim(c, x, y, PlayerOrigin(c)[2] + c.LastFrame().ps.view_offset[2], cmd);
    const Vector3 o = PlayerOrigin(c);
    cmd.forward_move = static_cast<int16_t>(std::clamp(std::hypot(x - o[0], y - o[1]) * 2.0f, 40.0f, 200.0f));
}

// The player stands within 16 units of (x, y).
inline bool Reached(const TestClient& c, float x, float y) {
    const Vector3 o = PlayerOrigin(c);
    return std::hypot(x - o[0], y - o[1]) < 16.0f;
}

// The segmented prop nearest to (x, y) within 40 units, or null.
inline const EntityState* PropAt(const TestClient& c, float x, float y) {
    const EntityState* nearest = nullptr;
    float best = 40;
    for (const EntityState& e : c.LastFrame().entities) {
        const float d = std::hypot(e.origin[0] - x, e.origin[1] - y);
        if (e.part_count > 0 && d < best) {
            nearest = &e;
            best = d;
        }
    }
    return nearest;
}

}  // namespace props_play
