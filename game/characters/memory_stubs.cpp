// The least behaviour of routines that the episode and AI-routine code
// define: weak, so that their own definitions replace these when linked in.
#include "game/characters/memory_stubs.h"
#include "game/characters/memory_local.h"

__attribute__((weak)) int EP_OnSighting(Edict*, Edict*, SightingRecord*) {
    return 0;
}

__attribute__((weak)) void AI_EndMove(Edict* ent) {
    if (ent->move_stand) {
        ent->currentmove = ent->move_stand;
    }
}

__attribute__((weak)) void AI_StartMoveByHeight(Edict* ent) {
    if (ent->move_run) {
        ent->currentmove = ent->move_run;
    }
}

// Until the voice tables hold the warning and taunt lines, gang members
// warn and taunt silently.
__attribute__((weak)) void AI_SayWarning(Edict*, Edict*, bool) {}
__attribute__((weak)) void AI_SayTaunt(Edict*, Edict*, bool) {}
