// The whore: her record for the gun carriers' shared code, her spawn and
// her named routines.
#include "game/characters/cast_whore.h"

#include "game/services/character_services.h"
#include "game/services/memory_services.h"

namespace {

// Uniform draws over 6 and 10 slots; the last gestures own two slots each.
constexpr int GESTURES[6] = {WHORE_GESTURE_1, WHORE_GESTURE_2, WHORE_GESTURE_3,
                             WHORE_GESTURE_4, WHORE_GESTURE_5, WHORE_GESTURE_5};
// With ten equal slots, gestures 1 to 4 come up one time in ten each and gestures 5 to 7 two times
// in ten each.
constexpr int SHOTGUN_GESTURES[10] = {WHORE_SHOTGUN_GESTURE_1, WHORE_SHOTGUN_GESTURE_2, WHORE_SHOTGUN_GESTURE_3,
                                      WHORE_SHOTGUN_GESTURE_4, WHORE_SHOTGUN_GESTURE_5, WHORE_SHOTGUN_GESTURE_5,
                                      WHORE_SHOTGUN_GESTURE_6, WHORE_SHOTGUN_GESTURE_6, WHORE_SHOTGUN_GESTURE_7,
                                      WHORE_SHOTGUN_GESTURE_7};

constexpr CastCallbacks CALLBACKS = GUN_CARRIER_CALLBACKS_OF(Whore);

}  // namespace

// The slot counts must equal the lengths of the two gesture arrays, 6 and 10. stand_fire_last and
// walk_fire_last repeat the last frames of stand_fire (36 to 41) and walk_fire (685 to 694) in her
// frame plan, so a change there has to be made here too. Gestures and deaths are indexes into
// CAST_WHORE_MOVES, and the head death uses the same move and figures as the third ordinary death.
const GunCarrier WHORE_CARRIER = {
    .cast_type = CastType::Whore,
    .slot = 2,
    .callbacks = &CALLBACKS,
    .moves = CAST_WHORE_MOVES.data(),
    .move_count = WHORE_MOVE_COUNT,
    .gender = 2,
    .stand_fire_last = 41,
    .walk_fire_last = 694,
    .special_name = 0,
    .draw_name = 0,
    .hmg_shot = GUN_HMG_BURSTS,
    .flame_model_own = false,
    .named = {51, 0, 0, 0},
    .hmg_named = 0,
    .gestures = GESTURES,
    .gesture_slots = 6,
    .shotgun_gestures = SHOTGUN_GESTURES,
    .shotgun_gesture_slots = 10,
    .shotgun_stand = WHORE_SHOTGUN_GESTURE_1,
    .rside_step = GM_AVOID_WALK,
    .weapon_check = -1,
    .head_death = {WHORE_DEATH_3, 0.4f, 0.9f},
    .crouched_death = {{WHORE_DEATH_CROUCHED_1, 1.4f, 0.0f}, {WHORE_DEATH_CROUCHED_2, 0.7f, 0.0f}},
    .deaths = {{{WHORE_DEATH_1, 0.7f, 1.1f},
                {WHORE_DEATH_2, 0.5f, 0.7f},
                {WHORE_DEATH_3, 0.4f, 0.9f},
                {WHORE_DEATH_4, 0.7f, 1.5f}}},
};

// Nothing is set here: what sets her apart reaches the shared spawn through the record.
void Spawn_cast_whore(Edict* ent) {
    Guns_Spawn(ent, WHORE_CARRIER);
}

GUN_CARRIER_DEFINE(Whore, WHORE_CARRIER, 0)
