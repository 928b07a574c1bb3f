// The single-player screens: new game with its difficulty, load game, save
// game, the credits and the quit confirmation.
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"

namespace {

// ---- Save slots ---------------------------------------------------------------------
struct SaveSlots {
    // The extra byte holds the terminator that SaveSlots_Scan writes after a full-length comment.
    char names[MAX_SAVEGAMES][SAVE_COMMENT_SIZE + 1];
    // True when the slot's file could be opened in the last SaveSlots_Scan; its contents are not
    // checked. All slots are false until the first scan.
    bool valid[MAX_SAVEGAMES];
};
SaveSlots g_slots;

// ---- Game menu --------------------------------------------------------------------
struct GameMenu {
    MenuFramework menu;
    MenuAction skills[5];
    MenuSeparator blank;
    MenuAction load, save, credits;
};
GameMenu g_game;

// The index into this table is also the skill number: Menu_Game puts it in local_data[0] and
// StartSkill writes it to the "skill" cvar. Reordering the names therefore changes which
// difficulty each row starts.
constexpr const char* kSkillNames[5] = {"novato", "f{cil", "medio", "dif~cil", "real"};
constexpr int kSkillRows[5] = {0, 10, 20, 30, 41};

// Resets the whole item first, so nothing from an earlier opening survives. This also clears
// local_data, so callers must set the slot or skill number after this call.
void SetAction(MenuAction* a, const char* name, int y, MenuItemFn callback) {
    *a = {};
    a->generic.kind = MENUITEM_ACTION;
    a->generic.flags = MENU_FLAG_LEFT_JUSTIFY;
    a->generic.name = name;
    a->generic.y = y;
    a->generic.callback = callback;
}

// Callback of the five skill rows. The new game is started through queued command text, with
// killserver ahead of newgame so that a running server is ended first.
void StartSkill(MenuItemCommon* item) {
    char value[8];
    snprintf(value, sizeof value, "%d", item->local_data[0]);
    Cvar_SetForced("skill", value);
    cl.server_count = -1;
    // Closing the menus also sets "paused" back to "0", so a game that was paused by opening the
    // menu does not leave the new one paused.
    M_CloseAllMenus();
    Cvar_SetString("deathmatch", "0");
    Cbuf_AddText("loading ; killserver ; wait ; newgame\n");
    cls.key_dest = KEYDEST_GAME;
}

void GameDraw() {
    Menu_SkipSeparators(&g_game.menu, 1);
    Menu_DrawItems(&g_game.menu);
}

const char* GameKey(int key) { return Menu_StandardKey(&g_game.menu, key); }

// ---- Load and save ------------------------------------------------------------------
struct SlotMenu {
    MenuFramework menu;
    MenuSeparator title;
    MenuAction slots[MAX_SAVEGAMES];
};
SlotMenu g_load;
SlotMenu g_save;
// Cursors count rows, not slots. Row 0 is the title, so the first selectable row is 1.
int g_load_cursor = 1;   // kept between openings
int g_save_cursor = 1;

// Brings a remembered row into the range from 1 to the last item, keeping it off the title in row
// 0. With 5 items, 0 becomes 1, 3 stays 3 and 9 becomes 4.
int KeptCursor(int cursor, const MenuFramework& menu) {
    if (cursor < 1) return 1;
    return cursor < menu.item_count ? cursor : menu.item_count - 1;
}

// An empty slot queues no load command, but the menus close all the same.
void LoadSlot(MenuItemCommon* item) {
    const int slot = item->local_data[0];
    if (SaveSlots_Valid(slot)) {
        char text[32];
        snprintf(text, sizeof text, "load save%i\n", slot);
        Cbuf_AddText(text);
    }
    M_CloseAllMenus();
}

void SaveSlot(MenuItemCommon* item) {
    char text[32];
    snprintf(text, sizeof text, "save save%i\n", item->local_data[0]);
    Cbuf_AddText(text);
    M_CloseAllMenus();
}

// Empties the framework and adds the title as item 0; the callers then append their slot rows
// after it. KeptCursor relies on the title being first. On a 640 x 480 menu the origin is (200,
// 182).
void SetSlotMenu(SlotMenu* m, int x_offset, const char* title, int title_x) {
    m->menu = {};
    m->menu.x = Menu_Width() / 2 - 120;
    m->menu.y = Menu_Height() / 2 - 58;
    m->menu.x_offset = x_offset;
    m->menu.y_offset = -10;
    m->title = {};
    m->title.generic.kind = MENUITEM_SEPARATOR;
    m->title.generic.name = title;
    m->title.generic.x = title_x;
    Menu_AppendItem(&m->menu, &m->title.generic);
}

void LoadDraw() {
    Menu_SkipSeparators(&g_load.menu, 1);
    // Recorded on every draw, so the row is remembered however the screen is left.
    g_load_cursor = g_load.menu.cursor;
    Menu_DrawItems(&g_load.menu);
}

const char* LoadKey(int key) {
    if (key == K_ESCAPE || key == K_ENTER || key == K_KP_ENTER) {
        // Carries the chosen slot over to the save screen. Slot 3 is row 4 here, because the list
        // starts with slot 0, but row 3 there, where it starts with slot 1; hence the minus one.
        // KeptCursor raises a resulting 0 to 1.
        g_save_cursor = g_load.menu.cursor - 1 < 0 ? 0 : g_load.menu.cursor - 1;
    }
    return Menu_StandardKey(&g_load.menu, key);
}

void SaveDraw() {
    Menu_SkipSeparators(&g_save.menu, 1);
    g_save_cursor = g_save.menu.cursor;
    Menu_DrawItems(&g_save.menu);
}

const char* SaveKey(int key) {
    if (key == K_ESCAPE || key == K_ENTER || key == K_KP_ENTER) {
        g_load_cursor = g_save.menu.cursor - 1 < 0 ? 0 : g_save.menu.cursor - 1;
    }
    return Menu_StandardKey(&g_save.menu, key);
}

// ---- Credits ----------------------------------------------------------------------
// Titles start with '+'; blank lines space the groups.
constexpr const char* kCredits[] = {
    "+BRAMVEL",
    "",
    "+PROGRAMMING",
    "The Bramvel engine team",
    "The game rules team",
    "The tools team",
    "",
    "+LEVEL DESIGN",
    "The sample level builders",
    "",
    "+ART",
    "Pictures drawn from text",
    "Models written by hand",
    "",
    "+SOUND",
    "Tones and noise by bvsnd",
    "",
    "+TESTING",
    "Everyone who ran the tests",
    "",
    "+SPECIAL THANKS",
    "The people who play it",
    "",
    "",
    "+THANK YOU FOR PLAYING",
};
// Counted from the table, so lines can be added or removed without touching the scrolling code.
constexpr int kCreditLines = int(sizeof kCredits / sizeof kCredits[0]);

int g_credits_start = 0;

void CreditsDraw() {
    ref.DrawPicStretched(0, 0, video.width, video.height, "/pics/credits.tga");
    // The first line starts at the bottom edge and rises 25 pixels for every 1000 units of
    // real_time. On a 480-pixel screen it stands at 380 after 4000 units.
    int y = int(float(video.height) - float(cls.real_time - g_credits_start) * 0.025f);
    int i = 0;
    for (; i < kCreditLines && y < video.height; ++i, y += 10) {
        // Lines wholly above the screen are skipped, but the loop still advances i and y for them,
        // which the restart test below needs.
        if (y <= -8) continue;
        const char* line = kCredits[i];
        const int b = line[0] == '+' ? 1 : 0;
        const int length = int(strlen(line));
        // The '+' is counted in length yet not drawn, and b adds one more cell to balance it.
        // "+ART" on a 640-pixel screen gives x0 = (640 - 40) / 2 = 300, and its three letters
        // cover 308 to 332, centred on 320.
        const int x0 = (video.width - 8 * (length + b)) / 2;
        for (int j = 0; line[b + j]; ++j) {
            // The cast keeps bytes above 127 from turning negative. Titles use the character codes
            // 128 higher than plain lines.
            const int ch = uint8_t(line[b + j]) + (b ? 128 : 0);
            ref.DrawChar(x0 + 8 * (b + j), y, ch);
        }
    }
    // After the loop y is one row below the last line, so y < 0 with all lines passed means the
    // last line has left the top. The scroll then starts again from the bottom.
    if (i == kCreditLines && y < 0) g_credits_start = cls.real_time;
}

// Any key gives the sound, but only ESC leaves the screen.
const char* CreditsKey(int key) {
    if (key == K_ESCAPE) M_PopMenu();
    return menu_out_sound;
}

// ---- Quit -------------------------------------------------------------------------
void QuitDraw() {
    // The picture is drawn at its own size and may not cover the screen, so the whole area is
    // filled first.
    ref.FillRectColor(0, 0, video.width, video.height, 0, 0, 0, 1);
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "/pics/quit.tga");
    ref.DrawPic((video.width - w) / 2, (video.height - h) / 2, "/pics/quit.tga");
}

const char* QuitKey(int key) {
    switch (key) {
        case 'y':
        case 'Y':
            cls.key_dest = KEYDEST_CONSOLE;
            Cbuf_ExecuteText(0, "quit\n");
            return nullptr;
        case 'n':
        case 'N':
        // M_PopMenu plays the closing sound itself, so null is returned to keep Menu_KeyEvent from
        // adding another.
        case K_ESCAPE: M_PopMenu(); return nullptr;
        default: return nullptr;
    }
}

}  // namespace

// Rereads every slot from disk into g_slots. Both slot screens call it on opening, so saves made
// since the last visit show up.
void SaveSlots_Scan() {
    for (int i = 0; i < MAX_SAVEGAMES; ++i) {
        char path[128];
        snprintf(path, sizeof path, "%s/save/save%i/server.ssv", FS_GameDir(), i);
        // Clearing the full buffer first means a short file leaves no tail of the slot's previous
        // name.
        memset(g_slots.names[i], 0, sizeof g_slots.names[i]);
        FILE* file = fopen(path, "rb");
        if (!file) {
            snprintf(g_slots.names[i], sizeof g_slots.names[i], "%s", "<VAC~O>");
            g_slots.valid[i] = false;
            continue;
        }
        // The first 32 bytes are the save's comment; a shorter file leaves
        // the rest of the name empty.
        const size_t got = fread(g_slots.names[i], 1, SAVE_COMMENT_SIZE, file);
        // fread returns at most SAVE_COMMENT_SIZE, so this index stays inside the buffer. An empty
        // file gives an empty name but still counts as valid.
        g_slots.names[i][got] = 0;
        fclose(file);
        g_slots.valid[i] = true;
    }
}

// An out-of-range slot gives an empty string rather than null, so the result can be printed
// directly.
const char* SaveSlots_Name(int slot) { return slot >= 0 && slot < MAX_SAVEGAMES ? g_slots.names[slot] : ""; }
bool SaveSlots_Valid(int slot) { return slot >= 0 && slot < MAX_SAVEGAMES && g_slots.valid[slot]; }

// Rebuilds the screen from nothing on each opening, so the cursor goes back to its default instead
// of being remembered as in the slot screens.
void Menu_Game() {
    GameMenu& g = g_game;
    g.menu = {};
    g.menu.x = Menu_Width() / 2;
    g.menu.x_offset = -50;
    for (int i = 0; i < 5; ++i) {
        SetAction(&g.skills[i], kSkillNames[i], kSkillRows[i], StartSkill);
        g.skills[i].generic.local_data[0] = i;
        Menu_AppendItem(&g.menu, &g.skills[i].generic);
    }
    g.blank = {};
    g.blank.generic.kind = MENUITEM_SEPARATOR;
    SetAction(&g.load, "load game", 70, [](MenuItemCommon*) { Menu_LoadGame(); });
    SetAction(&g.save, "save game", 80, [](MenuItemCommon*) { Menu_SaveGame(); });
    SetAction(&g.credits, "credits", 95, [](MenuItemCommon*) { Menu_Credits(); });
    Menu_AppendItem(&g.menu, &g.blank.generic);
    Menu_AppendItem(&g.menu, &g.load.generic);
    Menu_AppendItem(&g.menu, &g.save.generic);
    Menu_AppendItem(&g.menu, &g.blank.generic);
    Menu_AppendItem(&g.menu, &g.credits.generic);
    Menu_PlaceVertically(&g.menu);
    // Items are appended from the easiest skill on, so index 2 is the middle one, "medio".
    g.menu.cursor = 2;
    M_PushMenu(GameDraw, GameKey);
}

void Menu_LoadGame() {
    SetSlotMenu(&g_load, 90, "Load Game", 80);
    SaveSlots_Scan();
    for (int i = 0; i < MAX_SAVEGAMES; ++i) {
        // Slot 0 stands apart from the rest: it sits at 30, slot 1 at 50 and slot 2 at 60, which
        // leaves one empty row after it.
        SetAction(&g_load.slots[i], g_slots.names[i], i == 0 ? 30 : 40 + 10 * i, LoadSlot);
        g_load.slots[i].generic.local_data[0] = i;
        Menu_AppendItem(&g_load.menu, &g_load.slots[i].generic);
    }
    Menu_PlaceVertically(&g_load.menu);
    g_load.menu.cursor = KeptCursor(g_load_cursor, g_load.menu);
    M_PushMenu(LoadDraw, LoadKey);
}

void Menu_SaveGame() {
    // Without a local server there is nothing to save, so the call returns and the current screen
    // stays as it is.
    if (!CL_LocalServerRunning()) return;
    SetSlotMenu(&g_save, 80, "Save Game", 88);
    // Slot 0 is left out, so it can be loaded but not overwritten from here. It also makes each
    // row number equal to its slot number, which LoadKey counts on.
    for (int i = 1; i < MAX_SAVEGAMES; ++i) {
        SetAction(&g_save.slots[i], g_slots.names[i], 20 + 10 * i, SaveSlot);
        g_save.slots[i].generic.local_data[0] = i;
        Menu_AppendItem(&g_save.menu, &g_save.slots[i].generic);
    }
    Menu_PlaceVertically(&g_save.menu);
    g_save.menu.cursor = KeptCursor(g_save_cursor, g_save.menu);
    M_PushMenu(SaveDraw, SaveKey);
    SaveSlots_Scan();
}

void Menu_Credits() {
    // The scroll position is computed from this time, so each opening begins with the first line
    // at the bottom edge.
    g_credits_start = cls.real_time;
    M_PushMenu(CreditsDraw, CreditsKey);
}

void Menu_Quit() { M_PushMenu(QuitDraw, QuitKey); }
