// High-resolution replacements: a picture or texture is loaded from
// hires/<name> (same extension), or as the PNG hires/<name minus extension>.png,
// when that file lies in the same or a higher-priority search layer than the
// original. The renderer loads what the lookup names.
#pragma once

#include "shared/patch_record.h"
#include "shared/ref_api.h"

constexpr int PT_HIRES_PATH = 256;

enum PT_HIRES_STATE : int {
    PT_HIRES_ORIGINAL = 0,   // no replacement: the original file
    PT_HIRES_SAME = 1,       // hires/<name> in its own format
    PT_HIRES_PNG = 2,        // hires/<name>.png, decoded by the library
};

// Forgets the renderer the lookup was installed into.
void Patch_Hires_Bind();
// Fills the renderer record's PNG and lookup slots and switches the
// library's upload rules on. The renderer's images are then those of the
// current r_hires.
void Patch_Hires_Install(RefPatchRecord* renderer);
// Every frame's video check: when r_hires was turned on or off since the
// renderer loaded its images, the renderer loads them all again in place
// (records and texture names kept, so no handle dangles).
void Patch_Hires_CheckChange();
// The engine's game folder changed (its new search paths are in place): the
// renderer loads every image again in place from the new folder, each with
// the replacement the new search layers give it, and loads its models and
// map again from the new folder when they are next registered (models in
// place, handles kept). 1 when it did; 0 without a
// renderer window, or with a renderer that cannot (the engine then restarts
// the video).
int Patch_Hires_GameDirChanged();
// A changed gl_anisotropy: the renderer sets it on every loaded texture but
// pictures and sky. The variable is raised to at least 1 and brought down to
// the driver's limit (a text that is no number is off, 1); its modified flag
// is cleared.
void Patch_Hires_ApplyAnisotropy();
// A changed r_dewobble: every model is loaded again (in place, the handles
// kept) as the client registers the level again.
void Patch_Hires_ReloadModels();

// The replacement of a game path: its state, with the path in path (size
// bytes) when not PT_HIRES_ORIGINAL. Nothing while r_hires is 0 (before the
// set-up registered it, it counts as its default 1), for a name
// without an extension, for ".bsp" files, or for a name found in no search
// layer (except under "models/", which counts as found in the lowest). The
// PNG form is tried only when png_ok is set.
int Patch_Hires_Lookup(const char* name, char* path, int size, int png_ok);
