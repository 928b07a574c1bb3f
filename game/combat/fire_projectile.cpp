// Projectiles: laser bolts, grenades and dynamite, rockets.
#include <algorithm>
#include <string_view>

#include "game/base/game_hooks.h"
#include "game/base/noise_kinds.h"
#include "game/base/temp_entity.h"
#include "game/combat/combat_local.h"
#include "game/combat/fire.h"
#include "game/combat/fire_lists.h"
#include "game/base/utils.h"
#include "shared/entity_effects.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {


// A null surface counts as no sky, so touch handlers can pass on what they were given.
bool IsSky(const SurfaceInfo* surface) {
    return surface && (surface->flags & SURF_SKY);
}

// A projectile entity flying from `start` along the unit direction.
Edict* Launch(Edict* shooter, const Vector3& start, const Vector3& dir, int speed, int movetype, const char* model,
              const char* classname) {
    Edict* e = ED_Alloc();
    e->s.origin = start;
    e->s.old_origin = start;
    Vec_ToAngles(dir, e->s.angles);
    e->velocity = V_Scale(dir, static_cast<float>(speed));
    e->movetype = movetype;
    e->clip_mask = MASK_CORPSE;
    e->solid = SOLID_BBOX;
    // Both corners at zero make the projectile move as a point.
    e->mins = {0, 0, 0};
    e->maxs = {0, 0, 0};
    g_engine.set_model(e, model);
    // The touch handlers compare against this to let a projectile pass its own shooter.
    e->owner = shooter;
    e->classname = classname;
    // Not linked yet: the caller first sets callbacks, damage and timing and then links the entity
    // itself.
    return e;
}

// Only projectiles owned by a client make an impact noise; a null owner is accepted.
void ClientNoise(Edict* owner, const Vector3& at) {
    if (owner && owner->client) {
        g_game_hooks.make_noise(owner, at, NOISE_IMPACT);
    }
}

bool InWater(const Vector3& at) {
    return (g_engine.contents_at_point(at) & CONTENTS_LIQUID) != 0;
}

// The size is held to 0 to 255, so a grenade of 300 damage is sent as 255.
void SendExplosion(int kind, const Vector3& at, const Vector3& dir, int size) {
    TE_Write(kind, {at, dir, std::clamp(size, 0, 255)});
    g_engine.send_multicast(at, MC_HEARING);
}

// The unit direction from `from` to the projectile; zero when there is none.
Vector3 AwayFrom(const Edict* from, const Edict* projectile) {
    Vector3 dir = from ? V_Sub(projectile->s.origin, from->s.origin) : Vector3{0, 0, 0};
    Vec_Normalize(dir);
    return dir;
}

// Shared by grenades and dynamite, which differ only in the model. `direction` need not have unit
// length; it is normalized before the speed is applied.
void GrenadeLaunch(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                   float fuse_seconds, float radius, const char* model) {
    Vector3 dir = direction;
    Vec_Normalize(dir);
    Vector3 angles;
    Vec_ToAngles(dir, angles);
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(angles, &forward, &right, &up);

    Edict* g = Launch(shooter, start, dir, speed, MOVETYPE_BOUNCE, model, "grenade");
    // Adds a lob of about 200 units a second along the aim's own up vector, so a steep throw is
    // not simply raised along the world's z axis.
    g->velocity = V_MA(g->velocity, 200.0f + Com_RandomSigned() * 10.0f, up);
    g->velocity = V_MA(g->velocity, Com_RandomSigned() * 10.0f, right);
    // The low random bit picks one of two spins: 0 gives -150 and 1 gives 150.
    g->angular_velocity = {300.0f * static_cast<float>(Com_Random15() & 1) - 150.0f, Com_RandomSigned() * 150.0f,
                           800.0f};
    g->s.effects |= EF_SMOKE_PUFF;
    g->touch = Fire_GrenadeTouch;
    g->think = Fire_GrenadeExplode;
    // The fuse runs from the throw; bouncing does not restart it, and a hit on something
    // damageable ends it early.
    g->next_think = level.time + fuse_seconds;
    g->dmg = damage;
    g->radius = radius;
    g->s.light_flags |= ELF_SHADOW;
    g->s.render_flags |= ERF_NO_SHADOW;
    g_game_hooks.alert_to_shot(shooter);
    // Linked last, once the callbacks and the fuse are in place.
    g_engine.link_entity(g);
}

// The rocket's blast. `other` is what it struck (itself when shot down).
void RocketExplode(Edict* self, Edict* other, const MapPlane* plane) {
    // Never again: a rocket in its own or another rocket's blast must not
    // set itself off a second time.
    self->damage_mode = 0;
    self->die = nullptr;
    self->touch = nullptr;
    Edict* owner = self->owner;
    ClientNoise(owner, self->s.origin);
    // `other` is read without a null check, so Fire_RocketTouch puts in entity 0 when it was given
    // none. A rocket that was shot down passes itself and deals no direct hit.
    if (other != self && other->damage_mode) {
        const Vector3 normal = plane ? plane->normal : Vector3{0, 0, 0};
        Combat_Damage(other, self, owner, &self->velocity, self->s.origin, &normal, self->dmg, self->dmg, 0,
                      MOD_ROCKET);
    }
    Combat_RadiusDamage(self, owner, static_cast<float>(self->splash_damage), other, self->radius,
                        MOD_ROCKET_SPLASH);
    // The effect is set back by 0.02 seconds of flight, 13 units at speed 650, so that it shows in
    // front of what was struck.
    const Vector3 at = V_MA(self->s.origin, -0.02f, self->velocity);
    // The plane's normal is used only against something that takes no damage. Otherwise the
    // direction runs from the struck entity to the rocket, which is zero for a rocket that was
    // shot down.
    const Vector3 dir = (plane && !other->damage_mode && other != self) ? plane->normal : AwayFrom(other, self);
    SendExplosion(InWater(self->s.origin) ? TE_WATER_EXPLOSION : TE_ROCKET_EXPLOSION, at, dir, self->dmg / 2);
    ED_Free(self);
}

}  // namespace

// Ends bolts and rockets that ran out of time without hitting anything.
void Fire_FreeThink(Edict* self) {
    ED_Free(self);
}

// --- laser bolts ---

void Fire_LaserBolt(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                    int effect_flags, int cause) {
    Vector3 dir = direction;
    Vec_Normalize(dir);
    Edict* bolt = Launch(shooter, start, dir, speed, MOVETYPE_FLYMISSILE, "models/objects/laser/tris.md2", "bolt");
    bolt->s.effects |= effect_flags;
    bolt->s.sound = g_engine.register_sound("misc/lasfly.wav");
    bolt->touch = Fire_BoltTouch;
    bolt->think = Fire_FreeThink;
    // A bolt that hits nothing is removed after 2 seconds.
    bolt->next_think = level.time + 2.0f;
    bolt->dmg = damage;
    // `count` carries the cause of death to Fire_BoltTouch, which hands it to Combat_Damage.
    bolt->count = cause;
    g_engine.link_entity(bolt);
    if (shooter->client) {
        Fire_CheckDodge(shooter, start, dir, speed);
    }
    // The bolt appears at the muzzle, which may already lie beyond something close to the shooter.
    // This trace from the shooter's origin finds such an obstacle, and the hit is then played out
    // at once.
    const TraceResult tr =
        g_engine.trace_box(shooter->s.origin, nullptr, nullptr, bolt->s.origin, bolt, MASK_CORPSE);
    if (tr.fraction < 1.0f) {
        bolt->s.origin = V_MA(bolt->s.origin, -10.0f, dir);
        // A touch that counts as a hit frees the bolt, so it must not be used after this call. The
        // handler gets no plane and no surface here and has to cope with both being null.
        bolt->touch(bolt, tr.entity ? tr.entity : g_edicts, nullptr, nullptr);
    }
}

// The order matters: the shooter is ignored first, then sky swallows the bolt without noise or
// sparks, and only then does it count as an impact. Something damageable takes the hit, anything
// else shows sparks; both ways free the bolt.
void Fire_BoltTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface) {
    if (other == self->owner) {
        return;
    }
    if (IsSky(surface)) {
        ED_Free(self);
        return;
    }
    ClientNoise(self->owner, self->s.origin);
    if (other && other->damage_mode) {
        const Vector3* normal = plane ? &plane->normal : nullptr;
        Combat_Damage(other, self, self->owner, &self->velocity, self->s.origin, normal, self->dmg, 1,
                      DAMAGE_ENERGY, self->count);
    } else {
        const Vector3 normal = plane ? plane->normal : Vector3{0, 0, 0};
        TE_Write(TE_BOLT_SPARKS, {self->s.origin, normal});
        g_engine.send_multicast(self->s.origin, MC_VISIBLE);
    }
    ED_Free(self);
}

// --- grenades and dynamite ---

void Fire_Grenade(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                  float fuse_seconds, float radius) {
    GrenadeLaunch(shooter, start, direction, damage, speed, fuse_seconds, radius, "models/weapons/grenade/tris.md2");
}

void Fire_Dynamite(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                   float fuse_seconds, float radius) {
    GrenadeLaunch(shooter, start, direction, damage, speed, fuse_seconds, radius, "models/props/dynomite/tris.md2");
}

// Explodes on anything that takes damage. Everything else makes the grenade vanish in the sky,
// come to rest or bounce on with a new random spin, and the fuse keeps running in the last two
// cases.
void Fire_GrenadeTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* surface) {
    if (other == self->owner) {
        return;
    }
    if (!other || !other->damage_mode) {
        if (IsSky(surface)) {
            ED_Free(self);
            return;
        }
        // On a see-through surface a high roll stops the grenade dead, with no bounce sound.
        if (surface && (surface->flags & SURF_SEE_THROUGH) && Com_RandomSigned() >= 0.85f) {
            self->velocity = {0, 0, 0};
            self->angular_velocity = {0, 0, 0};
            return;
        }
        self->angular_velocity = {Com_RandomSigned() * 1000.0f, Com_RandomSigned() * 1000.0f,
                                  Com_RandomSigned() * 1000.0f};
        const char* sound = "weapons/grenade_launcher/grenade bounce1.wav";
        // With even rolls the three sounds come up about equally: 33% keep the first, 0.67 * 0.51
        // is 34% for the third, and 33% are left for the second.
        if (Com_Random15() % 100 < 67) {
            sound = Com_Random15() % 100 < 51 ? "weapons/grenade_launcher/grenade bounce3.wav"
                                              : "weapons/grenade_launcher/grenade bounce2.wav";
        }
        G_Sound(self, CHAN_VOICE, sound);
        g_game_hooks.alert_to_shot(self);
        return;
    }
    // Tells Fire_GrenadeExplode what was struck; when the fuse ends the throw instead, this
    // handler has set no one.
    self->enemy = other;
    Fire_GrenadeExplode(self);
}

void Fire_GrenadeExplode(Edict* self) {
    Edict* owner = self->owner;
    ClientNoise(owner, self->s.origin);
    // The owner does not count as the struck entity, so the blast then points straight up.
    if (self->enemy == owner) {
        self->enemy = nullptr;
    }
    Combat_RadiusDamage(self, owner, static_cast<float>(self->dmg), self->enemy, self->radius, MOD_GRENADE_SPLASH);
    Vector3 at = V_MA(self->s.origin, -0.02f, self->velocity);
    // Backing up along the flight path could put the effect behind a wall; if anything solid lies
    // between, the grenade's own position is used.
    if (g_engine.trace_box(self->s.origin, nullptr, nullptr, at, self, MASK_WORLD).fraction < 1.0f) {
        at = self->s.origin;
    }
    const Vector3 dir = self->enemy ? AwayFrom(self->enemy, self) : Vector3{0, 0, 1};
    SendExplosion(InWater(self->s.origin) ? TE_WATER_EXPLOSION : TE_GRENADE_EXPLOSION, at, dir, self->dmg);
    ED_Free(self);
}

// --- rockets ---

void Fire_Rocket(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                 float blast_radius, int radius_damage) {
    Vector3 dir = direction;
    Vec_Normalize(dir);
    Edict* rocket = Launch(shooter, start, dir, speed, MOVETYPE_FLYMISSILE, "models/weapons/shella/tris.md2",
                           "rocket");
    rocket->move_dir = dir;
    rocket->s.effects |= EF_SMOKE;
    rocket->s.light_flags |= ELF_SHADOW;
    rocket->touch = Fire_RocketTouch;
    // Whole seconds of flight; a rocket slower than 1 unit a second lives as one of 1.
    rocket->next_think = level.time + static_cast<float>(8000 / std::max(speed, 1));
    // Running out of time removes the rocket without a blast. At speed 650 that is after 8000 /
    // 650 = 12 seconds, and above 8000 the division gives 0.
    rocket->think = Fire_FreeThink;
    rocket->dmg = damage;
    rocket->splash_damage = radius_damage;
    rocket->radius = blast_radius;
    rocket->health = 10;
    // Together with the health of 10 this lets the rocket be shot down, which leads through `die`
    // to the same blast as a hit.
    rocket->damage_mode = 1;
    rocket->die = Fire_RocketDie;
    g_game_hooks.make_noise(shooter, start, NOISE_GUNSHOT);
    if (shooter->client) {
        Fire_CheckDodge(shooter, start, dir, speed);
    }
    g_engine.link_entity(rocket);
}

// Passes through its shooter and vanishes in the sky; any other contact sets off the blast, with
// entity 0 standing in when nothing was named.
void Fire_RocketTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface) {
    if (other == self->owner) {
        return;
    }
    if (IsSky(surface)) {
        ED_Free(self);
        return;
    }
    RocketExplode(self, other ? other : g_edicts, plane);
}

void Fire_RocketDie(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    // RocketExplode clears `die` before it deals damage, so a call that comes back from the
    // rocket's own blast stops here, as does one for an entity already freed.
    if (self->in_use && self->die == Fire_RocketDie) {
        RocketExplode(self, self, nullptr);
    }
}
