// What the props levels' program tests share: the props level's names, the
// way to the pushable room and the test player's arrival there.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "shared/config_strings.h"
#include "support/movement.h"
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

inline const std::string& ModelName(const TestClient& c, int index) { return c.ConfigString(CONFIG_MODELS + index); }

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
