// The punk: its record for the gun carriers' shared code, its spawn and its
// named routines.
#include "game/characters/cast_punk.h"

#include "game/services/character_services.h"
#include "game/services/memory_services.h"

namespace {

// Binds the punk's moves, callbacks and numbers into one GunCarrier record, which Spawn_cast_punk
// and the routine macro both hand to the shared code. Moves appear as PUNK_MOVE indices into
// CAST_PUNK_MOVES.
constexpr int GESTURES[7] = {PUNK_GESTURE_1, PUNK_GESTURE_2, PUNK_GESTURE_3, PUNK_GESTURE_4,
                             PUNK_GESTURE_5, PUNK_GESTURE_6, PUNK_GESTURE_7};
// Both lists must stay as long as gesture_slots and shotgun_gesture_slots in the record below.
constexpr int SHOTGUN_GESTURES[7] = {PUNK_SHOTGUN_GESTURE_1, PUNK_SHOTGUN_GESTURE_2, PUNK_SHOTGUN_GESTURE_3,
                                     PUNK_SHOTGUN_GESTURE_4, PUNK_SHOTGUN_GESTURE_5, PUNK_SHOTGUN_GESTURE_6,
                                     PUNK_SHOTGUN_GESTURE_7};

constexpr CastCallbacks CALLBACKS = GUN_CARRIER_CALLBACKS_OF(Punk);

}  // namespace

// stand_fire_last and walk_fire_last repeat the last frames of stand_fire (31 to 35) and walk_fire
// (579 to 588) in the move table's plan, so change them together. PUNK_DEATH_3 is both the head
// death and one of the four ordinary deaths, with the same delays.
const GunCarrier PUNK_CARRIER = {
    .cast_type = CastType::Punk,
    .slot = 0,
    .callbacks = &CALLBACKS,
    .moves = CAST_PUNK_MOVES.data(),
    .move_count = PUNK_MOVE_COUNT,
    .gender = 1,
    .stand_fire_last = 35,
    .walk_fire_last = 588,
    .special_name = 0,
    .draw_name = 80,
    .hmg_shot = GUN_HMG_SILENT,
    .flame_model_own = true,
    .named = {52, 67, 85, 0},
    .hmg_named = 52,
    .gestures = GESTURES,
    .gesture_slots = 7,
    .shotgun_gestures = SHOTGUN_GESTURES,
    .shotgun_gesture_slots = 7,
    .shotgun_stand = PUNK_SHOTGUN_GESTURE_1,
    .rside_step = PUNK_RSIDE_STEP,
    .weapon_check = PUNK_GESTURE_7,
    .head_death = {PUNK_DEATH_3, 0.9f, 2.0f},
    .crouched_death = {{PUNK_DEATH_CROUCHED, 0.6f, 0.9f}, {PUNK_DEATH_CROUCHED, 0.6f, 0.9f}},
    .deaths = {{{PUNK_DEATH_1, 0.6f, 0.9f},
                {PUNK_DEATH_2, 0.5f, 0.9f},
                {PUNK_DEATH_3, 0.9f, 2.0f},
                {PUNK_DEATH_4, 0.6f, 0.8f}}},
};

void Spawn_cast_punk(Edict* ent) {
    Guns_Spawn(ent, PUNK_CARRIER);
}

GUN_CARRIER_DEFINE(Punk, PUNK_CARRIER, 1)
