// Stand-ins for names other parts of the character code and the episodes
// provide; this file goes once those are in the tree.
#pragma once

#include "game/base/records.h"
#include "game/base/voice_line.h"

// The episode may speak for the speaker (mode 0 plain, 2 after a warning);
// non-zero when it did.
int EP_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
// The episode's answer to a touched story reset trigger.
void EP_OnAIReset(Edict* trigger, Edict* toucher);
// Level time of the last line said by or to a player.
extern float last_conversation_time;

extern const VoiceLine VOICE_FEMALE_NEUTRAL_GREETING[16];
extern const VoiceLine VOICE_MALE_NEUTRAL_GREETING[16];
extern const VoiceLine VOICE_FEMALE_INSULT_1[5];
extern const VoiceLine VOICE_FEMALE_INSULT_2[4];
extern const VoiceLine VOICE_FEMALE_INSULT_3[3];
extern const VoiceLine VOICE_MALE_NEUTRAL_REPLY[2];
extern const VoiceLine VOICE_FEMALE_PUT_IT_AWAY[4];
extern const VoiceLine VOICE_MALE_GANG_WARNING[1];
extern const VoiceLine VOICE_FEMALE_CHAT[16];
extern const VoiceLine VOICE_MALE_AMBIENT[20];
extern const VoiceLine VOICE_MALE_WOUNDED[2];
// A story character's own table (line 10 is its turf line), or null.
const VoiceLine* Voice_OwnTable(int name_index);
