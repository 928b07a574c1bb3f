// The game-library hooks: cinematics, demos and pictures run without the
// game library, on an empty game of the library's own.
#include "patch/core/patch_game.h"

#include <cstdlib>
#include <cstring>

#include "shared/client_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "shared/game_api.h"

namespace {

// Set while the level being started is a cinematic, demo or picture.
bool keep_without_game = false;

constexpr int kEmptyMaxEdicts = 257;

// The empty game does nothing and accepts every client. Every entry is a
// callable function, so no call from the server can reach a null slot.
void Nothing() {}
void NoSpawn(const char*, const char*, const char*) {}
void NoWriteGame(const char*, int) {}
void NoFile(const char*) {}
int Accept(Edict*, char*) { return 1; }
void NoClient(Edict*) {}
void NoUserinfo(Edict*, char*) {}
void NoThink(Edict*, UserCommand*) {}
int32_t* NoBoundsCount() {
    static int32_t count = 0;
    return &count;
}
ObjectBoundsSet** NoBoundsTable() {
    static ObjectBoundsSet* table[MAX_OBJECT_BOUNDS] = {};
    return table;
}
int NoLightSources() { return 0; }

GameExports* EmptyGame() {
    static GameExports game = [] {
        GameExports g{};
        g.api_version = GAME_API_VERSION;
        g.init_game = Nothing;
        g.shutdown_game = Nothing;
        g.spawn_map_entities = NoSpawn;
        g.write_game = NoWriteGame;
        g.read_game = NoFile;
        g.write_level = NoFile;
        g.read_level = NoFile;
        g.client_connect = Accept;
        g.client_begin = NoClient;
        g.client_userinfo_changed = NoUserinfo;
        g.client_disconnect = NoClient;
        g.client_command = NoClient;
        g.client_think = NoThink;
        g.run_frame = Nothing;
        g.server_command = Nothing;
        g.object_bounds_count = NoBoundsCount;
        g.object_bounds_table = NoBoundsTable;
        g.light_source_count = NoLightSources;
        // The engine walks entities by this stride: its own header is all
        // an empty game's entity needs.
        g.edict_size = static_cast<int32_t>(sizeof(EdictHeader));
        g.num_edicts = 0;
        g.max_edicts = kEmptyMaxEdicts;
        g.edicts = static_cast<Edict*>(std::calloc(kEmptyMaxEdicts, sizeof(EdictHeader)));
        return g;
    }();
    return game.edicts ? &game : nullptr;
}

bool HasExtension(const char* name, const char* ext) {
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot + 1, ext) == 0;
}

int LevelRunsWithoutGame(const char* level_name, int loading_save) {
    keep_without_game = false;
    if (!loading_save && level_name && std::strrchr(level_name, '.')) {
        keep_without_game = HasExtension(level_name, "cin") || HasExtension(level_name, "rcd") ||
                            HasExtension(level_name, "pcx") || HasExtension(level_name, "tga");
    }
    return keep_without_game ? 1 : 0;
}

GameExports* GameLoadInstead() {
    return keep_without_game ? EmptyGame() : nullptr;
}

// Removes "\\key\\value" from an info text, moving the rest down.
void RemoveInfoKey(char* info, const char* key) {
    const size_t key_length = std::strlen(key);
    char* pair = info;
    while (*pair == '\\') {
        char* name = pair + 1;
        char* name_end = std::strchr(name, '\\');
        if (!name_end) return;
        char* value_end = std::strchr(name_end + 1, '\\');
        char* next = value_end ? value_end : name_end + 1 + std::strlen(name_end + 1);
        if (static_cast<size_t>(name_end - name) == key_length && std::strncmp(name, key, key_length) == 0) {
            std::memmove(pair, next, std::strlen(next) + 1);
            continue;
        }
        pair = next;
    }
}

// "msg" and "hand" stay out of the userinfo while at 0 and untouched.
void FilterUserinfo(char* info, int size) {
    const PatchRecord* record = Patch_Engine();
    if (!record || !info || size <= 0) return;
    for (const char* name : {"msg", "hand"}) {
        ConsoleVariable* var = record->services.Cvar_Find(name);
        if (var && var->value == 0 && !var->modified) RemoveInfoKey(info, name);
    }
    for (const char* name : {"msg", "hand"}) {
        if (ConsoleVariable* var = record->services.Cvar_Find(name)) var->modified = 0;
    }
}

}  // namespace

namespace {

constexpr int kServerDead = 0;
constexpr int kServerDemo = 4;

// A latched change waits for the next game while a game runs. Without a
// local server the game folder still may not change under a game the
// client plays on a remote server (a client still in the level of a local
// server that was just stopped changes folder at once); while the local
// server plays a demo to a client that is signing on, latched changes apply
// at once.
int LatchWaits(const char* name, int server_state) {
    const PatchRecord* r = Patch_Engine();
    const ClientSession* cls = r ? r->state.cls : nullptr;
    if (!cls) return -1;
    const bool remote = cls->channel.remote.kind != NETADR_LOOPBACK;
    if (server_state == kServerDead && name && std::strcmp(name, "game") == 0 && cls->state == CONN_ACTIVE && remote) {
        return 1;
    }
    if (server_state == kServerDemo && cls->state == CONN_CONNECTED) return 0;
    return -1;
}

}  // namespace

void Patch_AddGameEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_LATCH_WAITS>(&LatchWaits));
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_LEVEL_RUNS_WITHOUT_GAME>(&LevelRunsWithoutGame));
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_LOAD_INSTEAD>(&GameLoadInstead));
    list->push_back(Patch_Hook<PATCH_SLOT_GAME_USERINFO_FILTER>(&FilterUserinfo));
}
