// Least behaviour of the shared episode services until they are merged.
#include "game/episodes/episode_script_pending.h"

#include <cstring>
#include <span>

#include "game/base/game.h"
#include "game/base/player_stats.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/gun_carrier_moves.h"

namespace script_pending {

// Works only on a record whose relation is enemy. A null argument or any other relation returns
// before the character's enemy is touched.
void EP_CalmDown(Edict* character, SightingRecord* record) {
    if (!character || !record || record->relation != SIGHT_ENEMY) {
        return;
    }
    character->enemy = nullptr;
    // The record is unlinked first, while its relation still reads enemy, and only then linked
    // again as neutral.
    AI_UnlinkMemory(character, record);
    AI_LinkMemory(character, record, SIGHT_NEUTRAL);
    // Only the hostile bit goes; the record's other flags stay as they were.
    record->flags &= ~SIGHT_FLAG_HOSTILE;
}

// --- small helpers of the story scripts -------------------------------------

uint32_t EP_Bits(const Edict* player) {
    return player ? static_cast<uint32_t>(player->episode_flags) : 0;
}

void EP_ClearBits(Edict* player, uint32_t bits, bool kept) {
    if (!player) {
        return;
    }
    // The mask is applied unsigned and cast back, so the top bit is treated like the rest. For
    // example, 0x2480 with bits 0x80 leaves 0x2400.
    player->episode_flags = static_cast<int32_t>(static_cast<uint32_t>(player->episode_flags) & ~bits);
    // Without `kept` the client's persistent word still holds the bits, so the two copies differ
    // after the call.
    if (kept && player->client) {
        auto& word = player->client->pers.episode_flags;
        word = static_cast<int32_t>(static_cast<uint32_t>(word) & ~bits);
    }
}

Edict* EP_FirstPlayer() {
    // Entity 0 is the world, so clients start at 1. The slot's fields are read only once
    // maxclients is known to be at least 1.
    Edict* ent = &g_edicts[1];
    return game.maxclients >= 1 && ent->in_use && ent->client ? ent : nullptr;
}

Edict* EP_FindNamed(const char* name, bool exact) {
    if (!name) {
        return nullptr;
    }
    // Each search resumes after the previous hit. With `exact`, a look-up of "Lola" passes over
    // "lola" and goes on to later entities instead of giving up.
    for (Edict* ent = nullptr; (ent = G_FindByField(ent, &Edict::targetname, name));) {
        if (!exact || std::strcmp(ent->targetname, name) == 0) {
            return ent;
        }
    }
    return nullptr;
}

namespace {

// The special walk ends in the special think, the special stand in the
// special end: that is how they are told apart from a type's other moves.
const CastMove* FindSpecial(std::span<const CastMove> moves, bool walk) {
    for (const CastMove& move : moves) {
        // A move is recognised by its end callback, and the first match in the table wins.
        if (move.end == (walk ? EP_SpecialMoveThink : EP_SpecialMoveEnd)) {
            return &move;
        }
    }
    return nullptr;
}

}  // namespace

const CastMove* EP_SpecialMove(const Edict* character, bool walk) {
    const char* c = character ? character->classname : nullptr;
    if (!c) {
        return nullptr;
    }
    // The class name picks the table, and some classes share one. A class not listed here gets
    // null, so callers must be ready for no move.
    if (!std::strcmp(c, "cast_thug") || !std::strcmp(c, "cast_punk2")) {
        return FindSpecial(CAST_THUG_MOVES, walk);
    }
    if (!std::strcmp(c, "cast_runt")) {
        return FindSpecial(CAST_RUNT_MOVES, walk);
    }
    if (!std::strcmp(c, "cast_punk")) {
        return FindSpecial(CAST_PUNK_MOVES, walk);
    }
    if (!std::strcmp(c, "cast_bitch") || !std::strcmp(c, "cast_rosie")) {
        return FindSpecial(CAST_BITCH_MOVES, walk);
    }
    return nullptr;
}

void EP_SetWeaponPartFlags(Edict* character, uint8_t flags) {
    constexpr int WEAPON_PARTS[] = {3, 4};
    for (int part : WEAPON_PARTS) {
        // The whole byte is overwritten, not merged, so earlier flags of these parts are lost. The
        // character must not be null.
        character->s.parts[part].flags = flags;
    }
}

SightingRecord* EP_RecordOf(Edict* character, Edict* player) {
    if (!character || !player) {
        return nullptr;
    }
    // An existing record is returned as it stands; a sighting at the current distance is made only
    // when there is none. The second look-up fetches what that sighting left.
    if (!AI_GetSighting(character, player)) {
        AI_RecordSighting(character, player, Vec_Distance(character->s.origin, player->s.origin));
    }
    return AI_GetSighting(character, player);
}

void EP_GiveItem(Edict* player, const char* pickup_name) {
    ItemDef* item = Item_FindByName(pickup_name);
    if (!player || !player->client || !item) {
        return;
    }
    GameClient* client = player->client;
    const int index = Item_Index(item);
    // The count is set, not raised, so giving the same item twice still leaves one.
    client->pers.inventory[index] = 1;
    // An item without an icon puts 0 in the picture stat instead of registering a null name.
    client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(item->icon ? g_engine.register_image(item->icon) : 0);
    client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + index);
    client->pickup_msg_time = level.time + PICKUP_DISPLAY_TIME;
}

int EP_ItemCount(const Edict* player, const char* pickup_name) {
    const ItemDef* item = Item_FindByName(pickup_name);
    // A missing player, client or item counts as 0, the same as an empty stock.
    return player && player->client && item ? player->client->pers.inventory[Item_Index(item)] : 0;
}

void EP_VoiceSound(Edict* ent, const char* file, float attenuation) {
    if (ent) {
        g_engine.entity_sound(ent, CHAN_VOICE, g_engine.register_sound(file), 1.0f, attenuation, 0.0f);
    }
}

void EP_DevPrint(const char* text) {
    if (gv.developer && gv.developer->value != 0.0f) {
        g_engine.debug_print("%s", text);
    }
}

bool EP_TriggerBrush(Edict* ent, TouchFn touch) {
    // Inline brush models have names such as "*12". Anything else frees the entity, so a caller
    // must not use it after false.
    if (!ent->model || ent->model[0] != '*') {
        g_engine.debug_print("%s without a brush model removed\n", ent->classname);
        ED_Free(ent);
        return false;
    }
    g_engine.set_model(ent, ent->model);
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->touch = touch;
    // Linked last, once model, solidity and flags are final.
    g_engine.link_entity(ent);
    return true;
}

void EP_AfraidMarker(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->mins = {-16, -16, -24};
    ent->maxs = {16, 16, 48};
    ent->aiflags = 0x10000000;
    ent->count = 0;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    // The box must be set by now, since the drop depends on it; linking follows so that the final
    // position is the one registered.
    AI_DropSpotToFloor(ent);
    g_engine.link_entity(ent);
}

}  // namespace script_pending
