// The least behaviour of the routine cast_pending.h declares (weak: the
// conversation code defines it for real).
#include "game/characters/cast_pending.h"

__attribute__((weak)) void AI_TalkThink(Edict* /*self*/, int /*gender*/) {}
