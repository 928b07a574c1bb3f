// Chat between players with flood protection.
#pragma once

#include "game/framework/records.h"

// "say" (team 0), "say_team" (team 1) and unknown words (whole line).
void Player_Say(Edict* ent, bool team, bool whole_line);

// Forgets the chat times and locks of every slot.
void Chat_ResetLevel();
