// The multiplayer screens: the multiplayer menu, joining a server found on
// the network, the address book, starting a server from the map lists, and
// the deathmatch flags.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "platform/sys.h"
#include "platform/sys_launch.h"
#include "shared/shared.h"

namespace {

// ---- Multiplayer menu -----------------------------------------------------------------
struct MultiplayerMenu {
    MenuFramework menu;
    // The draw and key callbacks use these after Menu_Multiplayer has returned, so the items live
    // in a global object and not on the stack.
    MenuAction join, start, setup, online;
};
MultiplayerMenu g_multi;

// The online matchmaking service's launcher, in a folder beside the program.
constexpr const char* kOnlineLabel = "juego en l~nea";
constexpr const char* kOnlineLauncher = "/online/launcher";

void StartOnlineService(MenuItemCommon*) {
    const std::string path = std::string(Sys_ProgramDir()) + kOnlineLauncher;
    // Only a launcher that started takes the player away from the game.
    if (!Sys_StartProgram(path.c_str(), "5185")) {
        Com_Print("Could not start %s\n", path.c_str());
        return;
    }
    Cbuf_ExecuteText(0, "quit\n");
}

void MultiplayerDraw() {
    // Set at every draw, since Menu_Multiplayer clears the whole framework and the text may change
    // while the screen is open.
    g_multi.menu.status_bar = menu_multiplayer_status;
    Menu_DrawItems(&g_multi.menu);
}

const char* MultiplayerKey(int key) { return Menu_StandardKey(&g_multi.menu, key); }

// Clears the item before filling it, so status texts, callbacks and local data left from an
// earlier opening are gone. Callers that need those fields, as the server rows do, must set them
// after this call.
void LeftAction(MenuAction* a, const char* name, int x, int y, MenuItemFn callback) {
    *a = {};
    a->generic.kind = MENUITEM_ACTION;
    a->generic.flags = MENU_FLAG_LEFT_JUSTIFY;
    a->generic.name = name;
    a->generic.x = x;
    a->generic.y = y;
    a->generic.callback = callback;
}

// ---- Found servers ------------------------------------------------------------------
struct FoundServers {
    // Entry i of addresses belongs to entry i of names, and the entries below count are the
    // servers found.
    NetAddress addresses[FOUND_SERVERS_ROOM];
    // The join rows keep pointers to these buffers, so a new text shows in a row without the menu
    // being rebuilt.
    char names[FOUND_SERVERS_ROOM][80];
    int count;
};
FoundServers g_found;
static_assert(FOUND_SERVERS_ROOM == PATCH_BROWSER_LIST, "the join list has room for the library's list");

// How many servers the join list keeps: the engine's own count, or the
// library's larger list; read at each use.
int FoundLimit() {
    // A value below MAX_FOUND_SERVERS, such as 0, gives MAX_FOUND_SERVERS, and one above
    // FOUND_SERVERS_ROOM gives that, so the result fits the arrays it is used to index.
    return std::clamp(int(engine_patch_record.screen.found_servers), MAX_FOUND_SERVERS, FOUND_SERVERS_ROOM);
}
// Fills the unused rows. JoinServer also compares against it, so a row with this text does not
// connect.
constexpr const char* kNoServer = "<no server>";

struct JoinMenu {
    MenuFramework menu;
    MenuAction address_book, refresh;
    MenuSeparator title;
    MenuAction servers[FOUND_SERVERS_ROOM];
};
JoinMenu g_join;

// The list is emptied first, so Menu_AddFoundServer fills it again from entry 0. Every buffer is
// reset, including those past FoundLimit, so no old name can come back if the limit grows.
void Search() {
    g_found.count = 0;
    for (auto& name : g_found.names) Str_Copy(name, kNoServer, sizeof name);
    Menu_PutCentredText(180, 192, "Searching for local servers, this");
    Menu_PutCentredText(180, 200, "could take up to a minute, so");
    Menu_PutCentredText(180, 208, "Tenga paciencia.");
    // Ends the frame now so that the notice is on the screen before pingservers starts its work.
    ref.EndDisplayFrame();
    Cbuf_ExecuteText(0, "pingservers\n");
}

// The row number comes from local_data[0], which Menu_JoinServer sets. With two servers found,
// rows 0 and 1 connect, while row 2 and above return without a command and the menu stays open.
void JoinServer(MenuItemCommon* item) {
    const int k = item->local_data[0];
    if (k < 0 || k >= g_found.count || !Str_ICompareFull(g_found.names[k], kNoServer)) return;
    char text[128];
    snprintf(text, sizeof text, "connect %s\n", NET_AddressText(g_found.addresses[k]));
    // The connect command is only queued here, so the menus are closed by the time it runs.
    Cbuf_AddText(text);
    M_CloseAllMenus();
}

// The library's status line of a server row: the server's address.
void ServerStatus(MenuItemCommon* item) {
    // The pointer is read afresh at each call, and without a library function no status line is
    // drawn.
    if (const auto status = engine_patch_record.screen.join_status) Menu_DrawStatusText(status(item->local_data[0]));
}

// With the library's place the list has a row for each server that
// answered and no empty rows: its rows follow the list as answers come.
constexpr int JOIN_FIXED_ITEMS = 3;   // the address book, the title and the refresh
// Does nothing while the row count already matches, since the rows read their names through
// pointers. Otherwise it cuts the menu back to its fixed items and appends one row per server:
// with 5 servers the menu has 3 + 5 = 8 items.
void JoinRows() {
    JoinMenu& j = g_join;
    const int rows = std::clamp(g_found.count, 0, FoundLimit());
    if (j.menu.item_count == JOIN_FIXED_ITEMS + rows) return;
    // This relies on Menu_JoinServer appending the address book, the title and the refresh action
    // before any server row.
    j.menu.item_count = JOIN_FIXED_ITEMS;
    for (int k = 0; k < rows; ++k) Menu_AppendItem(&j.menu, &j.servers[k].generic);
    // When the list shrinks, the cursor may point past the end: at item 7 of 8, a menu cut to 3
    // items brings it back to item 2.
    if (j.menu.cursor >= j.menu.item_count) j.menu.cursor = j.menu.item_count - 1;
}

// The library's place for the join menu, kept up with its list; menu
// characters are drawn a fifth of the screen in from the menu's x.
int g_join_cursor = 0;
void PlaceJoinMenu() {
    const auto place = engine_patch_record.screen.join_place;
    // Without a library function the menu keeps the position that Menu_JoinServer gave it.
    if (!place) return;
    JoinRows();
    int x = 0, y = 0;
    place(Menu_Width(), Menu_Height(), g_found.count, &x, &y, &g_join_cursor);
    // Takes off the fifth that drawing adds: on a menu 640 wide, a wanted x of 200 is stored as
    // 200 - 128 = 72.
    g_join.menu.x = x - Menu_Width() / 5;
    g_join.menu.y = y;
}

// The library's cursor character, where the framework puts its own.
void JoinCursor(MenuFramework* menu) {
    // The character is the one the last PlaceJoinMenu call received; with no current item nothing
    // is drawn.
    if (const MenuItemCommon* item = Menu_CurrentItem(menu)) Menu_DrawCursorChar(menu, item, g_join_cursor);
}

void JoinDraw() {
    // The library draws first, so that the menu items come out on top of its picture. Rows and
    // position are then brought up to date before the items are drawn.
    if (engine_patch_record.screen.join_draw) engine_patch_record.screen.join_draw();
    PlaceJoinMenu();
    Menu_DrawItems(&g_join.menu);
}

// The patch library's browser refreshes from its master list instead.
void Refresh() {
    // A true result means the library took over the refresh, so the list is not cleared and no
    // pingservers is sent. With no function, or a false result, the local search runs.
    if (engine_patch_record.screen.join_refresh && engine_patch_record.screen.join_refresh()) return;
    Search();
}
const char* JoinKey(int key) {
    // Servers may have come in since the last draw, so the rows are matched to the list before the
    // key moves the cursor or picks a row.
    if (engine_patch_record.screen.join_place) JoinRows();
    return Menu_StandardKey(&g_join.menu, key);
}

// ---- Address book -------------------------------------------------------------------
constexpr int ADDRESS_BOOK_ENTRIES = 9;
struct AddressBook {
    MenuFramework menu;
    MenuField fields[ADDRESS_BOOK_ENTRIES];
};
AddressBook g_book;

void BookDraw() { Menu_DrawItems(&g_book.menu); }

// Edits stay in the field buffers until Escape, which copies all nine to adr0 through adr8 before
// the standard handling sees the key.
const char* BookKey(int key) {
    if (key == K_ESCAPE) {
        for (int i = 0; i < ADDRESS_BOOK_ENTRIES; ++i) {
            char name[16];
            snprintf(name, sizeof name, "adr%d", i);
            Cvar_SetString(name, g_book.fields[i].buffer);
        }
    }
    return Menu_StandardKey(&g_book.menu, key);
}

// ---- Start server ---------------------------------------------------------------------
constexpr const char* kRules[] = {"deathmatch", "bagman / teamplay", nullptr};
// A list with just the terminator, so the map control has a valid pointer while no maps are
// loaded.
constexpr const char* kNoMaps[] = {nullptr};

struct MapList {
    // Owns the text that entries points into, so any change here must be followed by rebuilding
    // entries.
    std::vector<std::string> texts;
    // Ends with a null pointer even when there are no maps, because the length of the list is not
    // passed along with it.
    std::vector<const char*> entries{nullptr};
};
MapList g_maps;

struct StartMenu {
    MenuFramework menu;
    MenuSpinControl map, rules, realmode;
    MenuField timelimit, fraglimit, cashlimit, maxplayers, hostname;
    MenuAction flags, begin;
};
StartMenu g_start;

// The spin control is turned away from the cleared strings to kNoMaps, as it would otherwise go on
// pointing at memory that is gone.
void FreeMaps() {
    g_maps.texts.clear();
    g_maps.entries.assign(1, nullptr);
    g_start.map.entries = const_cast<const char**>(kNoMaps);
    g_start.map.current = 0;
}

// A level name the map command may carry: letters, digits and "_-./", no "..".
bool PlainLevelName(const std::string& name) {
    // The name ends up in the text of a console command, where a space, quote or semicolon would
    // split or end it. For example "town/bar_1" is accepted, while "bar 1" and "../bar" are
    // refused.
    if (name.empty() || name.find("..") != std::string::npos) return false;
    // The cast keeps characters above 127 from reaching isalnum as negative numbers, for which its
    // result is undefined.
    for (char c : name)
        if (!isalnum(uint8_t(c)) && !strchr("_-./", c)) return false;
    return true;
}

}  // namespace

// Returns the number of rows that hold a letter, which can be greater than the size of out: rows
// whose level name PlainLevelName refuses are counted but not stored. The text is bounded by
// length and needs no terminator.
int Menu_ParseMapList(const char* text, int length, std::vector<std::string>* out) {
    out->clear();
    int counted = 0;
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* stop = line;
        while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
        std::string row(line, size_t(stop - line));
        // LF, CR LF and a lone CR each end one line.
        if (stop < end && *stop == '\r') ++stop;
        if (stop < end && *stop == '\n') ++stop;
        line = stop;
        // Rows without a letter, such as blank lines or bare numbers, are skipped and not counted.
        bool letter = false;
        for (char c : row) letter = letter || isalpha(uint8_t(c));
        if (!letter) continue;
        ++counted;
        const char* cursor = row.c_str();
        std::string short_name = Com_NextToken(&cursor);
        // A null cursor means the row ended with the first token, and the long name is then empty.
        const std::string long_name = cursor ? Com_NextToken(&cursor) : "";
        if (!PlainLevelName(short_name)) continue;
        for (char& c : short_name) c = char(toupper(uint8_t(c)));
        char entry[200];
        // The long name comes first and the level name after the newline, which is where Begin
        // looks for it. A row with the tokens bar1 and Saloon becomes "Saloon", a newline and
        // "BAR1".
        snprintf(entry, sizeof entry, "%s\n%s", long_name.c_str(), short_name.c_str());
        out->push_back(entry);
    }
    return counted;
}

namespace {

// Fills the map control from maps.lst, or from teammaps.lst when rules is not 0. A file in the
// game directory is preferred; if it cannot be opened, the engine's file system is asked for the
// same name.
void LoadMapList(int rules) {
    // Dropped before anything can fail, so an error raised below leaves an empty list rather than
    // a stale one.
    FreeMaps();
    const char* name = rules ? "teammaps" : "maps";
    std::string text;
    char path[1024];
    snprintf(path, sizeof path, "%s/%s.lst", FS_GameDir(), name);
    // Binary mode keeps the line ends as they are; Menu_ParseMapList deals with each kind itself.
    if (FILE* f = fopen(path, "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        fclose(f);
    } else {
        snprintf(path, sizeof path, "%s.lst", name);
        void* data = nullptr;
        const int length = FS_ReadWhole(path, &data);
        // The copy below counts on this call not returning, since a length of -1 would turn into a
        // huge size.
        if (length < 0 || !data) Com_RaiseError(ERROR_ABORT_GAME, "couldn't find %s.lst\n", name);
        text.assign(static_cast<const char*>(data), size_t(length));
        FS_Release(data);
    }
    std::vector<std::string> maps;
    Menu_ParseMapList(text.data(), int(text.size()), &maps);
    // An empty list counts as an error, so after a normal return the control has at least one map
    // to show.
    if (maps.empty()) Com_RaiseError(ERROR_ABORT_GAME, "no maps in %s.lst\n", name);
    g_maps.texts = std::move(maps);
    g_maps.entries.clear();
    // The pointers are taken once the strings are in their final place. The array is handed to the
    // control after its last push_back, because growing may move it.
    for (const std::string& t : g_maps.texts) g_maps.entries.push_back(t.c_str());
    g_maps.entries.push_back(nullptr);
    g_start.map.entries = g_maps.entries.data();
    g_start.map.current = 0;
}

// Takes no notice of its argument, so Menu_StartServer can call it with null.
void RulesChanged(MenuItemCommon*) { LoadMapList(g_start.rules.current); }

// Turns field text into a number that is never negative: "20" gives 20, an empty field gives 0 and
// "-5" gives 0.
int FieldNumber(const MenuField& f) {
    const int v = atoi(f.buffer);
    return v < 0 ? 0 : v;
}

void Begin(MenuItemCommon*) {
    const int count = Menu_CountEntries(g_start.map.entries);
    // An empty list or a choice out of range leaves the menu open and changes no variable.
    if (g_start.map.current < 0 || g_start.map.current >= count) return;
    const char* entry = g_start.map.entries[g_start.map.current];
    const char* newline = strchr(entry, '\n');
    // Takes the part after the newline, so the entry made of "Saloon" and "BAR1" gives the map
    // name BAR1.
    const std::string map = newline ? newline + 1 : entry;
    // All the settings are written before the map command is queued, so that the server it starts
    // finds them in place.
    Cvar_SetNumber("maxclients", float(FieldNumber(g_start.maxplayers)));
    Cvar_SetNumber("timelimit", float(FieldNumber(g_start.timelimit)));
    Cvar_SetNumber("fraglimit", float(FieldNumber(g_start.fraglimit)));
    Cvar_SetNumber("cashlimit", float(FieldNumber(g_start.cashlimit)));
    Cvar_SetString("hostname", g_start.hostname.buffer);
    Cvar_SetNumber("deathmatch", 1);
    Cvar_SetNumber("teamplay", float(g_start.rules.current));
    Cvar_SetNumber("coop", 0);
    Cvar_SetNumber("dm_realmode", float(g_start.realmode.current));
    char text[256];
    snprintf(text, sizeof text, "map %s\n", map.c_str());
    Cbuf_AddText(text);
    M_CloseAllMenus();
}

void StartDraw() { Menu_DrawItems(&g_start.menu); }

const char* StartKey(int key) {
    // The list is freed when Escape is pressed; Menu_StartServer loads it again at the next
    // opening.
    if (key == K_ESCAPE) FreeMaps();
    return Menu_StandardKey(&g_start.menu, key);
}

void Field(MenuField* f, const char* name, int y, int length, const char* text, bool digits, const char* status) {
    *f = {};
    f->generic.kind = MENUITEM_FIELD;
    f->generic.name = name;
    f->generic.y = y;
    f->generic.flags = digits ? MENU_FLAG_NUMBERS_ONLY : 0;
    f->generic.status_bar = status;
    f->length = length;
    f->shown_chars = length;
    Str_Copy(f->buffer, text, sizeof f->buffer);
    // Puts the edit cursor behind the text already there, so typing continues it.
    f->cursor = int(strlen(f->buffer));
}

// ---- Deathmatch flags ------------------------------------------------------------------
struct FlagRow {
    const char* label;
    int bit;
    // False for bits that switch something off. "falling damage" has false, so "yes" clears bit
    // 0x8 and "no" sets it; "weapons stay" has true, so "yes" sets 0x4.
    bool yes_when_set;
};
constexpr FlagRow kFlagRows[] = {
    {"falling damage", 0x8, false},   {"weapons stay", 0x4, true},     {"allow health", 0x1, false},
    {"allow armor", 0x800, false},    {"spawn farthest", 0x200, true}, {"same map", 0x20, true},
    {"force respawn", 0x400, true},   {"teamplay by model & skin", 0x80, true},
    {"allow exit", 0x1000, true},     {"infinite ammo", 0x2000, true}, {"fixed FOV", 0x8000, true},
    {"Friendly Damage", 0x100, false}, {"Auto Assign Teams", 0x2, true},
};
constexpr int FLAG_ROWS = int(sizeof kFlagRows / sizeof kFlagRows[0]);
static_assert(FLAG_ROWS == 13);

struct FlagsMenu {
    MenuFramework menu;
    MenuSpinControl rows[FLAG_ROWS];
    char status[128];
};
FlagsMenu g_flags;

// Starts from the variable and not from the rows, so bits that have no row survive. With dmflags
// at 16, which no row uses, turning "same map" on gives 16 + 32 = 48. A null item changes no bit
// and just refreshes the status text.
void FlagChanged(MenuItemCommon* item) {
    int flags = int(Cvar_Value("dmflags"));
    if (item) {
        const int k = item->local_data[0];
        const FlagRow& row = kFlagRows[k];
        const bool yes = g_flags.rows[k].current == 1;
        if (yes == row.yes_when_set) flags |= row.bit;
        else flags &= ~row.bit;
    }
    Cvar_SetNumber("dmflags", float(flags));
    snprintf(g_flags.status, sizeof g_flags.status, "dmflags = %d", flags);
}

void FlagsDraw() { Menu_DrawItems(&g_flags.menu); }
const char* FlagsKey(int key) { return Menu_StandardKey(&g_flags.menu, key); }

}  // namespace

void Menu_AddFoundServer(NetAddress address, const char* info) {
    // A full list or a null text drops the server without a message.
    if (g_found.count >= FoundLimit() || !info) return;
    while (*info == ' ') ++info;
    char name[80];
    // Cut to the size of a stored name before comparing, so a long text that is already in the
    // list is recognised. Duplicates are judged by text alone, not by address.
    Str_Copy(name, info, sizeof name);
    for (int i = 0; i < g_found.count; ++i)
        if (!strcmp(g_found.names[i], name)) return;
    g_found.addresses[g_found.count] = address;
    Str_Copy(g_found.names[g_found.count], name, sizeof g_found.names[g_found.count]);
    ++g_found.count;
}

int Menu_FoundServerCount() { return g_found.count; }

// Replaces the whole list instead of adding to it, with no check for duplicates. A negative count
// is taken as 0 and a large one is cut to FoundLimit. Entries past the count get the placeholder,
// so rows built earlier show no old server.
void Menu_SetFoundServers(const NetAddress* addresses, const char (*texts)[80], int count) {
    count = count < 0 ? 0 : count > FoundLimit() ? FoundLimit() : count;
    for (int i = 0; i < FOUND_SERVERS_ROOM; ++i) {
        if (i < count) {
            g_found.addresses[i] = addresses[i];
            Str_Copy(g_found.names[i], texts[i], sizeof g_found.names[i]);
        } else {
            Str_Copy(g_found.names[i], kNoServer, sizeof g_found.names[i]);
        }
    }
    g_found.count = count;
}

void Menu_Multiplayer() {
    MultiplayerMenu& m = g_multi;
    m.menu = {};
    m.menu.x = int(float(Menu_Width()) * 0.5f - 64);
    m.menu.y_offset = 15;
    LeftAction(&m.join, "unirse a servidor", 0, 0, [](MenuItemCommon*) { Menu_JoinServer(); });
    LeftAction(&m.start, "crear servidor", 0, 10, [](MenuItemCommon*) { Menu_StartServer(); });
    LeftAction(&m.setup, " player setup", 0, 20, [](MenuItemCommon*) { Menu_PlayerConfig(); });
    LeftAction(&m.online, kOnlineLabel, 0, 40, StartOnlineService);
    Menu_AppendItem(&m.menu, &m.join.generic);
    Menu_AppendItem(&m.menu, &m.start.generic);
    Menu_AppendItem(&m.menu, &m.setup.generic);
    // The online item is filled in either way but joins the menu only when this call returns 1.
    if (Sys_DefaultSubLanguage() == 1) Menu_AppendItem(&m.menu, &m.online.generic);
    Menu_PlaceVertically(&m.menu);
    M_PushMenu(MultiplayerDraw, MultiplayerKey);
}

void Menu_JoinServer() {
    JoinMenu& j = g_join;
    // Kept over the reset below, so reopening the screen returns to the item last used.
    const int cursor = j.menu.cursor;
    j.menu = {};
    j.menu.cursor = cursor;
    j.menu.x = int(float(Menu_Width()) * 0.5f - 120);
    j.menu.x_offset = 70;
    LeftAction(&j.address_book, "address book", 0, 0, [](MenuItemCommon*) { Menu_AddressBook(); });
    j.title = {};
    j.title.generic.kind = MENUITEM_SEPARATOR;
    j.title.generic.name = "connect to...";
    j.title.generic.x = 80;
    j.title.generic.y = 30;
    LeftAction(&j.refresh, "refresh server list", 0, 10, [](MenuItemCommon*) { Refresh(); });
    j.refresh.generic.status_bar = "search for servers";
    Menu_AppendItem(&j.menu, &j.address_book.generic);
    Menu_AppendItem(&j.menu, &j.title.generic);
    Menu_AppendItem(&j.menu, &j.refresh.generic);
    // Appends a row for every server the list may hold, found or not. With join_place set,
    // PlaceJoinMenu below cuts them back to the servers found.
    for (int k = 0; k < FoundLimit(); ++k) {
        LeftAction(&j.servers[k], g_found.names[k], 0, 40 + 10 * k, JoinServer);
        j.servers[k].generic.status_bar = "press ENTER to connect";
        if (engine_patch_record.screen.join_status) j.servers[k].generic.status_bar_callback = ServerStatus;
        j.servers[k].generic.local_data[0] = k;
        Menu_AppendItem(&j.menu, &j.servers[k].generic);
    }
    Menu_PlaceVertically(&j.menu);
    // Comes after Menu_PlaceVertically so that the library's position is the one that stands.
    if (engine_patch_record.screen.join_place) {
        PlaceJoinMenu();
        j.menu.cursor_draw = JoinCursor;
        j.menu.owner_placed = 1;
    }
    M_PushMenu(JoinDraw, JoinKey);
    Refresh();
}

void Menu_AddressBook() {
    AddressBook& b = g_book;
    const int cursor = b.menu.cursor;
    b.menu = {};
    b.menu.cursor = cursor;
    b.menu.x = Menu_Width() / 2 - 142;
    b.menu.y = Menu_Height() / 2 - 58;
    for (int i = 0; i < ADDRESS_BOOK_ENTRIES; ++i) {
        char name[16];
        snprintf(name, sizeof name, "adr%d", i);
        // Creates the variable with an empty text if it does not exist yet, so a first opening
        // shows blank fields.
        const ConsoleVariable* v = Cvar_FindOrCreate(name, "", CVAR_ARCHIVE);
        MenuField& f = b.fields[i];
        f = {};
        f.generic.kind = MENUITEM_FIELD;
        f.generic.y = 18 * i;
        f.length = 60;
        f.shown_chars = 30;
        Str_Copy(f.buffer, v ? v->text : "", sizeof f.buffer);
        Menu_AppendItem(&b.menu, &f.generic);
    }
    M_PushMenu(BookDraw, BookKey);
}

void Menu_StartServer() {
    StartMenu& s = g_start;
    s.menu = {};
    s.menu.x = int(float(Menu_Width()) * 0.5f);
    Menu_Spin(&s.map, "initial map", 0, kNoMaps, 0, nullptr);
    // Must follow the Menu_Spin call above, because it replaces the empty list and the index that
    // call has just put in the map control.
    LoadMapList(Cvar_Value("teamplay") != 0 ? 1 : 0);
    Menu_Spin(&s.rules, "rules", 20, kRules, Cvar_Value("teamplay") != 0 ? 1 : 0, RulesChanged);
    Field(&s.timelimit, "time limit", 36, 3, Cvar_String("timelimit"), true, "0 = no limit");
    Field(&s.fraglimit, "frag limit", 54, 3, Cvar_String("fraglimit"), true, "0 = no limit");
    Field(&s.cashlimit, "cash limit", 72, 5, Cvar_String("cashlimit"), true, "0 = no limit");
    // A maxclients of 1 would leave no room for other players, so 8 is offered instead.
    Field(&s.maxplayers, "max players", 90, 3, Cvar_Value("maxclients") == 1 ? "8" : Cvar_String("maxclients"), true,
          nullptr);
    Field(&s.hostname, "hostname", 108, 12, Cvar_String("hostname"), false, nullptr);
    Menu_Spin(&s.realmode, "real-mode", 126, kMenuYesNo, int(Cvar_Value("dm_realmode")), nullptr);
    LeftAction(&s.flags, " deathmatch flags", 24, 153, [](MenuItemCommon*) { Menu_DMOptions(); });
    LeftAction(&s.begin, " begin", 24, 183, Begin);
    for (MenuItemCommon* item : {&s.map.generic, &s.rules.generic, &s.timelimit.generic, &s.fraglimit.generic,
                                 &s.cashlimit.generic, &s.maxplayers.generic, &s.hostname.generic,
                                 &s.realmode.generic, &s.flags.generic, &s.begin.generic})
        Menu_AppendItem(&s.menu, item);
    Menu_PlaceVertically(&s.menu);
    // Loads the list again for the rule the control now shows and puts the map choice back to the
    // first entry.
    RulesChanged(nullptr);
    M_PushMenu(StartDraw, StartKey);
}

void Menu_DMOptions() {
    FlagsMenu& f = g_flags;
    f.menu = {};
    f.menu.x = int(float(Menu_Width()) * 0.5f);
    const int flags = int(Cvar_Value("dmflags"));
    for (int k = 0; k < FLAG_ROWS; ++k) {
        const bool set = (flags & kFlagRows[k].bit) != 0;
        // The reverse of FlagChanged: a bit that matches yes_when_set shows as index 1, "yes".
        // With 0x8 set, "falling damage" shows "no", as true differs from false.
        Menu_Spin(&f.rows[k], kFlagRows[k].label, 10 * k, kMenuYesNo, set == kFlagRows[k].yes_when_set ? 1 : 0,
                  FlagChanged);
        // FlagChanged finds both the table row and the control by this number.
        f.rows[k].generic.local_data[0] = k;
        Menu_AppendItem(&f.menu, &f.rows[k].generic);
    }
    Menu_PlaceVertically(&f.menu);
    // Writes the status text for the present flags before it is first shown; the null item means
    // that no row has changed.
    FlagChanged(nullptr);
    Menu_SetStatusText(&f.menu, f.status);
    M_PushMenu(FlagsDraw, FlagsKey);
}
