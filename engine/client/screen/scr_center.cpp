// The centre print: a message from the server shown in the middle of the
// screen for a while, and echoed to the console between two rule lines.
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"
#include "shared/shared.h"

namespace {

// Two newlines, the rule's left end, 35 middle pieces, its right end, two newlines.
void PrintRule() {
    char rule[2 + 1 + 35 + 1 + 2 + 1];
    char* p = rule;
    *p++ = '\n';
    *p++ = '\n';
    *p++ = '\x1D';
    for (int i = 0; i < 35; ++i) *p++ = '\x1E';
    *p++ = '\x1F';
    *p++ = '\n';
    *p++ = '\n';
    *p = 0;
    Com_Print("%s", rule);
}

// Characters of the line at s: up to a newline or the end, at most 40.
int LineLength(const char* s) {
    int n = 0;
    while (n < SCR_CENTER_COLUMNS && s[n] && s[n] != '\n') ++n;
    return n;
}

// The start of the line after the one at s, or nullptr after the last.
const char* NextLine(const char* s) {
    const char* newline = strchr(s, '\n');
    return newline ? newline + 1 : nullptr;
}

}  // namespace

void Scr_SetCenterText(const char* text) {
    if (!scr_state.initialized) return;
    Str_Copy(scr_state.center_text, text ? text : "", sizeof(scr_state.center_text));
    scr_state.center_time_left = scr_vars.centertime->value;
    scr_state.center_line_count = 1;
    for (const char* p = scr_state.center_text; *p; ++p)
        if (*p == '\n') ++scr_state.center_line_count;

    // The patch library shows it on the screen only.
    const auto quiet = engine_patch_record.screen.center_set;
    if (quiet && quiet(scr_state.center_text)) return;
    PrintRule();
    for (const char* s = scr_state.center_text; s; s = NextLine(s)) {
        const int length = LineLength(s);
        char line[SCR_CENTER_COLUMNS + 2];
        int n = 0;
        for (int i = 0; i < (SCR_CENTER_COLUMNS - length) / 2; ++i) line[n++] = ' ';
        for (int i = 0; i < length; ++i) line[n++] = s[i];
        line[n++] = '\n';
        line[n] = 0;
        Com_Print("%s", line);
    }
    PrintRule();
    Con_ResetNotifyTimes();
}

void Scr_CheckCenterText() {
    scr_state.center_time_left -= cls.frame_time;
    if (scr_state.center_time_left <= 0) return;
    Scr_DrawCenterText();
}

void Scr_DrawCenterText() {
    const auto draw = engine_patch_record.screen.center_draw;
    if (draw && draw(scr_state.center_text)) return;
    int y = scr_state.center_line_count <= 4 ? int(double(video.height) * 0.35) : 48;
    for (const char* s = scr_state.center_text; s; s = NextLine(s)) {
        const int length = LineLength(s);
        int x = (video.width - 8 * length) / 2;
        Scr_MarkDirtyPoint(x, y);
        for (int i = 0; i < length; ++i, x += 8) ref.DrawChar(x, y, uint8_t(s[i]));
        Scr_MarkDirtyPoint(x, y + 8);
        y += 8;
    }
}
