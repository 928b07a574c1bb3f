// Vertex dewobbling of animated alias models: the 8-bit coordinates of each
// animation sequence are smoothed over neighbouring frames and kept with 8
// extra fraction bits (frames of 40 + 7 x vertices bytes). Plain functions
// over file bytes: no GL, no renderer state.
#pragma once

#include <cstdint>
#include <vector>

// Where the parts of an alias model file lie (byte offsets from its start).
struct DewobbleLayout {
    int frames, vertices, frame_size;
    int ofs_frames;
    int length;                      // the file's length as read
    int header_end;                  // the file size word's value
    const int* offset_words;         // header word indices holding offsets (and the file size)
    int offset_word_count;
};

constexpr int DEWOBBLE_FRAME_HEADER = 40;
constexpr int DEWOBBLE_NAME = 16;

// Two frame names belong to one sequence: the 16 characters compared without
// case, any two digits equal.
bool Dewobble_SameSequence(const uint8_t* a, const uint8_t* b);

// The smoothed value (8.8 fixed point) of frame j of a sequence of n
// quantised values: each of the up-to-2 neighbours on either side (wrapping)
// counts +1 above and -1 below, and the mean of those counts is added.
int Dewobble_Smooth(const uint8_t* values, int n, int j);

// Builds the high-precision copy of a standard-form file in out. False (out
// left empty) when the file does not qualify (frame size, frame count, its
// own end not its length, sizes out of range) or no sequence of 3 or more
// frames was smoothed.
bool Dewobble_File(const uint8_t* file, const DewobbleLayout& layout, std::vector<uint8_t>& out);
