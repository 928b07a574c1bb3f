// What the framework calls of the player code: the client entries of the
// entry table, the per-frame player steps, the corpse queue and the spots.
// Until the player code is built these keep the least behaviour: a client
// is accepted and gets an entity that nothing moves, the frame steps do
// nothing, and the spot classnames spawn as markers.
#pragma once

#include "engine/foundation/msg.h"
#include "game/framework/records.h"

int Player_Connect(Edict* ent, char* userinfo);
void Player_Begin(Edict* ent);
void Player_UserinfoChanged(Edict* ent, char* userinfo);
void Player_Disconnect(Edict* ent);
void Player_Command(Edict* ent);
void Player_Think(Edict* ent, UserCommand* cmd);

void Player_SaveClientData();
void Player_BeginServerFrame(Edict* ent);
void Player_EndServerFrame(Edict* ent);
// Corpse queue: the 8 entities after the players.
void Player_InitBodyQueue();
// Frees the recorded light-paint entries.
void Player_ClearLightPaint();

void Player_SpawnSpotStandIn(Edict* ent);
