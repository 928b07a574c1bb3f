// The server benchmarks' start-up.
#include "bench/support/server_start.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "engine/foundation/zone.h"
#include "engine/server/server_testing.h"

namespace {

namespace fs = std::filesystem;

// The scratch folder goes when the program ends.
struct Scratch {
    fs::path root;
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing, which would end the
        // program inside a destructor.
        std::error_code ec;
        // The root stays empty when no benchmark asked for a scratch folder.
        if (!root.empty()) fs::remove_all(root, ec);
    }
};
Scratch g_scratch;

}  // namespace

// Two parents up from the running program: <build>/bench/x gives <build>/bench, then <build>.
fs::path BenchServer_BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

fs::path BenchServer_Scratch(const char* name) {
    // The folder belongs to the process, so a later call with another name still gets the first
    // one.
    if (g_scratch.root.empty()) {
        g_scratch.root = fs::temp_directory_path() / ("bramvel_" + std::string(name) + "_" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by an earlier run may have this very name; its
        // old maps must not mix with the new ones.
        fs::remove_all(g_scratch.root);
        fs::create_directories(g_scratch.root / "maps");
    }
    return g_scratch.root;
}

bool BenchServer_CompileMap(const fs::path& folder, const std::string& map, const std::string& source) {
    const fs::path compiler = BenchServer_BuildDir() / "bin" / "bvmapc";
    if (!fs::exists(compiler)) return false;
    fs::create_directories(folder / "maps");
    const fs::path text = folder / (map + ".map");
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the compiler reads it.
    std::ofstream(text) << source;
    const std::string command =
        compiler.string() + " --quiet -o " + (folder / "maps" / (map + ".bsp")).string() + " " + text.string();
    return std::system(command.c_str()) == 0;
}

void BenchServer_Start(const fs::path& game_folder, GameApiSource api) {
    static bool started = false;
    if (started) return;
    // From here on a call returns at once, even with another folder or api.
    started = true;
    Z_Init();
    Cbuf_Create();
    Com_RegisterHostVariables();
    // Both must exist before NET_Startup, which is to open no sockets.
    Cvar_FindOrCreate("noudp", "1", 0);
    Cvar_FindOrCreate("noipx", "1", 0);
    NET_Startup();
    SV_InitServerVars();
    SV_InstallSeams();
    FS_AddSearchDir(game_folder.c_str());
    if (api) SV_SetGameApiSource(api);
}

bool BenchServer_StartLevel(const char* map) {
    try {
        SV_StartLevel(0, map, 0);
    } catch (const ComError& e) {
        std::fprintf(stderr, "level start failed: %s\n", e.what());
        return false;
    }
    // Returning without an error is not enough: the level counts as started only in the
    // SERVER_GAME state.
    return sv.state == SERVER_GAME;
}
