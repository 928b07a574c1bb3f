// Keys, bindings and line editing.
#include "engine/client/menu/menu.h"
#include "engine/client/input/keys.h"

#include <cctype>
#include <cstring>
#include <string>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/video/vid.h"
#include "engine/client/screen/scr.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/patch_record.h"
#include "engine/foundation/zone.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"

KeyState keys;

namespace {

struct KeyName {
    const char* name;
    int key;
};

constexpr KeyName kKeyNames[] = {
    {"TAB", K_TAB},
    {"ENTER", K_ENTER},
    {"ESC", K_ESCAPE},
    {"SPACE", K_SPACE},
    {"B_SPACE", K_BACKSPACE},
    {"U_ARROW", K_UPARROW},
    {"D_ARROW", K_DOWNARROW},
    {"L_ARROW", K_LEFTARROW},
    {"R_ARROW", K_RIGHTARROW},
    {"ALT", K_ALT},
    {"CTRL", K_CTRL},
    {"SHIFT", K_SHIFT},
    {"F1", 135}, {"F2", 136}, {"F3", 137}, {"F4", 138}, {"F5", 139}, {"F6", 140},
    {"F7", 141}, {"F8", 142}, {"F9", 143}, {"F10", 144}, {"F11", 145}, {"F12", 146},
    {"INS", K_INS},
    {"DEL", K_DEL},
    {"PGDN", K_PGDN},
    {"PGUP", K_PGUP},
    {"HOME", K_HOME},
    {"END", K_END},
    {"MOUSE1", K_MOUSE1},
    {"MOUSE2", K_MOUSE2},
    {"MOUSE3", K_MOUSE3},
    {"JOY1", 203}, {"JOY2", 204}, {"JOY3", 205}, {"JOY4", 206},
    {"AUX1", 207}, {"AUX2", 208}, {"AUX3", 209}, {"AUX4", 210}, {"AUX5", 211}, {"AUX6", 212},
    {"AUX7", 213}, {"AUX8", 214}, {"AUX9", 215}, {"AUX10", 216}, {"AUX11", 217}, {"AUX12", 218},
    {"AUX13", 219}, {"AUX14", 220}, {"AUX15", 221}, {"AUX16", 222}, {"AUX17", 223}, {"AUX18", 224},
    {"AUX19", 225}, {"AUX20", 226}, {"AUX21", 227}, {"AUX22", 228}, {"AUX23", 229}, {"AUX24", 230},
    {"AUX25", 231}, {"AUX26", 232}, {"AUX27", 233}, {"AUX28", 234}, {"AUX29", 235}, {"AUX30", 236},
    {"AUX31", 237}, {"AUX32", 238},
    {"KP_HOME", K_KP_HOME},
    {"KP_UPARROW", K_KP_UPARROW},
    {"KP_PGUP", K_KP_PGUP},
    {"KP_LEFTARROW", K_KP_LEFTARROW},
    {"KP_5", K_KP_5},
    {"KP_RIGHTARROW", K_KP_RIGHTARROW},
    {"KP_END", K_KP_END},
    {"KP_DOWNARROW", K_KP_DOWNARROW},
    {"KP_PGDN", K_KP_PGDN},
    {"KP_ENTER", K_KP_ENTER},
    {"KP_INS", K_KP_INS},
    {"KP_DEL", K_KP_DEL},
    {"KP_SLASH", K_KP_SLASH},
    {"KP_MINUS", K_KP_MINUS},
    {"KP_PLUS", K_KP_PLUS},
    {"MWHEEL_U", K_MWHEELUP},
    {"MWHEEL_D", K_MWHEELDOWN},
    {"PAUSE", K_PAUSE},
    {"SEMICOLON", K_SEMICOLON},
    // Known even when nothing produces these keys, so a binding made for
    // them survives a run without the extra buttons.
    {"MWHEEL_L", K_MWHEEL_L},
    {"MWHEEL_R", K_MWHEEL_R},
    {"MOUSE4", K_MOUSE4},
    {"MOUSE5", K_MOUSE5},
};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 92);

const char* TableName(int key) {
    for (const KeyName& k : kKeyNames) {
        if (k.key == key) return k.name;
    }
    return nullptr;
}

bool ValidKey(int key) { return key >= 0 && key < KEY_COUNT; }

void AddCommandText(const char* text) { Cbuf_AddText(text); }

// ---- Commands --------------------------------------------------------------------

void BindCommand() {
    const int argc = Cmd_ArgCount();
    if (argc < 2) {
        Com_Print("bind <key> [command] : attach a command to a key\n");
        return;
    }
    const int key = Key_TextToKeyNumber(Cmd_Arg(1));
    if (key == -1) {
        Com_Print("\"%s\" isn't a valid key\n", Cmd_Arg(1));
        return;
    }
    if (argc == 2) {
        if (keys.bindings[key] && keys.bindings[key][0])
            Com_Print("\"%s\" = \"%s\"\n", Cmd_Arg(1), keys.bindings[key]);
        else
            Com_Print("\"%s\" is not bound\n", Cmd_Arg(1));
        return;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) text += ' ';
        text += Cmd_Arg(static_cast<unsigned>(i));
    }
    if (text.size() > BINDING_SIZE - 1) text.resize(BINDING_SIZE - 1);
    Key_SetBinding(key, text.c_str());
}

void UnbindCommand() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("unbind <key> : remove commands from a key\n");
        return;
    }
    const int key = Key_TextToKeyNumber(Cmd_Arg(1));
    if (key == -1) {
        Com_Print("\"%s\" isn't a valid key\n", Cmd_Arg(1));
        return;
    }
    Key_SetBinding(key, "");
}

void UnbindAllCommand() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.bindings[i]) Key_SetBinding(i, "");
    }
}

void BindListCommand() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.bindings[i] && keys.bindings[i][0])
            Com_Print("%s \"%s\"\n", Key_KeyNumberToText(i), keys.bindings[i]);
    }
}

// Appends "%s %i %i\n" for a "+" binding, or the binding and "\n".
void RunBinding(const char* binding, int key, uint32_t time) {
    if (!binding || !binding[0]) return;
    char text[BINDING_SIZE + 40];
    if (binding[0] == '+')
        snprintf(text, sizeof(text), "%s %i %i\n", binding, key, static_cast<int>(time));
    else
        snprintf(text, sizeof(text), "%s\n", binding);
    AddCommandText(text);
}

void ReleaseBinding(const char* binding, int key, uint32_t time) {
    if (!binding || binding[0] != '+') return;
    char text[BINDING_SIZE + 40];
    snprintf(text, sizeof(text), "-%s %i %i\n", binding + 1, key, static_cast<int>(time));
    AddCommandText(text);
}


char* EditLine() { return keys.lines[keys.edit_line]; }

void CompleteCommandLine() {
    const char* partial = EditLine() + 1;
    if (*partial == '\\' || *partial == '/') ++partial;
    const char* match = Cmd_CompleteName(partial);
    if (!match) match = Cvar_CompleteName(partial);
    if (!match) return;
    char* line = EditLine();
    snprintf(line, KEY_LINE_SIZE, "]/%s ", match);
    keys.line_pos = static_cast<int>(strlen(line));
}

void PasteClipboard() {
    char text[KEY_LINE_SIZE];
    if (!SdlWin_ClipboardText(text, sizeof(text))) return;
    text[strcspn(text, "\n\r\b")] = 0;
    char* line = EditLine();
    const int room = KEY_LINE_SIZE - 1 - keys.line_pos;
    if (room <= 0) return;
    int length = static_cast<int>(strlen(text));
    if (length > room) length = room;
    memcpy(line + keys.line_pos, text, static_cast<size_t>(length));
    keys.line_pos += length;
    line[keys.line_pos] = 0;
}

void SubmitLine() {
    const char* line = EditLine();
    const char* command = line + 1;
    if (*command == '\\' || *command == '/') ++command;
    AddCommandText(command);
    AddCommandText("\n");
    Com_Print("%s\n", line);
    keys.edit_line = (keys.edit_line + 1) & (KEY_LINES - 1);
    keys.history_line = keys.edit_line;
    Key_ResetInputLine();
    if (const auto entered = engine_patch_record.client.command_entered) entered();
    if (cls.state == CONN_DISCONNECTED) Scr_UpdateScreen();
}

void HistoryBack() {
    do {
        keys.history_line = (keys.history_line - 1) & (KEY_LINES - 1);
    } while (keys.history_line != keys.edit_line && !keys.lines[keys.history_line][1]);
    if (keys.history_line == keys.edit_line) keys.history_line = (keys.edit_line + 1) & (KEY_LINES - 1);
    Str_Copy(EditLine(), keys.lines[keys.history_line], KEY_LINE_SIZE);
    keys.line_pos = static_cast<int>(strlen(EditLine()));
}

void HistoryForward() {
    if (keys.history_line == keys.edit_line) return;
    do {
        keys.history_line = (keys.history_line + 1) & (KEY_LINES - 1);
    } while (keys.history_line != keys.edit_line && !keys.lines[keys.history_line][1]);
    if (keys.history_line == keys.edit_line) {
        Key_ResetInputLine();
        return;
    }
    Str_Copy(EditLine(), keys.lines[keys.history_line], KEY_LINE_SIZE);
    keys.line_pos = static_cast<int>(strlen(EditLine()));
}

bool LibraryEditsLines() { return engine_patch_record.client.key_event != nullptr; }

// Where a down key's binding runs instead of going to the line editors.
bool BindingApplies(int key) {
    // The library's line editor deletes at the cursor with Delete.
    const bool console_key = keys.console_keys[key] || (key == K_DEL && LibraryEditsLines());
    switch (cls.key_dest) {
        case KEYDEST_MENU: return keys.menu_bound[key];
        case KEYDEST_CONSOLE: return !console_key;
        case KEYDEST_GAME: return cls.state == CONN_ACTIVE || !console_key;
        default: return false;
    }
}

[[noreturn]] void BadDestination() { Com_RaiseError(ERROR_FATAL, "Bad cls.key_dest"); }

}  // namespace

int Key_KeypadCharacter(int key) {
    switch (key) {
        case K_KP_HOME: return '7';
        case K_KP_UPARROW: return '8';
        case K_KP_PGUP: return '9';
        case K_KP_LEFTARROW: return '4';
        case K_KP_5: return '5';
        case K_KP_RIGHTARROW: return '6';
        case K_KP_END: return '1';
        case K_KP_DOWNARROW: return '2';
        case K_KP_PGDN: return '3';
        case K_KP_INS: return '0';
        case K_KP_DEL: return '.';
        case K_KP_SLASH: return '/';
        case K_KP_MINUS: return '-';
        case K_KP_PLUS: return '+';
        default: return key;
    }
}

// ---- Names ------------------------------------------------------------------------------

const char* Key_KeyNumberToText(int key) {
    static char single[2];
    if (key == -1) return "<KEY NOT FOUND>";
    if (key > 32 && key < 127) {
        single[0] = static_cast<char>(key);
        single[1] = 0;
        return single;
    }
    const char* name = TableName(key);
    return name ? name : "<UNKNOWN KEYNUM>";
}

int Key_TextToKeyNumber(const char* text) {
    if (!text || !text[0]) return -1;
    if (!text[1]) return static_cast<unsigned char>(text[0]);
    for (const KeyName& k : kKeyNames) {
        if (Str_ICompare(text, k.name) == 0) return k.key;
    }
    return -1;
}

// ---- Bindings ---------------------------------------------------------------------------

void Key_SetBinding(int key, const char* text) {
    if (!ValidKey(key)) return;
    if (keys.bindings[key]) {
        Z_Free(keys.bindings[key]);
        keys.bindings[key] = nullptr;
    }
    keys.bindings[key] = Z_CopyString(text ? text : "");
}

void Key_SaveBindings(FILE* file) {
    for (int i = 0; i < KEY_COUNT; ++i) {
        const char* binding = keys.bindings[i];
        if (!binding || !binding[0]) continue;
        // The file is read back as commands: a key is written by the name that
        // reads back as one word (";" would end the line, so it goes by its
        // table name), and the binding without characters that would end its
        // quotes or its line.
        const char* name = TableName(i);
        if (!name) name = Key_KeyNumberToText(i);
        if (strchr(name, '"') || strchr(name, '<')) continue;
        std::string text;
        for (const char* p = binding; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c < 32) continue;
            text += static_cast<char>(c);
        }
        fprintf(file, "bind %s \"%s\"\n", name, text.c_str());
    }
}

// ---- Set-up ------------------------------------------------------------------------------

void Key_ResetInputLine() {
    char* line = EditLine();
    line[0] = ']';
    line[1] = 0;
    keys.line_pos = 1;
}

void Key_Setup() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.bindings[i]) Z_Free(keys.bindings[i]);
    }
    keys = KeyState{};
    for (int i = 0; i < KEY_LINES; ++i) {
        keys.lines[i][0] = ']';
        keys.lines[i][1] = 0;
    }
    keys.line_pos = 1;

    for (int i = 32; i < 128; ++i) keys.console_keys[i] = true;
    keys.console_keys['`'] = false;
    keys.console_keys['~'] = false;
    for (int k : {K_ENTER, K_KP_ENTER, K_TAB, K_LEFTARROW, K_KP_LEFTARROW, K_RIGHTARROW, K_KP_RIGHTARROW,
                  K_UPARROW, K_KP_UPARROW, K_DOWNARROW, K_KP_DOWNARROW, K_BACKSPACE, K_HOME, K_KP_HOME, K_END,
                  K_KP_END, K_PGUP, K_KP_PGUP, K_PGDN, K_KP_PGDN, K_SHIFT, K_INS, K_KP_INS, K_KP_DEL, K_KP_SLASH,
                  K_KP_PLUS, K_KP_MINUS, K_KP_5})
        keys.console_keys[k] = true;

    for (int i = 0; i < KEY_COUNT; ++i) keys.shifted[i] = i;
    for (int i = 'a'; i <= 'z'; ++i) keys.shifted[i] = i - 'a' + 'A';
    constexpr const char* kShiftPairs = "1!2@3#4$5%6^7&8*9(0)-_=+,<.>/?;:'\"[{]}`~\\|";
    for (const char* p = kShiftPairs; p[0] && p[1]; p += 2) keys.shifted[static_cast<unsigned char>(p[0])] = p[1];

    keys.menu_bound[K_ESCAPE] = true;
    for (int i = 0; i < 12; ++i) keys.menu_bound[K_F1 + i] = true;

    Cmd_AddCommand("bind", BindCommand);
    Cmd_AddCommand("unbind", UnbindCommand);
    Cmd_AddCommand("unbindall", UnbindAllCommand);
    Cmd_AddCommand("bindlist", BindListCommand);
}

// ---- Events ---------------------------------------------------------------------------------

void Key_HandleEvent(int key, int down, uint32_t time) {
    // 0 is what the window layer gives a key the table does not know.
    if (key <= 0 || !ValidKey(key)) return;

    if (keys.waiting_key == -1) {
        if (down) keys.waiting_key = key;
        return;
    }

    if (down) {
        keys.repeats[key]++;
        // With typed characters from the window, repeats reach every line
        // editor and the menus; only the game with the client active drops them.
        const bool repeats_everywhere = engine_patch_record.client.typed_characters &&
                                        !(cls.key_dest == KEYDEST_GAME && cls.state == CONN_ACTIVE);
        if (keys.repeats[key] > 1 && !repeats_everywhere && key != K_BACKSPACE && key != K_PAUSE && key != K_PGUP && key != K_KP_PGUP &&
            key != K_PGDN && key != K_KP_PGDN)
            return;
        if (key >= 200 && (!keys.bindings[key] || !keys.bindings[key][0]))
            Com_Print("%s is unbound, use the controls menu to bind it.\n", Key_KeyNumberToText(key));
    } else {
        keys.repeats[key] = 0;
    }

    if (key == K_SHIFT) keys.shift_down = down;

    if (key == '`' || key == '~') {
        if (down) Con_Toggle();
        return;
    }

    // With the patch library the arrows reach only a local server or one the
    // player chose to send them to.
    const bool send_arrows = !engine_patch_record.menu.arrow_gate || CL_LocalServerRunning() ||
                             Cvar_Value("cl_sendarrows") != 0;
    if (down && keys.repeats[key] == 1 && send_arrows) {
        if (key == K_LEFTARROW) AddCommandText("cmd leftarrow\n");
        if (key == K_RIGHTARROW) AddCommandText("cmd rightarrow\n");
        if (key == K_UPARROW) AddCommandText("cmd uparrow\n");
        if (key == K_DOWNARROW) AddCommandText("cmd downarrow\n");
    }

    // A demo is stopped by any key, unless the menu has the keys (or, with
    // the library's toggle, the console opened over the demo).
    const bool console_over_demo =
        engine_patch_record.client.console_toggle_anywhere && cls.key_dest == KEYDEST_CONSOLE;
    if (cl.attract_loop && cls.key_dest != KEYDEST_MENU && !console_over_demo) key = K_ESCAPE;

    if (key == K_ESCAPE) {
        if (!down) return;
        if (cl.frame.player_state.stats[13] && cls.key_dest == KEYDEST_GAME) {
            AddCommandText("cmd putaway\n");
            return;
        }
        switch (cls.key_dest) {
            case KEYDEST_GAME:
            case KEYDEST_CONSOLE: M_Menu_Main(); return;
            case KEYDEST_MESSAGE: Key_MessageInput(key); return;
            case KEYDEST_MENU: Menu_KeyEvent(key); return;
            default: BadDestination();
        }
    }

    keys.down[key] = down;
    if (down) {
        if (keys.repeats[key] == 1) keys.any_key_down++;
    } else if (keys.any_key_down > 0) {
        keys.any_key_down--;
    }

    if (!down) {
        ReleaseBinding(keys.bindings[key], key, time);
        const int shifted = keys.shifted[key];
        if (shifted != key) ReleaseBinding(keys.bindings[shifted], key, time);
        return;
    }

    if (BindingApplies(key)) {
        RunBinding(keys.bindings[key], key, time);
        return;
    }

    if (keys.shift_down) key = keys.shifted[key];
    switch (cls.key_dest) {
        case KEYDEST_GAME:
        case KEYDEST_CONSOLE: Key_ConsoleInput(key); return;
        case KEYDEST_MESSAGE: Key_MessageInput(key); return;
        case KEYDEST_MENU: Menu_KeyEvent(key); return;
        default: BadDestination();
    }
}

void Key_ReleaseAll() {
    keys.any_key_down = 0;
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.down[i] || keys.repeats[i]) Key_HandleEvent(i, 0, 0);
        keys.down[i] = 0;
        keys.repeats[i] = 0;
    }
}

// ---- Line editors -------------------------------------------------------------------------

void Key_ConsoleInput(int key) {
    if (const auto edit = engine_patch_record.client.key_event; edit && edit(key, 1, video.message_time)) return;
    key = Key_KeypadCharacter(key);
    const bool ctrl = keys.down[K_CTRL] != 0;
    const int letter = key >= 0 && key < 128 ? toupper(key) : 0;

    if ((letter == 'V' && ctrl) || ((key == K_INS || key == K_KP_INS) && keys.down[K_SHIFT])) {
        PasteClipboard();
        return;
    }
    if (letter == 'L' && ctrl) {
        AddCommandText("clear\n");
        return;
    }
    if (key == K_ENTER || key == K_KP_ENTER) {
        SubmitLine();
        return;
    }
    if (key == K_TAB) {
        CompleteCommandLine();
        return;
    }
    if (key == K_BACKSPACE || key == K_LEFTARROW || (letter == 'H' && ctrl)) {
        if (keys.line_pos > 1) keys.line_pos--;
        EditLine()[keys.line_pos] = 0;
        return;
    }
    if (key == K_UPARROW || (letter == 'P' && ctrl)) {
        HistoryBack();
        return;
    }
    if (key == K_DOWNARROW || (letter == 'N' && ctrl)) {
        HistoryForward();
        return;
    }
    if (key == K_PGUP) {
        Con_Scroll(-2);
        return;
    }
    if (key == K_PGDN) {
        Con_Scroll(2);
        return;
    }
    if (key == K_HOME) {
        Con_ScrollHome();
        return;
    }
    if (key == K_END) {
        Con_ScrollEnd();
        return;
    }
    if (key < 32 || key > 126) return;
    if (keys.line_pos < KEY_LINE_SIZE - 1) {
        char* line = EditLine();
        line[keys.line_pos++] = static_cast<char>(key);
        line[keys.line_pos] = 0;
    }
}

void Key_MessageInput(int key) {
    if (const auto edit = engine_patch_record.client.key_event; edit && edit(key, 1, video.message_time)) return;
    if (key == K_ENTER || key == K_KP_ENTER) {
        AddCommandText(keys.chat_team ? "say_team \"" : "say \"");
        AddCommandText(keys.chat);
        AddCommandText("\"\n");
        key = K_ESCAPE;
    }
    if (key == K_ESCAPE) {
        cls.key_dest = KEYDEST_GAME;
        keys.chat_length = 0;
        keys.chat[0] = 0;
        return;
    }
    if (key == K_BACKSPACE) {
        if (keys.chat_length > 0) keys.chat[--keys.chat_length] = 0;
        return;
    }
    if (key < 32 || key > 126) return;
    if (keys.chat_length < CHAT_SIZE - 1) {
        keys.chat[keys.chat_length++] = static_cast<char>(key);
        keys.chat[keys.chat_length] = 0;
    }
}
