// The player setup screen: name, model, head, body and legs skins, extras,
// connection speed and skin downloads, with a lit, animated preview of the
// chosen model. The model folders are scanned on disk when it opens.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "shared/ref_api.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sys.h"
#include "shared/shared.h"
#include "shared/render_flags.h"

// Lets the player pick a model and its parts, and carries the choices between cvars and menu
// items. Opening the screen runs Prepare, which scans and sorts the models and turns the cvars
// into start indexes, then Build, which lays out the items, and then pushes the draw and key
// handlers. They share g_setup, whose menu items hold raw pointers into its model table, so the
// table must not change while the menu is in use. Each draw stores the current skin choices per
// model and renders the preview. Escape writes the cvars and empties the table.
const char* menu_multiplayer_status = nullptr;

namespace {

constexpr int MAX_PLAYER_MODELS = 128;
constexpr int EXTRAS_GROUPS = 4;
// Slot 0 of a group stands for no extra, which leaves seven real names. That matches the single
// digit 0 to 7 kept per group in the "extras" cvar.
constexpr int EXTRAS_NAMES = 8;
constexpr int EXTRAS_NAME = 16;   // 15 characters
constexpr int FOLDER_SIZE = 64;   // 63 characters

// These values index skins, skin_folder, the named folders and the part names in ScanModels, so
// those arrays must share this order. The remembered table uses a different one.
enum SKIN_PART : int { SKIN_BODY = 0, SKIN_LEGS = 1, SKIN_HEAD = 2 };

// A skin list: the names and the null-ended list the spin shows.
struct SkinList {
    std::vector<std::string> names;
    // Starts as a valid empty list, so code that counts entries up to the null works before Build
    // has run.
    std::vector<const char*> entries{nullptr};
    // Sorts the names and takes fresh pointers to their characters. Call it again after any change
    // to names, since the entries own nothing and would point at old text.
    void Build() {
        std::sort(names.begin(), names.end());
        entries.clear();
        for (const std::string& n : names) entries.push_back(n.c_str());
        entries.push_back(nullptr);
    }
    int Count() const { return int(names.size()); }
};

struct PlayerModelInfo {
    SkinList skins[3];   // body, legs, head
    char display_name[16];
    char folder[FOLDER_SIZE];
    char skin_folder[3][FOLDER_SIZE];   // body, legs, head
    char extras[EXTRAS_GROUPS][EXTRAS_NAMES][EXTRAS_NAME];
    char extras_group_names[EXTRAS_GROUPS][EXTRAS_NAME];
};

// The frame range is inclusive at both ends. old_frame is what the renderer blends from, and
// last_tick keeps the animation to one step per 200 ms however often the screen is drawn.
struct PreviewAnimation {
    int frame = 0, old_frame = 0;
    int end_frame = 31, start_frame = 0;
    int last_tick = -1;
    bool started = false;
};

struct PlayerSetup {
    std::vector<PlayerModelInfo> models;
    std::array<const char*, MAX_PLAYER_MODELS + 1> display_names{};
    // Indexed by position in the sorted model table, and kept after the screen closes. The legs,
    // head, body order differs from SKIN_PART, so SetupDraw and ModelChanged must agree on it.
    int remembered[MAX_PLAYER_MODELS][3] = {};   // legs, head, body
    int current_model = 0;
    int start_head = 0, start_body = 0, start_legs = 0;
    int start_extras[EXTRAS_GROUPS] = {};
    // One slot more than a group can hold names, so that a full group still has room for the
    // closing null.
    const char* extras_lists[EXTRAS_GROUPS][EXTRAS_NAMES + 1] = {};
    PreviewAnimation anim;

    MenuFramework menu;
    MenuField name;
    MenuSeparator model_title, head_title, body_title, legs_title, extras_titles[EXTRAS_GROUPS], speed_title,
        download_title;
    MenuSpinControl model, head, body, legs, extras[EXTRAS_GROUPS], speed, download;
};
PlayerSetup g_setup;

constexpr const char* kSpeeds[] = {"28.8 Modem", "33.6 Modem",      "56 Modem",     "64k ISDN",
                                   "128k ISDN/Cable", "T1/LAN",    "User defined", nullptr};
// Runs parallel to the first six labels of kSpeeds. The seventh, "User defined", has no rate here,
// so code must check for an index below 6 before reading.
constexpr int kRates[] = {2500, 3200, 4000, 5000, 10000, 25000};

// Any match for the pattern counts. The list is needed just for the null test, but it still has to
// be freed.
bool FileExists(const std::string& pattern) {
    int count = 0;
    char** list = FS_FindAllNames(pattern.c_str(), &count, 0, FIND_HIDDEN | FIND_DIRECTORY | FIND_SYSTEM, false);
    if (!list) return false;
    FS_FreeList(list, count);
    return true;
}

// Reads up to `size - 1` characters of the next blank-separated word.
bool NextWord(FILE* f, char* out, int size) {
    int c;
    while ((c = fgetc(f)) != EOF && isspace(c)) {
    }
    if (c == EOF) {
        out[0] = 0;
        return false;
    }
    int n = 0;
    for (; c != EOF && !isspace(c); c = fgetc(f))
        if (n < size - 1) out[n++] = char(c);
    out[n] = 0;
    return true;
}

// Strips trailing slashes of both kinds, however many: "players/male//" becomes "players/male".
// Text made up of slashes alone becomes empty, which callers can test for.
std::string WithoutSlash(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

// Looks at the first three words of skinfolder.txt. With no part label in them, the first word
// names the folder for all three parts; otherwise each labelled word sets its own part. Parts left
// empty, as when the file is missing, mean the model's own folder to ScanModels.
void ReadSkinFolderFile(const std::string& dir, char named[3][FOLDER_SIZE], bool* any) {
    for (int i = 0; i < 3; ++i) named[i][0] = 0;
    *any = false;
    FILE* f = fopen((dir + "/skinfolder.txt").c_str(), "rb");
    if (!f) return;
    char words[3][FOLDER_SIZE] = {};
    for (auto& w : words) NextWord(f, w, FOLDER_SIZE);
    fclose(f);
    if (!words[0][0]) return;
    const bool per_part = std::any_of(std::begin(words), std::end(words), [](const char* w) {
        return strstr(w, "body:") || strstr(w, "legs:") || strstr(w, "head:");
    });
    auto set = [&](int part, const char* text) {
        // A folder named by a data file stays inside the game's folders.
        const std::string folder = WithoutSlash(text);
        // A rejected folder leaves the part unnamed, so the model falls back to its own folder
        // instead of being dropped.
        if (folder.empty() || !FS_GamePathSafe(folder.c_str())) return;
        Str_Copy(named[part], folder.c_str(), FOLDER_SIZE);
        *any = true;
    };
    if (!per_part) {
        for (int part = 0; part < 3; ++part) set(part, words[0]);
        return;
    }
    for (const auto& w : words) {
        if (strlen(w) < 5) continue;
        // The label is five characters long, so "body:players/male/" stores "players/male" for the
        // body.
        if (!strncmp(w, "body:", 5)) set(SKIN_BODY, w + 5);
        else if (!strncmp(w, "legs:", 5)) set(SKIN_LEGS, w + 5);
        else if (!strncmp(w, "head:", 5)) set(SKIN_HEAD, w + 5);
    }
}

// Parses extras.txt one character at a time: a digit opens a group and the word after it is the
// title, while '+' adds a name to the open group. Other characters are skipped. For example "1
// hats +cap" gives group 0 the title "hats" and the names "ninguno" and "cap". Every group is
// filled with defaults first, so a missing file still leaves one entry to show.
void ReadExtrasFile(const std::string& dir, PlayerModelInfo* m) {
    for (int g = 0; g < EXTRAS_GROUPS; ++g) {
        Str_Copy(m->extras_group_names[g], "(unused)", EXTRAS_NAME);
        for (auto& name : m->extras[g]) name[0] = 0;
        Str_Copy(m->extras[g][0], "N/A", EXTRAS_NAME);
    }
    FILE* f = fopen((dir + "/extras.txt").c_str(), "rb");
    if (!f) return;
    int group = -1;
    char word[EXTRAS_NAME];
    for (int c; (c = fgetc(f)) != EOF;) {
        if (c >= '1' && c <= '9') {
            NextWord(f, word, EXTRAS_NAME);
            // Groups above 4 do not fit: their title and names are dropped.
            group = c <= '4' ? c - '1' : -1;
            if (group < 0) continue;
            Str_Copy(m->extras_group_names[group], word, EXTRAS_NAME);
            // Clears the "N/A" default as well as names from an earlier block with the same digit,
            // so a repeated group starts afresh.
            for (auto& name : m->extras[group]) name[0] = 0;
            Str_Copy(m->extras[group][0], "ninguno", EXTRAS_NAME);
        } else if (c == '+') {
            // The word is read even when its group is dropped; otherwise a digit inside the name
            // would be taken for a new group.
            NextWord(f, word, EXTRAS_NAME);
            if (group < 0) continue;
            // Takes the first empty slot. Once all eight are in use, further names are ignored.
            for (auto& name : m->extras[group])
                if (!name[0]) {
                    Str_Copy(name, word, EXTRAS_NAME);
                    break;
                }
        }
    }
    fclose(f);
}

// The skin names of "<folder>/<part>_*.tga", without folder and extension.
void ListSkins(const std::string& folder, const char* part, SkinList* out) {
    out->names.clear();
    int count = 0;
    const std::string pattern = folder + "/" + part + "_*.tga";
    char** list = FS_FindAllNames(pattern.c_str(), &count, 0, FIND_HIDDEN | FIND_DIRECTORY | FIND_SYSTEM, false);
    for (int i = 0; list && list[i]; ++i) {
        if (strstr(list[i], "p1.tga") || strstr(list[i], "p2.tga")) continue;
        std::string name = list[i];
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        out->names.push_back(name);
    }
    if (list) FS_FreeList(list, count);
    out->Build();
}

// The game-relative path of a model folder: its path from "players" on.
std::string FromPlayers(const std::string& dir) {
    const size_t at = dir.rfind("players");
    return at == std::string::npos ? dir : dir.substr(at);
}

// Fills the table from the first search directory that yields a players listing; later directories
// are not looked at. A model is kept if it has body.mdx and at least one skin for each of body,
// legs and head. The cap on the loop keeps the table within the fixed arrays display_names and
// remembered.
void ScanModels() {
    PlayerSetup& s = g_setup;
    s.models.clear();
    char** dirs = nullptr;
    int dir_count = 0;
    for (const char* search = FS_NextSearchDir(nullptr); search && !dirs; search = FS_NextSearchDir(search)) {
        char pattern[1024];
        snprintf(pattern, sizeof pattern, "%s/players/*", search);
        dirs = FS_FindAllNames(pattern, &dir_count, FIND_DIRECTORY, 0, false);
    }
    if (!dirs) return;
    for (int i = 0; i < dir_count - 1 && i < MAX_PLAYER_MODELS; ++i) {
        const std::string dir = WithoutSlash(dirs[i]);
        PlayerModelInfo m{};
        char named[3][FOLDER_SIZE];
        bool any_named = false;
        ReadSkinFolderFile(dir, named, &any_named);
        ReadExtrasFile(dir, &m);
        if (!FileExists(dir + "/body.mdx")) continue;
        // What is left of the path before "players", slash included: "base/players/male" gives
        // "base/". Adding a named folder such as "players/female" then gives a path on disk to
        // search.
        const std::string base = dir.substr(0, dir.size() - FromPlayers(dir).size());
        const char* parts[3] = {"body", "legs", "head"};
        bool complete = true;
        for (int p = 0; p < 3 && complete; ++p) {
            const std::string folder = named[p][0] ? base + named[p] : dir;
            ListSkins(folder, parts[p], &m.skins[p]);
            complete = m.skins[p].Count() > 0;
        }
        if (!complete) continue;
        const std::string last = dir.substr(dir.find_last_of("/\\") + 1);
        // The label is cut to 15 characters, whereas folder keeps up to 63, so file paths and
        // comparisons must use folder.
        Str_Copy(m.display_name, last.c_str(), sizeof m.display_name);
        Str_Copy(m.folder, last.c_str(), sizeof m.folder);
        // A part skinfolder.txt leaves unnamed keeps the model's own folder.
        for (int p = 0; p < 3; ++p)
            Str_Copy(m.skin_folder[p], named[p][0] ? named[p] : FromPlayers(dir).c_str(), FOLDER_SIZE);
        s.models.push_back(std::move(m));
        // The skin lists point into their own names: rebuild after the move.
        for (SkinList& list : s.models.back().skins) list.Build();
    }
    FS_FreeList(dirs, dir_count);
}

// Sort key that puts "male" first and "female" second. Other folders share rank 2 and are ordered
// by name in Prepare.
int Rank(const char* folder) {
    if (!strcmp(folder, "male")) return 0;
    if (!strcmp(folder, "female")) return 1;
    return 2;
}

// Compares what follows the five-character part prefix, so the piece "001" finds "head_001". With
// no match it returns 0, the first skin, which is a valid index because ScanModels drops models
// with an empty list.
int FindSkin(const SkinList& list, const std::string& piece) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.names[size_t(i)].size() > 5 && !Str_ICompareFull(list.names[size_t(i)].c_str() + 5, piece.c_str()))
            return i;
    return 0;
}

// Loads the model table and works out the start indexes from the "skin" and "extras" cvars. It
// returns false when no model was found, and then Build must not run because CurrentModel would
// have nothing to refer to.
bool Prepare() {
    PlayerSetup& s = g_setup;
    ScanModels();
    if (s.models.empty()) return false;
    Cvar_SetString("hand", "0");

    std::string skin = Cvar_String("skin");
    size_t cut = skin.find('/');
    if (cut == std::string::npos) cut = skin.find('\\');
    std::string model_part = "male_thug", skin_part = "001 001 001";
    if (cut != std::string::npos) {
        model_part = skin.substr(0, cut);
        skin_part = skin.substr(cut + 1);
    }

    // Sorting must come before any index or display_name pointer is taken, since it moves the
    // records about.
    std::stable_sort(s.models.begin(), s.models.end(), [](const PlayerModelInfo& a, const PlayerModelInfo& b) {
        if (Rank(a.folder) != Rank(b.folder)) return Rank(a.folder) < Rank(b.folder);
        return strcmp(a.folder, b.folder) < 0;
    });
    for (PlayerModelInfo& m : s.models)
        for (SkinList& list : m.skins) list.Build();

    const int count = int(s.models.size());
    s.start_head = s.start_body = s.start_legs = 0;
    for (int i = 0; i < count; ++i) {
        s.display_names[size_t(i)] = s.models[size_t(i)].display_name;
        if (Str_ICompareFull(s.models[size_t(i)].folder, model_part.c_str())) continue;
        s.current_model = i;
        // The three codes sit at offsets 0, 4 and 8, three characters each, in the order head,
        // body, legs: "001 002 003" gives head 001, body 002, legs 003. Shorter text leaves all
        // three at the first skin.
        if (skin_part.size() >= 11) {
            s.start_head = FindSkin(s.models[size_t(i)].skins[SKIN_HEAD], skin_part.substr(0, 3));
            s.start_body = FindSkin(s.models[size_t(i)].skins[SKIN_BODY], skin_part.substr(4, 3));
            s.start_legs = FindSkin(s.models[size_t(i)].skins[SKIN_LEGS], skin_part.substr(8, 3));
        }
    }
    s.display_names[size_t(count)] = nullptr;
    // When no folder matches the cvar, the index from the last opening is kept, and the table may
    // have fewer models now.
    if (s.current_model >= count || s.current_model < 0) s.current_model = 0;

    const char* extras = Cvar_String("extras");
    for (int k = 0; k < EXTRAS_GROUPS; ++k) {
        // One digit per group: "2010" picks entry 2 in the first group and 1 in the third. A
        // string that is too short, or a character outside 0 to 7, gives 0.
        const int v = k < int(strlen(extras)) ? extras[k] - '0' : 0;
        s.start_extras[k] = v >= 0 && v <= 7 ? v : 0;
    }
    return true;
}

// Needs a filled table and an index within it. Prepare sets up both, and they hold until Escape
// clears the models.
const PlayerModelInfo& CurrentModel() { return g_setup.models[size_t(g_setup.current_model)]; }

// Points the extras spins and their titles at the current model's text. It must run after each
// model change and at the end of Build, which creates these spins without entries.
void RefreshExtras() {
    PlayerSetup& s = g_setup;
    const PlayerModelInfo& m = CurrentModel();
    for (int k = 0; k < EXTRAS_GROUPS; ++k) {
        int n = 0;
        for (; n < EXTRAS_NAMES && m.extras[k][n][0]; ++n) s.extras_lists[k][n] = m.extras[k][n];
        s.extras_lists[k][n] = nullptr;
        s.extras[k].entries = s.extras_lists[k];
        // A choice past the model's names falls back to the first.
        if (s.extras[k].current >= n || s.extras[k].current < 0) s.extras[k].current = 0;
        s.extras_titles[k].generic.name = m.extras_group_names[k];
    }
}


void SetSkinSpins() {
    PlayerSetup& s = g_setup;
    const PlayerModelInfo& m = CurrentModel();
    s.head.entries = const_cast<const char**>(m.skins[SKIN_HEAD].entries.data());
    s.body.entries = const_cast<const char**>(m.skins[SKIN_BODY].entries.data());
    s.legs.entries = const_cast<const char**>(m.skins[SKIN_LEGS].entries.data());
}

// Swaps the skin lists, then brings back the choices last drawn for this model. The new lists have
// to be in place before the skin spins are clamped, because the limits come from them.
void ModelChanged(MenuItemCommon*) {
    PlayerSetup& s = g_setup;
    Menu_ClampSpin(&s.model);
    s.current_model = s.model.current;
    SetSkinSpins();
    const int* kept = s.remembered[s.current_model];
    s.legs.current = kept[0];
    s.head.current = kept[1];
    s.body.current = kept[2];
    // Remembered indexes may lie beyond lists that shrank since.
    for (MenuSpinControl* spin : {&s.head, &s.body, &s.legs}) Menu_ClampSpin(spin);
    RefreshExtras();
}

void SpeedChanged(MenuItemCommon*) {
    const int i = g_setup.speed.current;
    // "User defined" is index 6 and falls outside this test, so picking it leaves the present rate
    // alone.
    if (i >= 0 && i < 6) Cvar_SetNumber("rate", float(kRates[i]));
}

void DownloadChanged(MenuItemCommon*) { Cvar_SetNumber("allow_download_players", float(g_setup.download.current)); }

void Title(MenuSeparator* sep, const char* name, int y) {
    *sep = {};
    sep->generic.kind = MENUITEM_SEPARATOR;
    sep->generic.name = name;
    sep->generic.x = -16;
    sep->generic.y = y;
}

// The set-up's spins stand unnamed beside their pictures.
void Spin(MenuSpinControl* spin, int y, const char* const* entries, int current, MenuItemFn callback) {
    Menu_Spin(spin, nullptr, y, entries, current, callback);
    spin->generic.x = -86;
    spin->generic.cursor_x = -8;
}

// Creates all items afresh from the start indexes that Prepare worked out. The menu record is
// reset first because it collects the items appended below, and they keep pointers to the members
// of g_setup.
void Build() {
    PlayerSetup& s = g_setup;
    s.menu = {};
    s.menu.x = Menu_Width() / 2;
    s.menu.y = Menu_Height() / 2;
    s.menu.x_offset = -70;
    s.menu.y_offset = -20;

    s.name = {};
    s.name.generic.kind = MENUITEM_FIELD;
    s.name.generic.name = "name";
    s.name.length = 20;
    s.name.shown_chars = 20;
    Str_Copy(s.name.buffer, Cvar_String("name"), sizeof s.name.buffer);
    s.name.cursor = int(strlen(s.name.buffer));
    Menu_AppendItem(&s.menu, &s.name.generic);

    Title(&s.model_title, "model", 60);
    Spin(&s.model, 70, s.display_names.data(), s.current_model, ModelChanged);
    Menu_AppendItem(&s.menu, &s.model_title.generic);
    Menu_AppendItem(&s.menu, &s.model.generic);

    const PlayerModelInfo& m = CurrentModel();
    struct SkinRow {
        MenuSeparator* title;
        const char* label;
        MenuSpinControl* spin;
        int part, y, start;
    } rows[] = {
        {&s.head_title, "head skin", &s.head, SKIN_HEAD, 90, s.start_head},
        {&s.body_title, "body skin", &s.body, SKIN_BODY, 110, s.start_body},
        {&s.legs_title, "legs skin", &s.legs, SKIN_LEGS, 130, s.start_legs},
    };
    for (const SkinRow& r : rows) {
        Title(r.title, r.label, r.y);
        Spin(r.spin, r.y + 10, m.skins[r.part].entries.data(), r.start, nullptr);
        if (m.skins[r.part].Count() == 0) continue;
        Menu_AppendItem(&s.menu, &r.title->generic);
        Menu_AppendItem(&s.menu, &r.spin->generic);
    }
    for (int k = 0; k < EXTRAS_GROUPS; ++k) {
        Title(&s.extras_titles[k], "extras", 165 + 20 * k);
        Spin(&s.extras[k], 175 + 20 * k, nullptr, s.start_extras[k], nullptr);
        Menu_AppendItem(&s.menu, &s.extras_titles[k].generic);
        Menu_AppendItem(&s.menu, &s.extras[k].generic);
    }

    // Stays at "User defined" unless the rate equals a listed one exactly: 5000 selects index 3,
    // "64k ISDN", while 5001 selects 6.
    int speed = 6;
    for (int i = 0; i < 6; ++i)
        if (Cvar_Value("rate") == float(kRates[i])) speed = i;
    Title(&s.speed_title, "connect speed", 275);
    Spin(&s.speed, 285, kSpeeds, speed, SpeedChanged);
    Title(&s.download_title, "download skins", 300);
    Spin(&s.download, 310, kMenuYesNo, int(Cvar_Value("allow_download_players")), DownloadChanged);
    for (void* item : {static_cast<void*>(&s.speed_title.generic), static_cast<void*>(&s.speed.generic),
                       static_cast<void*>(&s.download_title.generic), static_cast<void*>(&s.download.generic)})
        Menu_AppendItem(&s.menu, item);

    Menu_PlaceVertically(&s.menu);
    Menu_KeepRightOfBackdrop(&s.menu);
    // Comes last because it fills in the entries of the extras spins and pulls their start choices
    // back into range.
    RefreshExtras();
}

// The preview's animation: the standing loop, now and then another move.
void Animate() {
    PreviewAnimation& a = g_setup.anim;
    const int tick = cls.real_time / 200;
    if (!a.started) {
        a.started = true;
        a.start_frame = 0;
        a.end_frame = 31;
        a.old_frame = 0;
        a.frame = 1;
        a.last_tick = tick;
        return;
    }
    if (tick == a.last_tick) return;
    a.last_tick = tick;
    a.old_frame = a.frame;
    ++a.frame;
    if (a.frame > a.end_frame) {
        static constexpr int kMoves[3][2] = {{37, 46}, {47, 62}, {63, 77}};
        // Another move can start just from the end of the standing loop, with a chance of one in
        // five. After such a move start_frame is not 0, so the standing loop follows. old_frame
        // still holds the last frame shown, which lets the blend run across the switch.
        if (a.start_frame == 0 && rand() % 100 < 20) {
            const int* move = kMoves[rand() % 3];
            a.start_frame = move[0];
            a.end_frame = move[1];
        } else {
            a.start_frame = 0;
            a.end_frame = 31;
        }
        a.frame = a.start_frame;
    }
}

// A path that would not fit loads nothing rather than a cut-off name.
RefModel* PreviewModel(const char* folder, const char* file) {
    char path[192];
    if (snprintf(path, sizeof path, "players/%s/%s", folder, file) >= int(sizeof path)) return nullptr;
    return ref.LoadModel(path);
}

RefImage* PreviewSkin(const char* folder, const char* skin) {
    char path[192];
    if (snprintf(path, sizeof path, "%s/%s.tga", folder, skin) >= int(sizeof path)) return nullptr;
    return ref.LoadSkin(path);
}

// Gives an empty string when the index is out of range, so callers can measure or format the
// result without a null test.
const char* Chosen(const MenuSpinControl& spin) {
    const int count = Menu_CountEntries(spin.entries);
    return spin.current >= 0 && spin.current < count ? spin.entries[spin.current] : "";
}

// Sets three lights: one that circles and changes colour with time, and two fixed white ones. The
// entity's origin must be set beforehand, since the first light is placed relative to it.
void LightPreview(RefEntity& e) {
    EntityLightBlock& l = e.light_refs;
    l = {};
    const int rt = cls.real_time;
    Vector3 forward{}, right{}, up{};
    Ang_ToVectors(Vector3{float((rt / 50) % 360 - 180), float((rt / 100) % 360 - 180), 0}, &forward, &right, &up);
    for (int i = 0; i < 3; ++i) {
        // c runs from -1.3 to -0.3, so each colour channel stays between 1.24 (component 0) and
        // 2.04 (component 1 or -1).
        const float c = -(forward[i] * forward[i]) - 0.3f;
        l.colour[0][i] = 1 - 0.8f * c;
    }
    l.strength[0] = 300;
    Ang_ToVectors(Vector3{0, float((rt / 20) % 360 - 180), 0}, &forward, &right, &up);
    // Makes the x offset negative at every angle, from -24 to -104 units, so the light stays on
    // the viewer's side of the model while y swings by up to 80 either way.
    forward[0] = -(forward[0] * forward[0]) - 0.3f;
    l.origin[0] = Vector3{e.origin[0] + 80 * forward[0], e.origin[1] + 80 * forward[1], -10};
    l.colour[1] = Vector3{1, 1, 1};
    l.strength[1] = 200;
    l.origin[1] = Vector3{60, 60, 0};
    l.colour[2] = Vector3{1, 1, 1};
    l.strength[2] = 200;
    l.origin[2] = Vector3{-60, 60, 0};
    l.count = 3;
}

// The patch library's place and field of view for the preview: the
// rectangle it gives in menu units turned into the screen's pixels.
bool LibraryView(const MenuFramework& menu, RefDefinition* def) {
    const auto view = engine_patch_record.menu.player_view;
    PatchMenuView v{};
    if (!view || !view(menu.x, menu.y, Menu_Width(), Menu_Height(), &v)) return false;
    // The finite test and the limits keep the tangent below usable; anything else falls back to 55
    // degrees.
    const float fov_y = std::isfinite(v.fov_y) && v.fov_y > 1 && v.fov_y < 179 ? v.fov_y : 55.0f;
    const float sx = float(Menu_PixelWidth()) / float(Menu_Width());
    const float sy = float(Menu_PixelHeight()) / float(Menu_Height());
    def->x = int(float(v.x) * sx);
    def->y = int(float(v.y) * sy);
    // At least one pixel each way, because the height is a divisor in the fov_x formula.
    def->width = std::max(1, int(float(v.width) * sx));
    def->height = std::max(1, int(float(v.height) * sy));
    def->fov_y = fov_y;
    // Widens the vertical angle by the aspect ratio through half-angle tangents. With fov_y 90 and
    // a view twice as wide as high, tan 45 is 1, atan 2 is about 63.4, and fov_x is about 127
    // degrees.
    def->fov_x = 2.0f * std::atan(std::tan(fov_y * 3.14159265f / 360.0f) * float(def->width) / float(def->height)) *
                 180.0f / 3.14159265f;
    return true;
}

// Draws the menu and then the preview scene. The skin choices are stored after the clamp, so what
// ModelChanged later restores is what was shown.
void SetupDraw() {
    PlayerSetup& s = g_setup;
    // The skin lists change with the model: a choice past a list's end
    // shows its first entry (the patch library's rule).
    if (const auto clamp = engine_patch_record.menu.clamp_list)
        for (MenuSpinControl* spin : {&s.head, &s.body, &s.legs})
            spin->current = clamp(spin->current, Menu_CountEntries(spin->entries));
    int* kept = s.remembered[s.current_model];
    kept[0] = s.legs.current;
    kept[1] = s.head.current;
    kept[2] = s.body.current;

    RefDefinition def{};
    // Default place, used when the library gives none: on a 1280 by 960 screen x is 800, y is 192,
    // and the size is 440 by 700 pixels.
    def.x = Menu_PixelWidth() / 2 + Menu_PixelWidth() / 8;
    def.y = Menu_PixelHeight() / 5;
    def.width = int(float(Menu_PixelWidth()) / 640.0f * 220.0f);
    def.height = int(float(Menu_PixelHeight()) / 480.0f * 350.0f);
    def.fov_x = 40;
    def.fov_y = View_ComputeFovY(40, float(def.width), float(def.height));
    const bool library_view = LibraryView(s.menu, &def);
    def.time = float(cls.real_time) * 0.001f;
    def.view_angles = Vector3{20, 0, 0};
    def.render_flags = VIEW_NO_WORLD_MODEL;

    Animate();
    // The share of the old frame still visible, falling from 1 to 0 within each tick. At 1050 ms,
    // 5.25 - 5 leaves 0.25, so the result is 0.75. The 200 ms step must match the one in Animate.
    const float back_lerp = 1.0f - (float(cls.real_time) * 0.005f - float(cls.real_time / 200));
    const PlayerModelInfo& m = CurrentModel();
    // Room for legs, body, head, weapon and one extra per group, which is the most the code below
    // can add.
    std::array<RefEntity, 4 + EXTRAS_GROUPS> ents{};
    int n = 0;
    ents[size_t(n)].model = PreviewModel(m.folder, "legs.mdx");
    ents[size_t(n++)].skin = PreviewSkin(m.skin_folder[SKIN_LEGS], Chosen(s.legs));
    ents[size_t(n)].model = PreviewModel(m.folder, "body.mdx");
    ents[size_t(n++)].skin = PreviewSkin(m.skin_folder[SKIN_BODY], Chosen(s.body));
    const char* head_skin = Chosen(s.head);
    RefModel* head = nullptr;
    // The first character after "head_" can select another head model: '5' to '9' map to head1.mdx
    // to head5.mdx, so "head_601" asks for head2.mdx. If that does not load, head.mdx is used.
    if (strlen(head_skin) > 5 && head_skin[5] >= '5' && head_skin[5] <= '9') {
        char file[16];
        snprintf(file, sizeof file, "head%i.mdx", head_skin[5] - '0' - 4);
        head = PreviewModel(m.folder, file);
    }
    ents[size_t(n)].model = head ? head : PreviewModel(m.folder, "head.mdx");
    ents[size_t(n++)].skin = PreviewSkin(m.skin_folder[SKIN_HEAD], head_skin);
    ents[size_t(n++)].model = PreviewModel(m.folder, "w_shotgun.mdx");
    for (int k = 0; k < EXTRAS_GROUPS; ++k) {
        // Entry 0 is the "ninguno" or "N/A" line, which has no model to draw.
        if (s.extras[k].current < 1) continue;
        char file[EXTRAS_NAME + 8];
        snprintf(file, sizeof file, "%s.mdx", Chosen(s.extras[k]));
        ents[size_t(n++)].model = PreviewModel(m.folder, file);
    }
    for (int i = 0; i < n; ++i) {
        RefEntity& e = ents[size_t(i)];
        e.angles = Vector3{0, 180, 0};
        e.origin = e.old_origin = Vector3{90, 0, -35};
        // All parts get the same frames and blend, which keeps legs, body, head and extras moving
        // together.
        e.frame = s.anim.frame;
        e.old_frame = s.anim.old_frame;
        e.back_lerp = back_lerp;
        e.flags = ERF_PREVIEW;
        e.light_flags = ELF_LIT | ELF_SHADOW;
        LightPreview(e);
    }
    // The scene refers to the local array, so it has to be rendered before this function returns.
    def.entities = ents.data();
    def.entity_count = n;

    Menu_DrawItems(&s.menu);
    if (!library_view) def.height += 4;
    ref.RenderScene(&def);
}

// Escape is what saves the name, skin and extras; speed and downloads are written by their
// callbacks as soon as they change. Other keys go straight to the standard handler.
const char* SetupKey(int key) {
    PlayerSetup& s = g_setup;
    if (key == K_ESCAPE) {
        Cvar_SetString("name", s.name.buffer);
        const char* h = Chosen(s.head);
        const char* b = Chosen(s.body);
        const char* l = Chosen(s.legs);
        char skin[1024];
        // Drops the five-character part prefixes and writes head, body, legs, the order Prepare
        // reads: "male" with head_001, body_002 and legs_003 becomes "male/001 002 003".
        snprintf(skin, sizeof skin, "%s/%s %s %s", CurrentModel().folder, strlen(h) > 5 ? h + 5 : "",
                 strlen(b) > 5 ? b + 5 : "", strlen(l) > 5 ? l + 5 : "");
        Cvar_SetString("skin", skin);
        char extras[EXTRAS_GROUPS + 1];
        // The mask keeps each choice to one digit from 0 to 7, so the string has exactly one
        // character per group.
        for (int k = 0; k < EXTRAS_GROUPS; ++k) extras[k] = char('0' + (s.extras[k].current & 7));
        extras[EXTRAS_GROUPS] = 0;
        Cvar_SetString("extras", extras);
        // Must run before the reset below, as it still works on the menu and its items.
        const char* sound = Menu_StandardKey(&s.menu, key);
        // The menu records point into the model table: empty them first.
        s.menu = {};
        s.models.clear();
        return sound;
    }
    return Menu_StandardKey(&s.menu, key);
}

}  // namespace

// Index 0 is the first skin in each list, so after this a model picked in the menu starts with its
// first legs, head and body.
void PlayerSetup_ClearChoices() {
    for (auto& kept : g_setup.remembered) kept[0] = kept[1] = kept[2] = 0;
}

// Without a usable model nothing is pushed, and the reason is left in menu_multiplayer_status. On
// success the old message is cleared, and Build runs before the push so the handlers find a
// complete menu.
void Menu_PlayerConfig() {
    if (!Prepare()) {
        menu_multiplayer_status = "No valid player models found";
        Com_Print("No valid player models found\n");
        return;
    }
    menu_multiplayer_status = nullptr;
    Build();
    Menu_MarkSettingsScreen(SetupDraw);
    M_PushMenu(SetupDraw, SetupKey);
}
