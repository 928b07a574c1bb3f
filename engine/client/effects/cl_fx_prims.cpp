// The effect primitives the temporary entities and muzzle flashes start:
// bursts, sprays, sparks, explosions, teleports, blood, debris emitters and
// weather particles.
#include <algorithm>
#include <cmath>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"

namespace {

// Starts effects by taking particles, weather particles or emitters from the pools and setting
// their birth values; moving and drawing them is left to the pools' per-frame functions. Most
// bursts begin with Plain, which sets colour and fade, and then overwrite what differs. The
// emitter effects adjust the defaults of CL_AllocEmitter, and their particles appear as the
// emitters run. When a pool is empty an effect stops early and keeps what it has already started.
// Ordinary blood bypasses the pools and goes to the renderer.
float Unit() { return Com_RandomUnit(); }
// n must be above zero. Added to a colour base, RandomMod(8) picks one of eight neighbouring
// palette entries.
int RandomMod(int n) { return Com_Random15() % n; }
// A random whole number in first..last.
float RandomIn(int first, int last) { return float(first + Com_Random15() % (last - first + 1)); }
// The rate is negative, in alpha per second, so base and spread read as seconds of life:
// FadeRate(0.5, 0.3) lets a particle of alpha 1 last 0.5 to 0.8 s.
float FadeRate(float base, float spread) { return -1 / (base + spread * Unit()); }

// Leaves the pool's full alpha and downward acceleration in place, so a caller that wants neither
// must overwrite them.
Particle* Plain(float colour) {
    Particle* p = CL_NewParticle();
    if (!p) return nullptr;
    p->colour = colour;
    p->alpha_rate = FadeRate(0.5f, 0.3f);
    return p;
}

// One distance d serves the three axes, which spreads the particles along dir, while the jitter is
// drawn per axis. The sign of accel_z makes the spray sink or rise.
void Spray(const Vector3& origin, const Vector3& dir, int colour, int count, float accel_z) {
    for (int i = 0; i < count; ++i) {
        Particle* p = Plain(float(colour));
        if (!p) return;
        const float d = RandomIn(0, 7);
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = origin[j] + d * dir[j] + RandomIn(-4, 3);
            p->velocity[j] = RandomIn(-20, 20);
        }
        p->accel[2] = accel_z;
    }
}

void Explosion(const Vector3& origin, int colour_base) {
    for (int i = 0; i < 256; ++i) {
        Particle* p = Plain(float(colour_base + RandomMod(8)));
        if (!p) return;
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = origin[j] + RandomIn(-16, 15);
            p->velocity[j] = RandomIn(-192, 191);
        }
        // Replaces Plain's fade with a life of 0.625 to 1 s (0.5 / 0.8 to 0.8 / 0.8).
        p->alpha_rate = -0.8f / (0.5f + 0.3f * Unit());
    }
}

float BloodDistanceFactor(const Vector3& origin) {
    const float d = Vec_Distance(origin, cl_view.def.view_origin);
    if (d <= 128) return 1;
    // Enlarges distant blood: 2 at 256 units, and the limit of 10 from 1280 units on.
    return std::min(10.0f, 1 + (d - 128) / 128);
}

}  // namespace

// Hidden when the lock is on and the override is off; CL_BloodEffect asks this before it spawns
// anything.
bool CL_ParentalHidden() {
    ViewVars& v = View_Vars();
    return v.parental_lock->value != 0 && v.parental_override->value == 0;
}

// The direction is ignored: the particles leave one point to all sides, with the vertical speed
// halved.
void CL_ParticleBurst(const Vector3& origin, const Vector3&, int colour, int count) {
    for (int i = 0; i < count; ++i) {
        Particle* p = Plain(float(colour + RandomMod(8)));
        if (!p) return;
        p->origin = origin;
        for (int j = 0; j < 3; ++j) p->velocity[j] = RandomIn(-10, 10);
        p->velocity[2] *= 0.5f;
    }
}

void CL_ParticleSpray(const Vector3& origin, const Vector3& dir, int colour, int count) {
    Spray(origin, dir, colour, count, -40);
}

void CL_ParticleSprayRising(const Vector3& origin, const Vector3& dir, int colour, int count) {
    Spray(origin, dir, colour, count, 40);
}

void CL_ImpactSparks(const Vector3& origin, const Vector3& dir) {
    for (int i = 0; i < 40; ++i) {
        Particle* p = Plain(float(0xe0 + RandomMod(8)));
        if (!p) return;
        const float d = RandomIn(0, 15);
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = origin[j] + d * dir[j] + RandomIn(-4, 3);
            p->velocity[j] = 30 * dir[j] + RandomIn(-40, 40);
        }
    }
}

void CL_ExplosionParticles(const Vector3& origin) { Explosion(origin, 0xe0); }
void CL_ExplosionParticlesAlt(const Vector3& origin) { Explosion(origin, 0xd0); }

// Spreads particles over a disc and throws them outwards, downwards, then back. It asks for 4096,
// so it can drain the pool and leave other effects without particles until some fade.
void CL_TeleportRing(const Vector3& origin) {
    static constexpr int kColours[4] = {16, 104, 168, 144};
    for (int i = 0; i < 4096; ++i) {
        Particle* p = Plain(float(kColours[RandomMod(4)]));
        if (!p) return;
        const float a = Unit() * 2 * float(M_PI);
        const float c = std::cos(a), s = std::sin(a);
        const float r = RandomIn(0, 31);
        const float speed = RandomIn(70, 133);
        p->origin = {origin[0] + c * r, origin[1] + s * r, origin[2] + 8 + RandomIn(0, 89)};
        p->velocity = {c * speed, s * speed, RandomIn(-100, -69)};
        // The pull points back along the particle's own angle. At speed 100 the distance grows by
        // 100t - 100t², which turns round after 0.5 s and 25 units. The upward 160 likewise lifts
        // particles that start out sinking.
        p->accel = {-100 * c, -100 * s, 160};
        p->alpha_rate = -0.3f / (0.5f + 0.3f * Unit());
    }
}

void CL_TeleportSparkle(const EntityState* state) {
    for (int i = 0; i < 8; ++i) {
        Particle* p = Plain(219);
        if (!p) return;
        p->origin = {state->origin[0] + RandomIn(-16, 15), state->origin[1] + RandomIn(-16, 15),
                     state->origin[2] + RandomIn(-8, -1)};
        p->velocity = {RandomIn(-14, 14), RandomIn(-14, 14), RandomIn(80, 87)};
        // Full alpha lasts 2 s. A particle rising at 80 under the pool's -40 peaks 40 units up
        // after 1 s and is back at its starting height as it vanishes.
        p->alpha_rate = -0.5f;
    }
}

void CL_SpawnBurst(const Vector3& origin, int style) {
    // Styles 9 and 10 have colour bases of their own; any other style takes 0xe0.
    const int base = style == 9 ? 0xd0 : style == 10 ? 0x40 : 0xe0;
    for (int i = 0; i < 500; ++i) {
        Particle* p = Plain(float(base + RandomMod(8)));
        if (!p) return;
        p->origin = {origin[0] + RandomIn(-16, 15), origin[1] + RandomIn(-16, 15), origin[2] - 24 + RandomIn(0, 55)};
        for (int j = 0; j < 3; ++j) p->velocity[j] = RandomIn(-20, 20);
        p->alpha_rate = FadeRate(1, 0.3f);
    }
}

void CL_LineParticles(const Vector3& start, const Vector3& end) {
    Vector3 dir;
    for (int i = 0; i < 3; ++i) dir[i] = end[i] - start[i];
    const float length = Vec_Normalize(dir);
    // The end point itself is not aimed at: a line of 100 units gets particles at 0, 32, 64 and
    // 96, and one of no length gets none.
    for (float at = 0; at < length; at += 32) {
        Particle* p = Plain(float(4 + RandomMod(8)));
        if (!p) return;
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = start[j] + at * dir[j] + RandomIn(-2, 2);
            p->velocity[j] = RandomIn(-5, 5);
        }
        p->velocity[2] += 6;
        p->accel = {0, 0, 0};
        p->alpha_rate = FadeRate(1, 0.2f);
    }
}

void CL_BloodEffect(const Vector3& origin, const Vector3& dir, int kind, int count) {
    if (CL_ParentalHidden()) return;
    // Ordinary blood is made by the renderer and ignores dir; the other kinds use the particle
    // pool below.
    if (kind == PARTICLE_BLOOD) {
        const float factor = BloodDistanceFactor(origin);
        for (int i = 0; i < count; ++i) {
            Vector3 v{RandomIn(-75, 74), RandomIn(-75, 74), std::min(RandomIn(-50, 99), 100.0f)};
            Vec_Scale(v, 0.5f, v);
            // A single drop, as CL_BloodTrail asks for, hardly spreads and sinks at 20 instead of
            // flying off.
            if (count == 1) v = {v[0] * 0.02f, v[1] * 0.02f, -20};
            const float size = (0.5f + 0.2f * RandomIn(0, 14)) * factor;
            ref.SpawnParticleEffect(71 + RandomMod(9), count == 1 ? 0 : 1, origin, v, 0, 1, 1, 0, -1, size, size,
                                    size, size);
        }
        return;
    }
    // Remembers the newest particle for the lasting case below; it stays null when the count is
    // zero or the pool was empty from the start.
    Particle* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Particle* p = Plain(float(0x80 + RandomMod(8)));
        if (!p) break;
        static constexpr float kReach[4] = {0, 1, 8, 9};
        const float d = kReach[RandomMod(4)];
        for (int j = 0; j < 3; ++j) {
            p->origin[j] = origin[j] + d * dir[j] + RandomIn(-4, 3);
            p->velocity[j] = RandomIn(-20, 20);
        }
        p->velocity[2] *= 0.5f;
        p->kind = kind;
        last = p;
    }
    // One particle of the splash becomes the stain, placed exactly at the origin.
    if (kind == PARTICLE_LASTING_BLOOD && last) {
        last->origin = origin;
        // The stain's age is negative for 1000 s. With a speed of 20 left in, it would be drawn
        // 20000 units away, so velocity and acceleration must be zero.
        last->velocity = {0, 0, 0};
        last->accel = {0, 0, 0};
        // Born 1000000 ms ahead, the particle has an alpha above 1, which CL_AddParticles cuts to
        // 1. It starts to fade at Plain's rate once that time is reached.
        last->time = float(cl.time) + 1000000.0f;
    }
}

// Each piece is three emitters sharing one start and velocity: a lit one with a random life below
// 0.64 s, and two short ones without light. RunEmitter shows no light for a life of 0.2 s or less,
// so some pieces stay dark.
void CL_Debris(const Vector3& origin, const Vector3& dir, int count) {
    Vector3 from;
    Vec_MultiplyAdd(origin, 1, dir, from);
    for (int i = 0; i < count; ++i) {
        Vector3 v;
        for (int j = 0; j < 3; ++j) v[j] = (200 + 300 * Unit()) * dir[j] * 0.5f;
        Emitter* em = CL_AllocEmitter(from, v, 0.64f * Unit(), 0.1f);
        if (!em) return;
        em->light = 32;
        for (int k = 0; k < 2; ++k)
            if (!CL_AllocEmitter(from, v, 0.2f, 0.05f)) return;
    }
}

void CL_BeamEndSparks(const Vector3& start, const Vector3& end, const Vector3& dir) {
    Vector3 towards;
    for (int i = 0; i < 3; ++i) towards[i] = end[i] - start[i];
    Vec_Normalize(towards);
    struct Group {
        const Vector3* at;
        const Vector3* dir;
        int count;
        float speed;
        float particle_life;
    };
    // Two to four sparks leave the start towards the end, and three to six leave the end along
    // dir, faster but with shorter-lived particles.
    const Group groups[2] = {{&start, &towards, 2 + RandomMod(3), 200, 0.5f}, {&end, &dir, 3 + RandomMod(4), 300, 0.1f}};
    for (const Group& g : groups) {
        for (int i = 0; i < g.count; ++i) {
            Vector3 d = *g.dir;
            d[0] += float(RandomMod(20) - 10) * 0.03f;
            d[1] += float(RandomMod(20) - 10) * 0.03f;
            Vector3 v;
            // The jittered direction is not normalised again, so the speed varies a little along
            // with the angle.
            Vec_Scale(d, g.speed, v);
            const float lifetime = 0.5f + Unit();
            Emitter* em = CL_AllocEmitter(*g.at, v, lifetime, g.particle_life);
            if (!em) return;
            em->spiral_radius = 0.4f;
            // Closes the spiral from 0.4 to zero just as the emitter's life runs out.
            em->spiral_rate = -0.4f / lifetime;
            em->gravity = 200;
            em->kind = PARTICLE_BEAM_SPARK;
            em->spacing = 1;
            em->spin = 0.5f;
            // Both spiral bits: particles are shifted onto the spiral and also drift outwards.
            em->spiral_mode = 3;
        }
    }
}

void CL_DebrisBurst(const Vector3& origin, const Vector3& dir, int count, float speed, float life_scale,
                    float particle_life_scale, float gravity) {
    for (int i = 0; i < count; ++i) {
        // One factor between 0.5 and 1 scales both lives, so a piece that flies longer also leaves
        // a longer-lasting trail.
        const float k = (1 + Unit()) / 2;
        Vector3 d;
        for (int j = 0; j < 3; ++j) d[j] = dir[j] + float(RandomMod(20) - 10) * 0.1f;
        // When dir points straight up, the height part is drawn anew from 0.5 to 1.45, as the
        // jitter of -1 to 0.9 could cancel it and leave the piece flying flat.
        if (dir[2] == 1) d[2] = 0.5f + float(RandomMod(20)) * 0.05f;
        Vector3 v;
        Vec_Scale(d, speed, v);
        Emitter* em = CL_AllocEmitter(origin, v, life_scale * k, particle_life_scale * k);
        if (!em) return;
        em->gravity = gravity;
        em->kind = PARTICLE_DEBRIS;
        em->spacing = 2;
        // Returns a tenth of the speed into a surface, so debris mostly slides on where a spark
        // would rebound.
        em->bounce = 1.1f;
    }
}

// top and floor bound the random heights at which CL_AddWeatherParticles restarts the flake;
// position sets x and y for good but the height for the first fall only.
void CL_WeatherSnow(const Vector3& position, float top, float floor) {
    WeatherParticle* p = CL_NewWeatherParticle();
    if (!p) return;
    p->origin = position;
    p->colour = float(10 + RandomMod(8));
    p->velocity = {0, 0, -50};
    p->alpha = 0.4f;
    p->top = top;
    p->floor = floor;
}

void CL_WeatherRain(const Vector3& position, float top, float floor) {
    WeatherParticle* p = CL_NewWeatherParticle();
    if (!p) return;
    p->origin = position;
    p->colour = float(10 + RandomMod(8));
    p->velocity = {0, 0, -225};
    // Rain also accelerates: after 1 s a drop has fallen 225 + 20 = 245 units, against 50 for
    // snow.
    p->accel = {0, 0, -20};
    p->alpha = 0.25f;
    p->top = top;
    p->floor = floor;
}
