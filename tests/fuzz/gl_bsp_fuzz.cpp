// Feeds arbitrary bytes to the OpenGL renderer's map loader, with and without
// the patch library's leaf rules, and when a map loads walks what the drawing
// walks: every leaf's faces, the node tree from a few points and the
// visibility rows. Refusals (abort-game errors) are the expected outcome for
// most inputs; anything the sanitizers or libFuzzer report is a fault.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/gl/gl_local.h"

GlState gl;
extern "C" RefPatchRecord ref_patch_record;
RefPatchRecord ref_patch_record;

// The map loader names its textures; none is loaded here.
GlImage* Gl_FindWallTexture(const char*) { return nullptr; }

namespace {

struct Refused {
    int level;
};

void FuzzError(int level, const char*, ...) { throw Refused{level}; }

void Walk(const GlBrushData* d) {
    for (const GlLeaf& leaf : d->leaves)
        for (int i = 0; i < leaf.mark_count; ++i) {
            const int face = d->marks.at(size_t(leaf.first_mark + i));
            (void)d->surfaces.at(size_t(face));
        }
    const float points[][3] = {{0, 0, 0}, {-128, 0, 24}, {300, -200, 64}, {17, 33, 500}};
    for (const auto& p : points) {
        const int leaf = Gl_LeafAtPoint(d, p);
        (void)d->leaves.at(size_t(leaf));
    }
    std::vector<uint8_t> row;
    const int clusters = d->clusters < 64 ? d->clusters : 64;
    for (int c = -1; c < clusters; ++c) Gl_ClusterVis(d, c, row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    gl.ri.Error = FuzzError;
    for (const uint8_t library : {uint8_t(0), uint8_t(1)}) {
        ref_patch_record.switches.model_fixes = library;
        GlBrushData* d = nullptr;
        try {
            d = Gl_LoadBrushData("maps/fuzz.bsp", data, int(size));
        } catch (const Refused& r) {
            if (r.level != 1) __builtin_trap();   // a bad map must never be fatal
            continue;
        }
        Walk(d);
        Gl_FreeBrushData(d);
    }
    return 0;
}
