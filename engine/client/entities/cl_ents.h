// Entities into the render frame: the interpolation fraction, the frame's
// entities as render entities (model parts, player bodies and carried weapons,
// shells, effect trails and lights), the drive lean of the local player's
// model, the view origin and angles (first person, driving, chase camera) and
// the view weapon.
#pragma once

#include <cstdint>

#include "shared/ref_api.h"
#include "shared/entity_state.h"
#include "shared/render_flags.h"
#include "shared/shared.h"

struct ClientFrame;

// A player's renderer handles (filled by the player-model code): head, legs,
// body and up to four extra models with their skins, and the carried-weapon
// models by weapon index.
constexpr int CLIENT_MODEL_PARTS = 7;
constexpr int CLIENT_WEAPON_MODELS = 16;
struct ClientModelSet {
    RefModel* model[CLIENT_MODEL_PARTS];
    RefImage* skin[CLIENT_MODEL_PARTS];
    RefModel* weapon_model[CLIENT_WEAPON_MODELS];
};

// Values owned by this step.
struct EntityViewState {
    float lerp_fraction;             // 0..1 between the previous and the current frame
    // The local player's record and state, noted for the view step while its
    // flame stream runs.
    bool flame_note;
    RefEntity flame_entity;
    EntityState flame_state;
    EntityLightBlock local_light_refs;   // handed to the view weapon
    // Drive lean (pitch, yaw, roll).
    Vector3 lean_target, lean_current, lean_rate;
    int lean_timer = -999;           // ms
    float lean_last_yaw;             // the view yaw of the previous frame
    Vector3 model_angles;            // the local player's model angles after the lean
    // Chase camera.
    Vector3 camera_dir;
    int camera_time = -1;            // ms; -1 = none
    // Alpha codes remembered per entity (light flag 0x1000).
    float alpha[MAX_EDICTS];
};
extern EntityViewState cl_ent_view;

// The add step: called by the view while the connection is active.
void CL_AddEntities();
void CL_AddFrameEntities(const ClientFrame& frame);
void CL_ComputeViewOrigin();
// Fills the view part of the patch record (client start-up).
void CL_InstallViewServices();
void CL_AddViewWeapon(const PlayerState& ps, const PlayerState& ops);
// Drops the models of the driver's view of the last level's registration
// (they load again when the player first drives).
void CL_ForgetDriveModels();
// Drive lean of the local player's model angles (movement types 2 to 4).
void CL_ApplyDriveLean(RefEntity& ent, int move_type);
// Model handle of a model index, registering it (and its skins) on first use;
// nullptr for none or an index outside 1..255.
RefModel* CL_ResolveModel(int model_index);
// Where the sound system places an entity's sounds: the current state's
// origin. Numbers outside 0..2047 raise "CL_GetEntitySoundOrigin: bad ent".
void CL_GetEntitySoundOrigin(int number, Vector3& origin);

// What the entities ask of the rooms above them, set by the main frame's
// file: the loading plaque taken down when the first frame shows a
// prepared level.
struct EntityUpcalls {
    void (*hide_loading_plaque)();
};
extern EntityUpcalls ent_upcalls;
