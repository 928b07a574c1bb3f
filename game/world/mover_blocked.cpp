// What a mover does when the pusher physics cannot move something in its
// way. Anything that is neither a character nor a player is destroyed
// outright; characters and players are hurt (only by big movers) and the
// mover kind decides whether to turn back.
#include <cstring>

#include "game/base/game.h"
#include "game/combat/combat.h"
#include "game/world/mover.h"
#include "game/services/world_services.h"

namespace {

constexpr int CRUSH_DAMAGE = 100000;
constexpr float BIG_MOVER_DIAGONAL = 200.0f;
constexpr float REPEAT_DAMAGE_DELAY = 0.5f;
constexpr int DOOR_CRUSHER = 0x4;

bool IsLiving(const Edict* ent) {
    return (ent->server_flags & SERVER_FLAG_CHARACTER) || ent->client;
}

void Squish(Edict* self, Edict* other, int damage) {
    Combat_Damage(other, self, self, nullptr, other->s.origin, nullptr, damage, 1, 0, MOD_CRUSHED);
}

// Whatever is not alive is crushed and blown apart. True when it was.
bool CrushedUnlessLiving(Edict* self, Edict* other) {
    if (IsLiving(other)) {
        return false;
    }
    const HeldEntity held = Mover_Hold(other);
    Squish(self, other, CRUSH_DAMAGE);
    if (Mover_StillHeld(held)) {
        Misc_Explode(other);
    }
    return true;
}

bool IsBig(const Edict* mover) {
    return Vec_Distance(mover->abs_min, mover->abs_max) > BIG_MOVER_DIAGONAL;
}

// Damage from a big mover at most every half second.
void HurtNowAndThen(Edict* self, Edict* other) {
    if (level.time < self->touch_debounce_until) {
        return;
    }
    self->touch_debounce_until = level.time + REPEAT_DAMAGE_DELAY;
    if (IsBig(self)) {
        Squish(self, other, self->dmg);
    }
}

}  // namespace

void Mover_DoorBlocked(Edict* self, Edict* other) {
    if (CrushedUnlessLiving(self, other)) {
        return;
    }
    const HeldEntity held = Mover_Hold(self);
    if (!self->classname || std::strcmp(self->classname, "func_door_rotating") != 0) {
        if (other->groundentity == self && gv.developer && gv.developer->value != 0.0f) {
            g_engine.debug_print("%s inflicting damage on %s\n", self->classname ? self->classname : "",
                                 other->classname ? other->classname : "");
        }
        if (IsBig(self)) {
            Squish(self, other, self->dmg);
            if (!Mover_StillHeld(held)) {
                return;   // the damage took the door away
            }
        }
    }
    if ((self->spawnflags & DOOR_CRUSHER) || self->mover.wait < 0.0f) {
        return;
    }
    Edict* master = (self->flags & FL_TEAMSLAVE) && self->teammaster ? self->teammaster : self;
    const bool reopen = self->mover.state == MOVER_GOING_DOWN;
    int members = 0;
    for (Edict* member = master; member && members < MAX_EDICTS; member = member->teamchain, ++members) {
        if (reopen) {
            Mover_DoorGoUp(member, member->activator);
        } else {
            Mover_DoorGoDown(member);
        }
    }
}

void Mover_PlatBlocked(Edict* self, Edict* other) {
    if (CrushedUnlessLiving(self, other)) {
        return;
    }
    const HeldEntity held = Mover_Hold(self);
    if (IsBig(self)) {
        Squish(self, other, self->dmg);
        if (!Mover_StillHeld(held)) {
            return;
        }
    }
    if (self->mover.state == MOVER_GOING_UP) {
        Mover_PlatGoDown(self);
    } else if (self->mover.state == MOVER_GOING_DOWN) {
        Mover_PlatGoUp(self);
    }
}

void Mover_TrainBlocked(Edict* self, Edict* other) {
    if (CrushedUnlessLiving(self, other) || self->dmg == 0) {
        return;
    }
    HurtNowAndThen(self, other);
}

void Mover_LiftBlocked(Edict* self, Edict* other) {
    Mover_TrainBlocked(self, other);
}

void Mover_SecretBlocked(Edict* self, Edict* other) {
    if (CrushedUnlessLiving(self, other)) {
        return;
    }
    HurtNowAndThen(self, other);
}

void Mover_RotatingBlocked(Edict* /*self*/, Edict* other) {
    // A spinning brush hurts nobody: a character in the way backs off.
    if ((other->server_flags & SERVER_FLAG_CHARACTER) && other->move_avoid_reverse_walk) {
        other->currentmove = other->move_avoid_reverse_walk;
    }
}
