// A character's death: whether the body bursts, the corpse its death move
// lays, and the corpse that lies a minute, then leaves a blood trail and goes
// once nobody looks at it.
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "shared/trace_masks.h"

namespace {

constexpr Vector3 CORPSE_MINS = {-64, -64, -24};
constexpr Vector3 CORPSE_MAXS = {64, 64, -4};
constexpr uint32_t FL_BLOOD_POOL_LEFT = 0x20000;

constexpr int CORPSE_WAIT_TICKS = 61;     // a corpse lies at least a minute
constexpr float CORPSE_TICK = 1.0f;
constexpr float CORPSE_WATCHED_WAIT = 2.0f;
constexpr float CORPSE_NEAR = 1024.0f;
constexpr float CORPSE_IN_VIEW_DOT = 0.2f;

constexpr float TRAIL_LOOK = 200.0f;
constexpr float TRAIL_FREE = 100.0f;
constexpr int TRAIL_MARKS = 11;
constexpr int TRAIL_FIRST_SIZE = 16;
constexpr float TRAIL_STEP = 10.0f;
constexpr float TRAIL_DROP = 40.0f;

constexpr int GIB_SPLASH_DAMAGE = 50;     // explosion or projectile: at least this
constexpr int GIB_DIRECT_DAMAGE = 80;     // a direct hit: above this

// A connected player has the corpse in front of him or stands near it.
bool Watched(const Edict* corpse) {
    for (int i = 1; i <= game.maxclients; ++i) {
        const Edict* player = &g_edicts[i];
        if (!player->in_use || !player->client) {
            continue;
        }
        if (Vec_Distance(player->s.origin, corpse->s.origin) < CORPSE_NEAR) {
            return true;
        }
        Vector3 forward;
        Ang_ToVectors(player->client->ps.view_angles, &forward, nullptr, nullptr);
        Vector3 to = {corpse->s.origin[0] - player->s.origin[0], corpse->s.origin[1] - player->s.origin[1],
                      corpse->s.origin[2] - player->s.origin[2]};
        Vec_Normalize(to);
        if (Vec_Dot(to, forward) > CORPSE_IN_VIEW_DOT) {
            return true;
        }
    }
    return false;
}

// Blood dragged away from the body: along the first of -x, +x, -y, +y with
// room, 11 marks growing smaller.
void LayBloodTrail(Edict* corpse) {
    constexpr Vector3 DIRECTIONS[4] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const Vector3 origin = corpse->s.origin;
    const Vector3* way = nullptr;
    for (const Vector3& dir : DIRECTIONS) {
        const Vector3 end = {origin[0] + dir[0] * TRAIL_LOOK, origin[1] + dir[1] * TRAIL_LOOK, origin[2]};
        const TraceResult tr = g_engine.trace_box(origin, nullptr, nullptr, end, corpse, MASK_CORPSE);
        if (tr.fraction * TRAIL_LOOK > TRAIL_FREE) {
            way = &dir;
            break;
        }
    }
    if (!way) {
        return;
    }
    Vector3 point = origin;
    for (int i = 0; i < TRAIL_MARKS; ++i) {
        const Vector3 below = {point[0], point[1], point[2] - TRAIL_DROP};
        const TraceResult tr = g_engine.trace_box(point, nullptr, nullptr, below, corpse, MASK_CORPSE);
        if (tr.fraction < 1.0f) {
            const int size = TRAIL_FIRST_SIZE - i;
            G_SpawnSurfaceMark(SURFACE_MARK_BLOOD, size, size, tr.entity, tr.end, tr.plane.normal);
        }
        point[0] += (*way)[0] * TRAIL_STEP;
        point[1] += (*way)[1] * TRAIL_STEP;
        point[1] += 2.0f * static_cast<float>(Com_Random15() % 4 - 2);
    }
}

}  // namespace

int Cast_ShouldGib(Edict* /*ent*/, Edict* inflictor, Edict* attacker, int damage) {
    if (gv.cl_parental_lock && gv.cl_parental_lock->value != 0.0f) {
        return 0;
    }
    if (!inflictor || inflictor->client) {
        return 0;
    }
    if (inflictor != attacker) {
        return damage >= GIB_SPLASH_DAMAGE;
    }
    return damage > GIB_DIRECT_DAMAGE;
}

void AI_EndDeath(Edict* ent) {
    if (!ent->groundentity) {
        return;
    }
    if (ent->movetype != MOVETYPE_NONE) {
        ent->server_flags |= SERVER_FLAG_DEAD_CHARACTER;
        ent->mins = CORPSE_MINS;
        ent->maxs = CORPSE_MAXS;
        ent->movetype = MOVETYPE_NONE;
        g_engine.link_entity(ent);
    }
    if (ent->velocity[0] == 0.0f && ent->velocity[1] == 0.0f && ent->velocity[2] == 0.0f &&
        !(ent->flags & FL_BLOOD_POOL_LEFT)) {
        Combat_SpawnBloodPool(ent);
        ent->flags |= FL_BLOOD_POOL_LEFT;
    }
    AI_CorpseThink(ent);
}

void AI_CorpseThink(Edict* ent) {
    if (ent->deadticks == -1) {
        // Kept for ever.
        ent->think = nullptr;
        ent->next_think = 0.0f;
        return;
    }
    ent->deadticks += 1;
    if (ent->deadticks < CORPSE_WAIT_TICKS) {
        ent->next_think = level.time + CORPSE_TICK;
        return;
    }
    if (Watched(ent)) {
        ent->next_think = level.time + CORPSE_WATCHED_WAIT;
        return;
    }
    LayBloodTrail(ent);
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->think = nullptr;
    ent->next_think = 0.0f;
    ent->solid = SOLID_NOT;
    g_engine.link_entity(ent);
}
