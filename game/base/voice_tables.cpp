// What the player says, the hire dialogue and the deathmatch taunts.
#include "game/base/voice_content.h"

// Each row gives a table to pick follow-ups from, the spoken text, a second copy of that text, the
// recording, and a count with the row numbers it covers. The numbers here belong to
// VOICE_MALE_GREETING, not to this array: they run up to 15, so that table needs at least 16 rows,
// while this one has 5. The count must match the braces: row 0 has 3 and lists 0, 2 and 5.
// Reordering VOICE_MALE_GREETING silently changes which lines these rows lead to.
VoiceLine VOICE_PLAYER_GREETING[5] = {
    {VOICE_MALE_GREETING, "Hey.", "Hey.", "actors/player/male/greet/01.wav", 3, {0, 2, 5}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_GREETING, "How's it going?", "How's it going?", "actors/player/male/greet/02.wav", 3, {3, 6, 9}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_GREETING, "What's up?", "What's up?", "actors/player/male/greet/03.wav", 3, {1, 4, 10}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_GREETING, "Hey, pal.", "Hey, pal.", "actors/player/male/greet/04.wav", 3, {0, 7, 12}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_GREETING, "What's up, man?", "What's up, man?", "actors/player/male/greet/05.wav", 3, {4, 11, 15}, 0.0f, 0, 1, 0, 0},
};

// This table refers to itself, which is legal because an array's name is already in scope inside
// its own initialiser. Row numbers start at 0 and file numbers at 1, so row 2 is cuss1-3.wav. Row
// 0 leads to rows 2, 4 or 6; row 4 leads to 0, 6 or 8, so an exchange can go 0, 4, 0 and come
// round again. Rows with nullptr and a count of 0 end the chain. Inserting a row in the middle
// means renumbering all three lists.
VoiceLine VOICE_PLAYER_INSULT_MILD[11] = {
    {VOICE_PLAYER_INSULT_MILD, "Get lost.", "Get lost.", "actors/male/profanity/level1/cuss1-1.wav", 3, {2, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/male/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {VOICE_PLAYER_INSULT_MILD, "What are you looking at?", "What are you looking at?", "actors/male/profanity/level1/cuss1-3.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/male/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {VOICE_PLAYER_INSULT_MILD, "You got a problem?", "You got a problem?", "actors/male/profanity/level1/cuss1-5.wav", 3, {0, 6, 8}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move it.", "Move it.", "actors/male/profanity/level1/cuss1-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Out of my way.", "Out of my way.", "actors/male/profanity/level1/cuss1-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/male/profanity/level1/cuss1-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of my face.", "Get out of my face.", "actors/male/profanity/level1/cuss1-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Buzz off.", "Buzz off.", "actors/male/profanity/level1/cuss1-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go away.", "Go away.", "actors/male/profanity/level1/cuss1-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Rows 0 and 9 are the openers, and what they list has no follow-up, so an exchange ends after one
// answer: row 9, "You talking to me?", leads to row 8, 10 or 15. Row 15 is the one line in these
// tables whose two texts differ, the second masking the swear word, so both strings have to be
// edited together. Its recording is cuss2-16.wav, one above the row number.
VoiceLine VOICE_PLAYER_INSULT_HARD[17] = {
    {VOICE_PLAYER_INSULT_HARD, "You looking for trouble?", "You looking for trouble?", "actors/male/profanity/level2/cuss2-1.wav", 3, {3, 5, 12}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {VOICE_PLAYER_INSULT_HARD, "You talking to me?", "You talking to me?", "actors/male/profanity/level2/cuss2-10.wav", 3, {8, 10, 15}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your @*%$#! mouth.", "actors/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// With two rows, the sole valid follow-up to row 0 is row 1, which has none of its own, so the
// exchange stops there. The list holds row numbers, not file numbers: the 1 means the second row,
// cuss3-2.wav. A 2 here would point past the end of the array.
VoiceLine VOICE_PLAYER_INSULT_WORST[2] = {
    {VOICE_PLAYER_INSULT_WORST, "That's it. You're finished.", "That's it. You're finished.", "actors/male/profanity/level3/cuss3-1.wav", 1, {1}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Get lost or get hurt.", "Last warning. Get lost or get hurt.", "actors/male/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Orders carry no follow-up table, so the first field is nullptr, the count is 0 and the braces
// are empty. Those three go together: a count above 0 with a null table would promise answers that
// have nowhere to come from.
VoiceLine VOICE_PLAYER_MOVE_OUT[5] = {
    {nullptr, "Let's move.", "Let's move.", "actors/player/male/moveout/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Go, go, go.", "Go, go, go.", "actors/player/male/moveout/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Move out.", "Move out.", "actors/player/male/moveout/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take them out.", "Take them out.", "actors/player/male/moveout/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Get going.", "Get going.", "actors/player/male/moveout/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The array length is written out, so a sixth row without raising the 5 fails to compile. Deleting
// a row without lowering it does compile, and leaves a last row with no text and no recording. The
// same holds for the other tables here.
VoiceLine VOICE_PLAYER_HOLD[5] = {
    {nullptr, "Stay here.", "Stay here.", "actors/player/male/hold/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hold it right there.", "Hold it right there.", "actors/player/male/hold/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Wait here.", "Wait here.", "actors/player/male/hold/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hold this spot.", "Hold this spot.", "actors/player/male/hold/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't move.", "Don't move.", "actors/player/male/hold/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// These five lines reappear word for word, in the same order, at the start of
// VOICE_TAUNT_FEMALE_FOLLOW, but with different recordings. A change of wording here does not
// carry over to that table.
VoiceLine VOICE_PLAYER_FOLLOW[5] = {
    {nullptr, "Follow me.", "Follow me.", "actors/player/male/follow/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Come on.", "Come on.", "actors/player/male/follow/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay close.", "Stay close.", "actors/player/male/follow/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This way.", "This way.", "actors/player/male/follow/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep up.", "Keep up.", "actors/player/male/follow/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// These are spoken by the hired man, not the player, so the recordings sit under
// actors/male/hired. Several lines speak of the target as "he" or "him", which matters if they are
// ever used against a woman. "Got him." sounds like a finished job, while the others suit the
// moment the order is given.
VoiceLine VOICE_FOLLOWER_ATTACK[5] = {
    {nullptr, "I'm on it.", "I'm on it.", "actors/male/hired/attack/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Consider it done.", "Consider it done.", "actors/male/hired/attack/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "He's mine.", "He's mine.", "actors/male/hired/attack/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Going in.", "Going in.", "actors/male/hired/attack/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got him.", "Got him.", "actors/male/hired/attack/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The number before the last two zeros is 3 in every row, the same value the player's insult
// tables carry, while the greetings and orders have 1. A new insult should copy its neighbours'
// value rather than a row from a friendlier table.
VoiceLine VOICE_TAUNT_FEMALE_INSULT[4] = {
    {nullptr, "Is that all you've got?", "Is that all you've got?", "actors/player/female/taunt/insult/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Pathetic.", "Pathetic.", "actors/player/female/taunt/insult/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You shoot like a child.", "You shoot like a child.", "actors/player/female/taunt/insult/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down this time.", "Stay down this time.", "actors/player/female/taunt/insult/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// "Get lost." is also row 0 of VOICE_PLAYER_INSULT_MILD, but this is a separate recording, has 2
// where that row has 3, and leads to no follow-up. The two rows are not interchangeable.
VoiceLine VOICE_TAUNT_MALE_SHORT[2] = {
    {nullptr, "Loser.", "Loser.", "actors/player/male/taunt/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get lost.", "Get lost.", "actors/player/male/taunt/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// There are three rows here against two in VOICE_TAUNT_MALE_SHORT, so a row number chosen for one
// voice must be limited by that voice's own length. Row 2 exists here but would be past the end of
// the male table.
VoiceLine VOICE_TAUNT_FEMALE_SHORT[3] = {
    {nullptr, "Please.", "Please.", "actors/player/female/taunt/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/player/female/taunt/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Dream on.", "Dream on.", "actors/player/female/taunt/short/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// This matches VOICE_PLAYER_HOLD row for row except row 1, which is "Hold on." here and "Hold it
// right there." there. Both tables have five rows, so the same row number is valid in either,
// though the words may differ.
VoiceLine VOICE_TAUNT_FEMALE_HOLD[5] = {
    {nullptr, "Stay here.", "Stay here.", "actors/player/female/taunt/hold/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hold on.", "Hold on.", "actors/player/female/taunt/hold/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Wait here.", "Wait here.", "actors/player/female/taunt/hold/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hold this spot.", "Hold this spot.", "actors/player/female/taunt/hold/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't move.", "Don't move.", "actors/player/female/taunt/hold/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The first five rows follow VOICE_PLAYER_FOLLOW exactly; rows 5 and 6, "With me." and "Let's
// go.", have no match there. Code that picks from both tables cannot share a single length, since
// a row of 5 or 6 would run off the shorter one.
VoiceLine VOICE_TAUNT_FEMALE_FOLLOW[7] = {
    {nullptr, "Follow me.", "Follow me.", "actors/player/female/taunt/follow/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Come on.", "Come on.", "actors/player/female/taunt/follow/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay close.", "Stay close.", "actors/player/female/taunt/follow/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This way.", "This way.", "actors/player/female/taunt/follow/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep up.", "Keep up.", "actors/player/female/taunt/follow/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "With me.", "With me.", "actors/player/female/taunt/follow/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go.", "Let's go.", "actors/player/female/taunt/follow/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The wording is addressed to a woman, so choosing from this table depends on who is being spoken
// to as well as on who speaks. The recordings have their own folder, toher, apart from the general
// male greetings.
VoiceLine VOICE_TAUNT_MALE_TO_FEMALE[3] = {
    {nullptr, "Hey, gorgeous.", "Hey, gorgeous.", "actors/player/male/taunt/toher/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking good.", "Looking good.", "actors/player/male/taunt/toher/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey there, beautiful.", "Hey there, beautiful.", "actors/player/male/taunt/toher/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The texts of rows 0 to 3 also occur in VOICE_PLAYER_GREETING, but rows 1 and 2 are swapped: row
// 1 is "What's up?" here and "How's it going?" there. A row number therefore cannot be carried
// from one to the other. These rows have no follow-ups either. With 10 rows, this table is also
// too short to stand in for VOICE_MALE_GREETING, whose row numbers reach 15.
VoiceLine VOICE_TAUNT_MALE_GREETING[10] = {
    {nullptr, "Hey.", "Hey.", "actors/player/male/taunt/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What's up?", "What's up?", "actors/player/male/taunt/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "How's it going?", "How's it going?", "actors/player/male/taunt/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, pal.", "Hey, pal.", "actors/player/male/taunt/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yo.", "Yo.", "actors/player/male/taunt/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Good to see you.", "Good to see you.", "actors/player/male/taunt/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Glad you made it.", "Glad you made it.", "actors/player/male/taunt/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice work.", "Nice work.", "actors/player/male/taunt/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch my back.", "Watch my back.", "actors/player/male/taunt/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's do this.", "Let's do this.", "actors/player/male/taunt/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Six rows longer than the male table. Some rows agree, such as 8, "Watch my back.", and 9, "Let's
// do this.", but rows 10 to 15 have no male counterpart. File names here are padded to two digits,
// so row 8 is 09.wav and row 9 is 10.wav, unlike the unpadded names of the insult recordings.
VoiceLine VOICE_TAUNT_FEMALE_GREETING[16] = {
    {nullptr, "Hey.", "Hey.", "actors/player/female/taunt/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hi there.", "Hi there.", "actors/player/female/taunt/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What's up?", "What's up?", "actors/player/female/taunt/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "How are you doing?", "How are you doing?", "actors/player/female/taunt/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/player/female/taunt/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Good to see you.", "Good to see you.", "actors/player/female/taunt/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Glad you're here.", "Glad you're here.", "actors/player/female/taunt/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice shooting.", "Nice shooting.", "actors/player/female/taunt/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch my back.", "Watch my back.", "actors/player/female/taunt/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's do this.", "Let's do this.", "actors/player/female/taunt/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay sharp.", "Stay sharp.", "actors/player/female/taunt/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your head down.", "Keep your head down.", "actors/player/female/taunt/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Ready?", "Ready?", "actors/player/female/taunt/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Together, then.", "Together, then.", "actors/player/female/taunt/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't fall behind.", "Don't fall behind.", "actors/player/female/taunt/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, partner.", "Hey, partner.", "actors/player/female/taunt/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The order carries meaning: rows come in pairs, and each pair names a sum 25 higher than the one
// before. Rows 0 and 1 ask nothing, 2 and 3 ask 25, and so on up to 150 in rows 12 and 13. The
// first row of a pair is thus the price divided by 25, times two: 75 gives 3, hence rows 6 and 7,
// files 07.wav and 08.wav. Rows 14 and 15 name no figure, so they fit a price outside those steps.
// Moving a row makes the speaker quote the wrong sum.
VoiceLine MALE_PRICE[16] = {
    {nullptr, "I'll tag along for nothing, if you want.", "I'll tag along for nothing, if you want.", "actors/male/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No charge. Want me along?", "No charge. Want me along?", "actors/male/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five bucks and I'm with you.", "Twenty-five bucks and I'm with you.", "actors/male/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Pay me twenty-five and I'm yours.", "Pay me twenty-five and I'm yours.", "actors/male/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks gets you a partner.", "Fifty bucks gets you a partner.", "actors/male/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll need fifty up front.", "I'll need fifty up front.", "actors/male/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five and we're in business.", "Seventy-five and we're in business.", "actors/male/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It'll cost you seventy-five.", "It'll cost you seventy-five.", "actors/male/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred bucks. Take it or leave it.", "A hundred bucks. Take it or leave it.", "actors/male/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't work for less than a hundred.", "I don't work for less than a hundred.", "actors/male/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Hundred and a quarter, friend.", "Hundred and a quarter, friend.", "actors/male/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I watch your back.", "One twenty-five and I watch your back.", "actors/male/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. I'm worth it.", "A hundred and fifty. I'm worth it.", "actors/male/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, cash.", "One fifty, cash.", "actors/male/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Good help ain't cheap. Real money, pal.", "Good help ain't cheap. Real money, pal.", "actors/male/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You want the best? You pay the best.", "You want the best? You pay the best.", "actors/male/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// The pairs must follow the same steps as MALE_PRICE, because HireVoices holds no length or layout
// for prices and the two tables are supplied in the same position. For 125, the fifth step
// counting from zero, the rows are 10 and 11 in both. A pair added or removed for one voice has to
// be added or removed for the other.
VoiceLine FEMALE_PRICE[16] = {
    {nullptr, "I'll come along for free, honey.", "I'll come along for free, honey.", "actors/female/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You don't have to pay me. Want company?", "You don't have to pay me. Want company?", "actors/female/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five and I'm all yours.", "Twenty-five and I'm all yours.", "actors/female/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It's twenty-five, sugar.", "It's twenty-five, sugar.", "actors/female/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks, and I bring my own gun.", "Fifty bucks, and I bring my own gun.", "actors/female/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty, up front.", "Fifty, up front.", "actors/female/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five, and that's a bargain.", "Seventy-five, and that's a bargain.", "actors/female/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll do it for seventy-five.", "I'll do it for seventy-five.", "actors/female/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred, and I don't haggle.", "A hundred, and I don't haggle.", "actors/female/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One hundred. Cash.", "One hundred. Cash.", "actors/female/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and twenty-five, darling.", "A hundred and twenty-five, darling.", "actors/female/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I'm yours.", "One twenty-five and I'm yours.", "actors/female/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. Don't look at me like that.", "A hundred and fifty. Don't look at me like that.", "actors/female/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, baby.", "One fifty, baby.", "actors/female/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Quality costs, sweetheart.", "Quality costs, sweetheart.", "actors/female/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You can't afford me. Or can you?", "You can't afford me. Or can you?", "actors/female/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// Unlike the other hire replies, this table differs in length between the voices, 11 rows against
// 5, which is why HireVoices carries a count for it. Adding or removing a row means changing
// VOICE_MALE_AGREE_COUNT as well.
VoiceLine MALE_AGREE[11] = {
    {nullptr, "Sounds good to me.", "Sounds good to me.", "actors/male/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You got yourself a deal.", "You got yourself a deal.", "actors/male/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "All right, I'm in.", "All right, I'm in.", "actors/male/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, why not.", "Yeah, why not.", "actors/male/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal.", "Deal.", "actors/male/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Count me in.", "Count me in.", "actors/male/hire/agree/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, let's do it.", "Okay, let's do it.", "actors/male/hire/agree/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Fair enough.", "Fair enough.", "actors/male/hire/agree/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lead the way, boss.", "Lead the way, boss.", "actors/male/hire/agree/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You're the boss.", "You're the boss.", "actors/male/hire/agree/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I got your back.", "I got your back.", "actors/male/hire/agree/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Five rows, so the valid row numbers are 0 to 4. Taking the male count of 11 here would read past
// the end, so VOICE_FEMALE_AGREE_COUNT has to follow this array's length.
VoiceLine FEMALE_AGREE[5] = {
    {nullptr, "You've got a deal, honey.", "You've got a deal, honey.", "actors/female/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, I'm in.", "Okay, I'm in.", "actors/female/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sounds fine to me.", "Sounds fine to me.", "actors/female/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Why not.", "Why not.", "actors/female/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal, sugar.", "Deal, sugar.", "actors/female/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// No count goes with this table into HireVoices, so its length of 3 has to stay equal to that of
// FEMALE_DECLINE.
VoiceLine MALE_DECLINE[3] = {
    {nullptr, "Then quit wasting my time.", "Then quit wasting my time.", "actors/male/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Suit yourself.", "Suit yourself.", "actors/male/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss.", "Your loss.", "actors/male/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Three rows to match MALE_DECLINE. "Whatever." is also in VOICE_TAUNT_FEMALE_SHORT, but with a
// recording of its own, so replacing one sound leaves the other as it was.
VoiceLine FEMALE_DECLINE[3] = {
    {nullptr, "Fine, be that way.", "Fine, be that way.", "actors/female/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss, honey.", "Your loss, honey.", "actors/female/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/female/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// These lines answer a player who is short of cash, which is a different case from turning the
// offer down. Two rows for each voice, again with no count passed along.
VoiceLine MALE_NO_MONEY[2] = {
    {nullptr, "Come back when you've got the cash.", "Come back when you've got the cash.", "actors/male/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You ain't got that kind of money.", "You ain't got that kind of money.", "actors/male/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Row 0 is close to "You can't afford me. Or can you?" in FEMALE_PRICE, but that one opens the
// bargaining and this one ends it, so they should not be merged.
VoiceLine FEMALE_NO_MONEY[2] = {
    {nullptr, "You can't afford me, sugar.", "You can't afford me, sugar.", "actors/female/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back with some money.", "Come back with some money.", "actors/female/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Meant for a player who backs out, as "Changed your mind, huh?" shows. Heard at any other point
// in the talk, that line would make no sense.
VoiceLine MALE_WITHDRAW[2] = {
    {nullptr, "Changed your mind, huh?", "Changed your mind, huh?", "actors/male/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it then.", "Forget it then.", "actors/male/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two rows like MALE_WITHDRAW, and the lengths must stay equal because HireVoices gives none for
// this reply.
VoiceLine FEMALE_WITHDRAW[2] = {
    {nullptr, "Make up your mind.", "Make up your mind.", "actors/female/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, then.", "Forget it, then.", "actors/female/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Here it is the hireling who says no, whereas in the decline and withdraw tables the player does.
// Row 1 begins with "Forget it" much like row 1 of MALE_WITHDRAW, so the two are easily mixed up
// when editing.
VoiceLine MALE_REFUSE[2] = {
    {nullptr, "No way. Not for you.", "No way. Not for you.", "actors/male/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, I'm not interested.", "Forget it, I'm not interested.", "actors/male/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Both rows turn the player down without mentioning money, so they fit whatever the price would
// have been. The length has to match MALE_REFUSE.
VoiceLine FEMALE_REFUSE[2] = {
    {nullptr, "Not a chance.", "Not a chance.", "actors/female/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I don't think so.", "I don't think so.", "actors/female/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// This table is not part of VOICE_HIRE_FEMALE, so code that wants it must name it directly. The
// lines suit the moment after the deal, when she begins to follow.
VoiceLine VOICE_FEMALE_NEW_HIRE[3] = {
    {nullptr, "Lead the way, honey.", "Lead the way, honey.", "actors/female/hire/hired/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm right behind you.", "I'm right behind you.", "actors/female/hire/hired/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go, boss.", "Let's go, boss.", "actors/female/hire/hired/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The values are matched to the members by position, and all but the count are tables of the same
// element type, so swapping two of them would still compile and play the wrong replies. The count
// belongs to the table just before it and must not exceed 11; a smaller value would leave the last
// agree lines unused. A const at this level is private to its source file in C++ unless an extern
// declaration comes first, so the header's declaration has to stay visible here.
const HireVoices VOICE_HIRE_MALE = {
    MALE_PRICE, MALE_AGREE, VOICE_MALE_AGREE_COUNT, MALE_DECLINE, MALE_NO_MONEY, MALE_WITHDRAW, MALE_REFUSE,
};
// Same order as the male set, so code can take either one and run the same hire dialogue. That
// works only while the uncounted tables keep equal lengths in both voices: 16 prices, 3 declines,
// and 2 each for no money, withdraw and refuse. The agree count is the one length that may differ,
// and here it must not exceed 5.
const HireVoices VOICE_HIRE_FEMALE = {
    FEMALE_PRICE, FEMALE_AGREE, VOICE_FEMALE_AGREE_COUNT, FEMALE_DECLINE, FEMALE_NO_MONEY, FEMALE_WITHDRAW, FEMALE_REFUSE,
};
