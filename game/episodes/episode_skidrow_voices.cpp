/*
 * Holds the spoken lines for the Skidrow episode as fixed-size tables, one per speaker or shared
 * situation, with no functions and no selection logic. A row ties the wording of a line to the
 * relative path of the .wav that speaks it, and its remaining members start at null, zero or empty
 * apart from one small number that is constant within a table. Rows carry no identifier of their
 * own, so a line is known by its table and its position, and related lines sit next to each other
 * to form index ranges. The tables are not const, so a value written into a row at run time stays
 * there for the rest of the run.
 */
#include "game/episodes/episode_skidrow_voices.h"

// Rows are filled by position, so the order of the values must follow the member order of
// VoiceLine; inserting or swapping a member there shifts the meaning of every row in this file.
// The wording appears twice because two neighbouring members both receive it, and an edit to one
// has to be repeated in the other to keep them equal. Indices 0 to 4 are reactions, 5 to 8 are the
// idle lines, and 9 to 12 deal with the crowbar sale. That makes idleN.wav sit at index N + 4, so
// idle3.wav is row 7.
VoiceLine VOICE_SR_MAGICJ[13] = {
    {nullptr, "I'll be right back!", "I'll be right back!", "actors/skidrow/magicj/beback.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Put that pipe down, man.", "Put that pipe down, man.", "actors/skidrow/magicj/pipedown.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Don't mess me up!", "Don't mess me up!", "actors/skidrow/magicj/fuckup.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "No way, not me!", "No way, not me!", "actors/skidrow/magicj/fuckthat.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Aw, man, not again.", "Aw, man, not again.", "actors/skidrow/magicj/fuckshit.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Enjoy the crowbar.", "Enjoy the crowbar.", "actors/skidrow/magicj/idle1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Best dollar you ever spent.", "Best dollar you ever spent.", "actors/skidrow/magicj/idle2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Magic never lies.", "Magic never lies.", "actors/skidrow/magicj/idle3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Magic's got what you need.", "Magic's got what you need.", "actors/skidrow/magicj/idle4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Here's your crowbar.", "Here's your crowbar.", "actors/skidrow/magicj/crowbar.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get back to me when you're serious.", "Get back to me when you're serious.", "actors/skidrow/magicj/getbacktome.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Got a crowbar for a buck. Deal?", "Got a crowbar for a buck. Deal?", "actors/skidrow/magicj/holdbuck.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Got that dollar yet?", "Got that dollar yet?", "actors/skidrow/magicj/gotdollar.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// These warnings live in a folder not tied to a named character, unlike the gun remarks of Beth
// and Lisa, which open their own tables. The bound of 3 is written out, so a fourth row without
// raising it fails to compile, while removing a row and keeping the bound still compiles and
// leaves the last element initialised from an empty list, with no wording or path from this table.
VoiceLine VOICE_SR_WEAPON_WARNING[3] = {
    {nullptr, "Easy with that thing.", "Easy with that thing.", "actors/male/specific/weapon1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Point that somewhere else.", "Point that somewhere else.", "actors/male/specific/weapon2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Whoa, whoa, put it away.", "Whoa, whoa, put it away.", "actors/male/specific/weapon3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// A single line is still kept as an array, so it has the same form as the larger tables and is
// reached as element 0. Any index range built for this table must be one long, since index 1 is
// already past the end. The ninth value is 1 here, a setting shared only with Lenny's table.
VoiceLine VOICE_SR_JESUS[1] = {
    {nullptr, "Hey! That's my battery!", "Hey! That's my battery!", "actors/male/jesus/battery.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

// The ten rows form five pairs, so pair p starts at index 2 * p: asking for a bottle at 0, the
// warehouse past at 2, thanks at 4, the safe combination at 6 and refusal at 8. For example,
// combo2.wav is the second line of pair 3 and sits at 2 * 3 + 1 = 7. The pairs are not in story
// order, because refusal comes after the combination, so stepping through the table from start to
// end would not give a sensible conversation. Only row 6 speaks the actual directions, left,
// right, left; they must agree with whatever the safe accepts.
VoiceLine VOICE_SR_RUMMY[10] = {
    {nullptr, "Get me a bottle and I'll tell you a secret.", "Get me a bottle and I'll tell you a secret.", "actors/male/rummy/getme1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "A little whiskey loosens my memory.", "A little whiskey loosens my memory.", "actors/male/rummy/getme2.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I worked that warehouse for years.", "I worked that warehouse for years.", "actors/male/rummy/worked1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I know every lock down there.", "I know every lock down there.", "actors/male/rummy/worked2.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Thanks again for the bottle.", "Thanks again for the bottle.", "actors/male/rummy/yesgot1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "You're all right, friend.", "You're all right, friend.", "actors/male/rummy/yesgot2.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "The safe goes left, right, left. Remember that.", "The safe goes left, right, left. Remember that.", "actors/male/rummy/combo1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Here's the combination, don't forget it.", "Here's the combination, don't forget it.", "actors/male/rummy/combo2.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "No bottle, no secret.", "No bottle, no secret.", "actors/male/rummy/nogot1.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Come back when you've got the booze.", "Come back when you've got the booze.", "actors/male/rummy/nogot2.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// Rows 0 and 1 answer a drawn gun, and rows 2 to 7 are brush-offs. The first file of each group
// has no number and the second ends in 2, so within the brush-offs distractedN.wav is at index N +
// 1: distracted4.wav is row 5. A choice made across the whole table would mix the gun replies into
// ordinary talk, so the split at index 2 matters to anyone adding a line.
VoiceLine VOICE_SR_BETH[8] = {
    {nullptr, "Back off with that gun!", "Back off with that gun!", "actors/female/beth_specific/backoff.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Put that away, creep.", "Put that away, creep.", "actors/female/beth_specific/backoff2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Sorry, I'm busy.", "Sorry, I'm busy.", "actors/female/beth_specific/distracted.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Not now, honey.", "Not now, honey.", "actors/female/beth_specific/distracted2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I've got things on my mind.", "I've got things on my mind.", "actors/female/beth_specific/distracted3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go bother somebody else.", "Go bother somebody else.", "actors/female/beth_specific/distracted4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Can't you see I'm waiting?", "Can't you see I'm waiting?", "actors/female/beth_specific/distracted5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me be.", "Leave me be.", "actors/female/beth_specific/distracted6.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Shared female lines for someone standing too close, stored under a general fighting folder
// instead of a character's own. The wording of row 1 also occurs in VOICE_SR_TAUNT at index 5 with
// a different recording, so the text alone does not identify a line; the path does.
VoiceLine VOICE_SR_FEMALE_IN_FACE[3] = {
    {nullptr, "Get out of my face!", "Get out of my face!", "actors/female/fighting/infacemf.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/female/fighting/infacemf2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Step off!", "Step off!", "actors/female/fighting/infacemf3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Three index ranges share this table: 0 to 2 remark on a gun, 3 to 8 ask about the coil, and 9 to
// 16 point to the pawn shop. The coil lines describe an errand, fetching the coil from Storeroom B
// and trading it for a pistol, so their wording has to follow any change to that errand. In the
// last range pawnomaticN.wav is at index N + 8, which puts pawnomatic5.wav at row 13. A line added
// to an earlier range moves all later ones up by one.
VoiceLine VOICE_SR_LISA[17] = {
    {nullptr, "That gun will rip you to shreds.", "That gun will rip you to shreds.", "actors/female/lisa_specific/ripshreds.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Careful with that piece.", "Careful with that piece.", "actors/female/lisa_specific/ripshreds2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Nice piece you got there.", "Nice piece you got there.", "actors/female/lisa_specific/ripshreds3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Did you find that coil yet?", "Did you find that coil yet?", "actors/female/lisa_specific/findpiece.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "The pawn man wants that coil.", "The pawn man wants that coil.", "actors/female/lisa_specific/findpiece2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Storeroom B, the warehouse.", "Storeroom B, the warehouse.", "actors/female/lisa_specific/findpiece3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Bring him the coil, get a piece.", "Bring him the coil, get a piece.", "actors/female/lisa_specific/findpiece4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "No coil, no pistol.", "No coil, no pistol.", "actors/female/lisa_specific/findpiece5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Still looking, huh?", "Still looking, huh?", "actors/female/lisa_specific/findpiece6.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "The pawn shop is around the corner.", "The pawn shop is around the corner.", "actors/female/lisa_specific/pawnomatic1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Pawn-o-matic has what you need.", "Pawn-o-matic has what you need.", "actors/female/lisa_specific/pawnomatic2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "He trades, if you've got something.", "He trades, if you've got something.", "actors/female/lisa_specific/pawnomatic3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You look like you need a gun.", "You look like you need a gun.", "actors/female/lisa_specific/pawnomatic4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go see the pawn man.", "Go see the pawn man.", "actors/female/lisa_specific/pawnomatic5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "He'll deal with you.", "He'll deal with you.", "actors/female/lisa_specific/pawnomatic6.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Don't tell him I sent you.", "Don't tell him I sent you.", "actors/female/lisa_specific/pawnomatic7.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "He's a crook, but he's fair.", "He's a crook, but he's fair.", "actors/female/lisa_specific/pawnomatic8.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// Five groups follow one another: 0 to 7 about the bar, 8 to 12 angry, 13 to 15 about Lenny, 16 to
// 21 about Lamont, and 22 to 23 praise. Their lengths 8, 5, 3, 6 and 2 add up to the bound of 24,
// a quick check after an edit. The first group is mixed in content: row 0 says to stay out of the
// bar, while row 6 sends the player into it to see Lenny. File numbers restart in each group, so
// lamont4.wav is row 16 + 4 - 1 = 19.
VoiceLine VOICE_SR_MONA[24] = {
    {nullptr, "Don't go in that bar.", "Don't go in that bar.", "actors/female/mona/nobar1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lamont's trouble, stay clear.", "Lamont's trouble, stay clear.", "actors/female/mona/nobar2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That bar is bad news.", "That bar is bad news.", "actors/female/mona/nobar3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Watch out for Lamont.", "Watch out for Lamont.", "actors/female/mona/nobar4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lamont hangs around here.", "Lamont hangs around here.", "actors/female/mona/nobar5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "He'll cut you up.", "He'll cut you up.", "actors/female/mona/nobar6.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Talk to Lenny in the bar.", "Talk to Lenny in the bar.", "actors/female/mona/nobar7.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lenny can help you.", "Lenny can help you.", "actors/female/mona/nobar8.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Get lost!", "Get lost!", "actors/female/mona/angry1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Leave me alone!", "Leave me alone!", "actors/female/mona/angry2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Beat it!", "Beat it!", "actors/female/mona/angry3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I'm warning you!", "I'm warning you!", "actors/female/mona/angry4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Back off, jerk!", "Back off, jerk!", "actors/female/mona/angry5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lenny's inside the bar.", "Lenny's inside the bar.", "actors/female/mona/lenny1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Go find Lenny.", "Go find Lenny.", "actors/female/mona/lenny2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lenny knows the score.", "Lenny knows the score.", "actors/female/mona/lenny3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lamont's still out there.", "Lamont's still out there.", "actors/female/mona/lamont1.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Somebody ought to deal with Lamont.", "Somebody ought to deal with Lamont.", "actors/female/mona/lamont2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lamont took Lenny's watch.", "Lamont took Lenny's watch.", "actors/female/mona/lamont3.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That Lamont is a snake.", "That Lamont is a snake.", "actors/female/mona/lamont4.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Careful around Lamont.", "Careful around Lamont.", "actors/female/mona/lamont5.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Lamont don't play nice.", "Lamont don't play nice.", "actors/female/mona/lamont6.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "You're a real bad-ass now.", "You're a real bad-ass now.", "actors/female/mona/badass.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Nice work, tough guy.", "Nice work, tough guy.", "actors/female/mona/badass2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

// The recordings come from the joseph folder although the table is named for Nick, so a path
// cannot be worked out from the table name and has to be kept as the asset tree has it. Row 0
// gives the hint about the motorcycle, rows 1 to 3 warn about the gangs, rows 4 and 5 say there is
// nothing more to tell, and row 6 is an insult for being asked again. Read in order, the table
// runs from useful information to impatience.
VoiceLine VOICE_SR_NICK[7] = {
    {nullptr, "Want out of Skidrow? There's a motorcycle.", "Want out of Skidrow? There's a motorcycle.", "actors/male/joseph/outofskidrow.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Keep out of the gangs' way.", "Keep out of the gangs' way.", "actors/male/joseph/keepout.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "They'll rip you apart.", "They'll rip you apart.", "actors/male/joseph/ripass.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "Those punks play rough.", "Those punks play rough.", "actors/male/joseph/ripass2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "That's all I know.", "That's all I know.", "actors/male/joseph/alliknow.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "I told you everything.", "I told you everything.", "actors/male/joseph/alliknow2.wav", 0, {}, 0.0f, 0, 2, 0, 0},
    {nullptr, "What are you, deaf?", "What are you, deaf?", "actors/male/joseph/motard.wav", 0, {}, 0.0f, 0, 2, 0, 0},
};

VoiceLine VOICE_SR_LENNY[25] = {
    {nullptr, "Thanks for the watch.", "Thanks for the watch.", "actors/male/lenny/thanks1.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I owe you one.", "I owe you one.", "actors/male/lenny/thanks2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Now leave me be.", "Now leave me be.", "actors/male/lenny/leave.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lamont stole it, you know.", "Lamont stole it, you know.", "actors/male/lenny/stole1.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "That rat took my watch.", "That rat took my watch.", "actors/male/lenny/stole2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I threw him out for it.", "I threw him out for it.", "actors/male/lenny/stole3.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Hey, that's my watch!", "Hey, that's my watch!", "actors/male/lenny/gotwatch.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Great, you found it!", "Great, you found it!", "actors/male/lenny/great.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Here, take the storeroom key.", "Here, take the storeroom key.", "actors/male/lenny/key.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "What do you want?", "What do you want?", "actors/male/lenny/idle1.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I'm busy, pal.", "I'm busy, pal.", "actors/male/lenny/idle2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Don't waste my time.", "Don't waste my time.", "actors/male/lenny/idle3.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Get lost, then.", "Get lost, then.", "actors/male/lenny/idle4.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I threw Lamont out. He took my watch.", "I threw Lamont out. He took my watch.", "actors/male/lenny/intro2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Bring me my watch and I'll help you.", "Bring me my watch and I'll help you.", "actors/male/lenny/intro3.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lamont's got my watch.", "Lamont's got my watch.", "actors/male/lenny/intro4.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You want in the warehouse? Get my watch.", "You want in the warehouse? Get my watch.", "actors/male/lenny/intro5.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "The watch, pal. Then we talk.", "The watch, pal. Then we talk.", "actors/male/lenny/intro6.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "I've got a key you might want.", "I've got a key you might want.", "actors/male/lenny/intro7.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Lamont hangs out on the corner.", "Lamont hangs out on the corner.", "actors/male/lenny/intro8.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "No watch, no key.", "No watch, no key.", "actors/male/lenny/intro9.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "You still here?", "You still here?", "actors/male/lenny/intro10.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Got my watch yet?", "Got my watch yet?", "actors/male/lenny/watch1.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Where's my watch?", "Where's my watch?", "actors/male/lenny/watch2.wav", 0, {}, 0.0f, 0, 1, 0, 0},
    {nullptr, "Still no watch?", "Still no watch?", "actors/male/lenny/watch3.wav", 0, {}, 0.0f, 0, 1, 0, 0},
};

VoiceLine VOICE_SR_LEROY[17] = {
    {nullptr, "I warned you!", "I warned you!", "actors/skidrow/leroy/warned.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You asked for it!", "You asked for it!", "actors/skidrow/leroy/warned2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get away from my girl.", "Get away from my girl.", "actors/skidrow/leroy/fuckyou.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "She's with me, punk.", "She's with me, punk.", "actors/skidrow/leroy/fuckyou2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, man.", "Back off, man.", "actors/skidrow/leroy/fuckyou3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last chance. Step off.", "Last chance. Step off.", "actors/skidrow/leroy/stepoff.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Baby, you look fine tonight.", "Baby, you look fine tonight.", "actors/skidrow/leroy/conv1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Let's get out of here.", "Let's get out of here.", "actors/skidrow/leroy/conv2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll buy you a drink.", "I'll buy you a drink.", "actors/skidrow/leroy/conv3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're my girl, Betty.", "You're my girl, Betty.", "actors/skidrow/leroy/conv4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "This street's ours.", "This street's ours.", "actors/skidrow/leroy/conv5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody messes with us.", "Nobody messes with us.", "actors/skidrow/leroy/conv6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "What do you say, sugar?", "What do you say, sugar?", "actors/skidrow/leroy/conv7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I got money coming.", "I got money coming.", "actors/skidrow/leroy/conv8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stick with me.", "Stick with me.", "actors/skidrow/leroy/conv9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Ain't it a nice night.", "Ain't it a nice night.", "actors/skidrow/leroy/conv10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You and me, baby.", "You and me, baby.", "actors/skidrow/leroy/conv11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Here the file numbers map onto indices in three different ways. After row 0, approachN.wav is at
// index N, giving rows 1 to 9. The count files start at zero, so countN.wav is at 10 + N:
// count3.wav, the last warning, is row 13 and count4.wav ends the range at row 14. The other files
// start at one, so otherN.wav is at 14 + N, and other7.wav is row 21. The five count lines grow
// steadily harsher, from a question to "That's it!", so reordering them would break that build-up,
// whereas the approach lines have no such progression.
VoiceLine VOICE_SR_LAMONT[22] = {
    {nullptr, "You're in my face now!", "You're in my face now!", "actors/male/lamont/outofface.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, what you looking at?", "Hey, what you looking at?", "actors/male/lamont/approach1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep walking.", "Keep walking.", "actors/male/lamont/approach2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "This is my corner.", "This is my corner.", "actors/male/lamont/approach3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You got a problem?", "You got a problem?", "actors/male/lamont/approach4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move along.", "Move along.", "actors/male/lamont/approach5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You lost?", "You lost?", "actors/male/lamont/approach6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Spare a dollar?", "Spare a dollar?", "actors/male/lamont/approach7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nice shoes.", "Nice shoes.", "actors/male/lamont/approach8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't come closer.", "Don't come closer.", "actors/male/lamont/approach9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "What you want?", "What you want?", "actors/male/lamont/count0.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You again?", "You again?", "actors/male/lamont/count1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I told you once.", "I told you once.", "actors/male/lamont/count2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning, man.", "Last warning, man.", "actors/male/lamont/count3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "That's it!", "That's it!", "actors/male/lamont/count4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get away from me.", "Get away from me.", "actors/male/lamont/other1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I don't know you.", "I don't know you.", "actors/male/lamont/other2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't start nothing.", "Don't start nothing.", "actors/male/lamont/other3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Beat it.", "Beat it.", "actors/male/lamont/other4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go bother Lenny.", "Go bother Lenny.", "actors/male/lamont/other5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back up.", "Back up.", "actors/male/lamont/other6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You heard me.", "You heard me.", "actors/male/lamont/other7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Replies for the player, written to fit the demands in other tables: the whiskey lines answer
// Rummy's request for a bottle and the dollar lines answer Magic J's offer of a crowbar for a
// buck. Having the item is at an even index and lacking it is at the next odd one, so the whiskey
// pair is 0 and 1 and the dollar pair is 2 and 3. Row 4 is a plain yes that stands outside this
// pairing, and index 5 is past the end.
VoiceLine VOICE_SR_PLAYER[5] = {
    {nullptr, "Here's your whiskey.", "Here's your whiskey.", "actors/player/male/whiskey.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't have any whiskey.", "I don't have any whiskey.", "actors/player/male/nowhiskey.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Here's a dollar.", "Here's a dollar.", "actors/player/male/p_heresdollar.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "I don't have a dollar.", "I don't have a dollar.", "actors/player/male/p_nodollar.wav", 0, {}, 0.0f, 0, 4, 0, 0},
    {nullptr, "Yes.", "Yes.", "actors/player/male/yes.wav", 0, {}, 0.0f, 0, 4, 0, 0},
};

// One unbroken run of interchangeable insults with no inner groups, so a pick from anywhere in 0
// to 17 is equally fitting. Files are numbered from 1 and the array from 0, so cuss2-N.wav is at
// index N - 1: cuss2-1.wav is row 0, cuss2-10.wav is row 9 and cuss2-18.wav is row 17. The numbers
// carry no leading zero, which means a directory sorted by name would list cuss2-10 before cuss2-2
// and would not match this order. The recordings are in the male folder, so these lines suit male
// speakers.
VoiceLine VOICE_SR_TAUNT[18] = {
    {nullptr, "You looking for trouble?", "You looking for trouble?", "actors/male/profanity/level2/cuss2-1.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're a waste of space.", "You're a waste of space.", "actors/male/profanity/level2/cuss2-2.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep talking and see what happens.", "Keep talking and see what happens.", "actors/male/profanity/level2/cuss2-3.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You don't scare me.", "You don't scare me.", "actors/male/profanity/level2/cuss2-4.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get out of here, loser.", "Get out of here, loser.", "actors/male/profanity/level2/cuss2-5.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want some of this?", "You want some of this?", "actors/male/profanity/level2/cuss2-6.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Walk away while you still can.", "Walk away while you still can.", "actors/male/profanity/level2/cuss2-7.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I've seen tougher rats.", "I've seen tougher rats.", "actors/male/profanity/level2/cuss2-8.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody asked you.", "Nobody asked you.", "actors/male/profanity/level2/cuss2-9.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You talking to me?", "You talking to me?", "actors/male/profanity/level2/cuss2-10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Don't push your luck.", "Don't push your luck.", "actors/male/profanity/level2/cuss2-11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing.", "You're nothing.", "actors/male/profanity/level2/cuss2-12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try it. Go on.", "Try it. Go on.", "actors/male/profanity/level2/cuss2-13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bad day to get in my way.", "Bad day to get in my way.", "actors/male/profanity/level2/cuss2-14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Back off, punk.", "Back off, punk.", "actors/male/profanity/level2/cuss2-15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Shut your damn mouth.", "Shut your damn mouth.", "actors/male/profanity/level2/cuss2-16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that.", "You'll regret that.", "actors/male/profanity/level2/cuss2-17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Eat dirt!", "Eat dirt!", "actors/male/profanity/level2/cuss2-18.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};
