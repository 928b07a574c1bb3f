// The plat: rests lowered, rises when someone steps into the field above it,
// and sinks again three seconds after reaching the top (later while anyone
// stays in the field). A named plat starts raised and waits for its first use.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"

namespace {

// The plat's rates are per frame (it always takes the accelerated move); a
// given speed, accel or decel is in units per second.
constexpr float PLAT_DEFAULT_SPEED = 20.0f;
constexpr float PLAT_DEFAULT_ACCEL = 5.0f;
constexpr float PER_SECOND_TO_PER_FRAME = 0.1f;
constexpr int PLAT_DEFAULT_DMG = 2;
constexpr int PLAT_DEFAULT_LIP = 8;
constexpr int32_t PLAT_LOW_TRIGGER = 0x1;

// The field: inset from the plat's sides, reaching above its top.
constexpr float FIELD_SIDE_INSET = 25.0f;
constexpr float FIELD_ABOVE_TOP = 8.0f;
constexpr float LOW_FIELD_HEIGHT = 8.0f;
// A plat at the top waits this long after the last touch of its field.
constexpr float FIELD_HOLD = 1.0f;
// Characters this close to whoever calls the plat board it too.
constexpr float BOARDING_RANGE = 512.0f;

float GivenRate(float given, float fallback) {
    return std::isfinite(given) && given > 0.0f ? given * PER_SECOND_TO_PER_FRAME : fallback;
}

// Every character near the caller (or the caller itself) rides the plat.
void BoardNearbyCharacters(Edict* plat, const Edict* caller) {
    const int count = std::min(level.num_characters, MAX_CHARACTERS);
    for (int i = 0; i < count; ++i) {
        Edict* c = level.characters[i];
        if (!c || !c->in_use || c->client) {
            continue;   // an empty slot (a freed character) or a player
        }
        if (c == caller || Vec_Distance(c->s.origin, caller->s.origin) < BOARDING_RANGE) {
            c->target_ent = plat;
        }
    }
}

}  // namespace

Edict* Mover_PlatSpawnTrigger(Edict* plat) {
    Edict* field = ED_Alloc();
    field->classname = "plat_trigger";
    field->touch = Mover_PlatTriggerTouch;
    field->movetype = MOVETYPE_NONE;
    field->solid = SOLID_TRIGGER;
    field->enemy = plat;
    // The box is taken from the plat's own bounds at its raised place.
    field->s.origin = plat->position1;

    Vector3 tmin;
    Vector3 tmax;
    tmin[0] = plat->mins[0] + FIELD_SIDE_INSET;
    tmin[1] = plat->mins[1] + FIELD_SIDE_INSET;
    tmax[0] = plat->maxs[0] - FIELD_SIDE_INSET;
    tmax[1] = plat->maxs[1] - FIELD_SIDE_INSET;
    tmax[2] = plat->maxs[2] + FIELD_ABOVE_TOP;
    tmin[2] = tmax[2] - (plat->position1[2] - plat->position2[2] + static_cast<float>(spawn_temp.lip));
    if (plat->spawnflags & PLAT_LOW_TRIGGER) {
        tmax[2] = tmin[2] + LOW_FIELD_HEIGHT;
    }
    for (int i = 0; i < 3; ++i) {
        if (!(tmax[i] - tmin[i] > 0.0f)) {
            // Too narrow (or too low) for a field: a one-unit slab at the centre.
            tmin[i] = (plat->mins[i] + plat->maxs[i]) * 0.5f;
            tmax[i] = tmin[i] + 1.0f;
        }
    }
    field->mins = tmin;
    field->maxs = tmax;
    g_engine.link_entity(field);
    return field;
}

void Mover_PlatTriggerTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!other || other->health <= 0) {
        return;
    }
    Edict* plat = self->enemy;
    if (!plat || !plat->in_use) {
        return;
    }
    if (plat->mover.state == MOVER_AT_BOTTOM) {
        BoardNearbyCharacters(plat, other);
        Mover_PlatGoUp(plat);
    } else if (plat->mover.state == MOVER_AT_TOP) {
        plat->next_think = level.time + FIELD_HOLD;
    }
}

void Mover_PlatUse(Edict* plat, Edict* /*other*/, Edict* /*activator*/) {
    if (plat->think) {
        return;   // already worked by its field
    }
    Mover_PlatGoDown(plat);
}

void Spawn_func_plat(Edict* ent) {
    ent->s.angles = {0, 0, 0};
    ent->solid = SOLID_BSP;
    ent->movetype = MOVETYPE_PUSH;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->blocked = Mover_PlatBlocked;

    ent->speed = GivenRate(ent->speed, PLAT_DEFAULT_SPEED);
    ent->accel = GivenRate(ent->accel, PLAT_DEFAULT_ACCEL);
    ent->decel = GivenRate(ent->decel, PLAT_DEFAULT_ACCEL);
    if (!ent->dmg) {
        ent->dmg = PLAT_DEFAULT_DMG;
    }
    if (!spawn_temp.lip) {
        spawn_temp.lip = PLAT_DEFAULT_LIP;
    }

    ent->position1 = ent->s.origin;
    ent->position2 = ent->s.origin;
    if (spawn_temp.height) {
        ent->position2[2] -= static_cast<float>(spawn_temp.height);
    } else {
        ent->position2[2] -= ent->maxs[2] - ent->mins[2] - static_cast<float>(spawn_temp.lip);
    }

    ent->use = Mover_PlatUse;
    Mover_PlatSpawnTrigger(ent);

    if (ent->targetname) {
        ent->mover.state = MOVER_GOING_UP;   // raised, waiting for its first use
    } else {
        ent->s.origin = ent->position2;
        ent->mover.state = MOVER_AT_BOTTOM;
    }
    g_engine.link_entity(ent);

    MoverState& m = ent->mover;
    m.speed = ent->speed;
    m.accel = ent->accel;
    m.decel = ent->decel;
    m.wait = ent->wait;
    m.start_origin = ent->position1;
    m.start_angles = ent->s.angles;
    m.end_origin = ent->position2;
    m.end_angles = ent->s.angles;
    m.sound_start = g_engine.register_sound("world/plats/pt1_strt.wav");
    m.sound_loop = g_engine.register_sound("world/plats/pt1_mid.wav");
    m.sound_end = g_engine.register_sound("world/plats/pt1_end.wav");
}
