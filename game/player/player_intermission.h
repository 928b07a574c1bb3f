// The intermission at the end of a level and the cut-scene camera views:
// moving the players to the intermission spot, and putting the first
// player's view on a camera.
#pragma once

#include <cstdint>

#include "game/base/records.h"

void Player_BeginIntermission(Edict* target);
void Player_MoveToIntermission(Edict* ent);

// Cut-scene cameras (called by the camera entities) and the views of the
// first player on them.
void Player_CameraBegin(Edict* camera);
void Player_CameraBeginPath(Edict* camera);
void Player_CameraMove(Edict* camera);
void Player_CameraEnd();
void Camera_AimAtTarget(Edict* camera);
void Player_ViewFromCamera(Edict* player, int fov);
void Player_AttachToCamera(Edict* player);
void Player_FreezeAtCamera(Edict* player);
