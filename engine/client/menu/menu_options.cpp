// The options screen (sound, mouse, view, HUD and effects settings written to
// their variables at once) and the key bindings screen (two keys shown per
// action, rebound with Enter and a key, cleared with Backspace).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sys.h"

namespace {

// ---- Key bindings -------------------------------------------------------------------
struct KeyAction {
    // The text a key is bound to, and also what BoundTo looks for at the start of a binding.
    const char* command;
    const char* label;
};

// The index in this table is the slot in KeysMenu and the number in local_data[0]. Menu_Keys
// places entries 0 to 27 as one block and 28 to 30 below a gap, by fixed numbers.
constexpr KeyAction kKeyActions[] = {
    {"+attack", "attack"},
    {"weapnext", "next weapon"},
    {"+forward", "adelante"},
    {"+back", "atr{s"},
    {"+left", "turn left"},
    {"+right", "turn right"},
    {"+speed", "correr"},
    {"+moveleft", "step left"},
    {"+moveright", "step right"},
    {"+strafe", "sidestep"},
    {"+lookup", "look up"},
    {"+lookdown", "mirar abajo"},
    {"centerview", "center view"},
    {"+mlook", "vista rat^n"},
    {"+klook", "vista teclado"},
    {"+moveup", "up / jump"},
    {"+movedown", "down / crouch"},
    {"inven", "inventario"},
    {"invuse", "usar item"},
    {"invdrop", "soltar item"},
    {"invprev", "ant. p{gina diario"},
    {"invnext", "sig. p{gina diario"},
    {"cmd help", "diario"},
    {"+activate", "interactuar"},
    {"holster", "holster"},
    {"flashlight", "flashlight"},
    {"hud", "hud"},
    {"reload", "reload"},
    {"key1", "Positivo / Seguir"},
    {"key2", "Give Special Orders"},
    {"key3", "Negativo / Esperar"},
};
constexpr int KEY_ACTIONS = int(sizeof kKeyActions / sizeof kKeyActions[0]);
// Fails the build when an entry is added or removed, since the row numbers 28, 29 and 30 in
// Menu_Keys must then change too.
static_assert(KEY_ACTIONS == 31);

constexpr const char* kKeysStatus = "enter to change, backspace to clear";
constexpr const char* kKeysWaiting = "press a key or button for this action";

// Room for the bindable actions the patch library adds after these.
constexpr int KEY_EXTRA_ACTIONS = 16;

struct KeysMenu {
    MenuFramework menu;
    // The engine's actions fill the first 31 slots and the library's follow, so slot 31 is the
    // library's action 0.
    MenuAction actions[KEY_ACTIONS + KEY_EXTRA_ACTIONS];
    MenuSeparator gap;
    // Set by Enter in KeysKey and cleared by the very next key, whether or not that key is bound.
    int waiting;   // the screen waits for the key to bind
};
KeysMenu g_keys;

// Action i's command and label: the engine's, then the library's.
const char* ActionCommand(int i, const char** label = nullptr) {
    // Returns null, and leaves label alone, for a number out of range or one the library has no
    // command for; callers treat that as no action. Number 33 asks the library for its action 33 -
    // 31 = 2.
    if (i >= 0 && i < KEY_ACTIONS) {
        if (label) *label = kKeyActions[i].label;
        return kKeyActions[i].command;
    }
    const char* name = nullptr;
    const char* command = nullptr;
    const auto extra = engine_patch_record.menu.key_action;
    if (i < KEY_ACTIONS || i >= KEY_ACTIONS + KEY_EXTRA_ACTIONS || !extra || !extra(i - KEY_ACTIONS, &name, &command) ||
        !command || !command[0])
        return nullptr;
    // A library action without a name is listed under its command.
    if (label) *label = name ? name : command;
    return command;
}

// A key is bound to the command when its binding starts with the whole
// command: "+attack; wait" counts for "+attack", but "messagemode2" (team
// chat) does not count for "messagemode".
bool BoundTo(int key, const char* command) {
    const char* b = keys.bindings[key];
    const size_t length = strlen(command);
    if (!b || !b[0] || strncmp(b, command, length) != 0) return false;
    // When the binding is exactly the command this is the terminating zero, which passes the test
    // below. The unsigned type keeps high characters from reaching isalnum as negative numbers.
    const unsigned char next = static_cast<unsigned char>(b[length]);
    return !isalnum(next) && next != '_';
}

// Finds the two lowest key numbers bound to the command, with -1 for a missing one. The slots fill
// in order, so a first slot of -1 means that the second is -1 as well. A third key is not
// reported.
void KeysOfCommand(const char* command, int twokeys[2]) {
    twokeys[0] = twokeys[1] = -1;
    int found = 0;
    for (int k = 0; k < KEY_COUNT && found < 2; ++k)
        if (BoundTo(k, command)) twokeys[found++] = k;
}

// Clears every key bound to the command, including any beyond the two that the screen shows.
// BoundTo takes an empty binding as unbound.
void UnbindCommand(const char* command) {
    for (int k = 0; k < KEY_COUNT; ++k)
        if (BoundTo(k, command)) Key_SetBinding(k, "");
}

// Looks the keys up again at each draw, so a new or cleared binding shows without the menu being
// rebuilt.
void DrawBinding(MenuItemCommon* item) {
    int twokeys[2];
    const char* command = ActionCommand(item->local_data[0]);
    if (!command) return;
    KeysOfCommand(command, twokeys);
    const int x = item->parent->x + item->x + 16;
    const int y = item->parent->y + item->y;
    if (twokeys[0] < 0) {
        Menu_DrawText(x, y, "???");
        return;
    }
    const char* first = Key_KeyNumberToText(twokeys[0]);
    Menu_DrawText(x, y, first);
    if (twokeys[1] >= 0) {
        // Characters are taken as 8 units wide. If the first key's name has 5 letters, the "o"
        // stands at x + 48 and the second name at x + 64, which leaves one blank on each side of
        // the "o".
        const int len = int(strlen(first));
        Menu_DrawText(x + 8 + 8 * len, y, "o");
        Menu_DrawText(x + 24 + 8 * len, y, Key_KeyNumberToText(twokeys[1]));
    }
}

// The cursor stands on the row of the action it selects, whatever the rows'
// step (the library's rows stand 10 units apart, the engine's 9).
void DrawBindingCursor(MenuFramework* menu) {
    const MenuItemCommon* item = Menu_CurrentItem(menu);
    if (!item) return;
    const auto glyph = engine_patch_record.menu.cursor_glyph;
    // Without a library glyph the cursor is '=' while a key is awaited. Otherwise it blinks
    // between characters 12 and 13 every 250 ms: at 300 ms 300 / 250 is 1, giving 13, and at 500
    // ms the remainder is 0, giving 12.
    const int ch = glyph ? glyph(g_keys.waiting, Sys_ElapsedMs()) : g_keys.waiting ? '=' : 12 + (Sys_ElapsedMs() / 250) % 2;
    const int y = menu->y + item->y;
    // With the library's menu characters the cursor follows their rule too.
    if (engine_patch_record.menu.draw_menu_char)
        Menu_DrawChar(menu->x, y, ch);
    else
        ref.DrawChar(video.width / 5 + menu->x, y, ch);
}

void KeysDraw() {
    // Moves the cursor on from the gap between the two blocks before drawing, as no action can be
    // picked there.
    Menu_SkipSeparators(&g_keys.menu, 1);
    Menu_DrawItems(&g_keys.menu);
}

// Has two states. While waiting, a key is taken as the one to bind and does not reach the standard
// handling, so Escape then ends the wait and not the screen. Otherwise Enter starts the wait, the
// delete keys clear the action, and the rest moves through the menu as usual.
const char* KeysKey(int key) {
    MenuItemCommon* item = Menu_CurrentItem(&g_keys.menu);
    // Null when the cursor is on no item, on the separator or on an action without a command; the
    // branches below test for it before using it.
    const char* command = item && item->kind == MENUITEM_ACTION ? ActionCommand(item->local_data[0]) : nullptr;
    if (g_keys.waiting) {
        // Escape and the backquote key cannot be bound from here; they just end the wait.
        if (key != K_ESCAPE && key != '`' && command) {
            char text[1024];
            snprintf(text, sizeof text, "bind \"%s\" \"%s\"\n", Key_KeyNumberToText(key), command);
            // Put at the front of the command buffer, so the bind runs ahead of commands already
            // queued there.
            Cbuf_PrependText(text);
        }
        Menu_SetStatusText(&g_keys.menu, kKeysStatus);
        g_keys.waiting = 0;
        return menu_in_sound;
    }
    switch (key) {
        case K_KP_ENTER:
        case K_ENTER:
            if (!command) return menu_in_sound;
            {
                int twokeys[2];
                KeysOfCommand(command, twokeys);
                // The screen shows two keys per action. With two already bound all are cleared, so
                // the new key becomes the only one; with one bound it is kept and the new key
                // becomes the second. The clearing is done on Enter, before the new key is known.
                if (twokeys[1] >= 0) UnbindCommand(command);
            }
            g_keys.waiting = 1;
            Menu_SetStatusText(&g_keys.menu, kKeysWaiting);
            return menu_in_sound;
        case K_BACKSPACE:
        case K_DEL:
        case K_KP_DEL:
            if (command) UnbindCommand(command);
            return menu_in_sound;
        default: return Menu_StandardKey(&g_keys.menu, key);
    }
}

// ---- Options ------------------------------------------------------------------------
constexpr const char* kCdMusic[] = {"desactivado", "enabled", nullptr};
constexpr const char* kQuality[] = {"low", "alto", nullptr};
constexpr const char* kCompatibility[] = {"m{xima compatib.", "max performance", nullptr};
// The index is written to crosshair as it is, so the order of these entries is also the meaning of
// the values 0 to 3.
constexpr const char* kCrosshairs[] = {"ninguno", "cruz", "dot", "{ngulo", nullptr};

// The yes/no switches that write their index to a variable, in screen order
// after "invertir rat^n" (whose own rule differs), with their rows.
struct Switch {
    const char* label;
    const char* variable;
    int row;
};

struct OptionsMenu {
    MenuFramework menu;
    MenuSlider volume;
    MenuSpinControl cd_music, quality, compatibility;
    MenuSlider mouse_speed;
    MenuSpinControl always_run, invert_mouse, lookspring, lookstrafe, freelook, joystick;
    MenuSpinControl crosshair, talk_icons, hire_icons, captions;
    MenuSlider explosions;
    MenuSpinControl directional, old_chat;
    MenuSlider blood_time;
    MenuSpinControl props, alt_tab;
    MenuAction keys, defaults, console;
};
OptionsMenu g_options;

// Reads a variable as a whole number between lo and hi. A value outside is also written back
// corrected: 5 with the range 0 to 1 sets the variable to 1 and returns 1. A value inside is not
// written, even with a fraction, which the conversion cuts off.
int Clamped(const char* name, int lo, int hi) {
    float v = Cvar_Value(name);
    if (v < float(lo) || v > float(hi)) {
        v = v < float(lo) ? float(lo) : float(hi);
        Cvar_SetNumber(name, v);
    }
    return int(v);
}

// Copies the variables into the controls. The scales must mirror those in the callbacks: s_volume
// 0.7 stands at 7 on the slider and is written back times 0.1, and sensitivity 3 stands at 6 and
// is written back times 0.5.
void ReadValues() {
    OptionsMenu& o = g_options;
    o.volume.current_value = Cvar_Value("s_volume") * 10;
    o.cd_music.current = Cvar_Value("cd_nocd") == 0 ? 1 : 0;
    // The quality control is on the screen under this same condition. With 64 or less it stays at
    // index 0, which SoundChange reads as low quality.
    if (Cvar_Value("cl_physical_memory") > 64) o.quality.current = Cvar_Value("s_loadas8bit") == 0 ? 1 : 0;
    o.compatibility.current = int(Cvar_Value("s_primary"));
    o.mouse_speed.current_value = Cvar_Value("sensitivity") * 2;
    const float fireworks = Cvar_Value("cl_fireworks");
    // The slider ends at 3, so a greater value is shown as 3; the variable itself is left alone.
    o.explosions.current_value = fireworks > 3 ? 3 : fireworks;
    o.always_run.current = Clamped("cl_run", 0, 1);
    o.lookspring.current = Clamped("lookspring", 0, 1);
    o.lookstrafe.current = Clamped("lookstrafe", 0, 1);
    o.freelook.current = Clamped("freelook", 0, 1);
    o.talk_icons.current = Clamped("hudtalk", 0, 1);
    o.hire_icons.current = Clamped("hudguys", 0, 1);
    o.props.current = Clamped("props", 0, 1);
    o.directional.current = Clamped("r_directional_lighting", 0, 1);
    o.old_chat.current = Clamped("cl_oldchat", 0, 1);
    o.captions.current = Clamped("cl_captions", 0, 1);
    o.joystick.current = Clamped("in_joystick", 0, 1);
    const int crosshair = Clamped("crosshair", 0, 30);
    // The variable may go up to 30 but this control has four entries. A value of 12 shows as entry
    // 3 and stays 12 in the variable, while 40 is first corrected to 30 and then shows as entry 3.
    o.crosshair.current = crosshair > 3 ? 3 : crosshair;
    // The sign alone tells whether the mouse is inverted, which is why the callback of this switch
    // negates m_pitch and keeps its size.
    o.invert_mouse.current = Cvar_Value("m_pitch") < 0 ? 1 : 0;
    o.blood_time.current_value = Cvar_Value("cl_bloodtime");
    o.alt_tab.current = int(Cvar_Value("win_allowalttab"));
}

// Serves both the quality and the compatibility control, so a change to either writes the settings
// of both and restarts the sound once.
void SoundChange(MenuItemCommon*) {
    if (g_options.quality.current == 1) {
        Cvar_SetNumber("s_khz", 22);
        Cvar_SetNumber("s_loadas8bit", 0);
    } else {
        Cvar_SetNumber("s_khz", 11);
        Cvar_SetNumber("s_loadas8bit", 1);
    }
    Cvar_SetNumber("s_primary", float(g_options.compatibility.current));
    // The variables are set by now. The notice is drawn and the frame ended before snd_restart, so
    // that the player sees it during the restart.
    Menu_PutCentredText(180, 192, "Reiniciando el sistema de sonido.");
    Menu_PutCentredText(180, 200, "could take up to a minute, so");
    Menu_PutCentredText(180, 208, "Tenga paciencia.");
    ref.EndDisplayFrame();
    Cbuf_ExecuteText(0, "snd_restart\n");
}

// Spin controls that write their index to the variable named in local data.
const char* const kIndexVariables[] = {"cl_run",      "freelook",   "in_joystick",        "crosshair",
                                       "hudtalk",     "hudguys",    "cl_captions",        "r_directional_lighting",
                                       "cl_oldchat",  "win_allowalttab"};

void IndexToVariable(MenuItemCommon* item) {
    // The cast relies on generic being the first member of MenuSpinControl, so this callback must
    // be given to spin controls alone.
    const auto* spin = reinterpret_cast<MenuSpinControl*>(item);
    // The number passed to InitSpin in Menu_Options selects the name: 3, for instance, is
    // "crosshair". Both lists must stay in step, and a control with the default of -1 must not use
    // this callback.
    Cvar_SetNumber(kIndexVariables[item->local_data[0]], float(spin->current));
}

// "lookspring" and "lookstrafe" flip their variable whatever the switch shows.
void FlipVariable(MenuItemCommon* item) {
    // Both switches share this callback and are told apart by the item's address, since they have
    // no number in their local data.
    const char* name = item == &g_options.lookspring.generic ? "lookspring" : "lookstrafe";
    Cvar_SetNumber(name, Cvar_Value(name) == 0 ? 1 : 0);
}

void OpenConsole() {
    // During the attract loop the server is stopped instead, and the function returns without
    // closing the menus or switching the keys to the console.
    if (cl.attract_loop) {
        Cbuf_AddText("killserver\n");
        return;
    }
    Con_ResetInputLine();
    Con_ResetNotifyTimes();
    M_CloseAllMenus();
    // Set after the menus are closed, so that the console is where the keys go in the end,
    // whatever closing them does to the destination.
    cls.key_dest = KEYDEST_CONSOLE;
}

// Leaves the slider's value at zero; ReadValues fills it in afterwards.
void InitSlider(MenuSlider* s, const char* label, int y, float lo, float hi, MenuItemFn callback) {
    *s = {};
    s->generic.kind = MENUITEM_SLIDER;
    s->generic.name = label;
    s->generic.y = y;
    s->min_value = lo;
    s->max_value = hi;
    s->generic.callback = callback;
}

void InitSpin(MenuSpinControl* s, const char* label, int y, const char* const* list, MenuItemFn callback,
              int variable = -1) {
    // Starts at index 0 in each case; ReadValues then sets the real one.
    Menu_Spin(s, label, y, list, 0, callback);
    // Stored after Menu_Spin has set the control up. A value of -1 marks a control whose callback
    // does not look its variable up by number.
    s->generic.local_data[0] = variable;
}

void InitAction(MenuAction* a, const char* label, int y, MenuItemFn callback) {
    *a = {};
    a->generic.kind = MENUITEM_ACTION;
    a->generic.name = label;
    a->generic.y = y;
    a->generic.callback = callback;
}

void OptionsDraw() {
    Menu_SkipSeparators(&g_options.menu, 1);
    Menu_DrawItems(&g_options.menu);
}

const char* OptionsKey(int key) {
    if (key == K_ESCAPE) {
        // The library's items are applied before the configuration is saved, so that the saved
        // file holds their new values. Both steps come before the standard handling of Escape.
        Menu_ApplyExtraItems(PATCH_MENU_OPTIONS, true);
        menu_upcalls.save_config();
    }
    return Menu_StandardKey(&g_options.menu, key);
}

}  // namespace

void Menu_Keys() {
    KeysMenu& k = g_keys;
    k.menu = {};
    // A fresh opening starts with no key awaited, whatever state the screen was left in.
    k.waiting = 0;
    k.menu.x = int(float(Menu_Width()) * 0.5f);
    k.menu.x_offset = 10;
    k.menu.y_offset = -30;
    k.menu.cursor_draw = DrawBindingCursor;
    // Adds action i at height y. The number is both the slot and the local data, through which
    // DrawBinding and KeysKey find the command again.
    auto add = [&](int i, int y) {
        MenuAction& a = k.actions[i];
        a = {};
        a.generic.kind = MENUITEM_ACTION;
        a.generic.flags = MENU_FLAG_HIGHLIGHT;
        a.generic.y = y;
        // Writes the label straight into the item's name; the returned command is not needed here.
        ActionCommand(i, &a.generic.name);
        a.generic.local_data[0] = i;
        a.generic.owner_draw = DrawBinding;
        Menu_AppendItem(&k.menu, &a.generic);
    };
    // The patch library's letters stand taller than the menu font's: its
    // rows step 10 units, as on its own screens, so that they do not touch.
    const int step = engine_patch_record.menu.draw_menu_char ? 10 : 9;
    // Rows 0 to 27 stand one step apart, from 0 to 27 * 9 = 243 with the engine's font.
    for (int i = 0; i < 28; ++i) add(i, step * i);
    k.gap = {};
    k.gap.generic.kind = MENUITEM_SEPARATOR;
    Menu_AppendItem(&k.menu, &k.gap.generic);
    // Starts at step 29 and not 28, which leaves one empty row: with a step of 9 the block ends at
    // 243 and this row stands at 261.
    add(28, step * 29);
    add(29, step * 30);
    add(30, step * 31);
    // Stops at the first number without a command, so the library's actions must be numbered
    // without holes. The first one stands 10 units below the last engine row: 279 + 10 = 289 with
    // a step of 9, or 310 + 10 = 320 with a step of 10.
    for (int i = KEY_ACTIONS; i < KEY_ACTIONS + KEY_EXTRA_ACTIONS && ActionCommand(i); ++i)
        add(i, step * 31 + 10 * (i - KEY_ACTIONS + 1));
    Menu_SetStatusText(&k.menu, kKeysStatus);
    Menu_PlaceVertically(&k.menu);
    Menu_MarkSettingsScreen(KeysDraw);
    M_PushMenu(KeysDraw, KeysKey);
}

// Reports the flag that KeysKey sets on Enter, so that code outside this screen can tell when the
// next key is meant for a binding.
bool Menu_KeysWaiting() { return g_keys.waiting != 0; }

void Menu_Options() {
    // Makes sure the variable exists, with "0" as its default, before ReadValues reads it.
    Cvar_FindOrCreate("win_allowalttab", "0", CVAR_ARCHIVE);
    OptionsMenu& o = g_options;
    o.menu = {};
    o.menu.x = Menu_Width() / 2;
    o.menu.y = Menu_Height() / 2 - 58;
    o.menu.x_offset = 30;
    o.menu.y_offset = -15;
    // These three conditions are read once and used both for the row positions and for the choice
    // of items, so that the two agree.
    const bool cd_music = Cvar_Value("cl_parental_lock") == 0;
    const bool quality = Cvar_Value("cl_physical_memory") > 64;
    const bool console = Cvar_Value("developer") != 0;
    // Shift of the rows below the optional ones. It grows by 10 for each optional row shown, so it
    // ends at 0, 10 or 20, and the mouse speed slider stands at 30, 40 or 50.
    int b = 0;

    InitSlider(&o.volume, "volumen efectos", 0, 0, 10,
               [](MenuItemCommon*) { Cvar_SetNumber("s_volume", g_options.volume.current_value * 0.1f); });
    InitSpin(&o.cd_music, "m`sica cd", b + 10, kCdMusic,
             [](MenuItemCommon*) { Cvar_SetNumber("cd_nocd", g_options.cd_music.current == 0 ? 1 : 0); });
    // When the row is hidden b stays as it is, and the next control takes its place. With both
    // optional rows shown, CD music stands at 10, quality at 20 and compatibility at 30.
    if (cd_music) b += 10;
    InitSpin(&o.quality, "calidad sonido", b + 10, kQuality, SoundChange);
    if (quality) b += 10;
    InitSpin(&o.compatibility, "sound compatibility", b + 10, kCompatibility, SoundChange);
    InitSlider(&o.mouse_speed, "mouse speed", b + 30, 2, 22,
               [](MenuItemCommon*) { Cvar_SetNumber("sensitivity", g_options.mouse_speed.current_value * 0.5f); });
    InitSpin(&o.always_run, "always run", b + 40, kMenuYesNo, IndexToVariable, 0);
    InitSpin(&o.invert_mouse, "invertir rat^n", b + 50, kMenuYesNo,
             [](MenuItemCommon*) { Cvar_SetNumber("m_pitch", -Cvar_Value("m_pitch")); });
    InitSpin(&o.lookspring, "lookspring", b + 60, kMenuYesNo, FlipVariable);
    InitSpin(&o.lookstrafe, "lookstrafe", b + 70, kMenuYesNo, FlipVariable);
    InitSpin(&o.freelook, "vista libre", b + 80, kMenuYesNo, IndexToVariable, 1);
    InitSpin(&o.joystick, "usar joystick", b + 90, kMenuYesNo, IndexToVariable, 2);
    InitSpin(&o.crosshair, "crosshair", b + 110, kCrosshairs, IndexToVariable, 3);
    InitSpin(&o.talk_icons, "talk icons", b + 120, kMenuYesNo, IndexToVariable, 4);
    InitSpin(&o.hire_icons, "hire icons", b + 130, kMenuYesNo, IndexToVariable, 5);
    InitSpin(&o.captions, "subt~tulos", b + 140, kMenuYesNo, IndexToVariable, 6);
    InitSlider(&o.explosions, "explosiones", b + 160, 0, 3,
               [](MenuItemCommon*) { Cvar_SetNumber("cl_fireworks", g_options.explosions.current_value); });
    InitSpin(&o.directional, "iluminaci^n direccional", b + 170, kMenuYesNo, IndexToVariable, 7);
    InitSpin(&o.old_chat, "chat antiguo", b + 180, kMenuYesNo, IndexToVariable, 8);
    InitSlider(&o.blood_time, "blood time", b + 190, 0, 10,
               [](MenuItemCommon*) { Cvar_SetNumber("cl_bloodtime", g_options.blood_time.current_value); });
    InitSpin(&o.props, "props", b + 200, kMenuYesNo, [](MenuItemCommon*) {
        Cvar_SetNumber("props", float(g_options.props.current));
        // Besides the variable, a command is sent for the change: index 1 sends hideprops and
        // index 0 sends showprops.
        Cbuf_AddText(g_options.props.current == 1 ? "cmd hideprops\n" : "cmd showprops\n");
    });
    InitSpin(&o.alt_tab, engine_patch_record.menu.item_info ? "allow alt-tab/enter" : "allow alt-tab", b + 220, kMenuYesNo, IndexToVariable, 9);
    InitAction(&o.keys, "redefinir teclas", b + 240, [](MenuItemCommon*) { Menu_Keys(); });
    InitAction(&o.defaults, "reset defaults", b + 250, [](MenuItemCommon*) {
        Cbuf_AddText("exec default.cfg\n");
        // Runs the queued exec at once, so that ReadValues on the next line finds the default
        // values and the controls show them.
        Cbuf_ExecuteAll();
        ReadValues();
    });
    InitAction(&o.console, "abrir consola", b + 260, [](MenuItemCommon*) { OpenConsole(); });

    // Must come after the Init calls, each of which clears its control, or the values would be
    // lost.
    ReadValues();

    Menu_AppendItem(&o.menu, &o.volume.generic);
    if (cd_music) Menu_AppendItem(&o.menu, &o.cd_music.generic);
    if (quality) Menu_AppendItem(&o.menu, &o.quality.generic);
    Menu_AppendItem(&o.menu, &o.compatibility.generic);
    if (engine_patch_record.menu.item_info) {
        // The patch library lays out the rest of the screen: its items with
        // the engine's among them. It lists the crosshair pictures in an
        // item of its own, and the explosions, directional lighting and
        // blood time are on its video screen (its directional item has three
        // settings: this yes/no would write 1 over its 2).
        MenuItemCommon* placed[PATCH_MENU_ENGINE_ITEMS] = {};
        placed[PATCH_MENU_ENGINE_MOUSE_SPEED] = &o.mouse_speed.generic;
        placed[PATCH_MENU_ENGINE_ALWAYS_RUN] = &o.always_run.generic;
        placed[PATCH_MENU_ENGINE_INVERT_MOUSE] = &o.invert_mouse.generic;
        placed[PATCH_MENU_ENGINE_LOOKSPRING] = &o.lookspring.generic;
        placed[PATCH_MENU_ENGINE_LOOKSTRAFE] = &o.lookstrafe.generic;
        placed[PATCH_MENU_ENGINE_FREELOOK] = &o.freelook.generic;
        placed[PATCH_MENU_ENGINE_JOYSTICK] = &o.joystick.generic;
        placed[PATCH_MENU_ENGINE_PROPS] = &o.props.generic;
        placed[PATCH_MENU_ENGINE_TALK_ICONS] = &o.talk_icons.generic;
        placed[PATCH_MENU_ENGINE_HIRE_ICONS] = &o.hire_icons.generic;
        placed[PATCH_MENU_ENGINE_CAPTIONS] = &o.captions.generic;
        placed[PATCH_MENU_ENGINE_OLD_CHAT] = &o.old_chat.generic;
        placed[PATCH_MENU_ENGINE_ALT_TAB] = &o.alt_tab.generic;
        placed[PATCH_MENU_ENGINE_KEYS] = &o.keys.generic;
        placed[PATCH_MENU_ENGINE_DEFAULTS] = &o.defaults.generic;
        // Without developer set the slot stays null, as do the slots of other items that are not
        // given to the library.
        if (console) placed[PATCH_MENU_ENGINE_CONSOLE] = &o.console.generic;
        Menu_AppendLibraryLayout(&o.menu, PATCH_MENU_OPTIONS, b + 20, placed);
    } else {
        for (MenuItemCommon* item :
             {&o.mouse_speed.generic, &o.always_run.generic, &o.invert_mouse.generic, &o.lookspring.generic,
              &o.lookstrafe.generic, &o.freelook.generic, &o.joystick.generic, &o.crosshair.generic,
              &o.talk_icons.generic, &o.hire_icons.generic, &o.captions.generic, &o.explosions.generic,
              &o.directional.generic, &o.old_chat.generic, &o.blood_time.generic, &o.props.generic,
              &o.alt_tab.generic, &o.keys.generic, &o.defaults.generic})
            Menu_AppendItem(&o.menu, item);
        if (console) Menu_AppendItem(&o.menu, &o.console.generic);
    }
    Menu_PlaceVertically(&o.menu);
    Menu_KeepRightOfBackdrop(&o.menu);
    Menu_MarkSettingsScreen(OptionsDraw);
    M_PushMenu(OptionsDraw, OptionsKey);
}
