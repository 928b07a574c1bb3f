// Light styles (the level's brightness strings stepped ten times a second)
// and the 32 keyed dynamic lights that fade by a rate and die at a time.
#include <cstring>

#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

// Keeps the brightness of the light styles and a table of dynamic lights, and hands both to the
// view. A style's text is turned into numbers once by CL_SetLightStyle, and CL_RunLightStyles then
// picks the current one. Dynamic lights are claimed through CL_AllocDynamicLight, shrunk by
// CL_RunDynamicLights and passed on by CL_AddDynamicLights; a radius of zero marks a slot with
// nothing to show.
LightTables cl_lights;

void CL_ClearLightStyles() {
    memset(cl_lights.styles, 0, sizeof(cl_lights.styles));
    // No step of a non-negative time equals -1, so the next run sets the values at once.
    cl_lights.last_step = -1;
}

void CL_SetLightStyle(int style) {
    if (style < 0 || style >= MAX_LIGHT_STYLES) return;
    const int index = CONFIG_LIGHTSTYLES + style;
    // A text may run on into the following rows; it never passes the table.
    const size_t room = size_t(MAX_CONFIGSTRINGS - index) * CONFIGSTRING_SIZE;
    const char* text = cl.config_strings[index];
    const int length = int(strnlen(text, room));
    // Must come before the copy, since the length alone bounds the writes to map.
    if (length >= LIGHTSTYLE_MAX_LENGTH) Com_RaiseError(ERROR_ABORT_GAME, "svc_lightstyle length=%i", length);
    LightStyleState& ls = cl_lights.styles[style];
    ls.length = length;
    // The letter a gives 0, m gives 12 / 12 = 1 and z about 2.08. The cast keeps bytes above 127
    // from turning negative.
    for (int k = 0; k < length; ++k) ls.map[k] = float(static_cast<unsigned char>(text[k]) - 'a') / 12.0f;
}

void CL_RunLightStyles() {
    const int step = cl.time / 100;
    // Values change ten times a second at most, so a newly set style shows from the next step on.
    if (step == cl_lights.last_step) return;
    cl_lights.last_step = step;
    for (LightStyleState& ls : cl_lights.styles) {
        float value;
        if (ls.length <= 0) {
            value = 1;
        } else if (ls.length == 1) {
            value = ls.map[0];
        } else {
            // Client time is negative before a level's first frame.
            int k = step % ls.length;
            // The remainder keeps the sign of step: -3 with a length of 8 gives -3, which becomes
            // entry 5.
            if (k < 0) k += ls.length;
            value = ls.map[k];
        }
        ls.value = {value, value, value};
    }
}

void CL_AddLightStyles() {
    for (int i = 0; i < MAX_LIGHT_STYLES; ++i) {
        const Vector3& v = cl_lights.styles[i].value;
        View_SetLightStyle(i, v[0], v[1], v[2]);
    }
}

void CL_ResetDynamicLights() { memset(cl_lights.lights, 0, sizeof(cl_lights.lights)); }

// Looks for the light with the same key, then for an expired slot, and failing both takes over
// slot 0 even if it is still lit, so the result is never null. Key 0 stands for no owner and
// matches nothing. The slot comes back cleared: the caller must set radius and die_time, or the
// light will not show.
DynamicLight* CL_AllocDynamicLight(int key) {
    DynamicLight* chosen = nullptr;
    if (key) {
        for (DynamicLight& dl : cl_lights.lights) {
            if (dl.key == key) {
                chosen = &dl;
                break;
            }
        }
    }
    if (!chosen) {
        for (DynamicLight& dl : cl_lights.lights) {
            if (dl.die_time < float(cl.time)) {
                chosen = &dl;
                break;
            }
        }
    }
    if (!chosen) chosen = &cl_lights.lights[0];
    *chosen = DynamicLight{};
    chosen->key = key;
    return chosen;
}

void CL_RunDynamicLights() {
    for (DynamicLight& dl : cl_lights.lights) {
        if (dl.radius == 0) continue;
        // A light ends at its die time even if decay has left it some radius.
        if (dl.die_time < float(cl.time)) {
            dl.radius = 0;
            continue;
        }
        dl.radius -= cls.frame_time * dl.decay;
        if (dl.radius < 0) dl.radius = 0;
    }
}

void CL_AddDynamicLights() {
    for (const DynamicLight& dl : cl_lights.lights) {
        if (dl.radius == 0) continue;
        View_AddDynamicLight(dl.origin, dl.radius, dl.colour[0], dl.colour[1], dl.colour[2]);
    }
    // Called after the last light has been passed on, also when none was lit.
    if (const auto done = engine_patch_record.view.hooks.lights_done) done();
}
