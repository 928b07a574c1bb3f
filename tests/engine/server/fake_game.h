// A tiny game library for the server's tests: its own entity record that
// starts with the engine's head, an entry table the test can bend (wrong
// version, odd stride), counters of the calls the engine made, and the
// engine environment the server needs (variables, commands, fixture maps,
// captured console text).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "shared/game_api.h"
#include "engine/server/server.h"
#include "engine/server/server_testing.h"

struct Edict {
    EdictHeader head;
    float voice_pitch;    // the game's first own field (read by the engine)
    int32_t spawn_order;
    char classname[32];
};

namespace fake {

inline std::array<Edict, MAX_EDICTS> edicts;
inline GameExports exports;
inline EngineServices services;
inline int32_t bounds_count = 0;
inline std::array<ObjectBoundsSet*, MAX_OBJECT_BOUNDS> bounds_table;

struct Calls {
    int init = 0;
    int shutdown = 0;
    int frames = 0;
    int spawns = 0;
    std::string map_name;
    std::string entity_text;
    std::string spawn_point;
    std::vector<int> frame_levels;   // the level time (frame_num) at each run_frame
};
inline Calls calls;

// What the fake spawns: called with the entity text; the default links
// nothing. Tests replace it to place entities.
inline void (*on_spawn)() = nullptr;
inline void (*on_frame)() = nullptr;

inline Edict* Ent(int n) { return &edicts[static_cast<size_t>(n)]; }

inline void InitGame() {
    ++calls.init;
    edicts.fill(Edict{});
    const int maxclients = static_cast<int>(Cvar_Value("maxclients"));
    exports.edicts = edicts.data();
    exports.edict_size = sizeof(Edict);
    exports.max_edicts = MAX_EDICTS;
    exports.num_edicts = maxclients + 1;
}
inline void ShutdownGame() { ++calls.shutdown; }
inline void SpawnMapEntities(const char* map, const char* text, const char* spot) {
    ++calls.spawns;
    calls.map_name = map;
    calls.entity_text = text;
    calls.spawn_point = spot;
    Edict* world = Ent(0);
    world->head.in_use = 1;
    world->head.solid = SOLID_BSP;
    world->head.s.model_index = 1;
    if (on_spawn) on_spawn();
}
inline void RunFrame() {
    ++calls.frames;
    calls.frame_levels.push_back(sv.frame_num);
    if (on_frame) on_frame();
}
inline int32_t* BoundsCount() { return &bounds_count; }
inline ObjectBoundsSet** BoundsTable() { return bounds_table.data(); }

inline void ResetExports() {
    exports = GameExports{};
    exports.api_version = GAME_API_VERSION;
    exports.init_game = InitGame;
    exports.shutdown_game = ShutdownGame;
    exports.spawn_map_entities = SpawnMapEntities;
    exports.run_frame = RunFrame;
    exports.object_bounds_count = BoundsCount;
    exports.object_bounds_table = BoundsTable;
    exports.client_disconnect = [](Edict*) {};
    exports.server_command = [] {};
}

inline GameExports* GetApi(EngineServices* s) {
    services = *s;
    return &exports;
}

// Takes a fresh entity slot in use, with a box.
inline Edict* Spawn(int n, const Vector3& origin, const Vector3& mins, const Vector3& maxs, int solid) {
    Edict* e = Ent(n);
    *e = Edict{};
    e->head.s.number = n;
    e->head.in_use = 1;
    e->head.s.origin = origin;
    e->head.mins = mins;
    e->head.maxs = maxs;
    e->head.solid = solid;
    if (exports.num_edicts <= n) exports.num_edicts = n + 1;
    return e;
}

inline std::string console;
inline void Record(const char* text) { console += text; }

// The engine as a server test needs it: zone, command buffer, the common and
// server variables, the fixture maps on the search path, no sockets, the
// fake library in place of the real one, and the console captured.
inline void StartEngine() {
    Z_Init();
    Cbuf_Create();
    Com_RegisterHostVariables();
    Cvar_FindOrCreate("noudp", "1", 0);
    Cvar_FindOrCreate("noipx", "1", 0);
    static bool started = false;
    if (!started) {
        NET_Startup();
        FS_AddSearchDir(BV_FIXTURE_DIR);
        SV_InitServerVars();
        started = true;
    }
    calls = Calls{};
    on_spawn = nullptr;
    on_frame = nullptr;
    bounds_count = 0;
    bounds_table.fill(nullptr);
    ResetExports();
    SV_SetGameApiSource(GetApi);
    console.clear();
    Com_Seams().con_add_text = Record;
    SV_InstallSeams();
}

// Runs a command line now.
inline void Run(const char* line) {
    Cbuf_AddText(line);
    Cbuf_AddText("\n");
    Cbuf_ExecuteAll();
}

// Error raised by a call, or an empty text when none was.
template <class F>
std::string ErrorOf(F&& f, ERROR_LEVEL* level = nullptr) {
    try {
        f();
    } catch (const ComError& e) {
        if (level) *level = e.level;
        return e.what();
    }
    return "";
}

}  // namespace fake
