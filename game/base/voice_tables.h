// The voice tables of conversations: what the player says to characters
// (greetings, insults, orders), what characters answer when they are hired,
// and the lines players throw at each other in deathmatch.
//
// A line's kind is the speaker's mood the listener's HUD shows:
// 1 pleased, 2 annoyed, 3 angry, 4 asking.
#pragma once

#include "game/base/voice_line.h"

enum VOICE_MOOD : int {
    VOICE_MOOD_NONE = 0,
    VOICE_MOOD_PLEASED = 1,
    VOICE_MOOD_ANNOYED = 2,
    VOICE_MOOD_ANGRY = 3,
    VOICE_MOOD_ASKING = 4,
};

// The player to characters.
extern const VoiceLine VOICE_PLAYER_GREETING[5];
extern const VoiceLine VOICE_PLAYER_INSULT_MILD[11];
extern const VoiceLine VOICE_PLAYER_INSULT_HARD[17];
extern const VoiceLine VOICE_PLAYER_INSULT_WORST[2];
extern const VoiceLine VOICE_PLAYER_MOVE_OUT[5];
extern const VoiceLine VOICE_PLAYER_HOLD[5];
extern const VoiceLine VOICE_PLAYER_FOLLOW[5];

// A follower told to attack what the player points at.
extern const VoiceLine VOICE_FOLLOWER_ATTACK[5];

// The hire dialogue, by the character's gender. The price table holds one
// pair of lines per 25 of the price (the last pair for every higher price).
constexpr int VOICE_PRICE_PAIRS = 8;
constexpr int VOICE_MALE_AGREE_COUNT = 11;        // lines 8 to 10 greet a new boss
constexpr int VOICE_MALE_NEW_HIRE_FIRST = 8;
struct HireVoices {
    const VoiceLine* price;          // VOICE_PRICE_PAIRS * 2 lines
    const VoiceLine* agree;          // agree_count lines
    int agree_count;
    const VoiceLine* decline;        // 3 lines
    const VoiceLine* no_money;       // 2 lines
    const VoiceLine* withdraw;       // 2 lines
    const VoiceLine* refuse;         // 2 lines
};
extern const HireVoices VOICE_HIRE_MALE;
extern const HireVoices VOICE_HIRE_FEMALE;
// A woman's answer on being hired.
extern const VoiceLine VOICE_FEMALE_NEW_HIRE[3];
constexpr int VOICE_DECLINE_COUNT = 3;
constexpr int VOICE_NO_MONEY_COUNT = 2;
constexpr int VOICE_WITHDRAW_COUNT = 2;
constexpr int VOICE_REFUSE_COUNT = 2;

// Deathmatch taunts by the speaker's gender.
extern const VoiceLine VOICE_TAUNT_FEMALE_INSULT[4];
extern const VoiceLine VOICE_TAUNT_MALE_SHORT[2];
extern const VoiceLine VOICE_TAUNT_FEMALE_SHORT[3];
extern const VoiceLine VOICE_TAUNT_FEMALE_HOLD[5];
extern const VoiceLine VOICE_TAUNT_FEMALE_FOLLOW[7];
extern const VoiceLine VOICE_TAUNT_MALE_TO_FEMALE[3];
extern const VoiceLine VOICE_TAUNT_MALE_GREETING[10];
extern const VoiceLine VOICE_TAUNT_FEMALE_GREETING[16];
// A man's insult, hold and follow taunts are the player's own lines:
// VOICE_PLAYER_INSULT_HARD (17), VOICE_PLAYER_HOLD (5), VOICE_PLAYER_FOLLOW (5).
