// Screenshots with the library: the capture may first draw the frame again
// without messages, weapon or HUD; the file is a JPEG or a run-length TGA;
// its name may carry the map's name; the folder is made with its parents.
// The renderer keeps its numbering, its read-back and its header.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"
#include "shared/ref_api.h"

constexpr int PT_SHOT_PREFIX_LENGTH = 7;   // the renderer's name before the number

// Fills the renderer record's screenshot slots.
void Patch_Shot_Install(RefPatchRecord* renderer);

// Capture options ("nomsg", "nogun", "nohud", any case; others ignored; the
// list ends at an empty one). Only in a running level outside the menu: the
// frame is drawn again without what was asked; `hand` and `crosshair` get
// their values back from their texts however the drawing ends.
void Patch_Shot_Capture(int count, const char* const* args);

// The map name of a world-model configstring ("maps/<name>.<ext>"): only
// letters, digits, '_' and '-', cut to size - 1 characters. False (out
// empty) for anything else.
bool Patch_Shot_MapName(const char* model, char* out, int size);

// Rewrites a candidate ".../bramvelNN.tga": "jpg" as extension while
// screenshot_quality > 0; with screenshot_name set outside the menu, the map
// name and "-" in place of the seven-character prefix (cut to fit size).
void Patch_Shot_MakeName(char* path, int size);

// Writes the renderer's buffer (18-byte header, R, G, B rows bottom first)
// as a run-length TGA (quality below 1) or a JPEG. 0 on failure, with no
// file left behind; "Wrote <path>" on success.
int Patch_Shot_Write(uint8_t* data, int length, const char* path);

// Run-length TGA packets of count 3-byte pixels, appended to out. Each pixel
// is swapped to B, G, R in place as it is visited.
void Patch_Shot_WriteTgaRle(uint8_t* pixels, int count, std::vector<uint8_t>* out);

// Creates the folder and every parent of it; 1 when it is there afterwards.
int Patch_Fs_CreatePathDir(const char* path);
