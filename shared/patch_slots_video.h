// Patch record: the video area (the mode list, `vid_size`, switching between
// a window and full screen). The engine fills the services before start-up;
// each hook is null until the library fills it.
#pragma once

#include <cstdint>

// Display modes the platform reports at most (the library keeps fewer).
constexpr int PATCH_DISPLAY_MODE_CAPACITY = 256;

// How the window is to be shown.
enum PATCH_WINDOW_KIND : int32_t {
    PATCH_WINDOW_FRAMED = 0,       // a window with a frame at (x, y)
    PATCH_WINDOW_RESIZABLE = 1,    // the same, and the player may drag its size
    PATCH_WINDOW_DESKTOP = 2,      // borderless over the whole desktop
};

struct PatchVideoSlots {
    // ---- Engine services (filled by the engine) ----
    // The sizes the primary display offers, in the order the display driver
    // lists them, up to capacity; the desktop size in *desktop_w/h (0 when
    // unknown). Returns the count; 0 without a display (headless).
    int (*Vid_DisplayModes)(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h);
    // Shows the renderer's window as asked with a client area of width x
    // height (a desktop window takes the desktop's size) and reports the
    // client size it got. 0 when there is no window to change.
    int (*Vid_SetWindowMode)(int kind, int width, int height, int x, int y, int* out_w, int* out_h);
    // Tells the engine (and through it the 2-D layout) the new client size.
    void (*Vid_WindowResized)(int width, int height);
    // The engine's current video size and whether a renderer with a window
    // is loaded.
    const int* video_width;
    const int* video_height;
    int (*Vid_HasWindow)();

    // ---- Hooks ----
    // Vid_CheckChanges, each frame a renderer is loaded, before the engine's
    // own checks.
    void (*check_changes)();
    // The size of a mode for the renderer and the engine: 1 and the size, or
    // 0 for no such mode. Replaces the engine's fixed table when set.
    int (*mode_size)(int* width, int* height, int mode);
    // The writer of archived variables, for each line: 1 when the library
    // gave the text to write for this variable (in out, size bytes).
    int (*archived_text)(const char* name, const char* text, char* out, int size);
    // FS_ChangeGameDir, once the new folder's search paths are in place, in a
    // client: 1 when the library has loaded the renderer's images again from
    // the new folder, so the engine restarts only the sound (not the video).
    int (*game_dir_changed)();
    // The captions of the modes gl_mode indexes, null-ended, for the video
    // menu's mode item (the engine's fixed list when unset).
    const char* const* (*mode_captions)();
};

// clang-format off
#define PATCH_VIDEO_SLOTS(X)                                                          \
    X(VIDEO_CHECK_CHANGES, HOOK, video.check_changes, 0, 0)                          \
    X(VIDEO_MODE_SIZE, HOOK, video.mode_size, 0, 0)                                  \
    X(VIDEO_ARCHIVED_TEXT, HOOK, video.archived_text, 0, 0)                          \
    X(VIDEO_GAME_DIR_CHANGED, HOOK, video.game_dir_changed, 0, 0)                    \
    X(VIDEO_MODE_CAPTIONS, HOOK, video.mode_captions, 0, 0)
// clang-format on
