// Joining a team of a team match: the player becomes a visible, walking,
// solid body of that team and enters the level anew.
#include <string>

#include "game/base/game.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"

int Team_JoinTeam(Edict* ent, int team) {
    if (!ent->client || (team != 1 && team != 2)) {
        return 0;
    }
    GameClient* client = ent->client;
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->movetype = MOVETYPE_WALK;
    ent->solid = SOLID_BBOX;
    client->pers.team = team;
    client->show_scores = 0;
    Player_InitRespawnData(client);
    Player_PutInServer(ent);
    g_engine.broadcast_print(PRINT_HIGH, "%s joined %s\n", client->pers.netname,
                             TEAM_NAMES[static_cast<size_t>(team)].data());
    return 1;
}

int Team_AutoJoin(Edict* ent) {
    int members[3] = {0, 0, 0};
    for (int i = 1; i <= game.maxclients; ++i) {
        const Edict* player = &g_edicts[i];
        if (player != ent && player->in_use && player->client) {
            const int team = player->client->pers.team;
            if (team == 1 || team == 2) {
                members[team]++;
            }
        }
    }
    return Team_JoinTeam(ent, members[2] < members[1] ? 2 : 1);
}

// The text skin teams compare: the whole "skin" value with the skin-teams
// flag, else the part after the first "/" (the whole value when there is none).
static std::string Player_SkinTeam(const Edict* ent) {
    const std::string skin = Info_GetValue(ent->client->pers.userinfo, "skin");
    const size_t slash = skin.find('/');
    if ((Player_DmFlags() & DF_SKIN_TEAMS) || slash == std::string::npos) {
        return skin;
    }
    return skin.substr(slash + 1);
}

bool Player_AreTeammates(const Edict* a, const Edict* b) {
    if (!a || !b || !a->client || !b->client) {
        return false;
    }
    if (Player_IsTeamplay()) {
        return a->client->pers.team != 0 && a->client->pers.team == b->client->pers.team;
    }
    return (Player_DmFlags() & DF_SKIN_TEAMS) && Player_SkinTeam(a) == Player_SkinTeam(b);
}
