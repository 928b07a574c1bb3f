// What characters remember of each other: one record per observer and
// observed entity in the level's sighting matrix, kept in the observer's
// friend, neutral or enemy list. Until the characters' senses are built
// this is the least the damage reactions and the kill step rely on.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "game/services/character_services.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/base/utils.h"

namespace {

SightingRecord** Cell(const Edict* self, const Edict* other) {
    const int a = self->character_index;
    const int b = other->character_index;
    if (a < 0 || a >= MAX_CHARACTERS || b < 0 || b >= MAX_CHARACTERS || self == other) {
        return nullptr;
    }
    // An entity that holds no slot shares slot 0 only when it is the first player.
    if ((a == 0 && G_EntityNumber(self) != 1) || (b == 0 && G_EntityNumber(other) != 1)) {
        return nullptr;
    }
    return &level.sighting_matrix[a * MAX_CHARACTERS + b];
}

SightingRecord* AllocRecord() {
    if (!g_sighting_pool) {
        return nullptr;
    }
    for (int i = 0; i < SIGHTING_POOL_SIZE; ++i) {
        if (g_sighting_pool[i].entity_number == 0) {
            SightingRecord* r = &g_sighting_pool[i];
            std::memset(static_cast<void*>(r), 0, sizeof(*r));
            return r;
        }
    }
    return nullptr;
}

SightingRecord*& ListHead(Edict* self, int relation) {
    switch (relation) {
    case SIGHT_FRIEND:
        return self->friend_memory;
    case SIGHT_ENEMY:
        return self->enemy_memory;
    default:
        return self->neutral_memory;
    }
}

void FreeRecord(Edict* self, SightingRecord* record) {
    AI_UnlinkMemory(self, record);
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
}

bool Living(const Edict* ent) {
    return ent->in_use && ent->health > 0;
}

}  // namespace

SightingRecord* AI_GetSighting(const Edict* self, const Edict* other) {
    if (!self || !other) {
        return nullptr;
    }
    SightingRecord** cell = Cell(self, other);
    return cell ? *cell : nullptr;
}

void AI_UnlinkMemory(Edict* self, SightingRecord* record) {
    for (const int relation : {SIGHT_FRIEND, SIGHT_NEUTRAL, SIGHT_ENEMY}) {
        SightingRecord*& head = ListHead(self, relation);
        if (head == record) {
            head = record->next;
        }
    }
    if (record->prev) {
        record->prev->next = record->next;
    }
    if (record->next) {
        record->next->prev = record->prev;
    }
    record->next = nullptr;
    record->prev = nullptr;
}

void AI_LinkMemory(Edict* self, SightingRecord* record, int relation) {
    SightingRecord*& head = ListHead(self, relation);
    record->prev = nullptr;
    record->next = head;
    if (head) {
        head->prev = record;
    }
    head = record;
    record->relation = relation;
    record->last_seen_time = level.time;
}

void AI_RecordSighting(Edict* self, Edict* other, float distance) {
    SightingRecord** cell = (self && other) ? Cell(self, other) : nullptr;
    if (!cell) {
        return;
    }
    SightingRecord* record = *cell;
    if (!record) {
        record = AllocRecord();
        if (!record) {
            return;
        }
        record->entity_number = G_EntityNumber(other);
        record->nav_node = -1;
        *cell = record;
        AI_LinkMemory(self, record, SIGHT_NEUTRAL);
    }
    record->last_seen_origin = other->s.origin;
    record->last_seen_time = level.time;
    record->distance = distance;
}

int AI_MakeEnemy(Edict* self, Edict* other, int flags) {
    flags |= static_cast<int>(SIGHT_FLAG_HOSTILE);
    if (!self || !other) {
        return flags;
    }
    if (other->client && self->localteam) {
        const SightingRecord* known = AI_GetSighting(self, other);
        const bool already_hostile = known && (known->flags & SIGHT_FLAG_HOSTILE);
        const std::string_view team = self->localteam;
        self->localteam = nullptr;
        if (!already_hostile) {
            for (int i = 1; i < g_exports.num_edicts; ++i) {
                Edict* mate = &g_edicts[i];
                if (mate != self && Living(mate) && mate->localteam && team == mate->localteam) {
                    mate->localteam = nullptr;
                    AI_MakeEnemy(mate, other, 0);
                }
            }
        }
    }
    if (!AI_GetSighting(self, other)) {
        AI_RecordSighting(self, other, Vec_Distance(self->s.origin, other->s.origin));
    }
    SightingRecord* record = AI_GetSighting(self, other);
    if (!record) {
        return flags;
    }
    if (record->relation != SIGHT_ENEMY) {
        AI_UnlinkMemory(self, record);
        AI_LinkMemory(self, record, SIGHT_ENEMY);
    }
    record->flags |= static_cast<uint32_t>(flags);
    return flags;
}

void AI_SetEnemy(Edict* self, Edict* enemy) {
    if (self->pain_debounce_until == 0.0f) {
        self->pain_debounce_until = 0.1f;
    }
    self->enemy = enemy;
    if (SightingRecord* record = AI_GetSighting(self, enemy)) {
        record->flags |= SIGHT_FLAG_ATTACKED;
    }
    if (self->combattarget && AI_FollowCombatTarget(self)) {
        return;
    }
    const CastMove* before = self->currentmove;
    if (self->checkattack) {
        self->checkattack(self);
    }
    if (self->currentmove == before && self->move_run) {
        self->currentmove = self->move_run;
    }
}

void AI_ForgetCharacter(Edict* ent) {
    if (G_IsDeathmatch() || !ent || (!ent->client && !(ent->server_flags & SERVER_FLAG_CHARACTER))) {
        return;
    }
    for (const int relation : {SIGHT_FRIEND, SIGHT_NEUTRAL, SIGHT_ENEMY}) {
        while (SightingRecord* record = ListHead(ent, relation)) {
            FreeRecord(ent, record);
        }
    }
    const int me = ent->character_index;
    if (me < 0 || me >= MAX_CHARACTERS || (me == 0 && G_EntityNumber(ent) != 1)) {
        return;
    }
    for (int other = 0; other < MAX_CHARACTERS; ++other) {
        level.sighting_matrix[me * MAX_CHARACTERS + other] = nullptr;
        SightingRecord*& about_me = level.sighting_matrix[other * MAX_CHARACTERS + me];
        if (about_me) {
            Edict* observer = level.characters[other];
            if (observer) {
                FreeRecord(observer, about_me);
            } else {
                std::memset(static_cast<void*>(about_me), 0, sizeof(*about_me));
            }
            about_me = nullptr;
        }
    }
}

void AI_ShareEnemies(Edict* source, Edict* friend_ent) {
    const auto unled_follower = [](const Edict* e) { return e->cast_group == 1 && !e->leader; };
    if (!source || !friend_ent || unled_follower(source) || unled_follower(friend_ent)) {
        return;
    }
    for (SightingRecord* r = source->enemy_memory; r; r = r->next) {
        if (r->entity_number <= 0 || r->entity_number >= g_exports.num_edicts || (r->flags & SIGHT_FLAG_NOT_SHARED)) {
            continue;
        }
        Edict* enemy = &g_edicts[r->entity_number];
        if (enemy == friend_ent) {
            continue;
        }
        SightingRecord** cell = Cell(friend_ent, enemy);
        if (!cell) {
            continue;
        }
        SightingRecord* mine = *cell;
        if (!mine) {
            mine = AllocRecord();
            if (!mine) {
                return;
            }
            *mine = *r;
            mine->next = mine->prev = nullptr;
            mine->flags &= ~SIGHT_FLAG_HOSTILE;
            *cell = mine;
            AI_LinkMemory(friend_ent, mine, SIGHT_ENEMY);
        } else if (mine->relation != SIGHT_ENEMY) {
            AI_UnlinkMemory(friend_ent, mine);
            AI_LinkMemory(friend_ent, mine, SIGHT_ENEMY);
        }
        mine->flags |= r->flags & SIGHT_FLAG_HOSTILE;
    }
}

void AI_AlertToShot(Edict* source) {
    if (G_IsDeathmatch() || !source) {
        return;
    }
    // Characters do not listen yet: the shot is only remembered at its source.
    source->noise_time = level.time - 0.1f;
}

int AI_FollowCombatTarget(Edict* ent) {
    if (!ent->combattarget) {
        return 0;
    }
    Edict* first = nullptr;
    for (Edict* e = G_FindByField(nullptr, &Edict::targetname, ent->combattarget); e;
         e = G_FindByField(e, &Edict::targetname, ent->combattarget)) {
        if (e->classname && std::string_view(e->classname) == "path_corner") {
            first = e;
            break;
        }
    }
    if (!first) {
        return 0;
    }
    if (ent->health > 0) {
        ent->combat_goalent = first;
        first->aiflags |= 8;
        ent->aiflags |= 0x10000000;
        if (ent->move_run) {
            ent->currentmove = ent->move_run;
        }
        ent->combattarget = nullptr;
        return 1;
    }
    // A dead character still fires what its path would have fired.
    Edict* corner = first;
    for (int steps = 0; corner && steps < MAX_EDICTS; ++steps) {
        if (corner->pathtarget) {
            const char* kept_target = corner->target;
            const float kept_delay = corner->delay;
            corner->target = corner->pathtarget;
            corner->delay = std::max(corner->delay, 2.0f);
            G_FireTargets(corner, ent);
            corner->target = kept_target;
            corner->delay = kept_delay;
        }
        if (!corner->target) {
            break;
        }
        corner = G_FindByField(nullptr, &Edict::targetname, corner->target);
        if (corner == first) {
            break;
        }
    }
    return 0;
}
