// Chat between players with flood protection.
#pragma once

#include "game/base/records.h"

// "say" (team 0), "say_team" (team 1) and unknown words (whole line).
void Player_Say(Edict* ent, bool team, bool whole_line);

// Forgets the chat times and locks of every slot.
void Chat_ResetLevel();

// Kick votes: "vote ban <name or id>", answered by "yes" and "no".
void Vote_Command(Edict* ent);
void Vote_Start(Edict* ent, const char* name);
void Vote_Answer(Edict* ent);
bool Vote_Passed();
void Vote_EndThink(Edict* timer);
// True for a player whose address is the last one a vote kicked.
bool Vote_IsMutedAddress(const Edict* ent);
// Forgets the running vote and the vote times of every slot (a new level);
// the last kicked address stays.
void Vote_ResetLevel();
