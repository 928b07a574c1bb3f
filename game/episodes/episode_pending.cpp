#include "game/episodes/episode_pending.h"

#include "game/base/game.h"
#include "game/base/player_stats.h"

void EP_SetEpisodeFlag(Edict* player, uint32_t bit) {
    if (!player || !player->client) {
        return;
    }
    player->client->pers.episode_flags |= static_cast<int32_t>(bit);
    player->episode_flags = player->client->pers.episode_flags;
}

int EP_LastTalkKey(const Edict* player) {
    return player && player->client ? player->client->ps.stats[22] : 0;
}

int EP_Skidrow_BarDoorTalk(Edict* /*door_man*/, Edict* /*player*/) {
    return 1;
}

int EP_DoorManSighting(Edict* /*door_man*/, Edict* seen, SightingRecord* /*record*/) {
    return seen && seen->client ? 1 : 0;
}

void EP_DoorManSpawn(Edict* /*door_man*/) {}
