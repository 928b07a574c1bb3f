// Turning hostile: at once (with the local team following), after a delay
// through a small helper entity, and on hearing the first player's gunfire.
#include <cmath>
#include <string_view>

#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/characters/memory_local.h"

namespace {

constexpr float HELPER_STEP = 0.1f;
// A player at exactly this distance is still heard, since the test skips greater distances.
constexpr float GUNFIRE_RANGE = 1538.0f;

bool Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0 && ent->dead_state == 0;
}

// Turns NaN, infinite, zero and negative delays into 0, which callers take as "at once". An
// infinite value would otherwise keep a countdown helper waiting forever.
float Finite(float seconds) {
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// A helper entity that waits in the level on behalf of a character.
Edict* SpawnHelper(const char* classname, SelfFn think, float delay) {
    Edict* helper = ED_Alloc();
    helper->classname = classname;
    helper->solid = SOLID_NOT;
    helper->movetype = MOVETYPE_NONE;
    helper->server_flags |= SERVER_FLAG_NOT_SENT;
    // The think function also identifies the helper: PendingHelper matches on it and not on the
    // classname.
    helper->think = think;
    helper->next_think = level.time + delay;
    g_engine.link_entity(helper);
    return helper;
}

// The pending helper with this think for (handle, handle2), or null.
Edict* PendingHelper(SelfFn think, const Edict* handle, const Edict* handle2) {
    // The scan begins past the world and the client entities, where helpers are allocated.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        // A null handle2 matches whatever the helper holds there, so a caller can ask for a
        // pending helper of one character regardless of its target.
        if (e->in_use && e->think == think && e->handle == handle && (!handle2 || e->handle2 == handle2)) {
            return e;
        }
    }
    return nullptr;
}

bool AlreadyHostile(const Edict* self, const Edict* other) {
    const SightingRecord* r = AI_GetSighting(self, other);
    return r && (r->flags & SIGHT_FLAG_HOSTILE);
}

}  // namespace

// A carried weapon counts here only if its item names an ammo type, so one without ammo leaves the
// player unarmed.
int AI_IsArmed(const Edict* ent) {
    if (!ent || !ent->client) {
        return 0;
    }
    const ItemDef* weapon = ent->client->pers.weapon;
    return weapon && weapon->ammo_name ? 1 : 0;
}

int AI_HasDrawnWeapon(const Edict* ent) {
    if (!ent || !ent->client) {
        return 0;
    }
    return ent->client->pers.weapon && !ent->client->pers.holsteredweapon ? 1 : 0;
}

// Returns the given flags plus the hostile bit, even when nothing could be recorded. Against a
// client it first rouses the living members of self's local team, then moves self's record of
// other to the enemy list.
int AI_MakeEnemy(Edict* self, Edict* other, int flags) {
    flags |= static_cast<int>(SIGHT_FLAG_HOSTILE);
    if (!self || !other || self == other) {
        return flags;
    }
    if (other->client && self->localteam && self->localteam[0]) {
        // The view stays usable while team names are cleared, because that resets pointers and
        // leaves the text alone.
        const std::string_view team = self->localteam;
        if (!AlreadyHostile(self, other)) {
            for (int i = 1; i < g_exports.num_edicts; ++i) {
                Edict* mate = &g_edicts[i];
                if (mate == self || !Alive(mate) || !mate->localteam || team != mate->localteam) {
                    continue;
                }
                // Cleared before the mate is turned, so the nested AI_MakeEnemy finds no team and
                // cannot recurse through the members again.
                mate->localteam = nullptr;
                const float delay = Finite(mate->reactdelay);
                if (delay > 0.0f) {
                    AI_MakeEnemyLater(mate, other, 0, delay);
                } else {
                    AI_MakeEnemy(mate, other, 0);
                }
            }
        }
        // The team is called once: self drops its team name even when it was already hostile and
        // the loop was skipped.
        self->localteam = nullptr;
    }
    SightingRecord* r = AI_GetSighting(self, other);
    if (!r) {
        AI_RecordSighting(self, other, Vec_Distance(self->s.origin, other->s.origin));
        r = AI_GetSighting(self, other);
        if (!r) {
            return flags;   // one of them holds no slot
        }
    }
    // The record must leave its old list before it is linked into another, or both chains break. A
    // record that is already an enemy's keeps its place and its last_seen_time.
    if (r->relation != SIGHT_ENEMY) {
        AI_UnlinkMemory(self, r);
        AI_LinkMemory(self, r, SIGHT_ENEMY);
    }
    r->flags |= static_cast<uint32_t>(flags);
    return flags;
}

// While a helper for the same pair is pending, a further request is dropped, so the first delay
// and flags stand.
void AI_MakeEnemyLater(Edict* self, Edict* other, int flags, float delay) {
    if (!self || !other || PendingHelper(AI_DelayedHostilityThink, self, other)) {
        return;
    }
    Edict* helper = SpawnHelper("delayed_hostility", AI_DelayedHostilityThink, HELPER_STEP);
    helper->handle = self;
    helper->handle2 = other;
    helper->count = flags;
    helper->reactdelay = Finite(delay);
}

void AI_DelayedHostilityThink(Edict* helper) {
    helper->reactdelay -= HELPER_STEP;
    if (helper->reactdelay > 0.0f) {
        helper->next_think = level.time + HELPER_STEP;
        return;
    }
    Edict* self = helper->handle;
    Edict* other = helper->handle2;
    // Things may have changed during the wait: if either is dead or gone, or self is already
    // hostile, the request lapses.
    if (Alive(self) && Alive(other) && !AlreadyHostile(self, other)) {
        AI_MakeEnemy(self, other, helper->count);
    }
    ED_Free(helper);
}

// Returns 1 when a reaction starts or is scheduled. Clients are tried in slot order and the first
// one that fired, is alive, in view and in range is taken.
int AI_HearPlayerGunfire(Edict* ent) {
    if (!ent || (ent->aiflags & AIFLAG_PASSIVE) || ent->cast_group < 2 ||
        (ent->aiflags & AIFLAG_HOSTILITY_PENDING)) {
        return 0;
    }
    for (int n = 1; n <= game.maxclients; ++n) {
        Edict* player = &g_edicts[n];
        if (!player->in_use || !player->client || !player->client->weapon_fired || !Alive(player)) {
            continue;
        }
        if (!g_engine.points_visible(ent->s.origin, player->s.origin) ||
            Vec_Distance(ent->s.origin, player->s.origin) > GUNFIRE_RANGE) {
            continue;
        }
        if (Finite(ent->gun_noise_delay) == 0.0f) {
            AI_MakeEnemy(ent, player, 0);
        } else {
            // Makes later calls return 0 until AI_PlayerHostileThink clears the flag.
            ent->aiflags |= AIFLAG_HOSTILITY_PENDING;
            AI_MakePlayerEnemyLater(ent, player);
        }
        return 1;
    }
    return 0;
}

void AI_MakePlayerEnemyLater(Edict* ent, Edict* player) {
    if (!ent || !player || PendingHelper(AI_PlayerHostileThink, ent, nullptr)) {
        return;
    }
    // The whole delay goes into one next_think here, without the step-by-step countdown of the
    // other helper.
    Edict* helper = SpawnHelper("delayed_gunfire", AI_PlayerHostileThink, Finite(ent->gun_noise_delay));
    helper->handle = ent;
    helper->handle2 = player;
}

void AI_PlayerHostileThink(Edict* helper) {
    Edict* ent = helper->handle;
    Edict* player = helper->handle2;
    if (ent && ent->in_use) {
        // Cleared even if the character has died meanwhile, so the flag never outlasts its helper.
        ent->aiflags &= ~AIFLAG_HOSTILITY_PENDING;
        if (Alive(ent) && player && player->in_use) {
            AI_MakeEnemy(ent, player, 0);
        }
    }
    ED_Free(helper);
}
