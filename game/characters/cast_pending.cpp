// The least behaviour of the routines cast_pending.h declares (weak: the
// talk and episode files define them for real).
#include "game/characters/cast_pending.h"

#define BV_WEAK __attribute__((weak))

BV_WEAK void AI_TalkThink(Edict* /*self*/, int /*gender*/) {}

BV_WEAK void EP_SetNameIndex(Edict* self) {
    self->name_index = -1;
}

BV_WEAK void EP_OnCharacterSpawn(Edict* /*self*/) {}

BV_WEAK int EP_OnCharacterUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    return 0;
}

BV_WEAK int EP_OnCharacterSpeech(Edict* /*speaker*/, Edict* /*listener*/, int /*mode*/) {
    return 0;
}
