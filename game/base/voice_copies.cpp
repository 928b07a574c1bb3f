// The radio-city episode's own recordings of the generic tables, line for
// line, for a male and a female voice.
#include "game/base/voice_content.h"

VoiceLine RC_MALE_PLAYER_INSULT_MILD[11] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Get lost.", "Get lost.", "actors/rcm/male/profanity/level1/cuss1-1.wav", 3, {2, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/rcm/male/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_MILD, "What are you looking at?", "What are you looking at?", "actors/rcm/male/profanity/level1/cuss1-3.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/rcm/male/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_MILD, "You got a problem?", "You got a problem?", "actors/rcm/male/profanity/level1/cuss1-5.wav", 3, {0, 6, 8}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move it.", "Move it.", "actors/rcm/male/profanity/level1/cuss1-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Out of my way.", "Out of my way.", "actors/rcm/male/profanity/level1/cuss1-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/rcm/male/profanity/level1/cuss1-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of my face.", "Get out of my face.", "actors/rcm/male/profanity/level1/cuss1-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Buzz off.", "Buzz off.", "actors/rcm/male/profanity/level1/cuss1-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go away.", "Go away.", "actors/rcm/male/profanity/level1/cuss1-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_PLAYER_INSULT_MILD[11] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Get lost.", "Get lost.", "actors/rcf/male/profanity/level1/cuss1-1.wav", 3, {2, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/rcf/male/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_MILD, "What are you looking at?", "What are you looking at?", "actors/rcf/male/profanity/level1/cuss1-3.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/rcf/male/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_MILD, "You got a problem?", "You got a problem?", "actors/rcf/male/profanity/level1/cuss1-5.wav", 3, {0, 6, 8}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move it.", "Move it.", "actors/rcf/male/profanity/level1/cuss1-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Out of my way.", "Out of my way.", "actors/rcf/male/profanity/level1/cuss1-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Scram.", "Scram.", "actors/rcf/male/profanity/level1/cuss1-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of my face.", "Get out of my face.", "actors/rcf/male/profanity/level1/cuss1-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Buzz off.", "Buzz off.", "actors/rcf/male/profanity/level1/cuss1-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go away.", "Go away.", "actors/rcf/male/profanity/level1/cuss1-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_PLAYER_INSULT_HARD[17] = {
    {RC_MALE_PLAYER_INSULT_HARD, "You looking for trouble?", "You looking for trouble?", "actors/rcm/male/profanity/level2/cuss2-1.wav", 3, {3, 5, 12}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/rcm/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/rcm/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/rcm/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/rcm/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/rcm/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/rcm/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/rcm/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/rcm/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_MALE_PLAYER_INSULT_HARD, "You talking to me?", "You talking to me?", "actors/rcm/male/profanity/level2/cuss2-10.wav", 3, {8, 10, 15}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/rcm/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/rcm/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/rcm/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/rcm/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/rcm/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your @*%$#! mouth.", "actors/rcm/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/rcm/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_PLAYER_INSULT_HARD[17] = {
    {RC_FEMALE_PLAYER_INSULT_HARD, "You looking for trouble?", "You looking for trouble?", "actors/rcf/male/profanity/level2/cuss2-1.wav", 3, {3, 5, 12}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/rcf/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/rcf/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/rcf/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/rcf/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/rcf/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/rcf/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/rcf/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/rcf/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {RC_FEMALE_PLAYER_INSULT_HARD, "You talking to me?", "You talking to me?", "actors/rcf/male/profanity/level2/cuss2-10.wav", 3, {8, 10, 15}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/rcf/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/rcf/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/rcf/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/rcf/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/rcf/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your @*%$#! mouth.", "actors/rcf/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/rcf/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_PLAYER_INSULT_WORST[2] = {
    {RC_MALE_PLAYER_INSULT_WORST, "That's it. You're finished.", "That's it. You're finished.", "actors/rcm/male/profanity/level3/cuss3-1.wav", 1, {1}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Get lost or get hurt.", "Last warning. Get lost or get hurt.", "actors/rcm/male/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_PLAYER_INSULT_WORST[2] = {
    {RC_FEMALE_PLAYER_INSULT_WORST, "That's it. You're finished.", "That's it. You're finished.", "actors/rcf/male/profanity/level3/cuss3-1.wav", 1, {1}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Get lost or get hurt.", "Last warning. Get lost or get hurt.", "actors/rcf/male/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_FOLLOWER_ATTACK[5] = {
    {nullptr, "I'm on it.", "I'm on it.", "actors/rcm/male/hired/attack/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Consider it done.", "Consider it done.", "actors/rcm/male/hired/attack/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "He's mine.", "He's mine.", "actors/rcm/male/hired/attack/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Going in.", "Going in.", "actors/rcm/male/hired/attack/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got him.", "Got him.", "actors/rcm/male/hired/attack/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_FOLLOWER_ATTACK[5] = {
    {nullptr, "I'm on it.", "I'm on it.", "actors/rcf/male/hired/attack/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Consider it done.", "Consider it done.", "actors/rcf/male/hired/attack/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "He's mine.", "He's mine.", "actors/rcf/male/hired/attack/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Going in.", "Going in.", "actors/rcf/male/hired/attack/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got him.", "Got him.", "actors/rcf/male/hired/attack/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_PRICE[16] = {
    {nullptr, "I'll tag along for nothing, if you want.", "I'll tag along for nothing, if you want.", "actors/rcm/male/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No charge. Want me along?", "No charge. Want me along?", "actors/rcm/male/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five bucks and I'm with you.", "Twenty-five bucks and I'm with you.", "actors/rcm/male/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Pay me twenty-five and I'm yours.", "Pay me twenty-five and I'm yours.", "actors/rcm/male/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks gets you a partner.", "Fifty bucks gets you a partner.", "actors/rcm/male/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll need fifty up front.", "I'll need fifty up front.", "actors/rcm/male/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five and we're in business.", "Seventy-five and we're in business.", "actors/rcm/male/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It'll cost you seventy-five.", "It'll cost you seventy-five.", "actors/rcm/male/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred bucks. Take it or leave it.", "A hundred bucks. Take it or leave it.", "actors/rcm/male/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't work for less than a hundred.", "I don't work for less than a hundred.", "actors/rcm/male/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Hundred and a quarter, friend.", "Hundred and a quarter, friend.", "actors/rcm/male/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I watch your back.", "One twenty-five and I watch your back.", "actors/rcm/male/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. I'm worth it.", "A hundred and fifty. I'm worth it.", "actors/rcm/male/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, cash.", "One fifty, cash.", "actors/rcm/male/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Good help ain't cheap. Real money, pal.", "Good help ain't cheap. Real money, pal.", "actors/rcm/male/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You want the best? You pay the best.", "You want the best? You pay the best.", "actors/rcm/male/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_FEMALE_MALE_PRICE[16] = {
    {nullptr, "I'll tag along for nothing, if you want.", "I'll tag along for nothing, if you want.", "actors/rcf/male/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No charge. Want me along?", "No charge. Want me along?", "actors/rcf/male/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five bucks and I'm with you.", "Twenty-five bucks and I'm with you.", "actors/rcf/male/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Pay me twenty-five and I'm yours.", "Pay me twenty-five and I'm yours.", "actors/rcf/male/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks gets you a partner.", "Fifty bucks gets you a partner.", "actors/rcf/male/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll need fifty up front.", "I'll need fifty up front.", "actors/rcf/male/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five and we're in business.", "Seventy-five and we're in business.", "actors/rcf/male/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It'll cost you seventy-five.", "It'll cost you seventy-five.", "actors/rcf/male/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred bucks. Take it or leave it.", "A hundred bucks. Take it or leave it.", "actors/rcf/male/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't work for less than a hundred.", "I don't work for less than a hundred.", "actors/rcf/male/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Hundred and a quarter, friend.", "Hundred and a quarter, friend.", "actors/rcf/male/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I watch your back.", "One twenty-five and I watch your back.", "actors/rcf/male/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. I'm worth it.", "A hundred and fifty. I'm worth it.", "actors/rcf/male/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, cash.", "One fifty, cash.", "actors/rcf/male/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Good help ain't cheap. Real money, pal.", "Good help ain't cheap. Real money, pal.", "actors/rcf/male/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You want the best? You pay the best.", "You want the best? You pay the best.", "actors/rcf/male/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_MALE_FEMALE_PRICE[16] = {
    {nullptr, "I'll come along for free, honey.", "I'll come along for free, honey.", "actors/rcm/female/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You don't have to pay me. Want company?", "You don't have to pay me. Want company?", "actors/rcm/female/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five and I'm all yours.", "Twenty-five and I'm all yours.", "actors/rcm/female/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It's twenty-five, sugar.", "It's twenty-five, sugar.", "actors/rcm/female/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks, and I bring my own gun.", "Fifty bucks, and I bring my own gun.", "actors/rcm/female/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty, up front.", "Fifty, up front.", "actors/rcm/female/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five, and that's a bargain.", "Seventy-five, and that's a bargain.", "actors/rcm/female/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll do it for seventy-five.", "I'll do it for seventy-five.", "actors/rcm/female/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred, and I don't haggle.", "A hundred, and I don't haggle.", "actors/rcm/female/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One hundred. Cash.", "One hundred. Cash.", "actors/rcm/female/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and twenty-five, darling.", "A hundred and twenty-five, darling.", "actors/rcm/female/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I'm yours.", "One twenty-five and I'm yours.", "actors/rcm/female/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. Don't look at me like that.", "A hundred and fifty. Don't look at me like that.", "actors/rcm/female/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, baby.", "One fifty, baby.", "actors/rcm/female/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Quality costs, sweetheart.", "Quality costs, sweetheart.", "actors/rcm/female/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You can't afford me. Or can you?", "You can't afford me. Or can you?", "actors/rcm/female/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_PRICE[16] = {
    {nullptr, "I'll come along for free, honey.", "I'll come along for free, honey.", "actors/rcf/female/hire/price/01.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You don't have to pay me. Want company?", "You don't have to pay me. Want company?", "actors/rcf/female/hire/price/02.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Twenty-five and I'm all yours.", "Twenty-five and I'm all yours.", "actors/rcf/female/hire/price/03.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "It's twenty-five, sugar.", "It's twenty-five, sugar.", "actors/rcf/female/hire/price/04.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty bucks, and I bring my own gun.", "Fifty bucks, and I bring my own gun.", "actors/rcf/female/hire/price/05.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Fifty, up front.", "Fifty, up front.", "actors/rcf/female/hire/price/06.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Seventy-five, and that's a bargain.", "Seventy-five, and that's a bargain.", "actors/rcf/female/hire/price/07.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I'll do it for seventy-five.", "I'll do it for seventy-five.", "actors/rcf/female/hire/price/08.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred, and I don't haggle.", "A hundred, and I don't haggle.", "actors/rcf/female/hire/price/09.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One hundred. Cash.", "One hundred. Cash.", "actors/rcf/female/hire/price/10.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and twenty-five, darling.", "A hundred and twenty-five, darling.", "actors/rcf/female/hire/price/11.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One twenty-five and I'm yours.", "One twenty-five and I'm yours.", "actors/rcf/female/hire/price/12.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A hundred and fifty. Don't look at me like that.", "A hundred and fifty. Don't look at me like that.", "actors/rcf/female/hire/price/13.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "One fifty, baby.", "One fifty, baby.", "actors/rcf/female/hire/price/14.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Quality costs, sweetheart.", "Quality costs, sweetheart.", "actors/rcf/female/hire/price/15.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You can't afford me. Or can you?", "You can't afford me. Or can you?", "actors/rcf/female/hire/price/16.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

VoiceLine RC_MALE_MALE_AGREE[11] = {
    {nullptr, "Sounds good to me.", "Sounds good to me.", "actors/rcm/male/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You got yourself a deal.", "You got yourself a deal.", "actors/rcm/male/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "All right, I'm in.", "All right, I'm in.", "actors/rcm/male/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, why not.", "Yeah, why not.", "actors/rcm/male/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal.", "Deal.", "actors/rcm/male/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Count me in.", "Count me in.", "actors/rcm/male/hire/agree/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, let's do it.", "Okay, let's do it.", "actors/rcm/male/hire/agree/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Fair enough.", "Fair enough.", "actors/rcm/male/hire/agree/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lead the way, boss.", "Lead the way, boss.", "actors/rcm/male/hire/agree/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You're the boss.", "You're the boss.", "actors/rcm/male/hire/agree/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I got your back.", "I got your back.", "actors/rcm/male/hire/agree/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_MALE_AGREE[11] = {
    {nullptr, "Sounds good to me.", "Sounds good to me.", "actors/rcf/male/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You got yourself a deal.", "You got yourself a deal.", "actors/rcf/male/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "All right, I'm in.", "All right, I'm in.", "actors/rcf/male/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, why not.", "Yeah, why not.", "actors/rcf/male/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal.", "Deal.", "actors/rcf/male/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Count me in.", "Count me in.", "actors/rcf/male/hire/agree/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, let's do it.", "Okay, let's do it.", "actors/rcf/male/hire/agree/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Fair enough.", "Fair enough.", "actors/rcf/male/hire/agree/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lead the way, boss.", "Lead the way, boss.", "actors/rcf/male/hire/agree/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You're the boss.", "You're the boss.", "actors/rcf/male/hire/agree/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I got your back.", "I got your back.", "actors/rcf/male/hire/agree/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_FEMALE_AGREE[5] = {
    {nullptr, "You've got a deal, honey.", "You've got a deal, honey.", "actors/rcm/female/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, I'm in.", "Okay, I'm in.", "actors/rcm/female/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sounds fine to me.", "Sounds fine to me.", "actors/rcm/female/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Why not.", "Why not.", "actors/rcm/female/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal, sugar.", "Deal, sugar.", "actors/rcm/female/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_AGREE[5] = {
    {nullptr, "You've got a deal, honey.", "You've got a deal, honey.", "actors/rcf/female/hire/agree/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Okay, I'm in.", "Okay, I'm in.", "actors/rcf/female/hire/agree/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sounds fine to me.", "Sounds fine to me.", "actors/rcf/female/hire/agree/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Why not.", "Why not.", "actors/rcf/female/hire/agree/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Deal, sugar.", "Deal, sugar.", "actors/rcf/female/hire/agree/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_DECLINE[3] = {
    {nullptr, "Then quit wasting my time.", "Then quit wasting my time.", "actors/rcm/male/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Suit yourself.", "Suit yourself.", "actors/rcm/male/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss.", "Your loss.", "actors/rcm/male/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_DECLINE[3] = {
    {nullptr, "Then quit wasting my time.", "Then quit wasting my time.", "actors/rcf/male/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Suit yourself.", "Suit yourself.", "actors/rcf/male/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss.", "Your loss.", "actors/rcf/male/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_DECLINE[3] = {
    {nullptr, "Fine, be that way.", "Fine, be that way.", "actors/rcm/female/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss, honey.", "Your loss, honey.", "actors/rcm/female/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/rcm/female/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_DECLINE[3] = {
    {nullptr, "Fine, be that way.", "Fine, be that way.", "actors/rcf/female/hire/decline/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Your loss, honey.", "Your loss, honey.", "actors/rcf/female/hire/decline/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever.", "Whatever.", "actors/rcf/female/hire/decline/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_NO_MONEY[2] = {
    {nullptr, "Come back when you've got the cash.", "Come back when you've got the cash.", "actors/rcm/male/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You ain't got that kind of money.", "You ain't got that kind of money.", "actors/rcm/male/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_NO_MONEY[2] = {
    {nullptr, "Come back when you've got the cash.", "Come back when you've got the cash.", "actors/rcf/male/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You ain't got that kind of money.", "You ain't got that kind of money.", "actors/rcf/male/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_NO_MONEY[2] = {
    {nullptr, "You can't afford me, sugar.", "You can't afford me, sugar.", "actors/rcm/female/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back with some money.", "Come back with some money.", "actors/rcm/female/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_NO_MONEY[2] = {
    {nullptr, "You can't afford me, sugar.", "You can't afford me, sugar.", "actors/rcf/female/hire/nomoney/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Come back with some money.", "Come back with some money.", "actors/rcf/female/hire/nomoney/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_WITHDRAW[2] = {
    {nullptr, "Changed your mind, huh?", "Changed your mind, huh?", "actors/rcm/male/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it then.", "Forget it then.", "actors/rcm/male/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_WITHDRAW[2] = {
    {nullptr, "Changed your mind, huh?", "Changed your mind, huh?", "actors/rcf/male/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it then.", "Forget it then.", "actors/rcf/male/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_WITHDRAW[2] = {
    {nullptr, "Make up your mind.", "Make up your mind.", "actors/rcm/female/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, then.", "Forget it, then.", "actors/rcm/female/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_WITHDRAW[2] = {
    {nullptr, "Make up your mind.", "Make up your mind.", "actors/rcf/female/hire/withdraw/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, then.", "Forget it, then.", "actors/rcf/female/hire/withdraw/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_REFUSE[2] = {
    {nullptr, "No way. Not for you.", "No way. Not for you.", "actors/rcm/male/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, I'm not interested.", "Forget it, I'm not interested.", "actors/rcm/male/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_REFUSE[2] = {
    {nullptr, "No way. Not for you.", "No way. Not for you.", "actors/rcf/male/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Forget it, I'm not interested.", "Forget it, I'm not interested.", "actors/rcf/male/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_REFUSE[2] = {
    {nullptr, "Not a chance.", "Not a chance.", "actors/rcm/female/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I don't think so.", "I don't think so.", "actors/rcm/female/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_REFUSE[2] = {
    {nullptr, "Not a chance.", "Not a chance.", "actors/rcf/female/hire/refuse/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I don't think so.", "I don't think so.", "actors/rcf/female/hire/refuse/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_NEW_HIRE[3] = {
    {nullptr, "Lead the way, honey.", "Lead the way, honey.", "actors/rcm/female/hire/hired/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm right behind you.", "I'm right behind you.", "actors/rcm/female/hire/hired/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go, boss.", "Let's go, boss.", "actors/rcm/female/hire/hired/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_NEW_HIRE[3] = {
    {nullptr, "Lead the way, honey.", "Lead the way, honey.", "actors/rcf/female/hire/hired/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm right behind you.", "I'm right behind you.", "actors/rcf/female/hire/hired/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's go, boss.", "Let's go, boss.", "actors/rcf/female/hire/hired/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_GREETING[16] = {
    {VOICE_PLAYER_GREETING, "Hey there.", "Hey there.", "actors/rcm/male/neutral/greet/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening.", "Evening.", "actors/rcm/male/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "How you doing?", "How you doing?", "actors/rcm/male/neutral/greet/03.wav", 2, {0, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night, huh?", "Nice night, huh?", "actors/rcm/male/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "What's new?", "What's new?", "actors/rcm/male/neutral/greet/05.wav", 1, {1}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, I know you?", "Hey, I know you?", "actors/rcm/male/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch yourself around here.", "Watch yourself around here.", "actors/rcm/male/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Yeah? What do you need?", "Yeah? What do you need?", "actors/rcm/male/neutral/greet/08.wav", 1, {4}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep it moving, friend.", "Keep it moving, friend.", "actors/rcm/male/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Quiet around here tonight.", "Quiet around here tonight.", "actors/rcm/male/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You new in the neighborhood?", "You new in the neighborhood?", "actors/rcm/male/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't see you around much.", "Don't see you around much.", "actors/rcm/male/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay out of trouble.", "Stay out of trouble.", "actors/rcm/male/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cold one tonight.", "Cold one tonight.", "actors/rcm/male/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Hey, buddy.", "Hey, buddy.", "actors/rcm/male/neutral/greet/15.wav", 3, {0, 1, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Mind your step.", "Mind your step.", "actors/rcm/male/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_MALE_GREETING[16] = {
    {VOICE_PLAYER_GREETING, "Hey there.", "Hey there.", "actors/rcf/male/neutral/greet/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening.", "Evening.", "actors/rcf/male/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "How you doing?", "How you doing?", "actors/rcf/male/neutral/greet/03.wav", 2, {0, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night, huh?", "Nice night, huh?", "actors/rcf/male/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "What's new?", "What's new?", "actors/rcf/male/neutral/greet/05.wav", 1, {1}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, I know you?", "Hey, I know you?", "actors/rcf/male/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch yourself around here.", "Watch yourself around here.", "actors/rcf/male/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Yeah? What do you need?", "Yeah? What do you need?", "actors/rcf/male/neutral/greet/08.wav", 1, {4}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep it moving, friend.", "Keep it moving, friend.", "actors/rcf/male/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Quiet around here tonight.", "Quiet around here tonight.", "actors/rcf/male/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You new in the neighborhood?", "You new in the neighborhood?", "actors/rcf/male/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't see you around much.", "Don't see you around much.", "actors/rcf/male/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay out of trouble.", "Stay out of trouble.", "actors/rcf/male/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cold one tonight.", "Cold one tonight.", "actors/rcf/male/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Hey, buddy.", "Hey, buddy.", "actors/rcf/male/neutral/greet/15.wav", 3, {0, 1, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Mind your step.", "Mind your step.", "actors/rcf/male/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_FEMALE_GREETING[16] = {
    {nullptr, "Hi there.", "Hi there.", "actors/rcm/female/neutral/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening, stranger.", "Evening, stranger.", "actors/rcm/female/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Well, look who's here.", "Well, look who's here.", "actors/rcm/female/neutral/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hello, handsome.", "Hello, handsome.", "actors/rcm/female/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You lost, sweetie?", "You lost, sweetie?", "actors/rcm/female/neutral/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey yourself.", "Hey yourself.", "actors/rcm/female/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night for a walk.", "Nice night for a walk.", "actors/rcm/female/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can I help you?", "Can I help you?", "actors/rcm/female/neutral/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Careful out here, hon.", "Careful out here, hon.", "actors/rcm/female/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Haven't seen you before.", "Haven't seen you before.", "actors/rcm/female/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What brings you around?", "What brings you around?", "actors/rcm/female/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/rcm/female/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking for someone?", "Looking for someone?", "actors/rcm/female/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't be shy.", "Don't be shy.", "actors/rcm/female/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take care of yourself.", "Take care of yourself.", "actors/rcm/female/neutral/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "See you around.", "See you around.", "actors/rcm/female/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_GREETING[16] = {
    {nullptr, "Hi there.", "Hi there.", "actors/rcf/female/neutral/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening, stranger.", "Evening, stranger.", "actors/rcf/female/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Well, look who's here.", "Well, look who's here.", "actors/rcf/female/neutral/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hello, handsome.", "Hello, handsome.", "actors/rcf/female/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You lost, sweetie?", "You lost, sweetie?", "actors/rcf/female/neutral/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey yourself.", "Hey yourself.", "actors/rcf/female/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night for a walk.", "Nice night for a walk.", "actors/rcf/female/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can I help you?", "Can I help you?", "actors/rcf/female/neutral/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Careful out here, hon.", "Careful out here, hon.", "actors/rcf/female/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Haven't seen you before.", "Haven't seen you before.", "actors/rcf/female/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What brings you around?", "What brings you around?", "actors/rcf/female/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/rcf/female/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking for someone?", "Looking for someone?", "actors/rcf/female/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't be shy.", "Don't be shy.", "actors/rcf/female/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take care of yourself.", "Take care of yourself.", "actors/rcf/female/neutral/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "See you around.", "See you around.", "actors/rcf/female/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_SHORT_REPLY[2] = {
    {nullptr, "Yeah, yeah.", "Yeah, yeah.", "actors/rcm/male/neutral/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever you say.", "Whatever you say.", "actors/rcm/male/neutral/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_SHORT_REPLY[2] = {
    {nullptr, "Yeah, yeah.", "Yeah, yeah.", "actors/rcf/male/neutral/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever you say.", "Whatever you say.", "actors/rcf/male/neutral/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_INSULT_1[5] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Get lost, creep.", "Get lost, creep.", "actors/rcm/female/profanity/level1/cuss1-1.wav", 2, {0, 7}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/rcm/female/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not interested.", "Not interested.", "actors/rcm/female/profanity/level1/cuss1-3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother someone else.", "Go bother someone else.", "actors/rcm/female/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone.", "Leave me alone.", "actors/rcm/female/profanity/level1/cuss1-5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_INSULT_1[5] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Get lost, creep.", "Get lost, creep.", "actors/rcf/female/profanity/level1/cuss1-1.wav", 2, {0, 7}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/rcf/female/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not interested.", "Not interested.", "actors/rcf/female/profanity/level1/cuss1-3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother someone else.", "Go bother someone else.", "actors/rcf/female/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone.", "Leave me alone.", "actors/rcf/female/profanity/level1/cuss1-5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_INSULT_2[4] = {
    {nullptr, "Watch your mouth, jerk.", "Watch your mouth, jerk.", "actors/rcm/female/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Who do you think you are?", "Who do you think you are?", "actors/rcm/female/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep it up and you'll be sorry.", "Keep it up and you'll be sorry.", "actors/rcm/female/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You've got some nerve.", "You've got some nerve.", "actors/rcm/female/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_INSULT_2[4] = {
    {nullptr, "Watch your mouth, jerk.", "Watch your mouth, jerk.", "actors/rcf/female/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Who do you think you are?", "Who do you think you are?", "actors/rcf/female/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep it up and you'll be sorry.", "Keep it up and you'll be sorry.", "actors/rcf/female/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You've got some nerve.", "You've got some nerve.", "actors/rcf/female/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_FEMALE_INSULT_3[3] = {
    {nullptr, "That's it, you're dead meat.", "That's it, you're dead meat.", "actors/rcm/female/profanity/level3/cuss3-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it, creep.", "You asked for it, creep.", "actors/rcm/female/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody talks to me like that.", "Nobody talks to me like that.", "actors/rcm/female/profanity/level3/cuss3-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_INSULT_3[3] = {
    {nullptr, "That's it, you're dead meat.", "That's it, you're dead meat.", "actors/rcf/female/profanity/level3/cuss3-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it, creep.", "You asked for it, creep.", "actors/rcf/female/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody talks to me like that.", "Nobody talks to me like that.", "actors/rcf/female/profanity/level3/cuss3-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_FEMALE_PUT_AWAY[4] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Put that thing away.", "Put that thing away.", "actors/rcm/female/warn/putaway/01.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, lose the gun.", "Hey, lose the gun.", "actors/rcm/female/warn/putaway/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put it away before somebody gets hurt.", "Put it away before somebody gets hurt.", "actors/rcm/female/warn/putaway/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy with that gun, mister.", "Easy with that gun, mister.", "actors/rcm/female/warn/putaway/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_PUT_AWAY[4] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Put that thing away.", "Put that thing away.", "actors/rcf/female/warn/putaway/01.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, lose the gun.", "Hey, lose the gun.", "actors/rcf/female/warn/putaway/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put it away before somebody gets hurt.", "Put it away before somebody gets hurt.", "actors/rcf/female/warn/putaway/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy with that gun, mister.", "Easy with that gun, mister.", "actors/rcf/female/warn/putaway/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_MALE_DROP_WEAPON[3] = {
    {RC_MALE_PLAYER_INSULT_MILD, "Put the piece away, pal.", "Put the piece away, pal.", "actors/rcm/male/warn/drop/01.wav", 2, {4, 0}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the gun. Now.", "Lose the gun. Now.", "actors/rcm/male/warn/drop/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You pointing that at me? Drop it.", "You pointing that at me? Drop it.", "actors/rcm/male/warn/drop/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_MALE_DROP_WEAPON[3] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "Put the piece away, pal.", "Put the piece away, pal.", "actors/rcf/male/warn/drop/01.wav", 2, {4, 0}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the gun. Now.", "Lose the gun. Now.", "actors/rcf/male/warn/drop/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You pointing that at me? Drop it.", "You pointing that at me? Drop it.", "actors/rcf/male/warn/drop/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_MALE_TRESPASS[2] = {
    {RC_MALE_PLAYER_INSULT_MILD, "This is our street. Get off it.", "This is our street. Get off it.", "actors/rcm/male/warn/trespass/01.wav", 3, {0, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're on our turf. Walk away.", "You're on our turf. Walk away.", "actors/rcm/male/warn/trespass/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_MALE_TRESPASS[2] = {
    {RC_FEMALE_PLAYER_INSULT_MILD, "This is our street. Get off it.", "This is our street. Get off it.", "actors/rcf/male/warn/trespass/01.wav", 3, {0, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're on our turf. Walk away.", "You're on our turf. Walk away.", "actors/rcf/male/warn/trespass/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_FEMALE_CHAT[16] = {
    {RC_MALE_FEMALE_CHAT, "Did you hear about Rita?", "Did you hear about Rita?", "actors/rcm/female/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No, what happened?", "No, what happened?", "actors/rcm/female/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I don't want to know.", "I don't want to know.", "actors/rcm/female/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "Is it always this cold?", "Is it always this cold?", "actors/rcm/female/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Every night this week.", "Every night this week.", "actors/rcm/female/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You get used to it.", "You get used to it.", "actors/rcm/female/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "Where's your man tonight?", "Where's your man tonight?", "actors/rcm/female/neutral/chat/07.wav", 2, {7, 8}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Out with the boys, as usual.", "Out with the boys, as usual.", "actors/rcm/female/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/rcm/female/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The rent went up again.", "The rent went up again.", "actors/rcm/female/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This street gets worse every year.", "This street gets worse every year.", "actors/rcm/female/neutral/chat/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I heard shots last night.", "I heard shots last night.", "actors/rcm/female/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_FEMALE_CHAT, "You want a smoke?", "You want a smoke?", "actors/rcm/female/neutral/chat/13.wav", 2, {13, 14}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Thanks, honey.", "Thanks, honey.", "actors/rcm/female/neutral/chat/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I quit. Again.", "I quit. Again.", "actors/rcm/female/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/rcm/female/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_CHAT[16] = {
    {RC_FEMALE_FEMALE_CHAT, "Did you hear about Rita?", "Did you hear about Rita?", "actors/rcf/female/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No, what happened?", "No, what happened?", "actors/rcf/female/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I don't want to know.", "I don't want to know.", "actors/rcf/female/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "Is it always this cold?", "Is it always this cold?", "actors/rcf/female/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Every night this week.", "Every night this week.", "actors/rcf/female/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You get used to it.", "You get used to it.", "actors/rcf/female/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "Where's your man tonight?", "Where's your man tonight?", "actors/rcf/female/neutral/chat/07.wav", 2, {7, 8}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Out with the boys, as usual.", "Out with the boys, as usual.", "actors/rcf/female/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/rcf/female/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The rent went up again.", "The rent went up again.", "actors/rcf/female/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This street gets worse every year.", "This street gets worse every year.", "actors/rcf/female/neutral/chat/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I heard shots last night.", "I heard shots last night.", "actors/rcf/female/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_FEMALE_CHAT, "You want a smoke?", "You want a smoke?", "actors/rcf/female/neutral/chat/13.wav", 2, {13, 14}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Thanks, honey.", "Thanks, honey.", "actors/rcf/female/neutral/chat/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I quit. Again.", "I quit. Again.", "actors/rcf/female/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/rcf/female/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_CHAT[20] = {
    {RC_MALE_MALE_CHAT, "You see the game last night?", "You see the game last night?", "actors/rcm/male/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, what a mess.", "Yeah, what a mess.", "actors/rcm/male/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nah, I was working.", "Nah, I was working.", "actors/rcm/male/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "Got a light?", "Got a light?", "actors/rcm/male/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here you go.", "Here you go.", "actors/rcm/male/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sorry, I'm out.", "Sorry, I'm out.", "actors/rcm/male/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "How's business?", "How's business?", "actors/rcm/male/neutral/chat/07.wav", 3, {7, 8, 9}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Slow. Real slow.", "Slow. Real slow.", "actors/rcm/male/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can't complain.", "Can't complain.", "actors/rcm/male/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/rcm/male/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "You hear who got picked up?", "You hear who got picked up?", "actors/rcm/male/neutral/chat/11.wav", 2, {11, 12}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah. Tough break.", "Yeah. Tough break.", "actors/rcm/male/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Serves him right.", "Serves him right.", "actors/rcm/male/neutral/chat/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_MALE_MALE_CHAT, "Where's the money?", "Where's the money?", "actors/rcm/male/neutral/chat/14.wav", 2, {14, 15}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I told you, Friday.", "I told you, Friday.", "actors/rcm/male/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Relax, you'll get it.", "Relax, you'll get it.", "actors/rcm/male/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This neighborhood's going to the dogs.", "This neighborhood's going to the dogs.", "actors/rcm/male/neutral/chat/17.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I need a drink.", "I need a drink.", "actors/rcm/male/neutral/chat/18.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cops were around again.", "Cops were around again.", "actors/rcm/male/neutral/chat/19.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your eyes open tonight.", "Keep your eyes open tonight.", "actors/rcm/male/neutral/chat/20.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_FEMALE_MALE_CHAT[20] = {
    {RC_FEMALE_MALE_CHAT, "You see the game last night?", "You see the game last night?", "actors/rcf/male/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, what a mess.", "Yeah, what a mess.", "actors/rcf/male/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nah, I was working.", "Nah, I was working.", "actors/rcf/male/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "Got a light?", "Got a light?", "actors/rcf/male/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here you go.", "Here you go.", "actors/rcf/male/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sorry, I'm out.", "Sorry, I'm out.", "actors/rcf/male/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "How's business?", "How's business?", "actors/rcf/male/neutral/chat/07.wav", 3, {7, 8, 9}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Slow. Real slow.", "Slow. Real slow.", "actors/rcf/male/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can't complain.", "Can't complain.", "actors/rcf/male/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/rcf/male/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "You hear who got picked up?", "You hear who got picked up?", "actors/rcf/male/neutral/chat/11.wav", 2, {11, 12}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah. Tough break.", "Yeah. Tough break.", "actors/rcf/male/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Serves him right.", "Serves him right.", "actors/rcf/male/neutral/chat/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {RC_FEMALE_MALE_CHAT, "Where's the money?", "Where's the money?", "actors/rcf/male/neutral/chat/14.wav", 2, {14, 15}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I told you, Friday.", "I told you, Friday.", "actors/rcf/male/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Relax, you'll get it.", "Relax, you'll get it.", "actors/rcf/male/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This neighborhood's going to the dogs.", "This neighborhood's going to the dogs.", "actors/rcf/male/neutral/chat/17.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I need a drink.", "I need a drink.", "actors/rcf/male/neutral/chat/18.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cops were around again.", "Cops were around again.", "actors/rcf/male/neutral/chat/19.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your eyes open tonight.", "Keep your eyes open tonight.", "actors/rcf/male/neutral/chat/20.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine RC_MALE_MALE_WOUNDED[2] = {
    {nullptr, "I'm hit bad, boss.", "I'm hit bad, boss.", "actors/rcm/male/hired/wounded/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I need a doctor.", "I need a doctor.", "actors/rcm/male/hired/wounded/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_WOUNDED[2] = {
    {nullptr, "I'm hit bad, boss.", "I'm hit bad, boss.", "actors/rcf/male/hired/wounded/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I need a doctor.", "I need a doctor.", "actors/rcf/male/hired/wounded/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_FIGHT[10] = {
    {nullptr, "Come on! Come on!", "Come on! Come on!", "actors/rcm/male/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're going down!", "You're going down!", "actors/rcm/male/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that all you got?", "Is that all you got?", "actors/rcm/male/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat this!", "Eat this!", "actors/rcm/male/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll bury you!", "I'll bury you!", "actors/rcm/male/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us!", "Nobody messes with us!", "actors/rcm/male/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You picked the wrong street!", "You picked the wrong street!", "actors/rcm/male/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Die, you bum!", "Die, you bum!", "actors/rcm/male/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that!", "Take that!", "actors/rcm/male/fight/taunt/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're dead, pal!", "You're dead, pal!", "actors/rcm/male/fight/taunt/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_MALE_FIGHT[10] = {
    {nullptr, "Come on! Come on!", "Come on! Come on!", "actors/rcf/male/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're going down!", "You're going down!", "actors/rcf/male/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that all you got?", "Is that all you got?", "actors/rcf/male/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat this!", "Eat this!", "actors/rcf/male/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll bury you!", "I'll bury you!", "actors/rcf/male/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us!", "Nobody messes with us!", "actors/rcf/male/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You picked the wrong street!", "You picked the wrong street!", "actors/rcf/male/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Die, you bum!", "Die, you bum!", "actors/rcf/male/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that!", "Take that!", "actors/rcf/male/fight/taunt/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're dead, pal!", "You're dead, pal!", "actors/rcf/male/fight/taunt/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_FEMALE_FIGHT[8] = {
    {nullptr, "You want some?", "You want some?", "actors/rcm/female/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get off my street!", "Get off my street!", "actors/rcm/female/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, creep!", "Take that, creep!", "actors/rcm/female/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll show you!", "I'll show you!", "actors/rcm/female/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/rcm/female/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You messed with the wrong girl!", "You messed with the wrong girl!", "actors/rcm/female/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that it?", "Is that it?", "actors/rcm/female/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get it!", "Come and get it!", "actors/rcm/female/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_FIGHT[8] = {
    {nullptr, "You want some?", "You want some?", "actors/rcf/female/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get off my street!", "Get off my street!", "actors/rcf/female/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, creep!", "Take that, creep!", "actors/rcf/female/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll show you!", "I'll show you!", "actors/rcf/female/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/rcf/female/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You messed with the wrong girl!", "You messed with the wrong girl!", "actors/rcf/female/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that it?", "Is that it?", "actors/rcf/female/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get it!", "Come and get it!", "actors/rcf/female/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_HIRED_FIGHT[5] = {
    {nullptr, "I got him, boss!", "I got him, boss!", "actors/rcm/male/hired/fight/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Cover me!", "Cover me!", "actors/rcm/male/hired/fight/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here!", "Over here!", "actors/rcm/male/hired/fight/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Watch your back!", "Watch your back!", "actors/rcm/male/hired/fight/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take him down!", "Take him down!", "actors/rcm/male/hired/fight/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_FEMALE_HIRED_FIGHT[5] = {
    {nullptr, "I got him, boss!", "I got him, boss!", "actors/rcf/male/hired/fight/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Cover me!", "Cover me!", "actors/rcf/male/hired/fight/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here!", "Over here!", "actors/rcf/male/hired/fight/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Watch your back!", "Watch your back!", "actors/rcf/male/hired/fight/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take him down!", "Take him down!", "actors/rcf/male/hired/fight/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine RC_MALE_MALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/rcm/male/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/rcm/male/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/rcm/male/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/rcm/male/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rraah!", "Rraah!", "actors/rcm/male/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_MALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/rcf/male/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/rcf/male/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/rcf/male/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/rcf/male/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rraah!", "Rraah!", "actors/rcf/male/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_FEMALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/rcm/female/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hyah!", "Hyah!", "actors/rcm/female/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/rcm/female/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/rcm/female/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/rcm/female/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/rcf/female/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hyah!", "Hyah!", "actors/rcf/female/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/rcf/female/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/rcf/female/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/rcf/female/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_MALE_DEATH[2] = {
    {nullptr, "Aaargh!", "Aaargh!", "actors/rcm/male/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No... not like this...", "No... not like this...", "actors/rcm/male/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_MALE_DEATH[2] = {
    {nullptr, "Aaargh!", "Aaargh!", "actors/rcf/male/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No... not like this...", "No... not like this...", "actors/rcf/male/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_FEMALE_DEATH[2] = {
    {nullptr, "Aaah!", "Aaah!", "actors/rcm/female/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh, no...", "Oh, no...", "actors/rcm/female/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_DEATH[2] = {
    {nullptr, "Aaah!", "Aaah!", "actors/rcf/female/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh, no...", "Oh, no...", "actors/rcf/female/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_MALE_FLAME_DEATH[3] = {
    {nullptr, "Aaah! I'm on fire!", "Aaah! I'm on fire!", "actors/rcm/male/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out! Put it out!", "Put it out! Put it out!", "actors/rcm/male/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "It burns!", "It burns!", "actors/rcm/male/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_MALE_FLAME_DEATH[3] = {
    {nullptr, "Aaah! I'm on fire!", "Aaah! I'm on fire!", "actors/rcf/male/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out! Put it out!", "Put it out! Put it out!", "actors/rcf/male/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "It burns!", "It burns!", "actors/rcf/male/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_FEMALE_FLAME_DEATH[3] = {
    {nullptr, "It burns! It burns!", "It burns! It burns!", "actors/rcm/female/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Help me! I'm burning!", "Help me! I'm burning!", "actors/rcm/female/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Make it stop!", "Make it stop!", "actors/rcm/female/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_FLAME_DEATH[3] = {
    {nullptr, "It burns! It burns!", "It burns! It burns!", "actors/rcf/female/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Help me! I'm burning!", "Help me! I'm burning!", "actors/rcf/female/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Make it stop!", "Make it stop!", "actors/rcf/female/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_MALE_COMPLAINT[2] = {
    {nullptr, "Hey, watch it!", "Hey, watch it!", "actors/rcm/male/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whose side are you on?", "Whose side are you on?", "actors/rcm/male/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_MALE_COMPLAINT[2] = {
    {nullptr, "Hey, watch it!", "Hey, watch it!", "actors/rcf/male/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whose side are you on?", "Whose side are you on?", "actors/rcf/male/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_FEMALE_COMPLAINT[4] = {
    {nullptr, "Hey!", "Hey!", "actors/rcm/female/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch where you're shooting!", "Watch where you're shooting!", "actors/rcm/female/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That hurt!", "That hurt!", "actors/rcm/female/complain/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Are you blind?", "Are you blind?", "actors/rcm/female/complain/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_COMPLAINT[4] = {
    {nullptr, "Hey!", "Hey!", "actors/rcf/female/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch where you're shooting!", "Watch where you're shooting!", "actors/rcf/female/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That hurt!", "That hurt!", "actors/rcf/female/complain/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Are you blind?", "Are you blind?", "actors/rcf/female/complain/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_MALE_MALE_PAIN[13] = {
    {nullptr, "Ugh!", "Ugh!", "actors/rcm/male/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Agh!", "Agh!", "actors/rcm/male/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oof!", "Oof!", "actors/rcm/male/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Argh!", "Argh!", "actors/rcm/male/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/rcm/male/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/rcm/male/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Gah!", "Gah!", "actors/rcm/male/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Uhh!", "Uhh!", "actors/rcm/male/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/rcm/male/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oww!", "Oww!", "actors/rcm/male/pain/10.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/rcm/male/pain/11.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire! Fire!", "Fire! Fire!", "actors/rcm/male/pain/12.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out!", "Put it out!", "actors/rcm/male/pain/13.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_MALE_PAIN[13] = {
    {nullptr, "Ugh!", "Ugh!", "actors/rcf/male/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Agh!", "Agh!", "actors/rcf/male/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oof!", "Oof!", "actors/rcf/male/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Argh!", "Argh!", "actors/rcf/male/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/rcf/male/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/rcf/male/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Gah!", "Gah!", "actors/rcf/male/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Uhh!", "Uhh!", "actors/rcf/male/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/rcf/male/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oww!", "Oww!", "actors/rcf/male/pain/10.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/rcf/male/pain/11.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire! Fire!", "Fire! Fire!", "actors/rcf/male/pain/12.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out!", "Put it out!", "actors/rcf/male/pain/13.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_FEMALE_PAIN[9] = {
    {nullptr, "Ow!", "Ow!", "actors/rcm/female/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ah!", "Ah!", "actors/rcm/female/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh!", "Oh!", "actors/rcm/female/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/rcm/female/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Eek!", "Eek!", "actors/rcm/female/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/rcm/female/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/rcm/female/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire!", "Fire!", "actors/rcm/female/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get it off me!", "Get it off me!", "actors/rcm/female/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_FEMALE_FEMALE_PAIN[9] = {
    {nullptr, "Ow!", "Ow!", "actors/rcf/female/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ah!", "Ah!", "actors/rcf/female/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh!", "Oh!", "actors/rcf/female/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/rcf/female/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Eek!", "Eek!", "actors/rcf/female/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/rcf/female/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/rcf/female/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire!", "Fire!", "actors/rcf/female/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get it off me!", "Get it off me!", "actors/rcf/female/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine RC_MALE_BUM[6] = {
    {nullptr, "Shoo, shoo.", "Shoo, shoo.", "actors/rcm/bum/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get along now.", "Get along now.", "actors/rcm/bum/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Just lemme sit here.", "Just lemme sit here.", "actors/rcm/bum/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Spare some change?", "Spare some change?", "actors/rcm/bum/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave an old man be.", "Leave an old man be.", "actors/rcm/bum/05.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Mumble, mumble.", "Mumble, mumble.", "actors/rcm/bum/06.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine RC_FEMALE_BUM[6] = {
    {nullptr, "Shoo, shoo.", "Shoo, shoo.", "actors/rcf/bum/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get along now.", "Get along now.", "actors/rcf/bum/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Just lemme sit here.", "Just lemme sit here.", "actors/rcf/bum/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Spare some change?", "Spare some change?", "actors/rcf/bum/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave an old man be.", "Leave an old man be.", "actors/rcf/bum/05.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Mumble, mumble.", "Mumble, mumble.", "actors/rcf/bum/06.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};
