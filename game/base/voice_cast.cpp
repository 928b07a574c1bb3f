// What characters say to the player and to each other, in a fight, hurt and
// dying.
#include "game/base/voice_content.h"

// Spoken lines are kept as tables of rows, one table for each kind of speaker and occasion. A row
// holds its words twice, the sound's path and, where an answer exists, the table it comes from, a
// count and that many row numbers in that table. Answers are found by position, so the order of
// rows is part of the data. Here row 0, "Hey there.", points to rows 1 and 2 of
// VOICE_PLAYER_GREETING, and row 7 to row 4 alone, so that table needs at least five rows. Rows
// without an answer carry a null table and a count of 0.
VoiceLine VOICE_MALE_GREETING[16] = {
    {VOICE_PLAYER_GREETING, "Hey there.", "Hey there.", "actors/male/neutral/greet/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening.", "Evening.", "actors/male/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "How you doing?", "How you doing?", "actors/male/neutral/greet/03.wav", 2, {0, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night, huh?", "Nice night, huh?", "actors/male/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "What's new?", "What's new?", "actors/male/neutral/greet/05.wav", 1, {1}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, I know you?", "Hey, I know you?", "actors/male/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Watch yourself around here.", "Watch yourself around here.", "actors/male/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Yeah? What do you need?", "Yeah? What do you need?", "actors/male/neutral/greet/08.wav", 1, {4}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep it moving, friend.", "Keep it moving, friend.", "actors/male/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Quiet around here tonight.", "Quiet around here tonight.", "actors/male/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You new in the neighborhood?", "You new in the neighborhood?", "actors/male/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't see you around much.", "Don't see you around much.", "actors/male/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Stay out of trouble.", "Stay out of trouble.", "actors/male/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cold one tonight.", "Cold one tonight.", "actors/male/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_PLAYER_GREETING, "Hey, buddy.", "Hey, buddy.", "actors/male/neutral/greet/15.wav", 3, {0, 1, 3}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Mind your step.", "Mind your step.", "actors/male/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// No woman's greeting links to an answer: all 16 rows have a null table and a count of 0, unlike
// the men's, where five rows do. To add one, set the table, the count and the row numbers
// together. The size in brackets is fixed: a seventeenth row does not compile until it is raised,
// while a removed row leaves an empty one at the end that a pick over all 16 could still hit.
VoiceLine VOICE_FEMALE_GREETING[16] = {
    {nullptr, "Hi there.", "Hi there.", "actors/female/neutral/greet/01.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Evening, stranger.", "Evening, stranger.", "actors/female/neutral/greet/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Well, look who's here.", "Well, look who's here.", "actors/female/neutral/greet/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hello, handsome.", "Hello, handsome.", "actors/female/neutral/greet/04.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You lost, sweetie?", "You lost, sweetie?", "actors/female/neutral/greet/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey yourself.", "Hey yourself.", "actors/female/neutral/greet/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nice night for a walk.", "Nice night for a walk.", "actors/female/neutral/greet/07.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can I help you?", "Can I help you?", "actors/female/neutral/greet/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Careful out here, hon.", "Careful out here, hon.", "actors/female/neutral/greet/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Haven't seen you before.", "Haven't seen you before.", "actors/female/neutral/greet/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What brings you around?", "What brings you around?", "actors/female/neutral/greet/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, you.", "Hey, you.", "actors/female/neutral/greet/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Looking for someone?", "Looking for someone?", "actors/female/neutral/greet/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't be shy.", "Don't be shy.", "actors/female/neutral/greet/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Take care of yourself.", "Take care of yourself.", "actors/female/neutral/greet/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "See you around.", "See you around.", "actors/female/neutral/greet/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// Both rows carry 2 in the ninth value, where the greetings and the chat carry 1. They have no
// answers of their own, so an exchange that reaches one of them finds no further line to follow.
VoiceLine VOICE_MALE_SHORT_REPLY[2] = {
    {nullptr, "Yeah, yeah.", "Yeah, yeah.", "actors/male/neutral/short/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whatever you say.", "Whatever you say.", "actors/male/neutral/short/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Insults come in three tables, and the sound folders level1 to level3 follow the same steps. Only
// row 0 here leads on, to rows 0 and 7 of VOICE_PLAYER_INSULT_MILD; the other four have nothing
// linked. The ninth value is 2 in this table and 3 in the next two, so it does not tell the second
// step from the third: the choice of table does.
VoiceLine VOICE_FEMALE_INSULT_1[5] = {
    {VOICE_PLAYER_INSULT_MILD, "Get lost, creep.", "Get lost, creep.", "actors/female/profanity/level1/cuss1-1.wav", 2, {0, 7}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Take a hike.", "Take a hike.", "actors/female/profanity/level1/cuss1-2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not interested.", "Not interested.", "actors/female/profanity/level1/cuss1-3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother someone else.", "Go bother someone else.", "actors/female/profanity/level1/cuss1-4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone.", "Leave me alone.", "actors/female/profanity/level1/cuss1-5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// From this step on no insult has a linked answer. The tables shrink as the steps rise, five rows,
// then four, then three, so a row number picked for one step may lie past the end of the next: row
// 4 exists only in the first.
VoiceLine VOICE_FEMALE_INSULT_2[4] = {
    {nullptr, "Watch your mouth, jerk.", "Watch your mouth, jerk.", "actors/female/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Who do you think you are?", "Who do you think you are?", "actors/female/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep it up and you'll be sorry.", "Keep it up and you'll be sorry.", "actors/female/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You've got some nerve.", "You've got some nerve.", "actors/female/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The last step, with three rows, 0 to 2. The texts here are threats rather than rebuffs, so
// moving a row between the insult tables changes how harsh a step sounds as well as its size.
VoiceLine VOICE_FEMALE_INSULT_3[3] = {
    {nullptr, "That's it, you're dead meat.", "That's it, you're dead meat.", "actors/female/profanity/level3/cuss3-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it, creep.", "You asked for it, creep.", "actors/female/profanity/level3/cuss3-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody talks to me like that.", "Nobody talks to me like that.", "actors/female/profanity/level3/cuss3-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 0 can be answered with rows 4 and 9 of VOICE_PLAYER_INSULT_MILD. That 9 is the highest row
// number used here for that table, so it must keep at least ten rows; shortening it would send
// this link past its end, and the compiler would not notice.
VoiceLine VOICE_FEMALE_PUT_AWAY[4] = {
    {VOICE_PLAYER_INSULT_MILD, "Put that thing away.", "Put that thing away.", "actors/female/warn/putaway/01.wav", 2, {4, 9}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, lose the gun.", "Hey, lose the gun.", "actors/female/warn/putaway/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put it away before somebody gets hurt.", "Put it away before somebody gets hurt.", "actors/female/warn/putaway/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy with that gun, mister.", "Easy with that gun, mister.", "actors/female/warn/putaway/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The men's counterpart of the women's warning about a drawn gun, with three rows instead of four.
// Row 0 lists its answers as 4, then 0; the order matters only to code that picks by place in the
// list, where place 0 means row 4 of the player's table. Row 4 is also an answer to the women's
// warning and to the trespass line below, so new words there must suit all three.
VoiceLine VOICE_MALE_DROP_WEAPON[3] = {
    {VOICE_PLAYER_INSULT_MILD, "Put the piece away, pal.", "Put the piece away, pal.", "actors/male/warn/drop/01.wav", 2, {4, 0}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the gun. Now.", "Lose the gun. Now.", "actors/male/warn/drop/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You pointing that at me? Drop it.", "You pointing that at me? Drop it.", "actors/male/warn/drop/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Row 0 has three answers, rows 0, 4 and 6 of VOICE_PLAYER_INSULT_MILD, and its count is 3 to
// match. With the count left at 2 the last would be out of reach; with 4 a reader would go past
// the numbers given here.
VoiceLine VOICE_MALE_TRESPASS[2] = {
    {VOICE_PLAYER_INSULT_MILD, "This is our street. Get off it.", "This is our street. Get off it.", "actors/male/warn/trespass/01.wav", 3, {0, 4, 6}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're on our turf. Walk away.", "You're on our turf. Walk away.", "actors/male/warn/trespass/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

VoiceLine VOICE_FEMALE_CHAT[16] = {
    {VOICE_FEMALE_CHAT, "Did you hear about Rita?", "Did you hear about Rita?", "actors/female/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No, what happened?", "No, what happened?", "actors/female/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I don't want to know.", "I don't want to know.", "actors/female/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_FEMALE_CHAT, "Is it always this cold?", "Is it always this cold?", "actors/female/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Every night this week.", "Every night this week.", "actors/female/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You get used to it.", "You get used to it.", "actors/female/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_FEMALE_CHAT, "Where's your man tonight?", "Where's your man tonight?", "actors/female/neutral/chat/07.wav", 2, {7, 8}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Out with the boys, as usual.", "Out with the boys, as usual.", "actors/female/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/female/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The rent went up again.", "The rent went up again.", "actors/female/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This street gets worse every year.", "This street gets worse every year.", "actors/female/neutral/chat/11.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I heard shots last night.", "I heard shots last night.", "actors/female/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_FEMALE_CHAT, "You want a smoke?", "You want a smoke?", "actors/female/neutral/chat/13.wav", 2, {13, 14}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Thanks, honey.", "Thanks, honey.", "actors/female/neutral/chat/14.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I quit. Again.", "I quit. Again.", "actors/female/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/female/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine VOICE_MALE_CHAT[20] = {
    {VOICE_MALE_CHAT, "You see the game last night?", "You see the game last night?", "actors/male/neutral/chat/01.wav", 2, {1, 2}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah, what a mess.", "Yeah, what a mess.", "actors/male/neutral/chat/02.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Nah, I was working.", "Nah, I was working.", "actors/male/neutral/chat/03.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_CHAT, "Got a light?", "Got a light?", "actors/male/neutral/chat/04.wav", 2, {4, 5}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here you go.", "Here you go.", "actors/male/neutral/chat/05.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Sorry, I'm out.", "Sorry, I'm out.", "actors/male/neutral/chat/06.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_CHAT, "How's business?", "How's business?", "actors/male/neutral/chat/07.wav", 3, {7, 8, 9}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Slow. Real slow.", "Slow. Real slow.", "actors/male/neutral/chat/08.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Can't complain.", "Can't complain.", "actors/male/neutral/chat/09.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't ask.", "Don't ask.", "actors/male/neutral/chat/10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_CHAT, "You hear who got picked up?", "You hear who got picked up?", "actors/male/neutral/chat/11.wav", 2, {11, 12}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Yeah. Tough break.", "Yeah. Tough break.", "actors/male/neutral/chat/12.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Serves him right.", "Serves him right.", "actors/male/neutral/chat/13.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {VOICE_MALE_CHAT, "Where's the money?", "Where's the money?", "actors/male/neutral/chat/14.wav", 2, {14, 15}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I told you, Friday.", "I told you, Friday.", "actors/male/neutral/chat/15.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Relax, you'll get it.", "Relax, you'll get it.", "actors/male/neutral/chat/16.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "This neighborhood's going to the dogs.", "This neighborhood's going to the dogs.", "actors/male/neutral/chat/17.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I need a drink.", "I need a drink.", "actors/male/neutral/chat/18.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Cops were around again.", "Cops were around again.", "actors/male/neutral/chat/19.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Keep your eyes open tonight.", "Keep your eyes open tonight.", "actors/male/neutral/chat/20.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The sounds lie in the hired men's folder and the first line speaks to a "boss", although the
// table's name says only male. The words fit a man who works for the listener, not just any
// wounded man.
VoiceLine VOICE_MALE_WOUNDED[2] = {
    {nullptr, "I'm hit bad, boss.", "I'm hit bad, boss.", "actors/male/hired/wounded/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I need a doctor.", "I need a doctor.", "actors/male/hired/wounded/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Ten taunts, none with an answer. The women's table has eight, so a row number drawn for one must
// not be used on the other without a check: rows 8 and 9 exist only here.
VoiceLine VOICE_MALE_FIGHT[10] = {
    {nullptr, "Come on! Come on!", "Come on! Come on!", "actors/male/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're going down!", "You're going down!", "actors/male/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that all you got?", "Is that all you got?", "actors/male/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat this!", "Eat this!", "actors/male/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll bury you!", "I'll bury you!", "actors/male/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us!", "Nobody messes with us!", "actors/male/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You picked the wrong street!", "You picked the wrong street!", "actors/male/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Die, you bum!", "Die, you bum!", "actors/male/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that!", "Take that!", "actors/male/fight/taunt/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're dead, pal!", "You're dead, pal!", "actors/male/fight/taunt/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Eight rows, 0 to 7, all with the same ninth value, 3, as the men's taunts.
VoiceLine VOICE_FEMALE_FIGHT[8] = {
    {nullptr, "You want some?", "You want some?", "actors/female/fight/taunt/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get off my street!", "Get off my street!", "actors/female/fight/taunt/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, creep!", "Take that, creep!", "actors/female/fight/taunt/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll show you!", "I'll show you!", "actors/female/fight/taunt/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/female/fight/taunt/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You messed with the wrong girl!", "You messed with the wrong girl!", "actors/female/fight/taunt/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is that it?", "Is that it?", "actors/female/fight/taunt/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get it!", "Come and get it!", "actors/female/fight/taunt/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Shouts to one's own side, such as "Cover me!", rather than taunts at the enemy, which is why
// they are kept apart from the men's fight lines. There is no women's table of this kind here, and
// the sounds are all in the male folder.
VoiceLine VOICE_HIRED_FIGHT[5] = {
    {nullptr, "I got him, boss!", "I got him, boss!", "actors/male/hired/fight/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Cover me!", "Cover me!", "actors/male/hired/fight/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here!", "Over here!", "actors/male/hired/fight/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Watch your back!", "Watch your back!", "actors/male/hired/fight/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take him down!", "Take him down!", "actors/male/hired/fight/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Grunts carry 0 in the ninth value, as do the death and pain tables, while the spoken taunts of
// the same fights carry 3. A new grunt copied from a taunt row needs that value changed to match
// its neighbours.
VoiceLine VOICE_MALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/male/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/male/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/male/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/male/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rraah!", "Rraah!", "actors/male/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// It has as many rows as the men's table, but the same place does not mean the same sound: "Yah!"
// is row 2 there and row 4 here.
VoiceLine VOICE_FEMALE_GRUNT[5] = {
    {nullptr, "Hah!", "Hah!", "actors/female/fight/grunt/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hyah!", "Hyah!", "actors/female/fight/grunt/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Huh!", "Huh!", "actors/female/fight/grunt/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/female/fight/grunt/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yah!", "Yah!", "actors/female/fight/grunt/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// A plain cry in row 0 and spoken words in row 1. Death by fire has a table of its own, so lines
// about burning do not belong here.
VoiceLine VOICE_MALE_DEATH[2] = {
    {nullptr, "Aaargh!", "Aaargh!", "actors/male/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No... not like this...", "No... not like this...", "actors/male/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Laid out like the men's: a cry first, then words. Both tables have two rows, so one row number
// fits either.
VoiceLine VOICE_FEMALE_DEATH[2] = {
    {nullptr, "Aaah!", "Aaah!", "actors/female/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh, no...", "Oh, no...", "actors/female/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Last words of a man on fire. The cries of a burning man, kept at the end of VOICE_MALE_PAIN, are
// separate rows with sounds of their own, even where the words are close, as with "Put it out!"; a
// change to one leaves the other as it was.
VoiceLine VOICE_MALE_FLAME_DEATH[3] = {
    {nullptr, "Aaah! I'm on fire!", "Aaah! I'm on fire!", "actors/male/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out! Put it out!", "Put it out! Put it out!", "actors/male/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "It burns!", "It burns!", "actors/male/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Three rows like the men's. The words are different, so the two tables match in size but not line
// by line.
VoiceLine VOICE_FEMALE_FLAME_DEATH[3] = {
    {nullptr, "It burns! It burns!", "It burns! It burns!", "actors/female/flamedeath/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Help me! I'm burning!", "Help me! I'm burning!", "actors/female/flamedeath/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Make it stop!", "Make it stop!", "actors/female/flamedeath/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Protests at being hit by someone who should be on the same side, as "Whose side are you on?"
// shows. They carry 2 in the ninth value, less than the 3 of the fight lines.
VoiceLine VOICE_MALE_COMPLAINT[2] = {
    {nullptr, "Hey, watch it!", "Hey, watch it!", "actors/male/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whose side are you on?", "Whose side are you on?", "actors/male/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Twice as many rows as the men's table, so rows 2 and 3 have no male counterpart and a pick must
// use the size of the table it reads.
VoiceLine VOICE_FEMALE_COMPLAINT[4] = {
    {nullptr, "Hey!", "Hey!", "actors/female/complain/01.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch where you're shooting!", "Watch where you're shooting!", "actors/female/complain/02.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That hurt!", "That hurt!", "actors/female/complain/03.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Are you blind?", "Are you blind?", "actors/female/complain/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Two kinds of cry share this table and only their place tells them apart: rows 0 to 9 are plain
// pain, rows 10 to 12 are about fire. Code that wants one kind has to keep to its range. A plain
// cry added at the end would land among the fire lines, and one added before row 10 moves the
// point where they start.
VoiceLine VOICE_MALE_PAIN[13] = {
    {nullptr, "Ugh!", "Ugh!", "actors/male/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Agh!", "Agh!", "actors/male/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oof!", "Oof!", "actors/male/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Argh!", "Argh!", "actors/male/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hngh!", "Hngh!", "actors/male/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/male/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Gah!", "Gah!", "actors/male/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Uhh!", "Uhh!", "actors/male/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/male/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oww!", "Oww!", "actors/male/pain/10.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/male/pain/11.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire! Fire!", "Fire! Fire!", "actors/male/pain/12.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Put it out!", "Put it out!", "actors/male/pain/13.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine VOICE_FEMALE_PAIN[9] = {
    {nullptr, "Ow!", "Ow!", "actors/female/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ah!", "Ah!", "actors/female/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh!", "Oh!", "actors/female/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/female/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Eek!", "Eek!", "actors/female/pain/05.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ahh!", "Ahh!", "actors/female/pain/06.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "I'm burning!", "I'm burning!", "actors/female/pain/07.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Fire!", "Fire!", "actors/female/pain/08.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get it off me!", "Get it off me!", "actors/female/pain/09.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The first three sounds are named after an action, swat, shuffle and sit, and the rest by number.
// A path therefore cannot be worked out from the row number and has to be read from the row. The
// names also suggest which movement each of the three goes with, so keep rows 0 to 2 in place when
// adding lines.
VoiceLine VOICE_BUM[6] = {
    {nullptr, "Shoo, shoo.", "Shoo, shoo.", "actors/bum/swat.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get along now.", "Get along now.", "actors/bum/shuffle.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Just lemme sit here.", "Just lemme sit here.", "actors/bum/sit.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Spare some change?", "Spare some change?", "actors/bum/04.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave an old man be.", "Leave an old man be.", "actors/bum/05.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Mumble, mumble.", "Mumble, mumble.", "actors/bum/06.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};
