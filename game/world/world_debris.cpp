// Debris pieces that fly off broken things and fade out, and the gibs a
// level designer places by hand.
#include <algorithm>

#include "game/base/game_hooks.h"
#include "game/base/game.h"
#include "game/base/spawn_table.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/services/world_services.h"
#include "game/world/world_effects.h"
#include "shared/entity_effects.h"
#include "shared/render_flags.h"

namespace {

constexpr int DEBRIS_LIFE = 20;                // thinks before the last one
constexpr int CRATE_DEBRIS_LIFE = 40;
constexpr int FADE_START = 15;                 // counter value of the first faded think
constexpr int FADE_STEP = 17;
constexpr int FADE_GONE = 255;
constexpr int CRATE_DEBRIS_LIGHT = 30;
constexpr float PLACED_GIB_LIFE = 30.0f;

// How one kind of debris scatters: the random sideways range, a steady upward push, and the number
// of thinks it lasts before the one that frees it.
struct Spray {
    float sideways;
    float upward;
    int life;
};
constexpr Spray DEBRIS_SPRAY = {50.0f, 50.0f, DEBRIS_LIFE};
constexpr Spray CRATE_SPRAY = {150.0f, 150.0f, CRATE_DEBRIS_LIFE};

// Shared by both kinds of debris. Returns null, with nothing spawned, when the entity table is too
// full for decoration.
Edict* ThrowPiece(Edict* source, const char* model, float speed, const Vector3& origin, const Spray& spray) {
    if (!World_RoomForCosmetic()) {
        return nullptr;
    }
    Edict* piece = ED_Alloc();
    piece->s.origin = origin;
    g_engine.set_model(piece, model);
    const Vector3 v = {Com_RandomSigned() * spray.sideways, Com_RandomSigned() * spray.sideways,
                       Com_RandomSigned() * 50.0f + spray.upward};
    for (int i = 0; i < 3; ++i) {
        // The piece inherits the motion of the thing that broke, if there is one; only the scatter
        // is multiplied by speed.
        piece->velocity[i] = (source ? source->velocity[i] : 0.0f) + speed * v[i];
    }
    piece->movetype = MOVETYPE_BOUNCE;
    piece->solid = SOLID_NOT;
    piece->s.frame = 0;
    piece->flags = 0;
    piece->classname = "debris";
    piece->damage_mode = 1;
    piece->die = Debris_Die;
    // The middle axis gets a whole number from -8 to 7.
    piece->angular_velocity = {Com_RandomUnit() * 600.0f, static_cast<float>((Com_Random15() & 15) - 8),
                               Com_RandomUnit() * 600.0f};
    piece->s.light_flags |= ELF_SHADOW;
    // misstime serves as the countdown that Debris_FadeThink steps every 0.1 s.
    piece->misstime = spray.life;
    piece->think = Debris_FadeThink;
    piece->next_think = level.time + 0.1f;
    g_engine.link_entity(piece);
    return piece;
}

// Turns the map entity itself into the gib instead of spawning a new one. It can be destroyed
// early through its die function and otherwise frees itself after 30 s.
void SpawnPlacedGib(Edict* ent, const char* model) {
    g_engine.set_model(ent, model);
    ent->server_flags |= SERVER_FLAG_CHARACTER;
    ent->s.effects |= EF_BLOOD;
    ent->solid = SOLID_NOT;
    ent->damage_mode = 1;
    ent->die = Debris_Die;
    ent->movetype = MOVETYPE_TOSS;
    ent->dead_state = DEAD_DEAD;
    ent->angular_velocity = {Com_RandomUnit() * 200.0f, Com_RandomUnit() * 200.0f, Com_RandomUnit() * 200.0f};
    ent->think = Debris_FreeThink;
    ent->next_think = level.time + PLACED_GIB_LIFE;
    g_engine.link_entity(ent);
}

}  // namespace

bool World_RoomForCosmetic() {
    // Slots above num_edicts have not been used yet, so this subtraction often answers the
    // question without scanning the table.
    int free_slots = game.maxentities - g_exports.num_edicts;
    if (free_slots >= COSMETIC_SPAWN_RESERVE) {
        return true;
    }
    // Freed slots that ED_Alloc may hand out again count as well.
    for (int i = game.maxclients + 1; i < g_exports.num_edicts && free_slots < COSMETIC_SPAWN_RESERVE; ++i) {
        const Edict* e = &g_edicts[i];
        // A freed slot counts when it was freed in the first two seconds of the level or has been
        // empty for over half a second; more recent ones are left out.
        if (!e->in_use && (e->free_time < 2.0f || level.time - e->free_time > 0.5f)) {
            ++free_slots;
        }
    }
    return free_slots >= COSMETIC_SPAWN_RESERVE;
}

void Misc_ThrowDebris(Edict* source, const char* model, float speed, const Vector3& origin) {
    ThrowPiece(source, model, speed, origin, DEBRIS_SPRAY);
}

void Misc_ThrowCrateDebris(Edict* source, const char* model, float speed, const Vector3& origin) {
    // ThrowPiece may return null, so the light value is set only on a piece that exists.
    if (Edict* piece = ThrowPiece(source, model, speed, origin, CRATE_SPRAY)) {
        piece->lightit = CRATE_DEBRIS_LIGHT;
    }
}

// A life of 20 gives 20 thinks of display and frees the piece on the 21st, about 2.1 s after the
// throw; crate debris lasts about 4.1 s.
void Debris_FadeThink(Edict* piece) {
    const int counter = piece->misstime--;
    if (counter <= 0) {
        piece->next_think = 0.0f;
        ED_Free(piece);
        return;
    }
    // Runs exactly once, on the think that takes the countdown from 16 to 15. From then on effects
    // holds a fade level instead of effect bits, so no other effect may be set on the piece.
    if (counter == FADE_START + 1) {
        piece->s.light_flags |= ELF_ALPHA_CODE;
        piece->s.effects = EF_ALPHA_OPAQUE;
    }
    if (piece->misstime <= FADE_START) {
        // Each think adds 17, and 15 such steps make 255; the minimum stops the extra step from
        // going beyond that.
        piece->s.effects = std::min(piece->s.effects + FADE_STEP, FADE_GONE);
    }
    piece->next_think = level.time + 0.1f;
}

void Debris_Die(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    ED_Free(self);
}

void Debris_FreeThink(Edict* self) {
    ED_Free(self);
}

void Spawn_misc_gib_arm(Edict* ent) {
    SpawnPlacedGib(ent, "models/objects/gibs/arm/tris.md2");
}

void Spawn_misc_gib_leg(Edict* ent) {
    SpawnPlacedGib(ent, "models/objects/gibs/leg/tris.md2");
}

void Spawn_misc_gib_head(Edict* ent) {
    SpawnPlacedGib(ent, "models/objects/gibs/head/tris.md2");
}

// The lookup goes through the spawn table, which could lead back to this very function; the
// comparison prevents endless recursion. With no entry found the entity is left as it is.
void Spawn_misc_explobox(Edict* ent) {
    // The exploding box is the standing trash can under another name.
    if (SpawnFn can = g_game_hooks.find_spawn("props_trashcanA"); can && can != Spawn_misc_explobox) {
        can(ent);
    }
}
