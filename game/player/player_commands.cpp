// The client commands the game answers. Only the commands a player needs to
// die by his own hand and to use the level's objects are here yet ("kill"
// and "+activate"); other words are ignored.
//
// The command's words come from the engine's argument services and are only
// compared; nothing of them becomes command text.
#include <cmath>
#include <cstring>

#include "game/framework/combat.h"
#include "game/framework/game.h"
#include "game/framework/utils.h"
#include "game/player/player_local.h"
#include "game/player/player_services.h"

namespace {

constexpr float KILL_RESPAWN_GUARD = 5.0f;
constexpr float ACTIVATE_RANGE_SINGLE = 96.0f;
constexpr float ACTIVATE_RANGE_DEATHMATCH = 192.0f;
constexpr float ACTIVATE_CONE = 0.95f;
constexpr int ACTIVATE_CAN = 1;
constexpr int ACTIVATE_DONE = 2;
constexpr int MASK_VIEW = CONTENTS_SOLID | CONTENTS_WINDOW;

struct CommandEntry {
    const char* word;
    void (*run)(Edict* ent);
};
constexpr CommandEntry COMMANDS[] = {
    {"kill", Player_Kill},
    {"+activate", Player_Activate},
};

bool ClassIs(const Edict* e, const char* classname) {
    return e && e->classname && std::strcmp(e->classname, classname) == 0;
}

bool IsCandidate(const Edict* e) {
    return (e->activate_flags & ACTIVATE_CAN) && (!e->targetname || e->key == -1);
}

// The key rule: 0 opens; a negative key never does; the key items 1 to 11
// come with the item table and are not owned yet.
bool KeyAllows(Edict* player, const Edict* e) {
    if (e->key == 0) {
        return true;
    }
    g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound("world/doors/dr_locked.wav"), 1.0f,
                          ATTN_NORM, 0.0f);
    return false;
}

Edict* DoorMaster(Edict* e) {
    const bool door = ClassIs(e, "func_door") || ClassIs(e, "func_door_rotating");
    return door && e->team && e->teammaster ? e->teammaster : e;
}

Vector3 BoxCentre(const Edict* e) {
    return {e->s.origin[0] + (e->mins[0] + e->maxs[0]) * 0.5f, e->s.origin[1] + (e->mins[1] + e->maxs[1]) * 0.5f,
            e->s.origin[2] + (e->mins[2] + e->maxs[2]) * 0.5f};
}

}  // namespace

void Player_Command(Edict* ent) {
    if (!ent || !ent->client || !ent->in_use) {
        return;
    }
    const char* word = g_engine.arg_value(0);
    if (!word) {
        return;
    }
    for (const CommandEntry& c : COMMANDS) {
        if (Str_ICompare(word, c.word) == 0) {
            c.run(ent);
            return;
        }
    }
}

void Player_Kill(Edict* ent) {
    if (ent->solid == SOLID_NOT || level.time - ent->client->respawn_time < KILL_RESPAWN_GUARD) {
        return;
    }
    ent->flags &= ~FL_GODMODE;
    ent->health = 0;
    g_means_of_death = DEATH_SUICIDE;
    Player_Die(ent, ent, ent, 1, Vector3{0.0f, 0.0f, 0.0f}, 0, 0);
}

void Player_Activate(Edict* ent) {
    if (ent->movetype == MOVETYPE_NOCLIP || ent->dead_state != DEAD_NO) {
        return;   // spectators chase instead (with the chase camera)
    }
    GameClient* client = ent->client;
    const bool deathmatch = G_IsDeathmatch();
    const float range = deathmatch ? ACTIVATE_RANGE_DEATHMATCH : ACTIVATE_RANGE_SINGLE;

    Vector3 eye = ent->s.origin;
    eye[2] += static_cast<float>(ent->view_height);
    Vector3 forward;
    Ang_ToVectors(client->aim_angles, &forward, nullptr, nullptr);
    Vector3 end;
    Vec_MultiplyAdd(eye, range, forward, end);
    const TraceResult view = g_engine.trace_box(eye, nullptr, nullptr, end, ent, MASK_VIEW);
    const bool view_on_lift = ClassIs(view.entity, "func_lift");

    Edict* choice = nullptr;
    for (Edict* e = G_FindInRadius(nullptr, ent->s.origin, range); e; e = G_FindInRadius(e, ent->s.origin, range)) {
        if (e == ent || !IsCandidate(e)) {
            continue;
        }
        if (view_on_lift) {
            if (!ClassIs(e, "func_button")) {
                continue;
            }
            if (KeyAllows(ent, e)) {
                choice = e;
                break;
            }
            continue;
        }
        if (view.entity == e) {
            Edict* taken = DoorMaster(e);
            if (KeyAllows(ent, taken)) {
                choice = taken;
                break;
            }
            continue;
        }
        const Vector3 centre = BoxCentre(e);
        Vector3 to_centre = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
        Vec_Normalize(to_centre);
        if (Vec_Dot(forward, to_centre) <= ACTIVATE_CONE) {
            continue;
        }
        const bool needs_sight = !deathmatch || (ClassIs(e, "func_button") && e->target &&
                                                 std::strcmp(e->target, "safe2") == 0);
        if (needs_sight) {
            const TraceResult sight = g_engine.trace_box(eye, nullptr, nullptr, centre, ent, MASK_VIEW);
            if (sight.entity != e) {
                continue;
            }
        }
        if (KeyAllows(ent, e)) {
            choice = e;
        }
    }
    if (!choice) {
        return;
    }
    choice->key = 0;
    choice->activate_flags |= ACTIVATE_DONE;
    if (choice->use) {
        choice->use(choice, ent, ent);
    }
}
