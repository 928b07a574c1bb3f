// Point entities that act when used: temporary effects, speakers, secrets
// and goals, explosions, the level exit with its follower carry-over,
// splashes, spawners, blasters, cross-level bits, light-style ramps and
// earthquakes.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/records.h"

// Declares two sets of functions for each kind of target: a spawn function that takes the entity
// alone, and the callbacks it acts through later. Use callbacks receive the entity, the one that
// used it and the activator, while think callbacks receive just the entity. Explosions, light
// ramps and earthquakes have both kinds, and the cross-level target has a think but no use. The
// table at the end pairs the callbacks with their names.
void Spawn_target_temp_entity(Edict* ent);
void Spawn_target_speaker(Edict* ent);
void Spawn_target_secret(Edict* ent);
void Spawn_target_goal(Edict* ent);
void Spawn_target_explosion(Edict* ent);
void Spawn_target_changelevel(Edict* ent);
void Spawn_target_splash(Edict* ent);
void Spawn_target_spawner(Edict* ent);
void Spawn_target_blaster(Edict* ent);
void Spawn_target_crosslevel_trigger(Edict* ent);
void Spawn_target_crosslevel_target(Edict* ent);
void Spawn_target_lightramp(Edict* ent);
void Spawn_target_earthquake(Edict* ent);

// The one-position temporary-entity kinds a target may send; any other kind
// would make every client drop the game.
bool Target_TempEntityKindAllowed(int kind);

void Target_TempEntityUse(Edict* self, Edict* other, Edict* activator);
void Target_SpeakerUse(Edict* self, Edict* other, Edict* activator);
void Target_SecretUse(Edict* self, Edict* other, Edict* activator);
void Target_GoalUse(Edict* self, Edict* other, Edict* activator);
void Target_ExplosionUse(Edict* self, Edict* other, Edict* activator);
void Target_ExplosionThink(Edict* self);
void Target_SoundCarrierThink(Edict* self);
void Target_ChangeLevelUse(Edict* self, Edict* other, Edict* activator);
void Target_SplashUse(Edict* self, Edict* other, Edict* activator);
void Target_SpawnerUse(Edict* self, Edict* other, Edict* activator);
void Target_BlasterUse(Edict* self, Edict* other, Edict* activator);
void Target_CrossLevelTriggerUse(Edict* self, Edict* other, Edict* activator);
void Target_CrossLevelTargetThink(Edict* self);
void Target_LightRampUse(Edict* self, Edict* other, Edict* activator);
void Target_LightRampThink(Edict* self);
void Target_EarthquakeUse(Edict* self, Edict* other, Edict* activator);
void Target_EarthquakeThink(Edict* self);

// Each callback declared above has one entry whose string repeats the function's name exactly, so
// a rename must change both. The size is written out: 12 use and 5 think callbacks make 17. A new
// callback needs its entry and a larger count; one entry too many fails to compile, but a count
// set too high compiles and leaves value-initialized entries at the end. The spawn functions and
// the kind check don't belong here.
inline constexpr std::array<CallbackEntry, 17> TARGET_CALLBACKS = {{
    {"Target_TempEntityUse", Target_TempEntityUse},
    {"Target_SpeakerUse", Target_SpeakerUse},
    {"Target_SecretUse", Target_SecretUse},
    {"Target_GoalUse", Target_GoalUse},
    {"Target_ExplosionUse", Target_ExplosionUse},
    {"Target_ExplosionThink", Target_ExplosionThink},
    {"Target_SoundCarrierThink", Target_SoundCarrierThink},
    {"Target_ChangeLevelUse", Target_ChangeLevelUse},
    {"Target_SplashUse", Target_SplashUse},
    {"Target_SpawnerUse", Target_SpawnerUse},
    {"Target_BlasterUse", Target_BlasterUse},
    {"Target_CrossLevelTriggerUse", Target_CrossLevelTriggerUse},
    {"Target_CrossLevelTargetThink", Target_CrossLevelTargetThink},
    {"Target_LightRampUse", Target_LightRampUse},
    {"Target_LightRampThink", Target_LightRampThink},
    {"Target_EarthquakeUse", Target_EarthquakeUse},
    {"Target_EarthquakeThink", Target_EarthquakeThink},
}};
