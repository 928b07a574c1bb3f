// Cut-scene cameras: still and path cameras put the first player's view on
// themselves; the end gives the view and the weapon back.
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/base/game.h"
#include "game/items/items.h"
#include "game/player/player_intermission.h"
#include "game/player/player_local.h"
#include "game/services/weapon_services.h"
#include "shared/player_state.h"
#include "shared/shared.h"
#include "shared/render_flags.h"

namespace {

constexpr float CAMERA_STEP = 0.1f;
constexpr int MAX_CAMERA_FOV = 160;

// Cut scenes serve client slot 1 alone. Null when nobody is in it, which the callers must allow
// for.
Edict* FirstPlayer() {
    Edict* ent = &g_edicts[1];
    return ent->in_use && ent->client ? ent : nullptr;
}

// Besides hiding the weapon and the screen tint, this drops damage gathered but not yet shown, so
// a hit taken just before the cut does not disturb the camera's view.
void ClearViewFeedback(GameClient* client) {
    client->ps.weapon_model = 0;
    client->ps.blend[3] = 0.0f;
    client->ps.render_flags &= ~VRF_UNDERWATER;
    client->damage_armour = 0;
    client->damage_blood = 0;
    client->damage_fire = 0;
    client->damage_knockback = 0;
    client->damage_from = Vector3{};
}

// The movement state keeps its position in eighths of a unit, so 10.5 is stored as 84. It must be
// set along with the view, or the client would go on from the old place.
void SetMoveOrigin(GameClient* client, const Vector3& origin) {
    for (int i = 0; i < 3; ++i) {
        client->ps.move.origin[i] = Player_ToEighths(origin[i]);
    }
}

// The start is saved before the turn, so path_angles holds the angles without the cameraangle
// offset.
void SaveStartAndTurn(Edict* camera) {
    camera->path_angles = camera->s.angles;
    camera->path_origin = camera->s.origin;
    for (int i = 0; i < 3; ++i) {
        if (camera->cameraangle[i] != 0.0f) {
            camera->s.angles[i] += camera->cameraangle[i];
        }
    }
}

// This must run before ViewFirstPlayer, because Player_AttachToCamera takes the view from these
// level fields and not from the camera entity.
void PublishView(Edict* camera) {
    Camera_AimAtTarget(camera);
    level.camera_angles = camera->s.angles;
    level.camera_origin = camera->s.origin;
}

// The camera's deadticks field carries its field of view in degrees.
void ViewFirstPlayer(Edict* camera) {
    if (Edict* player = FirstPlayer()) {
        Player_ViewFromCamera(player, camera->deadticks);
    }
}

// The modifications are bits and can be set together, but each one matters just for the weapons it
// is compared with. A weapon without a special model falls through to its normal view model. The
// weapon must not be null; a missing pickup name is treated as empty.
const char* CameraEndGun(const GameClient* client, const ItemDef* weapon) {
    const char* name = weapon->pickup_name ? weapon->pickup_name : "";
    const int mods = client->pers.pistol_mods;
    if (mods & PISTOL_MOD_MAGNUM) {
        if (std::strcmp(name, "SPistol") == 0) {
            return "models/weapons/silencer_mdx/magnum.mdx";
        }
        if (std::strcmp(name, "Pistol") == 0) {
            return "models/weapons/v_colt/magnum.mdx";
        }
    }
    if ((mods & PISTOL_MOD_COOLING) && std::strcmp(name, "Heavy machinegun") == 0) {
        return "models/weapons/v_hmgcool/hmgcool.mdx";
    }
    return weapon->view_model;
}

void RebuildViewWeapon(GameClient* client) {
    Weapon_SetViewParts(client, CameraEndGun(client, client->pers.weapon), VIEW_PARTS_CAMERA_END);
}

}  // namespace

// Overwrites the camera's angles with the direction to its target. With no usable target the
// angles stay as the camera's own turning left them.
void Camera_AimAtTarget(Edict* camera) {
    Edict* target = camera->target2_ent;
    if (!target || !target->in_use) {
        return;   // a freed target is not aimed at
    }
    Vector3 dir{target->s.origin[0] - camera->s.origin[0], target->s.origin[1] - camera->s.origin[1],
                target->s.origin[2] - camera->s.origin[2]};
    if (Vec_Normalize(dir) == 0.0f) {
        return;   // on the target: no direction to look along
    }
    Vec_ToAngles(dir, camera->s.angles);
}

void Player_ViewFromCamera(Edict* player, int fov) {
    // Below 1 the player keeps the own field of view; the view is at most 160.
    if (fov >= 1) {
        player->client->ps.fov = static_cast<float>(fov > MAX_CAMERA_FOV ? MAX_CAMERA_FOV : fov);
    }
    Player_AttachToCamera(player);
}

// Moves the player's entity as well as the movement state and takes over the camera's angles.
// Player_FreezeAtCamera, by contrast, leaves the entity's origin and the view angles alone.
void Player_AttachToCamera(Edict* player) {
    GameClient* client = player->client;
    if (!client) {
        return;
    }
    player->s.origin = level.camera_origin;
    SetMoveOrigin(client, level.camera_origin);
    client->ps.view_angles = level.camera_angles;
    client->ps.move.move_type = PMT_FROZEN;
    ClearViewFeedback(client);
}

void Player_FreezeAtCamera(Edict* player) {
    GameClient* client = player->client;
    if (!client) {
        return;
    }
    SetMoveOrigin(client, level.camera_origin);
    client->ps.move.move_type = PMT_FROZEN;
    ClearViewFeedback(client);
}

void Player_CameraBegin(Edict* camera) {
    level.notice_active = 1;
    level.camera_active = level.time + CAMERA_STEP;
    SaveStartAndTurn(camera);
    PublishView(camera);
    if (Edict* player = FirstPlayer()) {
        // The player's place and facing must be saved before ViewFirstPlayer moves him to the
        // camera; Player_CameraEnd puts him back from these two vectors.
        level.camera_vectors[0] = player->s.origin;
        level.camera_vectors[1] = player->s.angles;
    }
    ViewFirstPlayer(camera);
}

void Player_CameraBeginPath(Edict* camera) {
    level.notice_active = 1;
    SaveStartAndTurn(camera);
    level.camera_active = level.time + CAMERA_STEP;
    // The end time of the path is kept in whole seconds: starting at 12.7 with a reactdelay of 10
    // gives 22, not 22.7. Player_CameraMove measures the closing fade against it.
    camera->alphalevel = static_cast<int32_t>(level.time + camera->reactdelay);
    PublishView(camera);
    ViewFirstPlayer(camera);
}

// One 0.1 s step: adjust the speed, turn, move along the world axes and then along the camera's
// own, publish the view and start the fade when due. The camera's speed is a factor on all motion,
// not a distance per second.
void Player_CameraMove(Edict* camera) {
    const float since = level.time - camera->timestamp;
    // With accel 0 the speed stays constant. With delay 2 and reactdelay 5 the camera speeds up
    // after second 2 and slows down after second 7. An accel of 0.5 adds 0.05 a step, so going
    // from rest to the full factor 1 takes about two seconds.
    if (camera->accel != 0.0f && since > camera->delay) {
        if (since > camera->delay + camera->reactdelay) {
            if (camera->speed > 0.0f) {
                camera->speed = std::fmax(camera->speed - camera->decel * CAMERA_STEP, 0.0f);
            }
        } else if (camera->speed < 1.0f) {
            camera->speed = std::fmin(camera->speed + camera->accel * CAMERA_STEP, 1.0f);
        }
    }
    level.notice_active = 0;
    // The time reaches just one step ahead, so it has to be renewed on every move for the camera
    // to stay active.
    level.camera_active = level.time + CAMERA_STEP;

    const float step = CAMERA_STEP * camera->speed;
    const Vector3& rotate = camera->_color;   // the "rotate" key
    for (int i = 0; i < 3; ++i) {
        if (rotate[i] != 0.0f) {
            camera->s.angles[i] += rotate[i] * step;
        }
    }
    for (int i = 0; i < 3; ++i) {
        camera->s.origin[i] += camera->cameravel[i] * step;
    }
    Vector3 axes[3];
    // The axes are taken after the turn, so relative motion follows the new heading. A forward
    // speed of 50 moves the camera 5 units a step at factor 1 and 2.5 at factor 0.5.
    Ang_ToVectors(camera->s.angles, &axes[0], &axes[1], &axes[2]);
    for (int axis = 0; axis < 3; ++axis) {
        const float speed = camera->cameravelrel[axis];
        if (speed != 0.0f) {
            for (int i = 0; i < 3; ++i) {
                camera->s.origin[i] += axes[axis][i] * speed * step;
            }
        }
    }
    // If the camera has a target, its angles are replaced here by the aim from the new position,
    // so the rotation above affects just the relative motion of this step.
    PublishView(camera);

    // With an end time of 22 and a duration of 3 the fade begins once the level time passes 19.
    // Setting duration to 0 afterwards is what keeps it from starting again, so it must follow the
    // two lines that read it.
    if (camera->duration != 0.0f && static_cast<float>(camera->alphalevel) - level.time < camera->duration) {
        // The fade at the end of the path starts once: floats at 31900 (end
        // time) and 31904 (length), the int at 31908 its flag.
        level.fade[1] = camera->duration;
        level.fade_out = 1;
        level.fade[0] = level.time + camera->duration;
        camera->duration = 0.0f;
    }
    ViewFirstPlayer(camera);
}

// The level's camera state is ended even when no player is there to restore. Entity origin,
// movement origin and view angles then all go back to the saved place together.
void Player_CameraEnd() {
    level.camera_active = 0.0f;
    level.notice_active = 1;
    level.notice_countdown = 5;
    Edict* player = FirstPlayer();
    if (!player) {
        return;
    }
    GameClient* client = player->client;
    client->ps.fov = 90.0f;
    player->s.origin = level.camera_vectors[0];
    player->s.angles = level.camera_vectors[1];
    SetMoveOrigin(client, player->s.origin);
    client->ps.view_angles = level.camera_vectors[1];
    // The camera had cleared the weapon model, so it is built again here. CameraEndGun reads
    // through the weapon pointer, hence the test.
    if (client->pers.weapon) {
        RebuildViewWeapon(client);
    }
}
