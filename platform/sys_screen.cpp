// The dedicated console's screen as a console host reads it: a grid of
// 80-column lines, line 0 at the top, fed by everything the console prints.
// The console writes from the main thread and the host link reads from its
// own thread, so every access holds the lock.
#include "platform/sys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

struct Screen {
    std::mutex lock;
    bool active = false;
    int lines = SYS_SCREEN_LINES;
    int row = 0;
    int column = 0;   // SYS_SCREEN_COLUMNS: the next character wraps first
    std::array<std::array<char, SYS_SCREEN_COLUMNS>, SYS_SCREEN_MAX_LINES> cells;
};

Screen g_screen;

void ClearLine(int row) { g_screen.cells[static_cast<size_t>(row)].fill(' '); }

// The cursor moves down a line; at the bottom the lines scroll up.
void NewLine() {
    g_screen.column = 0;
    if (g_screen.row + 1 < g_screen.lines) {
        ++g_screen.row;
        return;
    }
    std::copy(g_screen.cells.begin() + 1, g_screen.cells.begin() + g_screen.lines, g_screen.cells.begin());
    ClearLine(g_screen.lines - 1);
}

void Put(char c) {
    if (g_screen.column >= SYS_SCREEN_COLUMNS) NewLine();
    g_screen.cells[static_cast<size_t>(g_screen.row)][static_cast<size_t>(g_screen.column)] = c;
    ++g_screen.column;
}

}  // namespace

void Sys_ScreenStart() {
    std::lock_guard<std::mutex> hold(g_screen.lock);
    g_screen.active = true;
    g_screen.lines = SYS_SCREEN_LINES;
    g_screen.row = 0;
    g_screen.column = 0;
    for (int i = 0; i < SYS_SCREEN_MAX_LINES; ++i) ClearLine(i);
}

void Sys_ScreenStop() {
    std::lock_guard<std::mutex> hold(g_screen.lock);
    g_screen.active = false;
}

void Sys_ScreenWrite(const char* text) {
    std::lock_guard<std::mutex> hold(g_screen.lock);
    if (!g_screen.active) return;
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        switch (c) {
        case '\r':
            g_screen.column = 0;
            break;
        case '\n':
            NewLine();
            break;
        case '\b':
            if (g_screen.column > 0) --g_screen.column;
            break;
        case '\t':
            do Put(' ');
            while (g_screen.column % 8 != 0 && g_screen.column < SYS_SCREEN_COLUMNS);
            break;
        default:
            Put(c < 32 || c == 127 ? '?' : static_cast<char>(c));
            break;
        }
    }
}

int Sys_ScreenLines() {
    std::lock_guard<std::mutex> hold(g_screen.lock);
    return g_screen.lines;
}

int Sys_ScreenResize(int lines) {
    if (lines < 1) return 0;
    lines = std::min(lines, SYS_SCREEN_MAX_LINES);
    std::lock_guard<std::mutex> hold(g_screen.lock);
    if (lines < g_screen.lines && g_screen.row >= lines) {
        // The cursor's line stays on the screen: the top lines go.
        const int drop = g_screen.row - lines + 1;
        std::copy(g_screen.cells.begin() + drop, g_screen.cells.begin() + g_screen.lines, g_screen.cells.begin());
        g_screen.row -= drop;
    }
    for (int i = std::min(lines, g_screen.lines); i < SYS_SCREEN_MAX_LINES; ++i) ClearLine(i);
    g_screen.lines = lines;
    return 1;
}

int Sys_ScreenRead(int first, int last, char* out, int size) {
    if (size < 1) return -1;
    out[0] = 0;
    std::lock_guard<std::mutex> hold(g_screen.lock);
    if (first < 0 || last < first || first >= g_screen.lines) return -1;
    last = std::min(last, g_screen.lines - 1);
    // (last - first + 1) lines of 80 characters, as many as fit before the terminator.
    const long long wanted = static_cast<long long>(last - first + 1) * SYS_SCREEN_COLUMNS;
    const int count = static_cast<int>(std::min<long long>(wanted, size - 1));
    for (int i = 0; i < count; ++i)
        out[i] = g_screen.cells[static_cast<size_t>(first + i / SYS_SCREEN_COLUMNS)]
                               [static_cast<size_t>(i % SYS_SCREEN_COLUMNS)];
    out[count] = 0;
    return count;
}
