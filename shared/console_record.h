// The console's record: the ring of printed text with each row's time and
// kind, and where the next character goes. The engine's console owns it
// (engine/client/console/console.h); the patch library reads it through the
// patch record.
#pragma once

#include <array>
#include <cstdint>

#include "shared/patch_record.h"

// The ring is built at its largest; the size in use is the patch record's
// limit.
constexpr int CON_TEXT_CAPACITY = PATCH_CON_TEXT_CAPACITY;
constexpr uint8_t CON_ROW_CONTINUED = 0x80;  // row kind bit: the row continues the one before
constexpr uint8_t CON_HIGHLIGHT = 0x80;     // bit 7: the font's second colour

struct Console {
    int initialized;
    std::array<uint8_t, CON_TEXT_CAPACITY> text;   // row_count rows of row_width bytes, blank-filled
    int write_line;                            // line being written (lives at row write_line mod row_count)
    int column;                                // next column of that line
    int bottom_line;                           // line shown at the bottom of the dropped console
    int colour_mask;                           // 0 or CON_HIGHLIGHT, OR-ed into stored characters
    int row_width;
    int row_count;
    int shown_height;                          // pixel height of the last dropped console
    std::array<float, CON_TEXT_CAPACITY> row_times;   // by ring row: real time (ms) the row began; 0 = no notify
    int carriage_return;                       // the next character replaces the current line
    std::array<uint8_t, CON_TEXT_CAPACITY> row_kinds;   // by ring row: line kind, CON_ROW_CONTINUED
    int print_kind;                            // kind given to rows the current print begins
};
