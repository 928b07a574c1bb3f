// Feeds arbitrary bytes to the patch library's PNG reader of replacement
// pictures. A refused file is a null result (with the header's sizes when it
// is only too large); a decoded one must hold exactly
// width x height pixels within the reader's side limit. Anything the
// sanitizers or libFuzzer report is a fault.
#include <cstddef>
#include <cstdint>

#include "patch/render/pt_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > size_t(INT32_MAX)) return 0;
    int width = -1, height = -1;
    uint8_t* pixels = Patch_Png_Decode(data, int(size), &width, &height);
    if (!pixels) {
        // Refused: no sizes, or a picture too large to take with its header's
        // sizes (positive, one side past the limit).
        const bool none = width == 0 && height == 0;
        const bool too_large = width > 0 && height > 0 && (width > PNG_MAX_SIDE || height > PNG_MAX_SIDE);
        if (!none && !too_large) __builtin_trap();
        return 0;
    }
    if (width < 1 || height < 1 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) __builtin_trap();
    // Every pixel is there to be read (the sanitizer checks the block's end).
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uint32_t sum = pixels[bytes - 1];
    for (size_t i = 0; i < bytes; i += 61) sum += pixels[i];
    volatile uint32_t sink = sum;
    (void)sink;
    Patch_Png_Free(pixels);
    return 0;
}
