// The light-flare pass: the level's flare table becomes flare lights for the
// renderer and lens effects drawn through the renderer's particle effects. A
// flare's hidden bit persists from frame to frame, so an occluded flare fades
// out once instead of every frame.
#include <algorithm>
#include <cmath>

#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cvar.h"

namespace {

// Walks the level's flare table once per call, tests whether each flare can be seen from the view
// origin and draws it through the renderer's particle effects. View_RunFlares works out position,
// direction and distance, then hands the sun kind to RunSun and other kinds to RunLocal. Local
// flares within range and potential visibility also enter the scene's flare list. The hidden bit
// in each flare's style carries over between calls, so a flare that leaves the view by another way
// than occlusion must have it set too.
constexpr uint8_t kFlareHidden = 0x1;
constexpr uint8_t kFlareFixedSize = 0x2;
constexpr int kSunKind = 1;
constexpr int kEffectFlags = 12;
// Local flares shine through these contents as well; the sun's trace does not pass them.
constexpr int kContentsSeeThrough = CONTENTS_PLAYERCLIP | CONTENTS_LADDER;
// Restarting a trace past see-through contents moves a few units each time;
// this bounds the walk even through a map made of nothing else.
constexpr int kMaxRestarts = 1024;

const Vector3 kZero{0, 0, 0};

// Renderer effect kind of each flare kind; 0 = none.
int EffectKind(int kind) {
    // A kind outside 0 to 5 gives 0, which makes View_RunFlares skip the flare.
    constexpr int kTable[6] = {10, 10, 17, 18, 20, 19};
    return kind >= 0 && kind < 6 ? kTable[kind] : 0;
}

Vector3 Add(const Vector3& a, float s, const Vector3& b) {
    return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}

bool StoppedOnSky(const TraceResult& tr) {
    return tr.fraction < 1 && tr.surface && (tr.surface->flags & SURF_SKY);
}

void DrawVisible(int kind, const Vector3& position, float alpha, float size) {
    ref.SpawnParticleEffect(kind, kEffectFlags, position, kZero, 0, 0.01f, alpha, alpha, 0, size, size, size, size);
}

// Differs from DrawVisible in ending at alpha 0 and in passing 0.1 where that passes 0.01, which
// gives the single fade-out.
void DrawOccluded(int kind, const Vector3& position, float alpha, float size) {
    ref.SpawnParticleEffect(kind, kEffectFlags, position, kZero, 0, 0.1f, alpha, 0, 0, size, size, size, size);
}

void Ghost(int kind, const Vector3& at, const Vector3& colour, float alpha, float size) {
    ref.SpawnParticleEffect(kind, kEffectFlags, at, colour, 0, 0.01f, alpha, alpha, 0, size, size, size, size);
}

void RunSun(const LightFlare& flare, const Vector3& position, const Vector3& direction, const Vector3& v,
            float dot) {
    ViewHooks& h = View_Hooks();
    const Vector3& vo = cl_view.def.view_origin;
    const Vector3 box_min{-8, -8, -8}, box_max{8, 8, 8};

    TraceResult tr = h.trace(vo, box_min, box_max, position);
    // Each restart begins 12 units beyond the last stop along v, so v must be a unit vector
    // towards the sun.
    for (int n = 0; (tr.contents & CONTENTS_SHOOT_THROUGH) && n < kMaxRestarts; ++n)
        tr = h.trace(Add(tr.end, 12, v), box_min, box_max, position);

    int total = 0, sky = 0;
    // When the box trace runs free or stops on sky, total stays 0 and the sun keeps its full
    // intensity, with no division by zero below. Only a blocked box pays for the finer rays.
    if (tr.fraction < 1 && !StoppedOnSky(tr)) {
        // Steps of 4 from -8 to 8 give 5 x 5 = 25 rays, with starts shifted sideways and ends
        // shifted up and down. The share that meets sky dims the sun gradually as it slides behind
        // an edge.
        for (int a = -8; a <= 8; a += 4) {
            for (int b = -8; b <= 8; b += 4) {
                const TraceResult ray =
                    h.trace(Add(vo, float(a), cl_view.right), kZero, kZero, Add(position, float(b), cl_view.up));
                ++total;
                if (StoppedOnSky(ray)) ++sky;
            }
        }
    }

    // Looking straight at the sun (dot 1) gives 0.2, and a dot of 0.2 or less gives 1. With 10 of
    // 25 rays on sky, 0.2 becomes 0.08.
    float intensity = std::min(1.0f, 1.2f - dot);
    if (total > 0) intensity = intensity * float(sky) / float(total);
    float size = ((1 - dot) + 1) * 0.5f * flare.values[3] * 10;

    const Vector3 p = Add(vo, 640, direction);
    // The ghosts lie on the line between this point, 320 units straight ahead, and the sun drawn
    // 640 units away. Positive shares of the length fall on the sun's side, negative ones on the
    // opposite side, so they swing across as the view turns.
    const Vector3 q = Add(vo, 320, cl_view.forward);
    Vector3 w{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const float length = Vec_Normalize(w);

    Ghost(15, Add(q, length * 0.5f, w), {0.3f, 1, 0.6f}, intensity * 0.3f, size * 0.2f);
    Ghost(14, Add(q, length * 0.25f, w), {0.6f, 0.8f, 1}, intensity * 0.2f, size * 0.2f);
    Ghost(13, Add(q, length * -0.25f, w), {0.8f, 1, 0.5f}, intensity * 0.1f, size * 0.4f);
    Ghost(11, Add(q, length * -0.75f, w), {1, 1, 1}, intensity * 2, size);

    // The growth starts from nothing at dot 0.3 and reaches about six times the size at dot 0 with
    // intensity 1. It comes after the ghosts, which keep the smaller size.
    if (dot < 0.3f) {
        const float k = (0.3f - dot) * 3.3333f;
        size = size * (1 + 5 * intensity * k * k);
    }
    DrawVisible(EffectKind(flare.kind), p, intensity, size);
}

void RunLocal(LightFlare& flare, const Vector3& position, const Vector3& v, float dot, float distance) {
    ViewHooks& h = View_Hooks();
    const Vector3& vo = cl_view.def.view_origin;

    TraceResult tr = h.trace(vo, kZero, kZero, position);
    for (int n = 0; (tr.contents & (CONTENTS_SHOOT_THROUGH | kContentsSeeThrough)) && n < kMaxRestarts; ++n) {
        tr = h.trace(Add(tr.end, 6, v), kZero, kZero, position);
        // Solid ends the walk even if the same contents carry a see-through bit; the flare then
        // counts as occluded if the trace was cut short or began in solid.
        if (tr.contents & CONTENTS_SOLID) break;
    }

    const bool occluded = tr.fraction < 1 || tr.start_solid;
    if (occluded) {
        // The fade was already started in an earlier frame, so nothing more is drawn until the
        // flare has been seen again and the bit cleared.
        if (flare.style & kFlareHidden) return;
        flare.style |= kFlareHidden;
    } else {
        flare.style &= uint8_t(~kFlareHidden);
    }

    // Flares dim as the eye comes close: at 128 units 0.5 squared gives 0.25, and from 256 units
    // on the value is 1, held to 0.8.
    float alpha = distance <= 256 ? distance / 256 : 1;
    if (alpha > 0) alpha *= alpha;
    alpha = std::clamp(alpha, 0.0f, 0.8f);

    float size;
    if (flare.style & kFlareFixedSize) {
        size = flare.values[3];
    } else {
        size = ((1 - dot) + 1) * 0.5f * flare.values[3];
        // Beyond 64 units the size grows with distance to offset perspective; 384 is the neutral
        // distance and 768 doubles it.
        if (distance > 64) size = size * distance / 384;
    }

    const int kind = EffectKind(flare.kind);
    if (occluded)
        DrawOccluded(kind, position, alpha, size);
    else
        DrawVisible(kind, position, alpha, size);
}

}  // namespace

void View_RunFlares() {
    // Emptied before the early return, so flares of an earlier frame do not linger while the game
    // is paused or flares are off.
    view_scene.flare_count = 0;
    ViewVars& vars = View_Vars();
    if (vars.sfx_pause->value != 0 || vars.paused->value != 0 || vars.lightflares->value == 0) return;

    ViewHooks& h = View_Hooks();
    const Vector3& vo = cl_view.def.view_origin;
    const int count = std::clamp(cl.flare_count, 0, MAX_CLIENT_FLARES);

    for (int i = 0; i < count; ++i) {
        LightFlare& flare = cl.flares[i];
        // Kinds the game never sends choose no renderer effect.
        if (!EffectKind(flare.kind)) continue;
        const Vector3 stored{flare.values[0], flare.values[1], flare.values[2]};

        Vector3 position, direction;
        float distance;
        bool visible = true;
        if (flare.kind == kSunKind) {
            // For the sun the stored values are a direction, not a place. Putting it 9999 units
            // from the eye each time means walking never brings it nearer.
            position = Add(vo, 9999, stored);
            distance = 9999;
            direction = stored;
        } else {
            position = stored;
            direction = {position[0] - vo[0], position[1] - vo[1], position[2] - vo[2]};
            distance = Vec_Normalize(direction);
            if (distance < 0.1f) distance = 0.1f;
            if (distance > 2000) {
                // Setting the bit without drawing means a flare that comes back into range behind
                // a wall does not flash a fade-out.
                flare.style |= kFlareHidden;
                continue;
            }
            visible = h.in_pvs(vo, position) != 0;
            // Added before the facing test below, so a flare behind the viewer still gives its
            // light to the list.
            if (visible) View_AddFlareLight(position, 64, 1, 1, 1);
        }

        Vector3 v{position[0] - vo[0], position[1] - vo[1], position[2] - vo[2]};
        // The restart steps in both run functions are counted in units along v, so it needs length
        // 1.
        Vec_Normalize(v);
        const float dot = Vec_Dot(direction, cl_view.forward);

        if (flare.kind == kSunKind) {
            // The sun is kept until it is well to the side, because its size still grows below dot
            // 0.3; local flares stop at 0.1.
            if (dot < -0.2f) continue;
            RunSun(flare, position, direction, v, dot);
        } else {
            if (dot < 0.1f || !visible) {
                flare.style |= kFlareHidden;
                continue;
            }
            RunLocal(flare, position, v, dot, distance);
        }
    }
}
