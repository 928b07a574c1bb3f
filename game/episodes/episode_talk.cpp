// The episodes' part in conversations: hiring, special followers and the
// talk count of a character the player keeps talking to. No episode has a
// story body yet: hiring runs the common dialogue and no follower has a
// special job.
#include "game/services/episode_services.h"

#include "game/base/sighting_record.h"
#include "game/base/game.h"

namespace {

// The player's progress bit that makes talk count, by episode (0: never).
int TalkBit(int episode) {
    switch (episode) {
    case 1:
    case 2:
        return 0x40;
    case 3:
        return 0x100;
    case 4:
    case 6:
        return 0x4;
    default:
        return 0;
    }
}

constexpr int TALK_COUNT_MAX = 255;

}  // namespace

int EP_OnHireRequest(Edict* /*player*/, Edict* /*character*/) {
    return 1;
}

int EP_IsSpecialFollower(Edict* /*player*/, Edict* /*character*/) {
    return 0;
}

void EP_OnHired(Edict* /*player*/, Edict* /*character*/) {}

void EP_OnPlayerTalk(Edict* player, SightingRecord* record) {
    if (!player || !player->client || !record) {
        return;
    }
    const int bit = TalkBit(level.episode);
    // The count is one byte: it stops at its top.
    if (bit && (player->client->pers.episode_flags & bit) && record->talk_count < TALK_COUNT_MAX) {
        ++record->talk_count;
    }
}
