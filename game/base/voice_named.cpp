// The named characters' own lines.
#include "game/base/voice_content.h"

#include <array>

// Holds the speech of eight named characters and finds a character's set from its number. Each
// character has separate tables for its own lines and for pain, and some also have tables for a
// drawn weapon or for death. NAMED ties these tables and their lengths to the number, and
// Voice_Named searches it and hands back the matching entry. The line tables are not const because
// a VoiceLine also stores what happens to it in play, such as when it was last said. Lengths are
// typed by hand in NAMED, so a table and its entry must be changed together.
VoiceLine NAMED_35_OWN[11] = {
    {nullptr, "You came to the wrong church!", "You came to the wrong church!", "actors/male/jesus/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Say your prayers!", "Say your prayers!", "actors/male/jesus/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll send you upstairs!", "I'll send you upstairs!", "actors/male/jesus/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody walks out of here!", "Nobody walks out of here!", "actors/male/jesus/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stand still and take it!", "Stand still and take it!", "actors/male/jesus/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You think you're tough?", "You think you're tough?", "actors/male/jesus/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I run this block!", "I run this block!", "actors/male/jesus/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Down you go!", "Down you go!", "actors/male/jesus/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "That all you got, sinner?", "That all you got, sinner?", "actors/male/jesus/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bless you... with lead!", "Bless you... with lead!", "actors/male/jesus/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "This block belongs to me. Turn around.", "This block belongs to me. Turn around.", "actors/male/jesus/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Just 35 and 50 have a table of this sort; the other six entries in NAMED give null and 0 in its
// place. The empty braces set all five responses to 0, which would be a usable line index, but
// response_count 0 says that none of them is valid.
VoiceLine NAMED_35_WEAPON[10] = {
    {nullptr, "Put the iron down, friend.", "Put the iron down, friend.", "actors/male/jesus/weapon/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Guns make me nervous. Drop it.", "Guns make me nervous. Drop it.", "actors/male/jesus/weapon/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Holster that or I holster you.", "Holster that or I holster you.", "actors/male/jesus/weapon/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody draws on me.", "Nobody draws on me.", "actors/male/jesus/weapon/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You want to wave that around? Not here.", "You want to wave that around? Not here.", "actors/male/jesus/weapon/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lose the hardware.", "Lose the hardware.", "actors/male/jesus/weapon/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I see that gun. Put it away.", "I see that gun. Put it away.", "actors/male/jesus/weapon/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Easy... real easy... put it down.", "Easy... real easy... put it down.", "actors/male/jesus/weapon/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "That's a bad idea, amigo.", "That's a bad idea, amigo.", "actors/male/jesus/weapon/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last chance. Put it away.", "Last chance. Put it away.", "actors/male/jesus/weapon/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Pain and death rows carry kind 0, while the own and weapon rows carry 3. Keep that difference
// when copying a row from one sort of table to another, since kind selects the hint a listening
// player sees.
VoiceLine NAMED_35_PAIN[4] = {
    {nullptr, "Ay!", "Ay!", "actors/male/jesus/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "You'll pay for that!", "You'll pay for that!", "actors/male/jesus/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh, that stings!", "Ugh, that stings!", "actors/male/jesus/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Lucky shot!", "Lucky shot!", "actors/male/jesus/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Two rows, matching the final 2 in this character's NAMED entry. Valid indexes are 0 and 1.
VoiceLine NAMED_35_DEATH[2] = {
    {nullptr, "Forgive me...", "Forgive me...", "actors/male/jesus/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Not... yet...", "Not... yet...", "actors/male/jesus/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// File numbers start at 01 but array indexes start at 0, so the row at index 10 plays 11.wav. That
// last row tells the listener to leave the area, while the ten before it are fighting talk. The
// words are typed twice in each row, plain and masked, so a rewording has to be made in both
// columns.
VoiceLine NAMED_50_OWN[11] = {
    {nullptr, "You don't know who you're dealing with!", "You don't know who you're dealing with!", "actors/male/bramvel/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I own this city!", "I own this city!", "actors/male/bramvel/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get him!", "Get him!", "actors/male/bramvel/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing to me!", "You're nothing to me!", "actors/male/bramvel/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll have you swept off the street!", "I'll have you swept off the street!", "actors/male/bramvel/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody crosses me!", "Nobody crosses me!", "actors/male/bramvel/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Is this your best?", "Is this your best?", "actors/male/bramvel/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "My city, my rules!", "My city, my rules!", "actors/male/bramvel/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Finish him!", "Finish him!", "actors/male/bramvel/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You should have stayed home!", "You should have stayed home!", "actors/male/bramvel/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're in my part of town now. Leave.", "You're in my part of town now. Leave.", "actors/male/bramvel/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Because the gun warnings have their own table, none of them appears among this character's own
// lines. Compare 52 and 86, which have no weapon table and carry a single gun warning as the last
// of their own lines.
VoiceLine NAMED_50_WEAPON[10] = {
    {nullptr, "Put the gun away, little man.", "Put the gun away, little man.", "actors/male/bramvel/weapon/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You draw on me? In my city?", "You draw on me? In my city?", "actors/male/bramvel/weapon/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Drop it, or my boys drop you.", "Drop it, or my boys drop you.", "actors/male/bramvel/weapon/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "That piece won't save you.", "That piece won't save you.", "actors/male/bramvel/weapon/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Holster it. Now.", "Holster it. Now.", "actors/male/bramvel/weapon/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bold. Stupid, but bold. Put it away.", "Bold. Stupid, but bold. Put it away.", "actors/male/bramvel/weapon/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "My men are watching you. Lower it.", "My men are watching you. Lower it.", "actors/male/bramvel/weapon/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Guns are for grown-ups. Put it down.", "Guns are for grown-ups. Put it down.", "actors/male/bramvel/weapon/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Think hard about that gun.", "Think hard about that gun.", "actors/male/bramvel/weapon/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Last warning. Put it away.", "Last warning. Put it away.", "actors/male/bramvel/weapon/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The four rows match the 4 beside this table in NAMED. Adding a fifth means raising the array
// bound here and the count there; raising the bound alone would leave the new row outside the
// stated length.
VoiceLine NAMED_50_PAIN[4] = {
    {nullptr, "Argh! You'll pay!", "Argh! You'll pay!", "actors/male/bramvel/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Insolent...!", "Insolent...!", "actors/male/bramvel/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "That hurt, you rat!", "That hurt, you rat!", "actors/male/bramvel/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Get him off me!", "Get him off me!", "actors/male/bramvel/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// As with the other death tables, these rows have no response_table, so a dying line draws no
// answer from a listener.
VoiceLine NAMED_50_DEATH[2] = {
    {nullptr, "This... is my city...", "This... is my city...", "actors/male/bramvel/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Impossible...", "Impossible...", "actors/male/bramvel/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// At 22 rows this is the longest table in the set, and it has neither a warning to leave nor one
// about a gun. The bound is written out, so a 23rd row would not compile until it is raised.
// Removing a row without lowering the bound does compile, but leaves a zeroed row at the end with
// null text and null sound, still covered by the count of 22 in NAMED.
VoiceLine NAMED_57_OWN[22] = {
    {nullptr, "Squeak squeak, big guy.", "Squeak squeak, big guy.", "actors/male/mouse/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're slow.", "You're slow.", "actors/male/mouse/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here, dummy!", "Over here, dummy!", "actors/male/mouse/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Can't catch me!", "Can't catch me!", "actors/male/mouse/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Too fast for you!", "Too fast for you!", "actors/male/mouse/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Heh, missed!", "Heh, missed!", "actors/male/mouse/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nice try!", "Nice try!", "actors/male/mouse/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Ooh, scary.", "Ooh, scary.", "actors/male/mouse/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You done?", "You done?", "actors/male/mouse/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come and get me!", "Come and get me!", "actors/male/mouse/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bet you can't hit me.", "Bet you can't hit me.", "actors/male/mouse/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Heh heh heh.", "Heh heh heh.", "actors/male/mouse/own/12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Yoo-hoo!", "Yoo-hoo!", "actors/male/mouse/own/13.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Look at you go.", "Look at you go.", "actors/male/mouse/own/14.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bye-bye!", "Bye-bye!", "actors/male/mouse/own/15.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Peekaboo!", "Peekaboo!", "actors/male/mouse/own/16.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hey, tough guy!", "Hey, tough guy!", "actors/male/mouse/own/17.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You call that a punch?", "You call that a punch?", "actors/male/mouse/own/18.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Ha! Whiff!", "Ha! Whiff!", "actors/male/mouse/own/19.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Small and quick, baby!", "Small and quick, baby!", "actors/male/mouse/own/20.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Ha! Too slow!", "Ha! Too slow!", "actors/male/mouse/own/21.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Can't touch this!", "Can't touch this!", "actors/male/mouse/own/22.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Three rows here, where the other characters have four, so a pain index of 3 is valid for them
// but not for this one. Take the range from the count in the NAMED entry, not from a fixed number.
VoiceLine NAMED_57_PAIN[3] = {
    {nullptr, "Eep!", "Eep!", "actors/male/mouse/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow, ow, ow!", "Ow, ow, ow!", "actors/male/mouse/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Yipe!", "Yipe!", "actors/male/mouse/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The one death table with three rows; the others have two. Its count in NAMED is 3 to match.
VoiceLine NAMED_57_DEATH[3] = {
    {nullptr, "Squeak...", "Squeak...", "actors/male/mouse/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "No fair...", "No fair...", "actors/male/mouse/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh...", "Ugh...", "actors/male/mouse/death/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The recordings for this character sit under actors/female, unlike those of the other seven. The
// path is spelled out in full in each row and nothing here builds it from the character's number,
// so moving a folder means editing every row that names it.
VoiceLine NAMED_51_OWN[11] = {
    {nullptr, "Back off, sugar!", "Back off, sugar!", "actors/female/blunt/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You'll regret that!", "You'll regret that!", "actors/female/blunt/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nobody touches me!", "Nobody touches me!", "actors/female/blunt/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take this!", "Take this!", "actors/female/blunt/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Get lost, creep!", "Get lost, creep!", "actors/female/blunt/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Think you can handle me?", "Think you can handle me?", "actors/female/blunt/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come on, then!", "Come on, then!", "actors/female/blunt/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down!", "Stay down!", "actors/female/blunt/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Had enough?", "Had enough?", "actors/female/blunt/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're finished!", "You're finished!", "actors/female/blunt/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Private corner, sweetie. Move along.", "Private corner, sweetie. Move along.", "actors/female/blunt/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The last table for 51, which has no death lines. Its NAMED entry ends in null and 0 instead, so
// code that picks a death line has to allow for a character without any.
VoiceLine NAMED_51_PAIN[4] = {
    {nullptr, "Ow! You pig!", "Ow! You pig!", "actors/female/blunt/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hey!", "Hey!", "actors/female/blunt/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "That's gonna bruise!", "That's gonna bruise!", "actors/female/blunt/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/female/blunt/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

VoiceLine NAMED_52_OWN[12] = {
    {nullptr, "Eat lead!", "Eat lead!", "actors/male/dino/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're toast!", "You're toast!", "actors/male/dino/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Let's dance!", "Let's dance!", "actors/male/dino/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Over here, chump!", "Over here, chump!", "actors/male/dino/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Boom!", "Boom!", "actors/male/dino/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Not so tough now!", "Not so tough now!", "actors/male/dino/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep running!", "Keep running!", "actors/male/dino/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Got you now!", "Got you now!", "actors/male/dino/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Lights out!", "Lights out!", "actors/male/dino/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bye, pal!", "Bye, pal!", "actors/male/dino/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Keep walking, this ain't your block.", "Keep walking, this ain't your block.", "actors/male/dino/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put down the piece or I put you down.", "Put down the piece or I put you down.", "actors/male/dino/own/12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The zero in the sound_cache column means not registered. The field holds the sound index plus
// one, so a sound registered under index 0 is stored as 1 and cannot be mistaken for a row that
// has yet to be registered.
VoiceLine NAMED_52_PAIN[4] = {
    {nullptr, "Ack!", "Ack!", "actors/male/dino/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "You'll pay!", "You'll pay!", "actors/male/dino/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow, man!", "Ow, man!", "actors/male/dino/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Dang it!", "Dang it!", "actors/male/dino/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Dots mark the pauses in the speech and are part of the text, which also serves as the caption's
// key. Changing even the punctuation changes that key.
VoiceLine NAMED_52_DEATH[2] = {
    {nullptr, "Aw, man...", "Aw, man...", "actors/male/dino/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Not... fair...", "Not... fair...", "actors/male/dino/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Ten fighting lines, then a warning about turf at index 10. There is no gun warning here and no
// weapon table in this character's NAMED entry.
VoiceLine NAMED_67_OWN[11] = {
    {nullptr, "Here comes the pain!", "Here comes the pain!", "actors/male/spike/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're mine!", "You're mine!", "actors/male/spike/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Hold still!", "Hold still!", "actors/male/spike/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Gotcha!", "Gotcha!", "actors/male/spike/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bleed!", "Bleed!", "actors/male/spike/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Heh, fresh meat!", "Heh, fresh meat!", "actors/male/spike/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Nowhere to run!", "Nowhere to run!", "actors/male/spike/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're done!", "You're done!", "actors/male/spike/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take it!", "Take it!", "actors/male/spike/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Sleep tight!", "Sleep tight!", "actors/male/spike/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Our turf. Beat it before I beat you.", "Our turf. Beat it before I beat you.", "actors/male/spike/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Cheap shot! also appears in the pain table of 86, with a different recording. The two rows track
// their playing separately, but their equal text gives them the same caption key, so one caption
// has to suit both.
VoiceLine NAMED_67_PAIN[4] = {
    {nullptr, "Argh!", "Argh!", "actors/male/spike/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Cheap shot!", "Cheap shot!", "actors/male/spike/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh!", "Ugh!", "actors/male/spike/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Owww!", "Owww!", "actors/male/spike/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Ugh... is also a death line of 57 and 86. Each row names its own sound file, so the shared words
// do not mean a shared voice.
VoiceLine NAMED_67_DEATH[2] = {
    {nullptr, "Ugh...", "Ugh...", "actors/male/spike/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Told... you...", "Told... you...", "actors/male/spike/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// The state kept in a row belongs to the line, not to whoever speaks it. If two actors were given
// the number 85, a line said by one would also count as just said for the other, because both
// would use these same rows.
VoiceLine NAMED_85_OWN[11] = {
    {nullptr, "You want a piece of me?", "You want a piece of me?", "actors/male/moker/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Try that again!", "Try that again!", "actors/male/moker/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll crush you!", "I'll crush you!", "actors/male/moker/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Move and you're dead!", "Move and you're dead!", "actors/male/moker/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Gonna hurt!", "Gonna hurt!", "actors/male/moker/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Come on, come on!", "Come on, come on!", "actors/male/moker/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "You're nothing!", "You're nothing!", "actors/male/moker/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Dead meat!", "Dead meat!", "actors/male/moker/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Ha!", "Ha!", "actors/male/moker/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Go down!", "Go down!", "actors/male/moker/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Step off, this ground's spoken for.", "Step off, this ground's spoken for.", "actors/male/moker/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// The third row is the only one in these tables whose masked text differs from the plain text. The
// mask replaces just the profane word and keeps the opening Ugh, so both versions still read as
// the same cry. Any new line with profanity needs the same treatment by hand, as nothing here
// derives one column from the other.
VoiceLine NAMED_85_PAIN[4] = {
    {nullptr, "Oof!", "Oof!", "actors/male/moker/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Hey!", "Hey!", "actors/male/moker/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh, damn!", "Ugh, @*%$#!!", "actors/male/moker/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Rrgh!", "Rrgh!", "actors/male/moker/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// A starting last_played of 0.0 marks both rows as not yet said, so neither begins with an earlier
// playing time against it.
VoiceLine NAMED_85_DEATH[2] = {
    {nullptr, "Aagh...", "Aagh...", "actors/male/moker/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Oh no...", "Oh no...", "actors/male/moker/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Twelve rows, with a warning to leave the street at index 10 and one about a gun at index 11.
// This character has no weapon table, so that last row is its only line about a drawn gun.
VoiceLine NAMED_86_OWN[12] = {
    {nullptr, "Who you calling tiny?", "Who you calling tiny?", "actors/male/tiny/own/01.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Big mistake!", "Big mistake!", "actors/male/tiny/own/02.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "I'll cut you down to size!", "I'll cut you down to size!", "actors/male/tiny/own/03.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Take that, stretch!", "Take that, stretch!", "actors/male/tiny/own/04.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Small but mean!", "Small but mean!", "actors/male/tiny/own/05.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Down here, genius!", "Down here, genius!", "actors/male/tiny/own/06.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Surprise!", "Surprise!", "actors/male/tiny/own/07.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Bet you didn't see that!", "Bet you didn't see that!", "actors/male/tiny/own/08.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Knee-high and deadly!", "Knee-high and deadly!", "actors/male/tiny/own/09.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Stay down, beanpole!", "Stay down, beanpole!", "actors/male/tiny/own/10.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Yeah, you! Not on our street!", "Yeah, you! Not on our street!", "actors/male/tiny/own/11.wav", 0, {}, 0.0f, 0, 3, 0, 0},
    {nullptr, "Put the gun down before I get mad.", "Put the gun down before I get mad.", "actors/male/tiny/own/12.wav", 0, {}, 0.0f, 0, 3, 0, 0},
};

// Hey! stands in the pain tables of 51, 85 and 86, each time with the speaker's own recording.
// Copying a row between characters therefore means changing its path as well.
VoiceLine NAMED_86_PAIN[4] = {
    {nullptr, "Hey!", "Hey!", "actors/male/tiny/pain/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Not the knees!", "Not the knees!", "actors/male/tiny/pain/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ow!", "Ow!", "actors/male/tiny/pain/03.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Cheap shot!", "Cheap shot!", "actors/male/tiny/pain/04.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

// Both lines use the shared layout with kind 0. The NAMED entry gives this table a length of 2.
VoiceLine NAMED_86_DEATH[2] = {
    {nullptr, "Too... small...", "Too... small...", "actors/male/tiny/death/01.wav", 0, {}, 0.0f, 0, 0, 0, 0},
    {nullptr, "Ugh...", "Ugh...", "actors/male/tiny/death/02.wav", 0, {}, 0.0f, 0, 0, 0, 0},
};

namespace {

// Each entry starts with the character's number, and the tables' lengths stand beside their
// pointers. Where a character lacks a table, a null pointer goes with a length of 0, and the two
// must stay paired. The entries are not in numeric order, 57 coming before 51, so a binary search
// would not work on them. A new character needs its tables above, an entry here and a larger array
// size. The unnamed namespace keeps the array private to this source file, which leaves
// Voice_Named as the way to reach it.
const std::array<NamedVoices, 8> NAMED = {{
    {35, NAMED_35_OWN, 11, 10, NAMED_35_WEAPON, 10, NAMED_35_PAIN, 4, NAMED_35_DEATH, 2},
    {50, NAMED_50_OWN, 11, 10, NAMED_50_WEAPON, 10, NAMED_50_PAIN, 4, NAMED_50_DEATH, 2},
    {57, NAMED_57_OWN, 22, 0, nullptr, 0, NAMED_57_PAIN, 3, NAMED_57_DEATH, 3},
    {51, NAMED_51_OWN, 11, 10, nullptr, 0, NAMED_51_PAIN, 4, nullptr, 0},
    {52, NAMED_52_OWN, 12, 10, nullptr, 0, NAMED_52_PAIN, 4, NAMED_52_DEATH, 2},
    {67, NAMED_67_OWN, 11, 10, nullptr, 0, NAMED_67_PAIN, 4, NAMED_67_DEATH, 2},
    {85, NAMED_85_OWN, 11, 10, nullptr, 0, NAMED_85_PAIN, 4, NAMED_85_DEATH, 2},
    {86, NAMED_86_OWN, 12, 11, nullptr, 0, NAMED_86_PAIN, 4, NAMED_86_DEATH, 2},
}};

}  // namespace

// Walks NAMED from the front and returns the entry whose number equals name_index, or null if
// there is none. Eight entries make a plain scan cheap enough. The result points into the static
// array, so it stays valid while the program runs and the caller must not free it.
const NamedVoices* Voice_Named(int name_index) {
    // The loop variable has to be a reference. With a copy, the address returned below would
    // belong to a local that is gone once the function returns.
    for (const NamedVoices& named : NAMED) {
        // The first match wins, so a second entry with the same number would never be found; the
        // eight numbers here are all different. For 51 the loop passes 35, 50 and 57 and stops at
        // the fourth entry.
        if (named.name_index == name_index) {
            // Hands out the entry itself as const, so callers can read its pointers and lengths
            // but cannot change which tables a character has.
            return &named;
        }
    }
    // Reached for any number not in the list, including 0 and negative ones. For example, 36 fails
    // all eight comparisons and gives null, so callers must test the result before reading from
    // it.
    return nullptr;
}
