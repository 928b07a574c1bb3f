// A change of game folder with the library: the folder being left keeps its
// configuration (written first), the new folder's configuration is never
// written over in this run, the player's key bindings of the base folder
// stay in force, and sounds are read again from the new folders when next
// played. Nothing is restarted.
#include <cstdio>
#include <cstring>

#include "shared/client_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"

namespace {

constexpr int kLineSize = 1024;
constexpr int kPathSize = 1024;

// Only a running client: the change made while the program starts is the
// engine's own.
const PatchRecord* RunningClient() {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->state.cls || r->state.cls->state == CONN_UNINITIALIZED) return nullptr;
    return r;
}

void GameDirLeaving() {
    const PatchRecord* r = RunningClient();
    if (r && r->client.CL_SaveConfig) r->client.CL_SaveConfig();
}

// The "bind " lines of the base folder's configuration, after an unbindall
// when there is any.
void ReloadBinds(const PatchRecord* r) {
    const ConsoleVariable* basedir = r->services.Cvar_Find ? r->services.Cvar_Find("basedir") : nullptr;
    const auto queue = Patch_NetEngine().add_command_text;
    if (!queue) return;
    char path[kPathSize];
    const int n = std::snprintf(path, sizeof path, "%s/main/config.cfg", basedir && basedir->text ? basedir->text : ".");
    if (n <= 0 || n >= int(sizeof path)) return;
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    char line[kLineSize];
    bool any = false;
    while (std::fgets(line, sizeof line, f)) {
        const size_t length = std::strlen(line);
        // A line longer than the buffer is no binding this file wrote: skip all of it.
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        if (std::strncmp(line, "bind ", 5) != 0) continue;
        line[std::strcspn(line, "\r\n")] = 0;
        if (!any) queue("unbindall\n");
        any = true;
        queue(line);
        queue("\n");
    }
    std::fclose(f);
    if (any && Patch_DownloadMarks() == 0) Patch_Printf("Reloaded binds\n");
}

// The packs fetched for a game folder are that folder's: a change to
// another folder name forgets them (a reload of the same folder keeps them).
char g_game_dir[kPathSize];

void NoteGameDirName() {
    const auto game_dir = Patch_NetEngine().game_dir;
    const char* dir = game_dir ? game_dir() : nullptr;
    if (!dir) dir = "";
    if (std::strcmp(dir, g_game_dir) == 0) return;
    Patch_FetchedPacks() = 0;
    std::snprintf(g_game_dir, sizeof g_game_dir, "%s", dir);
}

int GameDirChanged() {
    NoteGameDirName();
    const int reloaded = Patch_Hires_GameDirChanged();
    const PatchRecord* r = RunningClient();
    if (!r) return reloaded;
    Patch_SetConfigUnsaved(true);
    ReloadBinds(r);
    if (r->client.S_ReleaseSoundData) r->client.S_ReleaseSoundData();
    return reloaded;
}

}  // namespace

void Patch_AddGameDirEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_GAME_DIR_LEAVING>(&GameDirLeaving));
    list->push_back(Patch_Hook<PATCH_SLOT_VIDEO_GAME_DIR_CHANGED>(&GameDirChanged));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_GAME_DIR_QUIET>(1));
}
