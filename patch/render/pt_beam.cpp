/*
 * Hands the renderer a list of the fired beams still alive: the installed slot reads the client's
 * clock at each call and filters the library's table into the caller's array.
 */
#include "patch/render/pt_beam.h"

#include "shared/client_state.h"
#include "patch/core/patch_engine.h"

int Patch_BeamCollect(const SmoothBeam* table, int count, int now, RefBeam* out, int max) {
    if (!table || !out || max <= 0) return 0;
    int n = 0;
    for (int i = 0; i < count && n < max; ++i) {
        const SmoothBeam& b = table[i];
        // A start time of 0 marks an unused entry.
        if (b.start_time == 0) continue;
        // In 64 bits: a start time from another clock may lie far away.
        const int64_t age = int64_t(now) - int64_t(b.start_time);
        // A beam fired at this very millisecond has age 0 and counts; one exactly REF_BEAM_LIFE_MS
        // old does not.
        if (age < 0 || age >= REF_BEAM_LIFE_MS) continue;
        RefBeam& r = out[n++];
        r.age = int32_t(age);
        for (int k = 0; k < 3; ++k) r.colour[k] = b.colour[k];
        r.start = b.start;
        r.end = b.end;
        r.normal = b.normal;
    }
    return n;
}

int Patch_Fx_BeamList(RefBeam* out, int max) {
    const PatchRecord* engine = Patch_Engine();
    if (!engine || !engine->state.cl) return 0;
    return Patch_BeamCollect(Patch_Beams(), SMOOTH_BEAMS, engine->state.cl->time, out, max);
}

void Patch_Beam_Install(RefPatchRecord* renderer) {
    renderer->slots.beam_list = Patch_Fx_BeamList;
    renderer->switches.laser_beams = 1;
}
