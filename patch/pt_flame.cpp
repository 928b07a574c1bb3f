// Flame streams on the engine, main thread only. Word 5 of an entity's
// smoothing record holds the client time of its last stream update.
#include "patch/pt_flame.h"

#include "engine/patch_layout.h"
#include "patch/patch_setup.h"
#include "patch/pt_demo_control.h"
#include "patch/pt_smooth.h"
#include "patch/pt_view.h"

namespace {

PatchRecord* Record() { return Patch_Engine(); }

}  // namespace

// The mask drops the low ten bits, so every solid from 0x1C00 to 0x1FFF counts as crouching.
float Flame_EyeHeight(int solid) {
    return (solid & FLAME_CROUCH_MASK) == FLAME_CROUCH_TOP ? FLAME_EYE_CROUCHING : FLAME_EYE_STANDING;
}

// The comparison is strict: a stream idle for 500 ms is kept, one idle for 501 ms is dropped. A
// `last` of 0 never expires, so Pt_FlameStreamActive has to test for 0 itself.
bool Flame_Expired(int last, int now) { return last != 0 && now - last > FLAME_EXPIRY_MS; }

float Flame_WaterFactor(int contents) { return (contents & SMOOTH_LIQUIDS) ? 0.05f : 0.5f; }

bool Pt_FlameStreamActive(int number) {
    const EntityLerpRecord* r = Pt_LerpRecord(number);
    const PatchRecord* rec = Record();
    return r && rec && r->flame_time != 0 && !Flame_Expired(r->flame_time, rec->state.cl->time);
}

void Pt_FlameStream(RefEntity* ent, const EntityState* state, int local) {
    // Frozen effects neither move nor age.
    if (Pt_Demo().effects_freeze == 1) return;
    PatchRecord* r = Record();
    const PatchViewServices& sv = r->view.services;
    EntityLerpRecord* rec = Pt_LerpRecord(state->number);
    if (!rec || state->number < 1) return;
    const int now = r->state.cl->time;
    // Has to come before the new time is stored; afterwards the idle gap would read as 0 and the
    // stale stream would stay.
    if (Flame_Expired(rec->flame_time, now) && sv.free_flame_stream) sv.free_flame_stream(state->number);
    // 0 is reserved for "never updated", so an update at client time 0 is stored as 1.
    rec->flame_time = now != 0 ? now : 1;

    EntityState shooter = *state;
    // In free look the local stream is passed on with its flag cleared, on a copy because the
    // caller's state is const, and is freed again right after the call.
    const bool free_look = local && Pt_Demo().free_look;
    if (free_look) shooter.light_flags &= ~ELF_FLAME_STREAM;
    {
        // The shooter's own box never stops its stream.
        PtPlayerSwap skip(local ? r->state.cl->player_number : state->number - 1);
        sv.add_flame_stream(ent, &shooter, local);
    }
    if (free_look && sv.free_flame_stream) sv.free_flame_stream(state->number);
}

// Blends the eye height from the previous state to the current one, so crouching does not make the
// stream jump. Going from standing to crouching at fraction 0.25 gives 25 + 0.25 * (15 - 25) =
// 22.5, and 28 with the muzzle rise. Without usable entity data the current height is taken alone.
float Pt_FlameHeight(const EntityState* state) {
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

float Pt_FlameWaterScale(const Vector3* point) {
    const PatchViewServices& sv = Record()->view.services;
    // With no contents service the point counts as dry and the factor is 0.5.
    return Flame_WaterFactor(sv.point_contents ? sv.point_contents(point) : 0);
}

void Patch_AddFlameEntries(std::vector<PatchEntry>* list) {
    auto hook = [list](PATCH_SLOT slot, auto fn) {
        list->push_back(PatchEntry{slot, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(fn)});
    };
    hook(PATCH_SLOT_VIEW_FLAME_STREAM, &Pt_FlameStream);
    hook(PATCH_SLOT_VIEW_FLAME_HEIGHT, &Pt_FlameHeight);
    hook(PATCH_SLOT_VIEW_FLAME_WATER_SCALE, &Pt_FlameWaterScale);
}
