// The GL tests' renderer start: the program's ref_gl off-screen at 640x480
// (gl_mode 3) with gamma 1, an exit during the start caught.
#pragma once

#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"

namespace reftest {

// False when this machine has no off-screen OpenGL (the renderer did not load).
inline bool StartGlRenderer() {
    Vid_SetRendererDir(BV_OUT_DIR);
    Sys_SetExitThrows(true);
    Cvar_SetString("vid_ref", "gl");
    Cvar_SetString("vid_gamma", "1");
    Cvar_SetString("gl_mode", "3");
    try {
        Vid_Startup();
    } catch (const SysExitRequest&) {
    }
    return video.renderer_loaded;
}

}  // namespace reftest
