#include "game/services/episode_services.h"

#include "game/base/game.h"

void EP_LoadJournal() {}

void EP_ShowHelp() {
    // No episode body yet: no help indicator.
}

void EP_SpawnStandIn(Edict* ent) {
    // Story markers wait in the level, invisible and not solid.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}

// No episode has a body yet: the defaults of an episode without one.
void EP_OnCharacterKilled(Edict* /*ent*/) {}

void EP_CharacterUse(Edict* /*ent*/, Edict* /*other*/, Edict* /*activator*/) {}

void EP_BuildJournalPage(Edict* /*player*/, int /*step*/) {}

void EP_MarkNewEntryText(char* /*text*/, int /*size*/) {}

void EP_OnItemPickup(Edict* /*item*/, Edict* /*player*/) {}

int EP_CanOpenLockedDoor(Edict* /*door*/) {
    return 0;
}

void EP_OnSpecialOrder(Edict* /*player*/, Edict* /*target*/) {}
