// Patch record: the view area (field of view, pitch clamp, position snap,
// the entity preparation before the add step, entity smoothing, scene
// entities, beam colours and flame streams). The engine fills the services
// and the state pointers; the library fills the hooks. A null hook leaves
// the engine's own behaviour, and the scene-entity limit stays the engine's
// 128 until the library raises it.
#pragma once

#include <cstdint>

#include "shared/collision_records.h"
#include "shared/entity_state.h"
#include "shared/ref_api.h"
#include "shared/shared.h"

struct ClientFrame;
struct ClientEntity;

constexpr int PATCH_VIEW_ENTITY_CAPACITY = 256;   // scene entities at most
constexpr int PATCH_VIEW_ENGINE_ENTITIES = 128;   // the engine's own limit
constexpr int PATCH_LERP_RECORDS = 2048;          // one per entity number

// One entity's smoothing record: six 32-bit words.
struct EntityLerpRecord {
    int32_t change_time;   // client ms of the last animation frame change (0: none)
    int32_t frame;         // the frame being blended to
    int32_t old_frame;     // the frame being blended from
    int32_t step_time;     // server ms of the last stair step (0: none)
    float step_offset;     // height of that step, units
    int32_t flame_time;    // client ms of the last flame update of this entity
};
static_assert(sizeof(EntityLerpRecord) == 24, "six words");

// Engine functions and state the view features reach.
struct PatchViewServices {
    // The two halves of the add step the preparation calls itself.
    void (*compute_view_origin)();
    void (*add_frame_entities)(const ClientFrame* frame);
    // The world alone (head node 0); null mins/maxs trace a point.
    TraceResult (*trace_world)(const Vector3* start, const Vector3* end, const Vector3* mins, const Vector3* maxs,
                               int mask);
    // Clips a trace against the frame's solid entities (the client's own skipped).
    void (*clip_to_entities)(const Vector3* start, const Vector3* mins, const Vector3* maxs, const Vector3* end,
                             TraceResult* tr);
    // The entity number a clipped trace hit; -1 for the world or none.
    int (*trace_entity)(const TraceResult* tr);
    // Contents at a point (world and brush entities).
    int (*point_contents)(const Vector3* point);
    // The engine's flame stream of one entity (local 1: the view's own).
    void (*add_flame_stream)(RefEntity* ent, const EntityState* state, int local);
    // The engine's burning flames of one entity at a point.
    void (*add_burning_flames)(RefEntity* ent, const EntityState* state, const Vector3* position);
    // Drops the flame nodes of one entity's stream.
    void (*free_flame_stream)(int number);
    // A dynamic light of this frame's scene.
    void (*add_light)(const Vector3* origin, float radius, float red, float green, float blue);
    // The client's entities (MAX_EDICTS) and the view definition.
    ClientEntity* entities;
    RefDefinition* view;
    // The view step's interpolation fraction, 0..1.
    const float* lerp_fraction;
    // The flag and state the view's own flame stream is drawn from.
    bool* flame_note;
    RefEntity* flame_entity;
    EntityState* flame_state;
};

struct PatchViewHooks {
    // View_RenderFrame's vertical field of view; may change *fov_x.
    float (*adjust_fov)(float* fov_x, float width, float height);
    // The pitch clamp of the view angles (not for the driven movement types).
    void (*clamp_pitch)(float* view_pitch, float delta_pitch);
    // Pm_QuantizePosition's conversion: the stored 1/8-unit origin and the
    // direction (-1, 0, +1) per axis in which nearby spots are tried.
    void (*snap_position)(const float* origin, int* stored, int* direction);
    // In place of the add step's calls of the view origin and the frame's
    // entities (it makes them itself).
    void (*prepare_entities)(const ClientFrame* frame);
    // An entity entered the frame from its baseline.
    void (*entity_entered)(int number);
    // One entity of the add pass, after the engine built its origin, frames
    // and back lerp: may change them.
    void (*entity_smooth)(RefEntity* ent, const EntityState* state);
    // The view origin's values: offset per axis, kick angles, field of view
    // (the engine's lerped values in, the drawn ones out).
    void (*view_values)(Vector3* view_offset, Vector3* kick, float* fov);
    // Before a scene entity is stored: 0 drops it.
    int (*scene_entity)(RefEntity* ent);
    // In place of the engine's flame stream calls of one entity.
    void (*flame_stream)(RefEntity* ent, const EntityState* state, int local);
    // In place of the engine's burning-flames call of one entity.
    void (*burning_flames)(RefEntity* ent, const EntityState* state, const Vector3* position);
    // A carried money icon is built from the entity being added: stage 0
    // before its model is registered, 1 after the icon was added.
    void (*money_icon)(RefEntity* ent, int stage);
    // The height above the shooter's origin at which another entity's
    // stream starts (the engine's: 30.5).
    float (*flame_height)(const EntityState* state);
    // A stream node's first bounce, for a stream that starts at `start`:
    // the factor of the node's speed (engine 0.5); `size` takes the factor
    // of its end width and height (engine 1).
    float (*flame_water_scale)(const Vector3* start, float* size);
    // A muzzle flash of kind 3 (entity number, kind).
    void (*muzzle_flash3)(int entity, int kind);
    // A beam of the temporary entities (start, end, direction).
    void (*beam)(const Vector3* start, const Vector3* end, const Vector3* direction);
    // A player's muzzle-flash light: its place and colour (the engine's in).
    void (*flash_light)(int entity, Vector3* origin, Vector3* colour);
    // One puff of the smoke trail: its origin and the renderer call's
    // numbers after the direction and the zero (eight floats).
    void (*puff)(const Vector3* origin, float* numbers);
    // The end of the dynamic-light pass.
    void (*lights_done)();
    // The temporary entities were cleared (a level, a rewind).
    void (*reset_temp_entities)();
    // The view weapon after the engine set its frames and back lerp (not
    // while a test frame is forced): may change them.
    void (*view_weapon)(RefEntity* gun, const PlayerState* ps);
    // The view is about to take the chase camera's path (the latest frame's
    // player state).
    void (*chase_view)(const PlayerState* ps);
    // After an entity delta was read into *to (from *from).
    void (*entity_delta)(const EntityState* from, EntityState* to, int number);
    // Whether a muzzle flash's light counts as local (full radius); the
    // engine's answer (a server of its own runs) in.
    int (*flash_local)(int server_running);
    // The flame stream's reach trace (in place of the engine's): start and
    // end of the engine's trace, its box, the shooter's state, local 1 for
    // the view's own stream.
    void (*flame_reach)(TraceResult* tr, const Vector3* start, const Vector3* end, const Vector3* mins,
                        const Vector3* maxs, const EntityState* state, int local);
    // Flags added to the muzzle flare's particle flags (engine: 0x10 for the
    // view's own stream).
    int (*flame_flare_flags)(int local);
    // Whether the stream's surface mark (and its hiss) starts again now:
    // last start (ms, -1 none), client time, the shooter's state.
    int (*flame_mark_due)(int last, int now, const EntityState* state);
};

struct PatchViewSlots {
    PatchViewServices services;
    PatchViewHooks hooks;
    int32_t max_entities;      // scene entities: 128, or 256 with the library
    int32_t clip_mask;         // the client clip's content mask; 0: the engine's own
    int32_t flash_delay_ms;    // a muzzle flash's light lasts this long past the client time
};

// clang-format off
#define PATCH_VIEW_SLOTS(X)                                                                    \
    X(VIEW_ADJUST_FOV, HOOK, view.hooks.adjust_fov, 0, 0)                                     \
    X(VIEW_CLAMP_PITCH, HOOK, view.hooks.clamp_pitch, 0, 0)                                   \
    X(VIEW_SNAP_POSITION, HOOK, view.hooks.snap_position, 0, 0)                               \
    X(VIEW_PREPARE_ENTITIES, HOOK, view.hooks.prepare_entities, 0, 0)                         \
    X(VIEW_ENTITY_ENTERED, HOOK, view.hooks.entity_entered, 0, 0)                             \
    X(VIEW_ENTITY_SMOOTH, HOOK, view.hooks.entity_smooth, 0, 0)                               \
    X(VIEW_VIEW_VALUES, HOOK, view.hooks.view_values, 0, 0)                                   \
    X(VIEW_SCENE_ENTITY, HOOK, view.hooks.scene_entity, 0, 0)                                 \
    X(VIEW_FLAME_STREAM, HOOK, view.hooks.flame_stream, 0, 0)                                 \
    X(VIEW_FLAME_HEIGHT, HOOK, view.hooks.flame_height, 0, 0)                                 \
    X(VIEW_BURNING_FLAMES, HOOK, view.hooks.burning_flames, 0, 0)                             \
    X(VIEW_MONEY_ICON, HOOK, view.hooks.money_icon, 0, 0)                                     \
    X(VIEW_FLAME_WATER_SCALE, HOOK, view.hooks.flame_water_scale, 0, 0)                       \
    X(VIEW_MUZZLE_FLASH3, HOOK, view.hooks.muzzle_flash3, 0, 0)                               \
    X(VIEW_BEAM, HOOK, view.hooks.beam, 0, 0)                                                 \
    X(VIEW_FLASH_LIGHT, HOOK, view.hooks.flash_light, 0, 0)                                   \
    X(VIEW_PUFF, HOOK, view.hooks.puff, 0, 0)                                                 \
    X(VIEW_LIGHTS_DONE, HOOK, view.hooks.lights_done, 0, 0)                                   \
    X(VIEW_RESET_TEMP_ENTITIES, HOOK, view.hooks.reset_temp_entities, 0, 0)                   \
    X(VIEW_WEAPON, HOOK, view.hooks.view_weapon, 0, 0)                                       \
    X(VIEW_CHASE_VIEW, HOOK, view.hooks.chase_view, 0, 0)                                     \
    X(VIEW_ENTITY_DELTA, HOOK, view.hooks.entity_delta, 0, 0)                                 \
    X(VIEW_FLASH_LOCAL, HOOK, view.hooks.flash_local, 0, 0)                                   \
    X(VIEW_FLAME_REACH, HOOK, view.hooks.flame_reach, 0, 0)                                   \
    X(VIEW_FLAME_FLARE_FLAGS, HOOK, view.hooks.flame_flare_flags, 0, 0)                       \
    X(VIEW_FLAME_MARK_DUE, HOOK, view.hooks.flame_mark_due, 0, 0)                             \
    X(VIEW_FLASH_DELAY_MS, LIMIT, view.flash_delay_ms, 0, 100)                                \
    X(VIEW_MAX_ENTITIES, LIMIT, view.max_entities, PATCH_VIEW_ENGINE_ENTITIES, PATCH_VIEW_ENTITY_CAPACITY)
// clang-format on
