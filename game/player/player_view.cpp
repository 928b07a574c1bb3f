// The end of a player's game frame: what the client is sent of the body.
//
// This is the least of the per-frame view: the movement state and the view
// angles and eye height, the body's facing, and the status values the
// scoreboards and status replies read. Roll and bob, damage and falling
// feedback, screen blends, footstep events and the animation come with the
// full view code.
#include <algorithm>
#include <cmath>

#include "game/framework/game.h"
#include "game/player/player_local.h"
#include "game/player/player_services.h"

namespace {

constexpr float INTERMISSION_FOV = 90.0f;
constexpr float VIEW_OFFSET_LOW = -22.0f;
constexpr float VIEW_OFFSET_HIGH = 50.0f;
constexpr int STAT_HEALTH = 1;
constexpr int STAT_LAYOUTS = 13;
constexpr int LAYOUT_SHOWN = 1;

int16_t StatValue(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

void SetStats(Edict* ent, GameClient* client) {
    client->ps.stats[STAT_HEALTH] = StatValue(ent->health);
    client->ps.stats[STAT_FRAGS] = StatValue(client->resp.score);
    int layouts = 0;
    if (G_IsDeathmatch() && (ent->health <= 0 || level.intermission_time != 0.0f || client->show_scores)) {
        layouts |= LAYOUT_SHOWN;
    }
    client->ps.stats[STAT_LAYOUTS] = StatValue(layouts);
}

}  // namespace

void Player_EndServerFrame(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        client->ps.move.origin[i] = Player_ToEighths(ent->s.origin[i]);
        client->ps.move.velocity[i] = Player_ToEighths(ent->velocity[i]);
    }

    if (level.intermission_time != 0.0f) {
        client->ps.blend[3] = 0.0f;
        client->ps.fov = INTERMISSION_FOV;
        SetStats(ent, client);
        return;
    }

    // The body faces where the player looks, its pitch a third of the view's
    // in steps of 5 degrees.
    if (ent->dead_state == DEAD_NO) {
        float pitch = client->aim_angles[PITCH];
        if (pitch > 180.0f) {
            pitch -= 360.0f;
        }
        const int third = static_cast<int>(pitch / 3.0f);
        ent->s.angles[PITCH] = static_cast<float>(third - third % 5);
        ent->s.angles[YAW] = client->aim_angles[YAW];
        ent->s.angles[ROLL] = 0.0f;
        client->ps.view_offset = {0.0f, 0.0f,
                                  std::clamp(static_cast<float>(ent->view_height), VIEW_OFFSET_LOW, VIEW_OFFSET_HIGH)};
    } else {
        client->ps.view_angles = {-15.0f, client->killer_yaw, 40.0f};
        client->ps.view_offset = {0.0f, 0.0f,
                                  std::clamp(static_cast<float>(ent->view_height), VIEW_OFFSET_LOW, VIEW_OFFSET_HIGH)};
    }
    SetStats(ent, client);
}

void Player_ClearLightPaint() {}
