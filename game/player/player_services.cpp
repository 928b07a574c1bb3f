/*
 * Follows a client through two flags: pers.connected, set on connecting, and in_use, set by
 * Player_Begin; disconnecting clears both. An entity without a client record is refused or left
 * alone, except in Player_Begin, which does not look at it. The userinfo text is stored on
 * connecting and replaced by later changes.
 */
#include "game/player/player_services.h"

#include "game/framework/game.h"
#include "game/framework/utils.h"

int Player_Connect(Edict* ent, char* userinfo) {
    if (!ent->client) {
        return 0;
    }
    // A null userinfo is stored as empty text here, while Player_UserinfoChanged keeps the old
    // text.
    Str_Copy(ent->client->pers.userinfo, userinfo ? userinfo : "", sizeof(ent->client->pers.userinfo));
    ent->client->pers.connected = 1;
    return 1;
}

void Player_Begin(Edict* ent) {
    ent->in_use = 1;
    ent->classname = "player";
    ent->s.number = G_EntityNumber(ent);
    ent->gravity_scale = 1.0f;
}

void Player_UserinfoChanged(Edict* ent, char* userinfo) {
    if (ent->client && userinfo) {
        Str_Copy(ent->client->pers.userinfo, userinfo, sizeof(ent->client->pers.userinfo));
    }
}

void Player_Disconnect(Edict* ent) {
    if (!ent->client) {
        return;
    }
    g_engine.unlink_entity(ent);
    ent->in_use = 0;
    ent->classname = "disconnected";
    ent->client->pers.connected = 0;
}

void Player_Command(Edict* /*ent*/) {}

void Player_Think(Edict* /*ent*/, UserCommand* /*cmd*/) {}

void Player_SaveClientData() {}

void Player_BeginServerFrame(Edict* /*ent*/) {}

void Player_EndServerFrame(Edict* /*ent*/) {}

void Player_InitBodyQueue() {
    level.body_queue = 0;
    for (int i = 0; i < BODY_QUEUE_SIZE; ++i) {
        Edict* body = ED_Alloc();
        body->classname = "bodyque";
    }
}

void Player_ClearLightPaint() {}

void Player_SpawnSpotStandIn(Edict* ent) {
    // Spots are markers: not solid, not sent, not linked.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}
