// Walls that appear and vanish, objects that drop when released, area
// portals and the plain markers.
#include "game/world/world_walls.h"

#include <array>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"
#include "shared/entity_effects.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// Sets up brush walls, falling objects, area portals and markers, and supplies the callbacks that
// drive them later. A spawn function reads the spawnflags, picks solid or hidden, and stores use
// or think callbacks on the entity. A hidden wall or object that is used turns solid and visible,
// kills what stands in its box through World_ClearBox, and is linked again. That damage can remove
// the entity itself, so callers hold it first and stop if it is gone.
constexpr int WALL_TRIGGER_SPAWN = 0x1;
constexpr int WALL_TOGGLE = 0x2;
constexpr int WALL_START_ON = 0x4;
constexpr int WALL_ANIMATED = 0x8;
constexpr int WALL_ANIMATED_FAST = 0x10;
constexpr int WALL_LIGHT_FLAG = 0x20;

// These bits are numbered apart from the wall's: 0x2 animates an object but makes a wall toggle.
constexpr int OBJECT_ANIMATED = 0x2;
constexpr int OBJECT_ANIMATED_FAST = 0x4;
constexpr int OBJECT_DEFAULT_DAMAGE = 100;
constexpr float OBJECT_RELEASE_DELAY = 0.2f;


constexpr int CLEAR_DAMAGE = 100000;
constexpr int CLEAR_LIST_SIZE = 256;

constexpr Vector3 VIEWTHING_MINS = {-16.0f, -16.0f, -24.0f};
constexpr Vector3 VIEWTHING_MAXS = {16.0f, 16.0f, 32.0f};
constexpr int VIEWTHING_FRAMES = 7;
constexpr float VIEWTHING_FIRST_THINK = 0.5f;

// Leaves the linking to the caller, which must call link_entity afterwards for the engine to see
// the change.
void Hide(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
}

void SetModel(Edict* ent) {
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
}

}  // namespace

// The box is worked out from origin plus bounds, so it does not depend on the last link: origin
// 100 with bounds -16 and 16 gives 84 to 116. An empty box returns true. False means either that
// something survived or that ent itself went away, so a caller that goes on using ent needs its
// own held check.
bool World_ClearBox(Edict* ent) {
    Vector3 mins;
    Vector3 maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = ent->s.origin[i] + ent->mins[i];
        maxs[i] = ent->s.origin[i] + ent->maxs[i];
    }
    std::array<Edict*, CLEAR_LIST_SIZE> list{};
    const int count = g_engine.entities_in_box(mins, maxs, list.data(), CLEAR_LIST_SIZE, AREA_SOLID);
    const HeldEntity self = Mover_Hold(ent);
    bool cleared = true;
    for (int i = 0; i < count && i < CLEAR_LIST_SIZE; ++i) {
        Edict* other = list[i];
        // The list is a snapshot taken before any damage, so an earlier kill may already have
        // freed a later entry; in_use catches that.
        if (other == ent || other == g_edicts || !other->in_use || other->solid == SOLID_NOT ||
            other->solid == SOLID_TRIGGER) {
            continue;
        }
        Combat_Damage(other, ent, ent, nullptr, ent->s.origin, nullptr, CLEAR_DAMAGE, 0, DAMAGE_NO_PROTECTION,
                      MOD_TELEFRAG);
        if (!Mover_StillHeld(self)) {
            return false;   // the damage took the wall away
        }
        // A survivor only changes the result; the loop goes on to damage the rest.
        if (other->in_use && other->solid != SOLID_NOT) {
            cleared = false;
        }
    }
    return cleared;
}

// --- func_areaportal ---

void World_AreaPortalUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    // Flips between 0 and 1; as the spawn sets 0, the first use sends 1 and the second 0.
    self->count ^= 1;
    g_engine.set_area_portal(self->style, self->count);
}

void Spawn_func_areaportal(Edict* ent) {
    ent->use = World_AreaPortalUse;
    ent->count = 0;
}

// --- func_wall ---

void World_WallUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    // The solid field is the wall's only record of whether it is shown.
    if (self->solid == SOLID_NOT) {
        self->server_flags &= ~SERVER_FLAG_NOT_SENT;
        self->solid = SOLID_BSP;
        const HeldEntity held = Mover_Hold(self);
        World_ClearBox(self);
        if (!Mover_StillHeld(held)) {
            return;
        }
    } else {
        Hide(self);
    }
    g_engine.link_entity(self);
    // Without the toggle bit the wall answers one use and then stays as it is.
    if (!(self->spawnflags & WALL_TOGGLE)) {
        self->use = nullptr;
    }
}

void Spawn_func_wall(Edict* ent) {
    ent->movetype = MOVETYPE_PUSH;
    SetModel(ent);
    if (ent->spawnflags & WALL_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (ent->spawnflags & WALL_ANIMATED_FAST) {
        ent->s.effects |= EF_ANIM_FAST;
    }
    if (ent->spawnflags & WALL_LIGHT_FLAG) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
    if (!(ent->spawnflags & (WALL_TRIGGER_SPAWN | WALL_TOGGLE | WALL_START_ON))) {
        ent->solid = SOLID_BSP;
        g_engine.link_entity(ent);
        return;
    }
    // Any of the three bits makes the wall usable. START_ON alone, 0x4, becomes 0x5 here and 0x7
    // below; without the added toggle bit its first use would hide it for good.
    ent->spawnflags |= WALL_TRIGGER_SPAWN;
    if ((ent->spawnflags & WALL_START_ON) && !(ent->spawnflags & WALL_TOGGLE)) {
        g_engine.debug_print("func_wall START_ON without TOGGLE\n");
        ent->spawnflags |= WALL_TOGGLE;
    }
    ent->use = World_WallUse;
    if (ent->spawnflags & WALL_START_ON) {
        ent->solid = SOLID_BSP;
    } else {
        Hide(ent);
    }
    g_engine.link_entity(ent);
}

// --- func_object ---

void World_ObjectTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* /*surface*/) {
    // With a unit normal, only a plane facing straight up passes; a slope with 0.98 is ignored, as
    // is a touch without a plane.
    if (!plane || plane->normal[2] < 1.0f || !other || other->damage_mode == 0) {
        return;
    }
    Combat_Damage(other, self, self, nullptr, self->s.origin, nullptr, self->dmg, 1, 0, MOD_CRUSHED);
}

// Reached by the think timer or straight from World_ObjectUse. The touch callback is set only now,
// so an object still waiting hurts nobody.
void World_ObjectRelease(Edict* self) {
    self->movetype = MOVETYPE_TOSS;
    self->touch = World_ObjectTouch;
}

void World_ObjectUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    self->solid = SOLID_BSP;
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    // Cleared before the damage below, so a use arriving while that runs finds no callback.
    self->use = nullptr;
    const HeldEntity held = Mover_Hold(self);
    World_ClearBox(self);
    if (!Mover_StillHeld(held)) {
        return;
    }
    g_engine.link_entity(self);
    World_ObjectRelease(self);
}

void Spawn_func_object(Edict* ent) {
    SetModel(ent);
    // Pulls each side in by one unit, so bounds of 0 to 64 become 1 to 63. World_ClearBox later
    // works with this smaller box.
    for (int i = 0; i < 3; ++i) {
        ent->mins[i] += 1.0f;
        ent->maxs[i] -= 1.0f;
    }
    if (ent->dmg == 0) {
        ent->dmg = OBJECT_DEFAULT_DAMAGE;
    }
    // Any bit at all, the animation ones included, selects the hidden object that waits for a use;
    // only zero flags give the timed drop.
    if (ent->spawnflags == 0) {
        ent->solid = SOLID_BSP;
        ent->movetype = MOVETYPE_PUSH;
        ent->think = World_ObjectRelease;
        ent->next_think = level.time + OBJECT_RELEASE_DELAY;
    } else {
        Hide(ent);
        ent->movetype = MOVETYPE_PUSH;
        ent->use = World_ObjectUse;
    }
    if (ent->spawnflags & OBJECT_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (ent->spawnflags & OBJECT_ANIMATED_FAST) {
        ent->s.effects |= EF_ANIM_FAST;
    }
    ent->clip_mask = MASK_CHARACTER_CLIP;
    g_engine.link_entity(ent);
}

// --- markers ---

void Spawn_info_null(Edict* ent) {
    // A name makes it a point target that stays.
    if (!ent->targetname) {
        ED_Free(ent);
    }
}

void Spawn_info_notnull(Edict* ent) {
    // The entity is not linked here, so its absolute box is set by hand to a single point.
    ent->abs_min = ent->s.origin;
    ent->abs_max = ent->s.origin;
}

void World_ViewthingThink(Edict* self) {
    // Frames run 0 to 6 and wrap, as (6 + 1) % 7 is 0. Each think has to set the next one or the
    // animation stops.
    self->s.frame = (self->s.frame + 1) % VIEWTHING_FRAMES;
    self->next_think = level.time + FRAME_TIME;
}

void Spawn_viewthing(Edict* ent) {
    g_engine.debug_print("viewthing spawned\n");
    ent->movetype = MOVETYPE_NONE;
    ent->solid = SOLID_BBOX;
    ent->s.render_flags = ERF_FRAMELERP;
    ent->mins = VIEWTHING_MINS;
    ent->maxs = VIEWTHING_MAXS;
    ent->s.model_index = g_engine.register_model("models/objects/banner/tris.md2");
    g_engine.link_entity(ent);
    ent->think = World_ViewthingThink;
    ent->next_think = level.time + VIEWTHING_FIRST_THINK;
}
