// Video modes: the sorted list of sizes the display offers (at most 30, each
// once, with its aspect caption), `vid_size` to choose any size, and the
// per-frame switch between a window and full screen (a borderless one at the
// desktop size without restarting the renderer).
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

constexpr int PT_MODE_CAPACITY = 30;     // modes in the list; one spare entry follows
constexpr int PT_MODE_CAPTION = 24;      // caption buffer; at most 20 characters are used
constexpr int PT_MODE_CAPTION_CHARS = 20;
constexpr int PT_MODE_MIN_WIDTH = 640;
constexpr int PT_MODE_MIN_HEIGHT = 480;
constexpr int PT_MODE_MAX_SIDE = 16384;
constexpr int PT_MODE_DEFAULT_WIDTH = 1024;
constexpr int PT_MODE_DEFAULT_HEIGHT = 768;
constexpr int PT_ENGINE_MODE_COUNT = 10;

constexpr const char* PT_MODE_INVALID = "Modo no v{lido\n";
constexpr const char* PT_MODE_TOO_SMALL = "vid_size must be at least 640x480\n";
constexpr const char* PT_MODE_TOO_LARGE = "vid_size must be at most 16384x16384\n";

struct VideoMode {
    char caption[PT_MODE_CAPTION];   // "%d x %d - %.0f:%d"
    int32_t width;
    int32_t height;
};

// ---- The list ----------------------------------------------------------------
// Fills an entry: its size and caption (the ratio as the nearest fraction
// with a denominator up to 10; 8:5 is shown as 16:10).
void Patch_Vid_FormatMode(VideoMode* entry, int width, int height);
// Inserts a size in width-then-height order; ignored when present or full.
void Patch_Vid_AddMode(int width, int height);
// The index of a size; a size not in the list goes into the spare entry
// (index = count) and that index is returned.
int Patch_Vid_FindMode(int width, int height);
// Empties the list (and the spare entry).
void Patch_Vid_ClearModes();
// Builds the list: 640x480, 1024x768, the desktop size (when known), then
// every display size at least 480 high, in the order given.
void Patch_Vid_BuildModes(const int* widths, const int* heights, int count, int desktop_w, int desktop_h);

// The list (count entries; the spare entry at index count when it is used).
const VideoMode* Patch_Vid_Modes(int* count);
// The captions for a menu: count entries, the spare's when used, then null.
const char* const* Patch_Vid_ModeCaptions();

// ---- Sizes as text -------------------------------------------------------------
// "WxH": width is the number at the start, height the number after the
// first "x"; both 0 without an "x". Numbers are bounded (no overflow).
void Patch_Vid_ParseSize(const char* text, int* width, int* height);
// The mode a configuration's `vid_size` selects at start-up: the default for
// an empty text, else the size clamped to 640x480..16384x16384.
int Patch_Vid_SelectMode(const char* vid_size);
// The size an engine configuration's gl_mode (one digit, 0..9) names: 1 and
// the size, else 0.
int Patch_Vid_EngineModeSize(const char* gl_mode, int* width, int* height);
// The start-up choice: vid_size when it holds a size; without one (no
// configuration of the library yet), a gl_mode set the engine's way keeps
// its size; else the default.
int Patch_Vid_SelectStartMode(const char* vid_size, const char* gl_mode);

// ---- Engine binding -------------------------------------------------------------
// Empties the mode list and forgets the pending changes.
void Patch_Vid_ModesBind();
void Patch_AddVideoEntries(std::vector<PatchEntry>* list);
// The renderer patcher, before the renderer's Init: the first time, the list
// is built from the display and `gl_mode` set from `vid_size`.
void Patch_Vid_StartModes();
// The renderer patcher, after a successful Init: what the window now shows.
void Patch_Vid_RendererStarted();
// A client size from the window (a window the player resized).
void Patch_Vid_NoteClientSize(int width, int height);
// The window procedure put the size in the title: the next frame's check
// puts the program's name back.
void Patch_Vid_NoteTitle();

// The hooks.
int Patch_Vid_GetModeInfo(int* width, int* height, int mode);
void Patch_Vid_CheckModeChange();
int Patch_Vid_WriteModeSize(const char* name, const char* text, char* out, int size);
