// Temporary entities: one kind byte and its payload from the server message,
// turned into particle effects, renderer effects, sounds and entries of the
// explosion, beam, laser and surface-mark tables.
#include <algorithm>
#include <cmath>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cvar.h"
#include "shared/sound_channels.h"
#include "shared/render_flags.h"


namespace {

constexpr int kMaxFireSize = 30;
constexpr int kMaxSteamRows = 100;
constexpr int kMaxSteamPerRow = 10;
constexpr float kWeatherDepth = 8192;

// One kind's payload, read whole before anything is done with it.
struct Payload {
    // The array lengths here cap how often each letter may appear in a layout: three positions,
    // seven bytes, five shorts, two angles and one direction. ReadPayload does no bounds check of
    // its own, so a layout that needs more must enlarge these first.
    Vector3 pos[3];
    Vector3 dir;
    int bytes[7];
    int shorts[5];
    float angles[2];
};

float Unit() { return Com_RandomUnit(); }
// Gives a remainder below n, so n must not be zero. Callers that take n from the message test it
// first: Weather checks its widths, Gibs checks its spread.
int RandomMod(int n) { return Com_Random15() % n; }
float PlusMinus4() { return (Com_Random15() & 1) ? 4.0f : -4.0f; }
const Vector3 kZero{0, 0, 0};

// Walks the layout string one letter at a time and stores values in arrival order, with a separate
// counter for each kind of value. With "pbb", for example, the position lands in pos[0] and the
// bytes in bytes[0] and bytes[1]. Any letter other than p, d, b or s reads an angle. A false
// result means the message ran out, and the caller must not act on the partly filled payload.
bool ReadPayload(SizeBuffer* msg, const char* layout, Payload& p) {
    int np = 0, nb = 0, ns = 0, na = 0;
    for (const char* c = layout; *c; ++c) {
        switch (*c) {
            case 'p': Msg_ReadPos(msg, p.pos[np++]); break;
            case 'd':
                // A payload cut off here is dropped whole (the read marks
                // the message as read past its end).
                if (msg->read_pos >= msg->cur_size) {
                    Msg_ReadByte(msg);
                    return false;
                }
                MSF_ReadDir(msg, p.dir);
                break;
            case 'b': p.bytes[nb++] = Msg_ReadByte(msg); break;
            case 's': p.shorts[ns++] = Msg_ReadShort(msg); break;
            default: p.angles[na++] = Msg_ReadAngle(msg); break;
        }
    }
    return !Msg_ReadPastEnd(msg);
}

TempEntitySounds& Snd() { return cl_tent_sounds; }

void Sound(const Vector3& at, Sfx* sfx, float attenuation = 1) { CL_EffectSound(at, sfx, 1, attenuation, 0); }

// Draws a number from 0 to 15 and plays a sound for 1, 2 or 3, so three values in sixteen make a
// noise and the other thirteen stay silent.
void RandomRicochet(const Vector3& at) {
    const int r = Com_Random15() & 15;
    if (r >= 1 && r <= 3) Sound(at, Snd().ricochet[r - 1]);
}

// Spawns two puffs along the surface direction, the second slower and with twice the alpha. When
// the scaled direction barely rises, a random lift is added: a wall facing (1, 0, 0) gives a first
// velocity of (12, 0, 0) plus 0 to 4 upward, and a second of (8, 0, 0) plus 0 to 12.
void ImpactPuffs(const Vector3& at, const Vector3& dir, float a) {
    Vector3 v;
    Vec_Scale(dir, 12, v);
    if (v[2] <= 1) v[2] += float(RandomMod(5));
    ref.SpawnParticleEffect(8, 0, at, v, 0, 0.4f, a, 0, 0.2f, 1, 96, 1, 96);
    Vec_Scale(dir, 8, v);
    if (v[2] <= 1) v[2] += float(RandomMod(13));
    ref.SpawnParticleEffect(8, 0, at, v, 0, 0.5f, 2 * a, 0, 0.2f, 1, 80, 1, 80);
}

// Takes a slot from CL_AllocExplosion, which recycles the oldest one when the table is full, so
// the result needs no null check. The start is set to the client time; callers that want the
// effect tied to the server frame overwrite it with ServerStart afterwards.
ExplosionSlot* Slot(int kind, const Vector3& origin, int frames, float light, float r, float g, float b, int flags) {
    ExplosionSlot* ex = CL_AllocExplosion();
    ex->kind = kind;
    ex->ent.origin = origin;
    ex->frames = frames;
    ex->light = light;
    ex->light_colour = {r, g, b};
    ex->ent.flags = flags;
    ex->start = float(cl.time);
    return ex;
}

// Backdates an effect by 100 ms, which is one animation step in AddExplosions. If the client time
// equals the frame's server time, the effect is already at step 1.
float ServerStart() { return float(cl.frame.server_time - 100); }

// The big blast slot of the explosions.
void BlastSlot(const Vector3& at) {
    ExplosionSlot* ex = Slot(EXPLOSION_BLAST, at, 6, 300, 1, 0.8f, 0.5f, 0);
    ex->start = ServerStart();
    // The mark step must stay below frames - 1, because AddExplosions frees the slot at that step
    // before it looks at marks. With 6 frames the slot ends at step 5, so step 4 is the last one
    // that can leave a mark.
    ex->mark_frame = 4;
    ex->mark_radius = 64;
    ex->mark_strength = 0.4f;
}

void SmallFire(const Vector3& at, const Vector3& dir, int size) {
    // This is a whole-number division, so q is 0 for sizes 0 to 29 and 1 at the cap of 30. The (q
    // + 1) factors below therefore double at the cap and do not grow in between.
    const float q = float(size / kMaxFireSize);
    const float g = 1.5f + Unit();
    Vector3 v;
    // The push depends on how far the surface faces up. With q at 0, a floor (z = 1) gives 0.5 *
    // 12.8 = 6.4, a wall (z = 0) gives 19.2 and a ceiling (z = -1) gives 32.
    Vec_Scale(dir, (1.5f - dir[2]) * (q + 1) * 12.8f, v);
    ref.SpawnParticleEffect(111, 0, at, v, 0, 0.7f + 0.25f * Unit(), 1, 1, 0, 40 * g, 60 * g * (q + 1), 48 * g,
                            72 * g * (q + 1));
    ref.SpawnParticleEffect(110, 0, at, v, 0, 1 + 0.25f * Unit(), 1, 1, 0, 40 * g, 60 * g * (q + 1), 48 * g,
                            72 * g * (q + 1));
}

// The position is taken by value because the function moves it 48 units outward for the last,
// motionless effect. The first two effects start at the point passed in. One random g scales all
// three, so their sizes vary together.
void BigFire(Vector3 at, const Vector3& dir, int size) {
    const float q = float(size / kMaxFireSize);
    const float g = 1.5f + 0.5f * Unit();
    Vector3 v;
    // The absolute value makes floors and ceilings push equally: with q at 0 both give 2.5 * 19.2
    // = 48, while a wall gives 1.5 * 19.2 = 28.8.
    Vec_Scale(dir, (std::fabs(dir[2]) + 1.5f) * (q + 1) * 19.2f, v);
    ref.SpawnParticleEffect(111, 0, at, v, 0, 0.7f + 0.25f * Unit(), 1, 1, 0, 20 * g, 60 * g * (q + 1), 24 * g,
                            72 * g * (q + 1));
    ref.SpawnParticleEffect(110, 0x400, at, v, 0, 1 + 0.25f * Unit(), 1, 1, 0, 40 * g, 60 * g * (q + 1), 48 * g,
                            72 * g * (q + 1));
    Vec_MultiplyAdd(at, 48, dir, at);
    ref.SpawnParticleEffect(116, 0x400, at, kZero, 0, 2 + 0.25f * Unit(), 1, 1, -2.9f, 40 * g, 60 * g * (q + 1),
                            48 * g, 72 * g * (q + 1));
}

float FireworksValue() {
    const float f = CL_FxVars().fireworks->value;
    // NaN has to be caught before the clamp, since std::clamp would hand it through and converting
    // NaN to int in Fireworks is undefined.
    return std::isnan(f) ? 0 : std::clamp(f, 0.0f, 10.0f);
}

// Debris of the small explosions: the whole-number value of cl_fireworks
// times the size.
int Fireworks(int size) { return int(FireworksValue()) * size; }

// Debris of the big explosions: cl_fireworks times the scaled size, then
// the whole number.
int Fireworks(float scaled_size) { return int(FireworksValue() * scaled_size); }

// Speed and gravity both follow the upward part of the direction. With f at 1, a floor (z = 1)
// gives speed 400 and gravity 800, a wall (z = 0) gives 200 and 520, and a ceiling (z = -1) gives
// 200 and 240. The max keeps downward directions from reducing the speed below the wall value.
void Debris(const Vector3& at, const Vector3& dir, int count, float f) {
    const float z = dir[2];
    const float speed = (std::max(z, 0.0f) + 1) * 0.5f * f * 400;
    const float gravity = ((z + 1) * 0.35f + 0.3f) * f * 800;
    CL_DebrisBurst(at, dir, count, speed, 1.5f, 1, gravity);
}

// Position, direction, size, density.
void SmallExplosion(TEMP_ENTITY_KIND kind, const Payload& p) {
    Vector3 at;
    Vec_MultiplyAdd(p.pos[0], 5, p.dir, at);
    const int size = std::min(p.bytes[0], kMaxFireSize);
    const int density = p.bytes[1];
    // Density counts in tenths, so 10 gives a scale of 1 and 25 gives 2.5. Zero and values above
    // 100 fall back to 1. The scale affects debris speed and gravity, not the number of pieces.
    const float scale = (density >= 1 && density <= 100) ? float(density) * 0.1f : 1;
    if (kind != TE_EXPLOSION_NO_DEBRIS) Debris(at, p.dir, Fireworks(size), scale * 0.2f);
    // TE_DEBRIS stops here with no blast, fire or sound. The other kinds place the blast 5 units
    // off the surface, then move a further 40 units out for the fire and the sound.
    if (kind == TE_DEBRIS) return;
    BlastSlot(at);
    Vec_MultiplyAdd(at, 40, p.dir, at);
    SmallFire(at, p.dir, size);
    Sound(at, Snd().explosion1[0]);
}

// The rocket, underwater and grenade explosions.
void BigExplosion(TEMP_ENTITY_KIND kind, const Payload& p) {
    Vector3 at = p.pos[0];
    const int size = std::min(p.bytes[0], kMaxFireSize);
    const float distance = Vec_Distance(at, cl_view.def.view_origin);
    // Debris grows with distance from the eye: 0.2 at the eye, 0.6 at 512 units and 1 from 1024
    // on, doubled for grenades. For size 20 at 512 units with cl_fireworks at 1, the count is
    // int(6 * 0.6) = 3.
    float f = distance >= 1024 ? 1 : distance / 1024 * 0.8f + 0.2f;
    if (kind == TE_GRENADE_EXPLOSION) f *= 2;
    Debris(at, p.dir, Fireworks(float(size / 3) * f), f);
    BlastSlot(at);
    Vec_MultiplyAdd(at, 16, p.dir, at);
    // This extra effect needs the eye to be more than 128 units away with a clear line to the
    // point. The distance test comes first, so a near blast costs no trace.
    if (Vec_Distance(at, cl_view.def.view_origin) > 128) {
        const TraceResult tr = CL_FxPointTrace(cl_view.def.view_origin, at);
        if (tr.fraction >= 1 && !tr.start_solid)
            ref.SpawnParticleEffect(20, 0x40c, at, kZero, 0, 0.3f, 1, 0, 0.05f, 200, 500, 200, 500);
    }
    BigFire(at, p.dir, size);
    Sound(at, kind == TE_ROCKET_EXPLOSION  ? Snd().explosion1[0]
              : kind == TE_WATER_EXPLOSION ? Snd().explosion1[1]
                                           : Snd().explosion2);
}

void Weather(const Payload& p, bool rain) {
    const int count = p.shorts[0], width_x = p.shorts[1], width_y = p.shorts[2], height = p.shorts[3];
    for (int i = 0; i < count; ++i) {
        // Every column is one weather particle: a full pool ends the loop
        // before its trace.
        if (!cl_particles.weather_free) return;
        // Centres the column on the origin: a width of 100 gives offsets from -50 to 49. A width
        // of zero or less gives no offset, which also keeps RandomMod from dividing by zero.
        const int ox = width_x > 0 ? RandomMod(width_x) - width_x / 2 : 0;
        const int oy = width_y > 0 ? RandomMod(width_y) - width_y / 2 : 0;
        const Vector3 top{p.pos[0][0] + float(ox), p.pos[0][1] + float(oy), p.pos[0][2] + float(height / 2 + 1)};
        Vector3 bottom = top;
        bottom[2] -= kWeatherDepth;
        const TraceResult tr = CL_FxPointTrace(top, bottom);
        // A trace that reaches its full 8192 units found no ground. The column is skipped, because
        // the particle needs a height to end at.
        if (tr.fraction >= 1) continue;
        int h = int(std::fabs(top[2] - tr.end[2]));
        if (rain) {
            // Rain starts 1 to h units below the top, and a gap under one unit uses exactly 1 so
            // that RandomMod never sees zero. Snow starts 0 to h - 1 below, with h raised to 1 for
            // the same reason.
            const float z = h == 0 ? top[2] - 1 : top[2] - float(1 + RandomMod(h));
            CL_WeatherRain({top[0], top[1], z}, top[2], tr.end[2]);
        } else {
            if (h == 0) h = 1;
            CL_WeatherSnow({top[0], top[1], top[2] - float(RandomMod(h))}, top[2], tr.end[2]);
        }
    }
}

// The byte holds tenths, so 5 gives 0.5, and zero selects the caller's default. Nothing caps the
// result: a byte of 20 gives 2.
float AlphaByte(int value, float none) { return value == 0 ? none : float(value) * 0.1f; }

void SmokePuff(int effect, const Payload& p) {
    const int s = p.bytes[0];
    const float alpha = AlphaByte(p.bytes[1], 0.5f);
    const float fs = float(s);
    ref.SpawnParticleEffect(effect, 0x20, p.pos[0], Vector3{0, 0, 10 + 4 * (2 * Unit() - 1)}, 0, 0.7f, alpha, 0, 0.3f,
                            fs, float(s + s / 4) + 10 * (2 * Unit() - 0.5f), float(s + s / 2),
                            float(s + s / 4) + 15 * (2 * Unit() - 0.5f));
}

// A non-zero velocity is used as it stands. Otherwise a random drift is made, and the pointer
// still matters: null bases the upward speed on the size, while a zero vector bases it on rise.
// The drift uses whole division, so a size of 20 drifts up to 2 units sideways and a size below 8
// not at all.
void DustPuff(const Vector3& at, const Vector3* velocity, int s, float rise, float life, float alpha) {
    Vector3 v;
    if (velocity && ((*velocity)[0] != 0 || (*velocity)[1] != 0 || (*velocity)[2] != 0)) {
        v = *velocity;
    } else {
        const float eighth = float(s / 8);
        v = {(2 * Unit() - 1) * eighth, (2 * Unit() - 1) * eighth,
             velocity ? 2 * Unit() * rise : (2 * Unit() + 1) * float(s / 4)};
    }
    const int t = s - s / 5;
    ref.SpawnParticleEffect(8, 0, at, v, 0, life, alpha, 0, 1.8f, float(s), float(4 * s) + 16 * (2 * Unit() - 1),
                            float(t), float(6 * t) + 16 * (2 * Unit() - 1));
}

void Decal(const Payload& p) {
    const int k = p.bytes[0];
    const float w = float(p.bytes[1]), h = float(p.bytes[2]);
    Vector3 d;
    Ang_ToVectors(Vector3{p.angles[0], p.angles[1], 0}, &d, nullptr, nullptr);
    if (k == 2) {
        // One random factor serves both width and height, so the mark changes size but keeps its
        // proportions.
        const float r = 2 * Unit() - 1;
        ref.SpawnParticleEffect(2, 6, p.pos[0], d, 0, 0.6f, 1, 0, 0.2f, 0, w + 0.5f * r * w, 0, h + 0.5f * r * h);
        return;
    }
    float life = 10;
    // Kind 1 gets a lifetime long enough to be permanent in practice. Kinds 0 and 5 take theirs
    // from the bloodtime setting and are dropped when the parental setting hides them; other kinds
    // last 10.
    if (k == 1) {
        life = 1000000;
    } else if (k == 0 || k == 5) {
        if (CL_ParentalHidden()) return;
        life = CL_FxVars().bloodtime->value * 40;
    }
    ref.SpawnParticleEffect(k, 2, p.pos[0], d, 0, life, 1, 0, 9, w, w, h, h);
}

void Steam(const Payload& p) {
    // The caps bound the work one message can cause: 100 rows of 10 make at most 1000 spawn calls.
    const int rows = std::min(p.bytes[0], kMaxSteamRows);
    const int per_row = std::min(p.bytes[1], kMaxSteamPerRow);
    const float spread = float(p.bytes[2]), rise = float(p.bytes[3]);
    const float alpha = AlphaByte(p.bytes[4], 0.2f);
    Vector3 at = p.pos[0];
    for (int i = 0; i < rows; ++i) {
        const float fi = float(i);
        for (int k = 0; k < per_row; ++k) {
            // A fresh -2..1 on each axis.
            Vector3 v;
            for (int c = 0; c < 3; ++c) v[c] = 25 * p.dir[c] + float(RandomMod(4) - 2);
            v[2] += fi;
            ref.SpawnParticleEffect(10, 0, at, v, 0, 1 + 0.25f * float(RandomMod(8)), alpha, alpha, 0.2f,
                                    fi * spread + PlusMinus4(), fi * spread + PlusMinus4(),
                                    rise + fi * spread + PlusMinus4(), rise + fi * spread + PlusMinus4());
        }
        // The step grows with the row number, so rows spread out with distance: rows 0 to 4 sit at
        // 0, 0, 0.8, 2.4 and 4.8 units along a unit direction.
        Vec_MultiplyAdd(at, 0.8f * fi, p.dir, at);
    }
}

void Gibs(const Payload& p) {
    if (CL_ParentalHidden()) return;
    const int count = p.bytes[0], speed = p.bytes[1], spread = p.bytes[2], v = p.bytes[3];
    Sound(p.pos[0], Snd().gib_splat);
    for (int i = 0; i < count; ++i) {
        ExplosionSlot* ex = CL_AllocExplosion();
        ex->kind = EXPLOSION_GIB;
        ex->ent.model = cl_gib_models[RandomMod(GIB_MODELS)];
        Vector3 origin = p.pos[0];
        // A spread of 16 gives offsets from -16 to 15 on each axis, plus an extra lift on z. Zero
        // skips the block, as RandomMod cannot take 0.
        if (spread) {
            for (float& c : origin) c += float(RandomMod(2 * spread) - spread);
            if (spread == 16) origin[2] += 16 * Unit();
        }
        ex->ent.origin = origin;
        const float fv = float(v);
        Vector3 vel{fv * Com_RandomSigned(), fv * Com_RandomSigned(), 3 * fv * Unit() + 120};
        for (int c = 0; c < 3; ++c) vel[c] += float(speed) * p.dir[c];
        const float length = Vec_Length(vel);
        // Scales the whole vector down to a speed of 500, which keeps its direction.
        if (length > 500) Vec_Scale(vel, 500 / length, vel);
        ex->velocity = vel;
        ex->avelocity = {600 * Unit(), 600 * Unit(), 600 * Unit()};
        ex->ent.light_flags = ELF_SHADOW;
        ex->ent.flags = ERF_SPIN;
        // Steps last 100 ms and the slot ends at frames - 1, so a gib lives between 14.9 and 19.8
        // seconds unless RunGib ends it sooner.
        ex->frames = 150 + RandomMod(50);
        ex->base_frame = -1;
        // Both times must be set together: RunGib measures its first move from last_update, and a
        // stale zero there would fling the gib by the whole client time.
        ex->start = ex->last_update = float(cl.time);
    }
}

void PiercingBeam(const Payload& p) {
    const Vector3& a = p.pos[0];
    const Vector3& b = p.pos[1];
    Vector3 line;
    for (int i = 0; i < 3; ++i) line[i] = b[i] - a[i];
    const float length = Vec_Length(line);
    // Beams under 32 units draw nothing, end sparks included.
    if (length < 32) return;
    Vector3 mid, angles;
    for (int i = 0; i < 3; ++i) mid[i] = (a[i] + b[i]) * 0.5f;
    Vec_ToAngles(line, angles);
    // Width grows with length up to 512 units: 256 gives 2, and 512 or more gives 4.
    const float w = length >= 512 ? 4 : length / 128;
    // Eight copies about the same midpoint are rolled in steps of 22.5 degrees, from 0 to 157.5.
    // That covers the half turn, so the flat sprites show some width from any side.
    for (int k = 0; k < 8; ++k) {
        const Vector3 facing{angles[0], angles[1], float(k) * 22.5f};
        ref.SpawnParticleEffect(23, 0xc6, mid, facing, 0, 0.1f, 0.3f, 0, 0, length, length, w, 2 * w);
    }
    CL_BeamEndSparks(a, b, p.dir);
}

void Splash(const Payload& p) {
    const int count = p.bytes[0], splash = p.bytes[1];
    // Kinds 1 and 7 make the same paired emitters, but 7 is silent. Either allocation failing ends
    // the loop, since the emitter pool has nothing left for later pairs.
    if (splash == 1 || splash == 7) {
        for (int i = 0; i < count; ++i) {
            const Vector3 v{float(RandomMod(256) - 128), float(RandomMod(256) - 128), p.dir[2]};
            Emitter* first = CL_AllocEmitter(p.pos[0], v, 0.64f * Unit(), 0.1f);
            if (!first) break;
            first->light = 32;
            if (!CL_AllocEmitter(p.pos[0], v, 0.2f, 0.05f)) break;
        }
        if (splash != 7) Sound(p.pos[0], Snd().arc, 3);
    } else if (splash == 6) {
        CL_BloodEffect(p.pos[0], p.dir, PARTICLE_BLOOD, count);
    } else {
        static constexpr int kColours[7] = {0x00, 0xe0, 0xb0, 0x50, 0xd0, 0xe0, 0xe8};
        // The range test keeps kinds above 7 from indexing past the seven colours; they use colour
        // 0.
        CL_ParticleBurst(p.pos[0], p.dir, splash <= 6 ? kColours[splash] : 0, count);
    }
}

// Beams with and without an offset; the client has no beam model.
void Beam(const Payload& p, bool with_offset) {
    const int entity = p.shorts[0];
    if (const auto note = engine_patch_record.view.hooks.beam) note(&p.pos[0], &p.pos[1], &p.dir);
    BeamSlot* slot = nullptr;
    // Looks for the entity's own slot before any free one, so a repeated beam replaces its
    // predecessor instead of taking a second slot.
    for (BeamSlot& b : cl_tents.beams) {
        if (b.entity == entity) {
            slot = &b;
            break;
        }
    }
    if (!slot) {
        for (BeamSlot& b : cl_tents.beams) {
            if (!b.model || b.end_time < cl.time) {
                slot = &b;
                break;
            }
        }
    }
    if (!slot) {
        Com_Print("beam list overflow!\n");
        return;
    }
    slot->entity = entity;
    slot->model = nullptr;
    slot->end_time = cl.time + 200;
    slot->start = p.pos[0];
    slot->end = p.pos[1];
    slot->offset = with_offset ? p.pos[2] : kZero;
}

void Laser(const Payload& p, uint32_t colours) {
    for (LaserSlot& l : cl_tents.lasers) {
        // A slot ending exactly now still counts as live, matching the test in AddLasers. When
        // every slot is live the new laser is dropped without a message.
        if (l.end_time >= cl.time) continue;
        l.ent = RefEntity{};
        l.ent.origin = p.pos[0];
        l.ent.old_origin = p.pos[1];
        l.ent.flags = ERF_BEAM | ERF_TRANSLUCENT;
        l.ent.frame = 4;
        l.ent.alpha = 0.3f;
        // Picks one of the four packed colour bytes by shifting 0, 8, 16 or 24 bits. For
        // 0xd0d1d2d3, a shift of 8 gives 0xd2.
        l.ent.skin_number = int((colours >> ((Com_Random15() % 4) * 8)) & 0xff);
        l.end_time = cl.time + 100;
        return;
    }
}

// Every named kind has its case (the compiler checks), so a new kind cannot
// go unhandled.
void Act(TEMP_ENTITY_KIND kind, Payload& p) {
    const Vector3& at = p.pos[0];
    switch (kind) {
        case TE_GUNSHOT:
        case TE_GUNSHOT_SPARKS:
            ImpactPuffs(at, p.dir, 0.2f);
            RandomRicochet(at);
            if (kind == TE_GUNSHOT_SPARKS) {
                const int n = 3 + RandomMod(6);
                for (int i = 0; i < n; ++i) {
                    Vector3 v;
                    // Each axis draws its own speed, so sparks fan out a little around a slanted
                    // direction. An axis where the direction is zero stays zero.
                    for (int c = 0; c < 3; ++c) v[c] = (200 + 300 * Unit()) * p.dir[c] * 0.5f;
                    if (!CL_AllocEmitter(at, v, (1 + Unit()) * 0.2f, 0.05f)) break;
                }
            }
            break;
        case TE_BLOOD: CL_BloodEffect(at, kZero, PARTICLE_BLOOD, p.bytes[0]); break;
        case TE_BOLT_SPARKS: {
            CL_ImpactSparks(at, p.dir);
            ExplosionSlot* ex = Slot(EXPLOSION_FADE, at, 4, 150, 1, 1, 0, ERF_FULL_BRIGHT | ERF_TRANSLUCENT);
            // The clamp guards against a z slightly beyond 1 from rounding, for which acos would
            // return NaN. Straight up gives a first angle of 0 and a level direction gives 90.
            ex->ent.angles = {std::acos(std::clamp(p.dir[2], -1.0f, 1.0f)) * float(180 / M_PI),
                              std::atan2(p.dir[1], p.dir[0]) * float(180 / M_PI), 0};
            ex->start = ServerStart();
            break;
        }
        case TE_PIERCING_BEAM: PiercingBeam(p); break;
        case TE_SILENT_IMPACT:
        case TE_SPARKS:
        case TE_EMPTY_FIRST:
        case TE_EMPTY_SECOND: break;
        case TE_EXPLOSION:
        case TE_EXPLOSION_NO_DEBRIS:
        case TE_DEBRIS: SmallExplosion(kind, p); break;
        case TE_FIREBALL:
        case TE_FIREBALL_ALT:
        case TE_FIREBALL_LOUD: {
            ExplosionSlot* ex = Slot(EXPLOSION_BLAST, at, 19, 350, 1, 0.5f, 0.5f, ERF_FULL_BRIGHT);
            ex->base_frame = 30;
            ex->ent.angles[1] = float(RandomMod(360));
            CL_ExplosionParticles(at);
            Sound(at, Snd().explosion1[kind == TE_FIREBALL_LOUD ? 1 : 0]);
            break;
        }
        case TE_FLASH_BURST:
        case TE_FLASH_BURST_LOUD: {
            ExplosionSlot* ex = Slot(EXPLOSION_BLAST, at, 4, 100, 1, 1, 0.6f, ERF_FULL_BRIGHT);
            ex->ent.angles[1] = float(RandomMod(360));
            ex->start = ServerStart();
            if (kind == TE_FLASH_BURST_LOUD) Sound(at, Snd().explosion1[1]);
            break;
        }
        case TE_RICOCHET: {
            CL_Debris(at, p.dir, 1 + RandomMod(6));
            if (Com_Random15() & 1) Sound(at, Snd().ricochet[0]);
            break;
        }
        case TE_SPLASH: Splash(p); break;
        case TE_BUBBLE_TRAIL: CL_LineParticles(at, p.pos[1]); break;
        case TE_BURST_HOT: CL_ParticleBurst(at, p.dir, 0xd0, 40); break;
        case TE_BURST_COLD: CL_ParticleBurst(at, p.dir, 0xb0, 40); break;
        case TE_BULLET_SPARKS: RandomRicochet(at); break;
        case TE_PARTICLE_SPRAY: CL_ParticleSpray(at, p.dir, p.bytes[1], p.bytes[0]); break;
        case TE_BEAM:
        case TE_BEAM_ALT: Beam(p, false); break;
        case TE_GREEN_FLASH: {
            ExplosionSlot* ex = Slot(EXPLOSION_BLAST, at, 4, 350, 0, 1, 0, ERF_FULL_BRIGHT | ERF_TRANSLUCENT);
            ex->ent.alpha = 0.3f;
            break;
        }
        case TE_PARTICLE_EXPLOSION: CL_ExplosionParticlesAlt(at); break;
        case TE_TELEPORT_RING:
            CL_TeleportRing(at);
            Sound(at, S_RegisterSfx("misc/bigtele.wav"), 0);
            break;
        case TE_LASER: Laser(p, 0xd0d1d2d3u); break;
        case TE_BEAM_OFFSET: Beam(p, true); break;
        case TE_SPRAY_FLASH: {
            CL_ParticleSpray(at, p.dir, p.bytes[1], p.bytes[0]);
            ExplosionSlot* ex = Slot(EXPLOSION_FLASH, at, 2, float(100 + RandomMod(75)), 1, 1, 0.3f, ERF_BEAM);
            ex->start = float(cl.frame.server_time) - 0.1f;
            break;
        }
        case TE_SPARK_SPRAY: CL_ParticleSpray(at, p.dir, 0xdf, 30); break;
        case TE_IMPACT_SPARKS: CL_ImpactSparks(at, p.dir); break;
        case TE_FIREBALL_SHORT: {
            ExplosionSlot* ex = Slot(EXPLOSION_BLAST, at, 15, 350, 1, 0.5f, 0.5f, ERF_FULL_BRIGHT);
            if (Com_Random15() & 1) ex->base_frame = 15;
            ex->ent.angles[1] = float(RandomMod(360));
            CL_ExplosionParticles(at);
            break;
        }
        case TE_RISING_SPRAY: CL_ParticleSprayRising(at, p.dir, p.bytes[1], p.bytes[0]); break;
        case TE_SMOKE_PUFF: SmokePuff(9, p); break;
        case TE_DARK_SMOKE_PUFF: SmokePuff(128, p); break;
        case TE_DUST_PUFF: DustPuff(at, nullptr, p.bytes[0], 0, 4.5f, AlphaByte(p.bytes[1], 0.4f)); break;
        case TE_DUST_CLOUD:
            DustPuff(at, &p.pos[1], p.bytes[0], float(p.bytes[2]), float(p.bytes[1]), AlphaByte(p.bytes[3], 0.4f));
            break;
        case TE_FLAME: {
            const int z = 20 + RandomMod(10);
            const float a = float(p.bytes[0]) * 0.1f;
            ref.SpawnParticleEffect((Com_Random15() & 1) ? 111 : 110, 0, at, kZero, 0, a, 1, 0, a * 0.25f, float(z),
                                    float(z + z / 4 + RandomMod(20)), float(z + z / 2), float(2 * z + RandomMod(25)));
            break;
        }
        case TE_SNOW: Weather(p, false); break;
        case TE_RAIN: Weather(p, true); break;
        case TE_LASTING_BLOOD: CL_BloodEffect(at, p.dir, PARTICLE_LASTING_BLOOD, 1); break;
        case TE_SURFACE_MARK: Decal(p); break;
        case TE_BURNT_OUT: CL_QueueSurfaceMark(at, 96, -1, 1, 1, 1); break;
        case TE_ROCKET_EXPLOSION:
        case TE_WATER_EXPLOSION:
        case TE_GRENADE_EXPLOSION: BigExplosion(kind, p); break;
        case TE_SOFT_IMPACT:
            ImpactPuffs(at, p.dir, 0.05f);
            RandomRicochet(at);
            break;
        case TE_MELEE_IMPACT: ImpactPuffs(at, p.dir, 0.2f); break;
        case TE_STEAM: Steam(p); break;
        case TE_COLOURED_MARK:
            // The strength byte is centred on 127: 0 gives -1, 127 gives 0 and 254 gives 1. The
            // colour bytes map 0 to 255 onto 0 to 1.
            CL_QueueSurfaceMark(at, float(p.shorts[0]), float(p.bytes[3] - 127) / 127, float(p.bytes[0]) / 255,
                                float(p.bytes[1]) / 255, float(p.bytes[2]) / 255);
            break;
        case TE_WORLD_EFFECT: ref.PlaceWorldEffect(at, p.pos[1][0]); break;
        case TE_GIB_BURST: Gibs(p); break;
    }
}

}  // namespace

void CL_EffectSound(const Vector3& origin, Sfx* sfx, float volume, float attenuation, float offset) {
    S_QueueSound(&origin, 0, CHAN_AUTO, sfx, volume, attenuation, offset);
}

void CL_ParseTEnt(SizeBuffer* msg) {
    const int kind = Msg_ReadByte(msg);
    if (kind < 0) return;   // the message ended; the parser reports it
    // An unknown kind has no layout, so its length cannot be known and the rest of the message
    // cannot be parsed. The lines below index the table with kind and rely on this call not
    // returning.
    if (kind >= TENT_KINDS || !TENT_PAYLOAD[kind]) Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseTEnt: bad type");
    // Zeroed so that fields the layout does not mention read as 0 in Act.
    Payload p{};
    if (!ReadPayload(msg, TENT_PAYLOAD[kind], p)) return;
    Act(TEMP_ENTITY_KIND(kind), p);
}
