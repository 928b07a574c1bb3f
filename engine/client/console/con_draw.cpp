// Drawing the dropped console: the sliding backdrop, the version text, the
// scroll-back, the download bar and the input line; and the small text
// helpers the HUD shares.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"

namespace {

constexpr const char* kBackdrop = "/pics/conback.tga";
constexpr uint8_t kBarLeft = 0x80, kBarCell = 0x81, kBarRight = 0x82, kBarDot = 0x83;
constexpr int kCursorGlyph = 10;   // 10 and 11 alternate

int CursorGlyph() { return kCursorGlyph + ((cls.real_time >> 8) & 1); }

// A line of glyphs built with a hard limit; appends past it are dropped.
struct GlyphLine {
    uint8_t data[CON_MAX_ROW_WIDTH * 2 + 64];
    int length = 0;
    void Put(uint8_t c) {
        if (length < int(sizeof(data))) data[length++] = c;
    }
    void Put(const char* s) {
        while (*s) Put(uint8_t(*s++));
    }
};

void DrawVersion(int width, int lines) {
    char version[64];
    snprintf(version, sizeof(version), "v%4.2f", double(CON_VERSION));
    const int length = int(strlen(version));
    const int x = width - 8 * length - 4;
    for (int i = 0; i < length; ++i) ref.DrawChar(x + 8 * i, lines - 12, uint8_t(version[i]) | CON_HIGHLIGHT);
}

void DrawDownloadBar() {
    ConsoleDownload dl{};
    if (!con_upcalls.download_status(&dl)) return;
    dl.name[sizeof(dl.name) - 1] = 0;
    const char* slash = strrchr(dl.name, '/');
    const char* name = slash ? slash + 1 : dl.name;

    const int width = con_state.row_width;
    const int x = width - width * 7 / 40;
    const int name_length = int(strlen(name));
    int cells = x - name_length - 8;
    GlyphLine bar;
    if (name_length > width / 3) {
        cells = x - width / 3 - 11;
        for (int i = 0; i < width / 3; ++i) bar.Put(uint8_t(name[i]));
        bar.Put("...");
    } else {
        bar.Put(name);
    }
    bar.Put(": ");
    bar.Put(kBarLeft);
    const int dot = dl.percent == 0 ? 0 : cells * std::clamp(dl.percent, 0, 100) / 100;
    for (int i = 0; i < cells; ++i) bar.Put(i == dot ? kBarDot : kBarCell);
    bar.Put(kBarRight);
    char sizes[64];
    snprintf(sizes, sizeof(sizes), " %dk / %dk", dl.received_kb, dl.total_kb);
    bar.Put(sizes);

    const int y = con_state.shown_height - 12;
    for (int i = 0; i < bar.length; ++i) ref.DrawChar(8 * (i + 1), y, bar.data[i]);
}

}  // namespace

void Con_DrawPanel(float fraction) {
    if (const auto panel = engine_patch_record.client.console_panel; panel && panel(fraction)) return;
    const int width = video.width, height = video.height;
    int lines = int(float(height) * fraction);
    if (lines <= 0) return;
    if (lines > height) lines = height;

    // The backdrop slides down with the console.
    ref.DrawPicStretched(0, lines - height, width, height, kBackdrop);
    Scr_MarkDirtyPoint(0, 0);
    Scr_MarkDirtyPoint(width - 1, lines - 1);
    DrawVersion(width, lines);

    con_state.shown_height = lines;
    int rows = (lines - 22) >> 3;
    int y = lines - 30;

    // Scrolled back: a row of arrows where the newest text would be.
    if (con_state.bottom_line != con_state.write_line) {
        for (int x = 0; x < con_state.row_width; x += 4) ref.DrawChar((x + 1) << 3, y, '^');
        y -= 8;
        --rows;
    }

    int line = con_state.bottom_line;
    for (int i = 0; i < rows; ++i, y -= 8, --line) {
        if (line < 0 || con_state.write_line - line >= con_state.row_count) break;
        const uint8_t* text = Con_RowText(line);
        Con_DrawRow(text, con_state.row_width, 8, y, con_state.row_kinds[size_t(Con_RowOf(line))]);
    }

    DrawDownloadBar();
    Con_DrawInputLine();
}

void Con_DrawInputLine() {
    if (cls.key_dest == KEYDEST_MENU) return;
    if (cls.state == CONN_ACTIVE && cls.key_dest != KEYDEST_CONSOLE) return;

    // The line is drawn from a copy as wide as the screen's rows, so a wide
    // screen never reaches past the key layer's 256-character line.
    const int width = con_state.row_width;
    const int cursor = std::clamp(keys.line_pos, 1, KEY_LINE_SIZE - 1);
    char* edit = keys.lines[keys.edit_line & (KEY_LINES - 1)];
    uint8_t shown[KEY_LINE_SIZE + CON_MAX_ROW_WIDTH];
    memcpy(shown, edit, size_t(cursor));
    shown[cursor] = uint8_t(CursorGlyph());
    const int end = std::max(width, cursor + 1);
    for (int i = cursor + 1; i < end; ++i) shown[i] = ' ';
    const int start = cursor >= width ? 1 + cursor - width : 0;

    const int y = con_state.shown_height - 22;
    for (int i = 0; i < width; ++i) ref.DrawChar(8 * (i + 1), y, shown[start + i]);

    // The edited text ends at the cursor.
    edit[cursor] = 0;
}

void Con_DrawRow(const uint8_t* text, int count, int x, int y, uint8_t kind) {
    float rgb[3];
    const auto colour = engine_patch_record.client.line_colour;
    if (colour && colour(kind & 0x7F, rgb)) {
        // Coloured by its kind: the highlight bit is the kind's to show.
        for (int i = 0; i < count; ++i, x += 8)
            if ((text[i] & 0x7F) != ' ') ref.DrawCharScaled(x, y, text[i] & 0x7F, rgb, 1.0f, 1.0f);
        return;
    }
    for (int i = 0; i < count; ++i, x += 8) ref.DrawChar(x, y, text[i]);
}

namespace {
// The patch library's text drawer, when it takes the text.
bool DrawnByLibrary(int x, int y, const char* text, const float* colour, int style) {
    const auto draw = engine_patch_record.client.draw_string;
    return draw && draw(x, y, text, colour, style);
}
}  // namespace

void Con_PutString(int x, int y, const char* text) {
    if (DrawnByLibrary(x, y, text, nullptr, 0)) return;
    for (; *text; ++text, x += 8) ref.DrawChar(x, y, uint8_t(*text));
}

void Con_PutStringHigh(int x, int y, const char* text) {
    if (DrawnByLibrary(x, y, text, nullptr, 1)) return;
    for (; *text; ++text, x += 8) ref.DrawChar(x, y, uint8_t(*text) ^ CON_HIGHLIGHT);
}

void Con_PutStringTinted(int x, int y, const char* text, const float* colour) {
    if (DrawnByLibrary(x, y, text, colour, 2)) return;
    for (; *text; ++text, x += 10) ref.DrawCharScaled(x, y, uint8_t(*text), colour, 1.0f, 1.0f);
}
