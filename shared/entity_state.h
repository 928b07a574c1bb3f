// The networked state of one entity. The game library keeps one at the start
// of every entity record, the server copies them into its frames and the
// client keeps frames of them. Fields and their order are fixed; the memory
// layout is the natural 64-bit one and the wire form is written field by
// field (delta.h), never as a record image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shared/player_state.h"
#include "shared/render_flags.h"
#include "shared/shared.h"
#include "shared/stat_slots.h"

constexpr int MAX_EDICTS = 2048;       // entity numbers are 1 .. MAX_EDICTS - 1
constexpr int MAX_MODEL_PARTS = 8;     // parts of a segmented model
constexpr int MAX_PART_SKINS = 8;      // per-object skins of one part
constexpr int MAX_ENTITY_LIGHTS = 3;   // nearest light sources per entity

// Model index meaning "segmented model, drawn from its parts".
constexpr int SEGMENTED_MODEL_INDEX = 255;

// One part of a segmented model. Model index, flag byte and skin bytes travel;
// the rest is game-side data that stays on the server. The record has no
// hidden padding, so whole-record byte comparisons are well defined.
struct ModelPart {
    int32_t model_index;
    uint8_t flags;                     // hidden-object bits, holstered weapon, ...
    uint8_t skins[MAX_PART_SKINS];     // per-object skin numbers
    uint8_t spare[3];
    int32_t object_bounds[8];          // 1-based object-bounds numbers, 0 = none
    char* bounds_file;                 // level-tagged copy of the model file name
    int32_t base_skin;                 // the undamaged skin
    int32_t spare2;
};

// The light sources chosen for a lit entity. Only the source numbers and the
// count travel; the receiver fills the rest from its light-source table.
struct EntityLightBlock {
    int32_t source[MAX_ENTITY_LIGHTS];       // light-source indices
    Vector3 direction[MAX_ENTITY_LIGHTS];    // from the entity toward each source
    Vector3 colour[MAX_ENTITY_LIGHTS];
    float strength[MAX_ENTITY_LIGHTS];       // the source's intensity
    uint8_t style[MAX_ENTITY_LIGHTS];
    uint8_t spare;
    int32_t count;                           // lights in use, 0 .. 3
    Vector3 origin[MAX_ENTITY_LIGHTS];       // the sources' positions
};

struct EntityState {
    int32_t number;          // 1 .. MAX_EDICTS - 1
    Vector3 origin;
    Vector3 angles;          // pitch, yaw, roll in degrees
    Vector3 old_origin;      // previous position (interpolation, beam end)
    int32_t model_index;     // SEGMENTED_MODEL_INDEX: drawn from its parts
    int32_t frame;
    int32_t skin;            // range tests treat it as unsigned
    int32_t effects;
    int32_t render_flags;    // RF_BEAM makes the old origin travel every time
    int32_t solid;           // packed bounding box set by the server's world link
    int32_t sound;           // looping sound index
    int32_t event;           // one-frame event, cleared by the server each frame
    int32_t light_flags;     // second flag word for the renderer
    int32_t part_count;      // ModelPart records in use
    ModelPart parts[MAX_MODEL_PARTS];
    EntityLightBlock lights;
    float scale;             // model scale minus 1 (0 = normal size), -1 .. 1
};

// The first 26 words of the light block: its word 25 is the count.
static_assert(sizeof(EntityLightBlock) == 140);
static_assert(offsetof(EntityLightBlock, count) == 25 * 4);
static_assert(std::has_unique_object_representations_v<ModelPart>);
static_assert(offsetof(ModelPart, object_bounds) == 16);
static_assert(std::is_trivially_copyable_v<EntityState>);
static_assert(std::is_standard_layout_v<EntityState>);

// ---------------------------------------------------------------------------
// What one player sees each frame: the game fills it at the start of its
// client record, the server sends it as a delta against the last frame the
// player acknowledged, the client predicts from its movement part. Fields and
// their order are fixed; the memory layout is the natural 64-bit one and the
// wire form is written field by field, never as a record image.
constexpr int MAX_STATS = 32;          // status values for the HUD

struct PlayerState {
    PlayerMoveState move;              // movement state, predicted by the client
    Vector3 view_angles;               // degrees
    Vector3 view_offset;               // eye position relative to the origin
    Vector3 kick_angles;               // view kick
    Vector3 weapon_angles;             // view weapon angles
    Vector3 weapon_offset;             // view weapon offset
    int32_t weapon_model;              // model index of the view weapon
    int32_t weapon_frame;              // its animation frame
    float blend[4];                    // screen blend colour and alpha, 0..1
    float fov;                         // field of view, degrees
    int32_t render_flags;              // render flags of the view
    int16_t stats[MAX_STATS];          // status values for the HUD
    int32_t unsent;                    // not part of the delta
    ModelPart weapon_parts[MAX_MODEL_PARTS];   // the view weapon's model parts
    int32_t unsent2;                   // not part of the delta
};

static_assert(std::is_trivially_copyable_v<PlayerState>);
static_assert(std::is_standard_layout_v<PlayerState>);
