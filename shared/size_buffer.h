// A message buffer: caller-owned storage with a fill level, an overflow
// policy and a read position (the read and write routines are the engine's,
// engine/foundation/msg.h).
#pragma once

#include <cstdint>

struct SizeBuffer {
    int allow_overflow;   // overflow empties the buffer and sets `overflowed`
    int overflowed;       // set by an allowed overflow; the owner checks it
    uint8_t* data;        // caller-owned storage
    int max_size;         // capacity in bytes
    int cur_size;         // bytes written
    int read_pos;         // next byte to read; beyond cur_size marks a bad read
};
