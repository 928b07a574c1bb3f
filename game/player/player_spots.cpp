// Where a player enters the world: the spot classnames and the choice of a
// spot for single player, coop and deathmatch (away from the other players,
// with team spots in team matches).
#include <cmath>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/episode_services.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"

namespace {

constexpr const char* EPISODE_FIRST_MAPS[] = {"sr1", "pv_h", "sy_h", "steel1", "ty1", "rc1"};

// The range of every spot while no living player is in the game. It is below FAR_RANGE, so
// SelectRandomDMSpot still marks spots to skip then.
constexpr float NO_PLAYER_RANGE = 9999.0f;
constexpr float FAR_RANGE = 99999.0f;
constexpr float SPOT_HEIGHT = 9.0f;

// Extra coop cells of the prison map.
constexpr Vector3 SECURITY_COOP_SPOTS[] = {{124, -164, 80}, {252, -164, 80}, {316, -164, 80}};
constexpr float SECURITY_COOP_YAW = 90.0f;

const char* const DEATHMATCH_SPOT = "info_player_deathmatch";

Edict* NextSpot(Edict* from, const char* classname) {
    return G_FindByField(from, &Edict::classname, classname);
}

void KeepAsMarker(Edict* ent) {
    // Spots are markers: not solid, not sent, not linked.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

// Empty slots and dead players do not count; the player about to spawn does, while it is in use
// with health above 0.
float RangeToNearestPlayer(const Edict* spot) {
    float best = NO_PLAYER_RANGE;
    for (int i = 1; i <= game.maxclients; ++i) {
        const Edict* player = &g_edicts[i];
        if (!player->in_use || player->health <= 0) {
            continue;
        }
        const float range = Vec_Distance(spot->s.origin, player->s.origin);
        if (range < best) {
            best = range;
        }
    }
    return best;
}

// Walks the spots twice: the first walk counts them and marks up to two to skip by their range to
// players, the second counts n down over the rest. Null when the map has none, which sends
// Player_SelectSpawnPoint to a start spot.
Edict* SelectRandomDMSpot() {
    Edict* spot1 = nullptr;
    Edict* spot2 = nullptr;
    float range1 = FAR_RANGE;
    float range2 = FAR_RANGE;
    int count = 0;
    for (Edict* spot = NextSpot(nullptr, DEATHMATCH_SPOT); spot; spot = NextSpot(spot, DEATHMATCH_SPOT)) {
        ++count;
        const float range = RangeToNearestPlayer(spot);
        if (range < range1) {
            range1 = range;
            spot1 = spot;
        } else if (range < range2) {
            range2 = range;
            spot2 = spot;
        }
    }
    if (count == 0) {
        return nullptr;
    }
    int n;
    // With one or two spots nothing is skipped: count - 2 would be 0 or less, and the remainder
    // needs a divisor above 0.
    if (count < 3) {
        spot1 = nullptr;
        spot2 = nullptr;
        n = Com_Random15() % count;
    } else {
        // Five spots give n from 0 to 2. At most two are skipped, so at least three remain and n
        // runs out on one of them.
        n = Com_Random15() % (count - 2);
    }
    for (Edict* spot = NextSpot(nullptr, DEATHMATCH_SPOT); spot; spot = NextSpot(spot, DEATHMATCH_SPOT)) {
        if (spot == spot1 || spot == spot2) {
            continue;
        }
        if (n == 0) {
            return spot;
        }
        --n;
    }
    return nullptr;
}

// Pass 0 looks among the team's own spots for a team player who enters in this frame or is given
// team_spots, else among style 0 spots; pass 1 takes style 0 only. Outside team play the first
// pass decides.
Edict* SelectFarthestDMSpot(Edict* ent, bool team_spots) {
    const int team = ent->client ? ent->client->pers.team : 0;
    const bool teamplay = Player_IsTeamplay();
    for (int pass = 0; pass < 2; ++pass) {
        Edict* best = nullptr;
        float best_range = 0.0f;
        for (Edict* spot = NextSpot(nullptr, DEATHMATCH_SPOT); spot; spot = NextSpot(spot, DEATHMATCH_SPOT)) {
            if (teamplay && team && spot->style && spot->style != team) {
                continue;   // the enemy's spot
            }
            int wanted_style = 0;
            if (pass == 0 && teamplay && team &&
                (ent->client->resp.enterframe == level.framenum || team_spots)) {
                wanted_style = team;
            }
            if (spot->style != wanted_style) {
                continue;
            }
            const float range = RangeToNearestPlayer(spot);
            // Ties keep the earlier spot, and a range of 0, with a living player right on the
            // spot, is not picked.
            if (range > best_range) {
                best = spot;
                best_range = range;
            }
        }
        if (best) {
            return best;
        }
        // The last resort is the first deathmatch spot, whatever its style or range, or null if
        // the map has none.
        if (!teamplay || !team || pass == 1) {
            return NextSpot(nullptr, DEATHMATCH_SPOT);
        }
    }
    return nullptr;
}

Edict* SelectDMSpawn(Edict* ent) {
    if (Player_IsTeamplay() && ent->client && ent->client->pers.team) {
        // The remainder runs from 0 to 9, so about three in ten team spawns ask for the team's own
        // spots. Team play is settled before DF_SPAWN_FARTHEST is looked at.
        return SelectFarthestDMSpot(ent, Com_Random15() % 10 < 3);
    }
    if (Player_DmFlags() & DF_SPAWN_FARTHEST) {
        return SelectFarthestDMSpot(ent, false);
    }
    return SelectRandomDMSpot();
}

// Slot k takes the k-th coop spot whose targetname matches game.spawnpoint; a missing targetname
// counts as empty. Slot 0, or too few matching spots, gives null, and the caller falls back to a
// start spot.
Edict* SelectCoopSpot(Edict* ent) {
    int k = Player_Slot(ent);
    if (k <= 0) {
        return nullptr;
    }
    for (Edict* spot = NextSpot(nullptr, "info_player_coop"); spot; spot = NextSpot(spot, "info_player_coop")) {
        const char* target = spot->targetname ? spot->targetname : "";
        if (Str_ICompare(game.spawnpoint, target) != 0) {
            continue;
        }
        if (--k == 0) {
            return spot;
        }
    }
    return nullptr;
}

// With a spawnpoint name only a start of that name will do. Without one, an unnamed start is
// preferred and any start accepted.
Edict* SelectStartSpot() {
    const bool named = game.spawnpoint[0] != 0;
    for (Edict* spot = NextSpot(nullptr, "info_player_start"); spot; spot = NextSpot(spot, "info_player_start")) {
        if (named ? (spot->targetname && Str_ICompare(game.spawnpoint, spot->targetname) == 0) : !spot->targetname) {
            return spot;
        }
    }
    if (!named) {
        return NextSpot(nullptr, "info_player_start");
    }
    return nullptr;
}

}  // namespace

void Player_SelectSpawnPoint(Edict* ent, Vector3& origin, Vector3& angles) {
    Edict* spot = nullptr;
    if (G_IsDeathmatch()) {
        spot = SelectDMSpawn(ent);
    } else if (Player_IsCoop()) {
        spot = SelectCoopSpot(ent);
    }
    if (!spot) {
        spot = SelectStartSpot();
    }
    if (!spot) {
        // The next lines read spot, so G_Error must not return.
        G_Error("Couldn't find spawn point %s\n", game.spawnpoint);
    }
    origin = spot->s.origin;
    origin[2] += SPOT_HEIGHT;
    angles = spot->s.angles;
}

// ---------------------------------------------------------------------------
// The spot classnames.

void Spawn_info_player_start(Edict* ent) {
    // An episode's first map starts its flashing help indicator; the prison
    // map gets three more coop cells.
    KeepAsMarker(ent);
    if (!G_IsDeathmatch()) {
        for (const char* first : EPISODE_FIRST_MAPS) {
            if (Str_ICompare(level.mapname, first) == 0) {
                EP_ShowHelp();
                break;
            }
        }
    }
    if (Player_IsCoop() && Str_ICompare(level.mapname, "security") == 0) {
        ent->think = Player_SecurityCoopSpotsThink;
        ent->next_think = level.time + 0.1f;
    }
}

void Spawn_info_player_deathmatch(Edict* ent) {
    if (!G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    KeepAsMarker(ent);
}

void Spawn_info_player_coop(Edict* ent) {
    KeepAsMarker(ent);
}

void Spawn_info_player_intermission(Edict* ent) {
    KeepAsMarker(ent);
}

void Player_SecurityCoopSpotsThink(Edict* ent) {
    for (const Vector3& origin : SECURITY_COOP_SPOTS) {
        Edict* spot = ED_Alloc();
        spot->classname = "info_player_coop";
        // SelectCoopSpot considers these spots only while game.spawnpoint is "jail3".
        spot->targetname = "jail3";
        spot->s.origin = origin;
        spot->s.angles = {0.0f, SECURITY_COOP_YAW, 0.0f};
        KeepAsMarker(spot);
    }
    // Keeps this to one run; a second would add the same three spots again.
    ent->think = nullptr;
}
