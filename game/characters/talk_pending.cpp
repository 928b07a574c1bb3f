/*
 * Gives the talk code constant tables of voice lines, one shared time stamp and three functions
 * with fixed answers: the episode declines to speak, a story reset does nothing, and no character
 * has a table of its own. Each row sets a text key and leaves the next two fields null and zero;
 * fields not listed are zeroed too. The header has to come first: a const array at file scope is
 * private to its source unless an earlier extern declaration, as the header holds, makes it
 * visible to others.
 */
#include "game/characters/talk_pending.h"

// Zero tells the caller that the episode did not speak, so by the header's contract the line is
// still the caller's to say. The result is the same for mode 0 and mode 2.
int EP_OnCharacterSpeech(Edict*, Edict*, int) { return 0; }
void EP_OnAIReset(Edict*, Edict*) {}
// Starts at zero, being of static storage. It is a different object from the variable of the same
// name in voice.cpp, which sits in an unnamed namespace; a stamp set through
// Voice_SetLastConversationTime does not show here.
float last_conversation_time;

// The bound is stated here and in the header, and the two must match or the build stops. Too few
// rows would still build, leaving zeroed rows with a null text at the end, so change the bound and
// the rows together.
const VoiceLine VOICE_FEMALE_NEUTRAL_GREETING[16] = {
    {"voice_female_neutral_greeting 0", nullptr, 0},
    {"voice_female_neutral_greeting 1", nullptr, 0},
    {"voice_female_neutral_greeting 2", nullptr, 0},
    {"voice_female_neutral_greeting 3", nullptr, 0},
    {"voice_female_neutral_greeting 4", nullptr, 0},
    {"voice_female_neutral_greeting 5", nullptr, 0},
    {"voice_female_neutral_greeting 6", nullptr, 0},
    {"voice_female_neutral_greeting 7", nullptr, 0},
    {"voice_female_neutral_greeting 8", nullptr, 0},
    {"voice_female_neutral_greeting 9", nullptr, 0},
    {"voice_female_neutral_greeting 10", nullptr, 0},
    {"voice_female_neutral_greeting 11", nullptr, 0},
    {"voice_female_neutral_greeting 12", nullptr, 0},
    {"voice_female_neutral_greeting 13", nullptr, 0},
    {"voice_female_neutral_greeting 14", nullptr, 0},
    {"voice_female_neutral_greeting 15", nullptr, 0},
};
const VoiceLine VOICE_MALE_NEUTRAL_GREETING[16] = {
    {"voice_male_neutral_greeting 0", nullptr, 0},
    {"voice_male_neutral_greeting 1", nullptr, 0},
    {"voice_male_neutral_greeting 2", nullptr, 0},
    {"voice_male_neutral_greeting 3", nullptr, 0},
    {"voice_male_neutral_greeting 4", nullptr, 0},
    {"voice_male_neutral_greeting 5", nullptr, 0},
    {"voice_male_neutral_greeting 6", nullptr, 0},
    {"voice_male_neutral_greeting 7", nullptr, 0},
    {"voice_male_neutral_greeting 8", nullptr, 0},
    {"voice_male_neutral_greeting 9", nullptr, 0},
    {"voice_male_neutral_greeting 10", nullptr, 0},
    {"voice_male_neutral_greeting 11", nullptr, 0},
    {"voice_male_neutral_greeting 12", nullptr, 0},
    {"voice_male_neutral_greeting 13", nullptr, 0},
    {"voice_male_neutral_greeting 14", nullptr, 0},
    {"voice_male_neutral_greeting 15", nullptr, 0},
};
// The rows are const, while voice.cpp takes tables by mutable pointer and stamps last_played in
// the line it says. Code that uses these rows can read them but has to keep its play times
// elsewhere.
const VoiceLine VOICE_FEMALE_INSULT_1[5] = {
    {"voice_female_insult_1 0", nullptr, 0},
    {"voice_female_insult_1 1", nullptr, 0},
    {"voice_female_insult_1 2", nullptr, 0},
    {"voice_female_insult_1 3", nullptr, 0},
    {"voice_female_insult_1 4", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_INSULT_2[4] = {
    {"voice_female_insult_2 0", nullptr, 0},
    {"voice_female_insult_2 1", nullptr, 0},
    {"voice_female_insult_2 2", nullptr, 0},
    {"voice_female_insult_2 3", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_INSULT_3[3] = {
    {"voice_female_insult_3 0", nullptr, 0},
    {"voice_female_insult_3 1", nullptr, 0},
    {"voice_female_insult_3 2", nullptr, 0},
};
const VoiceLine VOICE_MALE_NEUTRAL_REPLY[2] = {
    {"voice_male_neutral_reply 0", nullptr, 0},
    {"voice_male_neutral_reply 1", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_PUT_IT_AWAY[4] = {
    {"voice_female_put_it_away 0", nullptr, 0},
    {"voice_female_put_it_away 1", nullptr, 0},
    {"voice_female_put_it_away 2", nullptr, 0},
    {"voice_female_put_it_away 3", nullptr, 0},
};
// With a single row, index 0 is the only valid one.
const VoiceLine VOICE_MALE_GANG_WARNING[1] = {
    {"voice_male_gang_warning 0", nullptr, 0},
};
const VoiceLine VOICE_FEMALE_CHAT[16] = {
    {"voice_female_chat 0", nullptr, 0},
    {"voice_female_chat 1", nullptr, 0},
    {"voice_female_chat 2", nullptr, 0},
    {"voice_female_chat 3", nullptr, 0},
    {"voice_female_chat 4", nullptr, 0},
    {"voice_female_chat 5", nullptr, 0},
    {"voice_female_chat 6", nullptr, 0},
    {"voice_female_chat 7", nullptr, 0},
    {"voice_female_chat 8", nullptr, 0},
    {"voice_female_chat 9", nullptr, 0},
    {"voice_female_chat 10", nullptr, 0},
    {"voice_female_chat 11", nullptr, 0},
    {"voice_female_chat 12", nullptr, 0},
    {"voice_female_chat 13", nullptr, 0},
    {"voice_female_chat 14", nullptr, 0},
    {"voice_female_chat 15", nullptr, 0},
};
const VoiceLine VOICE_MALE_AMBIENT[20] = {
    {"voice_male_ambient 0", nullptr, 0},
    {"voice_male_ambient 1", nullptr, 0},
    {"voice_male_ambient 2", nullptr, 0},
    {"voice_male_ambient 3", nullptr, 0},
    {"voice_male_ambient 4", nullptr, 0},
    {"voice_male_ambient 5", nullptr, 0},
    {"voice_male_ambient 6", nullptr, 0},
    {"voice_male_ambient 7", nullptr, 0},
    {"voice_male_ambient 8", nullptr, 0},
    {"voice_male_ambient 9", nullptr, 0},
    {"voice_male_ambient 10", nullptr, 0},
    {"voice_male_ambient 11", nullptr, 0},
    {"voice_male_ambient 12", nullptr, 0},
    {"voice_male_ambient 13", nullptr, 0},
    {"voice_male_ambient 14", nullptr, 0},
    {"voice_male_ambient 15", nullptr, 0},
    {"voice_male_ambient 16", nullptr, 0},
    {"voice_male_ambient 17", nullptr, 0},
    {"voice_male_ambient 18", nullptr, 0},
    {"voice_male_ambient 19", nullptr, 0},
};
const VoiceLine VOICE_MALE_WOUNDED[2] = {
    {"voice_male_wounded 0", nullptr, 0},
    {"voice_male_wounded 1", nullptr, 0},
};

// Null for any index, so a caller has to test the result before it reaches for a row such as the
// turf line at 10.
const VoiceLine* Voice_OwnTable(int) { return nullptr; }
