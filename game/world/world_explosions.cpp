// Explosions (the effect, its sound carrier) and the breakable brush that
// bursts into glass, wood or metal pieces.
#include <algorithm>
#include <cstring>

#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"
#include "game/world/world_effects.h"
#include "shared/entity_effects.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"

namespace {

constexpr int EXPLOSIVE_START_HIDDEN = 0x1;
constexpr int EXPLOSIVE_ANIMATED = 0x2;
constexpr int EXPLOSIVE_ANIMATED_FAST = 0x4;
constexpr int EXPLOSIVE_SHOOT_THROUGH = 0x8;
constexpr int DEFAULT_HEALTH = 100;
constexpr float SOUND_CARRIER_LIFE = 5.0f;
constexpr float BREAK_SPEED = 250.0f;
constexpr int MAX_BIG_PIECES = 8;
constexpr int MAX_SMALL_PIECES = 16;
// Stands in for a mass of 0 and yields three small pieces and no big one.
constexpr int NO_MASS_COUNT = 75;

struct Material {
    const char* type;
    const char* big;
    const char* small;
};
// Glass has to stay first: it is the fallback for a missing type, and Spawn_func_explosive
// registers this entry's models.
constexpr Material MATERIALS[] = {
    {"glass", "models/props/glass/glass1.md2", "models/props/glass/glass2.md2"},
    {"wood", "models/props/wood/wood1.md2", "models/props/wood/wood2.md2"},
    {"metal", "models/props/metal/metal1.md2", "models/props/metal/metal2.md2"},
};

// The piece models of a `type` text: glass when none is given, nothing for
// a material the game does not know.
const Material* MaterialOf(const char* type) {
    if (!type) {
        return &MATERIALS[0];
    }
    for (const Material& m : MATERIALS) {
        if (std::strcmp(type, m.type) == 0) {
            return &m;
        }
    }
    // The caller then throws no pieces, but the brush still breaks and fires its targets.
    return nullptr;
}

int ToByte(int value) {
    return std::clamp(value, 0, 255);
}

// The entity in a slot is still the one a routine started with: firing
// targets or radius damage may free it, and the slot may be handed out again.
struct EntityWitness {
    const Edict* ent;
    uint32_t spawn_count;

    static EntityWitness Of(const Edict* e) { return {e, ED_SpawnCount(e)}; }
    // Being in use is not enough, because a freed slot may already hold another entity; the spawn
    // count tells the two apart.
    bool Same() const { return ent->in_use && ED_SpawnCount(ent) == spawn_count; }
};

// Pieces start at random points spread by half the size around the origin, so the origin must
// already be the centre of the brush. Misc_ExplosiveDie moves it there first.
void ThrowPieces(Edict* self, const Material& material, int big, int small) {
    Vector3 half;
    for (int i = 0; i < 3; ++i) {
        half[i] = self->size[i] * 0.5f;
    }
    const auto at = [&] {
        Vector3 p;
        for (int i = 0; i < 3; ++i) {
            p[i] = self->s.origin[i] + Com_RandomSigned() * half[i];
        }
        return p;
    };
    for (int n = 0; n < big; ++n) {
        Misc_ThrowDebris(self, material.big, 1.0f, at());
    }
    for (int n = 0; n < small; ++n) {
        Misc_ThrowDebris(self, material.small, 2.0f, at());
    }
}

}  // namespace

void Explosion_SoundFree(Edict* self) {
    ED_Free(self);
}

void Misc_Explode(Edict* ent) {
    // Only the rat's own die routine runs here; the effect, the sound and the freeing below are
    // all skipped.
    if (ent->classname && std::strcmp(ent->classname, "props_rat") == 0) {
        // A rat bursts by its own death instead.
        if (ent->die) {
            ent->die(ent, ent, ent, 0, ent->s.origin, 0, 0);
        }
        return;
    }
    if (!ent->in_use) {
        return;
    }
    const Vector3 up = {0.0f, 0.0f, 1.0f};
    // The strength is half the damage, held to one byte: a damage of 100 sends 50, and 600 would
    // give 300 and sends 255.
    TE_Write(TE_EXPLOSION, {ent->s.origin, up, ToByte(ent->dmg / 2), ToByte(ent->fxdensity)});
    g_engine.send_multicast(ent->s.origin, MC_VISIBLE);

    // The sound gets an entity of its own because the exploding one is usually freed below. If
    // there is no room for it, the explosion is silent but otherwise complete.
    if (World_RoomForCosmetic()) {
        Edict* carrier = ED_Alloc();
        carrier->classname = "explosion_sound";
        carrier->s.origin = ent->s.origin;
        g_engine.link_entity(carrier);
        g_engine.entity_sound(carrier, CHAN_VOICE, g_engine.register_sound("world/explosion1.wav"), 1.0f, 1.0f,
                              0.0f);
        carrier->think = Explosion_SoundFree;
        carrier->next_think = level.time + SOUND_CARRIER_LIFE;
    }
    if (!ent->client) {
        ED_Free(ent);   // a player's entity stays: the player record owns it
    }
}

void Misc_ExplosiveDie(Edict* self, Edict* inflictor, Edict* attacker, int, const Vector3&, int, int) {
    if (!attacker) {
        attacker = self;   // nobody to blame: the brush itself attacks
    }
    if (!inflictor) {
        inflictor = self;
    }
    // Taken before the blast and the targets, the two steps after which the brush may be gone.
    const EntityWitness witness = EntityWitness::Of(self);
    Player_MakeNoise(attacker, self->s.origin, NOISE_GUNSHOT);

    // The origin becomes the middle of the bounds: an abs_min of 100 and a size of 64 give 132.
    // The blast, the pieces and the effect all start from there.
    for (int i = 0; i < 3; ++i) {
        self->s.origin[i] = self->abs_min[i] + self->size[i] * 0.5f;
    }
    // Turned off before the blast, so the brush is not open to damage again while it is breaking.
    self->damage_mode = 0;
    if (self->dmg) {
        // The radius reaches 40 units beyond the damage figure, so a damage of 100 has a radius of
        // 140.
        Combat_RadiusDamage(self, attacker, static_cast<float>(self->dmg), nullptr,
                            static_cast<float>(self->dmg) + 40.0f, MOD_EXPLOSION);
        if (!witness.Same()) {
            return;
        }
    }

    // Points from the inflictor to the brush, so the push leads away from whatever broke it. A
    // brush that is its own inflictor gives a zero vector here.
    Vector3 away;
    for (int i = 0; i < 3; ++i) {
        away[i] = self->s.origin[i] - inflictor->s.origin[i];
    }
    Vec_Normalize(away);
    for (int i = 0; i < 3; ++i) {
        self->velocity[i] = away[i] * BREAK_SPEED;
    }

    // A mass of 250 gives 2 big and 10 small pieces; 1000 would give 10 and 40 and is cut to 8 and
    // 16. Below 100 there are no big ones, and a negative mass throws none at all.
    int count = self->mass;
    int big = 0;
    if (count == 0) {
        count = NO_MASS_COUNT;
    } else if (count >= 100) {
        big = std::min(count / 100, MAX_BIG_PIECES);
    }
    const int small = std::clamp(count / 25, 0, MAX_SMALL_PIECES);
    if (const Material* material = MaterialOf(self->type)) {
        ThrowPieces(self, *material, big, small);
    }

    // Fired after the pieces are thrown, since a target may free this brush and its size and type
    // would be lost.
    G_FireTargets(self, attacker);
    if (!witness.Same()) {
        return;
    }
    // Either way the brush is freed: Misc_Explode does it itself after sending the effect.
    if (self->dmg) {
        Misc_Explode(self);
    } else {
        ED_Free(self);
    }
}

void Explosive_Use(Edict* self, Edict* other, Edict* activator) {
    // The brush is its own inflictor, and whoever passed the use on is blamed when there is no
    // activator.
    Misc_ExplosiveDie(self, self, activator ? activator : other, self->health, self->s.origin, 0, 0);
}

void Explosive_Appear(Edict* self, Edict*, Edict*) {
    self->server_flags &= ~SERVER_FLAG_NOT_SENT;
    // Made solid before the telefrag and the link, so both deal with the brush as it will stand.
    // Clearing the use makes a second trigger do nothing; from then on damage or a burning
    // character breaks it.
    self->solid = SOLID_BSP;
    G_TelefragBox(self);
    self->use = nullptr;
    g_engine.link_entity(self);
}

void Explosive_Touch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    // Only a character that is on fire sets it off, and is then both inflictor and attacker.
    if (other && (other->server_flags & SERVER_FLAG_CHARACTER) && other->onfire_frames > 0) {
        Misc_ExplosiveDie(self, other, other, self->health, self->s.origin, 0, 0);
    }
}

void Spawn_func_explosive(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    ent->movetype = MOVETYPE_PUSH;
    if (ent->spawnflags & EXPLOSIVE_SHOOT_THROUGH) {
        ent->s.light_flags |= ELF_SEE_THROUGH;
    }
    g_engine.register_model(MATERIALS[0].big);
    g_engine.register_model(MATERIALS[0].small);
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }

    if (ent->spawnflags & EXPLOSIVE_START_HIDDEN) {
        ent->server_flags |= SERVER_FLAG_NOT_SENT;
        ent->solid = SOLID_NOT;
        ent->use = Explosive_Appear;
    } else {
        ent->solid = SOLID_BSP;
        if (ent->targetname) {
            ent->use = Explosive_Use;
        }
    }
    if (ent->spawnflags & EXPLOSIVE_ANIMATED) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (ent->spawnflags & EXPLOSIVE_ANIMATED_FAST) {
        ent->s.effects |= EF_ANIM_FAST;
    }
    // The use chosen above decides this. A visible brush with a name waits for its trigger and
    // gets no die routine here; hidden and unnamed ones can be shot, with 100 health unless the
    // map gives another value.
    if (ent->use != Explosive_Use) {
        if (!ent->health) {
            ent->health = DEFAULT_HEALTH;
        }
        ent->damage_mode = 1;
        ent->die = Misc_ExplosiveDie;
    }
    ent->touch = Explosive_Touch;
    g_engine.link_entity(ent);
}
