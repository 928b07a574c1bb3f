// The props' spawn functions and callbacks (registered in world_lists.h and
// props_lists.h).
#pragma once

#include "game/base/records.h"

// Standing props: one routine for every classname of the table.
void Prop_SpawnStanding(Edict* ent);
// Spawn functions and think callbacks have the same type, one Edict* and no result. The compiler
// therefore cannot tell when one is stored or registered in place of the other.
void Prop_AirconSpin(Edict* self);

// Breakable props.
void Prop_SpawnBreakable(Edict* ent);
void Prop_SpawnTrashcanFall(Edict* ent);
// Takes no entity, unlike the other functions here, so it cannot serve as a spawn function or a
// callback.
void Prop_RegisterMetalPieces();
// The Die callbacks in this header share these seven parameters in this order. Changing one
// signature alone would stop it from fitting where the others fit.
void Prop_ApplianceDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int object);
void Prop_FurnitureDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int object);
void Prop_PottedDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int object);
void Prop_RoofVentDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                      int object);
void Prop_ExtinguisherDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point,
                          int part, int object);
void Prop_BodyDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                  int object);
void Prop_ApplianceBreak(Edict* self);
void Prop_FurnitureBreak(Edict* self);
void Prop_PottedBreak(Edict* self);
void Prop_RoofVentBreak(Edict* self);
void Prop_CrashSoundThink(Edict* self);
void Prop_FanSpin(Edict* self);
void Prop_RoofVentSpin(Edict* self);
void Prop_UnderwaterBodyThink(Edict* self);
// The touch callbacks share this form; plane and surface are pointers, while the Die callbacks
// take their point by reference.
void Prop_TrashcanTip(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Prop_TrashcanFallThink(Edict* self);

// Pushable props and crates.
void Spawn_props_crate(Edict* ent);
void Spawn_props_ammocrate_bust(Edict* ent);
void Spawn_props_trashcanA(Edict* ent);
void Spawn_props_chair_push(Edict* ent);
void Prop_CrateTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Prop_ChairTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Prop_TrashcanPushTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Prop_ScrapeSoundThink(Edict* self);
void Prop_CrateDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object);
void Prop_CrateBurstThink(Edict* self);
void Prop_CrateBreak(Edict* self);
void Prop_AmmoCrateDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int object);
void Prop_AmmoCrateOpenThink(Edict* self);
void Prop_AmmoCrateExplodedThink(Edict* self);

// Collapsing props.
void Prop_SpawnCollapsing(Edict* ent);
void Prop_ShelfFallDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int object);
// The Use callbacks share this form. Those that do not need other and activator leave them unnamed
// in their definitions.
void Prop_CollapseUse(Edict* self, Edict* other, Edict* activator);
void Prop_CollapseThink(Edict* self);
void Spawn_props_wall_fall(Edict* ent);
void Prop_WallFallUse(Edict* self, Edict* other, Edict* activator);
void Prop_WallFallThink(Edict* self);
void Spawn_props2_truck_die(Edict* ent);
void Prop_TruckFallUse(Edict* self, Edict* other, Edict* activator);
void Prop_TruckFallThink(Edict* self);

// Animated figures and moving scenery.
void Prop_SpawnFigure(Edict* ent);
void Prop_CutSceneUse(Edict* self, Edict* other, Edict* activator);
// Finds its row by classname on each tick, so the classname must not change while a figure plays.
void Prop_CutSceneThink(Edict* self);
void Spawn_props3_cash_counter_animate(Edict* ent);
// Can be used again and again; each use plays the count from the beginning.
void Prop_CashCounterUse(Edict* self, Edict* other, Edict* activator);
void Prop_CashCounterThink(Edict* self);
// Serves both bums; the classname decides which frames and which first think are used.
void Spawn_cast_bum(Edict* ent);
// Hands over to Prop_BumGestureThink and gets control back from it. The two only swap the think
// pointer and share s.frame as their position.
void Prop_BumIdleThink(Edict* self);
void Prop_BumGestureThink(Edict* self);
void Spawn_props_motorcycle_runaway(Edict* ent);
// Reschedules itself without end, so the entity keeps thinking until something else removes it.
void Prop_RunawayThink(Edict* self);
// Installed by Prop_MakeRideAwayBike, which code calls with a place, and not by a spawn function
// of this list.
void Prop_RideAwayThink(Edict* self);
void Spawn_props2_pinball_machine(Edict* ent);
void Prop_PinballUse(Edict* self, Edict* other, Edict* activator);
// Expects the companion in handle, but also runs without one.
void Prop_PinballThink(Edict* self);
void Spawn_props2_boat_animate(Edict* ent);
void Prop_BoatAnimateThink(Edict* self);
void Spawn_props2_lighthouse_beam(Edict* ent);
// Depends on the handle and reactdelay that the spawn function fills in; s.angles holds the
// current direction between ticks.
void Prop_LighthouseBeamThink(Edict* self);
void Spawn_props_blimp(Edict* ent);
// Replaces itself in self->use, so code that compares the use pointer sees Mover_TrainUse after
// the first trigger.
void Prop_BlimpUse(Edict* self, Edict* other, Edict* activator);

// Rats and fish.
void Spawn_props_rat(Edict* ent);
void Spawn_props2_fish(Edict* ent);
void Spawn_props_rat_trigger(Edict* ent);
void Spawn_props2_fish_trigger(Edict* ent);
void Spawn_props_critter_spawner(Edict* ent);
void Spawn_props_critter_spawner_node(Edict* ent);
void Prop_RatThink(Edict* self);
void Prop_FishThink(Edict* self);
// 1 when the critter bit a player in front of it.
int Prop_CritterBiteCheck(Edict* self);
void Prop_CritterTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Prop_RatDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                 int object);
void Prop_FishDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                  int object);
void Prop_CritterTriggerUse(Edict* self, Edict* other, Edict* activator);
void Prop_CritterSpawnerCount(Edict* self);
void Prop_RatSpawnerThink(Edict* self);
void Prop_FishSpawnerThink(Edict* self);

// Weather clouds, fire, smoke and steam.
void Prop_SpawnCloud(Edict* ent);
// Prop_SendCloudsTo recognises clouds by comparing think with this function and Prop_SnowThink. A
// further cloud think would have to be added to that test.
void Prop_RainThink(Edict* self);
void Prop_SnowThink(Edict* self);
// Serves the classnames of the EMITTERS table, both fires and smoke, and frees an entity whose
// name is not in it.
void Prop_SpawnFlame(Edict* ent);
// Sends ten messages a second for each fire, against two for a smoke column, so many fires in view
// add up.
void Prop_FireThink(Edict* self);
void Prop_SmokeThink(Edict* self);
// Makes no deathmatch check, so the jet runs in that mode too, as do the flames and smoke columns.
void Spawn_props_steam_machine(Edict* ent);
// Reads its numbers as the spawn function left them. Only alphalevel goes through a range check
// again at each send, so code that changes the others later must keep them in range itself.
void Prop_SteamThink(Edict* self);

// Display actors, ambient and effect entities.
void Prop_SpawnDisplayActor(Edict* ent);
void Prop_DisplayActorThink(Edict* self);
void Spawn_misc_amb4(Edict* ent);
void Prop_Amb4Think(Edict* self);
void Spawn_misc_smoke(Edict* ent);
void Spawn_misc_car(Edict* ent);
void Prop_CarSpinThink(Edict* self);
void Spawn_refl(Edict* ent);
void Spawn_cast_punk_window(Edict* ent);
void Prop_PunkWindowUse(Edict* self, Edict* other, Edict* activator);
void Prop_PunkWindowThink(Edict* self);
void Prop_PunkWindowDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                        int object);
void Prop_PunkWindowDeathThink(Edict* self);
void Spawn_elps(Edict* ent);
void Prop_ElpsThink(Edict* self);
void Spawn_misc_alarm(Edict* ent);
void Prop_AlarmUse(Edict* self, Edict* other, Edict* activator);
void Prop_AlarmThink(Edict* self);
void Spawn_sfx_beacon(Edict* ent);
void Prop_BeaconThink(Edict* self);
