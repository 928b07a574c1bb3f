// Keys: the key names, the bindings and their commands, the state of each
// key and the console's input lines. What a key does is decided by the
// dispatch (engine/client/keys), reached through key_upcalls.
#include "engine/client/input/keys.h"

#include <cctype>
#include <cstring>
#include <string>

#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/zone.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"

// Holds the key state and translates between key numbers, key names and binding text. Key_Setup
// puts the tables into their starting state and registers the bind commands, which look keys up
// with Key_TextToKeyNumber and store text with Key_SetBinding. The binding strings are zone copies
// owned by keys.bindings; a null or empty entry counts as unbound. Key_SaveBindings writes the
// table as bind commands that BindCommand can read back. Key_ReleaseAll reports held keys as
// released through key_upcalls, so the handler there can end their commands.
KeyState keys;

namespace {

struct KeyName {
    const char* name;
    int key;
};

// Searched from the top in both directions, so where two rows share a key number or a name the
// first one wins.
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
};
// Adding or removing a name means changing this number as well.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 88);

// The keys the patch library's input adds (the wheel's tilt, the fourth and
// fifth mouse buttons) are named while it is applied: it is what makes them.
constexpr KeyName kPatchKeyNames[] = {
    {"MWHEEL_L", K_MWHEEL_L},
    {"MWHEEL_R", K_MWHEEL_R},
    {"MOUSE4", K_MOUSE4},
    {"MOUSE5", K_MOUSE5},
};

// While this is false, names such as MOUSE4 are neither accepted by bind nor printed by bindlist.
bool PatchKeysNamed() { return engine_patch_record.client.mouse_buttons > 3; }

// Returns null for a key without a table name, such as an ordinary letter. Callers fall back on
// the character itself or on a placeholder.
const char* TableName(int key) {
    for (const KeyName& k : kKeyNames) {
        if (k.key == key) return k.name;
    }
    if (PatchKeysNamed())
        for (const KeyName& k : kPatchKeyNames)
            if (k.key == key) return k.name;
    return nullptr;
}

// The bindings and the other per-key tables are indexed by key number, so this has to hold before
// one is used.
bool ValidKey(int key) { return key >= 0 && key < KEY_COUNT; }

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
    // With a key and no command, bind shows what the key has. An entry emptied by unbind is
    // reported as not bound, like one that was never set.
    if (argc == 2) {
        if (keys.bindings[key] && keys.bindings[key][0])
            Com_Print("\"%s\" = \"%s\"\n", Cmd_Arg(1), keys.bindings[key]);
        else
            Com_Print("\"%s\" is not bound\n", Cmd_Arg(1));
        return;
    }
    // The words are joined with single spaces, so unquoted text loses any wider spacing it was
    // typed with.
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) text += ' ';
        text += Cmd_Arg(static_cast<unsigned>(i));
    }
    // Cut to 1023 characters, leaving room for the terminator within BINDING_SIZE.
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
    // Unbinding stores an empty string and not null, so readers of the table have to test for
    // both.
    Key_SetBinding(key, "");
}

void UnbindAllCommand() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        // Null entries are skipped, so no empty strings are allocated for keys that never had a
        // binding.
        if (keys.bindings[i]) Key_SetBinding(i, "");
    }
}

void BindListCommand() {
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.bindings[i] && keys.bindings[i][0])
            Com_Print("%s \"%s\"\n", Key_KeyNumberToText(i), keys.bindings[i]);
    }
}

}  // namespace

// K_KP_ENTER has no case and comes back unchanged; Key_ConsoleInput handles it next to K_ENTER.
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
    // Shared by all calls: the text for a printable key lasts until the next such call, so two
    // results cannot be used in one print. Table names are constants and have no such limit.
    static char single[2];
    if (key == -1) return "<KEY NOT FOUND>";
    // Printable characters are answered before the table is searched, so ';' comes back as itself.
    // Space, 32, is outside the range and gets its table name.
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
    // A single character is its own key number and keeps its case: "a" is 97 and "A" is 65. Longer
    // names are matched without regard to case.
    if (!text[1]) return static_cast<unsigned char>(text[0]);
    for (const KeyName& k : kKeyNames) {
        if (Str_ICompare(text, k.name) == 0) return k.key;
    }
    if (PatchKeysNamed())
        for (const KeyName& k : kPatchKeyNames)
            if (Str_ICompare(text, k.name) == 0) return k.key;
    return -1;
}

// ---- Bindings ---------------------------------------------------------------------------

void Key_SetBinding(int key, const char* text) {
    if (!ValidKey(key)) return;
    // The old string is freed before the new one is copied, so text must not point at the key's
    // present binding.
    if (keys.bindings[key]) {
        Z_Free(keys.bindings[key]);
        keys.bindings[key] = nullptr;
    }
    // Null is stored as an empty string. The table owns the copy, and the caller keeps its own
    // text.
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
        // A quote would upset the quoting of the line. The '<' test drops keys that have just a
        // placeholder name such as <UNKNOWN KEYNUM>, and the '<' key along with them.
        if (strchr(name, '"') || strchr(name, '<')) continue;
        std::string text;
        for (const char* p = binding; *p; ++p) {
            // Without the unsigned cast, characters above 127 could be negative where char is
            // signed, and the test below would drop them as control characters.
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c < 32) continue;
            text += static_cast<char>(c);
        }
        fprintf(file, "bind %s \"%s\"\n", name, text.c_str());
    }
}

// ---- Set-up ------------------------------------------------------------------------------

void Key_ResetInputLine() {
    char* line = keys.lines[keys.edit_line];
    line[0] = ']';
    line[1] = 0;
    keys.line_pos = 1;
}

void Key_Setup() {
    // The strings have to be freed before the assignment below wipes the pointers to them. This
    // also lets Key_Setup run a second time.
    for (int i = 0; i < KEY_COUNT; ++i) {
        if (keys.bindings[i]) Z_Free(keys.bindings[i]);
    }
    keys = KeyState{};
    // Every line needs its prompt, because the history walk looks at the character after it to
    // tell whether a line is empty.
    for (int i = 0; i < KEY_LINES; ++i) {
        keys.lines[i][0] = ']';
        keys.lines[i][1] = 0;
    }
    keys.line_pos = 1;

    // Marks the keys that go to the line editor when the console has the keys; the others run
    // their bindings there. The two toggle characters are taken out, as Key_HandleEvent uses them
    // up before it looks at this table.
    for (int i = 32; i < 128; ++i) keys.console_keys[i] = true;
    keys.console_keys['`'] = false;
    keys.console_keys['~'] = false;
    for (int k : {K_ENTER, K_KP_ENTER, K_TAB, K_LEFTARROW, K_KP_LEFTARROW, K_RIGHTARROW, K_KP_RIGHTARROW,
                  K_UPARROW, K_KP_UPARROW, K_DOWNARROW, K_KP_DOWNARROW, K_BACKSPACE, K_HOME, K_KP_HOME, K_END,
                  K_KP_END, K_PGUP, K_KP_PGUP, K_PGDN, K_KP_PGDN, K_SHIFT, K_INS, K_KP_INS, K_KP_DEL, K_KP_SLASH,
                  K_KP_PLUS, K_KP_MINUS, K_KP_5})
        keys.console_keys[k] = true;

    // Each key starts as its own shifted form, so keys without a pair pass through unchanged.
    // Letters and the pairs below then overwrite their entries.
    for (int i = 0; i < KEY_COUNT; ++i) keys.shifted[i] = i;
    for (int i = 'a'; i <= 'z'; ++i) keys.shifted[i] = i - 'a' + 'A';
    // Read two at a time, plain character first: '1' gives '!' and '/' gives '?'. An entry added
    // here must keep that pairing or all pairs after it shift.
    constexpr const char* kShiftPairs = "1!2@3#4$5%6^7&8*9(0)-_=+,<.>/?;:'\"[{]}`~\\|";
    for (const char* p = kShiftPairs; p[0] && p[1]; p += 2) keys.shifted[static_cast<unsigned char>(p[0])] = p[1];

    // Keys whose bindings may run while a menu is open. The loop relies on K_F1 to K_F12 being
    // consecutive.
    keys.menu_bound[K_ESCAPE] = true;
    for (int i = 0; i < 12; ++i) keys.menu_bound[K_F1 + i] = true;

    Cmd_AddCommand("bind", BindCommand);
    Cmd_AddCommand("unbind", UnbindCommand);
    Cmd_AddCommand("unbindall", UnbindAllCommand);
    Cmd_AddCommand("bindlist", BindListCommand);
}

// ---- Events ---------------------------------------------------------------------------------

void Key_ReleaseAll() {
    // Zeroed before the events go out, so the handler, which counts down while this is above 0,
    // has nothing left to count.
    keys.any_key_down = 0;
    for (int i = 0; i < KEY_COUNT; ++i) {
        // The up event lets a held "+" binding send its "-" command; without it the movement would
        // carry on after the keys are taken away.
        if (keys.down[i] || keys.repeats[i]) key_upcalls.event(i, 0, 0);
        // Cleared here as well because the handler can return before it updates the key, for
        // example while it waits for a key press.
        keys.down[i] = 0;
        keys.repeats[i] = 0;
    }
}
