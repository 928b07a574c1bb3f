/*
 * Attaches the library to a newly loaded renderer and follows its start. Patch_Vid_PatchRenderer
 * finds and recognises the renderer's record, fills in its switches, hooks and rules, wraps its
 * particle effect call, and only then runs Init. After a successful Init it reads what the driver
 * offers, marks variables for the next frame's checks and tells the mode and HUD code. The
 * remaining functions are mostly small callbacks and accessors over the state kept here, and
 * Patch_Vid_Bind resets most of that state.
 */
#include "patch/render/pt_renderer.h"
#include "patch/render/render_testing.h"

#include <strings.h>

#include <cstring>

#include "shared/client_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_beam.h"
#include "patch/screen/pt_crosshair.h"
#include "patch/client/pt_demo_control.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_jpeg.h"
#include "patch/render/pt_modes.h"
#include "patch/render/pt_shot.h"

namespace {

constexpr int kFatal = 0;   // the engine's fatal error level

// Non-null only after an Init that succeeded; every new attempt starts by clearing it.
RefPatchRecord* g_renderer = nullptr;
const int* g_freeze = nullptr;
// -1 until a mode has worked. It outlives a renderer restart, so that the next renderer can fall
// back to it.
int g_last_valid_mode = -1;
bool g_crosshair_coloured = false;

// Stands in where there is no renderer call, so the guarded call below never has to test for null.
void NoEffect(int, int, const Vector3&, const Vector3&, int, float, float, float, float, float, float, float,
              float) {}

using EffectCall = decltype(RefExports::SpawnParticleEffect);
EffectCall g_saved_effect = NoEffect;

// Only the value 1 freezes, and without a source nothing does.
bool Frozen() { return g_freeze && *g_freeze == 1; }

// A whole word of the extension string.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    // strstr also finds a name inside a longer one, so both neighbours must be a space or an end
    // of the list. After a partial match the search goes on behind it. The name must not be empty,
    // as its length is the step.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == 0 || p[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

ConsoleVariable* Find(const PatchServices& s, const char* name) { return s.Cvar_Find ? s.Cvar_Find(name) : nullptr; }

float Value(const PatchServices& s, const char* name) {
    const ConsoleVariable* var = Find(s, name);
    return var ? var->value : 0.0f;
}

// With GL: what the driver offers decides the switches the later drawing
// reads, and the lines tell the player what is used.
void ExtensionSetup(const PatchServices& s, RefPatchRecord* r) {
    const char* list = r->gl.extensions;
    constexpr const char* kCombine = "GL_ARB_texture_env_combine";
    if (HasExtension(list, kCombine)) {
        s.Com_Print("...using %s\n", kCombine);
        r->switches.bright_skins = 1;
    } else {
        s.Com_Print("...%s not found\n", kCombine);
    }
    constexpr const char* kNonPow2 = "GL_ARB_texture_non_power_of_two";
    if (HasExtension(list, kNonPow2)) {
        // `gl_pow2` is created as 0, which allows other sizes; a player who sets it to anything
        // else turns the extension down.
        const ConsoleVariable* pow2 = s.Cvar_FindOrCreate("gl_pow2", "0", 0);
        if (pow2 && pow2->value == 0) {
            s.Com_Print("...using %s\n", kNonPow2);
            r->switches.keep_npot = 1;
        } else {
            s.Com_Print("...ignoring %s\n", kNonPow2);
        }
    } else {
        s.Com_Print("...%s not found\n", kNonPow2);
    }
    // A negative interval needs adaptive swap; without it the setting becomes a plain 1.
    if (Value(s, "gl_swapinterval") < 0 && !r->gl.has_adaptive_swap) s.Cvar_SetString("gl_swapinterval", "1");
    // The driver that started decides, not the name asked for: after a
    // failed start the engine names "3dfxgl" while the renderer may still
    // have opened the system's OpenGL.
    if (r->gl.driver) r->switches.driver_3dfx = !strcasecmp(r->gl.driver, "3dfxgl");
    // Depends on driver_3dfx, so it must stay behind the line that corrects it.
    if (r->gl.has_multitexture && !r->switches.driver_3dfx) r->switches.world_chains = 1;
    if (r->gl.stencil_bits > 0) r->switches.stencil_pass = 1;
}

// The next frame's checks apply these again.
void MarkModified(const PatchServices& s) {
    // Marking `vid_nativefs` makes the next mode check run in full. It compares with what
    // Patch_Vid_RendererStarted recorded, which keeps it from restarting a real full screen again.
    for (const char* name : {"vid_nativefs", "gl_anisotropy", "r_hires", "r_dewobble", "gl_driver", "gl_swapinterval"})
        if (ConsoleVariable* var = Find(s, name)) var->modified = 1;
}

// A window, or a full screen at a mode's size, keeps gl_mode as the last
// valid index; a native full screen leaves it.
void RememberMode(const PatchServices& s) {
    const ConsoleVariable* mode = Find(s, "gl_mode");
    if (!mode || !s.Vid_GetModeSize) return;
    const int index = static_cast<int>(mode->value);
    // No outputs are passed, since only whether the index is valid matters here.
    if (index < 0 || !s.Vid_GetModeSize(nullptr, nullptr, index)) return;
    if (Value(s, "vid_fullscreen") == 0 || Value(s, "vid_nativefs") == 0) g_last_valid_mode = index;
}


}  // namespace

void Patch_AddRendererEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Operation<PATCH_SLOT_OP_VID_INIT_RENDERER>(Patch_Vid_PatchRenderer));
}

void Patch_Vid_Bind() {
    // The freeze source is not reset here and keeps its last value.
    g_renderer = nullptr;
    g_saved_effect = NoEffect;
    g_last_valid_mode = -1;
    g_crosshair_coloured = false;
}

bool Patch_Vid_RecogniseRenderer(const void* record) {
    if (!record) return false;
    uint32_t size = 0;
    // The size is read alone first, because the other fields can be relied on only once the record
    // is known to have this layout's length.
    std::memcpy(&size, record, sizeof size);
    if (size != sizeof(RefPatchRecord)) return false;
    const auto* r = static_cast<const RefPatchRecord*>(record);
    return r->magic == REF_PATCH_MAGIC && r->version == REF_PATCH_VERSION && r->fingerprint == RefPatch_LayoutHash();
}

int Patch_Vid_PatchRenderer(void* instance, WindowProc window_proc) {
    // The saved call belongs to the renderer before this one, so it is dropped before anything can
    // return early.
    g_renderer = nullptr;
    g_saved_effect = NoEffect;
    if (!Patch_Engine()) return -1;
    const PatchServices& s = Patch_Engine()->services;
    auto* ref = Patch_Engine()->state.ref;
    void* found = s.Vid_RendererSymbol ? s.Vid_RendererSymbol(REF_PATCH_SYMBOL) : nullptr;
    if (!ref || !Patch_Vid_RecogniseRenderer(found)) {
        s.Com_RaiseError(kFatal, PT_UNRECOGNISED_RENDERER);
        return -1;   // the engine's error does not come back
    }
    auto* r = static_cast<RefPatchRecord*>(found);

    const ConsoleVariable* driver = s.Cvar_FindOrCreate("gl_driver", "", 0);
    // A first value from the name asked for, needed before Init; with GL, ExtensionSetup later
    // replaces it by the driver that really started.
    r->switches.driver_3dfx = driver && driver->text && !strcasecmp(driver->text, "3dfxgl");
    r->slots.jpeg_compress = Patch_Shot_CompressJpeg;
    r->switches.gl_setup = 1;
    r->switches.model_fixes = 1;
    r->switches.entity_drawing = 1;
    Patch_Shot_Install(r);
    Patch_Hires_Bind();
    Patch_Hires_Install(r);
    Patch_Beam_Install(r);

    // The renderer's own call must be saved before the table entry is replaced, since the guarded
    // call forwards to it.
    g_saved_effect = ref->SpawnParticleEffect ? ref->SpawnParticleEffect : NoEffect;
    ref->SpawnParticleEffect = Patch_Draw_GuardedRefCall;
    r->hooks.effect_age = Patch_Draw_SkipWhileRewinding;
    r->hooks.models_refreshed = Patch_Model_LimitReached;
    r->rules.grey_picture = Patch_Hud_GreyPicture;
    r->rules.demo_paused = Patch_Draw_DemoPaused;
    // A gl_mode that names no mode brings back the last size that worked.
    if (g_last_valid_mode >= 0 && !r->switches.driver_3dfx) r->rules.fallback_mode = g_last_valid_mode;

    ConsoleVariable* crosshair = Find(s, "crosshaircolor");
    // Any text at all counts as a colour. The flag is cleared as the value has just been taken.
    g_crosshair_coloured = crosshair && crosshair->text && crosshair->text[0];
    if (crosshair) crosshair->modified = 0;
    // Set once the hooks and rules are in place, and before Init runs.
    r->attached = 1;

    // The mode list is built once, before the first renderer reads gl_mode.
    int modes_before = 0;
    // Remembers whether a list existed before this start, so that a failed Init discards only a
    // list that this start built.
    Patch_Vid_Modes(&modes_before);
    Patch_Vid_StartModes();
    const int result = ref->Init(instance, window_proc);
    if (result == -1) {
        // The failed renderer's function must not be called any more.
        g_saved_effect = NoEffect;
        // A start that found no display built the list without its modes:
        // the next start asks the display again.
        if (modes_before == 0) Patch_Vid_ClearModes();
        return -1;
    }
    g_renderer = r;
    if (r->has_gl) ExtensionSetup(s, r);
    MarkModified(s);
    RememberMode(s);
    // Comes after MarkModified and before the next frame's check, which needs the recorded size
    // and window kind.
    Patch_Vid_RendererStarted();
    Patch_Hud_RendererStarted();
    return result;
}

RefPatchRecord* Patch_Vid_Renderer() { return g_renderer; }
int Patch_Vid_LastValidMode() { return g_last_valid_mode; }

void Patch_Vid_NoteValidMode(int index) {
    // A negative index is ignored, so a valid one already stored is not lost.
    if (index >= 0) g_last_valid_mode = index;
}
bool Patch_Vid_CrosshairColoured() { return g_crosshair_coloured; }

// Keeps the pointer and reads through it at each call, so the int must outlive its use here; null
// ends the freezing.
void Patch_Draw_SetFreezeSource(const int* freeze) { g_freeze = freeze; }

void Patch_Draw_GuardedRefCall(int kind, int flags, const Vector3& origin, const Vector3& direction, int reserved,
                               float life, float alpha_start, float alpha_end, float growth, float width_start,
                               float width_end, float height_start, float height_end) {
    // An effect asked for while frozen is dropped, not held back for later.
    if (Frozen()) return;
    g_saved_effect(kind, flags, origin, direction, reserved, life, alpha_start, alpha_end, growth, width_start,
                   width_end, height_start, height_end);
}

// An age of 0 is handed back while frozen, whatever the real age is.
float Patch_Draw_SkipWhileRewinding(float age) { return Frozen() ? 0.0f : age; }

void Patch_Model_LimitReached(int registering) {
    PatchRecord* record = Patch_Engine();
    if (!record) return;
    // Done before the frame is aborted, so that it holds even if that call does not return here.
    if (record->state.cl) record->state.cl->refresh_prepared = 0;
    if (registering && record->services.Com_AbortFrame) record->services.Com_AbortFrame();
}

// Paused means a server demo at speed 0; a speed of 0 without such a demo gives 0.
int Patch_Draw_DemoPaused() { return Patch_ServerDemo() && Patch_DemoSpeed() == 0 ? 1 : 0; }

void Patch_Draw_ResetEffects() {
    // Does nothing before a renderer has started, or when the renderer offers no reset.
    if (g_renderer && g_renderer->services.effect_reset) g_renderer->services.effect_reset();
}
