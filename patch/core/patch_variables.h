// The variables the library registers at set-up, in registration order.
// Features read them through Patch_Var(PATCH_VAR_...) once the set-up ran.
#pragma once

#include "shared/cvar_record.h"

// name, default text (as the engine stores it), flags. Engine variables
// among them keep the text they already have; registration only adds flags.
// clang-format off
#define PATCH_VARIABLES(X)                                      \
    X(CL_ADJUSTFOV, "cl_adjustfov", "1", CVAR_ARCHIVE)           \
    X(CL_ASYNC, "cl_async", "1", 0)                              \
    X(CL_CHATLINES, "cl_chatlines", "8", CVAR_ARCHIVE)           \
    X(CL_DEMOWAIT, "cl_demowait", "1", 0)                        \
    X(DOWNLOAD_MAIN, "download_main", "1", 0)                    \
    X(DOWNLOAD_RATE, "download_rate", "0", 0)                    \
    X(CL_GUNALPHA, "cl_gunalpha", "1", 0)                        \
    X(CL_MAXFPS, "cl_maxfps", "90", 0)                           \
    X(CL_REDOWNLOAD, "cl_redownload", "1", CVAR_ARCHIVE)         \
    X(CL_SENDARROWS, "cl_sendarrows", "0", 0)                    \
    X(CL_UPDATERATE, "cl_updaterate", "0", 0)                    \
    X(CON_ALPHA, "con_alpha", "1", CVAR_ARCHIVE)                 \
    X(CON_BRIGHTNESS, "con_brightness", "1", CVAR_ARCHIVE)       \
    X(CON_HISTORY, "con_history", "0", 0)                        \
    X(CON_MAXWIDTH, "con_maxwidth", "126", CVAR_ARCHIVE)         \
    X(CON_NOTIFYLINES, "con_notifylines", "4", CVAR_ARCHIVE)     \
    X(CON_SCALE, "con_scale", "0", CVAR_ARCHIVE)                 \
    X(CPUSLEEP, "cpusleep", "0", CVAR_ARCHIVE)                   \
    X(CROSSHAIRALPHA, "crosshairalpha", "1", 0)                  \
    X(CROSSHAIRCOLOR, "crosshaircolor", "", CVAR_ARCHIVE)        \
    X(CROSSHAIRNAMES, "crosshairnames", "2", CVAR_ARCHIVE)       \
    X(CROSSHAIRSIZE, "crosshairsize", "1", CVAR_ARCHIVE)         \
    X(GL_ANISOTROPY, "gl_anisotropy", "16", CVAR_ARCHIVE)        \
    X(GL_DYNAMIC, "gl_dynamic", "1", CVAR_ARCHIVE)               \
    X(GL_MAXTEXSIZE, "gl_maxtexsize", "4096", 0)                 \
    X(GL_MODE, "gl_mode", "", 0)                                 \
    X(GL_MULTISAMPLE, "gl_multisample", "1", CVAR_ARCHIVE)       \
    X(GL_SWAPINTERVAL, "gl_swapinterval", "0", 0)                \
    X(GRAPHALPHA, "graphalpha", "0.5", 0)                        \
    X(HUDSIZE, "hudsize", "5", CVAR_ARCHIVE)                     \
    X(IN_MOUSE, "in_mouse", "1", CVAR_ARCHIVE)                   \
    X(NET_COMPRESS, "net_compress", "1", 0)                      \
    X(NET_NOIDLE, "net_noidle", "0", 0)                          \
    X(R_BRIGHTTEAM, "r_brightteam", "1", CVAR_ARCHIVE)           \
    X(R_DEWOBBLE, "r_dewobble", "1", CVAR_ARCHIVE)               \
    X(R_DIRECTIONAL_LIGHTING, "r_directional_lighting", "2", CVAR_ARCHIVE) \
    X(R_HIRES, "r_hires", "1", CVAR_ARCHIVE)                     \
    X(R_MAXFPS, "r_maxfps", "120", CVAR_ARCHIVE)                 \
    X(S_ASYNC, "s_async", "1", 0)                                \
    X(S_FOCUS, "s_focus", "1", CVAR_ARCHIVE)                     \
    X(S_MIXAHEAD, "s_mixahead", "0.12", CVAR_ARCHIVE)            \
    X(S_MODELS, "s_models", "1", CVAR_ARCHIVE)                   \
    X(S_REVERB, "s_reverb", "2", CVAR_ARCHIVE)                   \
    X(SCREENSHOT_NAME, "screenshot_name", "0", CVAR_ARCHIVE)     \
    X(SCREENSHOT_QUALITY, "screenshot_quality", "95", CVAR_ARCHIVE) \
    X(SHOWFPS, "showfps", "0", 0)                                \
    X(VID_FULLSCREEN, "vid_fullscreen", "0", 0)                  \
    X(VID_NATIVEFS, "vid_nativefs", "1", CVAR_ARCHIVE)           \
    X(VID_SIZE, "vid_size", "", CVAR_ARCHIVE)                    \
    X(WIN_PRIORITY, "win_priority", "1", 0)
// clang-format on

enum PATCH_VAR : int {
#define PATCH_VAR_ID(id, name, text, flags) PATCH_VAR_##id,
    PATCH_VARIABLES(PATCH_VAR_ID)
#undef PATCH_VAR_ID
    PATCH_VAR_COUNT
};

struct PatchVariableRow {
    const char* name;
    const char* default_text;
    int flags;
};
extern const PatchVariableRow PATCH_VARIABLE_ROWS[PATCH_VAR_COUNT];

// Registers every row through the record's services, keeping what each call
// returned.
void Patch_RegisterVariables();
// The variable registered for a row (null before the set-up ran).
ConsoleVariable* Patch_Var(PATCH_VAR which);
// Drops the kept pointers (the set-up of a test record starts afresh).
void Patch_ForgetVariables();
