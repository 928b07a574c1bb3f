// What the shipyards story characters say: the dock hand and his two
// companions, the old sailor, Big Willie, Sal, Lefty and Blefty, the man on
// the floor and Dogg.
#include "game/episodes/episode_shipyards.h"

// Holds the spoken lines as tables that the story code indexes through the enums of the header,
// either one exact line or a random pick from a run of neighbours. The macro fills a VoiceLine by
// position, giving the text twice, the sound file and the kind, with the other members zero or
// empty. Order is therefore part of the contract: moving a line changes who says what and when.
// Too many lines for a table fail to compile, while too few leave empty entries at its end.
#define SY_LINE(text, file, kind) {nullptr, text, text, file, 0, {}, 0.0f, 0, kind, 0, 0}

// Index 0 greets, 1 to 3 are played strictly in order as he cowers, 4 to 7 are drawn at random as
// he defies the player, and 8 starts the fight. Index 9 is spoken by a companion through
// EP_Shipyards_ReactThink, although it sits in the dock hand's table.
VoiceLine SY_VOICE_DOCKHAND[SY_DOCKHAND_LINE_COUNT] = {
    SY_LINE("What are you looking at?", "actors/male/dockhand/greet.wav", 2),
    SY_LINE("Okay, okay! I don't want no trouble!", "actors/male/dockhand/cower1.wav", 4),
    SY_LINE("Please, I just work here!", "actors/male/dockhand/cower2.wav", 4),
    SY_LINE("Leave me alone, I'm going!", "actors/male/dockhand/cower3.wav", 4),
    SY_LINE("You don't scare me.", "actors/male/dockhand/defy1.wav", 3),
    SY_LINE("Take a walk, tough guy.", "actors/male/dockhand/defy2.wav", 3),
    SY_LINE("You want some of this?", "actors/male/dockhand/defy3.wav", 3),
    SY_LINE("Keep pushing and see what happens.", "actors/male/dockhand/defy4.wav", 3),
    SY_LINE("Boys, kill him!", "actors/male/dockhand/killhim.wav", 3),
    SY_LINE("They got him! Get the guy who did it!", "actors/male/dockmate/react.wav", 3),
};

// Indices 0 to 3 and 10 are played one by one. The random runs are 4 to 9 before the proof, 11 to
// 17 after it and 18 to 20 for an unfriendly player, so a line added inside a run also needs a new
// count in the sailor's code.
VoiceLine SY_VOICE_SAILOR[SY_SAILOR_LINE_COUNT] = {
    SY_LINE("(whistles)", "actors/male/sailor/whistle.wav", 1),
    SY_LINE("Ahoy there, stranger.", "actors/male/sailor/first.wav", 1),
    SY_LINE("Heilman's boys run these docks now.", "actors/male/sailor/second.wav", 4),
    SY_LINE("You want help? Try the Salty Dog bar.", "actors/male/sailor/barhint.wav", 4),
    SY_LINE("Big Willy's girl went missing.", "actors/male/sailor/before1.wav", 4),
    SY_LINE("Those crates don't move themselves.", "actors/male/sailor/before2.wav", 1),
    SY_LINE("Forty years on these docks.", "actors/male/sailor/before3.wav", 1),
    SY_LINE("Mind the dock hands, they bite.", "actors/male/sailor/before4.wav", 4),
    SY_LINE("The gate's locked tight.", "actors/male/sailor/before5.wav", 4),
    SY_LINE("Nothing good happens down here at night.", "actors/male/sailor/before6.wav", 2),
    SY_LINE("Lord, you found her. Heilman's crew is at the shipyard.", "actors/male/sailor/found.wav", 4),
    SY_LINE("Take that to Big Willy.", "actors/male/sailor/after1.wav", 4),
    SY_LINE("Poor girl.", "actors/male/sailor/after2.wav", 2),
    SY_LINE("Willy will want blood.", "actors/male/sailor/after3.wav", 4),
    SY_LINE("The shipyard gate needs a key.", "actors/male/sailor/after4.wav", 4),
    SY_LINE("Go on, lad.", "actors/male/sailor/after5.wav", 1),
    SY_LINE("I've seen enough for one night.", "actors/male/sailor/after6.wav", 2),
    SY_LINE("Heilman will pay for this.", "actors/male/sailor/after7.wav", 3),
    SY_LINE("Put that away before I call the harbour cops.", "actors/male/sailor/hostile1.wav", 3),
    SY_LINE("I don't talk to punks.", "actors/male/sailor/hostile2.wav", 3),
    SY_LINE("Shove off.", "actors/male/sailor/hostile3.wav", 3),
};

// Shared by two characters: index 0 belongs to the Willie who is shown the head, 1 to 5 are drawn
// at random for the one on the floor.
VoiceLine SY_VOICE_WILLY[SY_WILLY_LINE_COUNT] = {
    SY_LINE("Lizzy... what did they do to you?", "actors/male/willy/lizzy1.wav", 2),
    SY_LINE("They wrecked my place...", "actors/male/willy/onfloor1.wav", 2),
    SY_LINE("Help me up, would you?", "actors/male/willy/onfloor2.wav", 4),
    SY_LINE("Heilman's crew did this.", "actors/male/willy/onfloor3.wav", 2),
    SY_LINE("They took my Lizzy.", "actors/male/willy/onfloor4.wav", 2),
    SY_LINE("Find her, please.", "actors/male/willy/onfloor5.wav", 4),
};

// Has no index enum; the speech hook draws from the whole table with a literal 5, which must
// follow the size here.
VoiceLine SY_VOICE_DOGG[5] = {
    SY_LINE("What's up, dogg?", "actors/male/dogg/dogg1.wav", 1),
    SY_LINE("Salty Dog's the only bar left round here.", "actors/male/dogg/dogg2.wav", 1),
    SY_LINE("Ask Sal, he knows stuff.", "actors/male/dogg/dogg3.wav", 4),
    SY_LINE("Drinks are watered down, man.", "actors/male/dogg/dogg4.wav", 2),
    SY_LINE("Keep it cool in here.", "actors/male/dogg/dogg5.wav", 2),
};

// Indices 0 and 1 answer the first two hire requests in that order; 2 and 3 are the random pair
// for a player who already has two followers.
VoiceLine SY_VOICE_SAL[SY_SAL_LINE_COUNT] = {
    SY_LINE("They kidnapped Big Willy's girl.", "actors/male/sal/kidnapped.wav", 2),
    SY_LINE("Get her back and I'll help you.", "actors/male/sal/getherback.wav", 4),
    SY_LINE("You've got enough help already.", "actors/male/sal/toomany1.wav", 2),
    SY_LINE("Your crew is full, pal.", "actors/male/sal/toomany2.wav", 2),
};

// Index 0 is the first refusal. After that 1 and 2 are used once the player has the proof and 3 to
// 5 before it; 6 and 7 are for a request made after Willie's key was given while no place has
// opened.
VoiceLine SY_VOICE_LEFTY[SY_LEFTY_LINE_COUNT] = {
    SY_LINE("I don't work for strangers.", "actors/male/lefty/nohire1.wav", 2),
    SY_LINE("Not now, man.", "actors/male/lefty/nohire2.wav", 2),
    SY_LINE("Talk to Willy first.", "actors/male/lefty/nohire3.wav", 2),
    SY_LINE("Get lost.", "actors/male/lefty/lines1.wav", 2),
    SY_LINE("I'm busy.", "actors/male/lefty/lines2.wav", 2),
    SY_LINE("Whatever, man.", "actors/male/lefty/lines3.wav", 2),
    SY_LINE("You don't need me, you've got Willy and Sal.", "actors/male/lefty/full1.wav", 2),
    SY_LINE("Not while those two are with you.", "actors/male/lefty/full2.wav", 2),
};
