// The client's effects: light styles and dynamic lights, muzzle flashes, the
// particle, weather and emitter pools with their effect primitives, entity
// events, temporary entities with their explosion, beam, laser and
// surface-mark tables, and the flame stream and burning flames.
//
// Everything lives in fixed tables except the flame nodes (one heap node per
// flaming entity per rendered frame). Times are client milliseconds (cl.time).
#pragma once

#include <cstdint>

#include "shared/temp_entity_payload.h"
#include "shared/entity_events.h"
#include "shared/ref_api.h"
#include "engine/foundation/cm.h"
#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "shared/shared.h"
#include "engine/foundation/limits.h"

struct ClientEntity;
struct Sfx;

// ---- Light styles and dynamic lights (cl_lights.cpp) -------------------------------
constexpr int LIGHTSTYLE_MAX_LENGTH = 64;

struct LightStyleState {
    int length;
    Vector3 value;                       // red, green, blue (all equal)
    float map[LIGHTSTYLE_MAX_LENGTH];
};

struct DynamicLight {
    int key;                             // entity number, or 0
    Vector3 colour;
    Vector3 origin;
    float radius;                        // 0 = off
    float die_time;                      // ms
    float decay;                         // radius per second
    float minimum_light;
};

struct LightTables {
    LightStyleState styles[MAX_LIGHT_STYLES];
    int last_step;                       // -1 after clearing
    DynamicLight lights[MAX_DYNAMIC_LIGHTS];
};
extern LightTables cl_lights;

void CL_ClearLightStyles();
// Re-reads configstring 1184 + style; 64 characters or more raise
// "svc_lightstyle length=%i" (abort-game).
void CL_SetLightStyle(int style);
void CL_RunLightStyles();
void CL_AddLightStyles();
void CL_ResetDynamicLights();
DynamicLight* CL_AllocDynamicLight(int key);
void CL_RunDynamicLights();
void CL_AddDynamicLights();

// ---- Muzzle flashes (cl_flash.cpp) -------------------------------------------------
void CL_ParseMuzzleFlash(SizeBuffer* msg);
void CL_ParseMuzzleFlash2(SizeBuffer* msg);
void CL_ParseMuzzleFlash3(SizeBuffer* msg);

// ---- Particles, weather and emitters (cl_fx_pools.cpp) -------------------------------

enum PARTICLE_KIND : int {
    PARTICLE_PLAIN = 0,
    PARTICLE_LASTING_BLOOD = 5,
    PARTICLE_BLOOD = 7,
    PARTICLE_SPARK = 50,
    PARTICLE_BEAM_SPARK = 51,
    PARTICLE_DEBRIS = 52,
};

struct Particle {
    Particle* next;
    float time;                          // ms
    Vector3 origin;
    Vector3 velocity;
    Vector3 accel;
    float colour;                        // palette index
    float colour_rate;                   // unused, 0
    float alpha;
    float alpha_rate;                    // per second
    int kind;
    float delay;                         // s; kinds 50 and above
};

struct WeatherParticle {
    WeatherParticle* next;
    float time;
    Vector3 origin;
    Vector3 velocity;
    Vector3 accel;
    float colour;
    float colour_rate;
    float alpha;
    float alpha_rate;
    int kind;
    float top, floor;
};

struct Emitter {
    int active;
    float birth_time;                    // ms
    float age;                           // s
    float lifetime;                      // s
    float alpha_birth, alpha_death;
    Vector3 velocity;
    Vector3 direction;                   // unit
    Vector3 position;
    float particle_life;                 // s
    float spiral_radius, spiral_rate;
    float spiral_angle, spin;
    Vector3 perp1, perp2;
    float gravity;
    int kind;
    float spacing;
    float bounce;
    int spiral_mode;                     // 1 position, 2 velocity
    float light;
    Vector3 last_position;
};

struct ParticlePools {
    Particle particles[MAX_FX_PARTICLES];
    Particle* free_list;
    Particle* active;
    WeatherParticle weather[MAX_FX_WEATHER];
    WeatherParticle* weather_free;
    WeatherParticle* weather_active;
    Emitter emitters[MAX_FX_EMITTERS];
    int emitter_time;                    // client time of the last emitter run
};
extern ParticlePools cl_particles;

void CL_ResetParticlePool();
void CL_ClearEffects();
void CL_AddParticles();
void CL_AddWeatherParticles();
void CL_RunEmitters();
// A particle from the free list at the head of the active list, zeroed with
// time = now, alpha 1 and gravity -40; nullptr when the pool is used up.
Particle* CL_NewParticle();
WeatherParticle* CL_NewWeatherParticle();
// The first free emitter set up as described with its defaults; nullptr when
// all are active.
Emitter* CL_AllocEmitter(const Vector3& origin, const Vector3& velocity, float lifetime, float particle_life);

// ---- Effect primitives (cl_fx_prims.cpp, cl_fx_trails.cpp) ------------------------------
void CL_ParticleBurst(const Vector3& origin, const Vector3& dir, int colour, int count);
void CL_ParticleSpray(const Vector3& origin, const Vector3& dir, int colour, int count);
void CL_ParticleSprayRising(const Vector3& origin, const Vector3& dir, int colour, int count);
void CL_ImpactSparks(const Vector3& origin, const Vector3& dir);
void CL_ExplosionParticles(const Vector3& origin);
void CL_ExplosionParticlesAlt(const Vector3& origin);
void CL_TeleportRing(const Vector3& origin);
void CL_TeleportSparkle(const EntityState* state);
void CL_SpawnBurst(const Vector3& origin, int style);
void CL_LineParticles(const Vector3& start, const Vector3& end);
void CL_BloodEffect(const Vector3& origin, const Vector3& dir, int kind, int count);
void CL_Debris(const Vector3& origin, const Vector3& dir, int count);
void CL_BeamEndSparks(const Vector3& start, const Vector3& end, const Vector3& dir);
void CL_DebrisBurst(const Vector3& origin, const Vector3& dir, int count, float speed, float life_scale,
                    float particle_life_scale, float gravity);
void CL_WeatherSnow(const Vector3& position, float top, float floor);
void CL_WeatherRain(const Vector3& position, float top, float floor);
void CL_FlameTrail(const Vector3& from, const Vector3& to);
void CL_ColourTrail(const Vector3& from, const Vector3& to, int colour);
void CL_AlternatingTrail(const Vector3& from, const Vector3& to);
void CL_BloodTrail(const Vector3& from, const Vector3& to, ClientEntity* ce);
void CL_SmokePuff(const Vector3& origin);
void CL_SmokeTrail(const Vector3& from, const Vector3& to);
void CL_FireColumn(ClientEntity* ce, const Vector3& origin);
void CL_FlySwarm(ClientEntity* ce, const Vector3& origin);
void CL_EnergyBall(const RefEntity& ent);
void CL_TrapParticles(const RefEntity& ent);

// ---- Entity events (cl_fx_events.cpp) ------------------------------------------------
void CL_EntityEvent(const EntityState* state);

// ---- Temporary entities (cl_tent.cpp, cl_tent_tables.cpp) ------------------------------
constexpr int TENT_SURFACES = FOOTSTEP_SURFACES;

enum EXPLOSION_KIND : int {
    EXPLOSION_FREE = 0,
    EXPLOSION_FADE = 2,
    EXPLOSION_FLASH = 3,
    EXPLOSION_PLAIN = 4,
    EXPLOSION_BLAST = 5,
    EXPLOSION_PUFF = 6,
    EXPLOSION_GIB = 7,
};

struct ExplosionSlot {
    int kind;
    RefEntity ent;
    int frames;
    float light;
    Vector3 light_colour;
    float start;                         // ms
    int base_frame;
    Vector3 velocity;
    Vector3 avelocity;
    int mark_frame;                      // -1: none
    float mark_radius, mark_strength;
    float last_update;                   // ms
    int mark_done;
};

struct BeamSlot {
    int entity;
    RefModel* model;
    int end_time;
    Vector3 offset, start, end;
};

struct LaserSlot {
    RefEntity ent;
    int end_time;
};

struct QueuedMark {
    int stamp;
    Vector3 origin;
    float radius, strength;
    float red, green, blue;
};

struct TempEntityTables {
    ExplosionSlot explosions[MAX_EXPLOSIONS];
    BeamSlot beams[MAX_BEAMS];
    LaserSlot lasers[MAX_LASERS];
    QueuedMark marks[MAX_QUEUED_MARKS];
    int last_splat;                      // client time of the last gib splat sound
};
extern TempEntityTables cl_tents;

// Sounds registered with the level's sounds.
struct TempEntitySounds {
    Sfx* ricochet[3];
    Sfx* arc;
    Sfx* shock;
    Sfx* explosion1[2];
    Sfx* explosion2;
    Sfx* fall2;
    Sfx* fall1;
    Sfx* gib_splat;
    Sfx* landing[TENT_SURFACES];
    Sfx* footsteps[TENT_SURFACES][4];
};
extern TempEntitySounds cl_tent_sounds;
constexpr int GIB_MODELS = 5;
extern RefModel* cl_gib_models[GIB_MODELS];

void CL_ParseTEnt(SizeBuffer* msg);
void CL_RegisterTEntSounds();
void CL_RegisterTEntModels();
void CL_ResetTempEntities();
void CL_AddTempEntities();
ExplosionSlot* CL_AllocExplosion();
void CL_QueueSurfaceMark(const Vector3& origin, float radius, float strength, float red, float green, float blue);
// Positioned sound of an effect (volume 1 unless given).
void CL_EffectSound(const Vector3& origin, Sfx* sfx, float volume, float attenuation, float offset);
// True while blood and gibs are hidden by the parental lock.
bool CL_ParentalHidden();

// ---- Flame stream and burning flames (cl_flame.cpp) -----------------------------------
struct FlameNode {
    Vector3 position;
    Vector3 velocity;
    float width_start, width_end, height_start, height_end;
    float lifetime;
    float head_start;
    float alpha_start, alpha_end;
    float age;
    float alpha;
    float width, height;
    Vector3 direction;
    int bounced;
    FlameNode* next;
};

// Timing of one entity's flames (shared by its stream and burning flames).
struct FlameTiming {
    int last;                            // ms
    int previous;                        // ms
    int stop;                            // the list is discarded at the next emission
};

void CL_AddFlameStream(RefEntity& ent, const EntityState& state, int local);
void CL_AddBurningFlames(RefEntity& ent, const EntityState& state, const Vector3& position);
int CL_FlameStreamActive(int number);
int CL_BurningActive(int number);
// Frees every flame list (new level, disconnect, shut-down).
void CL_FreeFlames();
// Frees one entity's stream nodes (numbers outside 0..2047: nothing).
void CL_FreeFlameStream(int number);
const FlameNode* CL_FlameList(int number, bool burning);

// ---- Traces of the effects ---------------------------------------------------------------
enum FX_TRACE : int {
    FX_TRACE_ALL = 0,
    FX_TRACE_WORLD = 1,                  // leave the frame's entities out
    FX_TRACE_LIQUIDS = 2,                // stop at liquids
};
TraceResult CL_FxTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end, int flags);
TraceResult CL_FxPointTrace(const Vector3& start, const Vector3& end);

// ---- Clearing and variables ---------------------------------------------------------------
// Clears particles, lights, light styles, temporary entities and flames.
void CL_ClearAllEffects();
// Registers cl_footsteps, cl_fireworks and cl_bloodtime.
struct FxVars {
    ConsoleVariable* footsteps;
    ConsoleVariable* fireworks;
    ConsoleVariable* bloodtime;
    ConsoleVariable* hand;
};
FxVars& CL_FxVars();
