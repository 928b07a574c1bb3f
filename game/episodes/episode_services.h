// What the framework calls of the episode scripts. Until the episodes are
// built, every hook takes the default of an episode without a body: the
// journal keeps its built-in state and the episode classnames spawn as
// markers.
#pragma once

#include "game/framework/records.h"

void EP_LoadJournal();
void EP_SpawnStandIn(Edict* ent);
