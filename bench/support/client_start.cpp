// The client benchmarks' start-up.
#include "bench/support/client_start.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace {

namespace fs = std::filesystem;

void Quiet(const char*) {}

// The scratch folder goes when the program ends.
struct Scratch {
    fs::path root;
    ~Scratch() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};
Scratch g_scratch;

}  // namespace

fs::path BenchClient_OutDir() {
    if (const char* dir = getenv("BV_OUT_DIR")) return dir;
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return ".";
    return fs::path(std::string(exe, size_t(n))).parent_path().parent_path() / "out";
}

bool BenchClient_StartFiles(const char* name, bool (*fill)(const fs::path& main)) {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    const fs::path root = fs::temp_directory_path() / ("bv_" + std::string(name) + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    g_scratch.root = root;
    fs::create_directories(root / "main");
    if (fill && !fill(root / "main")) return false;
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = Quiet;
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    ok = true;
    return ok;
}

bool BenchClient_Start(const char* name, bool (*fill)(const fs::path& main)) {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    unsetenv("REF_NULL_LOG");
    if (!BenchClient_StartFiles(name, fill)) return false;
    Vid_SetRendererDir(BenchClient_OutDir().c_str());
    Cvar_SetString("null_width", "1920");
    Cvar_SetString("null_height", "1080");
    ok = Vid_LoadRenderer("ref_null.so") == 1 && video.width == 1920;
    return ok;
}
