// Each pistol-and-pipe fighter type keeps its own named routines (the
// callback registry, saved games and the move tables name them); they pass
// the type's record to the shared code of cast_thug.cpp. The types share
// these in groups: every fighter has the first, the standing fighters the
// second, the pistol fighters the third. The crouch-down end is written out
// by the types whose duck moves end in it.
#pragma once

#include "game/characters/cast_local.h"
#include "game/characters/cast_thug.h"

#define FIGHTER_SHARED_ROUTINES(T, RECORD, GENDER)                                                             \
    void Cast_##T##_Avoid(Edict* self, Edict* other, int face) { Cast_Avoid(self, other, face); }              \
    void Cast_##T##_CatchFire(Edict* self, Edict* other) { Fighter_CatchFire(self, RECORD, other); }           \
    void Cast_##T##_TalkThink(Edict* self) { AI_TalkThink(self, GENDER); }                                     \
    void Cast_##T##_EvadeEnd(Edict* self) { Fighter_EvadeEnd(self, RECORD); }                                  \
    void Cast_##T##_EvadeFaceCheck(Edict* self) { Fighter_EvadeFaceCheck(self, RECORD); }                      \
    void Cast_##T##_FaceEnemy(Edict* self) { Fighter_FaceEnemy(self); }                                        \
    void Cast_##T##_MeleeHit(Edict* self) { Fighter_MeleeHit(self, RECORD); }                                  \
    void Cast_##T##_MeleeRangeCheck(Edict* self) { Fighter_MeleeRangeCheck(self, RECORD); }

#define FIGHTER_STANDING_ROUTINES(T, RECORD)                                                                   \
    int Cast_##T##_Attack(Edict* self) { return Fighter_Attack(self, RECORD); }                                \
    int Cast_##T##_LongAttack(Edict* self) { return Fighter_LongAttack(self, RECORD); }                        \
    void Cast_##T##_Talk(Edict* self) { Fighter_Talk(self, RECORD); }                                          \
    void Cast_##T##_StandEnd(Edict* self) { Fighter_StandEnd(self, RECORD); }                                  \
    void Cast_##T##_StrafeFireLeft(Edict* self) { Fighter_StrafeFire(self, RECORD, 1); }                       \
    void Cast_##T##_StrafeFireRight(Edict* self) { Fighter_StrafeFire(self, RECORD, -1); }

#define FIGHTER_PISTOL_ROUTINES(T, RECORD)                                                                     \
    void Cast_##T##_FireForward(Edict* self) { Fighter_Fire(self, RECORD, {4.0f, 0.0f, 0.0f}); }               \
    void Cast_##T##_FireBack(Edict* self) { Fighter_Fire(self, RECORD, {-4.0f, 0.0f, 0.0f}); }                 \
    void Cast_##T##_DrawWeapons(Edict* self) { Fighter_DrawWeapons(self, RECORD); }                            \
    void Cast_##T##_CrouchAttackEnd(Edict* self) { Fighter_CrouchAttackEnd(self, RECORD); }
