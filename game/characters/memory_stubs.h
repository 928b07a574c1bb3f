// Routines of the AI frame routines that enemies and cover call;
// memory_stubs.cpp gives each a weak least form that the owners'
// definitions replace.
#pragma once

#include "game/base/records.h"

// The generic end of walk, step and attack moves.
void AI_EndMove(Edict* ent);
// move_run when standing, else the crouched walk.
void AI_StartMoveByHeight(Edict* ent);
