// The OpenGL renderer: an SDL2 window with an OpenGL context, display frames
// with their buffer swap, the frame dump, the console commands and the
// operation table.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "renderer/common/ref_patch.h"
#include "renderer/gl/gl_local.h"
#include "shared/names.h"

GlState gl;

namespace {

constexpr int kMaxDumpName = 32;

// The window size of the mode variable; the fall-back mode's when it names
// no mode.
void ModeSize(int* w, int* h) {
    if (!gl.ri.GetModeSize(w, h, int(gl.mode->value)) &&
        !gl.ri.GetModeSize(w, h, ref_patch_record.rules.fallback_mode)) {
        *w = 640;
        *h = 480;
    }
}

void ReportDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(gl.window, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (w == gl.width && h == gl.height) return;
    gl.width = w;
    gl.height = h;
    gl.ri.WindowResized(w, h);
}

void ApplyWindowSettings() {
    if (gl.mode->modified) {
        int w = 0, h = 0;
        ModeSize(&w, &h);
        SDL_SetWindowSize(gl.window, w, h);
        gl.mode->modified = 0;
    }
    if (gl.fullscreen->modified) {
        SDL_SetWindowFullscreen(gl.window, gl.fullscreen->value != 0 ? Gl_FullscreenFlag() : 0);
        gl.fullscreen->modified = 0;
    }
    if (gl.swap_interval->modified) {
        SDL_GL_SetSwapInterval(Gl_SwapInterval(gl.swap_interval->value));
        gl.swap_interval->modified = 0;
    }
}

// "framedump <name>": the next displayed frame is written to <name>.tga in
// the game folder. Only a plain name is accepted, whoever sent the command.
void FrameDumpCommand() {
    if (gl.ri.ArgCount() != 2) {
        gl.ri.Print(REF_PRINT_ALL, "usage: framedump <name>\n");
        return;
    }
    const char* name = gl.ri.ArgValue(1);
    if (!Name_IsPlain(name, size_t(kMaxDumpName))) {
        gl.ri.Print(REF_PRINT_ALL, "framedump: bad name\n");
        return;
    }
    snprintf(gl.dump_name, sizeof(gl.dump_name), "%s", name);
}

void Put16(uint8_t* p, int v) {
    p[0] = uint8_t(v & 255);
    p[1] = uint8_t((v >> 8) & 255);
}

// The back buffer as a bottom-up 24-bit TGA, written field by field.
void WriteDump() {
    char path[256];
    if (snprintf(path, sizeof(path), "%s/%s.tga", gl.ri.GameDir(), gl.dump_name) >= int(sizeof(path))) return;
    gl.dump_name[0] = 0;
    const int w = gl.width, h = gl.height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    uint8_t header[TGA_HEADER_SIZE] = {};
    header[2] = 2;
    Put16(header + 12, w);
    Put16(header + 14, h);
    header[16] = 24;
    for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    // Written beside the picture and renamed over it once whole, so that a
    // reader never finds half a frame.
    char part[sizeof(path) + 5];
    snprintf(part, sizeof(part), "%s.part", path);
    FILE* f = fopen(part, "wb");
    if (!f) {
        gl.ri.Print(REF_PRINT_ALL, "framedump: couldn't write %s\n", path);
        return;
    }
    const bool ok = fwrite(header, 1, sizeof(header), f) == sizeof(header) &&
                    fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (fclose(f) != 0 || !ok || rename(part, path) != 0) {
        remove(part);
        gl.ri.Print(REF_PRINT_ALL, "framedump: couldn't write %s\n", path);
    } else {
        gl.ri.Print(REF_PRINT_ALL, "Wrote %s\n", path);
    }
}

void CloseWindow() {
    if (gl.context) SDL_GL_DeleteContext(gl.context);
    gl.context = nullptr;
    if (gl.window) {
        if (gl.window_proc) gl.window_proc(gl.window, WIN_MSG_DESTROY, 0, 0);
        SDL_DestroyWindow(gl.window);
    }
    gl.window = nullptr;
    if (gl.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gl.video_started = false;
}

// A whole word of a space-separated list (null: none).
bool HasWord(const char* list, const char* word) {
    if (!list) return false;
    const size_t length = strlen(word);
    for (const char* p = list; (p = strstr(p, word)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == 0 || p[length] == ' ')) return true;
    return false;
}

// What the patch library reads once the context is up: the extension string,
// the multitexture entry points, the stencil bits, adaptive swapping.
void RecordGlInfo() {
    RefPatchGlInfo& info = ref_patch_record.gl;
    info.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // From the context's own extension string: the answers of the window
    // layer's extension and entry-point look-ups do not survive a failed
    // first start (the video layer started again). The drawing calls the
    // entry points the GL library exports.
    info.has_multitexture = HasWord(info.extensions, "GL_ARB_multitexture");
    int stencil = 0;
    if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil) != 0) stencil = 0;
    info.stencil_bits = stencil;
    info.has_adaptive_swap = SDL_GL_SetSwapInterval(-1) == 0;
    // The window layer opens the system's OpenGL whatever gl_driver names
    // (the engine names another driver after a failed start).
    info.driver = "opengl32";
    ref_patch_record.rules.max_anisotropy = Gl_MaxAnisotropy();
    gl.anisotropy = 1;
    if (ref_patch_record.switches.gl_setup) {
        // The name players look for when asking for adaptive swapping.
        constexpr const char* kTear = "WGL_EXT_swap_control_tear";
        gl.ri.Print(REF_PRINT_ALL, info.has_adaptive_swap ? "...enabling %s\n" : "...%s not found\n", kTear);
    }
    SDL_GL_SetSwapInterval(Gl_SwapInterval(gl.swap_interval->value));
}

// Video drivers that show the user nothing: one draws into memory, the
// others into nothing at all.
bool DriverShowsNothing(const char* driver) {
    for (const char* unseen : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, unseen) == 0) return true;
    return false;
}

// Starts the video layer. A display server that is busy when the connection
// is made can refuse it now and then, above all when the program's own
// connection was closed an instant before (the patch library asks the
// display for its modes just ahead of the renderer's start): the start is
// tried a few times, a twentieth of a second apart, before the renderer
// gives up on the display.
//
// A window nobody sees is no start: unless the user names a video driver
// himself (SDL_VIDEODRIVER), only the drivers that show a window on his
// screen are tried, never one that draws off-screen or into nothing, so that
// a display that cannot be opened ends the start as no display at all does.
bool StartVideo() {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    const bool choose = !named || !named[0];
    if (choose) {
        std::string shown;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* driver = SDL_GetVideoDriver(i);
            if (!driver || DriverShowsNothing(driver)) continue;
            if (!shown.empty()) shown += ',';
            shown += driver;
        }
        // A list that names none of them is no list: the start fails below.
        if (shown.empty()) shown = "none";
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, shown.c_str(), SDL_HINT_OVERRIDE);
    }
    constexpr int kTries = 4;
    bool started = false;
    for (int attempt = 1; !started && attempt <= kTries; ++attempt) {
        if (attempt > 1) SDL_Delay(50);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    // The choice holds for this start only: a driver the user names later
    // (setenv) is his again.
    if (choose) {
        const std::string error = started ? "" : SDL_GetError();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!started) SDL_SetError("%s", error.c_str());
    }
    return started;
}

// ---- Operations -------------------------------------------------------------------

int R_Init(void*, WindowProc window_proc) {
    gl.window_proc = window_proc;
    gl.mode = gl.ri.GetVariable("gl_mode", "0", CVAR_ARCHIVE);
    gl.fullscreen = gl.ri.GetVariable("vid_fullscreen", "0", CVAR_ARCHIVE);
    gl.swap_interval = gl.ri.GetVariable("gl_swapinterval", "1", CVAR_ARCHIVE);
    const ConsoleVariable* xpos = gl.ri.GetVariable("vid_xpos", "3", CVAR_ARCHIVE);
    const ConsoleVariable* ypos = gl.ri.GetVariable("vid_ypos", "22", CVAR_ARCHIVE);
    ref_patch_record.screen.scale = gl.ri.GetVariable("scale", "", 0);

    if (!StartVideo()) {
        gl.ri.Print(REF_PRINT_ALL, "ref_gl: no video: %s\n", SDL_GetError());
        gl.ri.Print(REF_PRINT_ALL, "ref_gl: without a display, start with +set vid_ref null\n");
        return -1;
    }
    gl.video_started = true;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);

    int w = 0, h = 0;
    ModeSize(&w, &h);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (gl.fullscreen->value != 0) flags |= Gl_FullscreenFlag();
    if (!Gl_OpenWindow("Bramvel", int(xpos->value), int(ypos->value), w, h, flags)) {
        gl.ri.Print(REF_PRINT_ALL, "ref_gl: no window with an OpenGL context: %s\n", SDL_GetError());
        CloseWindow();
        return -1;
    }
    gl.mode->modified = 0;
    gl.fullscreen->modified = 0;
    gl.swap_interval->modified = 1;
    ApplyWindowSettings();
    if (gl.window_proc) gl.window_proc(gl.window, WIN_MSG_CREATE, 0, 0);

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    gl.ri.Print(REF_PRINT_ALL, "GL_VENDOR: %s\nGL_RENDERER: %s\n", vendor ? vendor : "?", renderer ? renderer : "?");

    RecordGlInfo();
    Gl_ReportSetup();
    gl.width = gl.height = 0;
    ReportDrawableSize();
    Gl_RegisterSceneVariables();
    Gl_InitImages();
    Gl_InitModels();
    Gl_ClearEffects();
    Gl_LoadEffectPictures();
    Gl_InitBeams();
    Gl_ResetWrapStates();
    gl.ri.AddCommand("framedump", FrameDumpCommand);
    gl.ri.AddCommand("imagelist", Gl_ImageList);
    gl.ri.AddCommand("modellist", Gl_ModelList);
    Gl_AddShotCommand();
    gl.commands_added = true;
    return 0;
}

void R_Shutdown() {
    // A failed Init calls Shutdown too: remove only what was added.
    if (gl.commands_added && gl.ri.RemoveCommand) {
        gl.ri.RemoveCommand("framedump");
        gl.ri.RemoveCommand("imagelist");
        gl.ri.RemoveCommand("modellist");
        Gl_RemoveShotCommand();
    }
    gl.commands_added = false;
    if (gl.context) {
        Gl_ShutdownModels();
        Gl_ShutdownBeams();
        Gl_ShutdownImages();
    }
    CloseWindow();
    gl.dump_name[0] = 0;
}

void R_BeginLevelLoad(const char* map) {
    if (gl.context) Gl_BeginLevelLoad(map);
}
RefModel* R_LoadModel(const char* name) { return gl.context ? Gl_LoadModel(name) : nullptr; }
void R_SetSkyName(const char* name) {
    if (gl.context) Gl_SetSky(name, gl.sky_rotate, gl.sky_axis);
}
void R_SetSkyMotion(float rotate1, const Vector3& axis1, float, const Vector3&) {
    gl.sky_rotate = std::isfinite(rotate1) ? rotate1 : 0;
    for (int k = 0; k < 3; ++k) gl.sky_axis[k] = axis1[size_t(k)];
}
void R_LoadModelSkin(RefModel* model, const char* code) {
    if (gl.context) Gl_LoadModelSkin(model, code);
}
void R_EndLevelLoad() {
    if (gl.context) Gl_EndLevelLoad();
}
void R_RenderScene(const RefDefinition* view) { Gl_RenderScene(view); }
void R_SpareSlot() {}

void R_BeginDisplayFrame(float) {
    if (!gl.window) return;
    ApplyWindowSettings();
    ReportDrawableSize();
    Gl_Set2D();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void R_EndDisplayFrame() {
    if (!gl.window) return;
    if (gl.dump_name[0]) WriteDump();
    Gl_TakePendingShot();
    SDL_GL_SwapWindow(gl.window);
}

void R_ActivateApp(int) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) RefExports GetRefAPI(RefImports imports) {
    gl = GlState{};
    gl.ri = imports;
    RefPatch_Reset(&ref_patch_record, true, Gl_ClearEffects);
    ref_patch_record.services.image_reload = Gl_ReloadImages;
    ref_patch_record.services.model_reload = Gl_MarkModelsStale;
    ref_patch_record.rules.max_anisotropy = 1;
    ref_patch_record.rules.set_anisotropy = Gl_SetAnisotropy;
    Gl_InstallScreenServices(&ref_patch_record);
    Gl_InstallShotSlots(&ref_patch_record);
    RefExports re{};
    re.api_version = REF_API_VERSION;
    re.Init = R_Init;
    re.Shutdown = R_Shutdown;
    re.BeginLevelLoad = R_BeginLevelLoad;
    re.LoadModel = R_LoadModel;
    re.LoadSkin = Gl_LoadSkin;
    re.LoadPic = Gl_LoadPic;
    re.SetSkyName = R_SetSkyName;
    re.SetSkyMotion = R_SetSkyMotion;
    re.LoadModelSkin = R_LoadModelSkin;
    re.EndLevelLoad = R_EndLevelLoad;
    re.RenderScene = R_RenderScene;
    re.SpareSlot = R_SpareSlot;
    re.GetPicSize = Gl_GetPicSize;
    re.DrawPic = Gl_DrawPic;
    re.DrawPicScaled = Gl_DrawPicScaled;
    re.DrawPicStretched = Gl_DrawPicStretched;
    re.DrawPicStretchedAlpha = Gl_DrawPicStretchedAlpha;
    re.DrawChar = Gl_DrawChar;
    re.DrawCharMenu = Gl_DrawCharMenu;
    re.DrawCharLarge = Gl_DrawCharLarge;
    re.DrawCharScaled = Gl_DrawCharScaled;
    re.DrawTiles = Gl_DrawTiles;
    re.FillRect = Gl_FillRect;
    re.FillRectColor = Gl_FillRectColor;
    re.DimScreen = Gl_DimScreen;
    re.DrawRawFrame = Gl_DrawRawFrame;
    re.SetRawPalette = Gl_SetRawPalette;
    re.BeginDisplayFrame = R_BeginDisplayFrame;
    re.EndDisplayFrame = R_EndDisplayFrame;
    re.ActivateApp = R_ActivateApp;
    re.SpawnParticleEffect = Gl_SpawnParticleEffect;
    re.PlaceWorldEffect = Gl_PlaceWorldEffect;
    return re;
}

extern "C" {
__attribute__((visibility("default"))) RefPatchRecord ref_patch_record{};
}

// Test hook: reads a rectangle of the frame being drawn (call before
// EndDisplayFrame) as RGBA rows from the bottom up. 0 without a window.
extern "C" __attribute__((visibility("default"))) int RefGl_TestReadPixels(int x, int y, int w, int h,
                                                                          uint8_t* rgba) {
    if (!gl.window || !rgba || w <= 0 || h <= 0) return 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, gl.height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return 1;
}
