// The particle pools: ordinary particles moved by a closed formula and freed
// when faded, weather particles that live for the level, and the emitters
// (sparks and debris) that fly, fall, bounce and leave particle trails.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/effects/effects_testing.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/client/entities/cl_predict.h"

// Hands out particles, weather particles and emitters from fixed arrays and passes the visible
// ones to the view. The two particle kinds move between a free and an active list, while emitters
// are slots with an active flag. CL_ResetParticlePool has to link the lists before the first
// particle can be taken. CL_AddParticles runs the emitters first, so the particles they drop are
// drawn in the same pass. A particle's position is worked out afresh from its birth values and
// age, never stepped, so a changed origin, velocity or time shifts its whole path.
ParticlePools cl_particles;

namespace {

constexpr float kGravity = -40;
constexpr float kEmitterStepLimit = 0.05f;   // s
constexpr float kWeatherCycle = 2;           // s

float ViewDistance(const Vector3& p) { return Vec_Distance(p, cl_view.def.view_origin); }

// Spacing of an emitter's particles by the viewer's distance.
float DistanceSpacing(float v) {
    if (v <= 128) return 0.3f;
    if (v >= 1024) return 4.5f;
    // Linear between the two ends: at 576 units it gives 0.3 + 448 * 4.2 / 896 = 2.4.
    return 0.3f + (v - 128) * (4.2f / 896);
}

// Lays particles along the d units covered in dt seconds. The caller must pass d and dt above zero
// and have set em.direction to the unit direction of that path, which can differ from the
// direction of flight.
void Emit(Emitter& em, const Vector3& start, float d, float dt) {
    const float v = ViewDistance(em.position);
    float spacing = DistanceSpacing(v) * em.spacing;
    // Two caps on the count: 600 particles a second, then 20 a call. For dt = 0.05 the first would
    // allow 30, so the second decides. The following min keeps the spacing within d, so that at
    // least one point is reached.
    spacing = std::max(spacing, d / (600 * dt));
    spacing = std::max(spacing, d * 0.05f);
    spacing = std::min(spacing, d);
    if (spacing <= 0) spacing = 1;

    Vector3 point = start;
    // Starts one spacing in, because the start already had its particle. last_position remembers
    // the last point reached, and the stretch left over becomes part of the next update's path.
    for (float at = spacing; at <= d; at += spacing) {
        for (int i = 0; i < 3; ++i) point[i] = start[i] + at * em.direction[i];
        em.last_position = point;
        // The moment within the step at which the emitter passed this point, and the share of its
        // life left then. With lifetime 1, age 0.5 and dt 0.05, the midpoint has e = 0.025 and rem
        // = 0.475.
        const float e = (at / d) * dt;
        const float rem = (em.lifetime - (em.age + e)) / em.lifetime;
        if (em.kind == PARTICLE_DEBRIS) {
            if (v < 128) continue;
            // Trails grow wider with distance so that they stay visible: spacing 2 at 1024 units
            // gives s = 1.5 and w = 1.5, and w stops at 2.
            const float s = v <= 512 ? 1 : std::min(10.0f, 1 + (v - 512) / 1024);
            const float w = std::clamp(em.spacing * 0.5f * s, 0.5f, 2.0f);
            ref.SpawnParticleEffect(110, 0x400, point, Vector3{0, 0, 0}, 0,
                                    (1 + Com_RandomUnit()) * 0.5f * rem * em.particle_life, 1, 1, 0, 2 * w,
                                    (20 * rem + 2) * w, 2.4f * w, (24 * rem + 2.4f) * w);
            continue;
        }
        Particle* p = CL_NewParticle();
        if (!p) return;
        p->kind = em.kind;
        p->time = std::floor(em.birth_time + 1000 * (em.age + e));
        p->origin = point;
        p->accel = {0, 0, 0};
        p->colour = 0;
        p->alpha = em.alpha_death + (em.alpha_birth - em.alpha_death) * rem;
        // An alpha of 1 takes particle_life seconds to reach zero; a dimmer particle goes sooner.
        p->alpha_rate = -1 / em.particle_life;
        if (em.spiral_radius != 0) {
            em.spiral_angle += em.spin * em.spacing * 0.3f;
            const float c = std::cos(em.spiral_angle) * em.spiral_radius;
            const float s = std::sin(em.spiral_angle) * em.spiral_radius;
            // Bit 1 shifts the particle onto the spiral, bit 2 makes it drift outwards by the same
            // offset over its life. The perpendiculars date from CL_AllocEmitter and do not follow
            // later turns of the path.
            if (em.spiral_mode & 1)
                for (int i = 0; i < 3; ++i) p->origin[i] += c * em.perp1[i] + s * em.perp2[i];
            if (em.spiral_mode & 2)
                for (int i = 0; i < 3; ++i) p->velocity[i] = (c * em.perp1[i] + s * em.perp2[i]) / em.particle_life;
        }
    }
}

void RunEmitter(Emitter& em, float dt) {
    const float remaining = (em.lifetime - em.age) / em.lifetime;
    // With alpha_birth 1 the light goes out once a quarter of the life is left. Its radius shrinks
    // with the life: a light of 32 is down to 16 at half time.
    if (em.light != 0 && em.spiral_radius == 0 && em.lifetime > 0.2f && 32 * remaining * em.alpha_birth > 8)
        View_AddDynamicLight(em.position, remaining * em.light * em.alpha_birth, 1, 0.955f, 0.66f);

    em.velocity[2] -= dt * em.gravity;
    Vec_NormalizeTo(em.velocity, em.direction);
    const Vector3 from = em.last_position;
    Vector3 to;
    Vec_MultiplyAdd(em.position, dt, em.velocity, to);
    const TraceResult tr = CL_FxPointTrace(from, to);
    // An emitter with bounce 0 flies on through surfaces; for it the trace matters only when it
    // starts in solid, which ends the emitter.
    if (em.bounce == 0 || tr.fraction >= 1) {
        if (tr.start_solid) {
            em.active = 0;
            return;
        }
        em.position = to;
    } else {
        const float speed = Vec_Length(em.velocity);
        const Vector3& n = tr.plane.normal;
        // Bounce 1 would cancel the speed into the surface and 2 would mirror it. With 1.9, a
        // speed of 100 into the surface comes back as 90 away from it.
        const float along = Vec_Dot(em.velocity, n) * em.bounce;
        for (int i = 0; i < 3; ++i) {
            em.velocity[i] -= along * n[i];
            if (std::fabs(em.velocity[i]) < 0.1f) em.velocity[i] = 0;
        }
        const float after = Vec_Length(em.velocity);
        if (after < 1) {
            em.active = 0;
            return;
        }
        // Keeps a bounce from adding speed, whatever factor the emitter was given.
        if (after > speed) Vec_Scale(em.velocity, speed / after, em.velocity);
        Vec_NormalizeTo(em.velocity, em.direction);
        // One unit off the surface along its normal, so that the emitter does not rest in the
        // plane it hit.
        Vec_MultiplyAdd(tr.end, 1, n, em.position);
    }
    em.spiral_radius += dt * em.spiral_rate;

    // The path of this update, from the last particle to the new position.
    Vector3 path;
    for (int i = 0; i < 3; ++i) path[i] = em.position[i] - from[i];
    const float d = Vec_Length(path);
    if (d > 0) {
        // Emit reads direction as that of the path, so it is swapped in for the call and the
        // direction of flight is put back afterwards.
        const Vector3 keep = em.direction;
        Vec_NormalizeTo(path, em.direction);
        Emit(em, from, d, dt);
        em.direction = keep;
    }
    em.age += dt;
    if (em.age > em.lifetime) em.active = 0;
}

// Chains the records in array order and makes the whole array free. The count must be at least 1,
// and T must be plain enough to be cleared by memset.
template <typename T>
void ResetList(T* records, int count, T** free_list, T** active) {
    memset(records, 0, sizeof(T) * size_t(count));
    for (int i = 0; i < count - 1; ++i) records[i].next = &records[i + 1];
    records[count - 1].next = nullptr;
    *free_list = records;
    *active = nullptr;
}

template <typename T>
int CountList(const T* p) {
    int n = 0;
    for (; p; p = p->next) ++n;
    return n;
}

}  // namespace

void CL_ResetParticlePool() {
    ResetList(cl_particles.particles, MAX_FX_PARTICLES, &cl_particles.free_list, &cl_particles.active);
    ResetList(cl_particles.weather, MAX_FX_WEATHER, &cl_particles.weather_free, &cl_particles.weather_active);
    memset(cl_particles.emitters, 0, sizeof(cl_particles.emitters));
    // Without this the first step after a reset would be measured from the old time.
    cl_particles.emitter_time = cl.time;
}

// Takes the head of the free list, or returns null when the pool is used up, which callers must
// check. The free list moves on before the record is cleared, as clearing wipes next. The caller
// gets full alpha and downward acceleration and overwrites what it needs.
Particle* CL_NewParticle() {
    Particle* p = cl_particles.free_list;
    if (!p) return nullptr;
    cl_particles.free_list = p->next;
    *p = Particle{};
    p->next = cl_particles.active;
    cl_particles.active = p;
    p->time = float(cl.time);
    p->accel = {0, 0, kGravity};
    p->alpha = 1;
    return p;
}

// Works like CL_NewParticle but leaves alpha and acceleration to the caller.
// CL_AddWeatherParticles restarts these particles and never frees them, so they go back with
// CL_ResetParticlePool.
WeatherParticle* CL_NewWeatherParticle() {
    WeatherParticle* p = cl_particles.weather_free;
    if (!p) return nullptr;
    cl_particles.weather_free = p->next;
    *p = WeatherParticle{};
    p->next = cl_particles.weather_active;
    cl_particles.weather_active = p;
    p->time = float(cl.time);
    return p;
}

// Fills the first idle slot with the defaults of a bouncing spark and returns it for the caller to
// adjust, or null when no slot is idle. The pointer is good for setting up only, since the slot is
// reused once the emitter ends.
Emitter* CL_AllocEmitter(const Vector3& origin, const Vector3& velocity, float lifetime, float particle_life) {
    for (Emitter& em : cl_particles.emitters) {
        if (em.active) continue;
        em = Emitter{};
        em.active = 1;
        em.birth_time = float(cl.time);
        em.lifetime = lifetime;
        em.particle_life = particle_life;
        em.alpha_birth = 1;
        em.alpha_death = 0;
        em.velocity = velocity;
        Vec_NormalizeTo(velocity, em.direction);
        Vec_MultiplyAdd(origin, 1, em.direction, em.position);
        em.last_position = em.position;
        em.spin = 1;
        em.gravity = 400;
        em.kind = PARTICLE_SPARK;
        em.spacing = 1;
        em.bounce = 1.9f;
        em.spiral_mode = 1;
        const Vector3& dir = em.direction;
        // Shuffles the components, then removes the part along dir to get a perpendicular. For dir
        // (1, 0, 0) this gives perp1 (0, -1, 0) and perp2 (0, 0, 1).
        Vector3 p{dir[2], -dir[0], dir[1]};
        const float along = Vec_Dot(p, dir);
        for (int i = 0; i < 3; ++i) p[i] -= along * dir[i];
        Vec_Normalize(p);
        em.perp1 = p;
        Vec_Cross(p, dir, em.perp2);
        return &em;
    }
    return nullptr;
}

void CL_RunEmitters() {
    const int now = cl.time;
    // The client's time follows the server's frame numbers, which may jump
    // anywhere: the step is taken wide enough for any two times.
    const int64_t step = int64_t(now) - int64_t(cl_particles.emitter_time);
    cl_particles.emitter_time = now;
    // Nothing moves for a step of zero or less.
    if (step <= 0) return;
    // Time beyond the limit is dropped and not made up later: a 300 ms gap moves the emitters by
    // 50 ms.
    const float dt = std::min(float(step) * 0.001f, kEmitterStepLimit);
    for (Emitter& em : cl_particles.emitters)
        if (em.active) RunEmitter(em, dt);
}

void CL_AddParticles() {
    CL_RunEmitters();
    const float now = float(cl.time);
    Particle** link = &cl_particles.active;
    // link points at the pointer that leads to p, so a faded particle can be unlinked without
    // knowing its predecessor. It must stay put after a removal.
    while (Particle* p = *link) {
        float t = (now - p->time) * 0.001f;
        if (p->kind >= PARTICLE_SPARK && p->delay != 0) {
            // While waiting, the time passed is taken off the delay and the clock restarts. With a
            // delay of 0.3 s, a frame at 0.1 s leaves 0.2; a frame 0.25 s later then sees an age
            // of 0.05.
            if (p->delay > t) {
                p->delay -= t;
                p->time = now;
                link = &p->next;
                continue;
            }
            t -= p->delay;
        }
        const float alpha = p->alpha + t * p->alpha_rate;
        if (alpha <= 0) {
            *link = p->next;
            p->kind = PARTICLE_PLAIN;
            p->next = cl_particles.free_list;
            cl_particles.free_list = p;
            continue;
        }
        Vector3 at;
        const float t2 = t * t;
        // There is no factor of one half, so an accel of -40 acts as 80 units per second squared:
        // a drop of 10 units after 0.5 s.
        for (int i = 0; i < 3; ++i) at[i] = p->origin[i] + p->velocity[i] * t + p->accel[i] * t2;
        // The last argument takes off the 1000000 ms that CL_BloodEffect adds to a lasting
        // particle, which brings back its spawn time up to float rounding.
        View_AddParticle(at, int(p->colour), std::min(alpha, 1.0f), p->kind, int(p->time - 1000000.0f));
        link = &p->next;
    }
}

void CL_AddWeatherParticles() {
    const float now = float(cl.time);
    for (WeatherParticle* p = cl_particles.weather_active; p; p = p->next) {
        float t = (now - p->time) * 0.001f;
        bool restart = t > kWeatherCycle;
        Vector3 at;
        // The first pass restarts a particle older than the cycle, or finds that it fell below its
        // floor; in that case the second pass restarts it. A restart keeps x and y and picks a
        // random height between floor and top.
        for (int pass = 0; pass < 2; ++pass) {
            if (restart) {
                p->time = now;
                t = 0;
                p->origin[2] = p->floor + Com_RandomUnit() * (p->top - p->floor);
            }
            const float t2 = t * t;
            for (int i = 0; i < 3; ++i) at[i] = p->origin[i] + p->velocity[i] * t + p->accel[i] * t2;
            if (at[2] >= p->floor || restart) break;
            restart = true;
        }
        View_AddWeatherParticle(at, int(p->colour), p->alpha, p->kind, int(p->time - 1000000.0f));
    }
}

void CL_ClearEffects() {
    CL_ResetParticlePool();
    CL_ResetDynamicLights();
    CL_ClearLightStyles();
}

int CL_ActiveParticleCount() { return CountList(cl_particles.active); }
int CL_ActiveWeatherCount() { return CountList(cl_particles.weather_active); }
int CL_ActiveEmitterCount() {
    int n = 0;
    for (const Emitter& em : cl_particles.emitters) n += em.active ? 1 : 0;
    return n;
}

TraceResult CL_FxTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end, int flags) {
    // The trace hook has no flags parameter, so they travel through two globals. Both are put back
    // afterwards, or later traces would run with the effect's settings.
    const int liquids = cl_trace_liquids, entities = cl_trace_entities;
    cl_trace_liquids = (flags & FX_TRACE_LIQUIDS) ? 1 : 0;
    cl_trace_entities = (flags & FX_TRACE_WORLD) ? 0 : 1;
    const TraceResult tr = View_Hooks().trace(start, mins, maxs, end);
    cl_trace_liquids = liquids;
    cl_trace_entities = entities;
    return tr;
}

TraceResult CL_FxPointTrace(const Vector3& start, const Vector3& end) {
    static const Vector3 zero{0, 0, 0};
    return CL_FxTrace(start, zero, zero, end, FX_TRACE_ALL);
}
