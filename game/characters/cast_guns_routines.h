// Each gun-carrier type keeps its own named routines (the callback registry,
// saved games and the move tables name them); they pass the type's record
// to the shared code of cast_guns.cpp.
#pragma once

#include "game/characters/cast_guns.h"
#include "game/characters/cast_local.h"

// Generates, for a gun-carrier type T, a family of thin functions named by pasting T between Cast_
// and the routine's name. The functions keep no state of their own: what differs between types is
// the record, and for the talk think the gender, that the defining macro binds into the bodies.
// The last three macros gather the same functions by address, so the defining macro must be used
// once per type and the declarations must be visible wherever those three are expanded. The braced
// lists are positional, so their order has to match the members of GunThinks and CastCallbacks.
// The registry entries pair each function with its own name spelled as a string.
#define GUN_CARRIER_DECLARE(T)                                                                                 \
    void Cast_##T##_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);        \
    void Cast_##T##_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point,      \
                        int part, int object);                                                                 \
    int Cast_##T##_Attack(Edict* self);                                                                        \
    int Cast_##T##_LongAttack(Edict* self);                                                                    \
    void Cast_##T##_Talk(Edict* self);                                                                         \
    void Cast_##T##_Avoid(Edict* self, Edict* other, int face);                                                \
    void Cast_##T##_CatchFire(Edict* self, Edict* other);                                                      \
    void Cast_##T##_TalkThink(Edict* self);                                                                    \
    void Cast_##T##_StandEnd(Edict* self);                                                                     \
    void Cast_##T##_Fire(Edict* self);                                                                         \
    void Cast_##T##_FireIfTommygun(Edict* self);                                                               \
    void Cast_##T##_HmgBurst(Edict* self);                                                                     \
    void Cast_##T##_ShotgunPump(Edict* self);                                                                  \
    void Cast_##T##_ReloadSound(Edict* self);                                                                  \
    void Cast_##T##_AttackFollow(Edict* self);                                                                 \
    void Cast_##T##_AttackFollowDodge(Edict* self);                                                            \
    void Cast_##T##_DodgeThink(Edict* self);                                                                   \
    void Cast_##T##_StrafeFireLeft(Edict* self);                                                               \
    void Cast_##T##_StrafeFireRight(Edict* self)

// RECORD is pasted as text into the bodies, so it must be an expression that is valid where the
// macro is used and names the same record each time. With T as Foo, Cast_Foo_Fire(self) becomes
// Guns_Fire(self, RECORD). The avoid, pump and reload routines need no record and pass on only
// their arguments. The object argument of pain and death stays unnamed and goes no further. Paired
// routines share one function and differ in the last argument: false or true for the dodge, 90 or
// -90 degrees for the strafe side. A signature changed here must change in the declaring macro
// too.
#define GUN_CARRIER_DEFINE(T, RECORD, GENDER)                                                                  \
    void Cast_##T##_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int) {              \
        Guns_Pain(self, RECORD, other, knockback, damage, part);                                               \
    }                                                                                                          \
    void Cast_##T##_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point,      \
                        int part, int) {                                                                       \
        Guns_Die(self, RECORD, inflictor, attacker, damage, point, part);                                      \
    }                                                                                                          \
    int Cast_##T##_Attack(Edict* self) { return Guns_Attack(self, RECORD); }                                   \
    int Cast_##T##_LongAttack(Edict* self) { return Guns_LongAttack(self, RECORD); }                           \
    void Cast_##T##_Talk(Edict* self) { Guns_Talk(self, RECORD); }                                             \
    void Cast_##T##_Avoid(Edict* self, Edict* other, int face) { Cast_Avoid(self, other, face); }              \
    void Cast_##T##_CatchFire(Edict* self, Edict* other) { Guns_CatchFire(self, RECORD, other); }              \
    void Cast_##T##_TalkThink(Edict* self) { AI_TalkThink(self, GENDER); }                                     \
    void Cast_##T##_StandEnd(Edict* self) { Guns_StandEnd(self, RECORD); }                                     \
    void Cast_##T##_Fire(Edict* self) { Guns_Fire(self, RECORD); }                                             \
    void Cast_##T##_FireIfTommygun(Edict* self) { Guns_FireIfTommygun(self, RECORD); }                         \
    void Cast_##T##_HmgBurst(Edict* self) { Guns_HmgBurst(self, RECORD); }                                     \
    void Cast_##T##_ShotgunPump(Edict* self) { Guns_ShotgunPump(self); }                                       \
    void Cast_##T##_ReloadSound(Edict* self) { Guns_ReloadSound(self); }                                       \
    void Cast_##T##_AttackFollow(Edict* self) { Guns_AttackFollow(self, RECORD, false); }                      \
    void Cast_##T##_AttackFollowDodge(Edict* self) { Guns_AttackFollow(self, RECORD, true); }                  \
    void Cast_##T##_DodgeThink(Edict* self) { Guns_DodgeThink(self, RECORD); }                                 \
    void Cast_##T##_StrafeFireLeft(Edict* self) { Guns_StrafeFire(self, RECORD, 90.0f); }                      \
    void Cast_##T##_StrafeFireRight(Edict* self) { Guns_StrafeFire(self, RECORD, -90.0f); }

// The type's thinks as the shared move rows take them.
#define GUN_CARRIER_THINKS(T)                                                                                  \
    GunThinks {                                                                                                \
        Cast_##T##_TalkThink, Cast_##T##_StandEnd, Cast_##T##_Fire, Cast_##T##_FireIfTommygun,                 \
            Cast_##T##_HmgBurst, Cast_##T##_ShotgunPump, Cast_##T##_ReloadSound, Cast_##T##_AttackFollow,      \
            Cast_##T##_AttackFollowDodge, Cast_##T##_DodgeThink, Cast_##T##_StrafeFireLeft,                    \
            Cast_##T##_StrafeFireRight                                                                         \
    }

// The callbacks a saved game names, for the registry.
#define GUN_CARRIER_CALLBACK_ENTRIES(T)                                                                        \
    {"Cast_" #T "_Pain", Cast_##T##_Pain}, {"Cast_" #T "_Die", Cast_##T##_Die},                                \
        {"Cast_" #T "_Attack", Cast_##T##_Attack}, {"Cast_" #T "_LongAttack", Cast_##T##_LongAttack},          \
        {"Cast_" #T "_Talk", Cast_##T##_Talk}, {"Cast_" #T "_Avoid", Cast_##T##_Avoid},                        \
        {"Cast_" #T "_CatchFire", Cast_##T##_CatchFire}

// The callbacks the common spawn installs.
#define GUN_CARRIER_CALLBACKS_OF(T)                                                                            \
    CastCallbacks {                                                                                            \
        Cast_##T##_Pain, Cast_##T##_Die, AI_CheckAttack, Cast_##T##_Attack, Cast_##T##_LongAttack,             \
            Cast_##T##_Talk, Cast_##T##_Avoid, nullptr, Cast_##T##_CatchFire                                   \
    }
