// Stand-ins until the episode and voice branches land; removed on merging them.
#include "game/characters/memory_stubs.h"
#include "game/characters/memory_local.h"

int EP_OnSighting(Edict*, Edict*, SightingRecord*) {
    return 0;
}

void AI_SayWarning(Edict*, Edict*, bool) {}
void AI_SayTaunt(Edict*, Edict*, bool) {}

void AI_EndMove(Edict* ent) {
    if (ent->move_stand) {
        ent->currentmove = ent->move_stand;
    }
}

void AI_StartMoveByHeight(Edict* ent) {
    if (ent->move_run) {
        ent->currentmove = ent->move_run;
    }
}
