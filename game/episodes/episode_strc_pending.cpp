// Stand-ins for the flags, door man and shared helpers that arrive with the
// other story branches; removed when those are merged.
#include "game/episodes/episode_strc_pending.h"

#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"

// Keeps a player's story bits in two words, a persistent one in the client data and a copy on the
// edict. Setting a new bit writes the persistent word and then copies it whole to the edict; the
// test reads only the copy. Around this stand small helpers that find players and entities, handle
// items and spoken answers, calm a character and pick a place to flee to. The door man calls do
// nothing and return 0, so the episode hooks carry on with their own characters.
void EP_SetEpisodeFlag(Edict* player, EpisodeFlags bit) {
    if (!player || !player->client || !bit) {
        return;
    }
    auto& kept = player->client->pers.episode_flags;
    if ((static_cast<EpisodeFlags>(kept) & bit) == bit) {
        return;
    }
    kept = static_cast<int32_t>(static_cast<EpisodeFlags>(kept) | bit);
    player->episode_flags = kept;
}

// All the given bits must be set: asking for 0x30 with only 0x10 present is false. A null player
// or an empty mask is false too.
bool EP_HasEpisodeFlag(const Edict* player, EpisodeFlags bits) {
    return player && bits && (static_cast<EpisodeFlags>(player->episode_flags) & bits) == bits;
}

// Touches only the edict's copy; the persistent word keeps the bits.
void EP_ClearEpisodeFlagCopy(Edict* player, EpisodeFlags bits) {
    if (player) {
        player->episode_flags = static_cast<int32_t>(static_cast<EpisodeFlags>(player->episode_flags) & ~bits);
    }
}

void EP_ClearEpisodeFlag(Edict* player, EpisodeFlags bits) {
    EP_ClearEpisodeFlagCopy(player, bits);
    if (player && player->client) {
        auto& kept = player->client->pers.episode_flags;
        kept = static_cast<int32_t>(static_cast<EpisodeFlags>(kept) & ~bits);
    }
}

int Player_LastTalkKey(const Edict* player) {
    return player && player->client ? static_cast<int>(player->client->ps.stats[22]) : static_cast<int>(TALK_NONE);
}

int EP_DoorManSpeech(Edict*, Edict*, int) {
    return 0;
}
int EP_DoorManSighting(Edict*, Edict*, SightingRecord*) {
    return 0;
}
void EP_DoorManSpawn(Edict*) {}
void EP_DoorAnswer(Edict*, Edict*, int) {}

bool EP_IsPlayer(const Edict* ent) {
    return ent && ent->in_use && ent->client;
}

// Edict 0 is the world and the client slots follow, so slot 1 is the first player. Null until that
// slot is in use.
Edict* EP_FirstPlayer() {
    Edict* p = &g_edicts[1];
    return EP_IsPlayer(p) ? p : nullptr;
}

Edict* EP_Living(int name_index) {
    return EP_FindCharacterByIndex(name_index);
}

Edict* EP_FindTargetname(const char* name) {
    if (!name) {
        return nullptr;
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        if (e->in_use && e->targetname && std::strcmp(e->targetname, name) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Pass the last match as from to go on to the next one, or null to start at the beginning.
Edict* EP_FindClassname(Edict* from, const char* classname) {
    return G_FindByField(from, &Edict::classname, classname);
}

int EP_ItemCount(const Edict* player, const char* pickup_name) {
    const ItemDef* item = Item_FindByName(pickup_name);
    return item && player && player->client ? player->client->pers.inventory[Item_Index(item)] : 0;
}

void EP_GiveItem(Edict* player, const char* pickup_name, int count) {
    const ItemDef* item = Item_FindByName(pickup_name);
    if (item && player && player->client) {
        player->client->pers.inventory[Item_Index(item)] += count;
        player->client->pickup_msg_time = level.time + 5.5f;
    }
}

// Gives -1 for no answer, another character's answer or an old one. With 5 seconds at time 100, an
// answer from 95 is too old and one from 96 still counts.
int EP_FreshAnswer(const Edict* player, const Edict* character, float seconds) {
    if (!player || player->response_ent != character || player->last_response_time <= level.time - seconds) {
        return -1;
    }
    return player->last_response;
}

void EP_NoteAnswer(Edict* player, Edict* character, int answer) {
    player->response_ent = character;
    player->last_response_time = level.time;
    player->last_response = answer;
}

void EP_ClearAnswer(Edict* player) {
    player->response_ent = nullptr;
    player->last_response_time = 0.0f;
}

// If both are clients, a is taken as the player. On false the outputs are left unwritten.
bool EP_SortResponders(Edict* a, Edict* b, Edict** player, Edict** character) {
    if (a && a->client) {
        *player = a;
        *character = b;
        return true;
    }
    if (b && b->client) {
        *player = b;
        *character = a;
        return true;
    }
    return false;
}

bool EP_LineQuietFor(const VoiceLine& line, float seconds) {
    // A stamp of zero means not played yet. One later than level.time cannot be measured against
    // this clock, so it also counts as quiet.
    return line.last_played == 0.0f || line.last_played > level.time || level.time - line.last_played > seconds;
}

void EP_CalmDown(Edict* character, SightingRecord* record) {
    // The enemy, the relation and the hostile flag all have to go, since Hostile in the Steeltown
    // script accepts either of the last two.
    character->enemy = nullptr;
    AI_UnlinkMemory(character, record);
    AI_LinkMemory(character, record, SIGHT_NEUTRAL);
    record->flags &= ~SIGHT_FLAG_HOSTILE;
}

void EP_SpawnAfraidMarker(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->mins = {-16.0f, -16.0f, -24.0f};
    ent->maxs = {16.0f, 16.0f, 48.0f};
    ent->aiflags |= EP_AIFLAG_AFRAID_MARKER;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    // The box must be set by now, as the drop to the floor and the link depend on it.
    AI_DropSpotToFloor(ent);
    g_engine.link_entity(ent);
}

Edict* EP_FarthestAfraidMarker(const Edict* character, const char* classname, float min_distance) {
    Edict* best = nullptr;
    float best_distance = 0.0f;
    int n = 0;
    for (Edict* m = nullptr; n < EP_AFRAID_MARKERS_MAX && (m = EP_FindClassname(m, classname));) {
        const float d = Vec_Distance(m->s.origin, character->s.origin);
        if (d > min_distance) {
            // Only markers beyond the minimum count towards the limit. For distances 300, 500 and
            // 700 with a minimum of 384, two are counted and the one at 700 wins.
            ++n;
            if (!best || d > best_distance) {
                best = m;
                best_distance = d;
            }
        }
    }
    return best;
}
