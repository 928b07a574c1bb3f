// Cut-scene cameras: a starter (a trigger brush or a usable point entity)
// runs a chain of camera entities. Each camera holds the players' view for a
// number of 0.1 s ticks, may play a line with its caption and run an episode
// script; the end gives the view back and may run a closing script.
#pragma once

#include <string_view>

#include "game/base/records.h"

void Spawn_misc_cutscene_camera(Edict* ent);
void Spawn_misc_cutscene_trigger(Edict* ent);
void Spawn_misc_use_cutscene(Edict* ent);
void Spawn_misc_cut_scene(Edict* ent);

void Camera_StarterUse(Edict* self, Edict* other, Edict* activator);
void Camera_StarterTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Camera_StarterThink(Edict* self);

// Shot lengths in ticks when a camera's wait is 0: the first shot and later ones.
constexpr int CAMERA_FIRST_SHOT_TICKS = 25;
constexpr int CAMERA_LATER_SHOT_TICKS = 50;
// The ticks a camera holds for its wait: a wait of 0 takes the default, any
// other is rounded to whole ticks and never below 0.
int Camera_ShotTicks(float wait, int default_ticks);

// Registers the names of a space-separated precache list: models ("md2",
// "mdx"), sounds ("wav") and images ("pcx"). A name shorter than 5 or longer
// than 63 characters ends the level with a game error.
void Camera_Precache(std::string_view list);
