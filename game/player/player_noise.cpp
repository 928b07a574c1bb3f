// The noise record the characters hear: where and when the player last made
// a sound worth turning toward.
#include "game/base/game.h"
#include "game/services/player_services.h"

void Player_MakeNoise(Edict* player, const Vector3& /*point*/, int kind) {
    if (!player || (G_IsDeathmatch() && kind != NOISE_GUNSHOT)) {
        return;
    }
    player->noise_origin = player->s.origin;
    player->noise_angles = player->s.angles;
    player->noise_kind = kind;
    player->noise_time = level.time + NOISE_HOLD;
}
