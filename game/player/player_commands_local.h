// Shared by the player's command files: the developer tools, the key rule
// of the activate key and the player list.
#pragma once

#include "game/base/records.h"

// Longest chat text kept.
constexpr int MAX_SAY_TEXT = 150;

// False (with the message) in deathmatch.
bool Player_SinglePlayerOnly(Edict* ent);
// The cheat rule of "give", for commands that only single player allows freely.
bool Player_CheatRuleOutsideSinglePlayer(Edict* ent);
// The "players" list, for the vote's refusals.
void Player_ListPlayers(Edict* ent);
// True when the entity's key rule lets the player use it (plays the locked
// sound otherwise). Takes nothing away.
bool Player_KeyAllows(Edict* player, Edict* e);

// Route debugging and the light-paint file.
void Player_NavDebugDest(Edict* ent);
void Player_NavShowPath(Edict* ent);
// Route debugging switched on by nav_showpath; the frame start's drawing
// of the route to the marker while it is on.
bool Player_RouteDebugOn();
void Player_RouteDebugDraw(Edict* ent);
void Player_NavSave(Edict* ent);
void Player_NavClear(Edict* ent);
void Player_NavRebuild(Edict* ent);
void Player_BurnSave(Edict* ent);

// One light-paint record (collected by the light-paint mode of the think).
constexpr int MAX_LIGHT_PAINT = 65535;
void Player_AddLightPaint(const Vector3& origin);
// The light-paint mode of the think (single player with burn_enabled): while
// attack is held, paints where the view meets a wall.
void Player_LightPaintThink(Edict* ent);
