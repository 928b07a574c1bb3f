/*
 * Ends a level: picks the next map, strips what a new unit takes away, and in deathmatch freezes
 * the players at a shared viewpoint with the scores up. Player_BeginIntermission drives it and
 * runs once per level, since a nonzero level.intermission_time turns later calls away. It stores
 * the viewpoint in level before it calls Player_MoveToIntermission, which reads it from there for
 * each player. Outside deathmatch it only sets the exit flag and moves nobody.
 */
#include "game/player/player_intermission.h"

#include <cstring>

#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "shared/player_state.h"
#include "shared/shared.h"
#include "shared/render_flags.h"

namespace {

bool ShowsScores() {
    return G_IsDeathmatch() || Player_IsCoop();
}

// A new unit takes away keys, story items, cash and health kits, the
// episode flags and the hired followers.
void ClearUnitItems(Edict* ent) {
    GameClient* client = ent->client;
    for (int i = 0; i < game.num_items && i < MAX_INVENTORY; ++i) {
        // An item goes only when it is marked as lost and not also as kept; the kept mark wins.
        const int flags = Item_ByIndex(i)->flags;
        if ((flags & ITEM_UNIT_LOST) && !(flags & ITEM_UNIT_KEPT)) {
            client->pers.inventory[i] = 0;
        }
    }
    client->pers.episode_flags = 0;
    ent->episode_flags = 0;
    client->pers.hired = 0;
}

Edict* FirstOf(const char* classname) {
    return G_FindByField(nullptr, &Edict::classname, classname);
}

}  // namespace

void Player_MoveToIntermission(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    if (ShowsScores()) {
        client->show_scores = 1;
    }
    ent->s.origin = level.intermission_origin;
    // The movement state holds positions in eighths of a unit, so the origin is stored a second
    // time in that form.
    for (int i = 0; i < 3; ++i) {
        client->ps.move.origin[i] = Player_ToEighths(level.intermission_origin[i]);
    }
    client->ps.view_angles = level.intermission_angle;
    client->ps.move.move_type = PMT_FROZEN;

    // What belongs to the living view is cleared: the weapon, the screen tint, the underwater
    // effect and damage still waiting to be shown.
    client->ps.weapon_model = 0;
    client->ps.blend[3] = 0.0f;
    client->ps.render_flags &= ~VRF_UNDERWATER;
    client->damage_armour = 0;
    client->damage_blood = 0;
    client->damage_fire = 0;
    client->damage_knockback = 0;
    client->damage_from = Vector3{};

    ent->view_height = 0;
    ent->s.model_index = 0;
    ent->s.effects = 0;
    ent->s.sound = 0;
    // Without a model and not solid, the players can all share one spot.
    ent->solid = SOLID_NOT;

    if (ShowsScores()) {
        // The scoreboard call only writes the message; the unicast after it sends it.
        Hud_DeathmatchScoreboard(ent, nullptr);
        g_engine.send_unicast(ent, 1);
    }
}

void Player_BeginIntermission(Edict* target) {
    if (level.intermission_time != 0.0f || !target) {
        return;
    }
    game.autosaved = 0;
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* ent = &g_edicts[i + 1];
        // The dead are brought back first, so ClearUnitItems and the move below work on respawned
        // players.
        if (ent->in_use && ent->client && ent->health < 1) {
            Player_Respawn(ent);
        }
    }
    level.intermission_time = level.time;
    // A level change without a map plays the current one again.
    level.changemap = target->map ? target->map : level.mapname;

    // A '*' anywhere in the map text marks the start of a new unit.
    if (std::strchr(level.changemap, '*')) {
        for (int i = 0; i < game.maxclients; ++i) {
            Edict* ent = &g_edicts[i + 1];
            if (ent->in_use && ent->client) {
                ClearUnitItems(ent);
            }
        }
        level.unit_flags = 0;
    }

    if (!G_IsDeathmatch()) {
        level.exit_intermission = 1;
        return;
    }
    level.exit_intermission = 0;

    Edict* spot = FirstOf("info_player_intermission");
    if (spot) {
        // Skips 0 to 3 spots and wraps to the first after the last. With two spots, 0 or 2 skips
        // give the first and 1 or 3 the second; a single spot is always chosen.
        for (int skips = Com_Random15() & 3; skips > 0; --skips) {
            spot = G_FindByField(spot, &Edict::classname, "info_player_intermission");
            if (!spot) {
                spot = FirstOf("info_player_intermission");
            }
        }
    } else if (!(spot = FirstOf("info_player_start"))) {
        spot = FirstOf("info_player_deathmatch");
    }
    // Without any spot the view goes to the world origin.
    level.intermission_origin = spot ? spot->s.origin : Vector3{};
    level.intermission_angle = spot ? spot->s.angles : Vector3{};
    for (int i = 0; i < game.maxclients; ++i) {
        Edict* ent = &g_edicts[i + 1];
        if (ent->in_use && ent->client) {
            Player_MoveToIntermission(ent);
        }
    }
}
