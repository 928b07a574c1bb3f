/*
 * Decodes the console font into a 128 x 128 grid of palette indices. The loader starts the
 * foundation layers, reads the file through the engine's file system and hands the bytes to the
 * decoder, which checks the header, expands the runs and strips row padding.
 */
#include "support/console_font.h"

#include <algorithm>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"

namespace {

constexpr size_t kHeader = 128;
constexpr size_t kPaletteTail = 769;   // marker byte and 256 colours

}  // namespace

bool DecodeConsoleFont(const std::vector<uint8_t>& pcx, ConsoleFont* font) {
    if (pcx.size() < kHeader || pcx[0] != 0x0A || pcx[3] != 8) return false;
    // The bounds are inclusive and stored low byte first: 0 to 127 makes 128.
    const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    const int stride = pcx[66] | pcx[67] << 8;
    if (width != kFontSide || height != kFontSide || stride < width) return false;
    const bool has_palette = pcx.size() >= kHeader + kPaletteTail && pcx[pcx.size() - kPaletteTail] == 0x0C;
    // The palette tail is kept out of the run-length data, or its bytes could be read as pixels.
    const size_t end = has_palette ? pcx.size() - kPaletteTail : pcx.size();
    std::vector<uint8_t> rows(size_t(stride) * size_t(height));
    size_t in = kHeader, out = 0;
    while (out < rows.size() && in < end) {
        uint8_t b = pcx[in++];
        int run = 1;
        // A byte with both top bits set is a count for the byte after it: 0xC5 then 7 gives five
        // 7s.
        if ((b & 0xC0) == 0xC0) {
            run = b & 0x3F;
            if (in >= end) return false;
            b = pcx[in++];
        }
        while (run-- > 0 && out < rows.size()) rows[out++] = b;
    }
    if (out != rows.size()) return false;
    font->pixels.assign(size_t(kFontSide) * kFontSide, 0);
    // A stored row may be longer than 128 bytes; only its first 128 are pixels.
    for (int y = 0; y < kFontSide; ++y)
        std::copy_n(rows.begin() + long(y) * stride, kFontSide, font->pixels.begin() + long(y) * kFontSide);
    font->has_palette = has_palette;
    if (has_palette) std::copy(pcx.end() - 768, pcx.end(), font->palette);
    return true;
}

bool LoadConsoleFont(const std::filesystem::path& root, ConsoleFont* font) {
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    void* data = nullptr;
    const int length = FS_ReadWhole("pics/confont.pcx", &data);
    if (length <= 0) return false;
    const std::vector<uint8_t> pcx(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    FS_Release(data);
    return DecodeConsoleFont(pcx, font);
}
