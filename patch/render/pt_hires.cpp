#include "patch/render/pt_hires.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/client_state.h"

#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/render/pt_hires_budget.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/pt_png.h"

namespace {

constexpr int kLowestLayer = 3;

RefPatchRecord* g_renderer = nullptr;
bool g_loaded_with = true;   // the r_hires setting the renderer's images were loaded with

// r_hires: the library's variable, or the engine's of that name before the
// set-up registered it.
ConsoleVariable* HiresVar() {
    if (ConsoleVariable* var = Patch_Var(PATCH_VAR_R_HIRES)) return var;
    const PatchRecord* r = Patch_Engine();
    return r && r->services.Cvar_Find ? r->services.Cvar_Find("r_hires") : nullptr;
}

bool HiresOn() {
    const ConsoleVariable* var = HiresVar();
    return !var || var->value != 0;
}

int Rank(const char* path) {
    const PatchRecord* r = Patch_Engine();
    return r && r->services.FS_FileSearchRank ? r->services.FS_FileSearchRank(path) : 0;
}

bool Qualifies(const char* path, int original) {
    const int rank = Rank(path);
    return rank != 0 && rank <= original;
}

// The worker reads files through the engine, whose zone allocator is safe
// from a second thread only under the library's lock: without it nothing is
// queued (the renderer loads the image itself).
int QueueGuarded(void (*load)(void* arg), void (*finish)(void* arg), void* arg) {
    if (!Patch_Engine() || !Patch_Engine()->sound.hooks.zone_lock) return 0;
    return Patch_ImageLoad_Queue(load, finish, arg);
}

}  // namespace

void Patch_Hires_Bind() {
    g_renderer = nullptr;
}

void Patch_Hires_Install(RefPatchRecord* renderer) {
    g_renderer = renderer;
    g_loaded_with = HiresOn();
    renderer->slots.png_read = Patch_Png_Decode;
    renderer->slots.png_free = Patch_Png_Free;
    renderer->slots.hires_lookup = Patch_Hires_Lookup;
    renderer->switches.hires = 1;
    Patch_ImageLoad_Install(renderer);
    renderer->slots.image_queue = QueueGuarded;
}

int Patch_Hires_Lookup(const char* name, char* path, int size, int png_ok) {
    if (!path || size <= 0) return PT_HIRES_ORIGINAL;
    path[0] = 0;
    if (!name || !HiresOn()) return PT_HIRES_ORIGINAL;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strchr(dot, '/') || !strcasecmp(dot, ".bsp")) return PT_HIRES_ORIGINAL;

    int original = Rank(name);
    if (original == 0) {
        if (std::strncmp(name, "models/", 7) != 0) return PT_HIRES_ORIGINAL;
        original = kLowestLayer;
    }
    char candidate[PT_HIRES_PATH];
    if (std::snprintf(candidate, sizeof candidate, "hires/%s", name) >= int(sizeof candidate)) return PT_HIRES_ORIGINAL;
    int state = PT_HIRES_ORIGINAL;
    if (Qualifies(candidate, original)) {
        state = PT_HIRES_SAME;
    } else if (png_ok) {
        const size_t length = std::strlen(candidate);
        if (length > 3) {
            std::memcpy(candidate + length - 3, "png", 3);
            if (Qualifies(candidate, original)) state = PT_HIRES_PNG;
        }
    }
    // Decoded replacements past their budget: the original is loaded.
    if (state != PT_HIRES_ORIGINAL && !Patch_HiresBudget_Allows(candidate)) state = PT_HIRES_ORIGINAL;
    if (state == PT_HIRES_ORIGINAL || std::snprintf(path, size_t(size), "%s", candidate) >= size) {
        path[0] = 0;
        return PT_HIRES_ORIGINAL;
    }
    return state;
}

void Patch_Hires_CheckChange() {
    ConsoleVariable* var = HiresVar();
    if (!var || !var->modified) return;
    var->modified = 0;
    const bool on = var->value != 0;
    if (on == g_loaded_with || !g_renderer) return;
    g_loaded_with = on;
    if (g_renderer->services.image_reload) g_renderer->services.image_reload();
}

int Patch_Hires_GameDirChanged() {
    // The record of a renderer since unloaded is not there any more.
    const PatchVideoSlots* video = Patch_Engine() ? &Patch_Engine()->video : nullptr;
    if (!video || !video->Vid_HasWindow || !video->Vid_HasWindow()) return 0;
    if (!g_renderer || !g_renderer->services.image_reload) return 0;
    g_renderer->services.image_reload();
    // Models and the map come from the new folder when they are next
    // registered (the handles stay).
    if (g_renderer->services.model_reload) g_renderer->services.model_reload();
    return 1;
}

void Patch_Hires_ApplyAnisotropy() {
    const PatchRecord* r = Patch_Engine();
    ConsoleVariable* var = r && r->services.Cvar_Find ? r->services.Cvar_Find("gl_anisotropy") : nullptr;
    if (!var) return;
    const float asked = std::isfinite(var->value) ? std::fmax(var->value, 1.0f) : 1.0f;
    float level = asked;
    if (g_renderer && g_renderer->rules.set_anisotropy) level = g_renderer->rules.set_anisotropy(asked);
    // Below 1 it is raised to 1 (off); above the driver's limit it takes the limit.
    if (level != var->value && (level > 1 || var->value > 1 || !std::isfinite(var->value) || var->value < 1)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(level));
        if (r->services.Cvar_SetString) r->services.Cvar_SetString("gl_anisotropy", text);
    }
    var->modified = 0;
}

void Patch_Hires_ReloadModels() {
    if (!g_renderer || !g_renderer->services.model_reload) return;
    g_renderer->services.model_reload();
    const PatchRecord* r = Patch_Engine();
    if (r && r->state.cl) r->state.cl->refresh_prepared = 0;
}
