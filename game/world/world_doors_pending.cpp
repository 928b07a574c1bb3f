// Stand-ins for door routines that come with the doors.
#include "game/world/world_doors_pending.h"

#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"

// Only area portals among the entities named by the target are switched; a door without a target
// changes nothing.
void Mover_DoorAreaPortals(Edict* door, bool open) {
    if (!door->target) {
        return;
    }
    for (Edict* t = nullptr; (t = G_FindByField(t, &Edict::targetname, door->target)) != nullptr;) {
        if (t->classname && std::strcmp(t->classname, "func_areaportal") == 0) {
            g_engine.set_area_portal(t->style, open ? 1 : 0);
        }
    }
}

void Mover_DoorMessageTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    // A refused touch leaves the timer alone, so a character cannot delay a player's message.
    if (!other->client || !self->message || level.time < self->touch_debounce_until) {
        return;
    }
    self->touch_debounce_until = level.time + 5.0f;
    g_engine.center_print(other, "%s", self->message);
}

void Mover_DoorKilled(Edict* self, Edict* /*inflictor*/, Edict* attacker, int /*damage*/, const Vector3& /*point*/,
                      int /*part*/, int /*object*/) {
    // Health and damage_mode are reset before the use runs, so the use already finds the door
    // restored. The attacker serves as both other and activator.
    self->health = self->health_max;
    self->damage_mode = 0;
    if (self->use) {
        self->use(self, attacker, attacker);
    }
}
