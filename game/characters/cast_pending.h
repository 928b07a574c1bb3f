// Routines the character routines call that belong to the conversation and
// episode code. Declared here with the least behaviour (cast_pending.cpp,
// weak) until those files declare them; the strong definitions replace these
// when they are linked in.
#pragma once

#include "game/base/records.h"
#include "game/services/memory_services.h"

// Frame think of talk gestures (gender 0 female, 1 male).
void AI_TalkThink(Edict* self, int gender);
// The episode's name lookup and spawn hook of a starting character.
void EP_SetNameIndex(Edict* self);
void EP_OnCharacterSpawn(Edict* self);
// The episode's use of a character; non-zero when it took the use.
int EP_OnCharacterUse(Edict* self, Edict* other, Edict* activator);
// The episode speaks for the speaker; non-zero when it did.
int EP_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
