// Flame streams on the engine, main thread only. Word 5 of an entity's
// smoothing record holds the client time of its last stream update.
#include "patch/screen/pt_flame.h"
#include "patch/screen/screen_testing.h"

#include <cmath>

#include "shared/client_state.h"
#include "shared/collision_records.h"
#include "shared/trace_masks.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_smooth.h"
#include "patch/screen/pt_view.h"
#include "shared/render_flags.h"

namespace {

PatchRecord* Record() { return Patch_Engine(); }

TraceResult g_aim{};              // the reach's first trace, kept between calls
bool g_predicted = true;          // the own view was predicted at its last stream call
const RefEntity* g_shooter = nullptr;   // the entity of another player's stream being run

bool OwnViewPredicted(const ClientLevelState& lv) {
    const ConsoleVariable* predict = Record()->services.Cvar_Find("cl_predict");
    const int flags = lv.frame.player_state.move.move_flags;
    return (!predict || predict->value != 0) && !(flags & (MOVE_NOT_PREDICTED | MOVE_CHASE_VIEW));
}

Vector3 Along(const Vector3& from, float distance, const Vector3& dir) {
    return {from[0] + distance * dir[0], from[1] + distance * dir[1], from[2] + distance * dir[2]};
}

// Unit vector from a to b; zero when they meet.
Vector3 Toward(const Vector3& a, const Vector3& b, float* length) {
    Vector3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    *length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (*length > 0)
        for (float& x : d) x /= *length;
    return d;
}

}  // namespace

float Flame_EyeHeight(int solid) {
    return (solid & FLAME_CROUCH_MASK) == FLAME_CROUCH_TOP ? FLAME_EYE_CROUCHING : FLAME_EYE_STANDING;
}

bool Flame_Expired(int last, int now) { return last != 0 && now - last > FLAME_EXPIRY_MS; }

float Flame_WaterFactor(int contents) { return (contents & CONTENTS_LIQUID) ? 0.05f : 0.5f; }

bool Flame_MarkDue(int last, int now, bool firing) {
    const bool clock_back = last >= 0 && now < last;
    if (!firing) return clock_back;
    return last < 0 || clock_back || now - last >= FLAME_MARK_INTERVAL_MS;
}

float Flame_ReachFraction(float traced, bool own_predicted, bool muzzle_in_liquid) {
    if (muzzle_in_liquid) return 0;
    if (own_predicted) return 1.0f;
    const float f = traced - FLAME_FRACTION_BACK;
    return f > 0 ? f : 0;
}

const TraceResult& Patch_FlameAim() { return g_aim; }

bool Patch_FlameStreamActive(int number) {
    const EntityLerpRecord* r = Patch_LerpRecord(number);
    const PatchRecord* rec = Record();
    return r && rec && r->flame_time != 0 && !Flame_Expired(r->flame_time, rec->state.cl->time);
}

void Patch_FlameStream(RefEntity* ent, const EntityState* state, int local) {
    // Frozen effects neither move nor age.
    if (Patch_Demo().effects_freeze == 1) return;
    PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    EntityLerpRecord* rec = Patch_LerpRecord(state->number);
    if (!rec || state->number < 1) return;
    const int now = r->state.cl->time;
    if (Flame_Expired(rec->flame_time, now) && sv.free_flame_stream) sv.free_flame_stream(state->number);
    rec->flame_time = now != 0 ? now : 1;

    EntityState shooter = *state;
    const bool free_look = local && Patch_Demo().free_look;
    if (local) g_predicted = OwnViewPredicted(*r->state.cl);
    g_shooter = local ? nullptr : ent;
    if (free_look) shooter.light_flags &= ~ELF_FLAME_STREAM;
    {
        // The shooter's own box never stops its stream.
        PtPlayerSwap skip(local ? r->state.cl->player_number : state->number - 1);
        sv.add_flame_stream(ent, &shooter, local);
    }
    g_shooter = nullptr;
    if (free_look && sv.free_flame_stream) sv.free_flame_stream(state->number);
}

void Patch_BurningFlames(RefEntity* ent, const EntityState* state, const Vector3* position) {
    PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    // Burning keeps the entity's flames in use: its stream's nodes are not
    // dropped as idle while it burns.
    if (EntityLerpRecord* rec = Patch_LerpRecord(state->number); rec && state->number >= 1) {
        const int now = r->state.cl->time;
        rec->flame_time = now != 0 ? now : 1;
    }
    if (sv.add_burning_flames) sv.add_burning_flames(ent, state, position);
}

float Patch_FlameHeight(const EntityState* state) {
    const PatchViewServices& sv = Record()->view.services;
    float eye = Flame_EyeHeight(state->solid);
    if (sv.entities && state->number >= 1 && state->number < MAX_EDICTS && sv.lerp_fraction) {
        const float before = Flame_EyeHeight(sv.entities[state->number].previous.solid);
        float lerp = *sv.lerp_fraction;
        lerp = lerp < 0 ? 0 : (lerp > 1 ? 1 : lerp);
        eye = before + lerp * (eye - before);
    }
    return eye + FLAME_MUZZLE_RISE;
}

float Patch_FlameWaterScale(const Vector3* start, float* size) {
    const PatchViewServices& sv = Record()->view.services;
    const int contents = sv.point_contents ? sv.point_contents(start) : 0;
    if (size) *size = (contents & CONTENTS_LIQUID) ? 0.5f : 1.0f;
    return Flame_WaterFactor(contents);
}

// The stream's reach: a first trace from the shooter toward the aim (the own
// view's from its eye), through marked entities and never into the shooter,
// whose end is the aimed point; then a short probe beyond the muzzle whose
// contents tell whether the stream starts in liquid.
void Patch_FlameReach(TraceResult* tr, const Vector3* start, const Vector3* end, const Vector3* mins,
                   const Vector3* maxs, const EntityState* state, int local) {
    PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    const ClientLevelState& lv = *r->state.cl;
    float length = 0;
    const Vector3 aim = Toward(*start, *end, &length);
    Vector3 from = *start, to = *end;
    if (local && sv.view) {
        from = sv.view->view_origin;
        from[2] -= 2;
        to[2] -= 2;
    } else if (!local && g_shooter) {
        from[0] = g_shooter->origin[0];
        from[1] = g_shooter->origin[1];
    }
    from = Along(from, FLAME_TRACE_STEP, aim);
    PtPlayerSwap skip(local ? lv.player_number : state->number - 1);
    g_aim = Patch_TracePassEntities(from, to, mins, maxs, MASK_WORLD_LIQUID);

    *tr = g_aim;
    if (!local) {
        tr->fraction = Flame_ReachFraction(g_aim.fraction, false, false);
        return;
    }
    // The own view: a probe from a little beyond the muzzle toward the aimed
    // point (70 units at most), then 8 down.
    Vector3 probe_from = Along(from, FLAME_TRACE_STEP, aim);
    float distance = 0;
    const Vector3 toward = Toward(probe_from, g_aim.end, &distance);
    const float step = distance - 1 < 0 ? 0 : (distance - 1 > FLAME_TARGET_REACH ? FLAME_TARGET_REACH : distance - 1);
    probe_from = Along(probe_from, step, toward);
    Vector3 probe_to = probe_from;
    probe_to[2] -= FLAME_TARGET_DROP;
    const TraceResult probe = Patch_TracePassEntities(probe_from, probe_to, mins, maxs, MASK_WORLD_LIQUID);
    const int wet = (probe.contents | (sv.point_contents ? sv.point_contents(&from) : 0)) & CONTENTS_LIQUID;
    tr->fraction = Flame_ReachFraction(g_aim.fraction, g_predicted, wet != 0);
    tr->contents |= wet;
}

int Patch_FlameFlareFlags(int local) { return local && g_predicted ? FLAME_OWN_FLARE_FLAG : 0; }

int Patch_FlameMarkDue(int last, int now, const EntityState* state) {
    return Flame_MarkDue(last, now, (state->light_flags & ELF_FLAME_STREAM) != 0) ? 1 : 0;
}

void Patch_AddFlameEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_STREAM>(&Patch_FlameStream));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_HEIGHT>(&Patch_FlameHeight));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_BURNING_FLAMES>(&Patch_BurningFlames));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_WATER_SCALE>(&Patch_FlameWaterScale));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_REACH>(&Patch_FlameReach));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_FLARE_FLAGS>(&Patch_FlameFlareFlags));
    list->push_back(Patch_Hook<PATCH_SLOT_VIEW_FLAME_MARK_DUE>(&Patch_FlameMarkDue));
}
