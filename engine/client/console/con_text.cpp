// The console's text ring: adding printed text with word wrap, new lines,
// fitting the ring to the screen width, the notify times and the scroll-back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"

Console con_state;

namespace {

void BlankRing() { con_state.text.fill(' '); }

uint8_t* RowPointer(int line) { return con_state.text.data() + size_t(Con_RowOf(line)) * size_t(con_state.row_width); }

bool WordCharacter(uint8_t c) { return c > ' ' && c < 0x80; }

// Characters of the word starting at text: bytes above the blank and below
// 0x80, at most the row width.
int WordLength(const uint8_t* text) {
    int n = 0;
    while (n < con_state.row_width && WordCharacter(text[n])) ++n;
    return n;
}

// The oldest line the scroll-back may show at the bottom.
void AddText(const char* text);

int OldestBottom() {
    const int oldest = con_state.write_line - con_state.row_count + 10;
    return std::min(oldest, con_state.write_line);
}

}  // namespace

int Con_RowOf(int line) {
    const int count = con_state.row_count > 0 ? con_state.row_count : 1;
    const int row = line % count;
    return row < 0 ? row + count : row;
}

const uint8_t* Con_RowText(int line) { return RowPointer(line); }

void Con_NewLine() {
    con_state.column = 0;
    if (con_state.bottom_line == con_state.write_line) ++con_state.bottom_line;
    ++con_state.write_line;
    memset(RowPointer(con_state.write_line), ' ', size_t(con_state.row_width));
}

void Con_AddText(const char* text) {
    if (!con_state.initialized || !text) return;
    if (const auto classify = engine_patch_record.client.console_text) classify(text);
    AddText(text);
    con_state.print_kind = 0;
}

namespace {

void AddText(const char* text) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    int mask = 0;
    if (p[0] == 1 || p[0] == 2) {
        mask = CON_HIGHLIGHT;
        ++p;
    }
    bool in_word = false;
    // A row begun by wrapping continues the line before it.
    bool wrapped = false;
    while (const uint8_t c = *p) {
        // A word that does not fit the rest of the row starts the next one.
        // Only a word's first character decides: the rest of a word longer
        // than a row then runs on to the row's end and breaks there.
        if (!in_word) {
            const int word = WordLength(p);
            if (word != con_state.row_width && con_state.column + word > con_state.row_width) {
                wrapped = con_state.column != 0;
                con_state.column = 0;
            }
        }
        in_word = WordCharacter(c);
        ++p;
        if (con_state.carriage_return) {
            con_state.carriage_return = 0;
            --con_state.write_line;
        }
        if (con_state.column == 0) {
            Con_NewLine();
            const size_t row = size_t(Con_RowOf(con_state.write_line));
            // With the library's notify rules, text printed while loading
            // is never a notify line.
            const bool timed = !engine_patch_record.client.console_notify_rules || cls.state == CONN_ACTIVE;
            con_state.row_times[row] = timed ? float(cls.real_time) : 0.0f;
            con_state.row_kinds[row] = uint8_t((con_state.print_kind & 0x7F) | (wrapped ? CON_ROW_CONTINUED : 0));
            wrapped = false;
        }
        switch (c) {
            case '\n':
                con_state.column = 0;
                break;
            case '\r':
                con_state.column = 0;
                con_state.carriage_return = 1;
                break;
            default:
                RowPointer(con_state.write_line)[con_state.column] = uint8_t(c | mask | con_state.colour_mask);
                if (++con_state.column >= con_state.row_width) {
                    con_state.column = 0;
                    wrapped = true;
                }
                break;
        }
    }
}

}  // namespace

void Con_FitToScreen() {
    int width = video.width / 8 - 2;
    if (const auto layout = engine_patch_record.client.console_layout; layout && video.width > 0) {
        int row_width = 0, char_size = 0;
        if (layout(video.width, video.height, &row_width, &char_size)) width = row_width;
    }
    if (width > CON_MAX_ROW_WIDTH) width = CON_MAX_ROW_WIDTH;
    if (width == con_state.row_width) return;

    if (width < 1) {
        // No video yet.
        con_state.row_width = CON_NARROW_WIDTH;
        con_state.row_count = Con_TextLimit() / CON_NARROW_WIDTH;
        BlankRing();
    } else {
        const int old_width = con_state.row_width;
        const int old_count = con_state.row_count;
        const int old_write = con_state.write_line;
        const std::vector<uint8_t> old(con_state.text.begin(),
                                       con_state.text.begin() + size_t(old_width) * size_t(old_count));
        const std::vector<uint8_t> old_kinds(con_state.row_kinds.begin(), con_state.row_kinds.begin() + old_count);
        const std::vector<float> old_times(con_state.row_times.begin(), con_state.row_times.begin() + old_count);
        const bool keep_times = engine_patch_record.client.console_notify_rules != 0;

        con_state.row_width = width;
        con_state.row_count = Con_TextLimit() / width;
        BlankRing();
        // The newest lines come along, cut to the narrower width, with the
        // newest landing in the last row.
        const int lines = old_width > 0 && old_count > 0 ? std::min(old_count, con_state.row_count) : 0;
        const int columns = std::min(old_width, width);
        for (int i = 0; i < lines; ++i) {
            int old_row = (old_write - i) % old_count;
            if (old_row < 0) old_row += old_count;
            const uint8_t* from = old.data() + size_t(old_row) * size_t(old_width);
            uint8_t* to = con_state.text.data() + size_t(con_state.row_count - 1 - i) * size_t(width);
            memcpy(to, from, size_t(columns));
            const size_t row = size_t(con_state.row_count - 1 - i);
            con_state.row_kinds[row] = old_kinds[size_t(old_row)];
            con_state.row_times[row] = keep_times ? old_times[size_t(old_row)] : 0.0f;
            // The oldest row carried over may continue a line left behind.
            if (keep_times && i == lines - 1 && con_state.row_count > old_count &&
                (con_state.row_kinds[row] & CON_ROW_CONTINUED)) {
                con_state.row_kinds[row] &= uint8_t(~CON_ROW_CONTINUED);
                con_state.row_times[row] = 0.0f;
            }
        }
        if (!keep_times) Con_ResetNotifyTimes();
    }
    // A line cut shorter than the text already written on it goes on in the
    // next row.
    if (con_state.column >= con_state.row_width) con_state.column = 0;
    con_state.write_line = con_state.row_count - 1;
    con_state.bottom_line = con_state.write_line;
}

void Con_ResetNotifyTimes() {
    if (!engine_patch_record.client.console_notify_rules || con_state.row_width <= 0) {
        con_state.row_times.fill(0.0f);
        return;
    }
    // Chat rows (their first character in the chat colour) keep their times.
    for (int row = 0; row < con_state.row_count; ++row)
        if (!(con_state.text[size_t(row) * size_t(con_state.row_width)] & CON_HIGHLIGHT))
            con_state.row_times[size_t(row)] = 0.0f;
}

void Con_ResetInputLine() {
    keys.lines[keys.edit_line & (KEY_LINES - 1)][1] = 0;
    keys.line_pos = 1;
}

void Con_ClearText() { BlankRing(); }

void Con_Scroll(int lines) {
    if (con_state.row_count <= 0) return;
    const int bottom = con_state.bottom_line + lines;
    con_state.bottom_line = std::clamp(bottom, OldestBottom(), con_state.write_line);
}

void Con_ScrollHome() {
    if (con_state.row_count > 0) con_state.bottom_line = OldestBottom();
}

void Con_ScrollEnd() { con_state.bottom_line = con_state.write_line; }

void Con_SetChatHighlight(int on) { con_state.colour_mask = on ? CON_HIGHLIGHT : 0; }
