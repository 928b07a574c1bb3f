// The items the library adds to the options, video and key-binding screens:
// one table row per item with the variable it shows and writes, read and
// written through the engine's variable and command services.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/key_state.h"
#include "patch/render/pt_renderer.h"
#include "patch/core/patch_engine.h"
#include "patch/screen/pt_menu.h"

namespace {

// How a row's value maps to its variable.
enum PT_MAP : uint8_t {
    MAP_INDEX,       // the choice or step itself
    MAP_OPTION,      // a list of the shared choice tables (Patch_MenuShown / Patch_MenuValue)
    MAP_SCALED,      // slider step x 0.1
    MAP_FIELD,       // the field's digits
    MAP_F12,         // the F12 key's binding
    MAP_CROSSHAIR,   // "ninguno", then the crosshair pictures that exist
};

// Items that show only under a condition, read when the screen opens.
enum PT_WHEN : int {
    WHEN_ALWAYS,
    WHEN_ASYNC,    // the client runs its frames apart from the renderer's (cl_async)
    WHEN_FLARES,   // the renderer draws light flares (r_lightflares exists)
    WHEN_FIREWORKS,   // the client has its explosion and blood settings (cl_fireworks exists)
};

struct PtMenuRow {
    const char* label;
    const char* variable;
    PATCH_MENU_ITEM_KIND kind;
    PT_MAP map;
    const char* const* choices;   // MAP_INDEX lists
    int option;                   // MAP_OPTION: PT_MENU_OPTION
    int min, max;                 // sliders; a field's width in max
    int when = 0;                 // PT_WHEN: the item shows only while it holds
    int engine = PATCH_MENU_OWN_ITEM;   // PATCH_MENU_ENGINE_ITEM: the engine's item placed here
    int gap = 0;                  // space above the row beyond the 10-unit step
};

// A row that places one of the engine's items (a new label, a slider's new range).
constexpr PtMenuRow EngineRow(int item, const char* label = nullptr, int gap = 0, int min = 0, int max = 0) {
    return PtMenuRow{label, nullptr, PATCH_MENU_ITEM_LIST, PT_MAP(0), nullptr, 0, min, max, 0, item, gap};
}
// The same row with a blank row above it.
constexpr PtMenuRow Gap(PtMenuRow row) {
    row.gap = 10;
    return row;
}

constexpr const char* YESNO[] = {"no", "s~", nullptr};
constexpr const char* NAMES[] = {"off", "abajo", "debajo", "encima", nullptr};
constexpr const char* SHOT_NAMES[] = {"default", "map", nullptr};
constexpr const char* F12[] = {"no", "s~", "ask", nullptr};
constexpr const char* NATIVE[] = {"igual", "desktop", nullptr};
constexpr const char* FOV[] = {"vert-", "hor+", nullptr};
constexpr const char* DIRECTIONAL[] = {"off", "original", "h~brido", nullptr};
constexpr const char* SYNC_PLAIN[] = {"off", "on", nullptr};   // a driver without adaptive swap

constexpr PATCH_MENU_ITEM_KIND LIST = PATCH_MENU_ITEM_LIST;
constexpr PATCH_MENU_ITEM_KIND SLIDER = PATCH_MENU_ITEM_SLIDER;
constexpr PATCH_MENU_ITEM_KIND FIELD = PATCH_MENU_ITEM_FIELD;

// The options screen below its sound items (the engine's keep their
// places above): sound, mouse, crosshair, HUD, console and chat, files and
// program groups, a blank row between groups.
constexpr PtMenuRow OPTIONS_ROWS[] = {
    {"custom model sounds", "s_models", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    {"reverb", "s_reverb", LIST, MAP_OPTION, nullptr, PT_OPT_REVERB, 0, 0},
    {"b`fer / retardo", "s_mixahead", SLIDER, MAP_OPTION, nullptr, PT_OPT_MIXAHEAD, 0, 7},
    {"mute when inactive", "s_focus", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    Gap({"raw mouse input", "in_mouse", LIST, MAP_OPTION, nullptr, PT_OPT_RAW_MOUSE, 0, 0}),
    EngineRow(PATCH_MENU_ENGINE_MOUSE_SPEED),
    EngineRow(PATCH_MENU_ENGINE_ALWAYS_RUN),
    EngineRow(PATCH_MENU_ENGINE_INVERT_MOUSE),
    EngineRow(PATCH_MENU_ENGINE_LOOKSPRING),
    EngineRow(PATCH_MENU_ENGINE_LOOKSTRAFE),
    EngineRow(PATCH_MENU_ENGINE_FREELOOK),
    EngineRow(PATCH_MENU_ENGINE_JOYSTICK),
    Gap({"crosshair", "crosshair", LIST, MAP_CROSSHAIR, nullptr, 0, 0, 0}),
    {"crosshair size", "crosshairsize", LIST, MAP_OPTION, nullptr, PT_OPT_CROSSHAIR_SIZE, 0, 0},
    {"crosshair color", "crosshaircolor", LIST, MAP_OPTION, nullptr, PT_OPT_CROSSHAIR_COLOR, 0, 0},
    {"crosshair names", "crosshairnames", LIST, MAP_INDEX, NAMES, 0, 0, 0},
    // The props switch keeps its own place between the crosshair and the HUD icons.
    EngineRow(PATCH_MENU_ENGINE_PROPS),
    EngineRow(PATCH_MENU_ENGINE_TALK_ICONS),
    EngineRow(PATCH_MENU_ENGINE_HIRE_ICONS),
    EngineRow(PATCH_MENU_ENGINE_CAPTIONS),
    Gap({"brillo consola", "con_brightness", SLIDER, MAP_SCALED, nullptr, 0, 0, 10}),
    {"console opacity", "con_alpha", SLIDER, MAP_SCALED, nullptr, 0, 0, 10},
    {"console font size", "con_scale", LIST, MAP_OPTION, nullptr, PT_OPT_CON_SCALE, 0, 0},
    {"ancho l~nea consola", "con_maxwidth", FIELD, MAP_FIELD, nullptr, 0, 0, 3},
    {"notification lines", "con_notifylines", FIELD, MAP_FIELD, nullptr, 0, 0, 2},
    {"l~neas de chat", "cl_chatlines", FIELD, MAP_FIELD, nullptr, 0, 0, 2},
    EngineRow(PATCH_MENU_ENGINE_OLD_CHAT),
    Gap({"auto-redownload", "cl_redownload", LIST, MAP_INDEX, YESNO, 0, 0, 0}),
    {"formato captura", "screenshot_quality", LIST, MAP_OPTION, nullptr, PT_OPT_SHOT_QUALITY, 0, 0},
    {"nombre captura", "screenshot_name", LIST, MAP_INDEX, SHOT_NAMES, 0, 0, 0},
    {"lower cpu usage", "cpusleep", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    EngineRow(PATCH_MENU_ENGINE_ALT_TAB, "allow alt-tab/enter"),
    {"allow f12 to quit", nullptr, LIST, MAP_F12, F12, 0, 0, 0},
    EngineRow(PATCH_MENU_ENGINE_KEYS, nullptr, 10),
    EngineRow(PATCH_MENU_ENGINE_DEFAULTS),
    EngineRow(PATCH_MENU_ENGINE_CONSOLE),
};

// The video screen from its mode item down: window and display, frame
// rate, screen sizes and brightness, textures, lighting, effects and
// models, then the revert and apply actions.
constexpr PtMenuRow VIDEO_ROWS[] = {
    EngineRow(PATCH_MENU_ENGINE_MODE, "resoluci^n ventana"),
    {"fullscreen resolution", "vid_nativefs", LIST, MAP_INDEX, NATIVE, 0, 0, 0},
    EngineRow(PATCH_MENU_ENGINE_FULLSCREEN),
    {"fov scaling", "cl_adjustfov", LIST, MAP_INDEX, FOV, 0, 0, 0},
    {"vertical sync", "gl_swapinterval", LIST, MAP_OPTION, nullptr, PT_OPT_SWAPINTERVAL, 0, 0},
    {"l~mite fps", "r_maxfps", FIELD, MAP_FIELD, nullptr, 0, 0, 7, WHEN_ASYNC},
    {"mostrar fps", "showfps", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    EngineRow(PATCH_MENU_ENGINE_SCREEN_SIZE, nullptr, 10, 0, 10),
    {"HUD size", "hudsize", SLIDER, MAP_INDEX, nullptr, 0, 0, 10},
    EngineRow(PATCH_MENU_ENGINE_BRIGHTNESS),
    {"filtro anisotr^pico", "gl_anisotropy", LIST, MAP_OPTION, nullptr, PT_OPT_ANISOTROPY, 0, 0},
    {"antialiasing", "gl_multisample", LIST, MAP_OPTION, nullptr, PT_OPT_MULTISAMPLE, 0, 0},
    {"luz direccional", "r_directional_lighting", LIST, MAP_INDEX, DIRECTIONAL, 0, 0, 0},
    {"luces din{micas", "gl_dynamic", LIST, MAP_OPTION, nullptr, PT_OPT_DYNAMIC, 0, 0},
    {"flares", "r_lightflares", LIST, MAP_INDEX, YESNO, 0, 0, 0, WHEN_FLARES},
    EngineRow(PATCH_MENU_ENGINE_SHADOWS),
    EngineRow(PATCH_MENU_ENGINE_FOG),
    {"explosiones", "cl_fireworks", SLIDER, MAP_INDEX, nullptr, 0, 0, 3, WHEN_FIREWORKS},
    {"duraci^n de la sangre", "cl_bloodtime", SLIDER, MAP_INDEX, nullptr, 0, 0, 10, WHEN_FIREWORKS},
    EngineRow(PATCH_MENU_ENGINE_PAIN_SKINS),
    {"bright team skins", "r_brightteam", SLIDER, MAP_INDEX, nullptr, 0, 0, 2},
    {"dewobble models", "r_dewobble", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    {"hires files", "r_hires", LIST, MAP_INDEX, YESNO, 0, 0, 0},
    EngineRow(PATCH_MENU_ENGINE_REVERT, "revertir a actual"),
    EngineRow(PATCH_MENU_ENGINE_APPLY),
};

struct PtKeyAction {
    const char* label;
    const char* command;
};
constexpr PtKeyAction KEY_ACTIONS[] = {
    {"chat", "messagemode"},
    {"team chat", "messagemode2"},
    {"arma anterior", "weapprev"},
    {"tuber~a", "use pipe"},
    {"pistola", "use pistol"},
    {"shotgun", "use shotgun"},
    {"tommygun", "use tommygun"},
    {"ametralladora", "use heavy machinegun"},
    // The game knows its guns by their item names: a command of the label's
    // word would select nothing, and a key bound to the gun would show as
    // unbound here.
    {"lanzagranadas", "use grenade launcher"},
    {"bazuca", "use bazooka"},
    {"lanzallamas", "use flamethrower"},
};

constexpr int F12_KEY = 146;

template <size_t N>
constexpr int Count(const PtMenuRow (&)[N]) {
    return int(N);
}

const PtMenuRow* Row(int screen, int index) {
    if (index < 0) return nullptr;
    if (screen == PATCH_MENU_OPTIONS && index < Count(OPTIONS_ROWS)) return &OPTIONS_ROWS[index];
    if (screen == PATCH_MENU_VIDEO && index < Count(VIDEO_ROWS)) return &VIDEO_ROWS[index];
    return nullptr;
}

// The crosshair list: "ninguno" and the numbers of the pictures found when
// the options screen last opened.
char g_crosshair_names[PT_MENU_CROSSHAIRS][12];
const char* g_crosshair_list[PT_MENU_CROSSHAIRS + 2];

bool CrosshairExists(int number) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->services.FS_FileSearchRank) return false;
    char path[32];
    snprintf(path, sizeof path, "pics/ch%i.pcx", number);
    if (r->services.FS_FileSearchRank(path) > 0) return true;
    snprintf(path, sizeof path, "pics/ch%i.tga", number);
    return r->services.FS_FileSearchRank(path) > 0;
}

const char* const* CrosshairList() {
    const int count = Patch_MenuCrosshairCount(CrosshairExists);
    g_crosshair_list[0] = "ninguno";
    for (int i = 0; i < count; ++i) {
        snprintf(g_crosshair_names[i], sizeof g_crosshair_names[i], "%d", i + 1);
        g_crosshair_list[i + 1] = g_crosshair_names[i];
    }
    g_crosshair_list[count + 1] = nullptr;
    return g_crosshair_list;
}

const char* VariableText(const char* name) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !name || !r->services.Cvar_Find) return "";
    const ConsoleVariable* v = r->services.Cvar_Find(name);
    return v && v->text ? v->text : "";
}

void SetVariable(const char* name, const char* text) {
    const PatchRecord* r = Patch_Engine();
    if (r && name && r->services.Cvar_SetString) r->services.Cvar_SetString(name, text);
}

float Number(const char* text) {
    const float v = strtof(text, nullptr);
    return std::isfinite(v) ? v : 0;
}

bool Holds(int when) {
    const PatchRecord* r = Patch_Engine();
    if (when == WHEN_ALWAYS) return true;
    if (!r || !r->services.Cvar_Find) return false;
    const ConsoleVariable* v = r->services.Cvar_Find(when == WHEN_ASYNC     ? "cl_async"
                                                     : when == WHEN_FLARES ? "r_lightflares"
                                                                           : "cl_fireworks");
    if (when == WHEN_ASYNC) return v && v->value != 0;
    return v != nullptr;
}

const char* F12Binding() {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->state.keys) return nullptr;
    return r->state.keys->bindings[F12_KEY];
}

}  // namespace

int Patch_MenuItemInfo(int screen, int index, PatchMenuItem* out) {
    const PtMenuRow* row = Row(screen, index);
    if (!row || !out) return 0;
    *out = {};
    out->kind = row->kind;
    out->label = row->label;
    out->min = row->min;
    out->max = row->max;
    out->width = row->kind == FIELD ? row->max : 0;
    out->hidden = Holds(row->when) ? 0 : 1;
    out->engine_item = row->engine;
    out->gap = row->gap;
    if (row->engine != PATCH_MENU_OWN_ITEM) return 1;
    if (row->map == MAP_OPTION) {
        const PtMenuOption& o = Patch_MenuOption(PT_MENU_OPTION(row->option));
        out->choices = o.choices;
        // The adaptive swap is offered only where the running renderer's driver has it.
        const RefPatchRecord* renderer = Patch_Vid_Renderer();
        if (row->option == PT_OPT_SWAPINTERVAL && renderer && !renderer->gl.has_adaptive_swap)
            out->choices = SYNC_PLAIN;
        if (row->kind == SLIDER) out->choices = nullptr;
    } else if (row->map == MAP_CROSSHAIR) {
        out->choices = CrosshairList();
        out->preview = 1;
    } else {
        out->choices = row->choices;
    }
    return 1;
}

int Patch_MenuItemRead(int screen, int index, char* text, int size) {
    if (text && size > 0) text[0] = 0;
    const PtMenuRow* row = Row(screen, index);
    if (!row || row->engine != PATCH_MENU_OWN_ITEM) return 0;
    const char* value = VariableText(row->variable);
    switch (row->map) {
        case MAP_INDEX: return int(Number(value));
        case MAP_OPTION: return Patch_MenuShown(PT_MENU_OPTION(row->option), value);
        case MAP_SCALED: return int(std::lround(Number(value) * 10));
        case MAP_FIELD:
            if (text && size > 0) snprintf(text, size_t(size), "%s", value);
            return 0;
        case MAP_F12: return Patch_MenuF12Shown(F12Binding());
        case MAP_CROSSHAIR: {
            // A number past the pictures offered stays what it is.
            const int n = int(Number(value));
            return n < 0 ? 0 : n;
        }
    }
    return 0;
}

void Patch_MenuItemWrite(int screen, int index, int value, const char* text) {
    const PtMenuRow* row = Row(screen, index);
    if (!row || row->engine != PATCH_MENU_OWN_ITEM) return;
    char out[64];
    switch (row->map) {
        case MAP_INDEX:
        case MAP_CROSSHAIR:
            snprintf(out, sizeof out, "%d", value < 0 ? 0 : value);
            SetVariable(row->variable, out);
            return;
        case MAP_OPTION: {
            char current[64];
            snprintf(current, sizeof current, "%s", VariableText(row->variable));
            Patch_MenuValue(PT_MENU_OPTION(row->option), value, current, out, int(sizeof out));
            SetVariable(row->variable, out);
            return;
        }
        case MAP_SCALED:
            snprintf(out, sizeof out, "%g", double(value < 0 ? 0 : value > 10 ? 10 : value) * 0.1);
            SetVariable(row->variable, out);
            return;
        case MAP_FIELD: {
            // Digits only, at most the field's width; an empty field keeps the value.
            int n = 0;
            for (const char* c = text ? text : ""; *c && n < row->max && n < int(sizeof out) - 1; ++c)
                if (*c >= '0' && *c <= '9') out[n++] = *c;
            out[n] = 0;
            if (n > 0) SetVariable(row->variable, out);
            return;
        }
        case MAP_F12: {
            const PatchRecord* r = Patch_Engine();
            if (!r || !r->services.Cmd_ExecuteLine) return;
            const char* binding = Patch_MenuF12Binding(value);
            char line[64];
            if (binding)
                snprintf(line, sizeof line, "bind F12 %s", binding);
            else
                snprintf(line, sizeof line, "unbind F12");
            r->services.Cmd_ExecuteLine(line);
            return;
        }
    }
}

int Patch_MenuKeyAction(int index, const char** label, const char** command) {
    if (index < 0 || index >= int(sizeof KEY_ACTIONS / sizeof KEY_ACTIONS[0])) return 0;
    if (label) *label = KEY_ACTIONS[index].label;
    if (command) *command = KEY_ACTIONS[index].command;
    return 1;
}
