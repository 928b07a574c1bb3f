// The radio-city episode's own recordings of the generic tables, line for
// line, for a male and a female voice.
#include "game/base/voice_content.h"

// Static dialogue data with no logic: a row joins a spoken text, a second copy of it that can be
// toned down, a wav path and an optional link to lines that can answer it. A link is a table plus
// a count and a list of row indices into that table, so row order is part of the data. Tables come
// in RC_MALE_ and RC_FEMALE_ pairs with the same texts in the same order; the first folder after
// radiocity differs, and so do links to RC_ tables. Where a name has a second MALE or FEMALE, it
// matches the next folder and decides the wording.
VoiceLine RC_MALE_PLAYER_INSULT_MILD[11] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Get lost.", "Get lost.", "actors/radiocity/male/male/profanity/level1/cuss1-1.wav", 3, {2, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/radiocity/male/male/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_MILD, "What are you looking at?", "What are you looking at?", "actors/radiocity/male/male/profanity/level1/cuss1-3.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/radiocity/male/male/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_MILD, "You got a problem?", "You got a problem?", "actors/radiocity/male/male/profanity/level1/cuss1-5.wav", 3, {0, 6, 8}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move it.", "Move it.", "actors/radiocity/male/male/profanity/level1/cuss1-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Out of my way.", "Out of my way.", "actors/radiocity/male/male/profanity/level1/cuss1-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/radiocity/male/male/profanity/level1/cuss1-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of my face.", "Get out of my face.", "actors/radiocity/male/male/profanity/level1/cuss1-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Buzz off.", "Buzz off.", "actors/radiocity/male/male/profanity/level1/cuss1-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go away.", "Go away.", "actors/radiocity/male/male/profanity/level1/cuss1-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Rows count from 0, and the answers here lie in this same table. Row 0 lists 2, 4 and 6, so "Get
// lost." can be met with "What are you looking at?", "You got a problem?" or "Out of my way." Row
// 2 lists 4, and row 4 lists 0 again, so an exchange can circle through these three without limit.
// It ends on reaching a row with a null table and count 0, such as 6, 8 or 9. Code that follows
// links can't count on a fixed depth.
VoiceLine RC_FEMALE_PLAYER_INSULT_MILD[11] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Get lost.", "Get lost.", "actors/radiocity/female/male/profanity/level1/cuss1-1.wav", 3, {2, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/radiocity/female/male/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_MILD, "What are you looking at?", "What are you looking at?", "actors/radiocity/female/male/profanity/level1/cuss1-3.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/radiocity/female/male/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_MILD, "You got a problem?", "You got a problem?", "actors/radiocity/female/male/profanity/level1/cuss1-5.wav", 3, {0, 6, 8}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move it.", "Move it.", "actors/radiocity/female/male/profanity/level1/cuss1-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Out of my way.", "Out of my way.", "actors/radiocity/female/male/profanity/level1/cuss1-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/radiocity/female/male/profanity/level1/cuss1-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of my face.", "Get out of my face.", "actors/radiocity/female/male/profanity/level1/cuss1-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Buzz off.", "Buzz off.", "actors/radiocity/female/male/profanity/level1/cuss1-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go away.", "Go away.", "actors/radiocity/female/male/profanity/level1/cuss1-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Unlike the mild table, no exchange here can go beyond one answer. Row 0 leads to 3, 5 and 12
// ("You don't scare me.", "You want some of this?", "Try it. Go on.") and row 9 leads to 8, 10 and
// 15, and all six of those have a null table. Giving one of them a link of its own would lengthen
// the exchange, and a link back to row 0 or 9 would make it a loop.
VoiceLine RC_MALE_PLAYER_INSULT_HARD[17] = {
    {RC_MALE_PLAYER_INSULT_HARD, "You looking for trouble?", "You looking for trouble?", "actors/radiocity/male/male/profanity/level2/cuss2-1.wav", 3, {3, 5, 12}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/radiocity/male/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/radiocity/male/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/radiocity/male/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/radiocity/male/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/radiocity/male/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/radiocity/male/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/radiocity/male/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/radiocity/male/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_HARD, "You talking to me?", "You talking to me?", "actors/radiocity/male/male/profanity/level2/cuss2-10.wav", 3, {8, 10, 15}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/radiocity/male/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/radiocity/male/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/radiocity/male/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/radiocity/male/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/radiocity/male/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your @*%$#! mouth.", "actors/radiocity/male/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/radiocity/male/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 15 is why a row carries its text twice: the second string has the swear word replaced by
// symbols, while in the other rows the two strings are equal. Both must be edited together when
// wording changes. The masked string contains a percent sign, so it has to be passed to
// printf-style functions as an argument and not as the format. Row 9 lists 15 among its answers,
// so the masked line can also come up as a reply.
VoiceLine RC_FEMALE_PLAYER_INSULT_HARD[17] = {
    {RC_FEMALE_PLAYER_INSULT_HARD, "You looking for trouble?", "You looking for trouble?", "actors/radiocity/female/male/profanity/level2/cuss2-1.wav", 3, {3, 5, 12}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/radiocity/female/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/radiocity/female/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/radiocity/female/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/radiocity/female/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/radiocity/female/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/radiocity/female/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/radiocity/female/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/radiocity/female/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_HARD, "You talking to me?", "You talking to me?", "actors/radiocity/female/male/profanity/level2/cuss2-10.wav", 3, {8, 10, 15}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/radiocity/female/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/radiocity/female/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/radiocity/female/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/radiocity/female/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/radiocity/female/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your @*%$#! mouth.", "actors/radiocity/female/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/radiocity/female/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The smallest table that links to itself. Row 0 has count 1 and the index list {1}, so "That's
// it. You're finished." has a single possible answer, row 1, which ends the exchange. With two
// rows, 1 is also the highest index that a link into this table may hold.
VoiceLine RC_MALE_PLAYER_INSULT_WORST[2] = {
    {RC_MALE_PLAYER_INSULT_WORST, "That's it. You're finished.", "That's it. You're finished.", "actors/radiocity/male/male/profanity/level3/cuss3-1.wav", 1, {1}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Get lost or get hurt.", "Last warning. Get lost or get hurt.", "actors/radiocity/male/male/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The link in row 0 names this table and not its RC_MALE_ twin. Both have the same type, so naming
// the wrong one would still compile and would answer with a recording from the other folder tree.
// The level1, level2 and level3 folders correspond to MILD, HARD and WORST.
VoiceLine RC_FEMALE_PLAYER_INSULT_WORST[2] = {
    {RC_FEMALE_PLAYER_INSULT_WORST, "That's it. You're finished.", "That's it. You're finished.", "actors/radiocity/female/male/profanity/level3/cuss3-1.wav", 1, {1}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Get lost or get hurt.", "Last warning. Get lost or get hurt.", "actors/radiocity/female/male/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The bound in the brackets is written by hand. A sixth row without raising it fails to compile,
// but removing a row without lowering it compiles silently and leaves a last row filled with
// default values, with no text or sound of its own. Change the number and the rows together.
VoiceLine RC_MALE_FOLLOWER_ATTACK[5] = {
    {nullptr, "I'm on it.", "I'm on it.", "actors/radiocity/male/male/hired/attack/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Consider it done.", "Consider it done.", "actors/radiocity/male/male/hired/attack/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "He's mine.", "He's mine.", "actors/radiocity/male/male/hired/attack/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Going in.", "Going in.", "actors/radiocity/male/male/hired/attack/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got him.", "Got him.", "actors/radiocity/male/male/hired/attack/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The wav number is the row index plus one, padded to two digits: row 0 plays 01.wav and row 4
// plays 05.wav. The name has no second MALE or FEMALE, yet the second folder is male, as it is for
// the player insults. The insult files break the numbering style, since their numbers carry no
// leading zero.
VoiceLine RC_FEMALE_FOLLOWER_ATTACK[5] = {
    {nullptr, "I'm on it.", "I'm on it.", "actors/radiocity/female/male/hired/attack/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Consider it done.", "Consider it done.", "actors/radiocity/female/male/hired/attack/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "He's mine.", "He's mine.", "actors/radiocity/female/male/hired/attack/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Going in.", "Going in.", "actors/radiocity/female/male/hired/attack/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got him.", "Got him.", "actors/radiocity/female/male/hired/attack/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Rows are ordered by the price they speak, two wordings to a price, in steps of 25. Rows 0 and 1
// offer to come for nothing, 2 and 3 ask 25, and so on up to 12 and 13, which ask 150. The first
// row for a price is therefore 2 * (price / 25): for 75 that is 2 * 3 = 6, giving rows 6 and 7.
// Rows 14 and 15 name no sum, so they fit amounts outside the steps. Sorting or inserting rows
// would make the spoken price wrong.
VoiceLine RC_MALE_MALE_PRICE[16] = {
    {nullptr, "I'll tag along for nothing, if you want.", "I'll tag along for nothing, if you want.", "actors/radiocity/male/male/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No charge. Want me along?", "No charge. Want me along?", "actors/radiocity/male/male/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five bucks and I'm with you.", "Twenty-five bucks and I'm with you.", "actors/radiocity/male/male/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Pay me twenty-five and I'm yours.", "Pay me twenty-five and I'm yours.", "actors/radiocity/male/male/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks gets you a partner.", "Fifty bucks gets you a partner.", "actors/radiocity/male/male/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll need fifty up front.", "I'll need fifty up front.", "actors/radiocity/male/male/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five and we're in business.", "Seventy-five and we're in business.", "actors/radiocity/male/male/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It'll cost you seventy-five.", "It'll cost you seventy-five.", "actors/radiocity/male/male/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred bucks. Take it or leave it.", "A hundred bucks. Take it or leave it.", "actors/radiocity/male/male/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't work for less than a hundred.", "I don't work for less than a hundred.", "actors/radiocity/male/male/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Hundred and a quarter, friend.", "Hundred and a quarter, friend.", "actors/radiocity/male/male/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I watch your back.", "One twenty-five and I watch your back.", "actors/radiocity/male/male/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. I'm worth it.", "A hundred and fifty. I'm worth it.", "actors/radiocity/male/male/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, cash.", "One fifty, cash.", "actors/radiocity/male/male/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Good help ain't cheap. Real money, pal.", "Good help ain't cheap. Real money, pal.", "actors/radiocity/male/male/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You want the best? You pay the best.", "You want the best? You pay the best.", "actors/radiocity/male/male/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// The sum exists only inside the spoken text and the recording; no numeric field in the row holds
// it. A change of price steps therefore means new text and new sound at the same positions in all
// four PRICE tables. For example, rows 8 and 9 say one hundred in this table and in the other
// three.
VoiceLine RC_FEMALE_MALE_PRICE[16] = {
    {nullptr, "I'll tag along for nothing, if you want.", "I'll tag along for nothing, if you want.", "actors/radiocity/female/male/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No charge. Want me along?", "No charge. Want me along?", "actors/radiocity/female/male/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five bucks and I'm with you.", "Twenty-five bucks and I'm with you.", "actors/radiocity/female/male/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Pay me twenty-five and I'm yours.", "Pay me twenty-five and I'm yours.", "actors/radiocity/female/male/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks gets you a partner.", "Fifty bucks gets you a partner.", "actors/radiocity/female/male/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll need fifty up front.", "I'll need fifty up front.", "actors/radiocity/female/male/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five and we're in business.", "Seventy-five and we're in business.", "actors/radiocity/female/male/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It'll cost you seventy-five.", "It'll cost you seventy-five.", "actors/radiocity/female/male/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred bucks. Take it or leave it.", "A hundred bucks. Take it or leave it.", "actors/radiocity/female/male/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't work for less than a hundred.", "I don't work for less than a hundred.", "actors/radiocity/female/male/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Hundred and a quarter, friend.", "Hundred and a quarter, friend.", "actors/radiocity/female/male/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I watch your back.", "One twenty-five and I watch your back.", "actors/radiocity/female/male/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. I'm worth it.", "A hundred and fifty. I'm worth it.", "actors/radiocity/female/male/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, cash.", "One fifty, cash.", "actors/radiocity/female/male/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Good help ain't cheap. Real money, pal.", "Good help ain't cheap. Real money, pal.", "actors/radiocity/female/male/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You want the best? You pay the best.", "You want the best? You pay the best.", "actors/radiocity/female/male/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_MALE_FEMALE_PRICE[16] = {
    {nullptr, "I'll come along for free, honey.", "I'll come along for free, honey.", "actors/radiocity/male/female/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You don't have to pay me. Want company?", "You don't have to pay me. Want company?", "actors/radiocity/male/female/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five and I'm all yours.", "Twenty-five and I'm all yours.", "actors/radiocity/male/female/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It's twenty-five, sugar.", "It's twenty-five, sugar.", "actors/radiocity/male/female/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks, and I bring my own gun.", "Fifty bucks, and I bring my own gun.", "actors/radiocity/male/female/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty, up front.", "Fifty, up front.", "actors/radiocity/male/female/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five, and that's a bargain.", "Seventy-five, and that's a bargain.", "actors/radiocity/male/female/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll do it for seventy-five.", "I'll do it for seventy-five.", "actors/radiocity/male/female/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred, and I don't haggle.", "A hundred, and I don't haggle.", "actors/radiocity/male/female/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One hundred. Cash.", "One hundred. Cash.", "actors/radiocity/male/female/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and twenty-five, darling.", "A hundred and twenty-five, darling.", "actors/radiocity/male/female/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I'm yours.", "One twenty-five and I'm yours.", "actors/radiocity/male/female/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. Don't look at me like that.", "A hundred and fifty. Don't look at me like that.", "actors/radiocity/male/female/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, baby.", "One fifty, baby.", "actors/radiocity/male/female/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Quality costs, sweetheart.", "Quality costs, sweetheart.", "actors/radiocity/male/female/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You can't afford me. Or can you?", "You can't afford me. Or can you?", "actors/radiocity/male/female/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// Rows 14 and 15, "Quality costs, sweetheart." and "You can't afford me. Or can you?", mention no
// amount, just like the last pair in the other PRICE tables. They must stay last, because rows 0
// to 13 are the ones whose position equals a price. The ninth value is 4 throughout the four PRICE
// tables and in no other table here.
VoiceLine RC_FEMALE_FEMALE_PRICE[16] = {
    {nullptr, "I'll come along for free, honey.", "I'll come along for free, honey.", "actors/radiocity/female/female/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You don't have to pay me. Want company?", "You don't have to pay me. Want company?", "actors/radiocity/female/female/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five and I'm all yours.", "Twenty-five and I'm all yours.", "actors/radiocity/female/female/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It's twenty-five, sugar.", "It's twenty-five, sugar.", "actors/radiocity/female/female/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks, and I bring my own gun.", "Fifty bucks, and I bring my own gun.", "actors/radiocity/female/female/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty, up front.", "Fifty, up front.", "actors/radiocity/female/female/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five, and that's a bargain.", "Seventy-five, and that's a bargain.", "actors/radiocity/female/female/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll do it for seventy-five.", "I'll do it for seventy-five.", "actors/radiocity/female/female/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred, and I don't haggle.", "A hundred, and I don't haggle.", "actors/radiocity/female/female/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One hundred. Cash.", "One hundred. Cash.", "actors/radiocity/female/female/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and twenty-five, darling.", "A hundred and twenty-five, darling.", "actors/radiocity/female/female/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I'm yours.", "One twenty-five and I'm yours.", "actors/radiocity/female/female/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. Don't look at me like that.", "A hundred and fifty. Don't look at me like that.", "actors/radiocity/female/female/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, baby.", "One fifty, baby.", "actors/radiocity/female/female/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Quality costs, sweetheart.", "Quality costs, sweetheart.", "actors/radiocity/female/female/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You can't afford me. Or can you?", "You can't afford me. Or can you?", "actors/radiocity/female/female/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_MALE_MALE_AGREE[11] = {
    {nullptr, "Sounds good to me.", "Sounds good to me.", "actors/radiocity/male/male/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You got yourself a deal.", "You got yourself a deal.", "actors/radiocity/male/male/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "All right, I'm in.", "All right, I'm in.", "actors/radiocity/male/male/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, why not.", "Yeah, why not.", "actors/radiocity/male/male/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal.", "Deal.", "actors/radiocity/male/male/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Count me in.", "Count me in.", "actors/radiocity/male/male/hire/agree/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, let's do it.", "Okay, let's do it.", "actors/radiocity/male/male/hire/agree/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Fair enough.", "Fair enough.", "actors/radiocity/male/male/hire/agree/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lead the way, boss.", "Lead the way, boss.", "actors/radiocity/male/male/hire/agree/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You're the boss.", "You're the boss.", "actors/radiocity/male/male/hire/agree/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I got your back.", "I got your back.", "actors/radiocity/male/male/hire/agree/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Eleven rows against five in the _FEMALE_AGREE tables, so the valid index range depends on which
// table is chosen. Row 7, "Fair enough.", exists here, but index 7 in RC_FEMALE_FEMALE_AGREE would
// be past the end. An array passed by name becomes a plain pointer, so its row count has to travel
// with it.
VoiceLine RC_FEMALE_MALE_AGREE[11] = {
    {nullptr, "Sounds good to me.", "Sounds good to me.", "actors/radiocity/female/male/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You got yourself a deal.", "You got yourself a deal.", "actors/radiocity/female/male/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "All right, I'm in.", "All right, I'm in.", "actors/radiocity/female/male/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, why not.", "Yeah, why not.", "actors/radiocity/female/male/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal.", "Deal.", "actors/radiocity/female/male/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Count me in.", "Count me in.", "actors/radiocity/female/male/hire/agree/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, let's do it.", "Okay, let's do it.", "actors/radiocity/female/male/hire/agree/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Fair enough.", "Fair enough.", "actors/radiocity/female/male/hire/agree/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lead the way, boss.", "Lead the way, boss.", "actors/radiocity/female/male/hire/agree/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You're the boss.", "You're the boss.", "actors/radiocity/female/male/hire/agree/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I got your back.", "I got your back.", "actors/radiocity/female/male/hire/agree/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Holds only the agreement itself, in five rows with indices 0 to 4. It isn't a translation row by
// row of the longer _MALE_AGREE list: row 4 here is "Deal, sugar.", and so is row 4 there "Deal.",
// but row 0 here is "You've got a deal, honey." where the other says "Sounds good to me."
VoiceLine RC_MALE_FEMALE_AGREE[5] = {
    {nullptr, "You've got a deal, honey.", "You've got a deal, honey.", "actors/radiocity/male/female/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, I'm in.", "Okay, I'm in.", "actors/radiocity/male/female/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sounds fine to me.", "Sounds fine to me.", "actors/radiocity/male/female/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Why not.", "Why not.", "actors/radiocity/male/female/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal, sugar.", "Deal, sugar.", "actors/radiocity/male/female/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The endearments belong to the wording chosen by the second FEMALE in the name and stay the same
// whichever tree the sound comes from. An edit to one of these texts must be made in
// RC_MALE_FEMALE_AGREE as well, or the two halves stop matching.
VoiceLine RC_FEMALE_FEMALE_AGREE[5] = {
    {nullptr, "You've got a deal, honey.", "You've got a deal, honey.", "actors/radiocity/female/female/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, I'm in.", "Okay, I'm in.", "actors/radiocity/female/female/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sounds fine to me.", "Sounds fine to me.", "actors/radiocity/female/female/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Why not.", "Why not.", "actors/radiocity/female/female/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal, sugar.", "Deal, sugar.", "actors/radiocity/female/female/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Three rows in all four DECLINE tables, so one index from 0 to 2 is valid in whichever is picked.
// That holds only as long as the four are kept at the same length. The lines speak to someone who
// turned the offer down, which sets them apart from REFUSE, where the speaker is the one saying
// no.
VoiceLine RC_MALE_MALE_DECLINE[3] = {
    {nullptr, "Then quit wasting my time.", "Then quit wasting my time.", "actors/radiocity/male/male/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Suit yourself.", "Suit yourself.", "actors/radiocity/male/male/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss.", "Your loss.", "actors/radiocity/male/male/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Row numbers match between this table and RC_MALE_MALE_DECLINE, but not in meaning with the
// _FEMALE_DECLINE pair: "Your loss." is row 2 here, while "Your loss, honey." is row 1 there.
// Don't rely on an index to find the same sentiment across the two wordings.
VoiceLine RC_FEMALE_MALE_DECLINE[3] = {
    {nullptr, "Then quit wasting my time.", "Then quit wasting my time.", "actors/radiocity/female/male/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Suit yourself.", "Suit yourself.", "actors/radiocity/female/male/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss.", "Your loss.", "actors/radiocity/female/male/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The ninth value is 2, as in the NO_MONEY, WITHDRAW and REFUSE tables, while the AGREE tables
// have 1. The lines that end a hire without a deal thus share one value, and a row moved here from
// an AGREE table would bring the wrong one with it.
VoiceLine RC_MALE_FEMALE_DECLINE[3] = {
    {nullptr, "Fine, be that way.", "Fine, be that way.", "actors/radiocity/male/female/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss, honey.", "Your loss, honey.", "actors/radiocity/male/female/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/radiocity/male/female/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// No row has an answer: a null table, count 0 and an empty list go together. The three have to
// change as a set, since a count above 0 beside a null table would promise rows that can't be
// found.
VoiceLine RC_FEMALE_FEMALE_DECLINE[3] = {
    {nullptr, "Fine, be that way.", "Fine, be that way.", "actors/radiocity/female/female/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss, honey.", "Your loss, honey.", "actors/radiocity/female/female/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/radiocity/female/female/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// For a buyer who is short of cash, after a price has been named. The two rows are in the opposite
// order to the _FEMALE_NO_MONEY pair: "Come back when you've got the cash." is row 0 here, and its
// counterpart, "Come back with some money.", is row 1 there.
VoiceLine RC_MALE_MALE_NO_MONEY[2] = {
    {nullptr, "Come back when you've got the cash.", "Come back when you've got the cash.", "actors/radiocity/male/male/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You ain't got that kind of money.", "You ain't got that kind of money.", "actors/radiocity/male/male/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_NO_MONEY[2] = {
    {nullptr, "Come back when you've got the cash.", "Come back when you've got the cash.", "actors/radiocity/female/male/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You ain't got that kind of money.", "You ain't got that kind of money.", "actors/radiocity/female/male/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// "You can't afford me, sugar." is close to row 15 of the _FEMALE_PRICE tables, "You can't afford
// me. Or can you?", but the two serve different moments. That one is still an offer at an unnamed
// price; this one closes the talk because the money isn't there.
VoiceLine RC_MALE_FEMALE_NO_MONEY[2] = {
    {nullptr, "You can't afford me, sugar.", "You can't afford me, sugar.", "actors/radiocity/male/female/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back with some money.", "Come back with some money.", "actors/radiocity/male/female/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two rows, so the only valid indices are 0 and 1. The NO_MONEY, WITHDRAW and REFUSE tables all
// have this length in both wordings, which means an index drawn for one of them also fits the
// others, though not the three-row DECLINE tables in reverse.
VoiceLine RC_FEMALE_FEMALE_NO_MONEY[2] = {
    {nullptr, "You can't afford me, sugar.", "You can't afford me, sugar.", "actors/radiocity/female/female/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back with some money.", "Come back with some money.", "actors/radiocity/female/female/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Spoken when the other side backs out, hence "Changed your mind, huh?" The difference from
// DECLINE is in the words only, as both carry 2 as the ninth value and neither links to an answer.
// The folder, withdraw against decline, is what keeps their equally numbered files apart.
VoiceLine RC_MALE_MALE_WITHDRAW[2] = {
    {nullptr, "Changed your mind, huh?", "Changed your mind, huh?", "actors/radiocity/male/male/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it then.", "Forget it then.", "actors/radiocity/male/male/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Row 1 reads "Forget it then." without a comma, while the _FEMALE_WITHDRAW pair has "Forget it,
// then." Code or tools that look rows up by text will see two different strings, so keep the
// spelling as it is within each pair.
VoiceLine RC_FEMALE_MALE_WITHDRAW[2] = {
    {nullptr, "Changed your mind, huh?", "Changed your mind, huh?", "actors/radiocity/female/male/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it then.", "Forget it then.", "actors/radiocity/female/male/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Here the rows do line up with the _MALE_WITHDRAW pair: row 0 comments on the change of mind and
// row 1 drops the matter. That is a feature of this table and not a general rule, as the NO_MONEY
// tables have their two rows swapped between the wordings.
VoiceLine RC_MALE_FEMALE_WITHDRAW[2] = {
    {nullptr, "Make up your mind.", "Make up your mind.", "actors/radiocity/male/female/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, then.", "Forget it, then.", "actors/radiocity/male/female/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Both text fields hold the comma form "Forget it, then." The second text must repeat the first
// exactly when nothing is masked, otherwise the words shown would change with the choice of text
// while the sound stays the same.
VoiceLine RC_FEMALE_FEMALE_WITHDRAW[2] = {
    {nullptr, "Make up your mind.", "Make up your mind.", "actors/radiocity/female/female/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, then.", "Forget it, then.", "actors/radiocity/female/female/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_REFUSE[2] = {
    {nullptr, "No way. Not for you.", "No way. Not for you.", "actors/radiocity/male/male/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, I'm not interested.", "Forget it, I'm not interested.", "actors/radiocity/male/male/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Ends the set of hire lines with the _MALE_ wording, whose folders are price, agree, decline,
// nomoney, withdraw and refuse, all under hire. A new hire reaction needs its own folder there,
// since file numbers restart at 01 in each of them.
VoiceLine RC_FEMALE_MALE_REFUSE[2] = {
    {nullptr, "No way. Not for you.", "No way. Not for you.", "actors/radiocity/female/male/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, I'm not interested.", "Forget it, I'm not interested.", "actors/radiocity/female/male/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two flat refusals, which unlike the _FEMALE_AGREE and _FEMALE_DECLINE lines use no endearment.
// Nothing in the row marks it as a refusal except the table it sits in, so a row placed in the
// wrong table would be spoken in the wrong situation without any error.
VoiceLine RC_MALE_FEMALE_REFUSE[2] = {
    {nullptr, "Not a chance.", "Not a chance.", "actors/radiocity/male/female/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I don't think so.", "I don't think so.", "actors/radiocity/male/female/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Texts equal those of RC_MALE_FEMALE_REFUSE, so a text alone doesn't identify a row. The wav path
// does tell the two apart, through female/female against male/female, and is the better key when
// searching for a particular recording.
VoiceLine RC_FEMALE_FEMALE_REFUSE[2] = {
    {nullptr, "Not a chance.", "Not a chance.", "actors/radiocity/female/female/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I don't think so.", "I don't think so.", "actors/radiocity/female/female/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// First words after joining. These rows carry 1 as the ninth value, like the AGREE tables they
// follow on from, and not the 2 of the failed hires. The tables here have NEW_HIRE only with
// FEMALE as the second word; similar lines in the _MALE_ wording are the last three rows of the
// _MALE_AGREE tables.
VoiceLine RC_MALE_FEMALE_NEW_HIRE[3] = {
    {nullptr, "Lead the way, honey.", "Lead the way, honey.", "actors/radiocity/male/female/hire/hired/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm right behind you.", "I'm right behind you.", "actors/radiocity/male/female/hire/hired/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go, boss.", "Let's go, boss.", "actors/radiocity/male/female/hire/hired/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Mind the folder: these files are in hire/hired, while the lines of a follower already at work
// are in hired/attack, hired/fight and hired/wounded. The word hired is thus a subfolder in one
// case and the parent in the other, and mixing them up gives a path to a different set of sounds.
VoiceLine RC_FEMALE_FEMALE_NEW_HIRE[3] = {
    {nullptr, "Lead the way, honey.", "Lead the way, honey.", "actors/radiocity/female/female/hire/hired/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm right behind you.", "I'm right behind you.", "actors/radiocity/female/female/hire/hired/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go, boss.", "Let's go, boss.", "actors/radiocity/female/female/hire/hired/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Five rows invite an answer: 0, 2, 4, 7 and 14. Their indices point into VOICE_PLAYER_GREETING
// and not into this table, so row 0 with {1, 2} doesn't lead to "Evening." and "How you doing?"
// here. The highest index used is 4, in row 7, so VOICE_PLAYER_GREETING needs at least five rows,
// and reordering it changes the replies to these greetings.
VoiceLine RC_MALE_MALE_GREETING[16] = {
    {VOICE_PLAYER_GREETING, "Hey there.", "Hey there.", "actors/radiocity/male/male/neutral/greet/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening.", "Evening.", "actors/radiocity/male/male/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "How you doing?", "How you doing?", "actors/radiocity/male/male/neutral/greet/03.wav", 2, {0, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night, huh?", "Nice night, huh?", "actors/radiocity/male/male/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "What's new?", "What's new?", "actors/radiocity/male/male/neutral/greet/05.wav", 1, {1}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, I know you?", "Hey, I know you?", "actors/radiocity/male/male/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch yourself around here.", "Watch yourself around here.", "actors/radiocity/male/male/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Yeah? What do you need?", "Yeah? What do you need?", "actors/radiocity/male/male/neutral/greet/08.wav", 1, {4}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep it moving, friend.", "Keep it moving, friend.", "actors/radiocity/male/male/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Quiet around here tonight.", "Quiet around here tonight.", "actors/radiocity/male/male/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You new in the neighborhood?", "You new in the neighborhood?", "actors/radiocity/male/male/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't see you around much.", "Don't see you around much.", "actors/radiocity/male/male/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay out of trouble.", "Stay out of trouble.", "actors/radiocity/male/male/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cold one tonight.", "Cold one tonight.", "actors/radiocity/male/male/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Hey, buddy.", "Hey, buddy.", "actors/radiocity/male/male/neutral/greet/15.wav", 3, {0, 1, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Mind your step.", "Mind your step.", "actors/radiocity/male/male/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The linked rows name VOICE_PLAYER_GREETING exactly as RC_MALE_MALE_GREETING does, so both halves
// draw their answers from one shared table. This is the exception to the pattern of the other
// links, which go to an RC_ table of the same half. A blanket replacement of MALE by FEMALE leaves
// this name untouched, which is what the rows need.
VoiceLine RC_FEMALE_MALE_GREETING[16] = {
    {VOICE_PLAYER_GREETING, "Hey there.", "Hey there.", "actors/radiocity/female/male/neutral/greet/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening.", "Evening.", "actors/radiocity/female/male/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "How you doing?", "How you doing?", "actors/radiocity/female/male/neutral/greet/03.wav", 2, {0, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night, huh?", "Nice night, huh?", "actors/radiocity/female/male/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "What's new?", "What's new?", "actors/radiocity/female/male/neutral/greet/05.wav", 1, {1}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, I know you?", "Hey, I know you?", "actors/radiocity/female/male/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch yourself around here.", "Watch yourself around here.", "actors/radiocity/female/male/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Yeah? What do you need?", "Yeah? What do you need?", "actors/radiocity/female/male/neutral/greet/08.wav", 1, {4}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep it moving, friend.", "Keep it moving, friend.", "actors/radiocity/female/male/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Quiet around here tonight.", "Quiet around here tonight.", "actors/radiocity/female/male/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You new in the neighborhood?", "You new in the neighborhood?", "actors/radiocity/female/male/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't see you around much.", "Don't see you around much.", "actors/radiocity/female/male/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay out of trouble.", "Stay out of trouble.", "actors/radiocity/female/male/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cold one tonight.", "Cold one tonight.", "actors/radiocity/female/male/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Hey, buddy.", "Hey, buddy.", "actors/radiocity/female/male/neutral/greet/15.wav", 3, {0, 1, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Mind your step.", "Mind your step.", "actors/radiocity/female/male/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_FEMALE_GREETING[16] = {
    {nullptr, "Hi there.", "Hi there.", "actors/radiocity/male/female/neutral/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening, stranger.", "Evening, stranger.", "actors/radiocity/male/female/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Well, look who's here.", "Well, look who's here.", "actors/radiocity/male/female/neutral/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hello, handsome.", "Hello, handsome.", "actors/radiocity/male/female/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You lost, sweetie?", "You lost, sweetie?", "actors/radiocity/male/female/neutral/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey yourself.", "Hey yourself.", "actors/radiocity/male/female/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night for a walk.", "Nice night for a walk.", "actors/radiocity/male/female/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can I help you?", "Can I help you?", "actors/radiocity/male/female/neutral/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Careful out here, hon.", "Careful out here, hon.", "actors/radiocity/male/female/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Haven't seen you before.", "Haven't seen you before.", "actors/radiocity/male/female/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What brings you around?", "What brings you around?", "actors/radiocity/male/female/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/radiocity/male/female/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking for someone?", "Looking for someone?", "actors/radiocity/male/female/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't be shy.", "Don't be shy.", "actors/radiocity/male/female/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take care of yourself.", "Take care of yourself.", "actors/radiocity/male/female/neutral/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "See you around.", "See you around.", "actors/radiocity/male/female/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The wording is fixed by the second FEMALE in the name, so "Hello, handsome." appears here just
// as in RC_MALE_FEMALE_GREETING. Row 15, "See you around.", and row 14, "Take care of yourself.",
// are partings, so the list mixes openings with goodbyes and any row may come without the other
// kind.
VoiceLine RC_FEMALE_FEMALE_GREETING[16] = {
    {nullptr, "Hi there.", "Hi there.", "actors/radiocity/female/female/neutral/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening, stranger.", "Evening, stranger.", "actors/radiocity/female/female/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Well, look who's here.", "Well, look who's here.", "actors/radiocity/female/female/neutral/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hello, handsome.", "Hello, handsome.", "actors/radiocity/female/female/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You lost, sweetie?", "You lost, sweetie?", "actors/radiocity/female/female/neutral/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey yourself.", "Hey yourself.", "actors/radiocity/female/female/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night for a walk.", "Nice night for a walk.", "actors/radiocity/female/female/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can I help you?", "Can I help you?", "actors/radiocity/female/female/neutral/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Careful out here, hon.", "Careful out here, hon.", "actors/radiocity/female/female/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Haven't seen you before.", "Haven't seen you before.", "actors/radiocity/female/female/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What brings you around?", "What brings you around?", "actors/radiocity/female/female/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/radiocity/female/female/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking for someone?", "Looking for someone?", "actors/radiocity/female/female/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't be shy.", "Don't be shy.", "actors/radiocity/female/female/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take care of yourself.", "Take care of yourself.", "actors/radiocity/female/female/neutral/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "See you around.", "See you around.", "actors/radiocity/female/female/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Brush-offs stored beside the greetings and chat under neutral, but with 2 as the ninth value
// where those two have 1. The folder therefore doesn't tell which value a row needs; copy it from
// a row of the same table.
VoiceLine RC_MALE_MALE_SHORT_REPLY[2] = {
    {nullptr, "Yeah, yeah.", "Yeah, yeah.", "actors/radiocity/male/male/neutral/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever you say.", "Whatever you say.", "actors/radiocity/male/male/neutral/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The tables here have SHORT_REPLY only with MALE as the second word, so code that builds a choice
// from both words has to allow for kinds that exist in one wording. Despite the name, no link in
// these tables leads to it: the rows are chosen from outside and not as listed answers.
VoiceLine RC_FEMALE_MALE_SHORT_REPLY[2] = {
    {nullptr, "Yeah, yeah.", "Yeah, yeah.", "actors/radiocity/female/male/neutral/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever you say.", "Whatever you say.", "actors/radiocity/female/male/neutral/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Row 0 links across tables: its indices count rows of RC_MALE_PLAYER_INSULT_MILD, so {0, 7} means
// "Get lost." and "Scram." Index 7 would be out of range in this five-row table, which shows that
// a link must be checked against the table it names. After "Scram." the exchange ends, while "Get
// lost." has links of its own and can go on within the mild insults.
VoiceLine RC_MALE_FEMALE_INSULT_1[5] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Get lost, creep.", "Get lost, creep.", "actors/radiocity/male/female/profanity/level1/cuss1-1.wav", 2, {0, 7}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/radiocity/male/female/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not interested.", "Not interested.", "actors/radiocity/male/female/profanity/level1/cuss1-3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother someone else.", "Go bother someone else.", "actors/radiocity/male/female/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone.", "Leave me alone.", "actors/radiocity/male/female/profanity/level1/cuss1-5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Row 0 names RC_FEMALE_PLAYER_INSULT_MILD, keeping the answer in the same half as the insult.
// Rows 0 and 7 of that table must keep their meaning for this to work, so a change to the order of
// the mild insults has to be carried into this link as well as into the table's own.
VoiceLine RC_FEMALE_FEMALE_INSULT_1[5] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Get lost, creep.", "Get lost, creep.", "actors/radiocity/female/female/profanity/level1/cuss1-1.wav", 2, {0, 7}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/radiocity/female/female/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not interested.", "Not interested.", "actors/radiocity/female/female/profanity/level1/cuss1-3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother someone else.", "Go bother someone else.", "actors/radiocity/female/female/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone.", "Leave me alone.", "actors/radiocity/female/female/profanity/level1/cuss1-5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The ninth value rises to 3 here from 2 in the _FEMALE_INSULT_1 pair, whereas the three
// PLAYER_INSULT grades all have 3. The files are in level2 and have the prefix cuss2, so the grade
// appears in the path twice and both places must agree when a row is added.
VoiceLine RC_MALE_FEMALE_INSULT_2[4] = {
    {nullptr, "Watch your mouth, jerk.", "Watch your mouth, jerk.", "actors/radiocity/male/female/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Who do you think you are?", "Who do you think you are?", "actors/radiocity/male/female/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep it up and you'll be sorry.", "Keep it up and you'll be sorry.", "actors/radiocity/male/female/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You've got some nerve.", "You've got some nerve.", "actors/radiocity/male/female/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// None of the four rows has a link, so a second-grade insult ends the exchange, unlike row 0 of
// the first grade. The table name ends in a number matching the folder, INSULT_2 with level2,
// while the player tables use words for the same folders.
VoiceLine RC_FEMALE_FEMALE_INSULT_2[4] = {
    {nullptr, "Watch your mouth, jerk.", "Watch your mouth, jerk.", "actors/radiocity/female/female/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Who do you think you are?", "Who do you think you are?", "actors/radiocity/female/female/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep it up and you'll be sorry.", "Keep it up and you'll be sorry.", "actors/radiocity/female/female/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You've got some nerve.", "You've got some nerve.", "actors/radiocity/female/female/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Three rows, against five in INSULT_1 and four in INSULT_2, so the valid range shrinks as the
// grade rises. An index drawn for one grade mustn't be kept when moving to the next: 4 is the last
// row of INSULT_1 and past the end here.
VoiceLine RC_MALE_FEMALE_INSULT_3[3] = {
    {nullptr, "That's it, you're dead meat.", "That's it, you're dead meat.", "actors/radiocity/male/female/profanity/level3/cuss3-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it, creep.", "You asked for it, creep.", "actors/radiocity/male/female/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody talks to me like that.", "Nobody talks to me like that.", "actors/radiocity/male/female/profanity/level3/cuss3-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The file names cuss3-1.wav and cuss3-2.wav also occur under female/male/profanity/level3 for
// RC_FEMALE_PLAYER_INSULT_WORST, with different words. Only the second folder separates them, so
// the full path matters and not the file name.
VoiceLine RC_FEMALE_FEMALE_INSULT_3[3] = {
    {nullptr, "That's it, you're dead meat.", "That's it, you're dead meat.", "actors/radiocity/female/female/profanity/level3/cuss3-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it, creep.", "You asked for it, creep.", "actors/radiocity/female/female/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody talks to me like that.", "Nobody talks to me like that.", "actors/radiocity/female/female/profanity/level3/cuss3-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// A warning about a drawn gun that can be talked back to. Row 0 leads to rows 4 and 9 of
// RC_MALE_PLAYER_INSULT_MILD, "You got a problem?" and "Buzz off." Choosing "Buzz off." ends it,
// while "You got a problem?" lists further rows of the mild table, so a warning can grow into an
// exchange of insults.
VoiceLine RC_MALE_FEMALE_PUT_AWAY[4] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Put that thing away.", "Put that thing away.", "actors/radiocity/male/female/warn/putaway/01.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, lose the gun.", "Hey, lose the gun.", "actors/radiocity/male/female/warn/putaway/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put it away before somebody gets hurt.", "Put it away before somebody gets hurt.", "actors/radiocity/male/female/warn/putaway/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy with that gun, mister.", "Easy with that gun, mister.", "actors/radiocity/male/female/warn/putaway/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Index 9 in row 0 is beyond this table's four rows and is right only because the link names the
// eleven-row mild table. If the table pointer were changed to this one, the indices would have to
// change too; nothing in the data checks one against the other.
VoiceLine RC_FEMALE_FEMALE_PUT_AWAY[4] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Put that thing away.", "Put that thing away.", "actors/radiocity/female/female/warn/putaway/01.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, lose the gun.", "Hey, lose the gun.", "actors/radiocity/female/female/warn/putaway/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put it away before somebody gets hurt.", "Put it away before somebody gets hurt.", "actors/radiocity/female/female/warn/putaway/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy with that gun, mister.", "Easy with that gun, mister.", "actors/radiocity/female/female/warn/putaway/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Like PUT_AWAY but in the _MALE_ wording, in three rows and under warn/drop. Row 0 lists {4, 0},
// "You got a problem?" and "Get lost.", and both of those have answers of their own, so this
// warning can't be closed by the first reply. The list needn't be in rising order, since its
// entries are plain row numbers.
VoiceLine RC_MALE_MALE_DROP_WEAPON[3] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Put the piece away, pal.", "Put the piece away, pal.", "actors/radiocity/male/male/warn/drop/01.wav", 2, {4, 0}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the gun. Now.", "Lose the gun. Now.", "actors/radiocity/male/male/warn/drop/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You pointing that at me? Drop it.", "You pointing that at me? Drop it.", "actors/radiocity/male/male/warn/drop/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The shorter length matters when PUT_AWAY and DROP_WEAPON are used for the same situation: index
// 3 is valid in the four-row PUT_AWAY tables but past the end here. The answers in row 0 come from
// RC_FEMALE_PLAYER_INSULT_MILD, in line with the first word of this table's name.
VoiceLine RC_FEMALE_MALE_DROP_WEAPON[3] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Put the piece away, pal.", "Put the piece away, pal.", "actors/radiocity/female/male/warn/drop/01.wav", 2, {4, 0}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the gun. Now.", "Lose the gun. Now.", "actors/radiocity/female/male/warn/drop/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You pointing that at me? Drop it.", "You pointing that at me? Drop it.", "actors/radiocity/female/male/warn/drop/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 0 has count 3 and {0, 4, 6}, the rows "Get lost.", "You got a problem?" and "Out of my way."
// of the mild insults. The count must equal the number of indices: a smaller one would hide the
// last answers, and a larger one would reach past those listed. No row in these tables lists more
// than three.
VoiceLine RC_MALE_MALE_TRESPASS[2] = {
    {RC_MALE_PLAYER_INSULT_MILD, "This is our street. Get off it.", "This is our street. Get off it.", "actors/radiocity/male/male/warn/trespass/01.wav", 3, {0, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're on our turf. Walk away.", "You're on our turf. Walk away.", "actors/radiocity/male/male/warn/trespass/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 1 has no answer, so whether the player side can respond depends on which of the two warnings
// is drawn. The three subfolders of warn, putaway, drop and trespass, each number their files from
// 01, which makes the subfolder a necessary part of the path.
VoiceLine RC_FEMALE_MALE_TRESPASS[2] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "This is our street. Get off it.", "This is our street. Get off it.", "actors/radiocity/female/male/warn/trespass/01.wav", 3, {0, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're on our turf. Walk away.", "You're on our turf. Walk away.", "actors/radiocity/female/male/warn/trespass/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Small talk in which questions are followed directly by their answers. Row 3, "Is it always this
// cold?", lists {4, 5}, the next two rows; rows 0, 6 and 12 work the same way with {1, 2}, {7, 8}
// and {13, 14}. Rows 9, 10, 11 and 15 stand alone. Inserting a row near the top shifts all later
// groups, so each index list after it must be raised by one and the wav paths checked.
VoiceLine RC_MALE_FEMALE_CHAT[16] = {
    {RC_MALE_FEMALE_CHAT, "Did you hear about Rita?", "Did you hear about Rita?", "actors/radiocity/male/female/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No, what happened?", "No, what happened?", "actors/radiocity/male/female/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I don't want to know.", "I don't want to know.", "actors/radiocity/male/female/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "Is it always this cold?", "Is it always this cold?", "actors/radiocity/male/female/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Every night this week.", "Every night this week.", "actors/radiocity/male/female/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You get used to it.", "You get used to it.", "actors/radiocity/male/female/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "Where's your man tonight?", "Where's your man tonight?", "actors/radiocity/male/female/neutral/chat/07.wav", 2, {7, 8}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Out with the boys, as usual.", "Out with the boys, as usual.", "actors/radiocity/male/female/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/radiocity/male/female/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The rent went up again.", "The rent went up again.", "actors/radiocity/male/female/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This street gets worse every year.", "This street gets worse every year.", "actors/radiocity/male/female/neutral/chat/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I heard shots last night.", "I heard shots last night.", "actors/radiocity/male/female/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "You want a smoke?", "You want a smoke?", "actors/radiocity/male/female/neutral/chat/13.wav", 2, {13, 14}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Thanks, honey.", "Thanks, honey.", "actors/radiocity/male/female/neutral/chat/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I quit. Again.", "I quit. Again.", "actors/radiocity/male/female/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/radiocity/male/female/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Links name this table itself, so question and answer both come from female/female. The answer
// rows have a null table, so an exchange is one question and one reply. Answer rows are ordinary
// rows, however: a plain draw over all 16 can also open with "Thanks, honey." Telling them apart
// takes the index lists, as the answer rows carry no mark of their own.
VoiceLine RC_FEMALE_FEMALE_CHAT[16] = {
    {RC_FEMALE_FEMALE_CHAT, "Did you hear about Rita?", "Did you hear about Rita?", "actors/radiocity/female/female/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No, what happened?", "No, what happened?", "actors/radiocity/female/female/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I don't want to know.", "I don't want to know.", "actors/radiocity/female/female/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "Is it always this cold?", "Is it always this cold?", "actors/radiocity/female/female/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Every night this week.", "Every night this week.", "actors/radiocity/female/female/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You get used to it.", "You get used to it.", "actors/radiocity/female/female/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "Where's your man tonight?", "Where's your man tonight?", "actors/radiocity/female/female/neutral/chat/07.wav", 2, {7, 8}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Out with the boys, as usual.", "Out with the boys, as usual.", "actors/radiocity/female/female/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/radiocity/female/female/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The rent went up again.", "The rent went up again.", "actors/radiocity/female/female/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This street gets worse every year.", "This street gets worse every year.", "actors/radiocity/female/female/neutral/chat/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I heard shots last night.", "I heard shots last night.", "actors/radiocity/female/female/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "You want a smoke?", "You want a smoke?", "actors/radiocity/female/female/neutral/chat/13.wav", 2, {13, 14}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Thanks, honey.", "Thanks, honey.", "actors/radiocity/female/female/neutral/chat/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I quit. Again.", "I quit. Again.", "actors/radiocity/female/female/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/radiocity/female/female/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Built like the _FEMALE_CHAT tables but longer, with twenty rows. The questions are rows 0, 3, 6,
// 10 and 13, and row 6, "How's business?", has three answers, {7, 8, 9}, where the other four have
// two. The groups fill rows 0 to 15 without a gap, and rows 16 to 19 are remarks with no reply.
// New remarks are best added at the end, where they disturb no index.
VoiceLine RC_MALE_MALE_CHAT[20] = {
    {RC_MALE_MALE_CHAT, "You see the game last night?", "You see the game last night?", "actors/radiocity/male/male/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, what a mess.", "Yeah, what a mess.", "actors/radiocity/male/male/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nah, I was working.", "Nah, I was working.", "actors/radiocity/male/male/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "Got a light?", "Got a light?", "actors/radiocity/male/male/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here you go.", "Here you go.", "actors/radiocity/male/male/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sorry, I'm out.", "Sorry, I'm out.", "actors/radiocity/male/male/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "How's business?", "How's business?", "actors/radiocity/male/male/neutral/chat/07.wav", 3, {7, 8, 9}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Slow. Real slow.", "Slow. Real slow.", "actors/radiocity/male/male/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can't complain.", "Can't complain.", "actors/radiocity/male/male/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/radiocity/male/male/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "You hear who got picked up?", "You hear who got picked up?", "actors/radiocity/male/male/neutral/chat/11.wav", 2, {11, 12}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah. Tough break.", "Yeah. Tough break.", "actors/radiocity/male/male/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Serves him right.", "Serves him right.", "actors/radiocity/male/male/neutral/chat/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "Where's the money?", "Where's the money?", "actors/radiocity/male/male/neutral/chat/14.wav", 2, {14, 15}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I told you, Friday.", "I told you, Friday.", "actors/radiocity/male/male/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Relax, you'll get it.", "Relax, you'll get it.", "actors/radiocity/male/male/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This neighborhood's going to the dogs.", "This neighborhood's going to the dogs.", "actors/radiocity/male/male/neutral/chat/17.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I need a drink.", "I need a drink.", "actors/radiocity/male/male/neutral/chat/18.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cops were around again.", "Cops were around again.", "actors/radiocity/male/male/neutral/chat/19.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your eyes open tonight.", "Keep your eyes open tonight.", "actors/radiocity/male/male/neutral/chat/20.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Twenty rows against sixteen in the _FEMALE_CHAT tables, so indices 16 to 19 are valid here only.
// "Don't ask." is row 9 here and row 8 there, which again shows that rows aren't parallel across
// wordings. The five links must all name this table, so that a question and its answer stay in the
// female/male folder.
VoiceLine RC_FEMALE_MALE_CHAT[20] = {
    {RC_FEMALE_MALE_CHAT, "You see the game last night?", "You see the game last night?", "actors/radiocity/female/male/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, what a mess.", "Yeah, what a mess.", "actors/radiocity/female/male/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nah, I was working.", "Nah, I was working.", "actors/radiocity/female/male/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "Got a light?", "Got a light?", "actors/radiocity/female/male/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here you go.", "Here you go.", "actors/radiocity/female/male/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sorry, I'm out.", "Sorry, I'm out.", "actors/radiocity/female/male/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "How's business?", "How's business?", "actors/radiocity/female/male/neutral/chat/07.wav", 3, {7, 8, 9}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Slow. Real slow.", "Slow. Real slow.", "actors/radiocity/female/male/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can't complain.", "Can't complain.", "actors/radiocity/female/male/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/radiocity/female/male/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "You hear who got picked up?", "You hear who got picked up?", "actors/radiocity/female/male/neutral/chat/11.wav", 2, {11, 12}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah. Tough break.", "Yeah. Tough break.", "actors/radiocity/female/male/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Serves him right.", "Serves him right.", "actors/radiocity/female/male/neutral/chat/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "Where's the money?", "Where's the money?", "actors/radiocity/female/male/neutral/chat/14.wav", 2, {14, 15}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I told you, Friday.", "I told you, Friday.", "actors/radiocity/female/male/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Relax, you'll get it.", "Relax, you'll get it.", "actors/radiocity/female/male/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This neighborhood's going to the dogs.", "This neighborhood's going to the dogs.", "actors/radiocity/female/male/neutral/chat/17.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I need a drink.", "I need a drink.", "actors/radiocity/female/male/neutral/chat/18.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cops were around again.", "Cops were around again.", "actors/radiocity/female/male/neutral/chat/19.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your eyes open tonight.", "Keep your eyes open tonight.", "actors/radiocity/female/male/neutral/chat/20.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// A follower's call for help, kept under hired/wounded and not with the PAIN cries. Its ninth
// value is 2, whereas the PAIN and DEATH tables have 0, so these spoken pleas don't share the
// setting of the wordless sounds.
VoiceLine RC_MALE_MALE_WOUNDED[2] = {
    {nullptr, "I'm hit bad, boss.", "I'm hit bad, boss.", "actors/radiocity/male/male/hired/wounded/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I need a doctor.", "I need a doctor.", "actors/radiocity/male/male/hired/wounded/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_WOUNDED[2] = {
    {nullptr, "I'm hit bad, boss.", "I'm hit bad, boss.", "actors/radiocity/female/male/hired/wounded/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I need a doctor.", "I need a doctor.", "actors/radiocity/female/male/hired/wounded/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Ten shouts for use during a fight, with no links, so a taunt isn't answered through the data.
// The files are in fight/taunt, not in a folder named after the table alone, because fight also
// holds the grunt folder with its own files starting at 01.
VoiceLine RC_MALE_MALE_FIGHT[10] = {
    {nullptr, "Come on! Come on!", "Come on! Come on!", "actors/radiocity/male/male/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're going down!", "You're going down!", "actors/radiocity/male/male/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that all you got?", "Is that all you got?", "actors/radiocity/male/male/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat this!", "Eat this!", "actors/radiocity/male/male/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll bury you!", "I'll bury you!", "actors/radiocity/male/male/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us!", "Nobody messes with us!", "actors/radiocity/male/male/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You picked the wrong street!", "You picked the wrong street!", "actors/radiocity/male/male/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Die, you bum!", "Die, you bum!", "actors/radiocity/male/male/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that!", "Take that!", "actors/radiocity/male/male/fight/taunt/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're dead, pal!", "You're dead, pal!", "actors/radiocity/male/male/fight/taunt/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 9 plays 10.wav, the one place in this table where the padding to two digits shows: 01.wav to
// 09.wav and then 10.wav. Names written as 1.wav wouldn't match the paths used here, though the
// cuss files do go without the zero.
VoiceLine RC_FEMALE_MALE_FIGHT[10] = {
    {nullptr, "Come on! Come on!", "Come on! Come on!", "actors/radiocity/female/male/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're going down!", "You're going down!", "actors/radiocity/female/male/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that all you got?", "Is that all you got?", "actors/radiocity/female/male/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat this!", "Eat this!", "actors/radiocity/female/male/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll bury you!", "I'll bury you!", "actors/radiocity/female/male/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us!", "Nobody messes with us!", "actors/radiocity/female/male/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You picked the wrong street!", "You picked the wrong street!", "actors/radiocity/female/male/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Die, you bum!", "Die, you bum!", "actors/radiocity/female/male/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that!", "Take that!", "actors/radiocity/female/male/fight/taunt/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're dead, pal!", "You're dead, pal!", "actors/radiocity/female/male/fight/taunt/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Eight rows against ten in the _MALE_FIGHT pair, so 7 is the last valid index. "You messed with
// the wrong girl!" shows that the wording follows the second word of the name: it stands in both
// _FEMALE_FIGHT tables, whichever first word they have.
VoiceLine RC_MALE_FEMALE_FIGHT[8] = {
    {nullptr, "You want some?", "You want some?", "actors/radiocity/male/female/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get off my street!", "Get off my street!", "actors/radiocity/male/female/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, creep!", "Take that, creep!", "actors/radiocity/male/female/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll show you!", "I'll show you!", "actors/radiocity/male/female/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/radiocity/male/female/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You messed with the wrong girl!", "You messed with the wrong girl!", "actors/radiocity/male/female/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that it?", "Is that it?", "actors/radiocity/male/female/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get it!", "Come and get it!", "actors/radiocity/male/female/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// All rows keep 3 as the ninth value, the same as the second and third grades of insult, while the
// grunts stored beside these files have 0. Moving a line between fight/taunt and fight/grunt thus
// takes a change of that value as well as of the path.
VoiceLine RC_FEMALE_FEMALE_FIGHT[8] = {
    {nullptr, "You want some?", "You want some?", "actors/radiocity/female/female/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get off my street!", "Get off my street!", "actors/radiocity/female/female/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, creep!", "Take that, creep!", "actors/radiocity/female/female/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll show you!", "I'll show you!", "actors/radiocity/female/female/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/radiocity/female/female/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You messed with the wrong girl!", "You messed with the wrong girl!", "actors/radiocity/female/female/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that it?", "Is that it?", "actors/radiocity/female/female/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get it!", "Come and get it!", "actors/radiocity/female/female/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Combat calls to an ally and not taunts at the enemy, as "Cover me!" and "Watch your back!" show.
// The files are in hired/fight, apart from fight/taunt. FOLLOWER_ATTACK is also kept under hired,
// but there the ninth value is 1 and the lines acknowledge an order; here it is 3.
VoiceLine RC_MALE_HIRED_FIGHT[5] = {
    {nullptr, "I got him, boss!", "I got him, boss!", "actors/radiocity/male/male/hired/fight/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Cover me!", "Cover me!", "actors/radiocity/male/male/hired/fight/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here!", "Over here!", "actors/radiocity/male/male/hired/fight/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Watch your back!", "Watch your back!", "actors/radiocity/male/male/hired/fight/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take him down!", "Take him down!", "actors/radiocity/male/male/hired/fight/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The name has one voice word, and the second folder is male, so female/male/hired/fight is
// correct for the RC_FEMALE_ table. Changing it to female/female because of the name would leave
// the folder that the other hired lines of this half use.
VoiceLine RC_FEMALE_HIRED_FIGHT[5] = {
    {nullptr, "I got him, boss!", "I got him, boss!", "actors/radiocity/female/male/hired/fight/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Cover me!", "Cover me!", "actors/radiocity/female/male/hired/fight/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here!", "Over here!", "actors/radiocity/female/male/hired/fight/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Watch your back!", "Watch your back!", "actors/radiocity/female/male/hired/fight/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take him down!", "Take him down!", "actors/radiocity/female/male/hired/fight/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Short effort sounds with 0 as the ninth value, shared with DEATH, FLAME_DEATH and PAIN and with
// no other kind here. Even these rows carry both texts, so a subtitle can be shown for them in the
// same way as for speech.
VoiceLine RC_MALE_MALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/radiocity/male/male/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/radiocity/male/male/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/radiocity/male/male/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/radiocity/male/male/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rraah!", "Rraah!", "actors/radiocity/male/male/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// "Hngh!" appears here as row 1 and again in the _MALE_PAIN tables as row 4. They are two
// recordings, fight/grunt/02.wav and pain/05.wav, so equal text isn't a reason to merge rows or to
// point both at one file.
VoiceLine RC_FEMALE_MALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/radiocity/female/male/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/radiocity/female/male/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/radiocity/female/male/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/radiocity/female/male/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rraah!", "Rraah!", "actors/radiocity/female/male/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Same length as the _MALE_GRUNT pair but another order: "Yah!" is row 4 here and row 2 there, and
// "Huh!" is row 2 here and row 3 there. An index is safe to reuse across the four tables as to
// range, but it doesn't select the same sound.
VoiceLine RC_MALE_FEMALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/radiocity/male/female/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hyah!", "Hyah!", "actors/radiocity/male/female/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/radiocity/male/female/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/radiocity/male/female/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/radiocity/male/female/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Rows 0 and 3, "Hah!" and "Ha!", differ by one letter and are separate files, 01.wav and 04.wav.
// They aren't duplicates, and removing one would also shift "Yah!" from row 4 to row 3, away from
// its matching file number.
VoiceLine RC_FEMALE_FEMALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/radiocity/female/female/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hyah!", "Hyah!", "actors/radiocity/female/female/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/radiocity/female/female/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/radiocity/female/female/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/radiocity/female/female/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// A cry in row 0 and spoken last words in row 1. The files sit in death directly below the two
// voice folders, without a parent such as fight or hire, and flamedeath, pain and complain are
// laid out in the same way.
VoiceLine RC_MALE_MALE_DEATH[2] = {
    {nullptr, "Aaargh!", "Aaargh!", "actors/radiocity/male/male/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No... not like this...", "No... not like this...", "actors/radiocity/male/male/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The second text repeats the dots of "No... not like this..." exactly. As nothing is masked, the
// two must stay equal down to the punctuation, or the text shown would depend on which of them is
// used.
VoiceLine RC_FEMALE_MALE_DEATH[2] = {
    {nullptr, "Aaargh!", "Aaargh!", "actors/radiocity/female/male/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No... not like this...", "No... not like this...", "actors/radiocity/female/male/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Follows the order of the _MALE_DEATH pair, with the cry first and the words second, so an index
// means the same kind of line in all four DEATH tables. Keep that order if a caller is to pick a
// cry or words by position.
VoiceLine RC_MALE_FEMALE_DEATH[2] = {
    {nullptr, "Aaah!", "Aaah!", "actors/radiocity/male/female/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh, no...", "Oh, no...", "actors/radiocity/male/female/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Links are absent from the four DEATH tables, which fits lines that nobody is meant to answer and
// that the speaker can't follow up. A link added here would be the first among the rows whose
// ninth value is 0.
VoiceLine RC_FEMALE_FEMALE_DEATH[2] = {
    {nullptr, "Aaah!", "Aaah!", "actors/radiocity/female/female/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh, no...", "Oh, no...", "actors/radiocity/female/female/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Last cries of someone on fire, kept apart from DEATH so that the cause can decide the table.
// There is some overlap with the burning lines at the end of the _MALE_PAIN tables, "Put it out!"
// among them, but these are separate recordings in flamedeath.
VoiceLine RC_MALE_MALE_FLAME_DEATH[3] = {
    {nullptr, "Aaah! I'm on fire!", "Aaah! I'm on fire!", "actors/radiocity/male/male/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out! Put it out!", "Put it out! Put it out!", "actors/radiocity/male/male/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "It burns!", "It burns!", "actors/radiocity/male/male/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Three rows where the DEATH tables have two, so index 2 is valid here but not there. Code that
// switches from one kind to the other on account of fire has to draw the index again, or at least
// after the table is settled.
VoiceLine RC_FEMALE_MALE_FLAME_DEATH[3] = {
    {nullptr, "Aaah! I'm on fire!", "Aaah! I'm on fire!", "actors/radiocity/female/male/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out! Put it out!", "Put it out! Put it out!", "actors/radiocity/female/male/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "It burns!", "It burns!", "actors/radiocity/female/male/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_FEMALE_FLAME_DEATH[3] = {
    {nullptr, "It burns! It burns!", "It burns! It burns!", "actors/radiocity/male/female/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Help me! I'm burning!", "Help me! I'm burning!", "actors/radiocity/male/female/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Make it stop!", "Make it stop!", "actors/radiocity/male/female/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The folder is written flamedeath, in one word, where the table name has an underscore. Folder
// names can't be derived from table names by lowering the case: DROP_WEAPON uses drop, GREETING
// uses greet and SHORT_REPLY uses short.
VoiceLine RC_FEMALE_FEMALE_FLAME_DEATH[3] = {
    {nullptr, "It burns! It burns!", "It burns! It burns!", "actors/radiocity/female/female/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Help me! I'm burning!", "Help me! I'm burning!", "actors/radiocity/female/female/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Make it stop!", "Make it stop!", "actors/radiocity/female/female/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Protests at being hit by one's own side, as "Whose side are you on?" shows. With 2 as the ninth
// value they rank with the refusals and not with the insults, and they have no link, so the
// protest gets no listed answer.
VoiceLine RC_MALE_MALE_COMPLAINT[2] = {
    {nullptr, "Hey, watch it!", "Hey, watch it!", "actors/radiocity/male/male/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whose side are you on?", "Whose side are you on?", "actors/radiocity/male/male/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two rows, half as many as in the _FEMALE_COMPLAINT pair, so only indices 0 and 1 may be used.
// The folder is complain, without the final t of the table name, and a path spelled like the table
// would not match.
VoiceLine RC_FEMALE_MALE_COMPLAINT[2] = {
    {nullptr, "Hey, watch it!", "Hey, watch it!", "actors/radiocity/female/male/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whose side are you on?", "Whose side are you on?", "actors/radiocity/female/male/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Four rows, so the valid indices are 0 to 3. "That hurt!" is a complaint to the person
// responsible and is stored here and not with the PAIN cries, which have 0 as the ninth value
// where this table has 2.
VoiceLine RC_MALE_FEMALE_COMPLAINT[4] = {
    {nullptr, "Hey!", "Hey!", "actors/radiocity/male/female/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch where you're shooting!", "Watch where you're shooting!", "actors/radiocity/male/female/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That hurt!", "That hurt!", "actors/radiocity/male/female/complain/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Are you blind?", "Are you blind?", "actors/radiocity/male/female/complain/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The texts and their order repeat RC_MALE_FEMALE_COMPLAINT, with female/female in the path. A
// line added to one must be added at the same position in the other, and both bounds raised, so
// that an index keeps giving the same words in either half.
VoiceLine RC_FEMALE_FEMALE_COMPLAINT[4] = {
    {nullptr, "Hey!", "Hey!", "actors/radiocity/female/female/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch where you're shooting!", "Watch where you're shooting!", "actors/radiocity/female/female/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That hurt!", "That hurt!", "actors/radiocity/female/female/complain/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Are you blind?", "Are you blind?", "actors/radiocity/female/female/complain/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two groups in one table: rows 0 to 9 are plain cries and rows 10 to 12 are the cries of someone
// on fire. A draw over all 13 would let a character shout "Fire! Fire!" after an ordinary hit, so
// the split at 10 matters to any code that picks a row. New plain cries belong before row 10,
// which moves the split and the burning rows with their file numbers.
VoiceLine RC_MALE_MALE_PAIN[13] = {
    {nullptr, "Ugh!", "Ugh!", "actors/radiocity/male/male/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Agh!", "Agh!", "actors/radiocity/male/male/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oof!", "Oof!", "actors/radiocity/male/male/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Argh!", "Argh!", "actors/radiocity/male/male/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/radiocity/male/male/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/radiocity/male/male/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Gah!", "Gah!", "actors/radiocity/male/male/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Uhh!", "Uhh!", "actors/radiocity/male/male/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/radiocity/male/male/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oww!", "Oww!", "actors/radiocity/male/male/pain/10.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/radiocity/male/male/pain/11.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire! Fire!", "Fire! Fire!", "actors/radiocity/male/male/pain/12.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out!", "Put it out!", "actors/radiocity/male/male/pain/13.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_MALE_PAIN[13] = {
    {nullptr, "Ugh!", "Ugh!", "actors/radiocity/female/male/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Agh!", "Agh!", "actors/radiocity/female/male/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oof!", "Oof!", "actors/radiocity/female/male/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Argh!", "Argh!", "actors/radiocity/female/male/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/radiocity/female/male/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/radiocity/female/male/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Gah!", "Gah!", "actors/radiocity/female/male/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Uhh!", "Uhh!", "actors/radiocity/female/male/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/radiocity/female/male/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oww!", "Oww!", "actors/radiocity/female/male/pain/10.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/radiocity/female/male/pain/11.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire! Fire!", "Fire! Fire!", "actors/radiocity/female/male/pain/12.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out!", "Put it out!", "actors/radiocity/female/male/pain/13.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The same two groups as in the _MALE_PAIN tables, but with the split at row 6: rows 0 to 5 are
// plain cries and rows 6 to 8 are about fire. A split of 10 taken from the longer tables would be
// past the end of these nine rows. What the two layouts share is that the last three rows are the
// burning ones, so length minus 3 gives the start in both: 13 - 3 = 10 and 9 - 3 = 6.
VoiceLine RC_MALE_FEMALE_PAIN[9] = {
    {nullptr, "Ow!", "Ow!", "actors/radiocity/male/female/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ah!", "Ah!", "actors/radiocity/male/female/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh!", "Oh!", "actors/radiocity/male/female/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/radiocity/male/female/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Eek!", "Eek!", "actors/radiocity/male/female/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/radiocity/male/female/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/radiocity/male/female/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire!", "Fire!", "actors/radiocity/male/female/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get it off me!", "Get it off me!", "actors/radiocity/male/female/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Counting from the end, the burning cries are the last three rows, here 6, 7 and 8 of nine.
// Adding a fourth burning line to one PAIN table alone would break that common rule, so the group
// should grow in all four tables or in none.
VoiceLine RC_FEMALE_FEMALE_PAIN[9] = {
    {nullptr, "Ow!", "Ow!", "actors/radiocity/female/female/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ah!", "Ah!", "actors/radiocity/female/female/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh!", "Oh!", "actors/radiocity/female/female/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/radiocity/female/female/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Eek!", "Eek!", "actors/radiocity/female/female/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/radiocity/female/female/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/radiocity/female/female/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire!", "Fire!", "actors/radiocity/female/female/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get it off me!", "Get it off me!", "actors/radiocity/female/female/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The path has a single voice folder, male/bum, where the other kinds have two, so a path built
// from two voice words wouldn't find these files. The ninth value is 2, and no row has an answer,
// not even the question "Spare some change?"
VoiceLine RC_MALE_BUM[6] = {
    {nullptr, "Shoo, shoo.", "Shoo, shoo.", "actors/radiocity/male/bum/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get along now.", "Get along now.", "actors/radiocity/male/bum/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Just lemme sit here.", "Just lemme sit here.", "actors/radiocity/male/bum/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Spare some change?", "Spare some change?", "actors/radiocity/male/bum/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave an old man be.", "Leave an old man be.", "actors/radiocity/male/bum/05.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Mumble, mumble.", "Mumble, mumble.", "actors/radiocity/male/bum/06.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The texts are those of RC_MALE_BUM word for word, including "Leave an old man be.", so the first
// word of the name changes only the folder, female/bum. Don't adapt the wording to the name, since
// the halves are meant to match row by row, with six rows in both.
VoiceLine RC_FEMALE_BUM[6] = {
    {nullptr, "Shoo, shoo.", "Shoo, shoo.", "actors/radiocity/female/bum/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get along now.", "Get along now.", "actors/radiocity/female/bum/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Just lemme sit here.", "Just lemme sit here.", "actors/radiocity/female/bum/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Spare some change?", "Spare some change?", "actors/radiocity/female/bum/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave an old man be.", "Leave an old man be.", "actors/radiocity/female/bum/05.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Mumble, mumble.", "Mumble, mumble.", "actors/radiocity/female/bum/06.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};
