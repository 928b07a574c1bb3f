/*
 * Works out console text rules from the arguments alone, with the engine's state passed in. When a
 * text is printed, Patch_ConsoleText uses the kind Patch_Con_SplitPrintLevel left for it, or else
 * asks Patch_Con_ClassifyText; that kind later picks the colour. The history functions share one
 * ring, read backwards from the edit line, and the file holds its entries in that same order,
 * newest first.
 */
#include "patch/client/pt_console.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr float kKindColours[CON_KIND_COUNT][3] = {
    {0.775f, 0.7f, 0.625f}, {0.9f, 0.9f, 0.9f}, {1.0f, 1.0f, 0.5f}, {0.75f, 0.875f, 1.0f},
    {1.0f, 0.5f, 0.5f},     {0.5f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f},
    {1.0f, 0.5f, 1.0f},     {0.5f, 1.0f, 1.0f}, {0.9f, 0.9f, 0.9f},
};

// The mask wraps an index into the 32 slots, negative ones too: -1 gives 31. It needs
// CON_HISTORY_SLOTS to be a power of two.
char* Slot(ConHistory h, int n) { return h.lines[n & (CON_HISTORY_SLOTS - 1)]; }

}  // namespace

void Patch_Con_KindColour(int kind, float out[3]) {
    const int k = kind >= 0 && kind < CON_KIND_COUNT ? kind : 0;
    for (int i = 0; i < 3; ++i) out[i] = kKindColours[k][i];
}

void Patch_Con_SplitPrintLevel(int level, int* kind, int* engine_level) {
    // Level 14 gives kind 14 / 4 + 3 = 6 and engine level 2; level 31 gives kind 10, the last row
    // of the colour table.
    if (level >= 4 && level <= 31) {
        *kind = level / 4 + 3;
        *engine_level = level & 3;
    } else {
        *kind = -1;
        *engine_level = level;
    }
}

int Patch_Con_ClassifyText(const char* text, bool chat_colour) {
    if (!text) return CON_KIND_PLAIN;
    const auto first = static_cast<unsigned char>(text[0]);
    if (chat_colour) {
        if (first == '>') return CON_KIND_ALERT;
        if (first == ':' && strstr(text + 1, ": ")) return CON_KIND_CHAT;
        return CON_KIND_OTHER_CHAT;
    }
    return first == 1 || first == 2 ? CON_KIND_CHAT : CON_KIND_PLAIN;
}

ConLayout Patch_Con_Layout(int screen_width, int screen_height, float* con_scale, float* con_maxwidth) {
    if (!(*con_maxwidth >= float(CON_MIN_LINE_WIDTH))) *con_maxwidth = float(CON_MIN_LINE_WIDTH);
    if (*con_scale != 0.0f && !(*con_scale >= 1.0f)) *con_scale = 1.0f;
    if (screen_height <= 0) screen_height = 480;
    ConLayout l{};
    if (*con_scale != 0.0f) {
        // The small addition keeps a product rounded to just under a whole number from losing a
        // pixel. The cap precedes the cast because an out-of-range float has no defined int value.
        const float size = *con_scale * 8.0f + 0.0001f;
        l.char_size = size > 1024.0f ? 1024 : int(size);
    } else {
        l.char_size = screen_height / 111;
        if (l.char_size < 8) l.char_size = 8;
    }
    const int usable = (screen_width > 640 ? screen_width : 640) - 16;
    // A character too large for 78 columns is shrunk: at 640 wide and con_scale 2, 624 / 16 gives
    // 39 columns, so the size falls to 624 / 78 = 8.
    if (usable / l.char_size < CON_MIN_LINE_WIDTH) l.char_size = usable / CON_MIN_LINE_WIDTH;
    const int fit = usable / l.char_size;
    const float max_width = *con_maxwidth > 4096.0f ? 4096.0f : *con_maxwidth;
    l.line_width = fit < int(max_width) ? fit : int(max_width);
    return l;
}

bool Patch_Con_NotifyVisible(float line_time, float now, float notify_seconds) {
    if (line_time == 0.0f || !(notify_seconds > 0.0f)) return false;
    return now - line_time <= notify_seconds * 1000.0f;
}

float Patch_Con_ChatAlpha(float line_time, float now, float notify_seconds) {
    if (line_time == 0.0f || !(notify_seconds > 0.0f)) return 0.0f;
    const float age = now - line_time;
    const float span = notify_seconds * 1000.0f;
    if (age > 2.0f * span) return 0.0f;
    // Full strength for one notify time, then a straight fall to 0 over a second one: with 3
    // seconds, an age of 4500 ms gives 2 - 1.5 = 0.5 and so an alpha of 0.375.
    float fade = 2.0f - age / span;
    if (fade > 1.0f) fade = 1.0f;
    return 0.75f * fade;
}

int Patch_Con_ClampLines(float value) {
    if (!(value >= 4.0f)) return 4;
    if (value > 32.0f) return 32;
    return int(value);
}

int Patch_Con_PasteText(const char* clipboard, char* out, int size) {
    if (size <= 0) return 0;
    int n = 0;
    for (const char* p = clipboard ? clipboard : ""; *p && n < size - 1; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n' || c == '\r' || c == '\b') break;
        if (c >= 32 && c <= 126) out[n++] = char(c);
    }
    out[n] = 0;
    return n;
}

int Patch_Con_TypedCharacter(int c, bool chat) {
    // The backquote and the tilde fall outside both ranges, so a '~' returned for chat can only
    // stand for a double quote.
    const bool accepted = (c >= ' ' && c <= '_') || (c >= 'a' && c <= '}');
    if (!accepted) return 0;
    if (chat && c == '"') return '~';
    return c;
}

// Looks from the newest older entry backwards and stops at the first match. Texts are compared
// from the second byte on, past the prompt.
void Patch_Con_HistoryDropDuplicate(ConHistory h) {
    const int entered = *h.edit - 1;
    const char* text = Slot(h, entered) + 1;
    for (int back = 1; back <= 30; ++back) {
        const int slot = entered - back;
        if (strcmp(Slot(h, slot) + 1, text) != 0) continue;
        // Older entries move one slot newer over the duplicate; the oldest
        // slot (the one after the edit line) is left empty.
        for (int s = slot; s > entered - 30; --s) memcpy(Slot(h, s), Slot(h, s - 1), CON_HISTORY_LINE);
        Slot(h, entered - 30)[1] = 0;
        return;
    }
}

bool Patch_Con_HistorySave(ConHistory h, const char* path) {
    char temporary[1024];
    if (snprintf(temporary, sizeof temporary, "%s.tmp", path) >= int(sizeof temporary)) return false;
    FILE* f = fopen(temporary, "w");
    if (!f) return false;
    bool ok = true;
    for (int back = 1; back <= CON_HISTORY_FILE_LINES && ok; ++back) {
        const char* line = Slot(h, *h.edit - back) + 1;
        if (line[-1] == 0 || !line[0]) continue;
        ok = fprintf(f, "%s\n", line) >= 0;
    }
    // fclose comes first so the file is closed even after a failed write. Buffered text may fail
    // to reach the disk only here, so its result counts too.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temporary, path) != 0) {
        remove(temporary);
        return false;
    }
    return true;
}

int Patch_Con_HistoryLoad(ConHistory h, const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    // Newest first: the file's first line goes to the slot just before the
    // edit line, each next one a slot further back; a line too long for a
    // slot goes on in the next, as the next line would.
    char buffer[CON_HISTORY_READ];
    int filled = 0;
    while (filled < CON_HISTORY_FILE_LINES) {
        if (!fgets(buffer, sizeof buffer, f)) break;
        const size_t length = strcspn(buffer, "\r\n");
        if (buffer[length] == 0 && length == sizeof buffer - 1) {
            // A line of exactly a slot's length: its newline is no line.
            const int next = fgetc(f);
            if (next != '\n' && next != EOF) ungetc(next, f);
        }
        buffer[length] = 0;
        char* slot = Slot(h, *h.edit - 1 - filled);
        slot[0] = ']';
        // At most 253 characters and the terminator after the prompt take 255 of the slot's 256
        // bytes.
        memcpy(slot + 1, buffer, length + 1);
        ++filled;
    }
    fclose(f);
    return filled;
}
