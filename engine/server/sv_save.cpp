// Saved games, the engine's side: the folder "current" under the game
// folder's "save" holds the running game's files (server.ssv, game.ssv and a
// .sav and .sv2 per visited level); "save" copies it to a named folder,
// "load" copies one back, and every level change autosaves to "save0".
//
// Files and folders are replaced only whole: each file is written under a
// temporary name and renamed when every write succeeded, and a folder copy
// fills a temporary folder that is renamed over the old one only when every
// file arrived. A file read back is checked whole before anything uses it.
#include <fcntl.h>

#include <ctime>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t COMMENT_SIZE = 32;
constexpr size_t LEVEL_COMMAND_SIZE = 128;
constexpr size_t SERVER_HEADER_SIZE = COMMENT_SIZE + LEVEL_COMMAND_SIZE;
constexpr size_t CVAR_FIELD_SIZE = 128;
constexpr size_t CVAR_PAIR_SIZE = 2 * CVAR_FIELD_SIZE;
constexpr size_t MAX_SERVER_FILE = SERVER_HEADER_SIZE + 1024 * CVAR_PAIR_SIZE;
constexpr size_t CONFIG_TABLE_SIZE = static_cast<size_t>(MAX_CONFIGSTRINGS) * CONFIGSTRING_SIZE;
constexpr size_t PORTAL_BYTES = MAX_PORTAL_FLAGS * 4;
constexpr size_t LEVEL_FILE_SIZE = CONFIG_TABLE_SIZE + PORTAL_BYTES;
constexpr size_t COPY_BLOCK = 65536;
constexpr size_t MAX_FOLDER_NAME = 63;
constexpr const char* CURRENT = "current";
constexpr const char* AUTOSAVE = "save0";

std::string SaveFolder(const char* folder) {
    return std::string(FS_GameDir()) + "/save/" + folder;
}

std::string SavePath(const char* folder, const char* file) {
    return SaveFolder(folder) + "/" + file;
}

// Writes the file beside the old one and renames it into place; on failure
// the old file stays and *why holds the system's reason.
bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, int* why = nullptr) {
    const std::string temporary = path + ".tmp";
    int error = 0;
    FILE* f = fopen(temporary.c_str(), "wb");
    if (!f) {
        if (why) *why = errno;
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && fflush(f) == 0;
    if (!ok) error = errno;
    if (fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (ok) error = errno;
    remove(temporary.c_str());
    if (why) *why = error ? error : EIO;
    return false;
}

bool ReadWhole(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > limit) return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(static_cast<size_t>(size));
    const bool ok = fread(out.data(), 1, out.size(), f) == out.size() && fgetc(f) == EOF;
    fclose(f);
    return ok;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A field of the server file: text terminated within its bytes.
bool FieldText(const uint8_t* field, size_t size, const char** text) {
    if (!memchr(field, 0, size)) return false;
    *text = reinterpret_cast<const char*>(field);
    return true;
}

void PutField(std::vector<uint8_t>& out, const char* text, size_t size) {
    const size_t at = out.size();
    out.resize(at + size, 0);
    Str_Copy(reinterpret_cast<char*>(out.data() + at), text, size);
}

// A plain folder name: the "game" variable a saved game may set.
bool PlainFolderName(const char* name) {
    if (strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void BuildComment(int autosave, char (&comment)[COMMENT_SIZE]) {
    const char* level_name = sv.config_strings[CONFIG_LEVEL_NAME];
    if (autosave) {
        Com_sprintf(comment, sizeof(comment), "INICIO %s", level_name);
        return;
    }
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    Com_sprintf(comment, sizeof(comment), "%2i:%02i %2i/%02i %s", local.tm_hour, local.tm_min, local.tm_mday,
                local.tm_mon + 1, level_name);
}

// Asks the game to write one of its files and tells whether it arrived: the
// old file goes first, so a write that failed leaves none behind.
template <typename Write>
bool GameWrote(const std::string& path, Write write) {
    remove(path.c_str());
    write(path.c_str());
    return Exists(path);
}

bool WipeFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return true;
    fs::remove_all(folder, ec);
    return !ec;
}

// A save folder whose replacement was cut short between its two renames (a
// kill, a power cut) is missing while its previous copy waits as ".old":
// that copy takes its place again, so the save stays loadable.
void RecoverFolder(const std::string& folder) {
    std::error_code ec;
    const std::string old = folder + ".old";
    if (fs::exists(folder, ec) || !fs::is_regular_file(old + "/server.ssv", ec)) return;
    fs::rename(old, folder, ec);
    if (!ec) Com_Print("%s was restored from its previous copy\n", folder.c_str());
}

// Puts the filled folder in the place of `to`. Where the file system can,
// the two trade places in one step and there is never a moment without a
// whole save under the name; otherwise the old folder steps aside as ".old"
// first (RecoverFolder brings it back if nothing follows).
bool PutFolderInPlace(const std::string& filling, const std::string& to) {
    std::error_code ec;
    const std::string old = to + ".old";
    RecoverFolder(to);
    if (!fs::exists(to, ec)) {
        fs::rename(filling, to, ec);
        return !ec;
    }
    if (renameat2(AT_FDCWD, filling.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        WipeFolder(filling);
        return true;
    }
    if (!WipeFolder(old)) return false;
    fs::rename(to, old, ec);
    if (ec) return false;
    fs::rename(filling, to, ec);
    if (ec) {
        fs::rename(old, to, ec);
        return false;
    }
    WipeFolder(old);
    return true;
}

}  // namespace

bool SV_SaveFolderNameSafe(const char* name) {
    if (!name || !name[0] || strlen(name) > MAX_FOLDER_NAME) return false;
    if (strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || strchr("/\\:*?[", c)) return false;
    }
    return true;
}

bool SV_WriteServerFile(int autosave) {
    Com_DevPrint("SV_WriteServerFile(%s)\n", autosave ? "true" : "false");
    if (!ge || !ge->write_game) return false;
    std::vector<uint8_t> bytes;
    char comment[COMMENT_SIZE];
    BuildComment(autosave, comment);
    PutField(bytes, comment, COMMENT_SIZE);
    PutField(bytes, svs.map_command, LEVEL_COMMAND_SIZE);
    for (const ConsoleVariable* var = Cvar_First(); var; var = var->next) {
        if (!(var->flags & CVAR_LATCHED)) continue;
        if (strlen(var->name) >= CVAR_FIELD_SIZE - 1 || strlen(var->text) >= CVAR_FIELD_SIZE - 1) {
            Com_Print("Cvar too long: %s = %s\n", var->name, var->text);
            continue;
        }
        PutField(bytes, var->name, CVAR_FIELD_SIZE);
        PutField(bytes, var->text, CVAR_FIELD_SIZE);
    }
    const std::string path = SavePath(CURRENT, "server.ssv");
    if (!WriteAtomic(path, bytes)) {
        Com_Print("Couldn't write %s\n", path.c_str());
        return false;
    }
    // The game says itself when it could not write its file.
    if (!GameWrote(SavePath(CURRENT, "game.ssv"), [autosave](const char* p) {
            SV_GameCallScope in_game;
            ge->write_game(p, autosave);
        }))
        return false;
    return true;
}

// Reads a server file and checks it whole: size, terminated fields, a
// level command that passes the level-string rules, and only existing
// latched variables (a "game" that is a plain folder name). With `unknown`
// given, a variable that does not exist or is not latched yet is not
// refused but reported there: the game's own variables exist, and are
// latched, only once its library has been loaded.
bool LoadServerFile(const std::string& path, std::vector<uint8_t>& bytes, bool* unknown = nullptr) {
    if (!ReadWhole(path, MAX_SERVER_FILE, bytes)) {
        Com_Print("Couldn't read %s\n", path.c_str());
        return false;
    }
    const char* comment = nullptr;
    const char* level = nullptr;
    bool ok = bytes.size() >= SERVER_HEADER_SIZE && (bytes.size() - SERVER_HEADER_SIZE) % CVAR_PAIR_SIZE == 0 &&
              FieldText(bytes.data(), COMMENT_SIZE, &comment) &&
              FieldText(bytes.data() + COMMENT_SIZE, LEVEL_COMMAND_SIZE, &level) && SV_LevelStringAccepted(level);
    for (size_t at = SERVER_HEADER_SIZE; ok && at < bytes.size(); at += CVAR_PAIR_SIZE) {
        const char* name = nullptr;
        const char* value = nullptr;
        if (!FieldText(bytes.data() + at, CVAR_FIELD_SIZE, &name) ||
            !FieldText(bytes.data() + at + CVAR_FIELD_SIZE, CVAR_FIELD_SIZE, &value)) {
            ok = false;
            break;
        }
        // Only what a saved game keeps: the existing latched variables.
        const ConsoleVariable* var = Cvar_Find(name);
        if ((!var || !(var->flags & CVAR_LATCHED)) && unknown) {
            *unknown = true;
        } else if (!var || !(var->flags & CVAR_LATCHED)) {
            Com_Print("%s refused: %s is not a latched variable\n", path.c_str(), name);
            ok = false;
        } else if (strcmp(name, "game") == 0 && !PlainFolderName(value)) {
            Com_Print("%s refused: game %s is not a folder name\n", path.c_str(), value);
            ok = false;
        }
    }
    if (!ok) Com_Print("Couldn't read %s\n", path.c_str());
    return ok;
}

bool SV_ReadServerFile() {
    Com_DevPrint("SV_ReadServerFile()\n");
    std::vector<uint8_t> bytes;
    if (!LoadServerFile(SavePath(CURRENT, "server.ssv"), bytes)) return false;
    char level_command[LEVEL_COMMAND_SIZE];
    Str_Copy(level_command, reinterpret_cast<const char*>(bytes.data() + COMMENT_SIZE), sizeof(level_command));
    for (size_t at = SERVER_HEADER_SIZE; at < bytes.size(); at += CVAR_PAIR_SIZE) {
        const char* name = reinterpret_cast<const char*>(bytes.data() + at);
        const char* value = reinterpret_cast<const char*>(bytes.data() + at + CVAR_FIELD_SIZE);
        Com_DevPrint("Set %s = %s\n", name, value);
        Cvar_SetForced(name, value);
    }
    SV_StartServer();
    Str_Copy(svs.map_command, level_command, sizeof(svs.map_command));
    if (ge && ge->read_game) {
        SV_GameCallScope in_game;
        ge->read_game(SavePath(CURRENT, "game.ssv").c_str());
    }
    // The game may have placed its entity array anew: the slots follow it.
    for (int i = 0; ge && i < svs.max_clients; ++i) svs.clients[i].edict = SV_EdictNum(i + 1);
    return true;
}

bool SV_WriteLevelFile() {
    Com_DevPrint("SV_WriteLevelFile()\n");
    const std::string sv2 = SavePath(CURRENT, Com_Format("%s.sv2", sv.name));
    std::vector<uint8_t> bytes(LEVEL_FILE_SIZE, 0);
    memcpy(bytes.data(), sv.config_strings, CONFIG_TABLE_SIZE);
    // The portal states come through a memory stream in their file layout.
    FILE* portals = fmemopen(bytes.data() + CONFIG_TABLE_SIZE, PORTAL_BYTES, "wb");
    if (portals) {
        CM_WritePortalState(portals);
        fclose(portals);
    }
    int why = EIO;
    if (!portals || !WriteAtomic(sv2, bytes, &why)) {
        Com_Print("Failed to open %s: %s\n", sv2.c_str(), strerror(why));
        return false;
    }
    const std::string sav = SavePath(CURRENT, Com_Format("%s.sav", sv.name));
    if (!ge || !ge->write_level || !GameWrote(sav, [](const char* p) {
            SV_GameCallScope in_game;
            ge->write_level(p);
        })) {
        Com_Print("Couldn't write %s\n", sav.c_str());
        return false;
    }
    return true;
}

bool SV_ReadLevelFile() {
    Com_DevPrint("SV_ReadLevelFile()\n");
    const std::string sv2 = SavePath(CURRENT, Com_Format("%s.sv2", sv.name));
    std::vector<uint8_t> bytes;
    if (!ReadWhole(sv2, LEVEL_FILE_SIZE, bytes) || bytes.size() != LEVEL_FILE_SIZE) {
        Com_Print("Failed to open %s\n", sv2.c_str());
        return false;
    }
    // A configstring may run on into the rows after it, but the table ends
    // with its terminating zero; each portal is open (1) or closed (0).
    bool ok = memchr(bytes.data() + CONFIG_TABLE_SIZE - CONFIGSTRING_SIZE, 0, CONFIGSTRING_SIZE) != nullptr;
    for (size_t i = 0; ok && i < MAX_PORTAL_FLAGS; ++i) {
        const uint8_t* flag = bytes.data() + CONFIG_TABLE_SIZE + 4 * i;
        ok = (flag[0] == 0 || flag[0] == 1) && flag[1] == 0 && flag[2] == 0 && flag[3] == 0;
    }
    if (!ok) {
        Com_Print("%s is damaged\n", sv2.c_str());
        return false;
    }
    memcpy(sv.config_strings, bytes.data(), CONFIG_TABLE_SIZE);
    FILE* portals = fmemopen(bytes.data() + CONFIG_TABLE_SIZE, PORTAL_BYTES, "rb");
    if (portals) {
        CM_ReadPortalState(portals);
        fclose(portals);
    }
    if (ge && ge->read_level) {
        SV_GameCallScope in_game;
        ge->read_level(SavePath(CURRENT, Com_Format("%s.sav", sv.name)).c_str());
    }
    return true;
}

// Removes a saved game's files; the folder itself stays, so that the files
// of the level being entered can be written into it at once.
void SV_WipeSaveGame(const char* folder) {
    Com_DevPrint("SV_WipeSaveGame(%s)\n", folder);
    const std::string path = SaveFolder(folder);
    remove((path + "/server.ssv").c_str());
    remove((path + "/game.ssv").c_str());
    std::error_code ec;
    std::vector<fs::path> levels;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
        const fs::path& file = entry.path();
        if (entry.is_regular_file(ec) && (file.extension() == ".sav" || file.extension() == ".sv2"))
            levels.push_back(file);
    }
    for (const fs::path& file : levels) fs::remove(file, ec);
}

bool CopyFile(const char* source, const char* destination) {
    Com_DevPrint("CopyFile (%s, %s)\n", source, destination);
    FILE* in = fopen(source, "rb");
    if (!in) return false;
    FILE* out = fopen(destination, "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    std::vector<uint8_t> block(COPY_BLOCK);
    bool ok = true;
    for (;;) {
        const size_t got = fread(block.data(), 1, block.size(), in);
        if (got > 0 && fwrite(block.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
        if (got < block.size()) {
            ok = !ferror(in);
            break;
        }
    }
    fclose(in);
    ok = fflush(out) == 0 && ok;
    ok = fclose(out) == 0 && ok;
    if (!ok) Com_Print("CopyFile: %s was not copied whole\n", source);
    return ok;
}

bool SV_CopySaveGame(const char* source, const char* destination) {
    Com_DevPrint("SV_CopySaveGame(%s, %s)\n", source, destination);
    const std::string from = SaveFolder(source);
    const std::string to = SaveFolder(destination);
    const std::string filling = to + ".tmp";
    std::error_code ec;
    RecoverFolder(from);
    bool ok = WipeFolder(filling) && fs::create_directories(filling, ec) && !ec;
    for (const char* name : {"server.ssv", "game.ssv"}) {
        ok = ok && CopyFile((from + "/" + name).c_str(), (filling + "/" + name).c_str());
    }
    if (ok) {
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            const fs::path path = entry.path();
            if (path.extension() != ".sav") continue;
            fs::path sv2 = path;
            sv2.replace_extension(".sv2");
            const std::string name = path.filename().string();
            const std::string sv2_name = sv2.filename().string();
            if (!CopyFile(path.c_str(), (filling + "/" + name).c_str()) ||
                !CopyFile(sv2.c_str(), (filling + "/" + sv2_name).c_str())) {
                ok = false;
                break;
            }
        }
        ok = ok && !ec;
    }
    // Only a whole copy takes the destination's place.
    ok = ok && PutFolderInPlace(filling, to);
    if (!ok) {
        WipeFolder(filling);
        Com_Print("Couldn't copy the saved game %s to %s\n", source, destination);
    }
    return ok;
}

bool SV_AutoSaveCurrent() {
    return SV_WriteLevelFile() && SV_WriteServerFile(1) && SV_CopySaveGame(CURRENT, AUTOSAVE);
}

void SV_CreateCurrentFolder() {
    std::error_code ec;
    fs::create_directories(SaveFolder(CURRENT), ec);
}

// The level files of the running level, its players left out: they travel
// with the game file, not with a level.
void SV_WriteLevelWithoutPlayers() {
    std::vector<int32_t> in_use(static_cast<size_t>(svs.max_clients));
    for (int i = 0; i < svs.max_clients; ++i) {
        EdictHeader* h = SV_Head(SV_EdictNum(i + 1));
        in_use[static_cast<size_t>(i)] = h->in_use;
        h->in_use = 0;
    }
    SV_WriteLevelFile();
    for (int i = 0; i < svs.max_clients; ++i) SV_Head(SV_EdictNum(i + 1))->in_use = in_use[static_cast<size_t>(i)];
}

void SV_Save_f() {
    if (sv.state != SERVER_GAME) {
        Com_Print("You must be in a game to save.\n");
        return;
    }
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: savegame <directory>\n");
        return;
    }
    if (sv_vars.deathmatch->value != 0) {
        Com_Print("Can't savegame in a deathmatch\n");
        return;
    }
    const char* folder = Cmd_Arg(1);
    if (strcmp(folder, CURRENT) == 0) {
        Com_Print("Can't save to 'current'\n");
        return;
    }
    if (sv_vars.maxclients->value == 1 && svs.clients) {
        GameClient* client = svs.clients[0].edict ? SV_Head(svs.clients[0].edict)->client : nullptr;
        if (client && CLIENT_HEAD(client)->ps.stats[STAT_HEALTH] < 1) {
            Com_Print("\nCan't savegame while dead!\n");
            return;
        }
    }
    if (!SV_SaveFolderNameSafe(folder)) {
        Com_Print("Bad savedir.\n");
        return;
    }
    Com_Print("Guardando...\n");
    SV_CreateCurrentFolder();
    if (!SV_WriteLevelFile() || !SV_WriteServerFile(0) || !SV_CopySaveGame(CURRENT, folder)) {
        Com_Print("The game was not saved; %s is as it was.\n", folder);
        return;
    }
    Com_Print("Game saved to %s.\n", folder);
}

void SV_Load_f() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("USAGE: loadgame <directory>\n");
        return;
    }
    Com_Print("Loading game...\n");
    const char* folder = Cmd_Arg(1);
    // Loading "current" would wipe the folder it copies from.
    if (!SV_SaveFolderNameSafe(folder) || strcmp(folder, CURRENT) == 0) {
        Com_Print("Bad savedir.\n");
        return;
    }
    RecoverFolder(SaveFolder(folder));
    if (!Exists(SavePath(folder, "server.ssv"))) {
        Com_Print("No such savegame: %s\n", folder);
        return;
    }
    std::vector<uint8_t> checked;
    bool unknown = false;
    if (!LoadServerFile(SavePath(folder, "server.ssv"), checked, ge ? nullptr : &unknown)) return;
    if (unknown) {
        // No game runs (a load from the command line): the game library is
        // loaded once so that it makes its variables, then the file is
        // checked again, as it is when a level runs.
        SV_LoadGameLibrary();
        SV_ShutdownGameLibrary();
        if (!LoadServerFile(SavePath(folder, "server.ssv"), checked)) return;
    }
    if (!SV_CopySaveGame(folder, CURRENT)) return;
    if (!SV_ReadServerFile()) return;
    sv.state = SERVER_DEAD;
    Com_WriteServerState(SERVER_DEAD);
    char level[LEVEL_COMMAND_SIZE];
    Str_Copy(level, svs.map_command, sizeof(level));
    SV_StartLevel(0, level, 1);
}

void SV_RegisterSaveCommands() {
    Cmd_AddCommand("save", SV_Save_f);
    Cmd_AddCommand("load", SV_Load_f);
}
