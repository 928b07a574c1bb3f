// What the poisonville story characters say: Louie, Yolanda, the two guards,
// the specialists and the hired men who answer for Louie, and the player's
// answers to Yolanda.
#include "game/episodes/episode_poisonville.h"

// Fills a VoiceLine by position, so the order here has to follow the struct's members. The one
// text goes into two of them, the sound path and the kind vary by line, and the rest start out
// null or zero. The sizes of the tables below must match their extern declarations in the header.
#define PV_LINE(text, file, kind) {nullptr, text, text, file, 0, {}, 0.0f, 0, kind, 0, 0}

// Each place here is a PV_LOUIE_LINE value, so the order must match that enum: PV_LOUIE_KEY is 9
// and the tenth entry is the key line. The size comes from PV_LOUIE_STEP_COUNT (11), so a missing
// entry would still compile, shift the later lines down by one and leave the last one empty.
VoiceLine PV_LOUIE_STEPS[PV_LOUIE_STEP_COUNT] = {
    PV_LINE("I didn't kill nobody. Who sent you?", "actors/male/louie/didntkill.wav", 4),
    PV_LINE("Somebody cleaned out my safe. Nicki's got my papers.", "actors/male/louie/safe.wav", 2),
    PV_LINE("The muscle round here works for me.", "actors/male/louie/muscle.wav", 1),
    PV_LINE("Do me a favor and I'll do you one.", "actors/male/louie/favor.wav", 4),
    PV_LINE("You made it! Hand them over.", "actors/male/louie/madeit.wav", 1),
    PV_LINE("This is payback for Nicki, got it?", "actors/male/louie/payback.wav", 2),
    PV_LINE("Buster can blow the safe, or Fingers can crack it.", "actors/male/louie/buster.wav", 4),
    PV_LINE("The warehouse entrance is round the back.", "actors/male/louie/entrance.wav", 4),
    PV_LINE("Any questions?", "actors/male/louie/questions.wav", 4),
    PV_LINE("Here's the key to the chemical plant.", "actors/male/louie/key.wav", 1),
    PV_LINE("Good luck out there.", "actors/male/louie/goodluck.wav", 1),
};

// No enum names these five, so nothing here depends on their order. The size is written out again
// in the header; change both together.
VoiceLine PV_LOUIE_GETGOING[5] = {
    PV_LINE("Get going, what are you waiting for?", "actors/male/louie/getgoing.wav", 2),
    PV_LINE("Go on, get my papers.", "actors/male/louie/getgoing2.wav", 2),
    PV_LINE("Time's wasting.", "actors/male/louie/getgoing3.wav", 2),
    PV_LINE("Nicki won't wait for you.", "actors/male/louie/getgoing4.wav", 2),
    PV_LINE("Move it.", "actors/male/louie/getgoing5.wav", 2),
};

// The kind is 3 for all three lines, as it is for Yolanda's angry ones; the other tables in this
// file use other values.
VoiceLine PV_LOUIE_GETOUT[3] = {
    PV_LINE("Get out of my sight.", "actors/male/louie/getout1.wav", 3),
    PV_LINE("Beat it before I call the boys.", "actors/male/louie/getout2.wav", 3),
    PV_LINE("Out. Now.", "actors/male/louie/getout3.wav", 3),
};

// The kind belongs to the single line, not to the table: the first line has 1, the third 4 and the
// others 2. A line that moves must take its kind along.
VoiceLine PV_YOLANDA_BACKTHERE[5] = {
    PV_LINE("Go on back there, honey.", "actors/female/yolanda/backthere.wav", 1),
    PV_LINE("You still here?", "actors/female/yolanda/backthere2.wav", 2),
    PV_LINE("Those boys back there don't like company.", "actors/female/yolanda/backthere3.wav", 4),
    PV_LINE("Nothing for you here, sugar.", "actors/female/yolanda/backthere4.wav", 2),
    PV_LINE("Go bother somebody else.", "actors/female/yolanda/backthere5.wav", 2),
};

VoiceLine PV_YOLANDA_ANGRY[8] = {
    PV_LINE("Don't you talk to me like that!", "actors/female/yolanda/angry1.wav", 3),
    PV_LINE("Who do you think you are?", "actors/female/yolanda/angry2.wav", 3),
    PV_LINE("Get lost, creep.", "actors/female/yolanda/angry3.wav", 3),
    PV_LINE("I've heard better from drunks.", "actors/female/yolanda/angry4.wav", 3),
    PV_LINE("Keep walking, loser.", "actors/female/yolanda/angry5.wav", 3),
    PV_LINE("You've got some nerve.", "actors/female/yolanda/angry6.wav", 3),
    PV_LINE("Not another word.", "actors/female/yolanda/angry7.wav", 3),
    PV_LINE("I'm done with you.", "actors/female/yolanda/angry8.wav", 3),
};

VoiceLine PV_YOLANDA_WASSUP[5] = {
    PV_LINE("Wassup, boys?", "actors/female/yolanda/wassup1.wav", 1),
    PV_LINE("Slow night, huh?", "actors/female/yolanda/wassup2.wav", 1),
    PV_LINE("You two still on duty?", "actors/female/yolanda/wassup3.wav", 1),
    PV_LINE("Somebody buy a girl a drink.", "actors/female/yolanda/wassup4.wav", 1),
    PV_LINE("Cold out here tonight.", "actors/female/yolanda/wassup5.wav", 1),
};

// Indexed by PV_DISTRACT_LINE. Entries 1 and 2 are both reminders, but only 1 has a name, so the
// pair must stay together. A third reminder would push the go line from 3 to 4, and
// PV_DISTRACT_HEREGO would have to follow.
VoiceLine PV_YOLANDA_DISTRACT[4] = {
    PV_LINE("For ten bucks I'll keep those two guards busy.", "actors/female/yolanda/distract1.wav", 4),
    PV_LINE("The offer stands, ten bucks.", "actors/female/yolanda/later.wav", 4),
    PV_LINE("Changed your mind about the guards?", "actors/female/yolanda/later2.wav", 4),
    PV_LINE("Here I go. Watch this.", "actors/female/yolanda/herego.wav", 1),
};

VoiceLine PV_GUARD_CHAT[10] = {
    PV_LINE("Hey Yolanda, looking good.", "actors/male/pvguard/conv1.wav", 1),
    PV_LINE("Louie's paying us double tonight.", "actors/male/pvguard/conv2.wav", 1),
    PV_LINE("Nothing ever happens on this shift.", "actors/male/pvguard/conv3.wav", 1),
    PV_LINE("You seen Nicki's boys around?", "actors/male/pvguard/conv4.wav", 4),
    PV_LINE("Get lost, we're working.", "actors/male/pvguard/conv5.wav", 2),
    PV_LINE("Maybe after my shift.", "actors/male/pvguard/conv6.wav", 1),
    PV_LINE("Don't distract me, sweetheart.", "actors/male/pvguard/conv7.wav", 2),
    PV_LINE("Cold enough for you?", "actors/male/pvguard/conv8.wav", 1),
    PV_LINE("Boss says nobody gets through.", "actors/male/pvguard/conv9.wav", 2),
    PV_LINE("Got a light?", "actors/male/pvguard/conv10.wav", 4),
};

VoiceLine PV_GUARD_CUE[1] = {
    PV_LINE("What do you say, sugar?", "actors/skidrow/leroy/conv7.wav", 1),
};

// Indexed by PV_HIRE_LINE. The refusals fill 0 to 3, so PV_SORRY_COUNT and PV_WORKALONE are both
// 4: the length of the first run is also the index of the line after it. Another refusal would
// move both, and the later names too.
VoiceLine PV_HIRE_MALE[PV_HIRE_LINE_COUNT] = {
    PV_LINE("Sorry, Louie has to say so first.", "actors/male/hiredguy/louiesorry.wav", 2),
    PV_LINE("Nothing doing till Louie gives the word.", "actors/male/hiredguy/louiesorry2.wav", 2),
    PV_LINE("Talk to Louie.", "actors/male/hiredguy/louiesorry3.wav", 2),
    PV_LINE("I work for Louie, pal.", "actors/male/hiredguy/louiesorry4.wav", 2),
    PV_LINE("I work alone. You've already got a man.", "actors/male/hiredguy/workalone.wav", 2),
    PV_LINE("Buster's the name, boom's the game. Ask me again and I'm in.", "actors/male/hiredguy/buster1.wav", 4),
    PV_LINE("They call me Fingers. No lock's too tough. Ask again and I'm in.", "actors/male/hiredguy/fingers1.wav", 4),
    PV_LINE("Fire in the hole! Safe's open.", "actors/male/hiredguy/buster2.wav", 1),
    PV_LINE("Sweet as candy. Safe's open.", "actors/male/hiredguy/fingers2.wav", 1),
};

// Holds just the refusals, with the text and sounds of the first four entries of PV_HIRE_MALE.
// Indexes from PV_WORKALONE (4) up lie past its end, so a caller must stay below PV_SORRY_COUNT
// here.
VoiceLine PV_HIRE_FEMALE[PV_SORRY_COUNT] = {
    PV_LINE("Sorry, Louie has to say so first.", "actors/male/hiredguy/louiesorry.wav", 2),
    PV_LINE("Nothing doing till Louie gives the word.", "actors/male/hiredguy/louiesorry2.wav", 2),
    PV_LINE("Talk to Louie.", "actors/male/hiredguy/louiesorry3.wav", 2),
    PV_LINE("I work for Louie, pal.", "actors/male/hiredguy/louiesorry4.wav", 2),
};

// The lines that agree to pay have kind 8 and the refusals below have kind 7, the same split as in
// Radiocity's PLAYER_TICKET.
VoiceLine PV_PLAYER_MONEY[2] = {
    PV_LINE("Here's your money.", "actors/player/male/money1.wav", 8),
    PV_LINE("Fine, I'll pay.", "actors/player/male/money2.wav", 8),
};

VoiceLine PV_PLAYER_NO_MONEY[2] = {
    PV_LINE("I ain't got that kind of money.", "actors/player/male/nomoney1.wav", 7),
    PV_LINE("I'm short right now.", "actors/player/male/nomoney2.wav", 7),
};

VoiceLine PV_PLAYER_NO_DOLLAR[1] = {
    PV_LINE("I don't have a dollar.", "actors/player/male/p_nodollar.wav", 7),
};
