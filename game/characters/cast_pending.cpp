// The least behaviour of the routines cast_pending.h declares (weak: the
// memory, cover, talk and episode files define them for real).
#include "game/characters/cast_pending.h"

#include "game/base/game.h"
#include "game/services/character_services.h"

#define BV_WEAK __attribute__((weak))

BV_WEAK int AI_ChooseEnemy(Edict* self) {
    if (self->aiflags & 0x8000) {
        return 0;
    }
    for (SightingRecord* r = self->enemy_memory; r; r = r->next) {
        if (r->entity_number <= 0 || r->entity_number >= game.maxentities) {
            continue;
        }
        Edict* other = &g_edicts[r->entity_number];
        if (other->in_use && other->health > 0 && (r->flags & SIGHT_FLAG_HOSTILE) &&
            r->last_seen_time > level.time - 3.0f) {
            AI_SetEnemy(self, other);
            return 1;
        }
    }
    return 0;
}

BV_WEAK int AI_DecideAttack(Edict* self) {
    return self->enemy && self->enemy->health > 0 && AI_ClearShot(self, self->enemy, 1);
}

BV_WEAK int AI_CheckAttack(Edict* self) {
    if (!self->enemy || !self->attack || !AI_DecideAttack(self)) {
        return 0;
    }
    return self->attack(self);
}

BV_WEAK int AI_LeaderAllowsEngage(Edict* /*self*/, Edict* /*target*/) {
    return 1;
}

BV_WEAK int AI_SeekCover(Edict* /*self*/) {
    return 0;
}

BV_WEAK int AI_TakeCoverFrom(Edict* /*self*/, Edict* /*source*/, int /*scared*/) {
    return 0;
}

BV_WEAK int AI_HearPlayerGunfire(Edict* /*self*/) {
    return 0;
}

BV_WEAK void AI_EndEvade(Edict* self) {
    if (self->move_stand) {
        self->currentmove = self->move_stand;
    }
}

BV_WEAK void AI_TalkThink(Edict* /*self*/, int /*gender*/) {}

BV_WEAK void EP_SetNameIndex(Edict* self) {
    self->name_index = -1;
}

BV_WEAK void EP_OnCharacterSpawn(Edict* /*self*/) {}

BV_WEAK int EP_OnCharacterUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    return 0;
}

BV_WEAK int EP_OnCharacterSpeech(Edict* /*speaker*/, Edict* /*listener*/, int /*mode*/) {
    return 0;
}
