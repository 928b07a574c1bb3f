// Console text rules: the kind (and colour) of each printed line, the
// layout that follows the screen, word wrap, the notify and chat line
// timing, pasting and the command history with its file "conhist.txt".
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CON_RING_BYTES = 128 * 1024;     // text ring (the engine's own is 32 KB)
constexpr int CON_MIN_LINE_WIDTH = 78;
constexpr int CON_KIND_LINES = CON_RING_BYTES / CON_MIN_LINE_WIDTH;   // 1680
constexpr uint8_t CON_KIND_CONTINUED = 0x80;   // the line continues the one before

enum CON_LINE_KIND : uint8_t {
    CON_KIND_PLAIN = 0,
    CON_KIND_CHAT = 1,         // name: text, or text beginning with byte 1 or 2
    CON_KIND_ALERT = 2,        // ">" in the chat colour; the library's alerts
    CON_KIND_OTHER_CHAT = 3,   // other text in the chat colour
    CON_KIND_LEVEL4 = 4,       // server print levels 4..31 in steps of four
    CON_KIND_LAST = 10,
};
constexpr int CON_KIND_COUNT = 11;

// Text colour of a line kind (kinds past the table: plain).
void Patch_Con_KindColour(int kind, float out[3]);

// Splits a server print level: levels 4..31 give a pending kind
// (level / 4 + 3) and the engine level (level & 3); others no kind (-1) and
// the level unchanged.
void Patch_Con_SplitPrintLevel(int level, int* kind, int* engine_level);

// Kind of a printed text with no pending kind; chat_colour: the text is
// printed in the chat colour.
int Patch_Con_ClassifyText(const char* text, bool chat_colour);

struct ConLayout {
    int char_size;     // pixels
    int line_width;    // characters
};
// con_maxwidth below 78 becomes 78, a non-zero con_scale below 1 becomes 1
// (both written back). A zero or negative screen height is read as 480.
ConLayout Patch_Con_Layout(int screen_width, int screen_height, float* con_scale, float* con_maxwidth);

// Notify and chat timing; con_notifytime of 0 or below never divides.
bool Patch_Con_NotifyVisible(float line_time, float now, float notify_seconds);
float Patch_Con_ChatAlpha(float line_time, float now, float notify_seconds);
// con_notifylines and cl_chatlines kept within 4..32.
int Patch_Con_ClampLines(float value);

// Pasting: the clipboard's first line (to the first newline, carriage return
// or backspace) with characters outside 32..126 dropped. Returns the count
// written to out (at most size - 1, terminated).
int Patch_Con_PasteText(const char* clipboard, char* out, int size);

// Characters the console and chat lines accept from typing: ' '..'_' and
// 'a'..'}'. In chat a double quote becomes '~'. 0 when refused.
int Patch_Con_TypedCharacter(int c, bool chat);

// ---- History ------------------------------------------------------------------
constexpr int CON_HISTORY_SLOTS = 32;
constexpr int CON_HISTORY_LINE = 256;
constexpr int CON_HISTORY_FILE_LINES = 31;
constexpr int CON_HISTORY_READ = 254;

// The engine's ring of typed lines: slot [edit] is the line being edited;
// each slot starts with the prompt character.
struct ConHistory {
    char (*lines)[CON_HISTORY_LINE];   // CON_HISTORY_SLOTS slots
    int* edit;
};

// After a command was entered into slot edit - 1: an older slot holding the
// same text is dropped by moving every older entry one slot newer (up to 30
// compared).
void Patch_Con_HistoryDropDuplicate(ConHistory h);
// Writes the non-empty history lines, newest first, over 31 slots, one per
// line, through a temporary file renamed over path. False (old file kept)
// on any write error.
bool Patch_Con_HistorySave(ConHistory h, const char* path);
// Fills the ring backwards from the slot before the edit line, at most 31
// lines of at most 253 characters (longer lines run on into the next slot,
// a line of exactly 253 takes one slot). Returns the lines read, or -1 when
// the file cannot be opened.
int Patch_Con_HistoryLoad(ConHistory h, const char* path);
