// Routines the character routines call that belong to the sighting memory,
// cover, conversation and episode code. Declared here with the least
// behaviour (cast_pending.cpp, weak) until those files declare them; the
// strong definitions replace these when they are linked in.
#pragma once

#include "game/base/records.h"

// 1 when the character took or reacted to an enemy.
int AI_ChooseEnemy(Edict* self);
// 1 when the character should attack now.
int AI_DecideAttack(Edict* self);
// The default checkattack: the result of attack, or 0.
int AI_CheckAttack(Edict* self);
// 0 when the leader's follow order forbids engaging the target.
int AI_LeaderAllowsEngage(Edict* self, Edict* target);
// 1 when the character found cover or someone to fall back to.
int AI_SeekCover(Edict* self);
// 1 when a hiding spot from `source` was found.
int AI_TakeCoverFrom(Edict* self, Edict* source, int scared);
// 1 when the character reacted to the first player's gunfire.
int AI_HearPlayerGunfire(Edict* self);
// End function of the evade moves.
void AI_EndEvade(Edict* self);
// Frame think of talk gestures (gender 0 female, 1 male).
void AI_TalkThink(Edict* self, int gender);
// The episode's name lookup and spawn hook of a starting character.
void EP_SetNameIndex(Edict* self);
void EP_OnCharacterSpawn(Edict* self);
// The episode's use of a character; non-zero when it took the use.
int EP_OnCharacterUse(Edict* self, Edict* other, Edict* activator);
// The episode speaks for the speaker; non-zero when it did.
int EP_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
