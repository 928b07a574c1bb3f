// The video settings screen: one menu for the software renderer and one for
// OpenGL, kept in step; "aplicar cambios" writes the video variables and
// closes the menus, Escape leaves without applying.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/shared.h"

namespace {

// Fills two menus from the console variables in Build, one per renderer, and g_current picks the
// one that VideoDraw and VideoKey work on. The driver and brightness callbacks copy their value
// into both menus. Screen size is written at once by its callback, as is brightness under the
// software renderer; the other settings wait in their controls until Apply writes them. Apply then
// sets the modified flag of vid_ref where a setting needs a new renderer. The two enum values
// index g_menus, and Apply finds the other menu as 1 minus the current one.
enum VIDEO_MENU : int { SOFTWARE_MENU = 0, OPENGL_MENU = 1 };

// The position in this list is what Build computes and Apply switches on, so the order must match
// both: 0 software, 1 gl with opengl32, 2 gl with 3dfxgl. The null pointer ends the list.
constexpr const char* kDrivers[] = {"[software      ]", "[default OpenGL]", "[3Dfx OpenGL   ]", nullptr};
// The position is written to gl_shadows as a number, so "auto" stands for 2.
constexpr const char* kShadows[] = {"no", "s~", "auto", nullptr};

// Storage for the captions that g_modes points into; it is static so that the pointers stay good
// while the menus exist.
char g_mode_names[VID_MODE_COUNT][24];
// One entry more than there are modes, for the null pointer that ends the list.
const char* g_modes[VID_MODE_COUNT + 1];

struct VideoMenu {
    MenuFramework menu;
    MenuSpinControl driver, mode, fullscreen;
    MenuSlider size, brightness;
    MenuAction reset, apply;
};

// These controls exist once, since just the OpenGL menu shows them. Apply reads them whichever
// menu is current, so Build fills them for both renderers.
struct OpenGlExtras {
    MenuSlider texture_quality, pain_skins;
    MenuSpinControl palette, finish, shadows, fog;
};

VideoMenu g_menus[2];
OpenGlExtras g_gl;
int g_current = OPENGL_MENU;

// Runs when the driver control changes. The cast relies on the common part lying at the start of
// the control.
void DriverChanged(MenuItemCommon* item) {
    MenuSpinControl* driver = reinterpret_cast<MenuSpinControl*>(item);
    // The software renderer cannot be chosen.
    if (driver->current == 0) driver->current = 1;
    g_menus[SOFTWARE_MENU].driver.current = driver->current;
    g_menus[OPENGL_MENU].driver.current = driver->current;
    // VideoDraw and VideoKey look up g_current on each call, so the OpenGL menu takes over from
    // the next draw or key.
    g_current = OPENGL_MENU;
}

void SizeChanged(MenuItemCommon* item) {
    // The slider counts in tens: its range of 3 to 12 gives a viewsize of 30 to 120. Nothing waits
    // for Apply here.
    Cvar_SetNumber("viewsize", reinterpret_cast<MenuSlider*>(item)->current_value * 10);
}

bool SoftwareRef() { return !Str_ICompareFull(Cvar_String("vid_ref"), "soft"); }

// Brightness and gamma run in opposite directions: the result is 1.8 minus a tenth of the slider.
// Position 5 gives 1.3, 8 gives 1.0 and 13 gives 0.5. Build holds the inverse, so a change here
// needs one there.
float GammaOf(float brightness) { return (0.8f - (brightness * 0.1f - 0.5f)) + 0.5f; }

void BrightnessChanged(MenuItemCommon* item) {
    const float value = reinterpret_cast<MenuSlider*>(item)->current_value;
    g_menus[SOFTWARE_MENU].brightness.current_value = value;
    g_menus[OPENGL_MENU].brightness.current_value = value;
    // The software renderer shows the new gamma at once; with OpenGL it waits for Apply, where a
    // changed gamma marks the renderer for a restart.
    if (SoftwareRef()) Cvar_SetNumber("vid_gamma", GammaOf(value));
}

// Writes a setting only when the screen changed it: an untouched setting
// keeps its text (a number written back in another form would mark it
// changed and restart the renderer), and a variable fixed write-protected
// by the library is not written at all.
void SetChanged(const char* name, float value) {
    // A variable that does not exist yet passes both tests below and goes straight to
    // Cvar_SetNumber.
    const ConsoleVariable* var = Cvar_Find(name);
    if (var && (var->flags & CVAR_WRITE_PROTECTED)) return;
    // The tolerance absorbs float rounding, such as a gamma turned into a slider position by Build
    // and back by GammaOf.
    if (var && std::fabs(var->value - value) < 0.0005f) return;
    Cvar_SetNumber(name, value);
}

void Apply(MenuItemCommon*) {
    VideoMenu& m = g_menus[g_current];
    VideoMenu& other = g_menus[1 - g_current];
    // The menu that is not shown takes over the shared choices, so both agree if the screen stays
    // in use.
    other.fullscreen.current = m.fullscreen.current;
    other.driver.current = m.driver.current;
    other.brightness.current_value = m.brightness.current_value;

    // A copy is taken because the switch below may replace the variable's text, and the comparison
    // near the end needs the old name.
    char driver_before[64];
    snprintf(driver_before, sizeof driver_before, "%s", Cvar_String("gl_driver"));
    SetChanged("vid_gamma", GammaOf(m.brightness.current_value));
    // Position 1 shifts by nothing and gives 256; position 0 shifts once and gives 128.
    SetChanged("gl_maxtexsize", float(256 >> (1 - int(g_gl.texture_quality.current_value))));
    SetChanged("vid_fullscreen", float(m.fullscreen.current));
    SetChanged("gl_ext_palettedtexture", float(g_gl.palette.current));
    SetChanged("gl_finish", float(g_gl.finish.current));
    SetChanged("gl_shadows", float(g_gl.shadows.current));
    SetChanged("gl_fog", float(g_gl.fog.current));
    SetChanged("r_painskins", g_gl.pain_skins.current_value);
    // Each renderer keeps its own mode variable, so both are written, each from its own menu.
    SetChanged("sw_mode", float(g_menus[SOFTWARE_MENU].mode.current));
    SetChanged("gl_mode", float(g_menus[OPENGL_MENU].mode.current));
    switch (m.driver.current) {
        case 0: Cvar_SetString("vid_ref", "soft"); break;
        case 1:
            Cvar_SetString("vid_ref", "gl");
            Cvar_SetString("gl_driver", "opengl32");
            break;
        default:
            Cvar_SetString("vid_ref", "gl");
            Cvar_SetString("gl_driver", "3dfxgl");
            break;
    }
    if (!Str_ICompareFull(Cvar_String("vid_ref"), "gl")) {
        ConsoleVariable* ref_var = Cvar_Find("vid_ref");
        ConsoleVariable* gamma = Cvar_Find("vid_gamma");
        // Under OpenGL a new gamma takes effect through a renderer restart, which the flag on
        // vid_ref asks for.
        if (gamma && gamma->modified && ref_var) {
            ref_var->modified = 1;
            if (!Str_ICompareFull(Cvar_String("gl_driver"), "3dfxgl")) {
                char text[64];
                // The 3dfxgl driver gets its gamma through the environment, on another scale: a
                // vid_gamma of 1.0 gives 1.6, and 1.3 gives 1.0.
                const float g = 2.0f * (0.8f - (gamma->value - 0.5f)) + 1.0f;
                snprintf(text, sizeof text, "%f", double(g));
                setenv("SSTV2_GAMMA", text, 1);
                setenv("SST_GAMMA", text, 1);
                // The value has been handed over, so the change counts as dealt with.
                gamma->modified = 0;
            }
        }
        // A new driver needs a new renderer; the same one does not (the
        // flag alone may be left from the renderer's own start).
        if (ref_var && Str_ICompareFull(driver_before, Cvar_String("gl_driver"))) ref_var->modified = 1;
    }
    Menu_ApplyExtraItems(PATCH_MENU_VIDEO, false);
    // With the library's items the screen goes back to the menu it came
    // from unless a game is running.
    if (engine_patch_record.menu.item_info && cls.state != CONN_ACTIVE)
        M_PopMenu();
    else
        M_CloseAllMenus();
}

// The control is cleared first, so a rebuild leaves nothing of its earlier state. A null callback
// means that the value is just read later, by Apply.
void Slider(MenuSlider* s, const char* name, int y, float lo, float hi, float value, MenuItemFn callback) {
    *s = {};
    s->generic.kind = MENUITEM_SLIDER;
    s->generic.name = name;
    s->generic.y = y;
    s->generic.callback = callback;
    s->min_value = lo;
    s->max_value = hi;
    s->current_value = value;
}

void Action(MenuAction* a, const char* name, int y, MenuItemFn callback) {
    *a = {};
    a->generic.kind = MENUITEM_ACTION;
    a->generic.name = name;
    a->generic.y = y;
    a->generic.callback = callback;
}

void Build();

void VideoDraw() {
    Menu_SkipSeparators(&g_menus[g_current].menu, 1);
    Menu_DrawItems(&g_menus[g_current].menu);
}

const char* VideoKey(int key) {
    // Escape leaves without applying. With the patch library's items Enter
    // on a setting (not an action) applies the screen.
    if ((key == K_ENTER || key == K_KP_ENTER) && engine_patch_record.menu.item_info) {
        // Actions and fields fall through to the standard handling, so Enter on them keeps its
        // usual effect; so does Enter when there is no current item.
        const MenuItemCommon* item = Menu_CurrentItem(&g_menus[g_current].menu);
        if (item && item->kind != MENUITEM_ACTION && item->kind != MENUITEM_FIELD) {
            Apply(nullptr);
            return menu_move_sound;
        }
    }
    return Menu_StandardKey(&g_menus[g_current].menu, key);
}

// The mode item's captions: the library's list of the display's modes when
// it gives one (gl_mode then indexes that list), else the fixed table.
const char* const* ModeCaptions() {
    // A missing hook, a null list and an empty list all fall back to g_modes. Build compares the
    // returned pointer with g_modes to learn which one it got.
    if (auto captions = engine_patch_record.video.mode_captions) {
        const char* const* list = captions();
        if (list && list[0]) return list;
    }
    return g_modes;
}

// Reads the variables afresh into all controls, then attaches them to the menus. It serves both
// the first setup and the reset action, which thereby drops choices not yet applied.
void Build() {
    for (int i = 0; i < VID_MODE_COUNT; ++i) {
        // A mode of 640 by 480 would read "[640 480]".
        snprintf(g_mode_names[i], sizeof g_mode_names[i], "[%d %d]", vid_fixed_modes[i].width,
                 vid_fixed_modes[i].height);
        g_modes[i] = g_mode_names[i];
    }
    g_modes[VID_MODE_COUNT] = nullptr;

    const bool soft = SoftwareRef();
    const bool library = engine_patch_record.menu.item_info != nullptr;
    g_current = soft ? SOFTWARE_MENU : OPENGL_MENU;
    // The inverse of GammaOf: 18 minus ten times the gamma, so 1.0 puts the slider at 8.
    const float brightness = (1.3f - Cvar_Value("vid_gamma") + 0.5f) * 10.0f;
    for (int which = 0; which < 2; ++which) {
        VideoMenu& m = g_menus[which];
        // Emptying the menu keeps a second Build from appending the same items twice.
        m.menu = {};
        m.menu.x = Menu_Width() / 2;
        int driver = 0;
        // Position 2 appears in the OpenGL menu alone; the software menu shows 1 for either OpenGL
        // driver.
        if (!soft) driver = which == OPENGL_MENU && !Str_ICompareFull(Cvar_String("gl_driver"), "3dfxgl") ? 2 : 1;
        Menu_Spin(&m.driver, "driver", 0, kDrivers, driver, DriverChanged);
        // The software menu keeps the fixed table, because sw_mode indexes that one.
        const bool listed = which == OPENGL_MENU && ModeCaptions() != g_modes;
        Menu_Spin(&m.mode, listed ? "resoluci^n ventana" : "resoluci^n", 10, listed ? ModeCaptions() : g_modes,
                  int(Cvar_Value(which == SOFTWARE_MENU ? "sw_mode" : "gl_mode")), nullptr);
        Slider(&m.size, "tama\x85o pantalla", 20, 3, 12, Cvar_Value("viewsize") / 10, SizeChanged);
        Slider(&m.brightness, "brillo", 30, 5, 13, brightness, BrightnessChanged);
        Menu_Spin(&m.fullscreen, "pantalla completa", 40, kMenuYesNo, int(Cvar_Value("vid_fullscreen")), nullptr);
        Action(&m.reset, library ? "revertir a actual" : "reiniciar valores", 240, [](MenuItemCommon*) { Build(); });
        Action(&m.apply, "aplicar cambios", 250, Apply);
    }
    int quality = 1;
    // At most one step is taken: a size of 256 or more leaves quality at 1, a smaller one such as
    // 128 lowers it to 0.
    for (int size = 256; quality > 0 && Cvar_Value("gl_maxtexsize") < float(size); size >>= 1) --quality;
    Slider(&g_gl.texture_quality, "calidad texturas", 120, 0, 1, float(quality), nullptr);
    Menu_Spin(&g_gl.palette, "texturas 8-bit", 140, kMenuYesNo, int(Cvar_Value("gl_ext_palettedtexture")), nullptr);
    Menu_Spin(&g_gl.finish, "sincronizar", 150, kMenuYesNo, int(Cvar_Value("gl_finish")), nullptr);
    Menu_Spin(&g_gl.shadows, "sombras", 200, kShadows, int(Cvar_Value("gl_shadows")), nullptr);
    Menu_Spin(&g_gl.fog, "niebla", 210, kMenuYesNo, int(Cvar_Value("gl_fog")), nullptr);
    Slider(&g_gl.pain_skins, "heridas", 220, 0, 2, Cvar_Value("r_painskins"), nullptr);

    VideoMenu& s = g_menus[SOFTWARE_MENU];
    for (MenuItemCommon* item : {&s.driver.generic, &s.mode.generic, &s.size.generic, &s.brightness.generic,
                                 &s.fullscreen.generic, &s.reset.generic, &s.apply.generic})
        Menu_AppendItem(&s.menu, item);
    VideoMenu& g = g_menus[OPENGL_MENU];
    if (library) {
        // The patch library lays out the screen: its items with the
        // engine's among them. The driver (one renderer to choose), the
        // texture quality, 8-bit textures and finish items are not on it.
        MenuItemCommon* placed[PATCH_MENU_ENGINE_ITEMS] = {};
        placed[PATCH_MENU_ENGINE_MODE] = &g.mode.generic;
        placed[PATCH_MENU_ENGINE_FULLSCREEN] = &g.fullscreen.generic;
        placed[PATCH_MENU_ENGINE_SCREEN_SIZE] = &g.size.generic;
        placed[PATCH_MENU_ENGINE_BRIGHTNESS] = &g.brightness.generic;
        placed[PATCH_MENU_ENGINE_SHADOWS] = &g_gl.shadows.generic;
        placed[PATCH_MENU_ENGINE_FOG] = &g_gl.fog.generic;
        placed[PATCH_MENU_ENGINE_PAIN_SKINS] = &g_gl.pain_skins.generic;
        placed[PATCH_MENU_ENGINE_REVERT] = &g.reset.generic;
        placed[PATCH_MENU_ENGINE_APPLY] = &g.apply.generic;
        Menu_AppendLibraryLayout(&g.menu, PATCH_MENU_VIDEO, 0, placed);
    } else {
        for (MenuItemCommon* item :
             {&g.driver.generic, &g.mode.generic, &g.size.generic, &g.brightness.generic, &g.fullscreen.generic,
              &g_gl.texture_quality.generic, &g_gl.palette.generic, &g_gl.finish.generic, &g_gl.shadows.generic,
              &g_gl.fog.generic, &g_gl.pain_skins.generic, &g.reset.generic, &g.apply.generic})
            Menu_AppendItem(&g.menu, item);
    }
    if (library) Menu_SetStatusText(&g.menu, "INTRO para aceptar, ESC para cancelar");
    // Placement comes last, once both menus hold all their items.
    for (VideoMenu& m : g_menus) Menu_PlaceVertically(&m.menu);
}

}  // namespace

void Menu_VideoMenuInit() { Build(); }

void Menu_Video() {
    Vid_VideoMenuInit();
    Menu_MarkSettingsScreen(VideoDraw);
    M_PushMenu(VideoDraw, VideoKey);
}
