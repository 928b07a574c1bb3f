// Entity physics by movement type. Phys_RunEntity is the one entry the game
// frame calls for every entity that is not a player. The movement types
// none and noclip move here; pushers, steppers and tossed things come with
// the physics code and for now only run their thinks.
#pragma once

#include "game/framework/records.h"

void Phys_RunEntity(Edict* ent);
// Runs `think` when due; 1 when nothing ran, 0 when think ran.
int Phys_RunThink(Edict* ent);
void Phys_None(Edict* ent);
void Phys_Noclip(Edict* ent);

// Slack so that a think due "now" is not missed by rounding of the time.
constexpr float THINK_TIME_SLACK = 0.001f;
constexpr float FRAME_TIME = 0.1f;
