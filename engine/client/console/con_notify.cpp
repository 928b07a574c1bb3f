// Over the game: the classic notify lines, the fading chat area and the chat
// prompt.
//
// The chat area looks only at lines the ring still holds and stops at the
// first line too old to show (line times never decrease towards newer lines),
// so its cost stays bounded by the ring however many lines were printed, and
// each line is counted once.
#include <algorithm>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"

namespace {

constexpr int kCursorGlyph = 10;
constexpr int kFontCell = 8;   // pixels of a console-font letter at scale 1

struct NotifyVars {
    ConsoleVariable* notifytime;
    ConsoleVariable* oldchat;
};

NotifyVars Vars() {
    static NotifyVars vars{};
    static int generation = -1;
    if (generation != Cvar_Generation()) {
        generation = Cvar_Generation();
        vars.notifytime = Cvar_FindOrCreate("con_notifytime", "8", 0);
        vars.oldchat = Cvar_FindOrCreate("cl_oldchat", "0", CVAR_ARCHIVE);
    }
    return vars;
}

bool IsChat(const uint8_t* row) { return (row[0] & CON_HIGHLIGHT) != 0; }

bool IsBlank(uint8_t c) { return (c & 0x7F) == ' '; }

// Text length of a row without its trailing blanks.
int TrimmedLength(const uint8_t* row) {
    int n = con_state.row_width;
    while (n > 0 && IsBlank(row[n - 1])) --n;
    return n;
}

// Lays one chat line out: calls put(column, character) for each character
// drawn and wrap() before each new display line; returns the wrap count.
// Every display line starts at column 1, so a row holds at most `hard`
// characters: the line wraps before any character that would go past the
// hard width, and at a blank before a word once past the soft width. A blank
// the line wraps at is dropped.
template <class Put, class Wrap>
int LayChatLine(const uint8_t* row, int soft, int hard, Put put, Wrap wrap) {
    const int length = TrimmedLength(row);
    int wraps = 0;
    int k = 1;
    for (int i = 0; i < length; ++i) {
        const uint8_t c = row[i];
        const bool next_blank = i + 1 >= length || IsBlank(row[i + 1]);
        const bool at_blank = IsBlank(c);
        if (k > hard || (k > soft && at_blank && !next_blank)) {
            ++wraps;
            wrap();
            k = 1;
            if (at_blank) continue;
        }
        if (i == 0 && (c & 0x7F) == ':') continue;
        put(k, c);
        ++k;
    }
    return wraps;
}

float ChatAlpha(float age, float notify_ms, float base) {
    if (age < notify_ms) return base;
    if (!(notify_ms > 0)) return 0;   // no fade time: gone
    const float fade = 1.0f - (age - notify_ms) / notify_ms;
    return base * std::clamp(fade, 0.0f, 1.0f);
}

}  // namespace

void Con_DrawNotifyLines() {
    if (const auto notify = engine_patch_record.client.console_notify; notify && notify()) return;
    const NotifyVars vars = Vars();
    const float notify_ms = vars.notifytime->value * 1000.0f;
    const bool oldchat = vars.oldchat->value != 0;
    const float now = float(cls.real_time);
    const float xs = float(video.width) / 640.0f;
    const int oldest = std::max(0, con_state.write_line - con_state.row_count + 1);
    int y = 0;

    // Classic notify lines.
    for (int line = con_state.write_line - (CON_NOTIFY_LINES - 1); line <= con_state.write_line; ++line) {
        if (line < oldest) continue;
        const float time = con_state.row_times[size_t(Con_RowOf(line))];
        if (time == 0 || now - time > notify_ms) continue;
        const uint8_t* row = Con_RowText(line);
        if (!oldchat && IsChat(row)) continue;
        Con_DrawRow(row, con_state.row_width, 2, y, con_state.row_kinds[size_t(Con_RowOf(line))]);
        y += 8;
    }

    if (!oldchat) {
        const int soft = int(24 * xs), hard = int(30 * xs);
        // A letter fills its column: the font's 8-pixel cell stretched
        // alike across and down, and never below its own size, so that no
        // row or column of a letter is lost on a small screen; lines never
        // overlap.
        const int column = std::max(int(6 * xs), kFontCell), step = std::max(int(9 * xs), column + 1);
        const float glyph = float(column) / float(kFontCell);
        const float chat_ms = 2 * notify_ms;

        // Counting pass, newest first.
        int count = 0;
        int first = con_state.write_line + 1;
        for (int line = con_state.write_line; line >= oldest && count < CON_CHAT_LINES; --line) {
            const float time = con_state.row_times[size_t(Con_RowOf(line))];
            if (time == 0) continue;   // a console-only line between two chat lines
            if (now - time > chat_ms) break;
            const uint8_t* row = Con_RowText(line);
            if (!IsChat(row)) continue;
            count += 1 + LayChatLine(row, soft, hard, [](int, uint8_t) {}, [] {});
            first = line;
        }

        // The area ends three quarters down the screen: its height follows
        // the screen's height, so a wide screen does not push it off the
        // bottom edge.
        const float ys = float(video.height) / 480.0f;
        y = int(360 * ys) - count * step;
        for (int line = first; line <= con_state.write_line; ++line) {
            const float time = con_state.row_times[size_t(Con_RowOf(line))];
            if (time == 0 || now - time > chat_ms) continue;
            const uint8_t* row = Con_RowText(line);
            if (!IsChat(row)) continue;
            const bool quoted = (row[0] & 0x7F) == '>';
            const float base = quoted ? 1.0f : 0.5f;
            // The fourth entry carries the line's fade for a renderer that reads it.
            const float colour[4] = {1.0f, 1.0f, quoted ? 0.5f : 1.0f, ChatAlpha(now - time, notify_ms, base)};
            LayChatLine(
                row, soft, hard,
                [&](int k, uint8_t c) { ref.DrawCharScaled(k * column, y, c, colour, glyph, glyph); },
                [&] { y += step; });
            y += step;
        }
    }

    // The chat prompt.
    if (cls.key_dest == KEYDEST_MESSAGE) {
        static const float white[3] = {1.0f, 1.0f, 1.0f};
        int skip;
        if (keys.chat_team) {
            Con_PutStringTinted(2, y, "say_team:", white);
            skip = 9;
        } else {
            Con_PutStringTinted(2, y, "say:", white);
            skip = 5;
        }
        const int length = std::clamp(keys.chat_length, 0, CHAT_SIZE - 1);
        const int fits = video.width / 6 - skip - 1;
        const int start = length > fits ? length - fits : 0;
        int drawn = 0;
        for (int i = start; i < length; ++i, ++drawn)
            ref.DrawCharScaled(12 * skip - 6 + 12 * drawn, y, uint8_t(keys.chat[i]), white, 1.0f, 1.0f);
        ref.DrawChar(12 * (skip + drawn) - 6, y, kCursorGlyph + ((cls.real_time >> 8) & 1));
        y += 18;
    }

    if (y != 0) {
        Scr_MarkDirtyPoint(0, 0);
        Scr_MarkDirtyPoint(video.width - 1, y);
    }
}
