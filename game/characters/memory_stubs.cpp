// Stand-ins until the episode and voice branches land; removed on merging them.
#include "game/characters/memory_stubs.h"
#include "game/characters/memory_local.h"

void AI_SayWarning(Edict*, Edict*, bool) {}
void AI_SayTaunt(Edict*, Edict*, bool) {}
