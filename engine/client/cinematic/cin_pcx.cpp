// The 8-bit run-length picture loader (".pcx").
#include <cstring>

#include "engine/client/cinematic/cin.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"

namespace {

constexpr int kHeaderSize = 128;
constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;

// Low byte first: the bytes 0x3F 0x01 give 63 + 256 = 319.
int Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

// Decodes the rows; false when the data ends before the picture does. A run
// is cut at the end of its row.
bool DecodeRows(const uint8_t* at, const uint8_t* end, uint8_t* out, int width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + size_t(y) * size_t(width);
        for (int x = 0; x < width;) {
            if (at >= end) return false;
            int value = *at++;
            int run = 1;
            // Two set top bits mark a run, with its length in the low six bits: 0xC5 0x07 writes
            // index 7 five times. An index of 0xC0 or above therefore needs a run even for one
            // pixel. A run of zero writes nothing but still uses up two bytes, so the loop ends.
            if ((value & 0xC0) == 0xC0) {
                run = value & 0x3F;
                if (at >= end) return false;
                value = *at++;
            }
            for (; run > 0 && x < width; --run) row[x++] = uint8_t(value);
        }
    }
    return true;
}

}  // namespace

void Cin_LoadPcx(const char* name, uint8_t** picture, uint8_t* palette, int* width, int* height) {
    *picture = nullptr;
    void* block = nullptr;
    const int length = FS_ReadWhole(name, &block);
    if (length < 0 || !block) return;
    const auto* bytes = static_cast<const uint8_t*>(block);
    // The header and the palette at the end are both needed.
    const bool header_ok = length >= kHeaderSize + CIN_PALETTE_SIZE && bytes[0] == 0x0A && bytes[1] == 5 &&
                           bytes[2] == 1 && bytes[3] == 8 && Le16(bytes + 8) < kMaxWidth &&
                           Le16(bytes + 10) < kMaxHeight;
    if (!header_ok) {
        Com_Print("Bad pcx file %s\n", name);
        FS_Release(block);
        return;
    }
    // The header holds the last column and row, so 319 means 320 pixels. The limits checked above
    // keep the picture within 640 x 480.
    const int w = Le16(bytes + 8) + 1;
    const int h = Le16(bytes + 10) + 1;
    auto* out = static_cast<uint8_t*>(Z_Malloc(w * h, ZONE_TAG_ENGINE));
    // These outputs are filled before decoding, so they change even when the rows then fail and
    // the picture stays null.
    if (palette) memcpy(palette, bytes + length - CIN_PALETTE_SIZE, CIN_PALETTE_SIZE);
    if (width) *width = w;
    if (height) *height = h;
    if (!DecodeRows(bytes + kHeaderSize, bytes + length, out, w, h)) {
        Com_Print("PCX file %s was malformed", name);
        Z_Free(out);
        out = nullptr;
    }
    *picture = out;
    // The picture is a separate zone block that the caller must free.
    FS_Release(block);
}
