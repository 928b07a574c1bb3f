// A routine the character types call that belongs to the conversation code.
// Declared here with the least behaviour (cast_pending.cpp, weak) until the
// conversation files declare it; the strong definition replaces this one
// when it is linked in.
#pragma once

#include "game/base/records.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"

// Frame think of talk gestures (gender 0 female, 1 male).
void AI_TalkThink(Edict* self, int gender);
