// The trails and particle effects of moving entities: flame, colour,
// alternating, blood and smoke trails, the smoke puff, the fire column, the
// fly swarm, the energy ball and the trap.
#include <algorithm>
#include <cmath>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

// Draws what moving entities leave behind or carry with them, from particles of the pool or
// sprites of the renderer. The line trails share AlongLine, which calls a small function at even
// steps until the line ends or that function returns false because the pool is empty. Still
// supplies particles without gravity, and each effect adds its own spread, speed and fade. The
// swarm and the energy ball share SwarmPoint and make their particles anew for the current time on
// each call. The fire column and the swarm also keep state in the client entity between calls.
constexpr int kSwarmLife = 60000;     // ms
constexpr int kSwarmRamp = 20000;     // ms

float Unit() { return Com_RandomUnit(); }
float Signed() { return Com_RandomSigned(); }
int RandomMod(int n) { return Com_Random15() % n; }
float RandomIn(int first, int last) { return float(first + Com_Random15() % (last - first + 1)); }

// Calls make(point, index) every step units from `from` towards `to`.
template <typename Make>
void AlongLine(const Vector3& from, const Vector3& to, float step, Make make) {
    Vector3 dir;
    for (int i = 0; i < 3; ++i) dir[i] = to[i] - from[i];
    const float length = Vec_Normalize(dir);
    int index = 0;
    // The start is included and the end is not aimed at: 12 units in steps of 5 give points at 0,
    // 5 and 10. Equal ends give no call at all.
    for (float at = 0; at < length; at += step) {
        Vector3 point;
        Vec_MultiplyAdd(from, at, dir, point);
        if (!make(point, index++)) return;
    }
}

// True when nothing lies between the viewer and the point and the viewer is not inside something
// solid.
bool SightClear(const Vector3& to) {
    const TraceResult tr = CL_FxPointTrace(cl_view.def.view_origin, to);
    return tr.fraction >= 1 && !tr.start_solid;
}

// The per-particle turning rates of the swarm and the energy ball.
float (*SwarmRates())[3] {
    // Filled on first use with rates from 0 to 2.55 and then left alone. New numbers on a later
    // call would make the points jump, as positions are computed from the absolute time.
    static float rates[NUM_VERTEX_NORMALS][3];
    static bool filled = false;
    if (!filled) {
        for (auto& r : rates)
            for (float& v : r) v = float(Com_Random15() & 255) * 0.01f;
        filled = true;
    }
    return rates;
}

// The swarm point of direction i at time T around origin.
Vector3 SwarmPoint(const Vector3& origin, int i, float T) {
    // i must be below NUM_VERTEX_NORMALS, as it indexes both the rates and msg_directions.
    float (*rates)[3] = SwarmRates();
    const float yaw = T * rates[i][0];
    const float pitch = T * rates[i][1];
    const Vector3 forward{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)};
    // The sine swings each point through the centre and out to the other side, with i as its
    // phase. With unit directions a point stays within 64 + 16 = 80 units of the origin.
    const float dist = 64 * std::sin(float(i) + T);
    Vector3 at;
    for (int k = 0; k < 3; ++k) at[k] = origin[k] + 16 * forward[k] + dist * msg_directions[i][k];
    return at;
}

// The fade rate must be negative for the particle to end. At -100 an alpha of 1 is gone after 10
// ms, so the swarm and the ball have to be called again for each frame.
Particle* Still(float colour, float alpha_rate) {
    Particle* p = CL_NewParticle();
    if (!p) return nullptr;
    p->colour = colour;
    p->accel = {0, 0, 0};
    p->alpha_rate = alpha_rate;
    return p;
}

}  // namespace

void CL_FlameTrail(const Vector3& from, const Vector3& to) {
    AlongLine(from, to, 5, [](const Vector3& at, int) {
        // Lasts 0.3 to 0.5 s, short enough for the flame to stay close behind its entity.
        Particle* p = Still(224, -1 / (0.3f + 0.2f * Unit()));
        if (!p) return false;
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = at[j] + RandomIn(-1, 1);
            p->velocity[j] = RandomIn(-5, 5);
        }
        return true;
    });
}

void CL_ColourTrail(const Vector3& from, const Vector3& to, int colour) {
    AlongLine(from, to, 5, [colour](const Vector3& at, int) {
        Particle* p = Still(float(colour), -1 / (0.8f + 0.2f * Unit()));
        if (!p) return false;
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = at[j] + RandomIn(-16, 16);
            p->velocity[j] = RandomIn(-5, 5);
        }
        return true;
    });
}

void CL_AlternatingTrail(const Vector3& from, const Vector3& to) {
    AlongLine(from, to, 5, [](const Vector3& at, int index) {
        Particle* p = Still(float(0xe4 + RandomMod(4)), -1 / (0.3f + 0.2f * Unit()));
        if (!p) return false;
        p->origin = at;
        p->alpha = 0.5f;
        // Even points drift one way along x and odd ones the other, which splits the trail into
        // two strands.
        p->velocity = {(index & 1) ? 10.0f : -10.0f, 0, 0};
        return true;
    });
}

void CL_BloodTrail(const Vector3& from, const Vector3& to, ClientEntity*) {
    const Vector3 none{0, 0, 0};
    AlongLine(from, to, 16, [&none](const Vector3& at, int) {
        // A count of 1 gives the slow, sinking drop. The parental check sits inside the call, and
        // the walk goes on regardless because these drops do not use the pool.
        CL_BloodEffect(at, none, PARTICLE_BLOOD, 1);
        return true;
    });
}

void CL_SmokePuff(const Vector3& origin) {
    // Half of the calls, at random, make no puff, which thins the smoke.
    if (Com_Random15() & 1) return;
    ref.SpawnParticleEffect(8, 0, origin, Vector3{0, 0, 0}, 0, 0.4f, 0.5f, 0, 0.2f, 1, 96, 1, 96);
}

void CL_SmokeTrail(const Vector3& from, const Vector3& to) {
    // Smoke that starts within 64 units of the viewer is left out, as it would fill the view.
    if (Vec_Distance(to, cl_view.def.view_origin) < 64) return;
    Vector3 d;
    for (int i = 0; i < 3; ++i) d[i] = from[i] - to[i];
    float length = Vec_Normalize(d);
    // Walks backwards from the newest point, so the fade grows with the age of the smoke.
    Vector3 p = to;
    float step = 8, fade = 1;
    while (length > 0) {
        fade -= step / 750;
        if (fade < 0) break;
        const float r = (1 + 0.3f * Unit() - 0.15f) * fade;
        const float q = 1 - r;
        // Thinner smoke is larger and spaced wider: r = 1 gives a step of 8, r = 0.5 gives 20.
        // Even the highest r, 1.15, leaves a step of 4.4, so the length keeps shrinking and the
        // loop ends.
        step = 24 * q + 8;
        const float e = (r + 0.5f) * 32;
        const Vector3 v{10 * Unit() - 5, 10 * Unit() - 5, 10 * Unit() - 5};
        if (const auto puff = engine_patch_record.view.hooks.puff) {
            // The hook is handed the point and the eight numbers, and the spawn then reads them
            // back from p and n, so what the hook writes there takes effect.
            float n[8] = {r, q, 1, 0, step, e, step, e};
            puff(&p, n);
            ref.SpawnParticleEffect(110, 0x500, p, v, 0, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        } else {
            ref.SpawnParticleEffect(110, 0x500, p, v, 0, r, q, 1, 0, step, e, step, e);
        }
        length -= step;
        Vec_MultiplyAdd(p, 8, d, p);
    }
    // The glow at the head is a single large sprite, so it is drawn only when the viewer has a
    // clear line to it.
    if (SightClear(to)) ref.SpawnParticleEffect(20, 0x8c, to, Vector3{0, 0, 0}, 0, 0.01f, 1, 1, 0, 50, 50, 50, 50);
}

void CL_FireColumn(ClientEntity* ce, const Vector3& origin) {
    // Spawns once per server frame, however many client frames are drawn in between, unless the
    // entity has moved 12 units or more since its last column.
    if (Vec_Distance(origin, ce->column_origin) < 12 && ce->column_frame == cl.frame.server_frame) return;
    ce->column_origin = origin;
    ce->column_frame = cl.frame.server_frame;
    for (int i = 0; i < 8; ++i) {
        const int z = 20 + RandomMod(10);
        const Vector3 at{origin[0] + 4 * Signed(), origin[1] + 4 * Signed(), origin[2] + 16 + 20 * Signed()};
        const float w1 = float(z + z / 4 + RandomMod(20));
        const float h1 = float(2 * z + RandomMod(25));
        ref.SpawnParticleEffect(110, 0, at, Vector3{0, 0, 0}, 0, 0.6f, 1, 1, 0.15f, float(z), w1, float(z + z / 2), h1);
    }
}

void CL_FlySwarm(ClientEntity* ce, const Vector3& origin) {
    int start;
    // The first call, or one after the last life ran out, begins a new life of kSwarmLife;
    // otherwise the start is worked back from the stored end.
    if (ce->swarm_end < cl.time) {
        ce->swarm_end = cl.time + kSwarmLife;
        start = cl.time;
    } else {
        start = ce->swarm_end - kSwarmLife;
    }
    const int elapsed = cl.time - start;
    const int to_end = ce->swarm_end - cl.time;
    int n = NUM_VERTEX_NORMALS;
    // The count climbs for the first 20 s, holds for 20 s and falls for the last 20 s: 5 s in, a
    // quarter of the points are in use.
    if (elapsed < kSwarmRamp)
        n = int(int64_t(NUM_VERTEX_NORMALS) * elapsed / kSwarmRamp);
    else if (to_end < kSwarmRamp)
        n = int(int64_t(NUM_VERTEX_NORMALS) * to_end / kSwarmRamp);
    // If client time jumps back before the start, elapsed is negative; the clamp turns that into
    // an empty swarm.
    n = std::clamp(n, 0, NUM_VERTEX_NORMALS);
    const float T = float(cl.time) * 0.001f;
    // Takes every second direction, so even a full swarm shows half of the points.
    for (int i = 0; i < n; i += 2) {
        Particle* p = Still(0, -100);
        if (!p) return;
        p->origin = SwarmPoint(origin, i, T);
    }
}

void CL_EnergyBall(const RefEntity& ent) {
    const float T = float(cl.time) * 0.001f;
    for (int i = 0; i < NUM_VERTEX_NORMALS; ++i) {
        Particle* p = Still(0, -100);
        if (!p) return;
        p->origin = SwarmPoint(ent.origin, i, T);
        const float d = Vec_Distance(p->origin, ent.origin);
        // Colour and alpha follow the distance from the centre: 45 units give colour 211 and alpha
        // 0.5. The 90 lies above the 80 units a point can reach, so alpha stays positive.
        p->colour = std::floor(208 + 7 * d / 90);
        p->alpha = 1 - d / 90;
    }
}

// Draws a rising column of 13 points over the 64 units from 14 below the origin to 50 above, then
// eight particles flung out from the corners of a small cube.
void CL_TrapParticles(const RefEntity& ent) {
    Vector3 bottom = ent.origin, top = ent.origin;
    bottom[2] -= 14;
    top[2] += 50;
    AlongLine(bottom, top, 5, [](const Vector3& at, int) {
        Particle* p = Still(224, -1 / (0.3f + 0.2f * Unit()));
        if (!p) return false;
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = at[j] + Signed();
            p->velocity[j] = 15 * Signed();
        }
        p->accel = {0, 0, 40};
        return true;
    });
    for (int i = -1; i <= 1; i += 2) {
        for (int j = -1; j <= 1; j += 2) {
            for (int k = -1; k <= 1; k += 2) {
                Particle* p = Still(float(0xe0 + (Com_Random15() & 3)), 0);
                if (!p) return;
                // The mask 0x17 leaves out the bit worth 8, so the scatter is 0 to 7 or 16 to 23
                // units before Signed scales it.
                p->origin = {ent.origin[0] + 2 * float(i) + Signed() * float(Com_Random15() & 0x17),
                             ent.origin[1] + 2 * float(j) + Signed() * float(Com_Random15() & 0x17),
                             ent.origin[2] + 2 * float(k) + Signed() * float(Com_Random15() & 0x17)};
                Vector3 dir{16.0f * float(j), 16.0f * float(i), 16.0f * float(k)};
                Vec_Normalize(dir);
                // The mask keeps the speed within 0 to 63, even when the subtraction goes below
                // zero.
                Vec_Scale(dir, float((Com_Random15() - 14) & 0x3f), p->velocity);
                p->accel = {0, 0, -40};
                p->alpha_rate = -1 / (0.3f + 0.02f * float(Com_Random15() & 7));
            }
        }
    }
}
