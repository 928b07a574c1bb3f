// Secret doors that slide back, then aside, wait and return; and the two-part
// swinging door whose handle turns before the door swings open for good.
#pragma once

#include "game/base/records.h"

// Bits of Edict::subdoor_state.
enum SUBDOOR_FLAG : int32_t {
    SUBDOOR_BASE = 0x1,
    SUBDOOR_HANDLE1 = 0x2,
    SUBDOOR_HANDLE2 = 0x4,
    SUBDOOR_BUSY = 0x8,     // the base has started opening (it opens once)
};

void Spawn_func_door_secret(Edict* ent);
void Mover_SecretUse(Edict* self, Edict* other, Edict* activator);
void Mover_SecretKilled(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                        int object);
// The steps of the secret door's cycle, in order.
void Mover_SecretPulledBack(Edict* self);
void Mover_SecretSlideAside(Edict* self);
void Mover_SecretOpen(Edict* self);
void Mover_SecretSlideBack(Edict* self);
void Mover_SecretPushedBack(Edict* self);
void Mover_SecretClose(Edict* self);
void Mover_SecretClosed(Edict* self);

void Spawn_func_subdoor_base(Edict* ent);
void Spawn_func_subdoor_handle1(Edict* ent);
void Spawn_func_subdoor_handle2(Edict* ent);
void Mover_SubDoorSetup(Edict* base);
void Mover_SubDoorUse(Edict* base, Edict* other, Edict* activator);
void Mover_SubDoorTriggerTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_SubDoorMessageTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_SubDoorHandleDone(Edict* base);
