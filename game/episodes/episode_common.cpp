/*
 * Helpers shared by the episodes for finding characters, handling a player's items and answers,
 * calming characters and delaying actions. The functions that reach into a player's client check
 * EP_IsPlayer first, so a null or unused entity gives an empty result. An answer lives in fields
 * of the player: EP_NoteAnswer writes it, EP_FreshAnswer judges its age and EP_ClearAnswer drops
 * it. EP_Later parks an action in a helper entity, and EP_LaterThink looks the character up again
 * when the time comes.
 */
#include "game/episodes/episode_common.h"

#include "game/base/game.h"
#include "game/base/player_stats.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"

namespace {

bool InUse(const Edict* ent) {
    return ent && ent->in_use;
}

ItemDef* ItemNamed(const char* pickup_name) {
    return pickup_name ? Item_FindByName(pickup_name) : nullptr;
}

}  // namespace

bool EP_IsPlayer(const Edict* ent) {
    return InUse(ent) && ent->client != nullptr;
}

// Looks only at entity 1, the first slot after the world; other clients are not tried when it is
// empty.
Edict* EP_FirstPlayer() {
    if (!g_edicts || game.maxclients < 1) {
        return nullptr;
    }
    Edict* first = &g_edicts[1];
    return EP_IsPlayer(first) ? first : nullptr;
}

// A negative index matches nothing, not even an entity that holds the same negative value.
bool EP_IsNamed(const Edict* ent, int name_index) {
    return InUse(ent) && ent->name_index == name_index && name_index >= 0;
}

Edict* EP_Living(int name_index) {
    return EP_FindCharacterByIndex(name_index);
}

// Searches the level's character list without looking at health, so a dead character still in the
// list can be returned.
Edict* EP_AnyNamed(int name_index) {
    if (name_index < 0) {
        return nullptr;
    }
    // The level's count is held to the array size so the loop cannot run past its end.
    const int count = level.num_characters < MAX_CHARACTERS ? level.num_characters : MAX_CHARACTERS;
    for (int i = 0; i < count; ++i) {
        Edict* c = level.characters[i];
        if (c && c->in_use && (c->server_flags & SERVER_FLAG_CHARACTER) && c->name_index == name_index) {
            return c;
        }
    }
    return nullptr;
}

Edict* EP_FindTargetname(const char* name) {
    if (!name || !name[0]) {
        return nullptr;
    }
    return G_FindByField(nullptr, &Edict::targetname, name, true);
}

Edict* EP_FindClassname(Edict* from, const char* classname) {
    return G_FindByField(from, &Edict::classname, classname, true);
}

// Opens only a door whose key is -1. The name is cleared as well, so a second call no longer finds
// this door; 1 is returned only by the call that unlocked it.
int EP_UnlockSafeDoor(const char* name) {
    Edict* door = EP_FindTargetname(name);
    if (!door || door->key != -1) {
        return 0;
    }
    door->key = 0;
    door->targetname = nullptr;
    return 1;
}

int EP_ItemCount(const Edict* player, const char* pickup_name) {
    ItemDef* item = ItemNamed(pickup_name);
    if (!EP_IsPlayer(player) || !item) {
        return 0;
    }
    return player->client->pers.inventory[Item_Index(item)];
}

// Empties the slot and tells how many were there; a negative count is reported as 0 but still
// reset.
int EP_TakeAllItems(Edict* player, const char* pickup_name) {
    ItemDef* item = ItemNamed(pickup_name);
    if (!EP_IsPlayer(player) || !item) {
        return 0;
    }
    int32_t& slot = player->client->pers.inventory[Item_Index(item)];
    const int taken = slot > 0 ? slot : 0;
    slot = 0;
    return taken;
}

void EP_ShowPickup(Edict* player, const char* pickup_name) {
    ItemDef* item = ItemNamed(pickup_name);
    if (!EP_IsPlayer(player) || !item) {
        return;
    }
    GameClient* client = player->client;
    // An item without an icon leaves the previous picture in place, while the name and display
    // time are still updated.
    if (item->icon) {
        client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(g_engine.register_image(item->icon));
    }
    client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + Item_Index(item));
    client->pickup_msg_time = level.time + PICKUP_DISPLAY_TIME;
}

void EP_GiveItem(Edict* player, const char* pickup_name, int count) {
    ItemDef* item = ItemNamed(pickup_name);
    if (!EP_IsPlayer(player) || !item || count <= 0) {
        return;
    }
    int32_t& slot = player->client->pers.inventory[Item_Index(item)];
    // Compares before adding so the sum cannot overflow: with 2147483640 held, adding 10 stops at
    // INT32_MAX. This relies on `count` being positive, which was checked above.
    slot = slot > INT32_MAX - count ? INT32_MAX : slot + count;
    EP_ShowPickup(player, pickup_name);
}

// A holstered weapon does not count as in hand.
bool EP_WeaponInHand(const Edict* player) {
    return EP_IsPlayer(player) && player->client->pers.weapon && !player->client->pers.holsteredweapon;
}

// Gives -1 when there is no usable answer for this character, 1 for a stored answer of 1 and 0 for
// any other. With a limit of 5 seconds, an answer given at 100 still counts at 104 but not at 106.
int EP_FreshAnswer(const Edict* player, const Edict* character, float seconds) {
    if (!EP_IsPlayer(player) || !character || player->response_ent != character) {
        return -1;
    }
    // A time ahead of the level clock cannot belong to the present level time, so it counts as
    // stale.
    if (level.time - player->last_response_time > seconds || player->last_response_time > level.time) {
        return -1;
    }
    return player->last_response == 1 ? 1 : 0;
}

void EP_NoteAnswer(Edict* player, Edict* character, int answer) {
    if (!EP_IsPlayer(player)) {
        return;
    }
    player->response_ent = character;
    player->last_response_time = level.time;
    player->last_response = answer;
}

void EP_ClearAnswer(Edict* player) {
    if (!EP_IsPlayer(player)) {
        return;
    }
    player->response_ent = nullptr;
    player->last_response_time = 0;
    player->last_response = 0;
}

// Sorts the two into player and character, whatever their order. When both are players, b is taken
// as the player. If neither is, the outputs are left unwritten; a false result can also mean that
// the character is not in use.
bool EP_SortResponders(Edict* a, Edict* b, Edict** player, Edict** character) {
    if (EP_IsPlayer(a) && !EP_IsPlayer(b)) {
        *player = a;
        *character = b;
    } else if (EP_IsPlayer(b)) {
        *player = b;
        *character = a;
    } else {
        return false;
    }
    return InUse(*character);
}

// A line that has not been played, or whose time lies ahead of the level clock, counts as quiet.
bool EP_LineQuietFor(const VoiceLine& line, float seconds) {
    return line.last_played <= 0 || line.last_played > level.time || level.time - line.last_played > seconds;
}

// Makes the record on first need by noting a sighting at the present distance, then looks it up
// again. The result can still be null, so callers have to check it.
SightingRecord* EP_RecordOf(Edict* character, Edict* player) {
    if (!character || !player) {
        return nullptr;
    }
    if (SightingRecord* record = AI_GetSighting(character, player)) {
        return record;
    }
    AI_RecordSighting(character, player, Vec_Distance(character->s.origin, player->s.origin));
    return AI_GetSighting(character, player);
}

void EP_LevelNote(const char* text) {
    if (text) {
        // Passed through "%s" so that a percent sign in the text is not read as a format.
        g_engine.debug_print("%s", text);
    }
}

void EP_CalmDown(Edict* character, SightingRecord* record) {
    if (!character || !record) {
        return;
    }
    character->enemy = nullptr;
    // The record is taken out of its present list before it changes and is then linked again as
    // neutral.
    AI_UnlinkMemory(character, record);
    record->flags &= ~SIGHT_FLAG_HOSTILE;
    AI_LinkMemory(character, record, SIGHT_NEUTRAL);
}

// In deathmatch the marker is freed here, so a caller must not use it afterwards.
void EP_SpawnAfraidMarker(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->aiflags |= AIFLAG_FAST_RUN;
    AI_DropSpotToFloor(ent);
    g_engine.link_entity(ent);
}

// Collects the markers farther away than `min_distance`, in search order. `out` needs room for
// EP_AFRAID_MARKERS_MAX entries; markers beyond that are dropped.
int EP_CollectAfraidMarkers(const Edict* character, const char* classname, float min_distance, Edict** out) {
    if (!character || !out) {
        return 0;
    }
    int n = 0;
    for (Edict* m = EP_FindClassname(nullptr, classname); m && n < EP_AFRAID_MARKERS_MAX;
         m = EP_FindClassname(m, classname)) {
        if (Vec_Distance(m->s.origin, character->s.origin) > min_distance) {
            out[n++] = m;
        }
    }
    return n;
}

Edict* EP_FarthestAfraidMarker(const Edict* character, const char* classname, float min_distance) {
    Edict* markers[EP_AFRAID_MARKERS_MAX] = {};
    const int n = EP_CollectAfraidMarkers(character, classname, min_distance, markers);
    Edict* best = nullptr;
    // Starting below 0 lets the first marker win at any distance; on a tie the earlier one stays.
    // With no marker the result is null.
    float best_distance = -1;
    for (int i = 0; i < n; ++i) {
        const float d = Vec_Distance(markers[i]->s.origin, character->s.origin);
        if (d > best_distance) {
            best = markers[i];
            best_distance = d;
        }
    }
    return best;
}

Edict* EP_Later(int name_index, float delay, SelfFn action) {
    if (!action || name_index < 0) {
        return nullptr;
    }
    Edict* helper = ED_Alloc();
    helper->classname = "ep_later";
    helper->solid = SOLID_NOT;
    helper->movetype = MOVETYPE_NONE;
    helper->server_flags |= SERVER_FLAG_NOT_SENT;
    // Stores the name index and not a pointer, so a character freed during the wait is not
    // touched.
    helper->count = name_index;
    helper->mover.endfunc = action;
    helper->think = EP_LaterThink;
    // Waits at least 0.1 seconds, so a delay of 0 still runs from a later think and not inside
    // this call.
    helper->next_think = level.time + (delay > 0.1f ? delay : 0.1f);
    return helper;
}

void EP_LaterThink(Edict* helper) {
    // Action and character are read first because the helper is freed before the action runs. If
    // the character is no longer found, the action is dropped.
    const SelfFn action = helper->mover.endfunc;
    Edict* character = EP_Living(helper->count);
    ED_Free(helper);
    if (character && action) {
        action(character);
    }
}
