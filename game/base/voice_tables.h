// The voice tables: every line the players and the characters say, by
// situation, with the sizes the speaking code passes. Tables are written
// while the game runs (each line keeps when it was last said), so they are
// not const.
//
// A line's kind is the speaker's mood the listener's HUD shows:
// 1 pleased, 2 annoyed, 3 angry, 4 asking.
//
// Every table is listed in a registry (Voice_Tables): saved games store a
// character's last line as table and line numbers, and the gendered tables
// of the radio-city episode are found through it.
#pragma once

#include <span>

#include "game/base/voice_line.h"

enum VOICE_MOOD : int {
    VOICE_MOOD_NONE = 0,
    VOICE_MOOD_PLEASED = 1,
    VOICE_MOOD_ANNOYED = 2,
    VOICE_MOOD_ANGRY = 3,
    VOICE_MOOD_ASKING = 4,
};

// --- the player -------------------------------------------------------------
// The player to characters. Line 4 of the greeting is never said to a woman.
extern VoiceLine VOICE_PLAYER_GREETING[5];
constexpr int VOICE_PLAYER_GREETING_NOT_TO_WOMEN = 4;
// Rudeness levels 1 to 3: the player's and the men's insults alike.
extern VoiceLine VOICE_PLAYER_INSULT_MILD[11];
extern VoiceLine VOICE_PLAYER_INSULT_HARD[17];
extern VoiceLine VOICE_PLAYER_INSULT_WORST[2];
inline VoiceLine (&VOICE_MALE_INSULT_1)[11] = VOICE_PLAYER_INSULT_MILD;
inline VoiceLine (&VOICE_MALE_INSULT_2)[17] = VOICE_PLAYER_INSULT_HARD;
inline VoiceLine (&VOICE_MALE_INSULT_3)[2] = VOICE_PLAYER_INSULT_WORST;
extern VoiceLine VOICE_PLAYER_MOVE_OUT[5];
extern VoiceLine VOICE_PLAYER_HOLD[5];
extern VoiceLine VOICE_PLAYER_FOLLOW[5];

// A follower told to attack what the player points at.
extern VoiceLine VOICE_FOLLOWER_ATTACK[5];

// The hire dialogue, by the character's gender. The price table holds one
// pair of lines per 25 of the price (the last pair for every higher price).
constexpr int VOICE_PRICE_PAIRS = 8;
constexpr int VOICE_MALE_AGREE_COUNT = 11;        // lines 8 to 10 greet a new boss
constexpr int VOICE_MALE_NEW_HIRE_FIRST = 8;
constexpr int VOICE_FEMALE_AGREE_COUNT = 5;
struct HireVoices {
    VoiceLine* price;          // VOICE_PRICE_PAIRS * 2 lines
    VoiceLine* agree;          // agree_count lines
    int agree_count;
    VoiceLine* decline;        // 3 lines
    VoiceLine* no_money;       // 2 lines
    VoiceLine* withdraw;       // 2 lines
    VoiceLine* refuse;         // 2 lines
};
extern const HireVoices VOICE_HIRE_MALE;
extern const HireVoices VOICE_HIRE_FEMALE;
// A woman's answer on being hired.
extern VoiceLine VOICE_FEMALE_NEW_HIRE[3];
constexpr int VOICE_DECLINE_COUNT = 3;
constexpr int VOICE_NO_MONEY_COUNT = 2;
constexpr int VOICE_WITHDRAW_COUNT = 2;
constexpr int VOICE_REFUSE_COUNT = 2;

// Deathmatch taunts by the speaker's gender.
extern VoiceLine VOICE_TAUNT_FEMALE_INSULT[4];
extern VoiceLine VOICE_TAUNT_MALE_SHORT[2];
extern VoiceLine VOICE_TAUNT_FEMALE_SHORT[3];
extern VoiceLine VOICE_TAUNT_FEMALE_HOLD[5];
extern VoiceLine VOICE_TAUNT_FEMALE_FOLLOW[7];
extern VoiceLine VOICE_TAUNT_MALE_TO_FEMALE[3];
extern VoiceLine VOICE_TAUNT_MALE_GREETING[10];
extern VoiceLine VOICE_TAUNT_FEMALE_GREETING[16];
// A man's insult, hold and follow taunts are the player's own lines:
// VOICE_PLAYER_INSULT_HARD (17), VOICE_PLAYER_HOLD (5), VOICE_PLAYER_FOLLOW (5).

// --- characters talking -----------------------------------------------------
// A neutral character greets a player.
extern VoiceLine VOICE_MALE_GREETING[16];
extern VoiceLine VOICE_FEMALE_GREETING[16];
// A neutral man already talking with the player.
extern VoiceLine VOICE_MALE_SHORT_REPLY[2];
// A woman's answers to rudeness levels 1 to 3 (the men's are the player's
// insult tables above).
extern VoiceLine VOICE_FEMALE_INSULT_1[5];
extern VoiceLine VOICE_FEMALE_INSULT_2[4];
extern VoiceLine VOICE_FEMALE_INSULT_3[3];
// Warnings: put the weapon away (a woman: 4 lines, warnings pick from the
// first 3), drop it (a man), off our street (a man; line 0 the first warning).
extern VoiceLine VOICE_FEMALE_PUT_AWAY[4];
extern VoiceLine VOICE_MALE_DROP_WEAPON[3];
extern VoiceLine VOICE_MALE_TRESPASS[2];
// Characters among themselves.
extern VoiceLine VOICE_FEMALE_CHAT[16];
extern VoiceLine VOICE_MALE_CHAT[20];
// A hurt follower to its leader.
extern VoiceLine VOICE_MALE_WOUNDED[2];

// --- characters fighting ----------------------------------------------------
// Taunts in a fight: line 9 of the men's and line 1 of the women's are the
// fixed taunt at a trespasser.
extern VoiceLine VOICE_MALE_FIGHT[10];
extern VoiceLine VOICE_FEMALE_FIGHT[8];
constexpr int VOICE_MALE_FIXED_TAUNT = 9;
constexpr int VOICE_FEMALE_FIXED_TAUNT = 1;
extern VoiceLine VOICE_HIRED_FIGHT[5];
// Short efforts of a melee swing.
extern VoiceLine VOICE_MALE_GRUNT[5];
extern VoiceLine VOICE_FEMALE_GRUNT[5];
extern VoiceLine VOICE_MALE_DEATH[2];
extern VoiceLine VOICE_FEMALE_DEATH[2];
extern VoiceLine VOICE_MALE_FLAME_DEATH[3];
extern VoiceLine VOICE_FEMALE_FLAME_DEATH[3];
// Complaints when the own side hurts them; pain (the men's lines 10 to 12
// and the women's 6 to 8 when set alight, by health: below 41, below 81,
// else; the women's lines 1 to 4 by health bracket).
extern VoiceLine VOICE_MALE_COMPLAINT[2];
extern VoiceLine VOICE_FEMALE_COMPLAINT[4];
extern VoiceLine VOICE_MALE_PAIN[13];
extern VoiceLine VOICE_FEMALE_PAIN[9];
constexpr int VOICE_MALE_BURN_FIRST = 10;
constexpr int VOICE_FEMALE_BURN_FIRST = 6;
// The seated bum's mutterings (said with count 0: any line).
extern VoiceLine VOICE_BUM[6];

// The bar door man (name index 18): his welcome, cover charge, brush-off
// and let-in lines by number, and the player's yes and no to the charge.
extern VoiceLine VOICE_DOOR_MAN[21];
extern VoiceLine VOICE_PLAYER_PAY_YES[2];
extern VoiceLine VOICE_PLAYER_PAY_NO[2];

// --- the named characters' own lines ----------------------------------------
// Characters with these name indexes speak from their own tables: `own`
// holds their fighting lines first (fight_count), line 10 their turf
// warning and, where there is one, line 11 their drawn-weapon warning;
// `weapon` is a second table of drawn-weapon warnings (null where line 11
// is used or there is none). A null pain or death table: the ordinary one.
struct NamedVoices {
    int name_index;
    VoiceLine* own;
    int own_count;
    int fight_count;
    VoiceLine* weapon;
    int weapon_count;
    VoiceLine* pain;
    int pain_count;
    VoiceLine* death;
    int death_count;
};
constexpr int VOICE_OWN_TURF_WARNING = 10;
constexpr int VOICE_OWN_WEAPON_WARNING = 11;
// The one whose taunts replace the men's fight, grunt and drop-weapon lines
// with lines 19 to 21 of his own table.
constexpr int VOICE_TAUNTER_NAME_INDEX = 57;
constexpr int VOICE_TAUNTER_FIRST = 19;
constexpr int VOICE_TAUNTER_COUNT = 3;
// The named character's tables, or null for an ordinary one.
const NamedVoices* Voice_Named(int name_index);

// --- the registry -----------------------------------------------------------
// One table: its name, lines and count, and the registry numbers of its
// radio-city copies for a male and a female speaker (-1: none; a copy's own
// entry names itself for its gender).
struct VoiceTable {
    const char* name;
    VoiceLine* lines;
    int count;
    int male_copy;
    int female_copy;
};
std::span<const VoiceTable> Voice_Tables();
// The registry holds the common tables first (their numbers never change),
// then the story characters' tables the episodes list (the story tables
// hook, filled from game/episodes/episode_voices.cpp), at most
// VOICE_TABLES_MAX in all.
constexpr int VOICE_COMMON_TABLES = 169;
constexpr int VOICE_TABLES_MAX = 256;
// The registry number and line of `line`; -1 when no table holds it.
int Voice_Locate(const VoiceLine* line, int* index);
