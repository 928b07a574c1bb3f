// The chase camera: choosing the chased player and placing the chasing
// spectator's view behind him after each of his commands.
#include "game/player/player_chase.h"

#include <algorithm>

#include "game/base/game.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "shared/shared.h"
#include "shared/trace_masks.h"

namespace {

constexpr float MAX_PITCH = 56.0f;
constexpr float BACK = 64.0f;
constexpr float UP = 24.0f;
constexpr float LOWEST_ABOVE_FEET = 20.0f;
constexpr float AIRBORNE_RISE = 16.0f;
constexpr float ROLL_RAISE = 35.0f;
constexpr Vector3 CAMERA_MINS = {-10.0f, -10.0f, -10.0f};
constexpr Vector3 CAMERA_MAXS = {10.0f, 10.0f, 10.0f};

// A player in the game: in use, with a client, and solid (not a spectator).
bool IsChaseTarget(const Edict* e) {
    return e->in_use && e->client && e->solid != SOLID_NOT;
}

// Steps through the client slots from the current target (slot 1 when none)
// by `step` (+1 or -1), wrapping within 1..maxclients.
void ChaseStep(Edict* ent, int step) {
    GameClient* client = ent->client;
    const int maxclients = game.maxclients;
    if (!client || maxclients < 1) {
        return;
    }
    int i = client->chase_target ? G_EntityNumber(client->chase_target) : 1;
    if (i < 1 || i > maxclients) {
        i = 1;
    }
    Edict* start = &g_edicts[i];
    Edict* found = start;
    do {
        i += step;
        if (i > maxclients) {
            i = 1;
        } else if (i < 1) {
            i = maxclients;
        }
        found = &g_edicts[i];
    } while (found != start && !IsChaseTarget(found));

    // Back at the start: chasing goes on only when that is still a player in
    // the game (an empty slot or a spectator is nobody to chase).
    if (found == ent || !IsChaseTarget(found)) {
        client->chase_target = nullptr;
        return;
    }
    client->chase_target = found;
    Hud_ShowScoreboard(ent);
}

}  // namespace

void Player_ChaseNext(Edict* ent) {
    ChaseStep(ent, 1);
}

void Player_ChasePrev(Edict* ent) {
    ChaseStep(ent, -1);
}

void Player_UpdateChaseView(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    Edict* target = client->chase_target;
    if (!target || !target->in_use || !target->client) {
        client->chase_target = nullptr;
        return;
    }
    const Vector3& aim = target->client->aim_angles;

    Vector3 eye = target->s.origin;
    eye[2] += static_cast<float>(target->view_height);
    // Looking down steeply must not put the camera under the target.
    Vector3 angles = aim;
    angles[PITCH] = std::min(angles[PITCH], MAX_PITCH);
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(angles, &forward, &right, &up);
    Vec_Normalize(forward);

    Vector3 goal;
    Vec_MultiplyAdd(eye, -BACK, forward, goal);
    Vec_MultiplyAdd(goal, UP, up, goal);
    goal[2] = std::max(goal[2], target->s.origin[2] + LOWEST_ABOVE_FEET);
    if (!target->groundentity) {
        goal[2] += AIRBORNE_RISE;
    }
    const TraceResult tr = g_engine.trace_box(eye, &CAMERA_MINS, &CAMERA_MAXS, goal, target, MASK_WORLD);

    PlayerMoveState& move = client->ps.move;
    move.move_type = PMT_FROZEN;
    ent->s.origin = tr.end;
    // The spectator's own mouse must not turn the view.
    for (int i = 0; i < 3; ++i) {
        move.angle_offsets[i] = Player_AngleToShort(aim[i] - client->resp.cmd_angles[i]);
    }
    client->ps.view_angles = aim;
    client->aim_angles = aim;
    client->aim_angles[ROLL] += ROLL_RAISE;
    ent->view_height = 0;
    move.move_flags |= MOVE_NOT_PREDICTED;
    g_engine.link_entity(ent);
}

void Player_UpdateChasers(Edict* target) {
    for (int i = 1; i <= game.maxclients; ++i) {
        Edict* other = &g_edicts[i];
        if (other->in_use && other->client && other->client->chase_target == target) {
            Player_UpdateChaseView(other);
        }
    }
}
