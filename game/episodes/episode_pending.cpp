#include "game/episodes/episode_pending.h"

#include "game/episodes/episode_doormen.h"
#include "game/services/player_services.h"

// The flags and the door man have arrived: these two forward to them.
int EP_LastTalkKey(const Edict* player) {
    return Player_LastTalkKey(player);
}

int EP_Skidrow_BarDoorTalk(Edict* door_man, Edict* player) {
    return EP_DoorManTalk(door_man, player);
}
