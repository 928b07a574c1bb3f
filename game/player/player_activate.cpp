// The activate key: starting or stopping a chase view, searching bodies for cash, and
// using what the player looks at (doors, buttons, lifts) when its key rule
// allows it.
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/voice_tables.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/player/player_chase.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "shared/trace_masks.h"

namespace {

// In either mode the same number serves as the length of the view trace and as the radius of the
// entity search, measured from the eye and from the player's origin respectively.
constexpr float ACTIVATE_RANGE_SINGLE = 96.0f;
constexpr float ACTIVATE_RANGE_DEATHMATCH = 192.0f;
// Cosine of the widest angle between the view and the direction to a candidate's centre; 0.95 is
// about 18 degrees.
constexpr float ACTIVATE_CONE = 0.95f;
constexpr float SEARCH_RANGE = 80.0f;
constexpr float SEARCH_CLOSE = 32.0f;
constexpr int ACTIVATE_CAN = 1;
constexpr int ACTIVATE_DONE = 2;
constexpr int KEY_TICKET = 8;
constexpr int KEY_EPISODE = 11;
constexpr float ORDER_RANGE = 2048.0f;

// Pickup names of the key items by key number (1..10).
constexpr const char* KEY_ITEMS[] = {
    nullptr,        "StoreRoomKey",  "Electrical_Room", "Chem_Plant_Key", "Bridge_Key", "Shipyard_Key",
    "Warehouse_Key", "Shop_Key",     "Ticket",          "Office_Key",     "key10",
};

// A named entity is normally worked by its trigger and not by hand. Key -1 lets it through all the
// same, so that Player_KeyAllows can refuse it with the locked sound.
bool IsCandidate(const Edict* e) {
    return (e->activate_flags & ACTIVATE_CAN) && (!e->targetname || e->key == -1);
}

void LockedSound(Edict* player) {
    g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound("world/doors/dr_locked.wav"), 1.0f,
                          ATTN_NORM, 0.0f);
}

// A door in a team is replaced by its team master, so the master's key is the one tested and
// cleared and the master's use callback is the one run. Anything else comes back unchanged.
Edict* DoorMaster(Edict* e) {
    const bool door = G_IsClass(e, "func_door") || G_IsClass(e, "func_door_rotating");
    return door && e->team && e->teammaster ? e->teammaster : e;
}

// The middle of the box is added to the origin because the box need not be centred on it: origin 0
// with mins 100 and maxs 164 gives 132.
Vector3 BoxCentre(const Edict* e) {
    return {e->s.origin[0] + (e->mins[0] + e->maxs[0]) * 0.5f, e->s.origin[1] + (e->mins[1] + e->maxs[1]) * 0.5f,
            e->s.origin[2] + (e->mins[2] + e->maxs[2]) * 0.5f};
}

float Distance(const Vector3& a, const Vector3& b) {
    const Vector3 d = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Vec_Length(d);
}

// A crouched player takes the cash of the nearest dead body.
void SearchBodies(Edict* ent) {
    // The nearest character in range wins, but one within SEARCH_CLOSE replaces the choice even
    // when it is farther away: finds at 10 and then 30 units leave the one at 30. Health and cash
    // are tested on the final choice.
    Edict* best = nullptr;
    float best_distance = 0.0f;
    for (Edict* e = G_FindInRadius(nullptr, ent->s.origin, SEARCH_RANGE); e;
         e = G_FindInRadius(e, ent->s.origin, SEARCH_RANGE)) {
        if (e == ent || !(e->server_flags & SERVER_FLAG_CHARACTER)) {
            continue;
        }
        const float d = Distance(e->s.origin, ent->s.origin);
        if (!best || d <= best_distance || d <= SEARCH_CLOSE) {
            best = e;
            best_distance = d;
        }
    }
    if (!best || best->currentcash <= 0 || best->health >= 1) {
        return;
    }
    GameClient* client = ent->client;
    // The sum is made in 64 bits so it cannot overflow before the cap. With 32700 in hand and 100
    // on the body the player ends at 32767, and the rest is lost because the body is emptied
    // anyway.
    const long long sum = static_cast<long long>(client->pers.cash) + best->currentcash;
    client->pers.cash = static_cast<int>(sum > 32767 ? 32767 : sum);
    // This must read the body's cash before the next statement clears it. It shows what the body
    // held, not what was left after the cap.
    client->ps.stats[STAT_CASH_PICKUP] = Hud_StatValue(best->currentcash);
    best->currentcash = 0;
    client->pickup_flash = 0.25f;
    client->cash_flash = 2;
    g_engine.entity_sound(ent, CHAN_ITEM, g_engine.register_sound("world/pickups/cash.wav"), 1.0f, ATTN_NORM,
                          0.0f);
    // When no such item exists the cash has still been credited; just the pickup picture and name
    // are left out.
    const ItemDef* cash = Item_FindByName("Cash");
    if (cash) {
        client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(g_engine.register_image(cash->icon));
        client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + Item_Index(cash));
        client->pickup_msg_time = level.time + PICKUP_DISPLAY_TIME;
    }
}

// With an attack or special order given, the activate key points the
// followers at what the player looks at.
void GiveOrders(Edict* ent, const Vector3& eye, const Vector3& forward) {
    // Without one of the two order flags, or with nobody hired, the activate key has no effect on
    // followers.
    if (!(ent->aiflags & (AIFLAG_ORDER_ATTACK | AIFLAG_SPECIAL_ORDER)) || ent->client->pers.hired < 1) {
        return;
    }
    Vector3 end;
    Vec_MultiplyAdd(eye, ORDER_RANGE, forward, end);
    // Null box bounds make this a line trace. It reaches 2048 units, far beyond the range for
    // using things, so orders can be given across a room.
    const TraceResult tr = g_engine.trace_box(eye, nullptr, nullptr, end, ent, MASK_CORPSE);
    Edict* hit = tr.entity;
    if (!hit) {
        return;
    }
    // A target has to be a living character that is not a player and belongs to another cast
    // group. It is stored on the player's own record, and one voice line confirms it however many
    // followers there are.
    if ((hit->server_flags & SERVER_FLAG_CHARACTER) && !hit->client && hit->health > 0 &&
        hit->cast_group != ent->cast_group) {
        ent->moveout_ent = hit;
        // The first follower sent out answers.
        for (int i = 1; i < g_exports.num_edicts; ++i) {
            Edict* follower = &g_edicts[i];
            if (follower->in_use && follower != ent && follower->leader == ent && follower->health > 0 &&
                (follower->aiflags & AIFLAG_ORDER_ATTACK)) {
                Voice_Random(follower, ent, VOICE_FOLLOWER_ATTACK, 5);
                break;
            }
        }
        return;
    }
    // A wall or the floor calls a special order off.
    if (ent->aiflags & AIFLAG_SPECIAL_ORDER) {
        // Whatever the trace hit that did not qualify as a target is handed on here. With just an
        // attack order given, such a hit changes nothing.
        EP_OnSpecialOrder(ent, hit);
    }
}

}  // namespace

// Key 0 is open to anybody, 1 to 10 need the matching item in the inventory, and 11 asks the
// episode code. Other values, such as -1, are refused. A refusal plays the locked sound, so
// callers should test position and sight first. No item is taken here; Player_Activate does that
// for the ticket.
bool Player_KeyAllows(Edict* player, Edict* e) {
    const int key = e->key;
    if (key == 0) {
        return true;
    }
    bool allowed = false;
    if (key > 0 && key < KEY_EPISODE) {
        // The range test above keeps the index within 1..10, and the null name at index 0 is not
        // reached because key 0 has already returned. An unknown item name leaves count null and
        // counts as not carried.
        ItemDef* item = Item_FindByName(KEY_ITEMS[key]);
        int* count = item ? &player->client->pers.inventory[Item_Index(item)] : nullptr;
        allowed = count && *count > 0;
    } else if (key == KEY_EPISODE) {
        allowed = EP_CanOpenLockedDoor(player) != 0;
    }
    if (!allowed) {
        LockedSound(player);
    }
    return allowed;
}

// Spectators and the dead are dealt with first. A living player then searches bodies if crouched,
// gets at most one entity picked and used, and last gives orders along the same line of sight.
void Player_Activate(Edict* ent) {
    GameClient* client = ent->client;
    // For a noclip player with more than one client slot the key toggles the chase view and does
    // nothing else.
    if (ent->movetype == MOVETYPE_NOCLIP) {
        if (G_IntegerOf(gv.maxclients) <= 1) {
            return;
        }
        if (client->chase_target) {
            client->chase_target = nullptr;
            // Player_UpdateChaseView sets this flag on every update, so leaving the chase has to
            // clear it or the client's own movement would stay unpredicted.
            client->ps.move.move_flags &= ~MOVE_NOT_PREDICTED;
        } else {
            Player_ChaseNext(ent);
        }
        return;
    }
    if (ent->dead_state != DEAD_NO) {
        return;
    }
    if (client->ps.move.move_flags & MOVE_CROUCHED) {
        SearchBodies(ent);
    }

    const bool deathmatch = G_IsDeathmatch();
    const float range = deathmatch ? ACTIVATE_RANGE_DEATHMATCH : ACTIVATE_RANGE_SINGLE;
    Vector3 eye = ent->s.origin;
    eye[2] += static_cast<float>(ent->view_height);
    Vector3 forward;
    Ang_ToVectors(client->aim_angles, &forward, nullptr, nullptr);
    Vector3 end;
    Vec_MultiplyAdd(eye, range, forward, end);
    // What this line hits decides how the candidates below are judged: a lift limits the choice to
    // buttons, a direct hit on a candidate settles it, and otherwise the view cone is used.
    const TraceResult view = g_engine.trace_box(eye, nullptr, nullptr, end, ent, MASK_WORLD);
    const bool view_on_lift = G_IsClass(view.entity, "func_lift");

    Edict* choice = nullptr;
    for (Edict* e = G_FindInRadius(nullptr, ent->s.origin, range); e; e = G_FindInRadius(e, ent->s.origin, range)) {
        if (e == ent || !IsCandidate(e)) {
            continue;
        }
        // Looking at a lift means calling it, so the first button in range whose key rule passes
        // is taken, wherever it is and whether or not it can be seen.
        if (view_on_lift) {
            if (G_IsClass(e, "func_button") && Player_KeyAllows(ent, e)) {
                choice = e;
                break;
            }
            continue;
        }
        // The entity looked at ends the search when its key allows, overriding a choice made
        // earlier through the cone. If the key refuses, the search goes on with the other
        // candidates.
        if (view.entity == e) {
            Edict* taken = DoorMaster(e);
            if (Player_KeyAllows(ent, taken)) {
                choice = taken;
                break;
            }
            continue;
        }
        const Vector3 centre = BoxCentre(e);
        Vector3 to_centre = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
        Vec_Normalize(to_centre);
        // A centre 60 units ahead and 15 to the side gives 60 / 61.8 = 0.97 and passes; 25 to the
        // side gives 60 / 65 = 0.92 and is skipped.
        if (Vec_Dot(forward, to_centre) <= ACTIVATE_CONE) {
            continue;
        }
        // Single player needs a clear line to the centre, so things behind a wall cannot be used.
        // Deathmatch drops that test except for a button whose target is "safe2".
        const bool needs_sight = !deathmatch || (G_IsClass(e, "func_button") && e->target &&
                                                 std::strcmp(e->target, "safe2") == 0);
        if (needs_sight) {
            const TraceResult sight = g_engine.trace_box(eye, nullptr, nullptr, centre, ent, MASK_WORLD);
            if (sight.entity != e) {
                continue;
            }
        }
        // There is no break here: a later candidate in the cone replaces this one, and the entity
        // looked at directly may still follow in the search.
        if (Player_KeyAllows(ent, e)) {
            choice = e;
        }
    }
    if (choice) {
        // The ticket is given up at the door it opens (the search may have
        // passed other ticket doors on the way).
        if (choice->key == KEY_TICKET) {
            ItemDef* ticket = Item_FindByName(KEY_ITEMS[KEY_TICKET]);
            if (ticket && client->pers.inventory[Item_Index(ticket)] > 0) {
                --client->pers.inventory[Item_Index(ticket)];
            }
        }
        // Clearing the key leaves the entity unlocked for everybody from now on. It has to come
        // after the ticket test, which reads the key, and it precedes the use callback, which
        // therefore sees key 0.
        choice->key = 0;
        choice->activate_flags |= ACTIVATE_DONE;
        if (choice->use) {
            choice->use(choice, ent, ent);
        }
    }
    GiveOrders(ent, eye, forward);
}
