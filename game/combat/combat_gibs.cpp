// Gore and debris: torn-off body parts and the pieces they throw, knocked-off
// hats, chips of armour, and the blood pool under a corpse.
#include <algorithm>
#include <cmath>

#include "game/base/temp_entity.h"
#include "game/combat/combat_local.h"
#include "game/combat/fire_lists.h"
#include "game/combat/hit_boxes.h"
#include "game/base/utils.h"
#include "shared/trace_masks.h"
#include "shared/sound_channels.h"
#include "shared/entity_effects.h"
#include "shared/render_flags.h"

namespace {

// Tears bodies apart and throws the debris, leaving blood on the surfaces around. Damage to a body
// part sets hide bits in that part's flags, and pieces start at the centre of the object that was
// struck. Gibs and armour chips then live on a chain of timed thinks that count down, fade and
// free them. The count field has two meanings here: on a character it holds headwear bits, on a
// piece of debris it is the number of thinks left.
constexpr uint8_t HIDE_LOWER_HALF = 0x0e;   // objects 1..3 of a part
constexpr uint8_t HIDE_UPPER_HALF = 0x70;   // objects 4..6
constexpr int HAT_WORN = 0x1;
constexpr int SURFACE_MARK_POOL = 5;

// The centre of object `object` of part `part` in the current frame,
// rotated by the entity's angles; the origin when there are no bounds.
Vector3 ObjectCentre(const Edict* ent, int part, int object) {
    const ObjectBoundsFrame* box = MDX_ObjectBounds(ent, part, object);
    if (!box) {
        return ent->s.origin;
    }
    Vector3 forward;
    Vector3 right;
    Vector3 up;
    Ang_ToVectors(ent->s.angles, &forward, &right, &up);
    const Vector3 centre = V_Scale(V_Add(box->mins, box->maxs), 0.5f);
    Vector3 at = V_MA(ent->s.origin, centre[0], forward);
    // The box's y axis grows to the left while the angle vectors give right, hence the minus sign.
    at = V_MA(at, -centre[1], right);
    return V_MA(at, centre[2], up);
}

void BloodMarkBelow(Edict* piece) {
    const Vector3 below = {piece->s.origin[0], piece->s.origin[1], piece->s.origin[2] - 8000.0f};
    const TraceResult tr = g_engine.trace_box(piece->s.origin, nullptr, nullptr, below, piece, MASK_WORLD);
    if (tr.fraction < 1.0f) {
        // The random factor runs from 0.5 to 2.0, so marks are 8 to 32 across.
        const int size = static_cast<int>((Com_RandomUnit() * 1.5f + 0.5f) * 16.0f);
        G_SpawnSurfaceMark(SURFACE_MARK_BLOOD, size, size, tr.entity, tr.end, tr.plane.normal);
    }
}

// The next step of a fading piece: gone when its counter has run out.
bool FadeStep(Edict* ent, int fade_from, int step) {
    // Callers set count beforehand. After a false return the entity has been freed and must not be
    // touched.
    ent->count--;
    if (ent->count <= 0) {
        ED_Free(ent);
        return false;
    }
    if (ent->count == fade_from) {
        ent->s.light_flags |= ELF_ALPHA_CODE;
        ent->s.effects = EF_ALPHA_OPAQUE;
    }
    // Also runs on the step that starts the fade. A gib fading from 20 by 12 gains 240 over its
    // last 20 steps, a chip fading from 15 by 17 gains 255; the cap keeps the value within a byte.
    if (ent->count <= fade_from) {
        ent->s.effects = std::min(ent->s.effects + step, 255);
    }
    ent->next_think = level.time + 0.1f;
    return true;
}

// The piece is returned unlinked, so callers set bounds and motion first and link it themselves.
Edict* SpawnDebris(const char* classname, const Vector3& origin, const char* model) {
    Edict* e = ED_Alloc();
    e->classname = classname;
    e->s.origin = origin;
    e->movetype = MOVETYPE_BOUNCE;
    e->solid = SOLID_NOT;
    g_engine.set_model(e, model);
    return e;
}

}  // namespace

void Combat_GibThink(Edict* piece) {
    // The fade step has to come first, as it may free the piece; the short circuit then skips the
    // mark. Remainders 91 to 99 pass, so about one think in eleven leaves blood below.
    if (FadeStep(piece, 20, 12) && Com_Random15() % 100 > 90) {
        BloodMarkBelow(piece);
    }
}

// Runs as the gib's first think, a tenth of a second after the throw, and is timed rather than set
// off by contact. Its 80 counts at 0.1 seconds each give the gib about eight more seconds.
void Combat_GibLand(Edict* piece) {
    BloodMarkBelow(piece);
    piece->count = 80;
    piece->think = Combat_GibThink;
    piece->next_think = level.time + 0.1f;
}

void Combat_ChipThink(Edict* chip) {
    FadeStep(chip, 15, 17);
}

void Combat_FreeDebris(Edict* self, Edict*, Edict*, int, const Vector3&, int, int) {
    ED_Free(self);
}

void Combat_ThrowGib(Edict* ent, int part, int object, const Vector3& /*direction*/) {
    static constexpr const char* GIB_MODELS[] = {"models/props/gibs/gib1.mdx", "models/props/gibs/gib2.mdx",
                                                 "models/props/gibs/gib3.mdx", "models/props/gibs/gib4.mdx",
                                                 "models/props/gibs/gib5.mdx"};
    const Vector3 origin = ObjectCentre(ent, part, object);
    Edict* piece = SpawnDebris("gib", origin, GIB_MODELS[Com_Random15() % 5]);
    piece->mins = {-2, -2, -2};
    piece->maxs = {2, 2, 2};
    // Gibs start with a slow downward speed of 16 to 32 and a little sideways drift, so they drop
    // out of the body instead of flying off.
    piece->velocity = {Com_RandomSigned() * 24.0f, Com_RandomSigned() * 24.0f, -(16.0f + Com_RandomUnit() * 16.0f)};
    piece->angular_velocity = {Com_RandomUnit() * 300.0f, Com_RandomUnit() * 300.0f, Com_RandomUnit() * 300.0f};
    piece->think = Combat_GibLand;
    piece->next_think = level.time + 0.1f;
    g_engine.link_entity(piece);
    G_Sound(piece, CHAN_AUTO, "actors/player/bodyfalls/jibs.wav");
    Combat_SpawnDamageEffect(piece, TE_BLOOD, origin, nullptr, 8);
}

void Combat_GibPart(Edict* ent, int part, int object, const Vector3& direction) {
    // Entities with no gender set never lose parts, and the range test guards the parts array
    // indexed below.
    if (!ent->gender || !Combat_GoreAllowed() || part < 0 || part >= MAX_MODEL_PARTS) {
        return;
    }
    const bool deathmatch = G_IsDeathmatch();
    const auto pieces = [&](int count) {
        // Deathmatch halves the pieces by integer division: 8 becomes 4, 6 becomes 3 and 4 becomes
        // 2.
        for (int i = 0; i < (deathmatch ? count / 2 : count); ++i) {
            Combat_ThrowGib(ent, part, object, direction);
        }
    };
    ModelPart* parts = ent->s.parts;
    if (part == BODY_HEAD) {
        pieces(4);
        parts[BODY_HEAD].flags = 3;
        for (const int wear : {BODY_HEADWEAR, BODY_HAT}) {
            if (parts[wear].model_index) {
                // The model goes from the head before the loose hat is spawned, so the hat isn't
                // shown twice.
                parts[wear].model_index = 0;
                Combat_KnockOffHeadwear(ent, wear, direction);
            }
        }
        // Drops all three hat bits (2, 4 and 8), since the knock-off clears just the one it
        // throws.
        ent->count &= ~0xe;
        return;
    }
    if (part != BODY_LEGS && part != BODY_TORSO) {
        return;
    }
    const auto fully_marked = [&](int p) {
        return (parts[p].flags & (HIDE_LOWER_HALF | HIDE_UPPER_HALF)) == (HIDE_LOWER_HALF | HIDE_UPPER_HALF);
    };
    // Object 0 counts only once both halves of legs and torso are hidden, that is 0x0e and 0x70
    // set in each part. The whole body then bursts: it is no longer sent or solid, and relinking
    // makes the change take effect.
    if (object == 0) {
        if (fully_marked(BODY_LEGS) && fully_marked(BODY_TORSO)) {
            pieces(8);
            ent->server_flags |= SERVER_FLAG_NOT_SENT;
            ent->solid = SOLID_NOT;
            ent->next_think = -1.0f;
            g_engine.link_entity(ent);
        }
        return;
    }
    if (object >= 1 && object <= 6) {
        // One hit hides three objects together: object 2 sets 0x0e, object 5 sets 0x70. Losing
        // half of the legs or torso also zeroes health.
        parts[part].flags |= object <= 3 ? HIDE_LOWER_HALF : HIDE_UPPER_HALF;
        pieces(part == BODY_LEGS ? 8 : 6);
        ent->health = 0;
    }
}

void Combat_KnockOffHeadwear(Edict* ent, int part, const Vector3& direction) {
    // This part only loses its worn bit; nothing is thrown for it.
    if (part == BODY_HEADWEAR) {
        ent->count &= ~HAT_WORN;
        return;
    }
    if (part != BODY_HAT) {
        return;
    }
    struct Hat {
        int bit;
        const char* model;
    };
    static constexpr Hat HATS[] = {{2, "models/props/fedora/fedora.mdx"},
                                   {4, "models/props/stetson/stetson.mdx"},
                                   {8, "models/props/cap/cap.mdx"}};
    // The first bit found decides the model and ends the search, so one call throws at most one
    // hat.
    for (const Hat& hat : HATS) {
        if (!(ent->count & hat.bit)) {
            continue;
        }
        ent->count &= ~hat.bit;
        const Vector3 origin = {ent->s.origin[0], ent->s.origin[1], ent->s.origin[2] + 24.0f};
        Edict* thrown = SpawnDebris("hat", origin, hat.model);
        thrown->mins = {-4, -4, -2};
        thrown->maxs = {4, 4, 2};
        thrown->velocity = V_Scale(direction, 100.0f);
        thrown->velocity[2] += 300.0f;
        g_engine.link_entity(thrown);
        return;
    }
}

void Combat_ThrowArmourChip(Edict* target, const char* model, int size, const Vector3& point) {
    Edict* chip = SpawnDebris("debris", point, model);
    const float s = static_cast<float>(size);
    chip->damage_mode = 1;
    chip->die = Combat_FreeDebris;
    // Size counts twice, in the spread and as the scale. With size 10 the chip gets up to 100
    // sideways either way and -60 to 260 upward, on top of the target's own velocity.
    chip->velocity = V_Add(target->velocity, V_Scale(Vector3{Com_RandomSigned() * s, Com_RandomSigned() * s,
                                                             s + Com_RandomSigned() * 16.0f},
                                                     s));
    chip->angular_velocity = {Com_RandomUnit() * 128.0f, Com_RandomUnit() * 128.0f, Com_RandomUnit() * 128.0f};
    chip->s.light_flags |= ELF_SHADOW;
    // Twenty thinks give about two seconds, with the fade over the last fifteen.
    chip->count = 20;
    chip->think = Combat_ChipThink;
    chip->next_think = level.time + 0.1f;
    g_engine.link_entity(chip);
}

void Combat_SpawnBloodPool(Edict* corpse) {
    if (corpse->onfireent || !Combat_GoreAllowed()) {
        return;
    }
    Vector3 start = corpse->s.origin;
    Vector3 end = {start[0], start[1], start[2] - 8192.0f};
    TraceResult tr = g_engine.trace_box(start, nullptr, nullptr, end, corpse, MASK_CORPSE);
    // Without solid ground under the origin there is no pool.
    if (!(tr.contents & CONTENTS_SOLID)) {
        return;
    }
    // With part bounds available the pool moves under the centre of the first part's first object,
    // which may lie away from the origin, so the ground is traced again from there. The end is
    // lifted 0.1 off the surface.
    if (corpse->s.parts[0].object_bounds[0]) {
        start = ObjectCentre(corpse, 0, 0);
        end = {start[0], start[1], start[2] - 8192.0f};
        tr = g_engine.trace_box(start, nullptr, nullptr, end, corpse, MASK_CORPSE);
        tr.end = V_MA(tr.end, 0.1f, tr.plane.normal);
    }
    G_SpawnSurfaceMark(SURFACE_MARK_POOL, 2, 2, tr.entity, tr.end, tr.plane.normal);
}

// The burst of a body torn apart: a blood spray toward where the blow went,
// blood marks on the walls around, and (for anything but a player) the body
// flies off as a head.
void Misc_GibBurst(Edict* body, Edict* inflictor, int damage) {
    constexpr int BURST_PASSES = 6;
    constexpr int MARK_TRIES = 4;
    body->onfire_frames = 0;

    Vector3 dir = {0.0f, 0.0f, 0.0f};
    if (inflictor) {
        const bool still = inflictor->velocity == Vector3{0.0f, 0.0f, 0.0f};
        // A player or a motionless inflictor gives the direction from itself to the body; a moving
        // one, such as a projectile, gives its own velocity. With no inflictor the direction stays
        // zero.
        dir = inflictor->client || still ? V_Add(body->s.origin, V_Scale(inflictor->s.origin, -1.0f))
                                         : inflictor->velocity;
    }
    Vec_Normalize(dir);
    // The amount is twice the damage, topping out at 128 from 64 damage up.
    TE_Write(TE_GIB_BURST, {body->s.origin, dir, 16, std::clamp(2 * damage, 0, 128), 16, 100});
    g_engine.send_multicast(body->s.origin, MC_VISIBLE);

    for (int pass = 0; pass < BURST_PASSES; ++pass) {
        const Vector3 v = Misc_VelocityForDamage(damage);
        // Each pass makes up to four tries along one random throw and stops at its first mark, so
        // a burst leaves six marks at most.
        for (int attempt = 0; attempt < MARK_TRIES; ++attempt) {
            // The drop is 0 to 5 times the upward throw, so tries reach from above the body to
            // well below it. With 300 upward, the end lies between 300 above and 1200 below.
            const float drop = (1.0f + Com_RandomUnit() * 4.0f) * Com_RandomUnit() * v[2];
            const Vector3 end = {body->s.origin[0] + v[0], body->s.origin[1] + v[1], body->s.origin[2] + v[2] - drop};
            const TraceResult tr = g_engine.trace_box(body->s.origin, nullptr, nullptr, end, body, MASK_WORLD);
            // Only the world takes marks; entities and sky use up a try.
            const bool on_world = tr.fraction < 1.0f && (!tr.entity || tr.entity == g_edicts);
            const bool sky = tr.surface && (tr.surface->flags & SURF_SKY);
            if (!on_world || sky) {
                continue;
            }
            const int size = static_cast<uint8_t>(static_cast<int>((1.5f + Com_RandomUnit() * 5.0f) * 16.0f));
            G_SpawnSurfaceMark(SURFACE_MARK_BLOOD, size, size, tr.entity, tr.end, tr.plane.normal);
            break;
        }
    }
    if (!body->client) {
        Misc_TossHead(body, damage);
    }
    body->damage_mode = 0;
}

void Misc_TossHead(Edict* ent, int damage) {
    constexpr int HEAD_ANIM_PRIORITY = 6;
    ent->s.origin[2] += 32.0f;
    ent->s.skin = 0;
    ent->s.frame = 0;
    ent->s.sound = 0;
    // The segmented parts are switched off before the single gib model replaces the body.
    ent->s.part_count = 0;
    g_engine.set_model(ent, "models/props/gibs/gib3.mdx");
    ent->mins = {-16.0f, -16.0f, 0.0f};
    ent->maxs = {16.0f, 16.0f, 16.0f};
    ent->flags |= FL_DIED;
    ent->damage_mode = 0;
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_BOUNCE;
    ent->velocity = V_Add(ent->velocity, Misc_VelocityForDamage(damage));
    // Players keep their think function, and their animation is pinned to frame 0 at a fixed
    // priority. Other entities lose theirs, so no earlier behaviour runs on the head.
    if (ent->client) {
        ent->client->anim_priority = HEAD_ANIM_PRIORITY;
        ent->client->anim_end = ent->s.frame;
    } else {
        ent->think = nullptr;
    }
    g_engine.link_entity(ent);
}

Vector3 Misc_VelocityForDamage(int damage) {
    Vector3 v = {Com_RandomSigned() * 300.0f, Com_RandomSigned() * 300.0f, 200.0f + Com_RandomUnit() * 400.0f};
    // The step sits exactly at 50: damage 49 gives at most 210 sideways and 140 to 420 up, damage
    // 50 gives 360 and 240 to 720. The burst also uses this vector as the reach of its mark
    // traces.
    const float scale = damage < 50 ? 0.7f : 1.2f;
    for (float& c : v) {
        c *= scale;
    }
    return v;
}
