// Console start-up, its commands (toggling, chat modes, clear, condump) and
// its place in the seam tables.
#include <cstdio>
#include <cstring>

#include "engine/client/menu/menu.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "shared/names.h"

namespace {

constexpr size_t kMaxDumpName = 64;


bool LocalServerRunning() { return Com_ReadServerState() != 0; }

// Closing the menus hands the keys back to the game.
void CloseMenusToGame() {
    M_CloseAllMenus();
    cls.key_dest = KEYDEST_GAME;
}

void RegisterVariables() {
    Cvar_FindOrCreate("con_notifytime", "8", 0);
    // With the patch library con_scale is its own (0: follow the screen).
    if (!engine_patch_record.client.console_layout) Cvar_FindOrCreate("con_scale", "1", 0);
    Cvar_FindOrCreate("con_highres", "0", 0);
    const ConsoleVariable* driver = Cvar_FindOrCreate("gl_driver", "", 0);
    Cvar_FindOrCreate("con_autosize", driver->text[0] == '3' ? "0" : "1", 0);
}

}  // namespace

void Con_Startup() {
    con_state.row_width = -1;
    Con_FitToScreen();
    Com_Print("Console initialized.\n");
    RegisterVariables();
    Cmd_AddCommand("toggleconsole", Con_Toggle);
    Cmd_AddCommand("togglechat", Con_ChatToggle);
    Cmd_AddCommand("messagemode", Con_ChatSay);
    Cmd_AddCommand("messagemode2", Con_ChatTeamSay);
    Cmd_AddCommand("clear", Con_ClearText);
    Cmd_AddCommand("condump", Con_DumpToFile);
    con_state.initialized = 1;
}

namespace {

// The patch library's toggle: in every state; a cinematic of an attract
// loop is ended, a demo gets the console; disconnected, the console opens
// rather than the demo loop starting; the notify times stay.
void ToggleAnywhere() {
    // Ending a plaque that is up clears the notify times as it always does;
    // the toggle itself leaves them.
    if (cls.disable_screen || com_loading_plaque) Scr_HideLoadingPlaque();
    if (cl.attract_loop && cl.cinematic_time > 0) {
        Cbuf_AddText("killserver\n");
        return;
    }
    Con_ResetInputLine();
    if (cls.key_dest == KEYDEST_CONSOLE) {
        if (cls.state == CONN_ACTIVE) {
            CloseMenusToGame();
            Cvar_SetString("paused", "0");
        } else {
            // Nothing to go back to: the console stays.
            M_CloseAllMenus();
        }
    } else {
        M_CloseAllMenus();
        cls.key_dest = KEYDEST_CONSOLE;
        if (Cvar_Value("maxclients") == 1 && LocalServerRunning()) Cvar_SetString("paused", "1");
    }
}

}  // namespace

void Con_Toggle() {
    if (engine_patch_record.client.console_toggle_anywhere) {
        ToggleAnywhere();
        return;
    }
    if (Cvar_Value("developer") == 0) {
        if (cls.state != CONN_ACTIVE) return;
        if (LocalServerRunning() && Cvar_Value("deathmatch") == 0) return;
    }
    Scr_HideLoadingPlaque();
    if (cl.attract_loop) {
        Cbuf_AddText("killserver\n");
        return;
    }
    if (cls.state == CONN_DISCONNECTED) {
        Cbuf_AddText("d1\n");
        return;
    }
    Con_ResetInputLine();
    Con_ResetNotifyTimes();
    if (cls.key_dest == KEYDEST_CONSOLE) {
        CloseMenusToGame();
        Cvar_SetString("paused", "0");
    } else {
        M_CloseAllMenus();
        cls.key_dest = KEYDEST_CONSOLE;
        if (Cvar_Value("maxclients") == 1 && LocalServerRunning()) Cvar_SetString("paused", "1");
    }
}

void Con_ChatToggle() {
    Con_ResetInputLine();
    if (cls.key_dest == KEYDEST_CONSOLE) {
        if (cls.state == CONN_ACTIVE) CloseMenusToGame();
    } else {
        cls.key_dest = KEYDEST_CONSOLE;
    }
    if (!engine_patch_record.client.console_notify_rules) Con_ResetNotifyTimes();
}

void Con_ChatSay() {
    keys.chat_team = 0;
    cls.key_dest = KEYDEST_MESSAGE;
}

void Con_ChatTeamSay() {
    keys.chat_team = 1;
    cls.key_dest = KEYDEST_MESSAGE;
}

bool Con_DumpNameSafe(const char* name) { return Name_IsPlainFile(name, kMaxDumpName); }

// "condump <name>": the console text into <game folder>/<name>.txt. Only a
// plain file name is taken, whoever sent the command, so the dump can never
// land outside the game folder or replace a file elsewhere.
void Con_DumpToFile() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("usage: condump <filename>\n");
        return;
    }
    const char* name = Cmd_Arg(1);
    if (!Con_DumpNameSafe(name)) {
        Com_Print("condump: the file name must be a plain name\n");
        return;
    }
    char path[CON_DUMP_PATH];
    if (snprintf(path, sizeof(path), "%s/%s.txt", FS_GameDir(), name) >= int(sizeof(path))) {
        Com_Print("condump: the file name is too long\n");
        return;
    }
    FS_MakePath(path);
    FILE* file = fopen(path, "w");
    if (!file) {
        Com_Print("Dumped console text to %s.\n", path);
        Com_Print("ERROR: couldn't open.\n");
        return;
    }

    const int width = con_state.row_width;
    auto text_length = [width](const uint8_t* row) {
        int n = width;
        while (n > 0 && row[n - 1] == ' ') --n;
        return n;
    };
    // Leading blank lines of the ring are left out.
    int line = con_state.write_line - con_state.row_count + 1;
    if (line < 0) line = 0;
    while (line <= con_state.write_line && text_length(Con_RowText(line)) == 0) ++line;
    const bool plain = engine_patch_record.client.console_plain_text != 0;
    for (; line <= con_state.write_line; ++line) {
        const uint8_t* row = Con_RowText(line);
        const int length = text_length(row);
        if (plain) {
            // The chat colour is the high bit of each character.
            for (int i = 0; i < length; ++i) fputc(row[i] & 0x7F, file);
        } else {
            fwrite(row, 1, size_t(length), file);
        }
        fputc('\n', file);
    }
    fclose(file);
    // Printed once the text is written, so the dump holds the console as it
    // was when the command ran, without this line.
    Com_Print("Dumped console text to %s.\n", path);
}

void Con_InstallSeams() {
    Com_Seams().con_add_text = Con_AddText;
}
