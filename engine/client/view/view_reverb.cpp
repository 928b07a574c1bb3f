// The automatic reverb: once per client frame the height of the ceiling over
// the view sets the echo of the local player's own sounds.
#include <cmath>

#include "engine/client/view/view.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/client/entities/cl_predict.h"

namespace {

// Traces straight up from the view and turns the distance to the ceiling into echo delay, repeat
// count and volume. CL_AutoReverb lets a patch hook replace the whole step and otherwise runs
// CL_EngineAutoReverb. The last checked position and a counter are kept between calls, so the echo
// follows movement and does not flicker at doorways.
Vector3 g_last_check{};
int g_indoor_count = 0;

// Stores a number without the variable system's set operation (the text stays).
void Store(ConsoleVariable* v, float value) {
    // Accepts null, so a variable that was not found is skipped.
    if (v) v->value = value;
}

}  // namespace

void CL_AutoReverb() {
    if (const auto update = engine_patch_record.sound.hooks.reverb_update) {
        update();
        return;
    }
    CL_EngineAutoReverb();
}

void CL_EngineAutoReverb() {
    ConsoleVariable* test = Cvar_Find("s_reverb_test");
    if (!test) return;
    if (Cvar_Value("s_khz") != 22) {
        Store(test, 0);
        return;
    }
    const Vector3& view = cl_view.def.view_origin;
    const float dx = view[0] - g_last_check[0], dy = view[1] - g_last_check[1], dz = view[2] - g_last_check[2];
    // Measured from the last checked point, not the last call, so slow movement adds up until it
    // reaches 8 units.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 8) return;
    g_last_check = view;

    const Vector3 zero{};
    const Vector3 up{view[0], view[1], view[2] + 2048};
    const TraceResult tr = CL_PredictTrace(view, zero, zero, up);
    const float h = tr.end[2] - view[2];
    // A ceiling counts only if the trace hit something more than 64 units up that is not sky.
    const bool indoors = tr.fraction < 1 && h > 64 && !(tr.surface && (tr.surface->flags & SURF_SKY));
    if (!indoors) {
        // Indoor checks add 1 and outdoor ones take 2. The tenth indoor check turns the echo on
        // and the count stops there, so five outdoor checks in a row turn it off.
        g_indoor_count -= 2;
        if (g_indoor_count <= 0) {
            Store(test, 0);
            g_indoor_count = 0;
        }
        return;
    }
    if (test->value == 0 && ++g_indoor_count >= 10) Store(test, 1);
    if (test->value == 0) return;
    float delay = 1500;
    if (h < 256)
        delay = 1000;
    else if (h <= 512)
        delay = (h - 256) / 256 * 500 + 1000;
    float count, volscale;
    if (h >= 512) {
        count = 1;
        volscale = 0.25f;
        if (h > 800) {
            volscale = 0.7f;
            delay = 2000;
        }
    } else {
        // m runs from just above 0 to just below 1, so the count falls from 3 to 1. A height of
        // 288 gives m 0.5, count 2 and volume 0.4.
        const float m = (h - 64) / 448;
        count = 4 - std::ceil(3 * m);
        volscale = 0.55f - 0.3f * m;
    }
    Store(Cvar_Find("s_reverb_delay"), delay);
    Store(Cvar_Find("s_reverb_count"), count);
    Store(Cvar_Find("s_reverb_volscale"), volscale);
}
