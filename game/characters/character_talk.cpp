// A character that was just spoken to answers its talk partner. Until the
// characters' own conversations are built, the partner looked for is only
// the one remembered in talk_ent.
#include "game/services/character_services.h"
#include "game/base/game.h"

void AI_FindTalkPartner(Edict* ent) {
    if (!ent || !ent->in_use || ent->health <= 0) {
        return;
    }
    const Edict* partner = ent->talk_ent;
    if (!partner || !partner->in_use || !ent->talk) {
        return;
    }
    ent->talk(ent);
}
