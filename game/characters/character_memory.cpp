// What characters remember of each other: the level's table of at most 64
// characters and players, and for every ordered pair of slots at most one
// record in the sighting matrix. A pair's record always lives in the pool
// cell of the same index as its matrix cell. Each observer also keeps its
// records in three lists (friends, neutrals, enemies).
#include <algorithm>
#include <cstring>

#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"

namespace {

// One row of MAX_CHARACTERS cells per observer: with 64 slots, observer 2 and observed 5 give 2 *
// 64 + 5 = 133. The order matters, since cell (5, 2) holds the opposite view.
int CellIndex(int observer_slot, int observed_slot) {
    return observer_slot * MAX_CHARACTERS + observed_slot;
}

// The matrix cell of a pair; null when either holds no slot or both are one.
SightingRecord** Cell(const Edict* self, const Edict* other) {
    const int a = AI_SlotOf(self);
    const int b = AI_SlotOf(other);
    if (a < 0 || b < 0 || a == b) {
        return nullptr;
    }
    return &level.sighting_matrix[CellIndex(a, b)];
}

// Returns a reference, so callers can replace the list head itself. Any relation other than friend
// or enemy falls to the neutral list.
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

bool DebugMemory() {
    return gv.ai_debug_memory && gv.ai_debug_memory->value != 0.0f;
}

// Empties a pair's cell and its pool record (taken out of the observer's list).
void ClearPair(int observer_slot, int observed_slot) {
    const int index = CellIndex(observer_slot, observed_slot);
    SightingRecord* record = level.sighting_matrix[index];
    level.sighting_matrix[index] = nullptr;
    if (!record) {
        return;
    }
    // Unlinking needs the record's next and prev, so it comes before the wipe. With no observer in
    // the slot there is no list to mend.
    if (Edict* observer = level.characters[observer_slot]) {
        AI_UnlinkMemory(observer, record);
    }
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
}

}  // namespace

// An index counts only if the table points back at the entity. An unregistered entity whose
// character_index is 0 is thus refused, because slot 0 holds the first player.
int AI_SlotOf(const Edict* ent) {
    if (!ent) {
        return -1;
    }
    if (ent == &g_edicts[1]) {
        return 0;   // slot 0 is always the first player's
    }
    const int slot = ent->character_index;
    if (slot < 0 || slot >= MAX_CHARACTERS || level.characters[slot] != ent) {
        return -1;
    }
    return slot;
}

// Returns 1 when the entity holds a slot afterwards, 0 for null or a full table. Registering again
// keeps the slot and its memories.
int AI_RegisterCharacter(Edict* ent) {
    if (!ent) {
        return 0;
    }
    Edict* first_player = &g_edicts[1];
    // The count never drops below 1, which keeps slot 0 reserved for the first player.
    level.num_characters = std::clamp(level.num_characters, 1, MAX_CHARACTERS);
    // Any client registering refreshes slot 0, but only the first player is finished here; other
    // clients go on to take an ordinary slot.
    if (level.characters[0] != first_player || ent->client) {
        level.characters[0] = first_player;
        first_player->character_index = 0;
        if (ent == first_player) {
            return 1;
        }
    }
    if (AI_SlotOf(ent) >= 1) {
        return 1;
    }
    // A slot left by a freed entity is taken before the table grows.
    int slot = -1;
    for (int i = 1; i < level.num_characters; ++i) {
        if (!level.characters[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (level.num_characters >= MAX_CHARACTERS) {
            g_engine.debug_print("\nMAX_CHARACTERS exceeded, new character rejected.\n\n");
            return 0;
        }
        // With 5 slots in use the newcomer gets slot 5 and the count becomes 6. The last slot
        // handed out is MAX_CHARACTERS - 1.
        slot = level.num_characters++;
    }
    // Nothing may be remembered by or about a slot's previous holder.
    for (int other = 0; other < MAX_CHARACTERS; ++other) {
        ClearPair(slot, other);
        ClearPair(other, slot);
    }
    level.characters[slot] = ent;
    ent->character_index = slot;
    AI_ClearMemoryLists(ent);
    return 1;
}

// Wipes both directions of memory and then gives up the slot. num_characters stays as it is;
// AI_RegisterCharacter finds the gap later.
void AI_ReleaseSlot(Edict* ent) {
    const int slot = AI_SlotOf(ent);
    if (slot < 0) {
        return;
    }
    for (int other = 0; other < MAX_CHARACTERS; ++other) {
        ClearPair(slot, other);
        ClearPair(other, slot);
    }
    AI_ClearMemoryLists(ent);
    // Emptied last, because AI_SlotOf and the unlinking in ClearPair both rely on the table entry.
    level.characters[slot] = nullptr;
}

// Null means either that no record exists yet or that the pair has no cell, so callers that create
// a record must look again afterwards.
SightingRecord* AI_GetSighting(const Edict* self, const Edict* other) {
    SightingRecord** cell = Cell(self, other);
    return cell ? *cell : nullptr;
}

// Resets the heads and leaves the records as they are; clearing those is the caller's part.
void AI_ClearMemoryLists(Edict* ent) {
    ent->friend_memory = nullptr;
    ent->neutral_memory = nullptr;
    ent->enemy_memory = nullptr;
}

// Does not consult record->relation but compares all three heads. Taking B out of A-B-C joins A
// and C; taking out the head moves the head to the next record.
void AI_UnlinkMemory(Edict* self, SightingRecord* record) {
    if (!self || !record) {
        return;
    }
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
    // With both links null, unlinking the same record again changes nothing.
    record->next = nullptr;
    record->prev = nullptr;
}

// Puts the record at the front and stamps it with the relation and the current time. It does not
// unlink first, so the record must not be in a list.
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

// Starts a pair's record afresh and picks the relation from the cast groups: 0 on either side
// gives neutral, equal groups friend, differing groups enemy. Whatever the pair remembered before
// is lost.
SightingRecord* AI_NewMemory(Edict* observer, Edict* observed) {
    SightingRecord** cell = Cell(observer, observed);
    if (!cell || !g_sighting_pool) {
        return nullptr;
    }
    const int index = static_cast<int>(cell - level.sighting_matrix);
    if (*cell) {
        // Must precede the memset below, which would erase the links its neighbours depend on.
        AI_UnlinkMemory(observer, *cell);
    }
    SightingRecord* record = &g_sighting_pool[index];
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->entity_number = G_EntityNumber(observed);
    record->nav_node = -1;
    int relation;
    const char* note = "";
    // Tested before equality, so two characters of group 0 are neutral and not friends.
    if (observed->cast_group == 0) {
        relation = SIGHT_NEUTRAL;
    } else if (observed->cast_group == observer->cast_group) {
        relation = SIGHT_FRIEND;
        note = " - FRIEND";
    } else if (observer->cast_group == 0) {
        relation = SIGHT_NEUTRAL;
    } else {
        relation = SIGHT_ENEMY;
        note = " - ENEMY";
    }
    if (DebugMemory()) {
        g_engine.debug_print("ai_debug_memory: #%i sighted #%i%s\n", AI_SlotOf(observer), AI_SlotOf(observed), note);
    }
    AI_LinkMemory(observer, record, relation);
    // Replaces the time AI_LinkMemory has just stamped, so it has to follow that call.
    record->last_seen_time = -1.0f;
    *cell = record;
    return record;
}

// Fills the pair's cell from another record, keeping its relation and flags, but leaves the result
// in no list: the caller must link it, as AI_ShareEnemies does.
SightingRecord* AI_CopyMemory(Edict* observer, Edict* observed, const SightingRecord* source) {
    SightingRecord** cell = Cell(observer, observed);
    if (!cell || !source || !g_sighting_pool) {
        return nullptr;
    }
    if (*cell) {
        AI_UnlinkMemory(observer, *cell);
    }
    SightingRecord* record = &g_sighting_pool[cell - level.sighting_matrix];
    if (record != source) {
        *record = *source;
    }
    // The copied links belong to the source's list and must not be followed from here.
    record->next = nullptr;
    record->prev = nullptr;
    record->entity_number = G_EntityNumber(observed);
    *cell = record;
    return record;
}

// Wipes the records but not the entity's head pointer, which the caller has to reset.
void AI_FreeMemoryList(Edict* ent, SightingRecord* head) {
    const int slot = AI_SlotOf(ent);
    // Bounded by the pool: a damaged list cannot run forever.
    for (int steps = 0; head && steps < SIGHTING_POOL_SIZE; ++steps) {
        // Read before the wipe below clears it.
        SightingRecord* next = head->next;
        const int number = head->entity_number;
        if (slot >= 0 && number > 0 && number < g_exports.num_edicts) {
            const int other = AI_SlotOf(&g_edicts[number]);
            if (other >= 0) {
                level.sighting_matrix[CellIndex(slot, other)] = nullptr;
            }
        }
        std::memset(static_cast<void*>(head), 0, sizeof(*head));
        head = next;
    }
}

// Forgets both ways while the entity keeps its slot. Outside the entity's own row, records held by
// clients are spared, so players still remember it.
void AI_ForgetCharacter(Edict* ent) {
    if (G_IsDeathmatch() || !ent || (!ent->client && !(ent->server_flags & SERVER_FLAG_CHARACTER))) {
        return;
    }
    AI_FreeMemoryList(ent, ent->friend_memory);
    AI_FreeMemoryList(ent, ent->neutral_memory);
    AI_FreeMemoryList(ent, ent->enemy_memory);
    AI_ClearMemoryLists(ent);
    const int me = AI_SlotOf(ent);
    if (me < 0) {
        return;
    }
    for (int other = 0; other < MAX_CHARACTERS; ++other) {
        // Also catches cells that AI_FreeMemoryList passed over because the observed entity no
        // longer had a slot.
        ClearPair(me, other);
        const Edict* observer = level.characters[other];
        if (!observer || !observer->client) {
            ClearPair(other, me);
        }
    }
}

// Works one way, from source to friend_ent. Characters of group 1 without a leader neither pass
// enemies on nor receive them.
void AI_ShareEnemies(Edict* source, Edict* friend_ent) {
    const auto unhired_friendly = [](const Edict* e) { return e->cast_group == 1 && !e->leader; };
    if (!source || !friend_ent || unhired_friendly(source) || unhired_friendly(friend_ent)) {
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
        SightingRecord* theirs = AI_GetSighting(friend_ent, enemy);
        if (theirs && theirs->relation == SIGHT_ENEMY) {
            // Already an enemy: only the hostile bit is passed on, and the rest of the friend's
            // own record stays.
            theirs->flags |= r->flags & SIGHT_FLAG_HOSTILE;
            continue;
        }
        // An existing friend or neutral record is taken out of its list and kept; otherwise the
        // source's is copied. Either way it is in no list when AI_LinkMemory runs.
        if (theirs) {
            AI_UnlinkMemory(friend_ent, theirs);
        } else {
            theirs = AI_CopyMemory(friend_ent, enemy, r);
            if (!theirs) {
                continue;
            }
        }
        AI_LinkMemory(friend_ent, theirs, SIGHT_ENEMY);
        theirs->flags |= r->flags & SIGHT_FLAG_HOSTILE;
        if (DebugMemory()) {
            g_engine.debug_print("ai_debug_memory: #%i is now an enemy of #%i (copied from #%i)\n", AI_SlotOf(enemy),
                                 AI_SlotOf(friend_ent), AI_SlotOf(source));
        }
    }
}

// A dead or freed entity's number may be reused: records are read through
// this check.
Edict* AI_RecordEntity(const SightingRecord* record) {
    // A wiped record has entity number 0 and therefore yields null.
    if (!record || record->entity_number <= 0 || record->entity_number >= g_exports.num_edicts) {
        return nullptr;
    }
    Edict* ent = &g_edicts[record->entity_number];
    return ent->in_use ? ent : nullptr;
}

