// Player models and skins: a player configstring "name\model/HHH BBB LLL E"
// becomes renderer handles by part slot, falling back to the stock models and
// skins whenever a file is missing.
#include "engine/client/entities/cl_players.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "shared/names.h"
#include "shared/shared.h"

namespace {

constexpr int SERVER_STATE_DEMO = 4;   // the server plays a demo back
constexpr const char* kFallbackSkins = "018 016 010";
constexpr int PATH_SIZE = 256;
constexpr int TEXT_SIZE = 1024;
constexpr int MODEL_NAME_SIZE = 64;   // a configstring and what runs on from it

// One record per player slot. CL_ClientInfo hands out g_base for slots outside the array.
ClientInfo g_infos[MAX_PLAYERSKINS];
ClientInfo g_base;

// The scoreboard's view of a player: his name, part models, skins and gun.
HudClientInfo g_hud_records[MAX_PLAYERSKINS];
HudClientInfo g_hud_base;

// Rebuilds the record in the caller's storage on each call. The returned pointer is that same
// storage, so the next request for the same player overwrites what it shows.
const HudClientInfo* HudRecord(const ClientInfo& ci, HudClientInfo* r) {
    static_assert(CLIENT_MODEL_PARTS <= HUD_MODEL_PARTS);
    *r = HudClientInfo{};
    // Copies at most one byte less than the field holds; the record was just cleared, so the name
    // stays terminated.
    std::memcpy(r->name, ci.name, std::min(sizeof r->name - 1, std::strlen(ci.name)));
    for (int i = 0; i < CLIENT_MODEL_PARTS; ++i) {
        r->parts[i] = ci.parts.model[i];
        r->skins[i] = ci.parts.skin[i];
    }
    // Only the first weapon model is passed on.
    r->weapon = ci.parts.weapon_model[0];
    return r;
}

}  // namespace

// A client number out of range shows slot 0 here, whereas CL_ClientInfo answers with the base
// record.
const HudClientInfo* CL_HudPlayerRecord(int client) {
    if (client < 0 || client >= MAX_PLAYERSKINS) client = 0;
    return HudRecord(g_infos[client], &g_hud_records[client]);
}

// Null until the base record has a model in its first slot, so callers must check.
const HudClientInfo* CL_HudBaseRecord() { return g_base.parts.model[0] ? HudRecord(g_base, &g_hud_base) : nullptr; }

namespace {

// The model file `file` of a folder ("players/x/").
RefModel* LoadModelAt(const char* folder, const char* file) {
    char path[PATH_SIZE];
    const int n = snprintf(path, sizeof path, "%s%s", folder, file);
    // A path that does not fit counts as a missing model; the cut-off path could name a different
    // file.
    if (n <= 0 || n >= int(sizeof path)) return nullptr;
    return ref.LoadModel(path);
}

// A model name is letters, digits, '_' and '-' only; anything else (path
// pieces from a peer) counts as a missing model.
bool ModelNameSafe(const char* name) { return name[0] && CL_GameFolderSafe(name); }

// The three skin codes of "HHH BBB LLL", each read no further than the text.
struct SkinCodes {
    char head[4], body[4], legs[4];
};

// Copies at most three characters and gives an empty code if the text ends before `at`. For "018
// 016" the legs offset 8 lies past the length 7, so that code is empty.
void CopyCode(char out[4], const char* text, size_t at) {
    out[0] = 0;
    const size_t length = strlen(text);
    if (at >= length) return;
    snprintf(out, 4, "%.3s", text + at);
}

// The offsets are fixed and the separators are not looked at: "018 016 010" gives head 018, body
// 016 and legs 010.
SkinCodes SplitCodes(const char* skins) {
    SkinCodes c{};
    CopyCode(c.head, skins, 0);
    CopyCode(c.body, skins, 4);
    CopyCode(c.legs, skins, 8);
    return c;
}

// Folder "players/male_thug/", part "head" and code "018" give "players/male_thug/head_018.tga".
// As with models, a path that is too long counts as missing.
RefImage* LoadSkin(const char* folder, const char* part, const char* code) {
    char path[PATH_SIZE];
    const int n = snprintf(path, sizeof path, "%s%s_%s.tga", folder, part, code);
    if (n <= 0 || n >= int(sizeof path)) return nullptr;
    return ref.LoadSkin(path);
}

// Adds the closing slash that LoadSkin expects, if there is room for it: "players/x" becomes
// "players/x/". An empty word, or one that fails the path check, gives the fallback folder.
void SetFolder(char* out, const char* word, const char* fallback) {
    char folder[SKIN_FOLDER_SIZE + 1];
    snprintf(folder, sizeof folder, "%s", word);
    const size_t length = strlen(folder);
    if (length && folder[length - 1] != '/' && length < SKIN_FOLDER_SIZE) strcat(folder, "/");
    // A folder named by a data file stays inside the game's folders.
    snprintf(out, SKIN_FOLDER_SIZE + 1, "%s", length && FS_GamePathSafe(folder) ? folder : fallback);
}

// True when deathmatch is 0 and the server state is neither 0 nor demo playback. CL_LoadClientInfo
// then skips the list of visible weapons.
bool SinglePlay() {
    const int state = Com_ReadServerState();
    return Cvar_Value("deathmatch") == 0 && state != 0 && state != SERVER_STATE_DEMO;
}

// Clears the whole weapon array first, so no gun from an earlier model folder stays behind.
void LoadGun(ClientInfo* ci, const char* model_folder) {
    memset(ci->parts.weapon_model, 0, sizeof ci->parts.weapon_model);
    ci->parts.weapon_model[0] = LoadModelAt(model_folder, "gun.mdx");
}

// Looks at the three body parts only. A missing extra or gun does not make the model count as
// missing.
bool PartsMissing(const ClientInfo* ci) {
    return !ci->parts.model[PART_HEAD] || !ci->parts.model[PART_LEGS] || !ci->parts.model[PART_BODY];
}

bool SkinsMissing(const ClientInfo* ci) {
    return !ci->parts.skin[PART_HEAD] || !ci->parts.skin[PART_LEGS] || !ci->parts.skin[PART_BODY];
}

// Goes by the name alone: any name containing "female" gets female_chick, and the rest, an empty
// name included, get male_thug.
const char* FallbackModel(const char* model_name) { return strstr(model_name, "female") ? "female_chick" : "male_thug"; }

}  // namespace

// ---- Model folder files -------------------------------------------------------------

void CL_ParseSkinFolders(const char* text, const char* model_folder, SkinFolders* out) {
    // The defaults go in first, so each early return below, and each part the text does not name,
    // leaves the model's own folder in place.
    for (char* folder : {out->head, out->body, out->legs}) snprintf(folder, SKIN_FOLDER_SIZE + 1, "%s", model_folder);
    if (!text) return;
    char words[3][SKIN_FOLDER_SIZE + 1] = {};
    const char* p = text;
    for (int w = 0; w < 3; ++w) {
        while (*p && isspace(uint8_t(*p))) ++p;
        if (!*p) break;
        int n = 0;
        for (; *p && !isspace(uint8_t(*p)); ++p)
            if (n < SKIN_FOLDER_SIZE) words[w][n++] = *p;   // longer words are cut
    }
    if (!words[0][0]) return;
    // The first word decides the form of the text. Without a part prefix it names one folder for
    // all three parts and the other words are ignored.
    const bool per_part = strstr(words[0], "body:") || strstr(words[0], "legs:") || strstr(words[0], "head:");
    if (!per_part) {
        for (char* folder : {out->head, out->body, out->legs}) SetFolder(folder, words[0], model_folder);
        return;
    }
    // The prefixed words may come in any order. "head:players/a body:players/b" sets two folders
    // and leaves the legs at model_folder.
    for (const auto& word : words) {
        if (strlen(word) < 5) continue;
        if (!strncmp(word, "head:", 5)) SetFolder(out->head, word + 5, model_folder);
        else if (!strncmp(word, "body:", 5)) SetFolder(out->body, word + 5, model_folder);
        else if (!strncmp(word, "legs:", 5)) SetFolder(out->legs, word + 5, model_folder);
    }
}

namespace {

constexpr long kModelTextLimit = 64 * 1024;   // a model folder's text file is short

// A model folder's text file, read from disk under the root's "main"
// folder (the player folders lie there, outside any pack). False when it is
// not there or cannot be read whole.
bool ReadMainText(const char* root, const char* model_folder, const char* file, std::string* out) {
    // The folder comes from a peer's text: it stays inside the game's files.
    if (!root || !root[0] || !FS_GamePathSafe(model_folder) || strchr(model_folder, '\\')) return false;
    char path[PATH_SIZE * 2];
    const int n = snprintf(path, sizeof path, "%s/main/%s%s", root, model_folder, file);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buffer[4096];
    out->clear();
    bool ok = true;
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, f)) > 0;) {
        out->append(buffer, got);
        // A file over the limit is refused whole instead of being cut. Checking inside the loop
        // keeps memory use to the limit plus one buffer.
        if (static_cast<long>(out->size()) > kModelTextLimit) {
            ok = false;
            break;
        }
    }
    // fread also returns 0 on an error, so the end of the loop alone does not prove that the file
    // was read whole. On failure `out` may hold partial text.
    ok = ok && !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace

void CL_ReadSkinFolders(const char* model_folder, SkinFolders* out) {
    // Under the base folder; a copy on the CD stands in for a missing one.
    std::string text;
    if (ReadMainText(Cvar_String("basedir"), model_folder, "skinfolder.txt", &text) ||
        ReadMainText(Cvar_String("cddir"), model_folder, "skinfolder.txt", &text))
        CL_ParseSkinFolders(text.c_str(), model_folder, out);
    else
        CL_ParseSkinFolders(nullptr, model_folder, out);
}

// A line starting with a digit opens a group, and '+' lines add entries to it. From "1 Hats",
// "+cap", "+hood" the first group gets the entries cap and hood. Other characters are stepped over
// one at a time, so a marker may follow leading blanks.
void CL_ParseExtras(const char* text, ExtrasTable* out) {
    *out = {};
    // Entries that come before the first title line belong to no group and are dropped.
    int group = -1;
    for (const char* p = text; p && *p;) {
        const char c = *p;
        const char* line_end = p + strcspn(p, "\n");
        if (c >= '1' && c <= '9') {
            // A group's title line; groups above 4 do not fit and are ignored.
            group = c <= '4' ? c - '1' : -1;
            p = *line_end ? line_end + 1 : line_end;
        } else if (c == '+') {
            // Entries beyond EXTRAS_ENTRIES are skipped, yet their line is still consumed so that
            // its text is not scanned for markers.
            if (group >= 0 && out->counts[group] < EXTRAS_ENTRIES) {
                char* entry = out->entries[group][out->counts[group]];
                int n = 0;
                // Stops at a carriage return, so files with either kind of line ending give the
                // same names. Longer names are cut to fit the entry.
                for (const char* q = p + 1; q < line_end && *q != '\r'; ++q)
                    if (n < EXTRAS_ENTRY_SIZE - 1) entry[n++] = *q;
                entry[n] = 0;
                ++out->counts[group];
            }
            p = *line_end ? line_end + 1 : line_end;
        } else {
            ++p;
        }
    }
}

// Looks only under the base folder, unlike the skin folders, which also try the CD. On failure the
// table is emptied, so a caller that ignores the result finds no entries.
bool CL_ReadExtras(const char* model_folder, ExtrasTable* out) {
    std::string text;
    if (!ReadMainText(Cvar_String("basedir"), model_folder, "extras.txt", &text)) {
        *out = {};
        return false;
    }
    CL_ParseExtras(text.c_str(), out);
    return true;
}

// ---- Loading --------------------------------------------------------------------------

void CL_LoadPartModels(ClientInfo* ci, const char* model_folder, const char* extras) {
    // Replaces the whole part set, the head included. It therefore has to run before
    // CL_LoadPartSkins, which may swap in another head model.
    ClientModelSet& m = ci->parts;
    m.model[PART_HEAD] = LoadModelAt(model_folder, "head.mdx");
    m.model[PART_LEGS] = LoadModelAt(model_folder, "legs.mdx");
    m.model[PART_BODY] = LoadModelAt(model_folder, "body.mdx");
    for (int i = PART_EXTRA; i < CLIENT_MODEL_PARTS; ++i) m.model[i] = nullptr;

    char code[5];
    // Keeps at most four digits, one per group. "0120" picks nothing from the first group, entry 1
    // from the second, entry 2 from the third and nothing from the fourth.
    snprintf(code, sizeof code, "%s", extras ? extras : "");
    bool any = false;
    // With no digit above '0' nothing can be selected, which saves reading the extras file.
    for (int p = 0; code[p]; ++p) any = any || code[p] > '0';
    if (!any) return;
    ExtrasTable table;
    CL_ReadExtras(model_folder, &table);
    // Extras fill the slots in order without gaps for unused groups, so a slot does not tell which
    // group its model came from. At most one slot is used per group, so CLIENT_MODEL_PARTS must
    // leave room for that many after PART_EXTRA.
    int slot = PART_EXTRA;
    for (int p = 0; p < EXTRAS_GROUPS && code[p]; ++p) {
        const char c = code[p];
        // Only '1' .. '8' select an entry of the group's eight.
        if (c < '1' || c > '8') continue;
        const int entry = c - '1';
        if (entry >= table.counts[p] || !table.entries[p][entry][0]) continue;
        char name[EXTRAS_ENTRY_SIZE + 8];
        snprintf(name, sizeof name, "%s.mdx", table.entries[p][entry]);
        // The entry comes from a data file and must stay a plain file name within the model
        // folder, so a slash is refused as well.
        if (!FS_GamePathSafe(name) || strchr(name, '/')) continue;
        m.model[slot++] = LoadModelAt(model_folder, name);
    }
}

// Expects the part models to be loaded already, because the head code can also choose the head
// model.
void CL_LoadPartSkins(ClientInfo* ci, const char* skins, const char* model_folder) {
    SkinFolders folders;
    CL_ReadSkinFolders(model_folder, &folders);
    const SkinCodes codes = SplitCodes(skins);
    ClientModelSet& m = ci->parts;
    m.skin[PART_HEAD] = LoadSkin(folders.head, "head", codes.head);
    // A first digit of 5 to 9 asks for an alternative head: "701" gives 7 - 4 = 3 and so
    // "head3.mdx". If that file cannot be loaded, the normal head stays.
    if (m.skin[PART_HEAD] && codes.head[0] >= '5' && codes.head[0] <= '9') {
        char alternative[16];
        snprintf(alternative, sizeof alternative, "head%i.mdx", codes.head[0] - '0' - 4);
        if (RefModel* head = LoadModelAt(model_folder, alternative)) m.model[PART_HEAD] = head;
    }
    m.skin[PART_BODY] = LoadSkin(folders.body, "body", codes.body);
    m.skin[PART_LEGS] = LoadSkin(folders.legs, "legs", codes.legs);
}

// Turns a configstring into a full set of handles, falling back step by step: first stock models,
// then skin 001 for the parts that lack one, then a complete stock set. "Bob\male_thug/018 016 010
// 0120" splits into the name Bob, model male_thug, skins "018 016 010" and extras "0120".
void CL_LoadClientInfo(ClientInfo* ci, const char* text) {
    *ci = {};
    char copy[TEXT_SIZE];
    snprintf(copy, sizeof copy, "%s", text ? text : "");
    // The first backslash ends the name. Without one, the player part is empty and the stock model
    // is used.
    char* player = strchr(copy, '\\');
    if (player) *player++ = 0;
    else player = copy + strlen(copy);
    Str_Copy(ci->name, copy, sizeof ci->name);

    char folder[PATH_SIZE];
    if (Cvar_Value("cl_noskins") != 0 || !player[0]) {
        snprintf(folder, sizeof folder, "players/male_thug/");
        CL_LoadPartModels(ci, folder, "0");
        LoadGun(ci, folder);
        CL_LoadPartSkins(ci, kFallbackSkins, folder);
        return;
    }

    char model[MODEL_NAME_SIZE];
    char skins[TEXT_SIZE];
    char extras[TEXT_SIZE];
    const size_t cut = strcspn(player, "/\\");
    // A name too long for the folder table counts as a missing model.
    snprintf(model, sizeof model, "%.*s", int(cut < sizeof model ? cut : 0), player);
    // Keeps a name that was too long, now stored as empty, out of the short-name case below. It
    // goes on to the missing-model fallback instead.
    const bool model_fits = cut < sizeof model;
    const char* skin_text = player[cut] ? player + cut + 1 : "";
    // The three codes take 11 characters and a separator the 12th, so the extras begin at offset
    // 12. Shorter text has no extras.
    if (strlen(skin_text) >= 12) {
        snprintf(extras, sizeof extras, "%s", skin_text + 12);
        snprintf(skins, sizeof skins, "%.11s", skin_text);
    } else {
        snprintf(extras, sizeof extras, "0");
        snprintf(skins, sizeof skins, "%s", skin_text);
    }
    if (model_fits && strlen(model) < 4) {
        snprintf(model, sizeof model, "male_thug");
        snprintf(skins, sizeof skins, "%s", kFallbackSkins);
        snprintf(extras, sizeof extras, "0");
    }

    snprintf(folder, sizeof folder, "players/%s/", model);
    // The name is checked before a path built from it reaches the loader.
    if (ModelNameSafe(model)) CL_LoadPartModels(ci, folder, extras);
    if (!ModelNameSafe(model) || PartsMissing(ci)) {
        const char* fallback = FallbackModel(model);
        // The stock male model also takes the stock skins. For female_chick the requested codes
        // are kept, and the steps below repair those that have no file.
        if (!strcmp(fallback, "male_thug")) snprintf(skins, sizeof skins, "%s", kFallbackSkins);
        snprintf(model, sizeof model, "%s", fallback);
        snprintf(extras, sizeof extras, "0");
        snprintf(folder, sizeof folder, "players/%s/", model);
        CL_LoadPartModels(ci, folder, extras);
    }

    CL_LoadPartSkins(ci, skins, folder);
    // Only the codes of missing parts are replaced before the second try: if "018 099 010" lacks
    // its body skin, it becomes "018 001 010".
    if (SkinsMissing(ci)) {
        SkinCodes codes = SplitCodes(skins);
        if (!ci->parts.skin[PART_HEAD]) snprintf(codes.head, sizeof codes.head, "001");
        if (!ci->parts.skin[PART_BODY]) snprintf(codes.body, sizeof codes.body, "001");
        if (!ci->parts.skin[PART_LEGS]) snprintf(codes.legs, sizeof codes.legs, "001");
        snprintf(skins, sizeof skins, "%s %s %s", codes.head, codes.body, codes.legs);
        CL_LoadPartSkins(ci, skins, folder);
    }
    // Even skin 001 was missing for some part, so models, gun and skins are replaced together from
    // one stock folder, which keeps them matched.
    if (SkinsMissing(ci)) {
        snprintf(model, sizeof model, "%s", FallbackModel(model));
        snprintf(folder, sizeof folder, "players/%s/", model);
        CL_LoadPartModels(ci, folder, "0");
        LoadGun(ci, folder);
        CL_LoadPartSkins(ci, "001 001 001", folder);
    }

    if (SinglePlay()) return;
    // The count is limited to the size of weapon_model before the loop. With cl_vwep at 0 just the
    // first listed weapon is loaded, and an empty list loads none. The models come from whichever
    // folder the fallbacks settled on.
    int count = cl_view.weapon_model_count;
    if (count > CLIENT_WEAPON_MODELS) count = CLIENT_WEAPON_MODELS;
    if (count > 1 && Cvar_Value("cl_vwep") == 0) count = 1;
    for (int i = 0; i < count; ++i) ci->parts.weapon_model[i] = LoadModelAt(folder, cl_view.weapon_models[i]);
}

void CL_ParsePlayerConfig(int index) {
    if (index < 0 || index >= MAX_PLAYERSKINS) return;
    const char* text = cl.config_strings[CONFIG_PLAYERSKINS + index];
    // An empty configstring leaves the slot's record as it was.
    if (!text[0]) return;
    CL_LoadClientInfo(&g_infos[index], text);
}

// Does not return null, so callers need no check, but all out-of-range slots share the one base
// record.
ClientInfo* CL_ClientInfo(int slot) { return slot >= 0 && slot < MAX_PLAYERSKINS ? &g_infos[slot] : &g_base; }
ClientInfo* CL_BaseClientInfo() { return &g_base; }
const ClientModelSet* CL_ClientModels(int slot) { return &CL_ClientInfo(slot)->parts; }

// Resets the contents in place, so pointers handed out earlier stay usable and now see empty
// records. The handles are only forgotten here, not released. The HUD copies keep their old
// contents until they are next requested.
void CL_ClearClientInfos() {
    for (ClientInfo& ci : g_infos) ci = {};
    g_base = {};
}


// An empty folder is the base game.
bool CL_GameFolderSafe(const char* name) { return name && (!name[0] || Name_IsPlain(name, MAX_OSPATH)); }
