// The game palette and colour matching.
#include "tools/pic/pic.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Full-brightness colour of each ramp after the grey one; a ramp's shades run
// from near black (shade 0) to this colour (shade 15).
constexpr Rgb kRamps[15] = {
    {200, 140, 80},   // 1 brown
    {140, 160, 200},  // 2 slate
    {80, 200, 80},    // 3 green
    {230, 50, 40},    // 4 red
    {240, 140, 30},   // 5 orange
    {250, 210, 60},   // 6 gold
    {250, 190, 160},  // 7 skin
    {170, 90, 220},   // 8 purple
    {230, 80, 200},   // 9 magenta
    {210, 190, 140},  // 10 sand
    {160, 180, 60},   // 11 olive
    {255, 255, 90},   // 12 yellow
    {60, 100, 255},   // 13 blue
    {255, 90, 20},    // 14 fire (shades brighten toward white, below)
    {120, 220, 220},  // 15 cyan
};

Palette Build() {
    Palette p{};
    for (int i = 0; i < 16; ++i) p[size_t(i * 3)] = p[size_t(i * 3 + 1)] = p[size_t(i * 3 + 2)] = uint8_t(i * 17);
    for (int ramp = 1; ramp < 16; ++ramp) {
        const Rgb base = kRamps[ramp - 1];
        for (int s = 0; s < 16; ++s) {
            int r = base.r * (s + 1) / 16, g = base.g * (s + 1) / 16, b = base.b * (s + 1) / 16;
            if (ramp == 14 && s > 10) {   // the fire ramp ends in yellow-white
                const int t = s - 10;
                r = 255;
                g = g + (255 - g) * t / 5;
                b = b + (220 - b) * t / 5;
            }
            const size_t at = size_t((ramp * 16 + s) * 3);
            p[at] = uint8_t(r);
            p[at + 1] = uint8_t(g);
            p[at + 2] = uint8_t(b);
        }
    }
    p[PALETTE_TRANSPARENT * 3] = 255;
    p[PALETTE_TRANSPARENT * 3 + 1] = 0;
    p[PALETTE_TRANSPARENT * 3 + 2] = 255;
    return p;
}

}  // namespace

const Palette& Pic_GamePalette() {
    static const Palette palette = Build();
    return palette;
}

int Pic_NearestIndex(const Palette& palette, uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        if (i == PALETTE_TRANSPARENT) continue;
        const long dr = long(palette[size_t(i * 3)]) - r, dg = long(palette[size_t(i * 3 + 1)]) - g,
                   db = long(palette[size_t(i * 3 + 2)]) - b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}
