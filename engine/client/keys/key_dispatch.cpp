// Key dispatch: each key event goes to the console toggle, the menus, the
// line editors of the console and the chat message, or the key's binding,
// by where the keys go now (cls.key_dest).
#include "engine/client/keys/key_dispatch.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sdl_window.h"
#include "shared/names.h"
#include "shared/stat_slots.h"

namespace {

// Decides what each key event does. Key_HandleEvent takes every event, updates the repeat and held
// state, deals with the toggle, arrow and Escape cases, and then either runs the key's binding or
// passes the key to an editor or the menu according to cls.key_dest. Bindings and typed lines both
// end up as text in the command buffer. The console editor works on one line of a ring in
// keys.lines, and the history functions copy older lines of that ring into it. Key_MessageInput
// keeps the chat text apart in keys.chat.
bool ValidKey(int key) { return key >= 0 && key < KEY_COUNT; }

void AddCommandText(const char* text) { Cbuf_AddText(text); }

// Appends "%s %i %i\n" for a "+" binding, or the binding and "\n".
void RunBinding(const char* binding, int key, uint32_t time) {
    if (!binding || !binding[0]) return;
    // A full binding of 1023 characters, two numbers of up to 11 characters, two spaces, a newline
    // and the terminator come to 1049 bytes, which fits.
    char text[BINDING_SIZE + 40];
    // The key number and time let the command behind a "+" binding tell which key holds it and
    // since when: "+forward" on key 119 at 5000 becomes "+forward 119 5000".
    if (binding[0] == '+')
        snprintf(text, sizeof(text), "%s %i %i\n", binding, key, static_cast<int>(time));
    else
        snprintf(text, sizeof(text), "%s\n", binding);
    AddCommandText(text);
}

// Swaps the leading '+' for '-', so "+forward" released at 5200 gives "-forward 119 5200". Other
// bindings have nothing to end and send nothing.
void ReleaseBinding(const char* binding, int key, uint32_t time) {
    if (!binding || binding[0] != '+') return;
    char text[BINDING_SIZE + 40];
    snprintf(text, sizeof(text), "-%s %i %i\n", binding + 1, key, static_cast<int>(time));
    AddCommandText(text);
}


char* EditLine() { return keys.lines[keys.edit_line]; }

void CompleteCommandLine() {
    const char* partial = EditLine() + 1;
    // A leading slash is optional when typing a command, so it is left out of the name to be
    // completed.
    if (*partial == '\\' || *partial == '/') ++partial;
    const char* match = Cmd_CompleteName(partial);
    // Commands come first; a variable is offered when no command matches.
    if (!match) match = Cvar_CompleteName(partial);
    if (!match) return;
    char* line = EditLine();
    // Replaces the whole line, arguments included, and ends with a space ready for the next word.
    // The length is measured afterwards because the text may have been cut to the line size.
    snprintf(line, KEY_LINE_SIZE, "]/%s ", match);
    keys.line_pos = static_cast<int>(strlen(line));
}

void PasteClipboard() {
    char text[KEY_LINE_SIZE];
    if (!SdlWin_ClipboardText(text, sizeof(text))) return;
    // Keeps the text up to the first line break or backspace, so pasting several lines enters the
    // first one and does not submit it.
    text[strcspn(text, "\n\r\b")] = 0;
    char* line = EditLine();
    // One byte is held back for the terminator, and text that does not fit is cut.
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
    // The command goes to the buffer before edit_line moves on, while command still points at the
    // line just typed.
    AddCommandText(command);
    AddCommandText("\n");
    Com_Print("%s\n", line);
    // The mask wraps the index, which needs KEY_LINES to be a power of two. The index moves before
    // Key_ResetInputLine runs, so the submitted line stays as history and the oldest slot is
    // emptied for the new one.
    keys.edit_line = (keys.edit_line + 1) & (KEY_LINES - 1);
    keys.history_line = keys.edit_line;
    Key_ResetInputLine();
    if (const auto entered = engine_patch_record.client.command_entered) entered();
    if (cls.state == CONN_DISCONNECTED) Scr_UpdateScreen();
}

void HistoryBack() {
    // Steps back past empty lines, and the mask turns -1 into the last slot. Coming round to
    // edit_line means nothing older was found, so the walk stops at the slot after it, the oldest
    // in the ring. The copy then replaces whatever was being typed.
    do {
        keys.history_line = (keys.history_line - 1) & (KEY_LINES - 1);
    } while (keys.history_line != keys.edit_line && !keys.lines[keys.history_line][1]);
    if (keys.history_line == keys.edit_line) keys.history_line = (keys.edit_line + 1) & (KEY_LINES - 1);
    Str_Copy(EditLine(), keys.lines[keys.history_line], KEY_LINE_SIZE);
    keys.line_pos = static_cast<int>(strlen(EditLine()));
}

void HistoryForward() {
    // history_line equal to edit_line means no old line is being shown, so there is nothing newer
    // to go to.
    if (keys.history_line == keys.edit_line) return;
    do {
        keys.history_line = (keys.history_line + 1) & (KEY_LINES - 1);
    } while (keys.history_line != keys.edit_line && !keys.lines[keys.history_line][1]);
    // Past the newest entry the line is emptied; text typed before the walk began is not brought
    // back.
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
    // In the game with the client active every key runs its binding; before that, the console keys
    // go to the line editor. A chat message falls to the default, so all its keys reach the
    // editor.
    switch (cls.key_dest) {
        case KEYDEST_MENU: return keys.menu_bound[key];
        case KEYDEST_CONSOLE: return !console_key;
        case KEYDEST_GAME: return cls.state == CONN_ACTIVE || !console_key;
        default: return false;
    }
}

[[noreturn]] void BadDestination() { Com_RaiseError(ERROR_FATAL, "Bad cls.key_dest"); }

}  // namespace

// ---- Events ---------------------------------------------------------------------------------

void Key_HandleEvent(int key, int down, uint32_t time) {
    // 0 is what the window layer gives a key the table does not know.
    if (key <= 0 || !ValidKey(key)) return;

    // A waiting_key of -1 asks for the next key pressed. That press is stored here instead of
    // acting, and releases are swallowed meanwhile.
    if (keys.waiting_key == -1) {
        if (down) keys.waiting_key = key;
        return;
    }

    if (down) {
        // Counts down events since the last release, so 1 marks a fresh press and more means the
        // key is repeating.
        keys.repeats[key]++;
        // With typed characters from the window, repeats reach every line
        // editor and the menus; only the game with the client active drops them.
        const bool repeats_everywhere = engine_patch_record.client.typed_characters &&
                                        !(cls.key_dest == KEYDEST_GAME && cls.state == CONN_ACTIVE);
        // Backspace, pause and the page keys may repeat everywhere, so holding one keeps deleting
        // or scrolling.
        if (keys.repeats[key] > 1 && !repeats_everywhere && key != K_BACKSPACE && key != K_PAUSE && key != K_PGUP && key != K_KP_PGUP &&
            key != K_PGDN && key != K_KP_PGDN)
            return;
        if (key >= 200 && (!keys.bindings[key] || !keys.bindings[key][0]))
            Com_Print("%s is unbound, use the controls menu to bind it.\n", Key_KeyNumberToText(key));
    } else {
        keys.repeats[key] = 0;
    }

    if (key == K_SHIFT) keys.shift_down = down;

    // Handled ahead of the bindings, so a command bound to either character does not run. The
    // release is swallowed too.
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
    // the library's toggle, the console opened over the demo). A demo the
    // library holds at its last frame has ended: keys run their bindings.
    const bool console_over_demo =
        engine_patch_record.client.console_toggle_anywhere && cls.key_dest == KEYDEST_CONSOLE;
    const auto held = engine_patch_record.client.demo_held;
    const bool demo_over = held && held();
    // The key is replaced before the Escape test, so any key pressed during a demo does what
    // Escape would.
    if (cl.attract_loop && cls.key_dest != KEYDEST_MENU && !console_over_demo && !demo_over) key = K_ESCAPE;

    if (key == K_ESCAPE) {
        if (!down) return;
        // Escape first puts away a layout shown over the game; the main menu opens on a press made
        // without one.
        if (cl.frame.player_state.stats[STAT_LAYOUTS] && cls.key_dest == KEYDEST_GAME) {
            AddCommandText("cmd putaway\n");
            return;
        }
        switch (cls.key_dest) {
            case KEYDEST_GAME:
            case KEYDEST_CONSOLE: Menu_Main(); return;
            case KEYDEST_MESSAGE: Key_MessageInput(key); return;
            case KEYDEST_MENU: Menu_KeyEvent(key); return;
            default: BadDestination();
        }
    }

    keys.down[key] = down;
    if (down) {
        // Repeats are not counted, so any_key_down is the number of keys held and not of events
        // received.
        if (keys.repeats[key] == 1) keys.any_key_down++;
    } else if (keys.any_key_down > 0) {
        keys.any_key_down--;
    }

    // Releases are sent whatever has the keys now, so a "+" command begun in the game still ends
    // if the console was opened meanwhile. The binding of the shifted key gets its release as
    // well.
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

    // Shift changes the key for the editors and the menu alone; the binding above was looked up
    // with the plain key.
    if (keys.shift_down) key = keys.shifted[key];
    switch (cls.key_dest) {
        case KEYDEST_GAME:
        case KEYDEST_CONSOLE: Key_ConsoleInput(key); return;
        case KEYDEST_MESSAGE: Key_MessageInput(key); return;
        case KEYDEST_MENU: Menu_KeyEvent(key); return;
        default: BadDestination();
    }
}

// ---- Line editors -------------------------------------------------------------------------

void Key_ConsoleInput(int key) {
    // The library's editor has first call on the key; a nonzero result means it used it.
    if (const auto edit = engine_patch_record.client.key_event; edit && edit(key, 1, video.message_time)) return;
    // Translated before the tests below, so keypad 7 types a '7' and does not scroll to the top.
    key = Key_KeypadCharacter(key);
    const bool ctrl = keys.down[K_CTRL] != 0;
    // Folds case so that Ctrl+v and Ctrl+V match alike. Keys outside 0..127 give 0, which equals
    // no letter and stays out of toupper's way.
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
    // The cursor sits at the end of the text, so the left arrow deletes just as backspace does.
    // Stopping at 1 protects the prompt.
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
    // Keeps the last byte for the terminator; further characters are dropped.
    if (keys.line_pos < KEY_LINE_SIZE - 1) {
        char* line = EditLine();
        line[keys.line_pos++] = static_cast<char>(key);
        line[keys.line_pos] = 0;
    }
}

void Key_MessageInput(int key) {
    if (const auto edit = engine_patch_record.client.key_event; edit && edit(key, 1, video.message_time)) return;
    if (key == K_ENTER || key == K_KP_ENTER) {
        // The quotes keep the message together as one argument, spaces included.
        AddCommandText(keys.chat_team ? "say_team \"" : "say \"");
        AddCommandText(keys.chat);
        AddCommandText("\"\n");
        // Enter carries on into the Escape branch, which empties the message and gives the keys
        // back to the game. Escape alone does the same without sending.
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
    // As in the console line, a full buffer ignores further characters.
    if (keys.chat_length < CHAT_SIZE - 1) {
        keys.chat[keys.chat_length++] = static_cast<char>(key);
        keys.chat[keys.chat_length] = 0;
    }
}
