// The tables of temporary entities that live for several frames (explosion
// slots with the flying gibs, beams, lasers, queued surface marks), their
// per-frame adds, and the sounds and models they register.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

TempEntityTables cl_tents;
TempEntitySounds cl_tent_sounds;
RefModel* cl_gib_models[GIB_MODELS];

namespace {

constexpr float kGibGravity = 400;
// A bounce removes 1.4 times the speed into the surface, which leaves 0.4 of it going back out. On
// a level floor, a fall at 300 leaves at 120, so any slower impact falls under kGibRestSpeed and
// the gib settles.
constexpr float kGibBounce = 1.4f;
constexpr float kGibRestSpeed = 120;
constexpr int kSplatInterval = 500;   // ms between gib splat sounds
constexpr int kBeamStep = 30;

// The order fixes the first index of the landing and footsteps arrays, which CL_RegisterTEntSounds
// fills from these folder names.
constexpr const char* kSurfaces[TENT_SURFACES] = {
    "step pavement", "step rug", "step gravel", "step metal heavy", "step metal light",
    "step tin",      "step marble", "step wood", "step water",
};

void AddBeams() {
    for (const BeamSlot& b : cl_tents.beams) {
        if (!b.model || b.end_time < cl.time) continue;
        Vector3 start = b.start;
        // Entity numbers run one above player numbers. The local player's beam starts from the
        // current view, 22 units down, so it follows the eye between server messages.
        if (b.entity == cl.player_number + 1) {
            start = cl_view.def.view_origin;
            start[2] -= 22;
        }
        Vector3 from, dir, angles;
        for (int i = 0; i < 3; ++i) from[i] = start[i] + b.offset[i];
        for (int i = 0; i < 3; ++i) dir[i] = b.end[i] - from[i];
        Vec_ToAngles(dir, angles);
        const float length = Vec_Normalize(dir);
        RefEntity ent{};
        ent.model = b.model;
        // Places one model every 30 units from the start: a length of 100 gives four, at 0, 30, 60
        // and 90. A zero length gives none.
        for (float at = 0; at < length; at += kBeamStep) {
            Vec_MultiplyAdd(from, at, dir, ent.origin);
            ent.old_origin = ent.origin;
            ent.angles = {angles[0], angles[1], float(Com_Random15() % 360)};
            View_AddRenderEntity(ent);
        }
    }
}

// Moves a flying gib by one update; false when it ends.
bool RunGib(ExplosionSlot& ex) {
    const float dt = (float(cl.time) - ex.last_update) * 0.001f;
    // Updated before the early returns, so time spent at rest or without progress is not added to
    // a later move.
    ex.last_update = float(cl.time);
    if (ex.velocity[0] == 0 && ex.velocity[1] == 0 && ex.velocity[2] == 0) return true;   // resting
    if (dt <= 0) return true;
    const Vector3 from = ex.ent.origin;
    Vector3 to;
    Vec_MultiplyAdd(from, dt, ex.velocity, to);
    ex.velocity[2] -= kGibGravity * dt;
    static const Vector3 mins{-4, -4, -4}, maxs{4, 4, 4};
    const TraceResult tr = CL_FxTrace(from, mins, maxs, to, FX_TRACE_ALL);
    if (tr.start_solid) return false;
    if (tr.fraction < 1) {
        const Vector3& n = tr.plane.normal;
        const float speed = Vec_Length(ex.velocity);
        const float along = Vec_Dot(ex.velocity, n) * kGibBounce;
        for (int i = 0; i < 3; ++i) {
            ex.velocity[i] -= along * n[i];
            if (std::fabs(ex.velocity[i]) < 0.1f) ex.velocity[i] = 0;
        }
        // Sits the gib one unit off the surface, so the next trace does not begin inside it and
        // end the gib through start_solid.
        Vec_MultiplyAdd(tr.end, 1, n, ex.ent.origin);
        const float volume = std::fmin(1.0f, speed * 0.0125f);
        // Volume is speed / 80 capped at 1, so impacts at 16 or slower are silent. The last_splat
        // time is shared by all gibs, which keeps a burst from playing many sounds at once. The
        // second time test lets sounds resume if the client clock has gone back.
        if (volume > 0.2f && (cl.time - cl_tents.last_splat >= kSplatInterval || cl.time < cl_tents.last_splat)) {
            cl_tents.last_splat = cl.time;
            CL_EffectSound(tr.end, cl_tent_sounds.gib_splat, volume, 1, 0.85f);
        }
        // Rest needs a surface that faces mostly up, so gibs do not stick to walls or ceilings.
        // Zero velocity is what later updates recognise as resting.
        if (n[2] > 0.7f && std::fabs(ex.velocity[2]) < kGibRestSpeed) {
            ex.velocity = {0, 0, 0};
            ex.avelocity = {0, 0, 0};
            ex.ent.angles = {0, 0, 0};
            return true;
        }
        CL_BloodEffect(ex.ent.origin, n, PARTICLE_BLOOD, 10);
    } else {
        ex.ent.origin = to;
    }
    CL_BloodEffect(ex.ent.origin, Vector3{0, 0, 0}, PARTICLE_BLOOD, 1);
    for (int i = 0; i < 3; ++i) ex.ent.angles[i] += ex.avelocity[i] * dt;
    return true;
}

void AddExplosions() {
    const float lerp = cl_ent_view.lerp_fraction;
    for (ExplosionSlot& ex : cl_tents.explosions) {
        if (ex.kind == EXPLOSION_FREE) continue;
        // One step is 100 ms: 450 ms after the start, t is 4.5 and f is 4. The slot is freed once
        // f reaches frames - 1, so 6 frames last 500 ms.
        const float t = (float(cl.time) - ex.start) * 0.01f;
        const int f = int(std::floor(t));
        const int last = ex.frames - 1;
        bool ends = f >= last;
        RefEntity& ent = ex.ent;
        switch (ex.kind) {
            case EXPLOSION_FADE:
                if (!ends) ent.alpha = 1 - t / float(last);
                break;
            case EXPLOSION_FLASH:
                ent.alpha = 1;
                break;
            case EXPLOSION_BLAST:
                if (ends) break;
                ent.alpha = float(16 - f) / 16;
                // Skins advance every second step, 0 to 4 over steps 0 to 9, then 5 for steps 10
                // to 12 and 6 after that. Alpha falls by a sixteenth a step, from 1 at step 0 to
                // 0.5 at step 8.
                if (f < 10) {
                    ent.skin_number = f / 2;
                } else {
                    ent.flags |= ERF_TRANSLUCENT;
                    ent.skin_number = f > 12 ? 6 : 5;
                }
                break;
            case EXPLOSION_PUFF:
                ent.alpha = float(5 - f) * 0.2f;
                ent.skin_number = 0;
                ent.flags |= ERF_TRANSLUCENT;
                break;
            case EXPLOSION_GIB:
                if (!ends && !RunGib(ex)) ends = true;
                break;
            default: break;
        }
        if (ends) {
            ex.kind = EXPLOSION_FREE;
            continue;
        }
        if (ex.light != 0) {
            // Fades in a line over frames, one step longer than the slot lives. A light of 300
            // with 6 frames is at 75 when t is 4.5.
            const float intensity = ex.light * (1 - t / float(ex.frames));
            if (intensity > 0)
                View_AddDynamicLight(ent.origin, intensity, ex.light_colour[0], ex.light_colour[1], ex.light_colour[2]);
        }
        // Several rendered frames can share one step, so mark_done limits the slot to one mark. If
        // no rendered frame falls in that 100 ms step, no mark is made.
        if (ex.mark_frame >= 0 && f == ex.mark_frame && !ex.mark_done) {
            ex.mark_done = 1;
            View_AddSurfaceMark(ent.origin, ex.mark_radius, -ex.mark_strength, 1, 1, 1);
        }
        // Slots without a model have already given their light and mark and have nothing more to
        // draw.
        if (!ent.model) continue;
        ent.old_origin = ent.origin;
        ent.frame = ex.base_frame + f + 1;
        ent.old_frame = ex.base_frame + f;
        // With base_frame at -1, as gibs use, step 0 would blend from frame -1; it blends from
        // frame 0 instead.
        if (ent.old_frame < 0) ent.old_frame = ent.frame;
        ent.back_lerp = 1 - lerp;
        View_AddRenderEntity(ent);
    }
}

void AddLasers() {
    for (const LaserSlot& l : cl_tents.lasers)
        if (l.end_time >= cl.time) View_AddRenderEntity(l.ent);
}

void AddMarks() {
    for (QueuedMark& m : cl_tents.marks) {
        if (m.stamp <= 0) continue;
        View_AddSurfaceMark(m.origin, m.radius, m.strength, m.red, m.green, m.blue);
        // Clearing the stamp makes a queued mark last for one rendered frame.
        m.stamp = 0;
    }
}

}  // namespace

// Returns the first free slot, or else clears and reuses the one with the earliest start. The
// result is never null, but a pointer kept from an earlier call may by then describe another
// effect. The caller must set kind, or the slot may still count as free.
ExplosionSlot* CL_AllocExplosion() {
    ExplosionSlot* oldest = &cl_tents.explosions[0];
    for (ExplosionSlot& ex : cl_tents.explosions) {
        if (ex.kind == EXPLOSION_FREE) {
            ex = ExplosionSlot{};
            // Zero is a valid step, so a cleared mark_frame would ask for a mark at once; -1 means
            // none.
            ex.mark_frame = -1;
            return &ex;
        }
        if (ex.start < oldest->start) oldest = &ex;
    }
    *oldest = ExplosionSlot{};
    oldest->mark_frame = -1;
    oldest->base_frame = -1;
    return oldest;
}

void CL_QueueSurfaceMark(const Vector3& origin, float radius, float strength, float red, float green, float blue) {
    for (QueuedMark& m : cl_tents.marks) {
        // Entries stamped with the current time are in use, and any other may be overwritten. When
        // all carry the current time, the new mark is dropped.
        if (m.stamp == cl.time) continue;
        m = QueuedMark{cl.time, origin, radius, strength, red, green, blue};
        return;
    }
}

void CL_ResetTempEntities() {
    // Clearing by bytes relies on the tables holding plain data and on EXPLOSION_FREE being zero.
    // The hook runs last, after the client's own tables are empty.
    memset(cl_tents.explosions, 0, sizeof(cl_tents.explosions));
    memset(cl_tents.beams, 0, sizeof(cl_tents.beams));
    memset(cl_tents.lasers, 0, sizeof(cl_tents.lasers));
    memset(cl_tents.marks, 0, sizeof(cl_tents.marks));
    cl_tents.last_splat = 0;
    if (const auto reset = engine_patch_record.view.hooks.reset_temp_entities) reset();
}

void CL_AddTempEntities() {
    AddBeams();
    AddExplosions();
    AddLasers();
    AddMarks();
}

// Must run before effects play, as they read their handles from cl_tent_sounds. File numbers start
// at 1 while array indexes start at 0, so ric1.wav goes to ricochet[0].
void CL_RegisterTEntSounds() {
    TempEntitySounds& t = cl_tent_sounds;
    char name[64];
    for (int i = 0; i < 3; ++i) {
        snprintf(name, sizeof(name), "weapons/ric%i.wav", i + 1);
        t.ricochet[i] = S_RegisterSfx(name);
    }
    t.arc = S_RegisterSfx("world/arc.wav");
    t.shock = S_RegisterSfx("world/shock.wav");
    t.explosion1[0] = S_RegisterSfx("world/explosion1.wav");
    t.explosion1[1] = S_RegisterSfx("world/explosion1.wav");
    t.explosion2 = S_RegisterSfx("world/explosion2.wav");
    t.fall2 = S_RegisterSfx("actors/player/male/fall2.wav");
    t.fall1 = S_RegisterSfx("actors/player/male/fall1.wav");
    t.gib_splat = S_RegisterSfx("actors/player/bodyfalls/jibs.wav");
    for (int i = 0; i < TENT_SURFACES; ++i) {
        snprintf(name, sizeof(name), "actors/player/%s/land1.wav", kSurfaces[i]);
        t.landing[i] = S_RegisterSfx(name);
        for (int k = 0; k < 4; ++k) {
            snprintf(name, sizeof(name), "actors/player/%s/step%i.wav", kSurfaces[i], k + 1);
            t.footsteps[i][k] = S_RegisterSfx(name);
        }
    }
}

// Fills every entry, because Gibs picks one at random from the whole array.
void CL_RegisterTEntModels() {
    char name[64];
    for (int i = 0; i < GIB_MODELS; ++i) {
        snprintf(name, sizeof(name), "models/props/gibs/gib%i.mdx", i + 1);
        cl_gib_models[i] = ref.LoadModel(name);
    }
}
