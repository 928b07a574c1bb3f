// The window's pixel format and the GL set-up the patch library asks for
// (its switch is set before Init): 24 depth and 8 stencil bits, multisample
// anti-aliasing with fewer samples tried while the driver offers none, the
// report of the chosen format and the texture limits, adaptive swapping and
// the driver's own mipmap generation. Without the switch the renderer keeps
// its plain format.
#include <algorithm>

#include "renderer/gl/gl_local.h"

namespace {

constexpr GLenum kMaxAnisotropy = 0x84FF;   // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT

bool Patched() { return ref_patch_record.switches.gl_setup != 0; }

void DropWindow() {
    // The context goes before the window it was made for. Both pointers end null, so a further
    // attempt starts from nothing.
    if (gl.context) SDL_GL_DeleteContext(gl.context);
    gl.context = nullptr;
    if (gl.window) SDL_DestroyWindow(gl.window);
    gl.window = nullptr;
}

bool TryWindow(const char* title, int x, int y, int w, int h, Uint32 flags, int samples) {
    // SDL reads these attributes when it creates the window, so they must be set first. Both are
    // written on every attempt, or a plain window would inherit the sample count of a failed one.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples >= SAMPLES_MIN ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples >= SAMPLES_MIN ? samples : 0);
    gl.window = SDL_CreateWindow(title, x, y, w, h, flags);
    if (!gl.window) return false;
    gl.context = SDL_GL_CreateContext(gl.window);
    // Success leaves window and context open and current; any failure after the window exists
    // closes both, so the caller can try again with another count.
    if (gl.context && SDL_GL_MakeCurrent(gl.window, gl.context) == 0) return true;
    DropWindow();
    return false;
}

}  // namespace

Uint32 Gl_FullscreenFlag() {
    if (!Patched()) return SDL_WINDOW_FULLSCREEN_DESKTOP;
    const ConsoleVariable* native = gl.ri.GetVariable("vid_nativefs", "1", CVAR_ARCHIVE);
    // Only an existing variable with value 0 selects a real mode change; a missing one keeps the
    // desktop mode.
    return native && native->value == 0 ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool Gl_OpenWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    // A function pointer from an earlier context must not outlive it; Gl_ReportSetup looks it up
    // again.
    gl.generate_mipmap = nullptr;
    if (!Patched()) return TryWindow(title, x, y, w, h, flags, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    const ConsoleVariable* multisample = gl.ri.GetVariable("gl_multisample", "1", CVAR_ARCHIVE);
    const int asked = Gl_ClampSamples(multisample ? multisample->value : 1);
    const int samples =
        Gl_FirstSamples(asked, [&](int count) { return TryWindow(title, x, y, w, h, flags, count); });
    bool ok = samples > 0;
    if (ok) {
        if (samples != int(multisample->value)) gl.ri.SetVariableValue("gl_multisample", float(samples));
        gl.ri.Print(REF_PRINT_ALL, "...enabling %dx multisample anti-aliasing\n", samples);
    } else {
        if (asked >= SAMPLES_MIN) {
            gl.ri.SetVariable("gl_multisample", "1");
            gl.ri.Print(REF_PRINT_ALL, "...failed to enable multisample anti-aliasing\n");
        }
        // The last resort is a window without multisampling; only its failure makes the whole call
        // fail.
        ok = TryWindow(title, x, y, w, h, flags, 0);
    }
    // The mark is cleared so that values written here do not look like a new request.
    if (ConsoleVariable* var = gl.ri.GetVariable("gl_multisample", "1", CVAR_ARCHIVE)) var->modified = 0;
    return ok;
}

void Gl_ReportSetup() {
    if (!Patched()) return;
    int r = 0, g = 0, b = 0, depth = 0, stencil = 0;
    // These are the sizes the driver granted, not those requested, so a context must be current.
    // Channels of 8, 8 and 8 print as 24 bits.
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    gl.ri.Print(REF_PRINT_ALL, "GL PFD: color(%d-bits) Z(%d-bit) stencil(%d-bit)\n", r + g + b, depth, stencil);
    GLint size = 0, anisotropy = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // The query is valid only with the extension; without it the limit stays 0 and is printed so.
    if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic")) glGetIntegerv(kMaxAnisotropy, &anisotropy);
    gl.ri.Print(REF_PRINT_ALL, "GL_MAX_TEXTURE_SIZE: %d\n", size);
    gl.ri.Print(REF_PRINT_ALL, "GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT: %d\n", anisotropy);
    if (anisotropy > 1 && Gl_SoftwareRasterizer())
        gl.ri.Print(REF_PRINT_ALL, "...anisotropic filtering off on a software rasterizer\n");
    const ConsoleVariable* generate = gl.ri.GetVariable("gl_generatemipmap", "1", CVAR_ARCHIVE);
    if (generate && generate->value != 0) {
        // The pointer stays null when the variable is 0 or the lookup finds nothing.
        gl.generate_mipmap = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glGenerateMipmap"));
        if (gl.generate_mipmap) gl.ri.Print(REF_PRINT_ALL, "...using %s\n", "glGenerateMipmap");
    }
}

int Gl_SwapInterval(float value) {
    // SDL takes -1 as adaptive swapping. Without driver support or the switch, a negative value
    // falls through to 1, as does 0.5; only 0 turns waiting off.
    if (Patched() && value < 0 && ref_patch_record.gl.has_adaptive_swap) return -1;
    return value != 0 ? 1 : 0;
}
