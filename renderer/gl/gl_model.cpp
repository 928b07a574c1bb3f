// The model table: the level's map (loaded through the engine's file
// services at the start of a level) with its inline models "*n", and alias
// models (md2, mdx) by file name. Models no level asked for are freed at the
// end of a level load.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "renderer/gl/gl_local.h"

namespace {

constexpr int kErrorAbortGame = 1;          // the engine's error level that ends the game
constexpr uint32_t kRefreshInterval = 5000;  // ms: a second full table within it fails the level

uint32_t g_last_refresh;   // SDL tick count of the last table refresh (0 never)
bool g_registering;        // between BeginLevelLoad and EndLevelLoad

// Model names are looked up in lower case (A to Z only).
void LowerCopy(char* out, const char* in, size_t size) {
    size_t i = 0;
    for (; in[i] && i + 1 < size; ++i) out[i] = in[i] >= 'A' && in[i] <= 'Z' ? char(in[i] - 'A' + 'a') : in[i];
    out[i] = 0;
}

void FreeModel(GlModel& m) {
    delete m.alias;
    Gl_FreeSprite(m.sprite);
    m = GlModel{};
}

void SetBrushBounds(GlModel& m, const GlSubModel& sm) {
    float r2 = 0;
    for (int k = 0; k < 3; ++k) {
        m.mins[k] = sm.mins[k];
        m.maxs[k] = sm.maxs[k];
        const float a = std::max(sm.mins[k] < 0 ? -sm.mins[k] : sm.mins[k], sm.maxs[k] < 0 ? -sm.maxs[k] : sm.maxs[k]);
        r2 += a * a;
    }
    m.radius = std::sqrt(r2);
}

GlModel* FreeSlot() {
    for (int i = 0; i < gl.model_count; ++i)
        if (!gl.models[i].name[0]) return &gl.models[i];
    if (gl.model_count < GL_MAX_MODELS) return &gl.models[gl.model_count++];
    return nullptr;
}

// With the library a full table is refreshed: every model is freed and the
// client registers its level again (the library's hook abandons a level
// registration under way with its frame; a model asked for at another time
// is refused until that registration). A second full table within 5 s fails
// the level.
GlModel* NewModel(const char* name) {
    if (GlModel* m = FreeSlot()) return m;
    if (!ref_patch_record.switches.model_fixes) {
        gl.ri.Print(REF_PRINT_ALL, "Model table full: %s\n", name);
        return nullptr;
    }
    const uint32_t now = SDL_GetTicks();
    if (g_last_refresh && now - g_last_refresh <= kRefreshInterval) {
        gl.ri.Error(kErrorAbortGame, "Mod_ForName: model table full (%s)", name);
        return nullptr;
    }
    g_last_refresh = now ? now : 1;
    gl.ri.Print(REF_PRINT_ALL, "Model limit reached, refreshing...\n");
    for (int i = 0; i < gl.model_count; ++i) FreeModel(gl.models[i]);
    gl.model_count = 0;
    if (ref_patch_record.hooks.models_refreshed) ref_patch_record.hooks.models_refreshed(g_registering ? 1 : 0);
    return nullptr;
}

// An alias model's or sprite's kind by its extension (MODEL_BAD: none).
MODEL_KIND AliasKind(const char* name) {
    const size_t len = strlen(name);
    if (len <= 4) return MODEL_BAD;
    if (!strcmp(name + len - 4, ".md2")) return MODEL_MD2;
    if (!strcmp(name + len - 4, ".mdx")) return MODEL_MDX;
    if (!strcmp(name + len - 4, ".sp2")) return MODEL_SPRITE;
    return MODEL_BAD;
}

// Reads an alias model or sprite file into out (registered at this level);
// false (after a message, with nothing held) when missing or bad.
bool ReadAliasModel(const char* name, MODEL_KIND kind, GlModel& out) {
    void* data = nullptr;
    const int length = gl.ri.LoadFile(name, &data);
    if (length < 0 || !data) {
        gl.ri.Print(REF_PRINT_DEVELOPER, "Couldn't load %s\n", name);
        return false;
    }
    out = GlModel{};
    snprintf(out.name, sizeof(out.name), "%s", name);
    out.kind = kind;
    out.registration = gl.registration;
    out.size = length;
    if (kind == MODEL_SPRITE) {
        out.sprite = Gl_LoadSprite(name, static_cast<const uint8_t*>(data), length);
    } else {
        out.alias = Gl_LoadAlias(name, static_cast<const uint8_t*>(data), length, kind, &out);
    }
    gl.ri.FreeFile(data);
    if (!out.alias && !out.sprite) {
        FreeModel(out);
        return false;
    }
    return true;
}

// Loads an alias model file; nullptr (after a message) when missing or bad.
GlModel* LoadAliasModel(const char* name) {
    const MODEL_KIND kind = AliasKind(name);
    if (kind == MODEL_BAD) {
        gl.ri.Print(REF_PRINT_DEVELOPER, "Unknown model kind: %s\n", name);
        return nullptr;
    }
    // The slot first: a full table may raise the engine's error.
    GlModel* m = NewModel(name);
    if (!m) return nullptr;
    return ReadAliasModel(name, kind, *m) ? m : nullptr;
}

// A model loaded before the game folder changed, registered again: its file
// as the new search layers give it, in the same slot, so every handle to it
// stays good. What it held goes only once the new file has loaded; a new
// file that does not load leaves the slot empty, as a first load would.
GlModel* ReloadStaleModel(GlModel& m) {
    GlModel fresh;
    const bool loaded = ReadAliasModel(m.name, m.kind, fresh);
    FreeModel(m);
    if (!loaded) return nullptr;
    m = fresh;
    return &m;
}

}  // namespace

void Gl_InitModels() {
    g_last_refresh = 0;
    g_registering = false;
    gl.model_count = 0;
    gl.world = nullptr;
    gl.world_name[0] = 0;
    gl.world_stale = false;
}

void Gl_MarkModelsStale() {
    for (int i = 0; i < gl.model_count; ++i) {
        GlModel& m = gl.models[i];
        if (m.name[0] && (m.alias || m.sprite)) m.stale = true;
    }
    if (gl.world) gl.world_stale = true;
}

void Gl_ShutdownModels() {
    for (int i = 0; i < gl.model_count; ++i) FreeModel(gl.models[i]);
    gl.model_count = 0;
    Gl_FreeLightmaps();
    Gl_FreeBrushData(gl.world);
    gl.world = nullptr;
    gl.world_name[0] = 0;
    gl.world_stale = false;
}

// "maps/<map>.bsp" through the engine's file services; the same map twice in
// a row is kept, unless the game folder changed since it was loaded.
void Gl_BeginLevelLoad(const char* map) {
    gl.registration++;
    g_registering = true;
    Gl_FlushMissingImages();
    Gl_ResetWrapStates();
    Gl_ClearEffects();
    char name[GL_MODEL_NAME];
    if (snprintf(name, sizeof(name), "maps/%s.bsp", map ? map : "") >= int(sizeof(name))) {
        gl.ri.Error(1, "BeginLevelLoad: map name too long");
        return;
    }
    if (gl.world && !gl.world_stale && !strcmp(gl.world_name, name)) {
        // Re-register the map's own texture images.
        for (GlTexInfo& t : gl.world->texinfo)
            if (t.image) t.image->registration = gl.registration;
        for (int i = 0; i < gl.model_count; ++i)
            if (gl.models[i].kind == MODEL_BRUSH) gl.models[i].registration = gl.registration;
        return;
    }
    // A new map: its inline models go with the old one.
    for (int i = 0; i < gl.model_count; ++i)
        if (gl.models[i].kind == MODEL_BRUSH) FreeModel(gl.models[i]);
    Gl_FreeLightmaps();
    Gl_FreeBrushData(gl.world);
    gl.world = nullptr;
    gl.world_name[0] = 0;
    gl.world_stale = false;
    void* data = nullptr;
    const int length = gl.ri.LoadFile(name, &data);
    if (length < 0 || !data) {
        gl.ri.Error(1, "Mod_NumForName: %s not found", name);
        return;
    }
    GlBrushData* world = nullptr;
    try {
        world = Gl_LoadBrushData(name, static_cast<const uint8_t*>(data), length);
    } catch (...) {
        gl.ri.FreeFile(data);
        throw;
    }
    gl.ri.FreeFile(data);
    gl.world = world;
    snprintf(gl.world_name, sizeof(gl.world_name), "%s", name);
    gl.view_cluster = gl.old_view_cluster = -2;
    Gl_BuildLightmaps();
}

// A model by name: the map itself, "*n" for its inline models, or an alias
// model file.
RefModel* Gl_LoadModel(const char* in_name) {
    if (!in_name || !in_name[0]) return nullptr;
    char name[GL_MODEL_NAME];
    if (strlen(in_name) >= sizeof(name)) return nullptr;
    LowerCopy(name, in_name, sizeof(name));
    for (int i = 0; i < gl.model_count; ++i)
        if (gl.models[i].name[0] && !strcmp(gl.models[i].name, name)) {
            if (gl.models[i].stale) return reinterpret_cast<RefModel*>(ReloadStaleModel(gl.models[i]));
            gl.models[i].registration = gl.registration;
            return reinterpret_cast<RefModel*>(&gl.models[i]);
        }
    int submodel = -1;
    if (name[0] == '*') {
        char* end = nullptr;
        const long n = strtol(name + 1, &end, 10);
        if (!gl.world || *end || n < 1 || n >= long(gl.world->submodels.size())) {
            gl.ri.Print(REF_PRINT_DEVELOPER, "Bad inline model: %s\n", name);
            return nullptr;
        }
        submodel = int(n);
    } else if (gl.world && !strcmp(name, gl.world_name)) {
        submodel = 0;
    }
    if (submodel >= 0) {
        GlModel* m = NewModel(name);
        if (!m) return nullptr;
        *m = GlModel{};
        snprintf(m->name, sizeof(m->name), "%s", name);
        m->kind = MODEL_BRUSH;
        m->submodel = submodel;
        m->registration = gl.registration;
        SetBrushBounds(*m, gl.world->submodels[size_t(submodel)]);
        return reinterpret_cast<RefModel*>(m);
    }
    return reinterpret_cast<RefModel*>(LoadAliasModel(name));
}

// A model's numbered skin, "<code>" giving "<model folder>/<code>.tga".
void Gl_LoadModelSkin(RefModel* handle, const char* code) {
    GlModel* m = reinterpret_cast<GlModel*>(handle);
    if (!m || !m->alias || !code || !code[0] || m->skin_count >= GL_MAX_MODEL_SKINS) return;
    char path[PIC_PATH_SIZE];
    const char* slash = strrchr(m->name, '/');
    const int dir = slash ? int(slash - m->name) : 0;
    if (snprintf(path, sizeof(path), "%.*s/%s.tga", dir, m->name, code) >= int(sizeof(path))) return;
    GlImage* image = Gl_FindImage(path, IMAGE_SKIN);
    if (image && !image->placeholder) m->skins[m->skin_count++] = image;
}

void Gl_EndLevelLoad() {
    g_registering = false;
    for (int i = 0; i < gl.model_count; ++i) {
        GlModel& m = gl.models[i];
        if (!m.name[0] || m.registration == gl.registration) continue;
        FreeModel(m);
    }
    for (int i = 0; i < gl.model_count; ++i) {
        for (int s = 0; s < gl.models[i].skin_count; ++s)
            if (gl.models[i].skins[s]) gl.models[i].skins[s]->registration = gl.registration;
        Gl_TouchSprite(gl.models[i].sprite);
    }
    Gl_FreeUnusedImages();
}

// "modellist": kind, size and name of every loaded model.
void Gl_ModelList() {
    int total = 0, shown = 0;
    if (gl.world) gl.ri.Print(REF_PRINT_ALL, "W %8i : %s\n", int(gl.world->light.size()), gl.world_name);
    for (int i = 0; i < gl.model_count; ++i) {
        const GlModel& m = gl.models[i];
        if (!m.name[0] || m.kind == MODEL_BRUSH) continue;
        char kind = m.kind == MODEL_BRUSH ? 'B' : m.kind == MODEL_MDX ? 'X' : 'A';
        // With the library: D dewobbled here, H high-precision frames from the file.
        if (ref_patch_record.switches.model_fixes) kind = m.dewobbled ? 'D' : m.high_precision ? 'H' : ' ';
        gl.ri.Print(REF_PRINT_ALL, "%c %8i : %s\n", kind, m.size, m.name);
        total += m.size;
        shown++;
    }
    gl.ri.Print(REF_PRINT_ALL, "%i models, %i bytes\n", shown, total);
}
