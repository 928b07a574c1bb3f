// The shorty: its record for the gun carriers' shared code, its spawn and
// its named routines.
#include "game/characters/cast_shorty.h"

#include "game/services/character_services.h"
#include "game/services/memory_services.h"

namespace {

// Describes the shorty to the shared gun carrier code through one constant record, which the spawn
// function and the generated routines both use. The record points at the move table and refers to
// moves by their enum numbers, so table and enum must keep the same order.
constexpr int GESTURES[7] = {SHORTY_GESTURE_1, SHORTY_GESTURE_2, SHORTY_GESTURE_3, SHORTY_GESTURE_4,
                             SHORTY_GESTURE_5, SHORTY_GESTURE_6, SHORTY_GESTURE_7};

constexpr CastCallbacks CALLBACKS = GUN_CARRIER_CALLBACKS_OF(Shorty);

}  // namespace

// Designated initialisers must stay in the order of the struct's members. stand_fire_last and
// walk_fire_last repeat the ends of stand_fire (28) and walk_fire (606) in the frame plan, so
// change them together.
const GunCarrier SHORTY_CARRIER = {
    .cast_type = CastType::Shorty,
    .slot = 1,
    .callbacks = &CALLBACKS,
    .moves = CAST_SHORTY_MOVES.data(),
    .move_count = SHORTY_MOVE_COUNT,
    .gender = 1,
    .stand_fire_last = 28,
    .walk_fire_last = 606,
    .special_name = 86,
    .draw_name = 0,
    .hmg_shot = GUN_HMG_NONE,
    .flame_model_own = false,
    .named = {86, 0, 0, 0},
    .hmg_named = 0,
    .gestures = GESTURES,
    .gesture_slots = 7,
    .shotgun_gestures = GESTURES,
    .shotgun_gesture_slots = 7,
    .shotgun_stand = GM_STAND,
    .rside_step = SHORTY_RSIDE_STEP,
    .weapon_check = -1,
    .head_death = {SHORTY_DEATH_3, 0.8f, 0.0f},
    .crouched_death = {{SHORTY_DEATH_CROUCHED_1, 0.5f, 0.7f}, {SHORTY_DEATH_CROUCHED_2, 1.0f, 1.4f}},
    .deaths = {{{SHORTY_DEATH_1, 0.6f, 1.5f},
                {SHORTY_DEATH_2, 0.6f, 1.0f},
                {SHORTY_DEATH_3, 0.8f, 0.0f},
                {SHORTY_DEATH_4, 0.7f, 1.6f}}},
};

void Spawn_cast_shorty(Edict* ent) {
    Guns_Spawn(ent, SHORTY_CARRIER);
}

// Pairs with GUN_CARRIER_DECLARE in the header; the move table names two of these routines,
// Cast_Shorty_TalkThink and Cast_Shorty_StandEnd.
GUN_CARRIER_DEFINE(Shorty, SHORTY_CARRIER, 1)
