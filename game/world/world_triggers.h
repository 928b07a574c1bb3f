// Trigger volumes and relays: they notice a touch, a use or a count and fire
// their targets (multiple, once, counter, relay, key, always), or act on what
// touches them (push, the hurt family, gravity, character jumps, door unlock,
// the motorcycle hook).
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/records.h"

// Declares the map-spawn functions for the triggers, the callbacks that run them, and a table
// pairing each callback with its name as text. The callbacks come in three shapes: a touch gets
// the other entity, a plane and a surface; a use gets the other entity and an activator; a think
// gets only the entity itself. The table covers the callbacks alone, so the spawn functions have
// no row in it. A callback added here needs a declaration and a table row, and the table's count
// has to rise with it.
void Spawn_trigger_multiple(Edict* ent);
void Spawn_trigger_once(Edict* ent);
void Spawn_trigger_relay(Edict* ent);
void Spawn_trigger_key(Edict* ent);
void Spawn_trigger_counter(Edict* ent);
void Spawn_trigger_always(Edict* ent);
void Spawn_trigger_push(Edict* ent);
void Spawn_trigger_hurt(Edict* ent);
void Spawn_trigger_hurt_fire(Edict* ent);
void Spawn_trigger_hurt_electric(Edict* ent);
void Spawn_trigger_gravity(Edict* ent);
void Spawn_trigger_monsterjump(Edict* ent);
void Spawn_trigger_unlock(Edict* ent);
void Spawn_trigger_motorcycle(Edict* ent);

// The parameter list has to match the entity's touch field exactly, since the function's address
// is what gets stored; the use and think callbacks below are bound to their own fields in the same
// way.
void Trigger_MultipleTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_HolsteredTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_MultipleUse(Edict* self, Edict* other, Edict* activator);
void Trigger_Enable(Edict* self, Edict* other, Edict* activator);
void Trigger_RearmThink(Edict* self);
void Trigger_FreeThink(Edict* self);
void Trigger_RelayUse(Edict* self, Edict* other, Edict* activator);
void Trigger_KeyUse(Edict* self, Edict* other, Edict* activator);
void Trigger_CounterUse(Edict* self, Edict* other, Edict* activator);
void Trigger_PushTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_HurtTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_HurtFireTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_HurtElectricTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_HurtToggle(Edict* self, Edict* other, Edict* activator);
void Trigger_GravityTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_MonsterJumpTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_UnlockTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Trigger_UnlockUse(Edict* self, Edict* other, Edict* activator);
void Trigger_UnlockSoundThink(Edict* self);
void Trigger_UnlockCheckThink(Edict* self);
void Trigger_MotorcycleTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// The count is written out rather than deduced, so it changes together with the rows: a 22nd row
// does not compile while it says 21. The name strings are separate from the identifiers, so
// renaming a function leaves its old text in place until that is edited too. Being inline and
// constexpr, the table is built at compile time and is one object across all the sources that
// include it.
inline constexpr std::array<CallbackEntry, 21> TRIGGER_CALLBACKS = {{
    {"Trigger_MultipleTouch", Trigger_MultipleTouch},
    {"Trigger_HolsteredTouch", Trigger_HolsteredTouch},
    {"Trigger_MultipleUse", Trigger_MultipleUse},
    {"Trigger_Enable", Trigger_Enable},
    {"Trigger_RearmThink", Trigger_RearmThink},
    {"Trigger_FreeThink", Trigger_FreeThink},
    {"Trigger_RelayUse", Trigger_RelayUse},
    {"Trigger_KeyUse", Trigger_KeyUse},
    {"Trigger_CounterUse", Trigger_CounterUse},
    {"Trigger_PushTouch", Trigger_PushTouch},
    {"Trigger_HurtTouch", Trigger_HurtTouch},
    {"Trigger_HurtFireTouch", Trigger_HurtFireTouch},
    {"Trigger_HurtElectricTouch", Trigger_HurtElectricTouch},
    {"Trigger_HurtToggle", Trigger_HurtToggle},
    {"Trigger_GravityTouch", Trigger_GravityTouch},
    {"Trigger_MonsterJumpTouch", Trigger_MonsterJumpTouch},
    {"Trigger_UnlockTouch", Trigger_UnlockTouch},
    {"Trigger_UnlockUse", Trigger_UnlockUse},
    {"Trigger_UnlockSoundThink", Trigger_UnlockSoundThink},
    {"Trigger_UnlockCheckThink", Trigger_UnlockCheckThink},
    {"Trigger_MotorcycleTouch", Trigger_MotorcycleTouch},
}};
