/*
 * Finds the replacement under hires/ for a picture name and hands the renderer that lookup
 * together with the PNG decoder. Patch_Hires_Bind has to run before a lookup can succeed: file
 * ranks come from the bound engine, and without it every rank is 0, so the original is reported.
 */
#include "patch/pt_hires.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "patch/patch_variables.h"
#include "patch/pt_imageload.h"
#include "patch/pt_png.h"

namespace {

constexpr int kLowestLayer = 3;

PatchRecord* g_engine = nullptr;

int Rank(const char* path) {
    return g_engine && g_engine->services.FS_FileSearchRank ? g_engine->services.FS_FileSearchRank(path) : 0;
}

// Rank 0 means not found. A replacement may not rank numerically above the original: with an
// original at 2, ranks 1 and 2 pass and 3 does not.
bool Qualifies(const char* path, int original) {
    const int rank = Rank(path);
    return rank != 0 && rank <= original;
}

}  // namespace

void Patch_Hires_Bind(PatchRecord* engine) { g_engine = engine; }

void Patch_Hires_Install(RefPatchRecord* renderer) {
    renderer->slots.png_read = Patch_Png_Decode;
    renderer->slots.png_free = Patch_Png_Free;
    renderer->slots.hires_lookup = Patch_Hires_Lookup;
    renderer->switches.hires = 1;
    Patch_ImageLoad_Install(renderer);
}

int Patch_Hires_Lookup(const char* name, char* path, int size, int png_ok) {
    if (!path || size <= 0) return PT_HIRES_ORIGINAL;
    path[0] = 0;
    const ConsoleVariable* enabled = Patch_Var(PATCH_VAR_R_HIRES);
    if (!name || (enabled && enabled->value == 0)) return PT_HIRES_ORIGINAL;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strchr(dot, '/') || !strcasecmp(dot, ".bsp")) return PT_HIRES_ORIGINAL;

    int original = Rank(name);
    // Only names under models/ may be replaced without an original; they accept ranks 1 to 3.
    if (original == 0) {
        if (std::strncmp(name, "models/", 7) != 0) return PT_HIRES_ORIGINAL;
        original = kLowestLayer;
    }
    char candidate[PT_HIRES_PATH];
    if (std::snprintf(candidate, sizeof candidate, "hires/%s", name) >= int(sizeof candidate)) return PT_HIRES_ORIGINAL;
    int state = PT_HIRES_ORIGINAL;
    if (Qualifies(candidate, original)) {
        state = PT_HIRES_SAME;
    } else if (png_ok) {
        const size_t length = std::strlen(candidate);
        if (length > 3) {
            // Overwrites the last three characters: hires/pics/net.tga becomes hires/pics/net.png.
            std::memcpy(candidate + length - 3, "png", 3);
            if (Qualifies(candidate, original)) state = PT_HIRES_PNG;
        }
    }
    // A path that does not fit is cleared, never returned cut short.
    if (state == PT_HIRES_ORIGINAL || std::snprintf(path, size_t(size), "%s", candidate) >= size) {
        path[0] = 0;
        return PT_HIRES_ORIGINAL;
    }
    return state;
}
