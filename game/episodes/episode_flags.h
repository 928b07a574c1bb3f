// The players' story progress words and the flashing help indicator.
//
// A player keeps its progress in client->pers.episode_flags (across levels,
// saved with the game); the entity's episode_flags is a copy that the
// player code merges with the kept word every frame. Scripts test the copy
// (EP_HasEpisodeFlag) and set bits one at a time with EP_SetEpisodeFlag
// (game/services/episode_services.h), which also marks the journal.
#pragma once

#include "game/services/episode_services.h"

// True when every bit of `bits` (non-zero) is set in the player entity's
// copy; false for a null entity.
bool EP_HasEpisodeFlag(const Edict* player, EpisodeFlags bits);
// Clears bits in the entity copy alone: a state that lasts until the next
// merge with the kept word (or the next bit set), such as a recent warning.
void EP_ClearEpisodeFlagCopy(Edict* player, EpisodeFlags bits);
// Clears bits in the kept word and the copy together, so that a
// conversation can run again. Entities without a client: the copy only.
void EP_ClearEpisodeFlag(Edict* player, EpisodeFlags bits);

// A newly set bit reaches the journal of the level's episode: the entry it
// unlocks becomes the new one and the help indicator starts. Outside the
// six episodes, and for a bit that unlocks nothing, nothing happens.
void EP_JournalFlagChanged(Edict* player, EpisodeFlags bit);

// The help indicator: the "showhelp" entity counts HELP_TICKS thinks of
// 0.1 s; the indicator stays at HELP_INDICATOR_FULL until the last
// HELP_FADE_STEPS and then falls by HELP_FADE_STEP each think.
constexpr int HELP_INDICATOR_FULL = 255;
constexpr int HELP_TICKS = 315;
constexpr int HELP_FADE_STEPS = 15;
constexpr int HELP_FADE_STEP = 17;
void EP_ShowHelpThink(Edict* ent);
// Program-run state back to its start (tests, and a new game library).
void EP_ResetHelpIndicator();
