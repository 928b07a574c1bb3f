// What the framework calls of the episode scripts. Until the episodes are
// built, every hook takes the default of an episode without a body: the
// journal keeps its built-in state and the episode classnames spawn as
// markers.
#pragma once

#include "game/framework/records.h"

void EP_LoadJournal();
void EP_SpawnStandIn(Edict* ent);
// The running episode's reaction to a character's death.
void EP_OnCharacterKilled(Edict* ent);
// The episode's use of a character (run for a dying character without a death target).
void EP_CharacterUse(Edict* ent, Edict* other, Edict* activator);
