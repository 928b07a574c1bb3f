// The console drawn by the library. Its character size and row width follow
// the screen and con_scale / con_maxwidth; rows show in their kind's colour;
// the panel's backdrop takes con_brightness and, over a running game,
// con_alpha; the notify lines (con_notifylines of them) leave chat out, and
// chat gets its own fading area and input line in a virtual screen 960
// units high.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/client_state.h"
#include "shared/console_record.h"
#include "shared/key_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_console.h"
#include "patch/client/pt_console_edit.h"
#include "patch/screen/pt_console_screen.h"
#include "patch/screen/pt_menu.h"
#include "patch/render/pt_renderer.h"

namespace {

constexpr const char* kBackdrop = "/pics/conback.tga";
constexpr float kAlternate[3] = {0.9f, 0.9f, 0.9f};
constexpr float kScrollMark[3] = {1.0f, 1.0f, 0.5f};
constexpr float kOrdinary[3] = {0.775f, 0.7f, 0.625f};
// 13/22, which Patch_Con_DrawText turns into a glyph scale of 22 * 0.59090906 / 8 = 1.625.
constexpr float kScaledAspect = 0.59090906f;
constexpr float kTintedAdvance = 10.0f;   // pixels per letter of coloured text
// A code placed in a text to stand for the cursor; Glyph turns it into an underscore with a colour
// of its own.
constexpr int kCursorCode = 11;
// The font's n with a tilde, and its capital.
constexpr int kSmallNTilde = 5;
constexpr int kCapitalNTilde = 22;
// Characters kept of one joined chat entry; what is longer is cut.
constexpr int kChatEntry = 300;
constexpr float kChatHeight = 960.0f;
constexpr float kChatAdvance = 11.0f;
constexpr float kChatStep = 18.0f;
constexpr float kChatSmallestLetter = 8.0f;   // pixels

// The console's letter size in pixels, set by ConsoleLayout and read by the row, panel and input
// drawing. It stays 8 until the first layout and is never below 1.
int g_char_size = 8;

PatchRecord* Engine() { return Patch_Engine(); }

const RefExports* Ref(PatchRecord* r) { return r->state.ref; }

// A variable that is missing, infinite or not a number gives the fallback, so callers can clamp or
// convert the result without checking.
float Value(PATCH_VAR which, float fallback) {
    const ConsoleVariable* v = Patch_Var(which);
    return v && std::isfinite(v->value) ? v->value : fallback;
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

void WriteBack(const char* name, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    Engine()->services.Cvar_SetString(name, text);
}

// Alpha through the renderer's picture modulation (the glyphs take it).
void SetAlpha(float alpha) {
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    if (!renderer || !renderer->screen.pic_colour) return;
    const float rgba[4] = {1, 1, 1, alpha};
    // The modulation stays in force for later drawing until null is passed, so whoever sets an
    // alpha below 1 must call again with 1.
    renderer->screen.pic_colour(alpha < 1.0f ? rgba : nullptr);
}

// Turns a text byte into the font cell to draw. The caller's colour is replaced only for the
// cursor code.
int Glyph(int c, bool upper, const float** colour) {
    if (c == kCursorCode) {
        *colour = kAlternate;
        return '_';
    }
    if (c >= 29 && c <= 31) return '=';
    // 0x80 to 0x85 keep their own cells; a higher code loses its top bit, so 0xC1 becomes 'A'.
    // These codes return before the capitals step, whatever `upper` says.
    if (c >= 0x80) return c <= 0x85 ? c : c & 0x7F;
    if (upper) {
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        // The accented letters go to their capitals' cells, as in the
        // menus: the font's 128..131 are the download bar's pieces.
        if (c == kSmallNTilde) return kCapitalNTilde;
        for (const PtMenuCapital& k : PT_MENU_CAPITALS)
            if (c == k.mark) return k.glyph;
    }
    return c;
}

// Works out the console's row width and letter size for a screen size. Without the variables it
// starts from scale 0 and width 126, and nothing is written back.
int ConsoleLayout(int width, int height, int* row_width, int* char_size) {
    ConsoleVariable* scale_var = Patch_Var(PATCH_VAR_CON_SCALE);
    ConsoleVariable* width_var = Patch_Var(PATCH_VAR_CON_MAXWIDTH);
    float scale = scale_var ? scale_var->value : 0.0f;
    float max_width = width_var ? width_var->value : 126.0f;
    // Patch_Con_Layout may change both values in place; these copies show whether it did. A value
    // that is not a number equals nothing, not even itself, so it is written back as well.
    const float scale_in = scale, width_in = max_width;
    const ConLayout l = Patch_Con_Layout(width, height, &scale, &max_width);
    // Values below the limits (or not numbers) are set to them for good.
    if (scale_var && !(scale == scale_in)) WriteBack("con_scale", scale);
    if (width_var && !(max_width == width_in)) WriteBack("con_maxwidth", max_width);
    // Zero must not get through: the caret row in Panel steps by this size and would never reach
    // the edge of the screen.
    g_char_size = l.char_size > 0 ? l.char_size : 8;
    *row_width = l.line_width;
    *char_size = g_char_size;
    return 1;
}

// Integer arithmetic, rounded down: letters of 8 pixels give lines of 13, letters of 11 give 19
// and letters of 16 give 27.
int LineHeight() { return g_char_size * 19 / 11; }

void DrawRow(const uint8_t* row, int width, int x, int y, int kind) {
    float rgb[3];
    Patch_Con_KindColour(kind & 0x7F, rgb);
    // Patch_Con_DrawText scales glyphs by 22 * aspect / 8, so size / 22 comes out as size / 8:
    // letters of 16 pixels are drawn at scale 2.
    const float aspect = float(g_char_size) / 22.0f;
    char text[PATCH_CON_TEXT_CAPACITY / CON_MIN_LINE_WIDTH];
    int n = width < int(sizeof text) ? width : int(sizeof text) - 1;
    // The top bit is dropped because on a row's first character it marks chat (see ChatRow) and is
    // no part of the letter. The copy has no terminator; its length goes along as the count.
    for (int i = 0; i < n; ++i) text[i] = char(row[i] & 0x7F);
    while (n > 0 && text[n - 1] == ' ') --n;
    Patch_Con_DrawText(x, y, text, rgb, float(g_char_size), aspect, n, 1.0f, false);
}

bool CursorShown(const ClientSession& session) {
    // The cursor blinks, 256 ms shown and 256 ms hidden, but an edit shows it at once for 50 ms,
    // even in the hidden half.
    return session.real_time - Patch_LastEditMs() < 50 || (session.real_time & 256) != 0;
}

// The edited line from `from`: what shows of it in `cells` characters,
// scrolled so that the cursor stays within them; the cursor's cell within
// them in *cursor_cell.
int ShownLine(const char* line, int length, int cursor, int from, int cells, char* out, int size, int* cursor_cell) {
    int start = from;
    // Scrolls just far enough to put the cursor in the last cell: with from 0, 10 cells and the
    // cursor at 12, the text starts at 3 and the cursor is in cell 9.
    if (cursor - start >= cells) start = cursor - cells + 1;
    *cursor_cell = cursor - start;
    int n = 0;
    for (int i = start; n < size - 1 && n < cells && i < length; ++i, ++n) out[n] = line[i];
    out[n] = 0;
    return n;
}

// An edited line at (x, y), scrolled so that the cursor stays within `cells`.
// The cursor is drawn over its cell (blanks are not drawn), so the letter
// under it stays readable.
void DrawEditedLine(int x, int y, const char* line, int length, int cursor, int cells, const float* rgb, int size,
                    bool cursor_on) {
    char shown[KEY_LINE_SIZE + 8];
    int cursor_cell = 0;
    const int n = ShownLine(line, length, cursor, 0, cells, shown, int(sizeof shown), &cursor_cell);
    const float advance = float(size), aspect = float(size) / 22.0f;
    Patch_Con_DrawText(x, y, shown, rgb, advance, aspect, n, 1.0f, false);
    // The mark and its terminator must both fit into the buffer; a cursor further right is not
    // drawn.
    if (!cursor_on || cursor_cell < 0 || cursor_cell >= int(sizeof shown) - 1) return;
    char mark[sizeof shown];
    // Blanks move the position on without drawing, so the mark lands exactly over its letter as
    // long as both calls use the same advance.
    memset(mark, ' ', size_t(cursor_cell));
    mark[cursor_cell] = char(kCursorCode);
    mark[cursor_cell + 1] = 0;
    Patch_Con_DrawText(x, y, mark, rgb, advance, aspect, cursor_cell + 1, 1.0f, false);
}

void DrawInputLine(PatchRecord* r, int bottom) {
    const ClientSession& session = *r->state.cls;
    if (session.key_dest == KEYDEST_MENU) return;
    // In a running game the line shows only while the console has the keys; without one it shows
    // whenever the menu is not open.
    if (session.state == CONN_ACTIVE && session.key_dest != KEYDEST_CONSOLE) return;
    KeyState* k = r->state.keys;
    // The mask wraps the line number around the history, which works only while KEY_LINES is a
    // power of two.
    const char* line = k->lines[k->edit_line & (KEY_LINES - 1)];
    const int length = int(strnlen(line, KEY_LINE_SIZE - 1));
    // Column 0 holds the prompt, so the cursor starts at 1; it goes no further than just behind
    // the last letter.
    int cursor = k->line_pos < 1 ? 1 : k->line_pos > length ? length : k->line_pos;
    const int cells = r->state.console->row_width > 1 ? r->state.console->row_width : 78;
    // The prompt scrolls away with the text once the cursor needs the room.
    const float rgb[3] = {0.775f, 0.7f, 0.625f};
    DrawEditedLine(8, bottom, line, length, cursor, cells, rgb, g_char_size, CursorShown(session));
}

// Draws the pulled-down console over the top `fraction` of the screen, from the input line
// upwards. `y` is the next free row: the download line and the scroll mark each take one and push
// the text up. It returns 0 before anything is drawn when a needed part is missing, otherwise 1,
// even with nothing to show.
int Panel(float fraction) {
    PatchRecord* r = Engine();
    const RefExports* ref = r ? Ref(r) : nullptr;
    if (!ref || !r->state.console || !r->state.cls || !r->state.keys || !r->screen.video_width) return 0;
    const int width = *r->screen.video_width, height = *r->screen.video_height;
    int lines = int(float(height) * fraction);
    if (lines <= 0) return 1;
    if (lines > height) lines = height;
    const ClientSession& session = *r->state.cls;
    Console* con = r->state.console;

    const float brightness = Clamp01(Value(PATCH_VAR_CON_BRIGHTNESS, 1));
    const float alpha = session.state == CONN_ACTIVE && session.key_dest != KEYDEST_MENU ? Clamp01(Value(PATCH_VAR_CON_ALPHA, 1)) : 1.0f;
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    const float tint[4] = {brightness, brightness, brightness, alpha};
    const bool tinted = renderer && renderer->screen.pic_colour && (brightness < 1 || alpha < 1);
    if (tinted) renderer->screen.pic_colour(tint);
    // The picture keeps the full screen height and is moved up, so its lower edge meets the
    // panel's: at half of 480 lines it starts at -240.
    if (ref->DrawPicStretchedAlpha) ref->DrawPicStretchedAlpha(0, lines - height, width, height, kBackdrop, alpha);
    else ref->DrawPicStretched(0, lines - height, width, height, kBackdrop);
    // This must come before the text: letters drawn at alpha 1 do not touch the modulation and
    // would take on the backdrop's tint.
    if (tinted) renderer->screen.pic_colour(nullptr);

    const int line_height = LineHeight();
    // With 240 lines and letters of 8 pixels the input line is at 240 - 13 - 12 = 215 and the
    // first row above it at 202.
    const int input_y = lines - line_height - 12;
    DrawInputLine(r, input_y);
    int y = input_y - line_height;
    char name[128];
    int received = 0, count = 0, percent = 0;
    if (r->client.CL_DownloadProgress &&
        r->client.CL_DownloadProgress(name, int(sizeof name), &received, &count, &percent)) {
        // The chunked download in progress, a line above the input line.
        char progress[192];
        const int n = std::snprintf(progress, sizeof progress, "%s: %dk / %dk (%d%%)\n", name, received, count, percent);
        // snprintf returns the length it wanted, which can exceed the buffer; it is cut to what
        // was stored, and the line break at the end is left out of the drawing.
        const int shown = n < 0 ? 0 : n >= int(sizeof progress) ? int(sizeof progress) - 1 : n;
        Patch_Con_DrawText(8, y, progress, kAlternate, float(g_char_size), float(g_char_size) / 22.0f,
                           shown > 0 && progress[shown - 1] == '\n' ? shown - 1 : shown, 1.0f, false);
        y -= line_height;
    }
    if (con->bottom_line != con->write_line) {
        // Scrolled back: a row of carets across the screen.
        char marks[1100];
        int n = 0;
        // One caret for every four letters. The limit leaves room for a whole group of four, and
        // the array is drawn by count, without a terminator.
        for (int x = 8; x < width - g_char_size && n < int(sizeof marks) - 4; x += g_char_size * 4) {
            memcpy(marks + n, "^   ", 4);
            n += 4;
        }
        Patch_Con_DrawText(8, y, marks, kScrollMark, float(g_char_size), float(g_char_size) / 22.0f, n, 0.5f, false);
        y -= line_height;
    }
    // Goes from the newest visible row back in time and up the screen; the limit of -line_height
    // lets a row cut by the top edge still be drawn.
    for (int line = con->bottom_line; y > -line_height; y -= line_height, --line) {
        // The text is a ring of row_count rows: a line that far behind write_line has been
        // overwritten. An empty ring must also stop here, before the division below.
        if (line < 0 || con->write_line - line >= con->row_count || con->row_count <= 0) break;
        int row = line % con->row_count;
        if (row < 0) row += con->row_count;
        DrawRow(con->text.data() + size_t(row) * size_t(con->row_width), con->row_width, 8, y,
                con->row_kinds[size_t(row)]);
    }
    return 1;
}

// The top bit of a row's first character marks chat; a continued row is judged by the row its
// entry starts with.
bool ChatRow(const uint8_t* row) { return (row[0] & 0x80) != 0; }

struct ChatEntry {
    char text[kChatEntry + 1];
    int kind;
    float time;
};

// Joins a chat row with the rows that continue it.
void JoinEntry(const Console& con, int line, ChatEntry* e) {
    int n = 0;
    for (int l = line; l <= con.write_line; ++l) {
        int row = l % con.row_count;
        if (row < 0) row += con.row_count;
        // The entry ends at the first later row that does not carry the continued flag.
        if (l != line && !(con.row_kinds[size_t(row)] & CON_KIND_CONTINUED)) break;
        const uint8_t* text = con.text.data() + size_t(row) * size_t(con.row_width);
        int length = con.row_width;
        while (length > 0 && (text[length - 1] & 0x7F) == ' ') --length;
        for (int i = 0; i < length && n < kChatEntry; ++i) e->text[n++] = char(text[i] & 0x7F);
    }
    while (n > 0 && e->text[n - 1] == ' ') --n;
    e->text[n] = 0;
    // A leading ':' is not shown. Moving n bytes takes the terminator along.
    if (e->text[0] == ':') memmove(e->text, e->text + 1, size_t(n));
}

// Display lines of an entry, wrapped at blanks or hyphens to `cells`.
int WrapEntry(const char* text, int cells, int starts[], int lengths[], int max) {
    int count = 0;
    const int total = int(strlen(text));
    int at = 0;
    while (at < total && count < max) {
        int take = total - at;
        if (take > cells) {
            take = cells;
            // Looks for a break from the last cell back to the middle: with 20 cells a line ends
            // after character 20 down to 11. The blank or hyphen stays on its line; without one
            // the word is cut at the full width.
            for (int i = cells; i > cells / 2; --i)
                if (text[at + i - 1] == ' ' || text[at + i - 1] == '-') {
                    take = i;
                    break;
                }
        }
        starts[count] = at;
        lengths[count] = take;
        ++count;
        at += take;
        while (at < total && text[at] == ' ') ++at;
    }
    return count;
}

// Draws the recent chat entries upwards from a fixed height, the newest lowest. Positions are in
// virtual units and are divided by `scale`, units per pixel, only when drawn.
void DrawChat(PatchRecord* r, int width, int height, float now, float notify_seconds) {
    const Console& con = *r->state.console;
    float scale = kChatHeight / float(height);
    // 27.5 * 30 is 825, so a narrow screen gets a virtual width of exactly 825: 800x1000 starts at
    // 0.96, which gives 768 units, and changes to 1.03125.
    if (float(width) * scale / 27.5f < 30.0f) scale = 825.0f / float(width);
    // Letters of at least the font's own 8 pixels: on a small screen the
    // chat's virtual screen is smaller rather than its letters unreadable.
    scale = std::min(scale, kChatAdvance / kChatSmallestLetter);
    const float virtual_width = float(width) * scale;
    // 22 units are the indent of a wrapped line, so that one fits too. On 640x480 the scale is cut
    // from 2 to 1.375, the width is 880 units and (880 - 22) / 11 gives 78 cells.
    const int cells = int((virtual_width - 22.0f) / kChatAdvance);
    const int max_lines = Patch_Con_ClampLines(Value(PATCH_VAR_CL_CHATLINES, 8));
    const int oldest = con.write_line - con.row_count + 1;
    // The lower edge of the chat, at 77.5% of the screen's height whatever the scale: pixel 372 of
    // 480.
    float y = float(height) * scale * 0.775f;
    int shown = 0;
    // The limit counts wrapped lines but is tested between entries, so an entry is never cut: with
    // 7 of 8 lines used, one of three lines is still drawn whole.
    for (int line = con.write_line; line >= oldest && line >= 0 && shown < max_lines; --line) {
        int row = line % con.row_count;
        if (row < 0) row += con.row_count;
        const uint8_t kind = con.row_kinds[size_t(row)];
        const uint8_t* text = con.text.data() + size_t(row) * size_t(con.row_width);
        // Continued rows are passed over here; JoinEntry picks them up from the entry's first row.
        if ((kind & CON_KIND_CONTINUED) || !ChatRow(text)) continue;
        const float alpha = Patch_Con_ChatAlpha(con.row_times[size_t(row)], now, notify_seconds);
        if (alpha <= 0.0f) continue;
        ChatEntry e{};
        JoinEntry(con, line, &e);
        int starts[32], lengths[32];
        const int n = WrapEntry(e.text, cells > 8 ? cells : 8, starts, lengths, 32);
        float rgb[3];
        Patch_Con_KindColour(kind & 0x7F, rgb);
        // The whole entry's height is taken first, then its lines are drawn downwards from there,
        // so they read in order.
        y -= kChatStep * float(n);
        for (int i = 0; i < n; ++i) {
            // Wrapped lines are set in by one letter, which shows where an entry begins.
            const float x = i == 0 ? 11.0f : 22.0f;
            Patch_Con_DrawText(int(x / scale), int((y + kChatStep * float(i)) / scale), e.text + starts[i], rgb,
                               kChatAdvance / scale, kChatAdvance / scale / 22.0f, lengths[i], alpha, false);
        }
        shown += n;
    }
}

void DrawChatInput(PatchRecord* r, int y) {
    const ClientSession& session = *r->state.cls;
    KeyState* k = r->state.keys;
    int size = g_char_size + 2;
    if (size < 11) size = 11;
    const bool team = k->chat_team != 0;
    const float white[3] = {0.9f, 0.9f, 0.9f};
    const char* prompt = team ? "say_team:" : "say:";
    Patch_Con_DrawText(7, y, prompt, white, float(size), float(size) / 22.0f, -1, 1.0f, false);
    // The prompt's letters and one blank: 9 + 1 for "say_team:", 4 + 1 for "say:".
    const int skip = team ? 10 : 5;
    const int width = *r->screen.video_width;
    // At width 640 with letters of 11 pixels, 633 / 11 gives 57 cells, which leaves 51 for "say:"
    // and 46 for "say_team:".
    const int cells = (width - 7) / size - skip - 1;
    // A length outside the buffer counts as an empty line.
    const int length = k->chat_length < 0 || k->chat_length >= CHAT_SIZE ? 0 : k->chat_length;
    DrawEditedLine(7 + skip * size, y, k->chat, length, Patch_ChatCursor(), cells > 1 ? cells : 1, white, size,
                   CursorShown(session));
}

// Draws what shows without the console panel: the notify rows from the top of the screen, the chat
// area, and the chat input line under the last notify row while a message is typed. Like Panel, it
// returns 0 only when a needed part is missing.
int Notify() {
    PatchRecord* r = Engine();
    if (!r || !Ref(r) || !r->state.console || !r->state.cls || !r->state.keys || !r->screen.video_width) return 0;
    const Console& con = *r->state.console;
    const ClientSession& session = *r->state.cls;
    // Each row number below is taken modulo row_count, so an empty console must leave here.
    if (con.row_count <= 0 || con.row_width <= 0) return 1;
    const int width = *r->screen.video_width, height = *r->screen.video_height;
    const float now = float(session.real_time);
    const ConsoleVariable* notify_var = r->services.Cvar_Find ? r->services.Cvar_Find("con_notifytime") : nullptr;
    const float notify_seconds = notify_var && std::isfinite(notify_var->value) ? notify_var->value : 8.0f;
    // With the console open no notify rows are wanted, but the chat area is still drawn.
    const int wanted = session.key_dest == KEYDEST_CONSOLE ? 0 : Patch_Con_ClampLines(Value(PATCH_VAR_CON_NOTIFYLINES, 4));

    // The newest timed rows that are not chat, oldest at the top.
    int lines[32];
    int count = 0;
    // The oldest line still in the ring: with write_line 500 and 100 rows it is 401.
    const int oldest = con.write_line - con.row_count + 1;
    for (int line = con.write_line; line >= oldest && line >= 0 && count < wanted; --line) {
        int row = line % con.row_count;
        if (row < 0) row += con.row_count;
        if (!Patch_Con_NotifyVisible(con.row_times[size_t(row)], now, notify_seconds)) continue;
        // A chat entry goes to the chat area with its continued rows.
        int first = line;
        while (first > oldest && (con.row_kinds[size_t((first % con.row_count + con.row_count) % con.row_count)] &
                                  CON_KIND_CONTINUED))
            --first;
        // The second addition and modulo keep the index in range even for a negative line number.
        const int first_row = (first % con.row_count + con.row_count) % con.row_count;
        if (ChatRow(con.text.data() + size_t(first_row) * size_t(con.row_width))) continue;
        lines[count++] = line;
    }
    int y = 0;
    const int line_height = LineHeight();
    // The list is newest first, so it is drawn from its end. Afterwards `y` is the first free row,
    // where the chat input goes.
    for (int i = count - 1; i >= 0; --i, y += line_height) {
        const int row = (lines[i] % con.row_count + con.row_count) % con.row_count;
        DrawRow(con.text.data() + size_t(row) * size_t(con.row_width), con.row_width, 8, y,
                con.row_kinds[size_t(row)]);
    }
    DrawChat(r, width, height, now, notify_seconds);
    if (session.key_dest == KEYDEST_MESSAGE) DrawChatInput(r, y);
    return 1;
}

}  // namespace

void Patch_Con_DrawText(int x, int y, const char* text, const float* colour, float advance, float aspect, int count,
                        float alpha, bool upper) {
    PatchRecord* r = Engine();
    const RefExports* ref = r ? Ref(r) : nullptr;
    if (!ref || !ref->DrawCharScaled || !text) return;
    // A negative count means up to the terminator; with a count given, the text needs none.
    if (count < 0) count = int(strlen(text));
    const float side = 22.0f * aspect / 8.0f;
    if (alpha < 1.0f) SetAlpha(alpha);
    float at = float(x);
    // The position is kept as a fraction and rounded down only for drawing, so a step such as
    // 12.375 pixels does not add up to an error along a long line.
    for (int i = 0; i < count; ++i, at += advance) {
        const int c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == 0) continue;
        // Set again for each letter, because Glyph may have put the cursor's colour in its place.
        const float* rgb = colour;
        const int glyph = Glyph(c, upper, &rgb);
        ref->DrawCharScaled(int(at), y, glyph, rgb, side, side);
    }
    if (alpha < 1.0f) SetAlpha(1.0f);
}

void Patch_Con_DrawScaledString(int x, int y, const char* text, const float* colour) {
    Patch_Con_DrawText(x, y, text, colour, 8.0f, kScaledAspect, -1, 1.0f, true);
}

namespace {

// The engine's string drawers: plain and highlighted text in the scaled
// font, coloured text at 10-pixel steps.
int DrawString(int x, int y, const char* text, const float* colour, int style) {
    PatchRecord* r = Engine();
    const RefExports* ref = r ? Ref(r) : nullptr;
    if (!ref || !ref->DrawCharScaled || !text) return 0;
    // Only the default case looks at `colour`; styles 0 and 1 have fixed colours and are drawn in
    // capitals.
    switch (style) {
        case 0: Patch_Con_DrawScaledString(x, y, text, kOrdinary); break;
        case 1: Patch_Con_DrawScaledString(x, y, text, kAlternate); break;
        // Coloured text: each letter as wide as its 10-pixel step (a side of
        // the step over the 22-unit cell), so neighbours do not overlap.
        default:
            Patch_Con_DrawText(x, y, text, colour ? colour : kAlternate, kTintedAdvance, kTintedAdvance / 22.0f, -1,
                               1.0f, false);
            break;
    }
    return 1;
}

}  // namespace

// DrawString, ConsoleLayout, Panel and Notify are reached only through the slots filled here, so
// their signatures must match what each slot expects.
void Patch_AddConsoleScreenEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DRAW_STRING>(&DrawString));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_CONSOLE_LAYOUT>(&ConsoleLayout));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_CONSOLE_PANEL>(&Panel));
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_CONSOLE_NOTIFY>(&Notify));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_CONSOLE_NOTIFY_RULES>(1));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_CONSOLE_TOGGLE_ANYWHERE>(1));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_CONSOLE_PLAIN_TEXT>(1));
}
