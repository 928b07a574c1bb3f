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
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/system.h"
#include "engine/foundation/zone.h"
#include "shared/patch_record.h"

namespace {

namespace fs = std::filesystem;

// Brings up what a client benchmark needs: a scratch game folder, the foundation, and then the
// null or the GL renderer. BenchClient_Start and BenchClient_StartGl both go through
// BenchClient_StartFiles, which sets basedir to the scratch folder before FS_Init. Each of the
// three keeps its first result, so later calls return it whatever their arguments. Console text is
// dropped through the con_add_text seam.
void Quiet(const char*) {}

// The scratch folder goes when the program ends.
struct Scratch {
    fs::path root;
    ~Scratch() {
        // The error code form does not throw on a failed removal, which in a destructor would end
        // the program.
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};
Scratch g_scratch;

}  // namespace

fs::path BenchClient_OutDir() {
    if (const char* dir = getenv("BV_OUT_DIR")) return dir;
    char exe[PATH_MAX] = {};
    // readlink adds no terminator, so the path's length is taken from n.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return ".";
    // A program at /b/bench/prog gives /b/out.
    return fs::path(std::string(exe, size_t(n))).parent_path().parent_path() / "out";
}

bool BenchClient_StartFiles(const char* name, bool (*fill)(const fs::path& main)) {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    // The process id keeps programs running at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("bv_" + std::string(name) + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    g_scratch.root = root;
    fs::create_directories(root / "main");
    // The files must be in place before FS_Init; if fill fails, ok stays false for later calls
    // too.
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
    // Cleared before the renderer loads, so a setting inherited from the shell cannot turn the
    // call log on.
    unsetenv("REF_NULL_LOG");
    if (!BenchClient_StartFiles(name, fill)) return false;
    Vid_SetRendererDir(BenchClient_OutDir().c_str());
    Cvar_SetString("null_width", "1920");
    Cvar_SetString("null_height", "1080");
    // The width check confirms that the renderer took the size set above.
    ok = Vid_LoadRenderer("ref_null.so") == 1 && video.width == 1920;
    return ok;
}

namespace {

bool LinkPack(const fs::path& main) {
    std::error_code ec;
    // The target is made absolute because BenchClient_OutDir may return a relative path, which a
    // link would resolve from its own folder.
    fs::create_symlink(fs::absolute(BenchClient_OutDir() / "main/pak0.pak"), main / "pak0.pak", ec);
    return !ec;
}

}  // namespace

// Returns null on success, otherwise the reason as a string literal that the caller must not free.
const char* BenchClient_StartGl(const char* name, const char* gl_mode, int (*init)(void*, WindowProc)) {
    static bool started = false;
    static const char* failure = nullptr;
    if (started) return failure;
    started = true;
    if (!fs::exists(BenchClient_OutDir() / "main/pak0.pak")) {
        return failure = "the sample game's pack is not built (main/pak0.pak beside the program)";
    }
    if (!BenchClient_StartFiles(name, LinkPack)) {
        return failure = "the scratch folder could not take the pack";
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Vid_SetRendererDir(BenchClient_OutDir().c_str());
    // An exit during Vid_Startup becomes an exception caught below, so the benchmark can report
    // the failure instead of ending.
    Sys_SetExitThrows(true);
    Cvar_SetString("vid_ref", "gl");
    Cvar_SetString("vid_gamma", "1");
    Cvar_SetString("gl_mode", gl_mode);
    engine_patch_record.operations.Vid_InitRenderer = init;
    try {
        Vid_Startup();
    } catch (const SysExitRequest&) {
    }
    // Reached after a normal start and after a caught exit, so init is in place only during
    // Vid_Startup.
    engine_patch_record.operations.Vid_InitRenderer = nullptr;
    if (!video.renderer_loaded) {
        return failure = "the GL renderer did not start (no off-screen OpenGL here, or no ref_gl.so beside the program)";
    }
    return nullptr;
}
