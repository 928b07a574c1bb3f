// Editing the console and chat lines on the engine's key state: a cursor
// inside the line, word moves, Delete, pasting, page scrolling by three rows
// and characters typed through the window's character messages (so the
// player's keyboard layout decides what a key types).
#include "patch/client/pt_console_edit.h"

#include <cstring>

#include "shared/client_state.h"
#include "shared/console_record.h"
#include "shared/key_numbers.h"
#include "shared/key_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/client/pt_console.h"

namespace {

constexpr int kConsoleRoom = 255;   // characters of the console line, prompt included
constexpr int kChatRoom = 130;
constexpr int kPageRows = 3;

// The chat cursor lives here, while the console line's is the engine's line_pos. ChatKey sets it
// back to 0 on Enter or Escape, ready for the next message.
int g_chat_cursor = 0;
// Starts 1000 ms back, so at real time 0 no edit looks recent.
int g_last_edit_ms = -1000;

// A view of one line for the length of a call: it owns nothing, and the functions below change the
// text, the length and the cursor through its pointers, even from a const Line.
struct Line {
    char* text;    // terminated
    int* length;   // null: measured
    int start;     // first editable character (after the prompt)
    int room;      // at most this many characters
    int* cursor;
};

int LengthOf(const Line& l) { return l.length ? *l.length : int(strlen(l.text)); }

// Writes the terminator, which the memmove calls in Insert and DeleteAt leave out.
void SetLength(const Line& l, int n) {
    l.text[n] = 0;
    if (l.length) *l.length = n;
}

// The upper bound comes last, so a text shorter than start puts the cursor at its end.
void ClampCursor(const Line& l) {
    const int n = LengthOf(l);
    if (*l.cursor < l.start) *l.cursor = l.start;
    if (*l.cursor > n) *l.cursor = n;
}

bool Insert(const Line& l, char c) {
    const int n = LengthOf(l);
    if (n >= l.room) return false;
    ClampCursor(l);
    // With "]ac" and the cursor at 2, one character moves from 2 to 3, the new one lands at 2 and
    // the cursor goes on to 3.
    memmove(l.text + *l.cursor + 1, l.text + *l.cursor, size_t(n - *l.cursor));
    l.text[*l.cursor] = c;
    ++*l.cursor;
    SetLength(l, n + 1);
    return true;
}

void DeleteAt(const Line& l, int at) {
    const int n = LengthOf(l);
    if (at < l.start || at >= n) return;
    memmove(l.text + at, l.text + at + 1, size_t(n - at - 1));
    SetLength(l, n - 1);
}

// Words are separated by blanks.
int WordLeft(const Line& l) {
    // Blanks to the left are passed first, then the word: in "]say hello" the cursor goes from 10
    // to 5 and then to 1, where start stops it before the prompt.
    int c = *l.cursor;
    while (c > l.start && l.text[c - 1] == ' ') --c;
    while (c > l.start && l.text[c - 1] != ' ') --c;
    return c;
}

// Passes the rest of the word and then the blanks after it: in "]say hello" the cursor goes from 1
// to 5, then to the end at 10.
int WordRight(const Line& l) {
    const int n = LengthOf(l);
    int c = *l.cursor;
    while (c < n && l.text[c] != ' ') ++c;
    while (c < n && l.text[c] == ' ') ++c;
    return c;
}

void Paste(const Line& l) {
    PatchRecord* r = Patch_Engine();
    if (!r->client.Sys_ReadClipboard) return;
    char clip[4096];
    if (!r->client.Sys_ReadClipboard(clip, int(sizeof clip))) return;
    char text[sizeof clip];
    const int n = Patch_Con_PasteText(clip, text, int(sizeof text));
    // Goes through Insert one character at a time, so a long paste fills the line up to its room
    // and the rest is left out.
    for (int i = 0; i < n && Insert(l, text[i]); ++i) {
    }
}

Line ConsoleLine(KeyState* k) {
    k->edit_line &= KEY_LINES - 1;
    return Line{k->lines[k->edit_line], nullptr, 1, kConsoleRoom, &k->line_pos};
}

Line ChatLine(KeyState* k) {
    // The length serves as an index for the terminator below, so a value outside the buffer is
    // reset first.
    if (k->chat_length < 0 || k->chat_length >= CHAT_SIZE) k->chat_length = 0;
    k->chat[k->chat_length] = 0;
    return Line{k->chat, &k->chat_length, 0, kChatRoom, &g_chat_cursor};
}

// The console's scroll-back, as the engine bounds it.
void Scroll(Console* con, int rows) {
    // The bound stays 10 rows inside the ring: with write_line 500 and row_count 200 the oldest
    // bottom line is 310. With 10 rows or fewer it is write_line itself, which leaves nothing to
    // scroll.
    const int oldest = con->write_line - con->row_count + 10 < con->write_line ? con->write_line - con->row_count + 10
                                                                               : con->write_line;
    int bottom = con->bottom_line + rows;
    if (bottom < oldest) bottom = oldest;
    if (bottom > con->write_line) bottom = con->write_line;
    con->bottom_line = bottom;
}

// The keys both lines share. Returns true when the key was one of them.
bool EditCommon(const Line& l, int key, const KeyState& k) {
    const bool ctrl = k.down[K_CTRL] != 0;
    const bool shift = k.down[K_SHIFT] != 0;
    // The engine changes the line too, on completion or history, so the cursor may lie outside it
    // by now.
    ClampCursor(l);
    if ((ctrl && (key == 'v' || key == 'V')) || (shift && (key == K_INS || key == K_KP_INS))) {
        Paste(l);
        return true;
    }
    if (key == K_BACKSPACE || (ctrl && (key == 'h' || key == 'H'))) {
        if (*l.cursor > l.start) {
            --*l.cursor;
            DeleteAt(l, *l.cursor);
        }
        return true;
    }
    if (key == K_DEL || key == K_KP_DEL) {
        DeleteAt(l, *l.cursor);
        return true;
    }
    if (key == K_LEFTARROW || key == K_KP_LEFTARROW) {
        *l.cursor = ctrl ? WordLeft(l) : *l.cursor - 1;
        ClampCursor(l);
        return true;
    }
    if (key == K_RIGHTARROW || key == K_KP_RIGHTARROW) {
        *l.cursor = ctrl ? WordRight(l) : *l.cursor + 1;
        ClampCursor(l);
        return true;
    }
    return false;
}

// Returns 0 to leave a key to the engine and 1 when it is used up here. The engine's keys must be
// let through before the final return, which swallows whatever remains.
int ConsoleKey(PatchRecord* r, int key) {
    KeyState* k = r->state.keys;
    const Line l = ConsoleLine(k);
    const bool ctrl = k->down[K_CTRL] != 0;
    // Entering, completion, history and clearing stay the engine's.
    if (key == K_ENTER || key == K_KP_ENTER || key == K_TAB || key == K_UPARROW || key == K_DOWNARROW ||
        key == K_KP_UPARROW || key == K_KP_DOWNARROW)
        return 0;
    if (ctrl && (key == 'l' || key == 'L' || key == 'p' || key == 'P' || key == 'n' || key == 'N')) return 0;
    if (EditCommon(l, key, *k)) return 1;
    Console* con = r->state.console;
    const bool empty = LengthOf(l) <= l.start;
    if (key == K_HOME || key == K_KP_HOME) {
        // A whole ring's worth back is further than Scroll allows, so this lands on the oldest
        // line it permits.
        if ((ctrl || empty) && con) Scroll(con, -con->row_count);
        else *l.cursor = l.start;
        return 1;
    }
    if (key == K_END || key == K_KP_END) {
        if ((ctrl || empty) && con) con->bottom_line = con->write_line;
        else *l.cursor = LengthOf(l);
        return 1;
    }
    // The wheel pages from the window's wheel message (the client's window
    // hook); its keys go to their bindings and never reach this editor.
    if (key == K_PGUP || key == K_KP_PGUP) {
        if (con) Scroll(con, -kPageRows);
        return 1;
    }
    if (key == K_PGDN || key == K_KP_PGDN) {
        if (con) Scroll(con, kPageRows);
        return 1;
    }
    // Characters arrive as typed characters; everything else does nothing.
    return 1;
}

int ChatKey(PatchRecord* r, int key) {
    KeyState* k = r->state.keys;
    const Line l = ChatLine(k);
    if (key == K_ENTER || key == K_KP_ENTER || key == K_ESCAPE) {
        g_chat_cursor = 0;
        return 0;
    }
    if (EditCommon(l, key, *k)) return 1;
    if (key == K_HOME || key == K_KP_HOME) *l.cursor = l.start;
    if (key == K_END || key == K_KP_END) *l.cursor = LengthOf(l);
    return 1;
}

int EditKey(int key, int, unsigned) {
    PatchRecord* r = Patch_Engine();
    if (!r || !r->state.keys || !r->state.cls) return 0;
    // Noted before the key is sorted, so keys left to the engine count as edits too.
    g_last_edit_ms = r->state.cls->real_time;
    if (r->state.cls->key_dest == KEYDEST_MESSAGE) return ChatKey(r, key);
    return ConsoleKey(r, key);
}

}  // namespace

bool Patch_TypeCharacter(int c) {
    PatchRecord* r = Patch_Engine();
    if (!r || !r->state.keys || !r->state.cls) return false;
    const ClientSession& session = *r->state.cls;
    const bool chat = session.key_dest == KEYDEST_MESSAGE;
    // With the game holding the keys but no active connection, typing goes to the console line.
    const bool console = session.key_dest == KEYDEST_CONSOLE ||
                         (session.key_dest == KEYDEST_GAME && session.state != CONN_ACTIVE);
    if (!chat && !console) return false;
    const int typed = Patch_Con_TypedCharacter(c, chat);
    if (!typed) return false;
    g_last_edit_ms = session.real_time;
    KeyState* k = r->state.keys;
    Insert(chat ? ChatLine(k) : ConsoleLine(k), char(typed));
    return true;
}

int Patch_ChatCursor() {
    PatchRecord* r = Patch_Engine();
    if (r && r->state.keys) ClampCursor(ChatLine(r->state.keys));
    return g_chat_cursor;
}

int Patch_LastEditMs() { return g_last_edit_ms; }

void Patch_ConsoleScroll(int rows) {
    PatchRecord* r = Patch_Engine();
    if (r && r->state.console) Scroll(r->state.console, rows);
}

void Patch_AddConsoleEditEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_KEY_EVENT>(&EditKey));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_TYPED_CHARACTERS>(1));
}

// Strictly less, because a line filled to its room has its terminator at that very index.
static_assert(kConsoleRoom < KEY_LINE_SIZE && kChatRoom < CHAT_SIZE, "the lines fit the engine's buffers");
