// HUD numbers with the digit pictures, and blocks of console-font text.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/video/vid.h"

namespace {

// Draws right-aligned HUD numbers out of digit pictures, and text blocks out of console
// characters. A number is turned into text cut to its field, every character is looked up and
// measured, and only then are the pictures drawn from left to right, because the start position
// depends on the total width. Text goes one line at a time through a shared routine that serves
// both the small and the large font. Nothing is kept between calls.
constexpr float kDigitScale = 0.75f;
constexpr float kStretchedAlpha = 0.75f;
constexpr int kFieldStep = 16;        // pixels of field per character
constexpr int kMinusColumn = 10;
constexpr int kTextLineMax = 1023;

// The characters a HUD number shows: "%i" cut to the field's width.
struct HudDigits {
    char text[16];
    int count;
};

// Keeps the leading characters when the value is too long: 1234 in a width of 3 shows 123, and
// -1234 shows -12. A width below 1 leaves out unfilled, so callers must stop on false.
bool FormatDigits(int width, int value, HudDigits* out) {
    if (width < 1) return false;
    width = std::min(width, HUD_NUMBER_MAX_WIDTH);
    snprintf(out->text, sizeof(out->text), "%i", value);
    out->count = std::min(int(strlen(out->text)), width);
    return true;
}

// The caller must have checked row; only the column is checked here.
const char* DigitPic(int row, char c) {
    const int column = c == '-' ? kMinusColumn : c - '0';
    if (column < 0 || column >= HUD_DIGIT_COLUMNS) return nullptr;
    return scr_hud_digit_pics[row][column];
}

// A digit picture's size times scale; a picture the renderer does not know
// takes the field's step.
void DigitSize(const char* name, float scale, int* w, int* h) {
    // Zeros stay in place if the renderer reports no size, which selects the fallback. At scale
    // 0.75 that gives 16 x 32, at 0.5 it gives 10 x 20.
    int pw = 0, ph = 0;
    ref.GetPicSize(&pw, &ph, name);
    if (pw <= 0 || ph <= 0) {
        *w = int(float(kFieldStep) * scale / kDigitScale);
        *h = *w * 2;
        return;
    }
    *w = int(float(pw) * scale + 0.5f);
    *h = int(float(ph) * scale + 0.5f);
}

void DrawTextBlock(const char* text, int x, int y, int centre_width, int xor_bits, bool large) {
    if (!text) return;
    // Only the line step differs between the fonts; both advance 8 pixels per character.
    const int line_step = large ? 12 : 8;
    while (*text) {
        const char* end = strchr(text, '\n');
        const int full = end ? int(end - text) : int(strlen(text));
        // Characters past the limit are dropped, not wrapped, since the next line starts after the
        // newline.
        const int length = std::min(full, kTextLineMax);
        // With a centre_width of 320, a line of 10 characters starts at x + 120. A line wider than
        // the field starts left of x.
        const int left = centre_width ? x + (centre_width - 8 * length) / 2 : x;
        for (int i = 0; i < length; ++i) {
            // The cast to unsigned keeps characters above 127 from turning negative before the
            // bits are flipped.
            const int c = (uint8_t(text[i]) ^ xor_bits) & 0xFF;
            if (large) ref.DrawCharLarge(left + 8 * i, y, c);
            else ref.DrawChar(left + 8 * i, y, c);
        }
        y += line_step;
        if (!end) break;
        text = end + 1;
    }
}

}  // namespace

void Scr_DrawHudNumber(int x, int y, int row, int width, int value, const HudDigitOffset* offsets) {
    HudDigits digits;
    if (!FormatDigits(width, value, &digits)) return;
    width = std::min(width, HUD_NUMBER_MAX_WIDTH);
    // The dirty area is larger with offsets because digits may then leave the plain field. It is
    // marked before the row check, so a bad row still marks it.
    if (offsets) {
        Scr_MarkDirtyPoint(x - 10, y - 10);
        Scr_MarkDirtyPoint(x + kFieldStep * width + 12, y + 33);
    } else {
        Scr_MarkDirtyPoint(x, y);
        Scr_MarkDirtyPoint(x + kFieldStep * width + 2, y + 23);
    }
    // A row outside the digit table (a status value a server chose) draws nothing.
    if (row < 0 || row >= HUD_DIGIT_ROWS) return;

    int advance[HUD_NUMBER_MAX_WIDTH] = {};
    int total = 0;
    for (int k = 0; k < digits.count; ++k) {
        int h = 0;
        // All widths are needed before the first digit can be placed.
        DigitSize(DigitPic(row, digits.text[k]), kDigitScale, &advance[k], &h);
        total += advance[k];
    }
    // Right-aligns the digits: width 3 with two digits of 16 pixels starts at x + 48 - 32 = x +
    // 16.
    int at = x + kFieldStep * width - total;
    for (int k = 0; k < digits.count; ++k) {
        // Offsets go by character from the left, not by field column, so a lone digit uses
        // offsets[0]. The table needs an entry for each character that can be shown.
        const int dx = offsets ? offsets[k].dx : 0;
        const int dy = offsets ? offsets[k].dy : 0;
        ref.DrawPicScaled(at + dx, y + dy, DigitPic(row, digits.text[k]), kDigitScale);
        at += advance[k];
    }
}

int Scr_HudDigitHeight(int row) {
    if (row < 0 || row >= HUD_DIGIT_ROWS) return 0;
    int w = 0, h = 0;
    DigitSize(DigitPic(row, '0'), kDigitScale, &w, &h);
    return h;
}

void Scr_DrawHudNumberStretched(int x, int y, int row, int width, int value, float scale) {
    HudDigits digits;
    if (!FormatDigits(width, value, &digits)) return;
    width = std::min(width, HUD_NUMBER_MAX_WIDTH);
    if (row < 0 || row >= HUD_DIGIT_ROWS) return;

    int w[HUD_NUMBER_MAX_WIDTH] = {}, h[HUD_NUMBER_MAX_WIDTH] = {};
    int total = 0;
    for (int k = 0; k < digits.count; ++k) {
        DigitSize(DigitPic(row, digits.text[k]), scale, &w[k], &h[k]);
        total += w[k];
    }
    // The field shrinks with scale, but the digits may be wider than it: width 3 at 0.5 gives 24
    // pixels, and three fallback digits of 10 then start at x - 6.
    int at = x + int(float(kFieldStep * width) * scale) - total;
    for (int k = 0; k < digits.count; ++k) {
        ref.DrawPicStretchedAlpha(at, y, w[k], h[k], DigitPic(row, digits.text[k]), kStretchedAlpha);
        at += w[k];
    }
}

void Scr_DrawTextBlock(const char* text, int x, int y, int centre_width, int xor_bits) {
    DrawTextBlock(text, x, y, centre_width, xor_bits, false);
}

void Scr_DrawTextBlockLarge(const char* text, int x, int y, int centre_width, int xor_bits) {
    DrawTextBlock(text, x, y, centre_width, xor_bits, true);
}
