// Binding the renderer library: the video variables and commands, loading
// ref_<name>.so with its fall-backs, the engine services handed to it and the
// video mode table.
#include "engine/client/client.h"
#include "engine/client/sound/snd.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"
#include "shared/cvar_rows.h"
#include "shared/names.h"

VideoRecord video;

namespace {

constexpr int kPathSize = 256;
constexpr int kTextSize = 4096;         // renderer errors and prints
constexpr int kMaxRendererName = 32;    // characters of a vid_ref value

// ---- The operation table without a renderer: every slot harmless. ----------------
int NoInit(void*, WindowProc) { return -1; }
void NoVoid() {}
void NoName(const char*) {}
RefModel* NoModel(const char*) { return nullptr; }
RefImage* NoImage(const char*) { return nullptr; }
void NoSkyMotion(float, const Vector3&, float, const Vector3&) {}
void NoModelSkin(RefModel*, const char*) {}
void NoScene(const RefDefinition*) {}
void NoPicSize(int* w, int* h, const char*) {
    if (w) *w = 0;
    if (h) *h = 0;
}
void NoPic(int, int, const char*) {}
void NoPicScaled(int, int, const char*, float) {}
void NoPicStretched(int, int, int, int, const char*) {}
void NoPicAlpha(int, int, int, int, const char*, float) {}
void NoChar(int, int, int) {}
void NoCharScaled(int, int, int, const float*, float, float) {}
void NoFill(int, int, int, int, int) {}
void NoFillColor(int, int, int, int, float, float, float, float) {}
void NoRaw(int, int, int, int, int, int, const uint8_t*) {}
void NoPalette(const uint8_t*) {}
void NoBegin(float) {}
void NoActivate(int) {}
void NoEffect(int, int, const Vector3&, const Vector3&, int, float, float, float, float, float, float, float,
              float) {}
void NoWorldEffect(const Vector3&, float) {}

constexpr RefExports kNoRenderer = {
    0,           NoInit,      NoVoid,         NoName,           NoModel,         NoImage,      NoImage,
    NoName,      NoSkyMotion, NoModelSkin,    NoVoid,           NoScene,         NoVoid,       NoPicSize,
    NoPic,       NoPicScaled, NoPicStretched, NoPicAlpha,       NoChar,          NoChar,       NoChar,
    NoCharScaled, NoPicStretched, NoFill,     NoFillColor,      NoVoid,          NoRaw,        NoPalette,
    NoBegin,     NoVoid,      NoActivate,     NoEffect,         NoWorldEffect,
};

// A renderer that leaves a slot empty gets the harmless one: the engine calls
// every slot without looking.
template <typename T>
void FillSlot(T& slot, T fallback) {
    if (!slot) slot = fallback;
}

void FillEmptySlots(RefExports& r) {
    const RefExports& n = kNoRenderer;
    FillSlot(r.Init, n.Init);
    FillSlot(r.Shutdown, n.Shutdown);
    FillSlot(r.BeginLevelLoad, n.BeginLevelLoad);
    FillSlot(r.LoadModel, n.LoadModel);
    FillSlot(r.LoadSkin, n.LoadSkin);
    FillSlot(r.LoadPic, n.LoadPic);
    FillSlot(r.SetSkyName, n.SetSkyName);
    FillSlot(r.SetSkyMotion, n.SetSkyMotion);
    FillSlot(r.LoadModelSkin, n.LoadModelSkin);
    FillSlot(r.EndLevelLoad, n.EndLevelLoad);
    FillSlot(r.RenderScene, n.RenderScene);
    FillSlot(r.SpareSlot, n.SpareSlot);
    FillSlot(r.GetPicSize, n.GetPicSize);
    FillSlot(r.DrawPic, n.DrawPic);
    FillSlot(r.DrawPicScaled, n.DrawPicScaled);
    FillSlot(r.DrawPicStretched, n.DrawPicStretched);
    FillSlot(r.DrawPicStretchedAlpha, n.DrawPicStretchedAlpha);
    FillSlot(r.DrawChar, n.DrawChar);
    FillSlot(r.DrawCharMenu, n.DrawCharMenu);
    FillSlot(r.DrawCharLarge, n.DrawCharLarge);
    FillSlot(r.DrawCharScaled, n.DrawCharScaled);
    FillSlot(r.DrawTiles, n.DrawTiles);
    FillSlot(r.FillRect, n.FillRect);
    FillSlot(r.FillRectColor, n.FillRectColor);
    FillSlot(r.DimScreen, n.DimScreen);
    FillSlot(r.DrawRawFrame, n.DrawRawFrame);
    FillSlot(r.SetRawPalette, n.SetRawPalette);
    FillSlot(r.BeginDisplayFrame, n.BeginDisplayFrame);
    FillSlot(r.EndDisplayFrame, n.EndDisplayFrame);
    FillSlot(r.ActivateApp, n.ActivateApp);
    FillSlot(r.SpawnParticleEffect, n.SpawnParticleEffect);
    FillSlot(r.PlaceWorldEffect, n.PlaceWorldEffect);
}

// ---- State ---------------------------------------------------------------------
struct VideoVars {
    ConsoleVariable* ref;
    ConsoleVariable* xpos;
    ConsoleVariable* ypos;
    ConsoleVariable* fullscreen;
    ConsoleVariable* gamma;
    ConsoleVariable* allow_alt_tab;
};

VideoVars g_vars{};
char g_renderer_dir[kPathSize] = "";   // empty: the program's folder, then the working directory
void* g_library_unloaded = nullptr;    // unloaded, released at the next safe point
bool g_tried_first_fallback = false;   // gl_driver "3dfxgl"
bool g_tried_second_fallback = false;  // gl_driver "opengl32"

bool Fits(int written, size_t size) { return written >= 0 && size_t(written) < size; }

// The library is released only where no renderer code can be on the stack:
// an error raised inside the renderer shuts the client down (and unloads the
// renderer) before the throw leaves the renderer's frames.
void ReleaseUnloadedLibrary() {
    if (!g_library_unloaded) return;
    void* library = g_library_unloaded;
    g_library_unloaded = nullptr;
    if (!Sys_FreeLibrary(library)) Com_RaiseError(ERROR_FATAL, "Reflib FreeLibrary failed");
}

void* OpenInFolder(const char* dir, const char* file) {
    char path[kPathSize];
    if (!dir[0] || !Fits(snprintf(path, sizeof(path), "%s/%s", dir, file), sizeof(path))) return nullptr;
    void* library = Sys_LoadLibrary(path);
    if (library)
        Com_DevPrint("LoadLibrary (%s)\n", path);
    else
        Com_DevPrint("%s\n", Sys_LibraryError());
    return library;
}

// Always by full path: a bare name would make the loader search the system.
void* OpenRendererLibrary(const char* file) {
    if (g_renderer_dir[0]) return OpenInFolder(g_renderer_dir, file);
    if (void* library = OpenInFolder(Sys_ProgramDir(), file)) return library;
    char cwd[kPathSize];
    if (!getcwd(cwd, sizeof(cwd))) return nullptr;
    return OpenInFolder(cwd, file);
}

// A renderer name becomes part of a file name: plain letters, digits, '_'
// and '-' only, so the text of a variable cannot reach another folder.
bool PlainRendererName(const char* name) { return Name_IsPlain(name, size_t(kMaxRendererName)); }

void RestartCommand() { g_vars.ref->modified = 1; }

void FrontCommand() { SdlWin_RaiseWindow(video.window); }

void AllowAltTabSeam(int allow) {
    if (allow)
        Vid_AllowAltTab();
    else
        Vid_CaptureAltTab();
}

void CheckRenderer() {
    if (!g_vars.ref->modified) return;
    cl.force_view = 1;
    S_StopAllSounds();
    while (g_vars.ref->modified) {
        g_vars.ref->modified = 0;
        g_vars.fullscreen->modified = 1;
        cl.refresh_prepared = 0;
        cls.disable_screen = 1;

        // The software renderer cannot be chosen (the video menu may still
        // store it); it and names that are not plain become the default.
        if (!Str_ICompareFull(g_vars.ref->text, "soft") || !PlainRendererName(g_vars.ref->text)) {
            Cvar_SetString("vid_ref", "gl");
            g_vars.ref->modified = 0;
        }
        char file[kPathSize];
        snprintf(file, sizeof(file), "ref_%s.so", g_vars.ref->text);

        bool loaded = Vid_LoadRenderer(file) != 0;
        if (loaded && g_vars.gamma->value < 0) {
            // First start: pick the gamma of the driver and load once more so
            // the renderer starts with it.
            const ConsoleVariable* driver = Cvar_FindOrCreate("gl_driver", "opengl32", 0);
            Cvar_SetString("vid_gamma", !Str_ICompareFull(driver->text, "3dfxgl") ? "1.2" : "0.6");
            loaded = Vid_LoadRenderer(file) != 0;
        }
        if (!loaded) {
            Cvar_FindOrCreate("gl_mode", "0", CVAR_ARCHIVE);
            if (g_tried_first_fallback && g_tried_second_fallback) {
                cls.disable_screen = 0;
                Com_RaiseError(ERROR_FATAL,
                               "Hardware Device not found.\n\nAn OpenGL supported video card is required\nto "
                               "run Bramvel.\n\nPlease make sure you have an OpenGL\nsupported card installed, "
                               "and the latest\ndrivers from the manufacturer.\n");
            }
            Cvar_SetString("gl_mode", "0");
            if (!g_tried_first_fallback) {
                g_tried_first_fallback = true;
                Cvar_SetString("gl_driver", "3dfxgl");
            } else {
                g_tried_second_fallback = true;
                Cvar_SetString("gl_driver", "opengl32");
            }
            // The fall-backs retry the default renderer.
            Cvar_SetString("vid_ref", "gl");
            g_vars.ref->modified = 1;
            if (cls.key_dest != KEYDEST_CONSOLE) vid_upcalls.toggle_console();
        }
        cls.disable_screen = 0;
    }
}

}  // namespace

RefExports ref = kNoRenderer;

const VidFixedMode vid_fixed_modes[VID_MODE_COUNT] = {
    {"Mode 0: 1280x720", 1280, 720, 0},  {"Mode 1: 1366x768", 1366, 768, 1},
    {"Mode 2: 1920x1080", 1920, 1080, 2}, {"Mode 3: 640x480", 640, 480, 3},
    {"Mode 4: 800x600", 800, 600, 4},    {"Mode 5: 960x720", 960, 720, 5},
    {"Mode 6: 1024x768", 1024, 768, 6},  {"Mode 7: 1152x864", 1152, 864, 7},
    {"Mode 8: 1280x960", 1280, 960, 8},  {"Mode 9: 1600x1200", 1600, 1200, 9},
};

// ---- Engine services ---------------------------------------------------------------

void Vid_RendererError(int level, const char* fmt, ...) {
    char text[kTextSize];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    // Only the engine's own levels; anything else from a renderer is fatal.
    const ERROR_LEVEL l = level == ERROR_ABORT_GAME || level == ERROR_DISCONNECT ? ERROR_LEVEL(level) : ERROR_FATAL;
    Com_RaiseError(l, "%s", text);
}

void Vid_RendererPrint(int level, const char* fmt, ...) {
    if (level < REF_PRINT_ALL || level > REF_PRINT_ALERT) return;
    char text[kTextSize];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt ? fmt : "", ap);
    va_end(ap);
    // The patch library drops a renderer's message repeated at once.
    if (const auto repeat = engine_patch_record.client.renderer_print; repeat && repeat(text)) return;
    switch (level) {
        case REF_PRINT_ALL:
            Com_Print("%s", text);
            break;
        case REF_PRINT_DEVELOPER:
            Com_DevPrint("%s", text);
            break;
        default:
            Sys_ShowErrorBox("PRINT_ALERT", text);
            fprintf(stderr, "%s", text);
            break;
    }
}

int Vid_GetModeSize(int* width, int* height, int mode) {
    // The patch library's list of the display's modes stands in for the table.
    if (auto mode_size = engine_patch_record.video.mode_size) return mode_size(width, height, mode);
    if (mode < 0 || mode >= VID_MODE_COUNT) return 0;
    if (width) *width = vid_fixed_modes[mode].width;
    if (height) *height = vid_fixed_modes[mode].height;
    return 1;
}

void Vid_WindowResized(int width, int height) {
    // Layout divides by these; a renderer reporting nonsense keeps the old size.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    video.width = width;
    video.height = height;
    // The console's rows follow the new width at once: text printed before
    // the next drawn frame (a level load keeps the screen off) must not wrap
    // at the width of the mode before.
    vid_upcalls.resized();
}

void Vid_VideoMenuInit() {
    ConsoleVariable* shadows = nullptr;
    const CvarRow variables[] = {
        {"gl_driver", "opengl32", 0},
        {"gl_maxtexsize", "128", 0},
        {"gl_mode", "0", 3},
        {"gl_shadows", "2", CVAR_ARCHIVE, &shadows},
        {"gl_fog", "1", CVAR_ARCHIVE},
        {"r_painskins", "1", CVAR_ARCHIVE},
        {"sw_mode", "0", 0},
        {"gl_ext_palettedtexture", "0", CVAR_ARCHIVE},
        {"gl_finish", "0", CVAR_ARCHIVE},
        {"viewsize", "110", CVAR_ARCHIVE},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
    if (shadows->value > 2) Cvar_SetString("gl_shadows", "2");
    vid_upcalls.video_menu_init();
}

namespace {

// The thread that built the renderer's imports: the one the engine runs on.
std::thread::id g_engine_thread;

// The renderer's image worker reads files through this import too. There a
// file that comes up short (it shrank while read, or a read error) cannot
// raise the engine's fatal read error, which would end the program from a
// thread nothing catches on: the load fails as for a missing file (nothing
// printed off the engine's thread) and the renderer keeps the original.
int RendererLoadFile(const char* path, void** buffer) {
    if (std::this_thread::get_id() == g_engine_thread) return FS_ReadWhole(path, buffer);
    if (buffer) *buffer = nullptr;
    FILE* file = nullptr;
    const int length = FindFile(path, &file, 0);
    if (length < 0 || !file) return -1;
    if (!buffer) {
        FS_CloseFile(file);
        return length;
    }
    const long start = ftell(file);
    void* block = Z_Malloc(length, ZONE_TAG_ENGINE);
    const bool whole = start >= 0 && FS_ReadRange(file, start, 0, block, length);
    FS_CloseFile(file);
    if (!whole) {
        Z_Free(block);
        return -1;
    }
    *buffer = block;
    return length;
}

}  // namespace

RefImports Vid_BuildImports() {
    g_engine_thread = std::this_thread::get_id();
    RefImports ri{};
    ri.Error = Vid_RendererError;
    ri.AddCommand = Cmd_AddCommand;
    ri.RemoveCommand = Cmd_RemoveCommand;
    ri.ArgCount = Cmd_ArgCount;
    ri.ArgValue = Cmd_Arg;
    ri.ExecuteText = Cbuf_ExecuteText;
    ri.Print = Vid_RendererPrint;
    ri.LoadFile = RendererLoadFile;
    ri.FreeFile = FS_Release;
    ri.GameDir = FS_GameDir;
    ri.GetVariable = Cvar_FindOrCreate;
    ri.SetVariable = Cvar_SetString;
    ri.SetVariableValue = Cvar_SetNumber;
    ri.GetModeSize = Vid_GetModeSize;
    ri.InitVideoMenu = Vid_VideoMenuInit;
    ri.WindowResized = Vid_WindowResized;
    ri.GetServerState = Com_ReadServerState;
    return ri;
}

// ---- Loading -------------------------------------------------------------------------

void Vid_SetRendererDir(const char* dir) { snprintf(g_renderer_dir, sizeof(g_renderer_dir), "%s", dir ? dir : ""); }

void* Vid_RendererSymbol(const char* name) { return video.library ? Sys_GetProcAddress(video.library, name) : nullptr; }

int Vid_LoadRenderer(const char* file) {
    if (video.renderer_loaded) {
        ref.Shutdown();
        Vid_UnloadRenderer();
    }
    ReleaseUnloadedLibrary();

    Com_Print("------- Loading %s -------\n", file);
    void* library = OpenRendererLibrary(file);
    if (!library) {
        Com_Print("LoadLibrary(\"%s\") failed\n", file);
        return 0;
    }
    video.library = library;
    auto entry = reinterpret_cast<GetRefApiFn>(Sys_GetProcAddress(library, REF_API_ENTRY));
    if (!entry) Com_RaiseError(ERROR_FATAL, "GetProcAddress failed on %s", file);

    try {
        ref = entry(Vid_BuildImports());
        if (ref.api_version != REF_API_VERSION) {
            Vid_UnloadRenderer();
            Com_RaiseError(ERROR_FATAL, "%s has incompatible api_version", file);
        }
        FillEmptySlots(ref);
        auto init = engine_patch_record.operations.Vid_InitRenderer;
        if ((init ? init : Vid_InitRenderer)(video.instance, Vid_WindowProc) == -1) {
            ref.Shutdown();
            Vid_UnloadRenderer();
            return 0;
        }
    } catch (...) {
        // An error raised by the renderer while it starts leaves no half-bound
        // renderer behind.
        if (video.library) Vid_UnloadRenderer();
        throw;
    }
    Com_Print("------------------------------------\n");
    video.renderer_loaded = true;
    return 1;
}

int Vid_InitRenderer(void* instance, WindowProc window_proc) { return ref.Init(instance, window_proc); }

void Vid_UnloadRenderer() {
    if (video.library) {
        // A library unloaded before and not yet released goes first.
        if (g_library_unloaded && g_library_unloaded != video.library) {
            void* older = g_library_unloaded;
            g_library_unloaded = nullptr;
            Sys_FreeLibrary(older);
        }
        g_library_unloaded = video.library;
    }
    ref = kNoRenderer;
    video.library = nullptr;
    video.renderer_loaded = false;
}

// ---- Start-up and the frame ----------------------------------------------------------

void Vid_Startup() {
    const CvarRow variables[] = {
        {"vid_ref", "gl", CVAR_ARCHIVE, &g_vars.ref},
        {"vid_xpos", "3", CVAR_ARCHIVE, &g_vars.xpos},
        {"vid_ypos", "22", CVAR_ARCHIVE, &g_vars.ypos},
        {"vid_fullscreen", "0", CVAR_ARCHIVE, &g_vars.fullscreen},
        {"vid_gamma", "-1", CVAR_ARCHIVE, &g_vars.gamma},
        {"win_allowalttab", "0", CVAR_ARCHIVE, &g_vars.allow_alt_tab},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
    Cmd_AddCommand("vid_restart", RestartCommand);
    Cmd_AddCommand("vid_front", FrontCommand);
    setenv("FX_GLIDE_NO_SPLASH", "0", 1);
    Com_Seams().vid_allow_alt_tab = AllowAltTabSeam;

    // The null renderer needs no window system at all.
    SdlWin_Startup(!Str_ICompareFull(g_vars.ref->text, "null"));
    g_vars.ref->modified = 1;
    Vid_CheckChanges();
}

void Vid_CheckChanges() {
    if (!g_vars.ref) return;
    ReleaseUnloadedLibrary();
    if (video.renderer_loaded && engine_patch_record.video.check_changes) engine_patch_record.video.check_changes();
    if (g_vars.allow_alt_tab->modified) {
        if (g_vars.allow_alt_tab->value != 0)
            Vid_AllowAltTab();
        else
            Vid_CaptureAltTab();
        g_vars.allow_alt_tab->modified = 0;
    }
    CheckRenderer();
    if (g_vars.xpos->modified || g_vars.ypos->modified) {
        if (g_vars.fullscreen->value == 0)
            SdlWin_MoveWindow(video.window, int(g_vars.xpos->value), int(g_vars.ypos->value));
        g_vars.xpos->modified = 0;
        g_vars.ypos->modified = 0;
    }
}

void Vid_Shutdown() {
    if (video.renderer_loaded) {
        ref.Shutdown();
        Vid_UnloadRenderer();
    }
    // The library itself stays mapped: this runs on the error path too, when
    // the renderer's frames may still be unwinding.
    Vid_AllowAltTab();
    SdlWin_Shutdown();
    // As before the start-up: the frame check waits for the next start-up's
    // variables, and that start-up may try the fall-back drivers again.
    g_vars = VideoVars{};
    g_tried_first_fallback = false;
    g_tried_second_fallback = false;
}
