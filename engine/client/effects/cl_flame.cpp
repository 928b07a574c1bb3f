// The flame stream of a flamethrower and the burning flames of a burning
// entity: a short list of flame nodes per entity that fly from the muzzle,
// slide along what they hit, grow and shrink over their life, and are drawn
// as a row of renderer effects between successive nodes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/effects/effects_testing.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/collision_records.h"
#include "shared/render_flags.h"

namespace {

// The reach trace is as long as an unhindered stream node can fly in its life: 900 units a second
// for 0.8 s is 720.
constexpr float kStreamReach = 720;
constexpr float kBurnReach = 30;
constexpr float kNodeSpeed = 900;
constexpr float kProbeStep = 4;
constexpr int kScorchInterval = 100;   // ms
constexpr int kMaxRowEffects = 21;

// The list heads have no initialisers and rely on static storage to start as null. Each list owns
// its nodes, newest first.
struct FlameLists {
    FlameNode* stream[MAX_EDICTS];
    FlameNode* burning[MAX_EDICTS];
    FlameTiming local;                 // the local player's stream
    // -1 means no mark has been made yet, so the first hit is not held back by the interval.
    int last_scorch = -1;              // ms
};
FlameLists g;

// Taking the head by reference leaves the owner's pointer null, so the same call can empty a whole
// list or cut off the tail behind a node.
void FreeList(FlameNode*& head) {
    while (head) {
        FlameNode* next = head->next;
        delete head;
        head = next;
    }
}

// Lists left at exit are freed with the program.
struct FreeAtExit {
    ~FreeAtExit() { CL_FreeFlames(); }
} g_free_at_exit;

const Vector3 kBoxMin{-2, -2, -4}, kBoxMax{2, 2, 4};
const Vector3 kNodeMin{-16, -16, -16}, kNodeMax{16, 16, 16};
const Vector3 kZero{0, 0, 0};

// Nodes collide as 32-unit cubes, much wider than the 4 by 4 by 8 box of the reach traces, so a
// node can touch a wall that the reach trace passed.
TraceResult NodeTrace(const Vector3& from, const Vector3& to) {
    return CL_FxTrace(from, kNodeMin, kNodeMax, to, FX_TRACE_WORLD | FX_TRACE_LIQUIDS);
}

// Returns the seconds since the previous client time. A second call at the same cl.time leaves the
// pair alone and gives the same step again, so one entity's stream and burning flames can share a
// timing. A gap above 200 ms counts as 100: from 1000 to 1300, previous becomes 1200 and the step
// is 0.1 s.
float Step(FlameTiming& t) {
    if (cl.time != t.last) {
        t.previous = t.last;
        t.last = cl.time;
    }
    if (t.last - t.previous > 200) t.previous = t.last - 100;
    const float dt = float(t.last - t.previous) * 0.001f;
    return dt > 0 ? dt : 0;   // the clock went back
}

// Pushes a node when the flag asks for one; returns it (or nullptr).
FlameNode* Emit(FlameNode*& head, FlameTiming& t, bool flag, float reach, int contents) {
    // Contents matter only when the way ahead is short. A burning entity's reach is at most 30, so
    // for it the liquid test alone decides.
    if (reach > 48 || !(contents & CONTENTS_LIQUID)) {
        if (flag) {
            // A restart drops what is left of the earlier burst. Otherwise Draw would join the new
            // node to the old ones as one row.
            if (t.stop) {
                FreeList(head);
                t.stop = 0;
            }
            FlameNode* n = new FlameNode{};
            n->next = head;
            head = n;
            return n;
        }
        // Releasing the trigger frees nothing: the nodes fly on, and the mark makes the next start
        // begin a new list.
        if (head) t.stop = 1;
    } else {
        t.stop = 1;
    }
    return nullptr;
}

void SetupNode(FlameNode* n, const Vector3& at, const Vector3& forward, float base, float end_w, float end_h,
               float lifetime, float head_start) {
    // One random factor sizes the whole node, with half its deviation applied to the start size.
    // For r = 1.3, a base of 16 starts at 18.4 and an end width of 300 becomes 390.
    const float r = 1.3f - 0.6f * Com_RandomUnit();
    n->position = at;
    Vec_Scale(forward, kNodeSpeed, n->velocity);
    n->direction = forward;
    n->width_start = n->height_start = base * (r + 1) / 2;
    n->width_end = end_w * r;
    n->height_end = end_h * r;
    n->lifetime = lifetime;
    n->head_start = head_start;
    // Opacity starts above 1 and falls in a straight line, so it stays at 1 or more for the first
    // third of the life. Move and Draw use it as the sign of a live node.
    n->alpha_start = 1.5f;
    n->alpha_end = 0;
    n->width = n->width_start;
    n->height = n->height_start;
}

// Holds borrowed pointers to the caller's locals and state, so it must not outlive the call that
// built it.
struct UpdateContext {
    float dt;
    bool local;
    bool other_stream;        // another entity's stream
    const TraceResult* reach;
    const EntityState* state; // the shooter's
    const Vector3* start;     // the stream's start; none for burning flames
};

// Looks through a see-through surface: the probe that decides, or none when
// the node moves on unhindered.
bool LookThrough(const FlameNode& n, const TraceResult& tr, const Vector3& to, float dt, TraceResult& hit) {
    // The distance left in this step beyond the surface. At 900 units a second and 0.02 s a step
    // is 18 units; a hit halfway leaves 9, which gives probes at 4 and 8.
    float d = Vec_Length(n.velocity) * dt;
    if (!tr.start_solid) d *= 1 - tr.fraction;
    const int probes = int(d / kProbeStep) + 1;
    float probed = kProbeStep;
    for (int i = 0; i < probes && probed <= d; ++i, probed += kProbeStep) {
        Vector3 probe;
        Vec_MultiplyAdd(tr.end, probed, n.direction, probe);
        const TraceResult p = NodeTrace(probe, to);
        // Still inside the see-through solid, so look further along. The first probe that is not
        // decides the result.
        if (p.start_solid && (p.contents & CONTENTS_SHOOT_THROUGH)) continue;
        if (p.fraction < 1 && d > probed) {
            hit = p;
            return true;
        }
        return false;
    }
    return false;
}

void Scorch(const TraceResult& reach, const EntityState& state) {
    if (const auto due = engine_patch_record.view.hooks.flame_mark_due) {
        if (!due(g.last_scorch, cl.time, &state)) return;
    } else if (g.last_scorch >= 0 && cl.time >= g.last_scorch && cl.time - g.last_scorch < kScorchInterval) {
        return;
    }
    g.last_scorch = cl.time;
    Vector3 at;
    // The mark goes where the muzzle's reach trace ended, 8 units off that surface, and not where
    // the node itself hit.
    Vec_MultiplyAdd(reach.end, 8, reach.plane.normal, at);
    const bool wood = reach.surface && strstr(reach.surface->name, "wood");
    View_AddSurfaceMark(at, 48, wood ? -0.2f : -0.05f, 1, 1, 1);
}

void Bounce(FlameNode& n, const TraceResult& tr, const Vector3* stream_start) {
    const Vector3& normal = tr.plane.normal;
    // Steep undersides take out more than the inward speed, which turns the flame back down. Under
    // a flat ceiling (normal z of -1) k is 1.75, so an upward speed of 100 becomes -75. Floors and
    // walls use 1, a plain slide.
    const float k = normal[2] < -0.25f ? 1 - (normal[2] + 0.25f) : 1;
    const float along = Vec_Dot(n.velocity, normal) * k;
    for (int i = 0; i < 3; ++i) {
        n.velocity[i] -= along * normal[i];
        if (std::fabs(n.velocity[i]) < 0.1f) n.velocity[i] = 0;
    }
    // Lifts the node 4 units off the surface, so its next trace does not begin on the plane it
    // just hit.
    Vec_MultiplyAdd(tr.end, 4, normal, n.position);
    Vec_NormalizeTo(n.velocity, n.direction);
    // Later contacts only slide. Without this return, a node dragging along a wall would lose
    // speed and size again in each frame.
    if (n.bounced) return;
    // A node already at or past its end size stops growing; one still growing has its target cut
    // by a quarter.
    n.width_end = n.width_end <= n.width ? n.width : n.width_end * 0.75f;
    n.height_end = n.height_end <= n.height ? n.height : n.height_end * 0.75f;
    float scale = 0.5f, size = 1;
    // The hook may replace the halved speed and also scale the end size. Burning flames pass no
    // start and keep the defaults.
    if (const auto water = engine_patch_record.view.hooks.flame_water_scale; water && stream_start)
        scale = water(stream_start, &size);
    Vec_Scale(n.velocity, scale, n.velocity);
    n.width_end *= size;
    n.height_end *= size;
    n.bounced = 1;
}

// Advances one node by its age. A new node jumps ahead by its head start, a live one moves by the
// frame's step, and one whose alpha has reached 0 stays put and no longer ages. A hit ends in
// Bounce, which sets the position itself.
void Move(FlameNode& n, const UpdateContext& c) {
    TraceResult tr;
    if (n.age < n.head_start) {
        n.age = n.head_start;
        Vector3 to;
        // A stream node's first jump is 900 * 0.1166667, about 105 units, or half that for another
        // entity's stream. It is traced, so the jump cannot carry the node through a wall.
        Vec_MultiplyAdd(n.position, n.head_start * (c.other_stream ? 0.5f : 1), n.velocity, to);
        tr = NodeTrace(n.position, to);
        n.position = tr.end;
        n.alpha = 0;
    } else if (n.alpha != 0) {
        Vector3 to;
        Vec_MultiplyAdd(n.position, c.dt, n.velocity, to);
        n.age += c.dt;
        tr = NodeTrace(n.position, to);
        if (tr.fraction < 1 && (tr.contents & CONTENTS_SHOOT_THROUGH)) {
            TraceResult probe{};
            if (!LookThrough(n, tr, to, c.dt, probe)) {
                // Nothing solid lies behind the see-through surface within this step, so the node
                // passes without a bounce or a mark.
                n.position = to;
                return;
            }
            tr = probe;
        }
        if (tr.fraction >= 1) n.position = tr.end;
    } else {
        return;
    }
    if (tr.fraction >= 1) return;
    Bounce(n, tr, c.start);
    if (c.local) Scorch(*c.reach, *c.state);
}

// Must run after Move, since it reads the age Move has just advanced and sets the alpha that Move
// tests in the next frame. A stream node with a life of 0.8 s keeps its start size until 0.12 s,
// grows until 0.56 s and then shrinks.
void Grow(FlameNode& n, float dt) {
    const float life = n.lifetime;
    n.alpha = n.age < life ? n.alpha_start + (n.age / life) * (n.alpha_end - n.alpha_start) : 0;
    if (n.age < 0.15f * life) {
        n.width = n.width_start;
        n.height = n.height_start;
    } else if (n.age <= 0.7f * life) {
        // k ends at 0.55 / 0.7, about 0.79, so a node never quite reaches its end size.
        const float k = (n.age - 0.15f * life) / (0.7f * life);
        n.width = n.width_start + (n.width_end - n.width_start) * k;
        n.height = n.height_start + (n.height_end - n.height_start) * k;
    } else {
        // Shrinking is taken off the current size in each frame, in proportion to the step and
        // faster with age. At the end of life a 0.02 s step removes 1.4% of the difference between
        // end and start size.
        const float k = (n.age - 0.5f * life) * 0.7f * dt / (0.5f * life);
        n.width -= (n.width_end - n.width_start) * k;
        n.height -= (n.height_end - n.height_start) * k;
        n.width = std::max(n.width, 1.0f);
    }
}

// Runs every node once; false when the list became empty.
bool Update(FlameNode*& head, const UpdateContext& c) {
    // The last node has no follower for the loop below to test, so an expired one is freed here.
    if (head && !head->next && head->age > head->lifetime) {
        FreeList(head);
        return false;
    }
    for (FlameNode* n = head; n; n = n->next) {
        Move(*n, c);
        Grow(*n, c.dt);
        // Two expired neighbours mean the rest of the list is spent, as older nodes lie further
        // back. The first of the two is kept as the end of the row.
        if (n->next && n->age >= n->lifetime && n->next->age >= n->next->lifetime) {
            FreeList(n->next);
            break;
        }
    }
    return head != nullptr;
}

struct DrawContext {
    Vector3 forward;          // the muzzle's
    float z_offset;           // -8 for other entities' streams
    bool spacing_half;        // other streams and burning flames
    bool local;
};

void Draw(const FlameNode* head, const DrawContext& c) {
    const Vector3& view = cl_view.def.view_origin;
    for (const FlameNode* a = head; a && a->next; a = a->next) {
        const FlameNode* b = a->next;
        // The pair that ends in the last node is not drawn, so a list shows nothing until it holds
        // three nodes.
        if (!(b->alpha > 0) || !b->next) continue;
        Vector3 d;
        for (int i = 0; i < 3; ++i) d[i] = b->position[i] - a->position[i];
        float length = Vec_Normalize(d);
        // Nodes far apart or flying in different directions, as after a bounce, are not bridged.
        // The length of 1 leaves a short stub at the newer node.
        if (length > 128 || Vec_Dot(a->direction, b->direction) <= 0.2f) length = 1;
        Vector3 toward, v;
        for (int i = 0; i < 3; ++i) toward[i] = a->position[i] - view[i];
        Vec_Normalize(toward);
        for (int i = 0; i < 3; ++i) v[i] = toward[i] + c.forward[i];
        Vec_Normalize(v);
        // Measures how far the row is seen end-on: v lies halfway between the line of sight and
        // the muzzle's direction. End-on effects overlap on screen and can stand further apart.
        // For a width of 100 the spacing is 120 at q = 1 and 36 at q = 0.
        const float q = std::fabs(Vec_Dot(v, d));
        const float share = a->lifetime > 0 ? a->age / a->lifetime : 1;
        const float w = a->width + share * (b->width - a->width);
        float s = (0.7f * q * q * q + 0.3f) * w * 1.2f;
        if (c.spacing_half)
            s *= 0.5f;
        else if (c.local && a->width < 64)
            s *= (a->width / 64 + 1) * 0.5f;
        s = std::max(s, 0.1f * a->width);
        // Limits a row to about 20 effects by widening the spacing; kMaxRowEffects leaves room for
        // one more from rounding.
        if (!(s > 0) || length / s > 20) s = length * 0.05f;
        if (!(s > 0)) s = length;
        int made = 0;
        for (float t = 0; t < length && made < kMaxRowEffects; t += s, ++made) {
            Vector3 at;
            Vec_MultiplyAdd(a->position, t, d, at);
            // The rise with age is added to the drawn position only; the node's own path and its
            // traces stay as they were. Halfway through life it is 32 units.
            at[2] += 64 * share + c.z_offset;
            const float k = t / length;
            const float ww = a->width + k * (b->width - a->width);
            const float hh = 1.4f * (a->height + k * (b->height - a->height));
            ref.SpawnParticleEffect(110, 0x104, at, kZero, 0, 0.01f, share, share, 0, ww, ww, hh, hh);
        }
    }
}

bool Paused() { return View_Vars().sfx_pause->value != 0; }

// The braces fill FlameTiming in its declared order, so last, previous and stop must stay in that
// order. This is a copy: changes are lost unless StoreTiming writes them back.
FlameTiming EntityTiming(const ClientEntity& ce) { return {ce.flame_last, ce.flame_previous, ce.flame_stop}; }
void StoreTiming(ClientEntity& ce, const FlameTiming& t) {
    ce.flame_last = t.last;
    ce.flame_previous = t.previous;
    ce.flame_stop = t.stop;
}

void Flare(const Vector3& start, const Vector3& forward, const Vector3& right, const Vector3& up,
           const Vector3& angles, bool local) {
    int own = local ? 0x10 : 0;
    if (const auto flags = engine_patch_record.view.hooks.flame_flare_flags) own = flags(local ? 1 : 0);
    Vector3 at;
    for (int i = 0; i < 3; ++i) at[i] = start[i] + 42 * forward[i] - 3.5f * up[i] - right[i];
    at[2] += 0.5f;
    // A few degrees of random roll keep the flare from looking the same in each frame.
    const float roll = angles[2] + 23 - float(Com_Random15() % 6);
    for (int k = 0; k < 8; ++k) {
        // Eight effects fan out in steps of 22.5 degrees. With a roll of 20 they face from -70 to
        // 87.5.
        const Vector3 facing{angles[0], angles[1], roll - 90 + 22.5f * float(k)};
        ref.SpawnParticleEffect(122, 0xc6 | own, at, facing, 0, 0.01f, 0.25f, 0.25f, 0, 78.75f, 78.75f,
                                22.5f, 22.5f);
    }
}

}  // namespace

// Needs a call in each frame while nodes remain, even with the trigger released, because nodes
// move, age and are freed only from here. The order is fixed: the muzzle and reach first, then the
// time step, a new node if the flag asks, the update of the list, and the drawing. While paused
// the list is left as it is and not drawn.
void CL_AddFlameStream(RefEntity& ent, const EntityState& state, int local) {
    if (Paused()) return;
    const int number = state.number;
    if (number < 0 || number >= MAX_EDICTS) return;
    ClientEntity& ce = cl_entities[number];

    Vector3 forward, right, up, base, angles;
    if (local) {
        angles = cl_view.def.view_angles;
        Ang_ToVectors(angles, &forward, &right, &up);
        if (CL_FxVars().hand->value == 1) Vec_Negate(right);
        base = cl_view.def.view_origin;
        // The view origin is at the eyes, so it is lowered by 32 before the common muzzle height
        // is added; with 30.5 the two nearly cancel.
        base[2] -= 32;
    } else {
        angles = ent.angles;
        Ang_ToVectors(angles, &forward, &right, &up);
        base = ent.origin;
    }
    Vector3 start;
    for (int i = 0; i < 3; ++i) start[i] = base[i] + 24 * forward[i] + 7 * right[i];
    float height = 30.5f;
    if (!local)
        if (const auto eye = engine_patch_record.view.hooks.flame_height) height = eye(&state);
    start[2] += height;
    for (int i = 0; i < 3; ++i) start[i] -= 5.5f * up[i];
    Vector3 from, to;
    Vec_MultiplyAdd(start, 8, up, from);
    Vec_MultiplyAdd(from, kStreamReach, forward, to);
    TraceResult reach_tr{};
    if (const auto trace = engine_patch_record.view.hooks.flame_reach)
        trace(&reach_tr, &from, &to, &kBoxMin, &kBoxMax, &state, local);
    else
        reach_tr = CL_FxTrace(from, kBoxMin, kBoxMax, to, FX_TRACE_LIQUIDS);
    float fraction = reach_tr.fraction;
    if (local) {
        // The start moves back only after the reach trace has been set up from the original point.
        Vec_MultiplyAdd(start, -8, forward, start);
        if (fraction > 0.2f) fraction = std::min(1.0f, fraction + 0.12f);
    }
    const float reach = fraction * kStreamReach;

    // The local player's stream keeps its own timing, so the stop mark of that player's burning
    // flames, held in the entity, does not touch it.
    FlameTiming timing = local ? g.local : EntityTiming(ce);
    const float dt = Step(timing);
    FlameNode*& head = g.stream[number];
    if (FlameNode* n = Emit(head, timing, (state.light_flags & ELF_FLAME_STREAM) != 0, reach, reach_tr.contents)) {
        Vector3 at = start;
        if (local) Vec_MultiplyAdd(at, 4, right, at);
        SetupNode(n, at, forward, 16, 300, 223, 0.8f, 0.1166667f);
        // The flare needs a node added in this frame and two behind it, so it begins with the
        // third node of a burst, and it is left out close to a wall.
        if (n->next && n->next->next && reach > 96) Flare(start, forward, right, up, angles, local != 0);
    }
    if (local)
        g.local = timing;
    else
        StoreTiming(ce, timing);

    const UpdateContext uc{dt, local != 0, local == 0, &reach_tr, &state, &start};
    if (!Update(head, uc)) return;
    Draw(head, DrawContext{forward, local ? 0.0f : -8.0f, local == 0, local != 0});
}

void CL_AddBurningFlames(RefEntity& ent, const EntityState& state, const Vector3& position) {
    if (Paused()) return;
    const int number = state.number;
    if (number < 0 || number >= MAX_EDICTS) return;
    ClientEntity& ce = cl_entities[number];

    // This tilts the caller's entity itself, not a copy, so the caller sees the changed pitch.
    ent.angles[0] += 10;
    Vector3 forward;
    Ang_ToVectors(ent.angles, &forward, nullptr, nullptr);
    Vector3 to;
    Vec_MultiplyAdd(position, kBurnReach, forward, to);
    const TraceResult reach_tr = CL_FxTrace(position, kBoxMin, kBoxMax, to, FX_TRACE_LIQUIDS);
    const float reach = reach_tr.fraction * kBurnReach;

    FlameTiming timing = EntityTiming(ce);
    const float dt = Step(timing);
    FlameNode*& head = g.burning[number];
    const bool burning = (state.light_flags & ELF_BURNING) && !(state.light_flags & ELF_NOT_BURNING);
    // With no head start the node begins at the given position and lives 0.3 s, at most 270 units
    // of flight.
    if (FlameNode* n = Emit(head, timing, burning, reach, reach_tr.contents))
        SetupNode(n, position, forward, 32, 150, 111.5f, 0.3f, 0);
    StoreTiming(ce, timing);

    const UpdateContext uc{dt, false, false, &reach_tr, &state, nullptr};
    if (!Update(head, uc)) return;
    Draw(head, DrawContext{forward, 0, true, false});
}

// Frees the nodes but leaves the entity's timing and its burning flames alone.
void CL_FreeFlameStream(int number) {
    if (number >= 0 && number < MAX_EDICTS) FreeList(g.stream[number]);
}

// Stays true after the trigger is released, until the last node has been freed.
int CL_FlameStreamActive(int number) { return number >= 0 && number < MAX_EDICTS && g.stream[number] != nullptr; }
int CL_BurningActive(int number) { return number >= 0 && number < MAX_EDICTS && g.burning[number] != nullptr; }

// Also resets the local timing and the mark time, so a later clock that starts from a lower value
// begins fresh. The timings kept in the entities are not touched.
void CL_FreeFlames() {
    for (FlameNode*& head : g.stream) FreeList(head);
    for (FlameNode*& head : g.burning) FreeList(head);
    g.local = FlameTiming{};
    g.last_scorch = -1;
}

// The list stays owned here. The next update or free may delete its nodes, so the pointer must not
// be kept across frames.
const FlameNode* CL_FlameList(int number, bool burning) {
    if (number < 0 || number >= MAX_EDICTS) return nullptr;
    return burning ? g.burning[number] : g.stream[number];
}

int CL_FlameNodeCount(int number, bool burning) {
    int n = 0;
    for (const FlameNode* p = CL_FlameList(number, burning); p; p = p->next) ++n;
    return n;
}
