// The null renderer: draws nothing and needs no display. It answers picture
// sizes from the picture files, gives out handles for what exists, reports a
// screen size, and can write down every call in order so tests can check
// what the engine asked for.
//
// Call log: set REF_NULL_LOG in the environment. "1" keeps the log in memory
// only (read it through the exported RefNull_TestLog); any other value is a
// file that every line is also appended to (it survives reloads of the
// library and the end of the process). Only the environment turns the log on:
// no console variable can make the renderer write a file.
//
// Patch record: ref_null carries one (without GL), so a headless program is
// patched as a windowed one. "Init patched" in the log shows that the patch
// library filled it at this load. REF_NULL_PATCH_VERSION (test hook) makes
// the record claim another version. Built with REF_NULL_WITHOUT_RECORD, the
// library exports no record at all (a test renderer).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/ref_api.h"
#include "shared/cvar_record.h"
#include "renderer/common/ref_patch.h"
#include "renderer/common/ref_effect_pool.h"
#include "renderer/common/ref_pic.h"

namespace {

enum ITEM_KIND : int { ITEM_MODEL = 1, ITEM_SKIN = 2, ITEM_PIC = 3 };

// A registered model, skin or picture; its address is the handle.
struct NullItem {
    char name[PIC_PATH_SIZE];
    int kind;
    int width, height;   // pictures
    int frames;          // models: frames in the file's header (brush models 1)
    float frame_scale[3], frame_translate[3];   // models: the first frame's
};

constexpr int kMaxItems = 2048;
constexpr size_t kMaxLogBytes = size_t(64) << 20;   // the in-memory log stops growing here
constexpr int kLogLine = 512;
constexpr float kNullLightLevel = 150.0f;   // what the GL renderer reports in full light
constexpr int kMaxEffects = 1024;           // live particle effects kept, as the GL renderer keeps them

// A particle effect the engine spawned: nothing is drawn, but it lives as
// long as the GL renderer would keep it, so the counts match.
struct NullEffect {
    bool used;
    float start;   // scene time of its first scene (-1: none yet)
    float life;    // seconds
};

struct NullRenderer {
    RefImports ri{};
    std::array<NullItem, kMaxItems> items{};
    int item_count = 0;
    ConsoleVariable* width_var = nullptr;
    ConsoleVariable* height_var = nullptr;
    ConsoleVariable* mode_var = nullptr;
    int ortho_width = 0, ortho_height = 0;   // the 2-D projection (0: the screen's)
    bool log_on = false;
    std::string log;
    std::string log_snapshot;
    FILE* log_file = nullptr;
    std::array<NullEffect, kMaxEffects> effects{};
};

NullRenderer g;

#if defined(REF_NULL_WITHOUT_RECORD)
bool Patched() { return false; }
#else
}  // namespace
extern "C" {
__attribute__((visibility("default"))) RefPatchRecord ref_patch_record{};
}
namespace {
bool Patched() { return ref_patch_record.attached != 0; }
#endif

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    if (!g.log_on) return;
    char line[kLogLine];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof(line), fmt, ap);
    va_end(ap);
    if (g.log.size() < kMaxLogBytes) {
        g.log += line;
        g.log += '\n';
    }
    if (g.log_file) {
        fputs(line, g.log_file);
        fputc('\n', g.log_file);
        fflush(g.log_file);
    }
}

void StartLog() {
    g.log.clear();
    if (g.log_file) {
        fclose(g.log_file);
        g.log_file = nullptr;
    }
    const char* target = getenv("REF_NULL_LOG");
    g.log_on = target && target[0];
    if (g.log_on && strcmp(target, "1") != 0) g.log_file = fopen(target, "a");
}

const char* Text(const char* s) { return s ? s : "(null)"; }

NullItem* FindItem(const char* name, int kind) {
    for (int i = 0; i < g.item_count; ++i)
        if (g.items[size_t(i)].kind == kind && !strcmp(g.items[size_t(i)].name, name)) return &g.items[size_t(i)];
    return nullptr;
}

NullItem* AddItem(const char* name, int kind) {
    if (g.item_count >= kMaxItems || strlen(name) >= sizeof(NullItem::name)) return nullptr;
    NullItem& item = g.items[size_t(g.item_count++)];
    snprintf(item.name, sizeof(item.name), "%s", name);
    item.kind = kind;
    item.width = item.height = 0;
    return &item;
}

bool FileExists(const char* path) { return g.ri.LoadFile(path, nullptr) >= 0; }

int32_t Le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
float LeFloat(const uint8_t* p) {
    const uint32_t bits = uint32_t(Le32(p));
    float f;
    memcpy(&f, &bits, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

bool EndsWith(const char* name, const char* tail) {
    const size_t n = strlen(name), t = strlen(tail);
    return n > t && !strcmp(name + n - t, tail);
}

// The frame count and the first frame's placement from a model file's
// header; a file that is not a model, or is cut short, has none.
void ReadModelHeader(NullItem* item) {
    item->frames = item->name[0] == '*' ? 1 : 0;
    if (item->name[0] == '*') return;
    void* data = nullptr;
    const int length = g.ri.LoadFile(item->name, &data);
    if (length < 0 || !data) return;
    const auto* f = static_cast<const uint8_t*>(data);
    const bool md2 = length >= 68 && !memcmp(f, "IDP2", 4) && Le32(f + 4) == 8;
    const bool mdx = length >= 88 && !memcmp(f, "IDPX", 4) && Le32(f + 4) == 1;
    if (md2 || mdx) {
        const int frames = Le32(f + (mdx ? 36 : 40));
        const int first = Le32(f + 56);
        if (frames > 0 && frames <= 4096 && first >= 0 && int64_t(first) + 24 <= length) {
            item->frames = frames;
            for (int k = 0; k < 3; ++k) {
                item->frame_scale[k] = LeFloat(f + first + k * 4);
                item->frame_translate[k] = LeFloat(f + first + 12 + k * 4);
            }
        }
    }
    g.ri.FreeFile(data);
}

// Size of a picture from its file's header; false when it is missing or not
// a picture.
bool ReadPicSize(const char* name, int* width, int* height) {
    for (int pass = 0; pass < 2; ++pass) {
        char path[PIC_PATH_SIZE];
        if (!Pic_GamePath(name, path, sizeof(path), pass == 1)) return false;
        void* data = nullptr;
        const int length = g.ri.LoadFile(path, &data);
        if (length >= 0 && data) {
            const bool ok = Pic_ReadSize(static_cast<const uint8_t*>(data), length, width, height);
            g.ri.FreeFile(data);
            return ok;
        }
        if (name[0] == '/' || name[0] == '\\' || Pic_HasExtension(name)) return false;
    }
    return false;
}

NullItem* RegisterPic(const char* name) {
    if (!name || !name[0]) return nullptr;
    if (NullItem* item = FindItem(name, ITEM_PIC)) return item;
    int w = 0, h = 0;
    if (!ReadPicSize(name, &w, &h)) return nullptr;
    NullItem* item = AddItem(name, ITEM_PIC);
    if (item) {
        item->width = w;
        item->height = h;
    }
    return item;
}

void ScreenSize(int* w, int* h) {
    *w = int(g.width_var->value);
    *h = int(g.height_var->value);
    if (*w > 0 && *h > 0) return;
    if (!g.ri.GetModeSize(w, h, int(g.mode_var->value))) g.ri.GetModeSize(w, h, 3);
}

void ReportSize() {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    g.ri.WindowResized(w, h);
    g.width_var->modified = 0;
    g.height_var->modified = 0;
    g.mode_var->modified = 0;
}

// ---- Operations ---------------------------------------------------------------

int R_Init(void*, WindowProc) {
    Log("Init%s", Patched() ? " patched" : "");
    const char* fail = getenv("REF_NULL_FAIL_INIT");
    if (fail && fail[0] && strcmp(fail, "0") != 0) return -1;
    g.item_count = 0;
    g.width_var = g.ri.GetVariable("null_width", "0", 0);
    g.height_var = g.ri.GetVariable("null_height", "0", 0);
    g.mode_var = g.ri.GetVariable("gl_mode", "0", CVAR_ARCHIVE);
    g.ortho_width = g.ortho_height = 0;
    for (NullEffect& e : g.effects) e.used = false;
#if !defined(REF_NULL_WITHOUT_RECORD)
    ref_patch_record.screen.scale = g.ri.GetVariable("scale", "", 0);
#endif
    ReportSize();
    return 0;
}

void R_Shutdown() {
    Log("Shutdown");
    g.item_count = 0;
}

void R_BeginLevelLoad(const char* map) { Log("BeginLevelLoad %s", Text(map)); }

RefModel* R_LoadModel(const char* name) {
    NullItem* item = nullptr;
    if (name && name[0]) {
        item = FindItem(name, ITEM_MODEL);
        // Inline models of the map have no file of their own.
        if (!item && (name[0] == '*' || FileExists(name))) {
            item = AddItem(name, ITEM_MODEL);
            if (item) ReadModelHeader(item);
        }
    }
    Log("LoadModel %s %s", Text(name), item ? "ok" : "none");
    return reinterpret_cast<RefModel*>(item);
}

RefImage* R_LoadSkin(const char* name) {
    NullItem* item = nullptr;
    if (name && name[0]) {
        item = FindItem(name, ITEM_SKIN);
        if (!item && FileExists(name)) item = AddItem(name, ITEM_SKIN);
    }
    Log("LoadSkin %s %s", Text(name), item ? "ok" : "none");
    return reinterpret_cast<RefImage*>(item);
}

RefImage* R_LoadPic(const char* name) {
    NullItem* item = RegisterPic(name);
    Log("LoadPic %s %s", Text(name), item ? "ok" : "none");
    return reinterpret_cast<RefImage*>(item);
}

void R_SetSkyName(const char* name) { Log("SetSkyName %s", Text(name)); }

void R_SetSkyMotion(float r1, const Vector3& a1, float r2, const Vector3& a2) {
    Log("SetSkyMotion %g %g %g %g %g %g %g %g", double(r1), double(a1[0]), double(a1[1]), double(a1[2]), double(r2),
        double(a2[0]), double(a2[1]), double(a2[2]));
}

void R_LoadModelSkin(RefModel* model, const char* code) {
    const NullItem* item = reinterpret_cast<const NullItem*>(model);
    Log("LoadModelSkin %s %s", item ? item->name : "none", Text(code));
}

void R_EndLevelLoad() { Log("EndLevelLoad"); }

// The effect's age as the drawing would use it (the library may hold it).
float EffectAge(float age) {
#if !defined(REF_NULL_WITHOUT_RECORD)
    if (ref_patch_record.hooks.effect_age) return ref_patch_record.hooks.effect_age(age);
#endif
    return age;
}

// Ages the live effects at a scene's time: an effect is seen in at least one
// scene, then dropped when its life is over. Returns how many live on.
int AgeEffects(float now) {
    int live = 0;
    for (NullEffect& e : g.effects)
        if (e.used && RefEffect_LivesOn(e, now, EffectAge)) ++live;
    return live;
}

void R_RenderScene(const RefDefinition* v) {
    if (!v) {
        Log("RenderScene none");
        return;
    }
    [[maybe_unused]] const int live = AgeEffects(std::isfinite(v->time) ? v->time : 0.0f);
#if !defined(REF_NULL_WITHOUT_RECORD)
    RefPatchCounters& n = ref_patch_record.counters;
    ++n.scenes;
    n.entities = std::max(v->entity_count, 0);
    n.lights = std::max(v->light_count, 0);
    n.particles = std::max(v->particle_count, 0) + std::max(v->weather_count, 0);
    n.effects = live;
#endif
    // Nothing is lit here: the viewer counts as standing in plain light (the
    // client sends it with every move, and characters do not see a player in
    // the dark).
    if (g.ri.SetVariableValue) g.ri.SetVariableValue("r_lightlevel", kNullLightLevel);
    Log("RenderScene %d %d %d %d fov %g %g ents %d lights %d particles %d weather %d flares %d marks %d", v->x,
        v->y, v->width, v->height, double(v->fov_x), double(v->fov_y), v->entity_count, v->light_count,
        v->particle_count, v->weather_count, v->flare_count, v->mark_count);
    // One line per entity: its model, frames, flags and model part.
    for (int i = 0; v->entities && i < v->entity_count; ++i) {
        const RefEntity& e = v->entities[i];
        const NullItem* item = reinterpret_cast<const NullItem*>(e.model);
        Log("Entity %d %s frame %d old %d flags %d part %d skins %d %d %d %d", i, item ? item->name : "none",
            e.frame, e.old_frame, e.flags, e.part_flag, e.part_skins_valid ? e.part_skins[0] : -1,
            e.part_skins_valid ? e.part_skins[1] : -1, e.part_skins_valid ? e.part_skins[2] : -1,
            e.part_skins_valid ? e.part_skins[3] : -1);
    }
}

void R_SpareSlot() { Log("SpareSlot"); }

void R_GetPicSize(int* w, int* h, const char* name) {
    const NullItem* item = RegisterPic(name);
    const int pw = item ? item->width : 0;
    const int ph = item ? item->height : 0;
    if (w) *w = pw;
    if (h) *h = ph;
    Log("GetPicSize %s %d %d", Text(name), pw, ph);
}

void R_DrawPic(int x, int y, const char* name) { Log("DrawPic %d %d %s", x, y, Text(name)); }

void R_DrawPicScaled(int x, int y, const char* name, float scale) {
    Log("DrawPicScaled %d %d %s %g", x, y, Text(name), double(scale));
}

void R_DrawPicStretched(int x, int y, int w, int h, const char* name) {
    Log("DrawPicStretched %d %d %d %d %s", x, y, w, h, Text(name));
}

void R_DrawPicStretchedAlpha(int x, int y, int w, int h, const char* name, float alpha) {
    Log("DrawPicStretchedAlpha %d %d %d %d %s %g", x, y, w, h, Text(name), double(alpha));
}

void R_DrawChar(int x, int y, int c) { Log("DrawChar %d %d %d", x, y, c); }
void R_DrawCharMenu(int x, int y, int c) { Log("DrawCharMenu %d %d %d", x, y, c); }
void R_DrawCharLarge(int x, int y, int c) { Log("DrawCharLarge %d %d %d", x, y, c); }

void R_DrawCharScaled(int x, int y, int c, const float* colour, float xs, float ys) {
    if (colour)
        Log("DrawCharScaled %d %d %d %g %g %g %g %g", x, y, c, double(colour[0]), double(colour[1]),
            double(colour[2]), double(xs), double(ys));
    else
        Log("DrawCharScaled %d %d %d - - - %g %g", x, y, c, double(xs), double(ys));
}

void R_DrawTiles(int x, int y, int w, int h, const char* name) {
    Log("DrawTiles %d %d %d %d %s", x, y, w, h, Text(name));
}

void R_FillRect(int x, int y, int w, int h, int c) { Log("FillRect %d %d %d %d %d", x, y, w, h, c); }

void R_FillRectColor(int x, int y, int w, int h, float r, float gr, float b, float a) {
    Log("FillRectColor %d %d %d %d %g %g %g %g", x, y, w, h, double(r), double(gr), double(b), double(a));
}

void R_DimScreen() { Log("DimScreen"); }

void R_DrawRawFrame(int x, int y, int w, int h, int columns, int rows, const uint8_t*) {
    Log("DrawRawFrame %d %d %d %d %d %d", x, y, w, h, columns, rows);
}

void R_SetRawPalette(const uint8_t* palette) { Log("SetRawPalette %d", palette ? 1 : 0); }

void R_BeginDisplayFrame(float separation) {
    if (g.width_var && (g.width_var->modified || g.height_var->modified || g.mode_var->modified)) ReportSize();
    Log("BeginDisplayFrame %g", double(separation));
}

void R_EndDisplayFrame() { Log("EndDisplayFrame"); }

void R_ActivateApp(int active) { Log("ActivateApp %d", active); }

void R_SpawnParticleEffect(int kind, int flags, const Vector3& o, const Vector3& d, int reserved, float life,
                           float a0, float a1, float growth, float w0, float w1, float h0, float h1) {
    RefEffect_Take(g.effects) = NullEffect{true, -1, std::isfinite(life) ? std::clamp(life, 0.0f, 1e7f) : 0.0f};
    Log("SpawnParticleEffect %d %d %g %g %g %g %g %g %d %g %g %g %g %g %g %g %g", kind, flags, double(o[0]),
        double(o[1]), double(o[2]), double(d[0]), double(d[1]), double(d[2]), reserved, double(life), double(a0),
        double(a1), double(growth), double(w0), double(w1), double(h0), double(h1));
}

[[maybe_unused]] void R_ResetEffects() {
    Log("ResetEffects");
    for (NullEffect& e : g.effects) e.used = false;
}

void R_PlaceWorldEffect(const Vector3& o, float value) {
    Log("PlaceWorldEffect %g %g %g %g", double(o[0]), double(o[1]), double(o[2]), double(value));
}

// ---- Screen services of the patch record -------------------------------------

[[maybe_unused]] float Channel(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

[[maybe_unused]] void S_Set2dSize(int w, int h) {
    const bool valid = w > 0 && h > 0;
    g.ortho_width = valid ? w : 0;
    g.ortho_height = valid ? h : 0;
    Log("Set2dSize %d %d", g.ortho_width, g.ortho_height);
}

[[maybe_unused]] void S_FillRgba(int x, int y, int w, int h, const float* c) {
    if (!c) return;
    Log("FillRgba %d %d %d %d %g %g %g %g", x, y, w, h, double(Channel(c[0])), double(Channel(c[1])),
        double(Channel(c[2])), double(Channel(c[3])));
}

[[maybe_unused]] void S_PicColour(const float* c) {
    if (c)
        Log("PicColour %g %g %g %g", double(Channel(c[0])), double(Channel(c[1])), double(Channel(c[2])),
            double(Channel(c[3])));
    else
        Log("PicColour none");
}

// Pictures whose file path (either form) begins with the prefix are
// forgotten; the next use reads their file again.
[[maybe_unused]] int S_DropPics(const char* prefix) {
    int dropped = 0;
    if (prefix && prefix[0]) {
        const size_t length = strlen(prefix);
        int kept = 0;
        for (int i = 0; i < g.item_count; ++i) {
            NullItem& item = g.items[size_t(i)];
            char path[PIC_PATH_SIZE];
            const bool match = item.kind == ITEM_PIC &&
                               (!strncmp(item.name, prefix, length) ||
                                (Pic_GamePath(item.name, path, sizeof(path), false) && !strncmp(path, prefix, length)));
            if (match) {
                ++dropped;
                continue;
            }
            if (kept != i) g.items[size_t(kept)] = item;
            ++kept;
        }
        g.item_count = kept;
    }
    Log("DropPics %s %d", Text(prefix), dropped);
    return dropped;
}

[[maybe_unused]] const NullItem* ModelItem(const RefModel* model) {
    const auto* item = reinterpret_cast<const NullItem*>(model);
    if (!item || item < g.items.data() || item >= g.items.data() + g.item_count || item->kind != ITEM_MODEL)
        return nullptr;
    return item;
}

[[maybe_unused]] int S_ModelKind(const RefModel* model) {
    const NullItem* item = ModelItem(model);
    int kind = REF_MODEL_NONE;
    if (item) {
        if (item->name[0] == '*') kind = REF_MODEL_BRUSH;
        else if (EndsWith(item->name, ".md2")) kind = REF_MODEL_MD2;
        else if (EndsWith(item->name, ".mdx")) kind = REF_MODEL_MDX;
        else if (EndsWith(item->name, ".sp2")) kind = REF_MODEL_SPRITE;
    }
    Log("ModelKind %s %d", item ? item->name : "none", kind);
    return kind;
}

[[maybe_unused]] int S_ModelLoaded(const RefModel* model) {
    const NullItem* item = ModelItem(model);
    Log("ModelLoaded %s %d", item ? item->name : "none", item ? 1 : 0);
    return item ? 1 : 0;
}

[[maybe_unused]] int S_ModelFrames(const RefModel* model) {
    const NullItem* item = ModelItem(model);
    const int frames = item ? item->frames : 0;
    Log("ModelFrames %s %d", item ? item->name : "none", frames);
    return frames;
}

// Without vertex data the box is the whole range the frame's packed
// coordinates can reach (the first frame's placement stands for all).
[[maybe_unused]] int S_ModelFrameBox(const RefModel* model, int frame, float* mins, float* maxs) {
    const NullItem* item = ModelItem(model);
    const bool ok = item && mins && maxs && frame >= 0 && frame < item->frames;
    if (ok) {
        for (int k = 0; k < 3; ++k) {
            mins[k] = item->frame_translate[k];
            maxs[k] = item->frame_translate[k] + item->frame_scale[k] * 255.0f;
        }
    }
    Log("ModelFrameBox %s %d %d", item ? item->name : "none", frame, ok ? 1 : 0);
    return ok ? 1 : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) RefExports GetRefAPI(RefImports imports) {
    g.ri = imports;
    StartLog();
#if !defined(REF_NULL_WITHOUT_RECORD)
    RefPatch_Reset(&ref_patch_record, false, R_ResetEffects);
    if (const char* v = getenv("REF_NULL_PATCH_VERSION"); v && v[0]) ref_patch_record.version = uint32_t(atoi(v));
    RefPatchScreen& screen = ref_patch_record.screen;
    screen.set_2d_size = S_Set2dSize;
    screen.fill_rgba = S_FillRgba;
    screen.pic_colour = S_PicColour;
    screen.drop_pics = S_DropPics;
    screen.model_kind = S_ModelKind;
    screen.model_loaded = S_ModelLoaded;
    screen.model_frames = S_ModelFrames;
    screen.model_frame_box = S_ModelFrameBox;
#endif
    RefExports re{};
    re.api_version = REF_API_VERSION;
    // Test hook: pretend to be a renderer of another interface version.
    if (const char* v = getenv("REF_NULL_API_VERSION"); v && v[0]) re.api_version = atoi(v);
    re.Init = R_Init;
    re.Shutdown = R_Shutdown;
    re.BeginLevelLoad = R_BeginLevelLoad;
    re.LoadModel = R_LoadModel;
    re.LoadSkin = R_LoadSkin;
    re.LoadPic = R_LoadPic;
    re.SetSkyName = R_SetSkyName;
    re.SetSkyMotion = R_SetSkyMotion;
    re.LoadModelSkin = R_LoadModelSkin;
    re.EndLevelLoad = R_EndLevelLoad;
    re.RenderScene = R_RenderScene;
    re.SpareSlot = R_SpareSlot;
    re.GetPicSize = R_GetPicSize;
    re.DrawPic = R_DrawPic;
    re.DrawPicScaled = R_DrawPicScaled;
    re.DrawPicStretched = R_DrawPicStretched;
    re.DrawPicStretchedAlpha = R_DrawPicStretchedAlpha;
    re.DrawChar = R_DrawChar;
    re.DrawCharMenu = R_DrawCharMenu;
    re.DrawCharLarge = R_DrawCharLarge;
    re.DrawCharScaled = R_DrawCharScaled;
    re.DrawTiles = R_DrawTiles;
    re.FillRect = R_FillRect;
    re.FillRectColor = R_FillRectColor;
    re.DimScreen = R_DimScreen;
    re.DrawRawFrame = R_DrawRawFrame;
    re.SetRawPalette = R_SetRawPalette;
    re.BeginDisplayFrame = R_BeginDisplayFrame;
    re.EndDisplayFrame = R_EndDisplayFrame;
    re.ActivateApp = R_ActivateApp;
    re.SpawnParticleEffect = R_SpawnParticleEffect;
    re.PlaceWorldEffect = R_PlaceWorldEffect;
    return re;
}

// The call log since the library handed out its table (see the top of this
// file); clear non-zero empties it after the copy is taken. The text stays
// valid until the next call.
extern "C" __attribute__((visibility("default"))) const char* RefNull_TestLog(int clear) {
    g.log_snapshot = g.log;
    if (clear) g.log.clear();
    return g.log_snapshot.c_str();
}
