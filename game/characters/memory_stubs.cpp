// The least behaviour of routines that the AI-routine code defines: weak,
// so that its own definitions replace these when linked in.
#include "game/characters/memory_stubs.h"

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
