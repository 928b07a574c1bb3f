// What the framework calls of the player code: the client entries of the
// entry table, the per-frame player steps, the corpse queue, the spots and
// the player's callbacks.
#pragma once

#include "shared/user_command.h"
#include "game/base/records.h"
#include "game/base/noise_kinds.h"

// Client entries (GameExports).
int Player_Connect(Edict* ent, char* userinfo);
void Player_Begin(Edict* ent);
void Player_UserinfoChanged(Edict* ent, char* userinfo);
void Player_Disconnect(Edict* ent);
void Player_Command(Edict* ent);
void Player_Think(Edict* ent, UserCommand* cmd);

// Entering the level, and the parts of the client record that outlive it.
void Player_BeginDeathmatch(Edict* ent);
void Player_PutInServer(Edict* ent);
void Player_InitPersistent(GameClient* client);
void Player_InitRespawnData(GameClient* client);
void Player_SaveClientData();
void Player_RestoreClientData(Edict* ent);

// The game frame: before physics and after everything else.
void Player_BeginServerFrame(Edict* ent);
void Player_EndServerFrame(Edict* ent);

// Spawn points, death and the corpse queue.
void Player_SelectSpawnPoint(Edict* ent, Vector3& origin, Vector3& angles);
void Player_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                int object);
void Player_Obituary(Edict* self, Edict* inflictor, Edict* attacker);
// The corpse queue: the 8 entities after the players (called by worldspawn).
void Player_InitBodyQueue();
void Player_CopyToBodyQueue(Edict* ent);
void Player_Respawn(Edict* ent);

// The selected item is checked after an item use or drop (a chasing
// spectator moves on when it runs out); the level's no-weapons rule is
// applied to the weapon in hand at begin and on rule changes.
void Player_CheckSelectedItem(Edict* ent);
void Player_ApplyHolster(Edict* ent);

// Frees the recorded light-paint entries.
void Player_ClearLightPaint();
// Frees every vehicle slot: a new level (or a level read from a file) holds
// none of the old drivers or wheels.
void Vehicle_ClearPool();

// Records a noise the characters hear at the player (NOISE_JUMP, NOISE_GUNSHOT, NOISE_IMPACT).
void Player_MakeNoise(Edict* player, const Vector3& point, int kind);
// True when a and b play on the same team (teamplay, or skin teams).
bool Player_AreTeammates(const Edict* a, const Edict* b);

// The talk display a talk key showed (the HUD's talk hint); the last one
// stays with the player until the next talk key, for the story scripts.
enum TALK_DISPLAY : int {
    TALK_NONE = 0,
    TALK_FRIENDLY = 1,      // "key1" spoke to a character
    TALK_INSULT = 3,        // "key3" insulted one
    TALK_REFUSE = 7,        // an answer of no
    TALK_AGREE = 8,         // an answer of yes
    TALK_KEY = 9,           // a talk key found someone to talk to
};
// The last talk key's display of a player; TALK_NONE for anything else.
int Player_LastTalkKey(const Edict* player);

// The cut-scene views of the first player (the camera entities drive them):
// the first shot, a later shot, every tick of a shot, and the end.
void Player_CameraBegin(Edict* camera);
void Player_CameraBeginPath(Edict* camera);
void Player_CameraMove(Edict* camera);
void Player_CameraEnd();
// The level exit: ends the level at the target (its map, or this one again).
void Player_BeginIntermission(Edict* target);
