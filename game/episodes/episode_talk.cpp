// The door man's count of the player's talks, shared by the episodes whose
// door men remember visits.
#include "game/episodes/episode_bodies.h"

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

}  // namespace

void EP_CountDoorTalk(Edict* player, SightingRecord* record) {
    if (!player || !player->client || !record) {
        return;
    }
    const int bit = TalkBit(level.episode);
    // The warning is read from the entity's copy, which loses it when the
    // door man has not seen the player for a while. The count is one byte
    // and wraps after 255.
    if (bit && (player->episode_flags & static_cast<uint32_t>(bit))) {
        ++record->talk_count;
    }
}
