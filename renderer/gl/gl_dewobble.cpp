/*
 * Builds a copy of an alias model file whose coordinates carry a fraction byte each. Dewobble_File
 * checks the layout, copies the file with wider frames and moves the offsets behind them. It then
 * walks runs of consecutive frames with matching names and stores what Dewobble_Smooth gives for
 * each coordinate. Smoothing reads only the input bytes, so frames already written cannot
 * influence later ones.
 */
#include "renderer/gl/gl_dewobble.h"

#include <algorithm>
#include <cstring>

#include "shared/bytes.h"

namespace {

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : c; }

void PutI32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

bool Dewobble_SameSequence(const uint8_t* a, const uint8_t* b) {
    // All 16 bytes count, including those after a terminating zero.
    for (int i = 0; i < DEWOBBLE_NAME; ++i) {
        if (IsDigit(a[i]) && IsDigit(b[i])) continue;
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

int Dewobble_Smooth(const uint8_t* b, int n, int j) {
    // The reach shrinks with n so that wrapping cannot count a frame twice: n = 3 gives 1, n = 5
    // gives 2.
    const int a = std::min((n - 1) / 2, 2);
    int x = 0;
    for (int k = j - a; k <= j + a; ++k) {
        // The remainder of a negative k is negative, hence the second step: k = -1 with n = 5
        // gives 4.
        const int w = ((k % n) + n) % n;
        if (b[w] > b[j]) x++;
        else if (b[w] < b[j]) x--;
    }
    return int((float(x) / float(2 * a + 1) + float(b[j])) * 256.0f);
}

bool Dewobble_File(const uint8_t* f, const DewobbleLayout& l, std::vector<uint8_t>& out) {
    out.clear();
    const int64_t frames = l.frames, verts = l.vertices;
    if (frames <= 4 || verts < 1 || l.frame_size != verts * 4 + DEWOBBLE_FRAME_HEADER) return false;
    if (l.header_end != l.length || l.ofs_frames < 0) return false;
    const int64_t block_end = int64_t(l.ofs_frames) + frames * l.frame_size;
    if (block_end > l.length) return false;
    const int64_t extra = frames * verts * 3;
    const int64_t new_length = int64_t(l.length) + extra;
    if (new_length > 0x7FFFFFFF) return false;
    const int64_t new_frame_size = verts * 7 + DEWOBBLE_FRAME_HEADER;

    out.assign(size_t(new_length), 0);
    // Everything before the frames, then everything behind them moved along.
    memcpy(out.data(), f, size_t(l.ofs_frames));
    // The widened block ends exactly extra bytes later, 3 per vertex and frame.
    memcpy(out.data() + block_end + extra, f + block_end, size_t(l.length - block_end));
    PutI32(out.data() + 16, int32_t(new_frame_size));
    for (int i = 0; i < l.offset_word_count; ++i) {
        const int word = l.offset_words[i];
        if ((word + 1) * 4 > l.ofs_frames) continue;
        const int32_t at = Le_I32(f + word * 4);
        // Offsets to parts before the frames stay as they are, since those parts did not move.
        if (at >= block_end && at <= l.length) PutI32(out.data() + word * 4, int32_t(at + extra));
    }
    for (int64_t fr = 0; fr < frames; ++fr) {
        const uint8_t* src = f + l.ofs_frames + fr * l.frame_size;
        uint8_t* dst = out.data() + l.ofs_frames + fr * new_frame_size;
        memcpy(dst, src, size_t(l.frame_size));   // header, 4-byte vertices; fractions stay 0
    }

    bool smoothed = false;
    std::vector<uint8_t> values;
    for (int64_t first = 0; first < frames;) {
        const uint8_t* name = f + l.ofs_frames + first * l.frame_size + 24;
        int64_t end = first + 1;
        while (end < frames && Dewobble_SameSequence(name, f + l.ofs_frames + end * l.frame_size + 24)) end++;
        const int n = int(end - first);
        if (n >= 3) {
            smoothed = true;
            values.resize(size_t(n));
            for (int64_t v = 0; v < verts; ++v)
                for (int axis = 0; axis < 3; ++axis) {
                    for (int j = 0; j < n; ++j)
                        values[size_t(j)] = f[l.ofs_frames + (first + j) * l.frame_size + DEWOBBLE_FRAME_HEADER + v * 4 + axis];
                    for (int j = 0; j < n; ++j) {
                        const int s = Dewobble_Smooth(values.data(), n, j);
                        uint8_t* dst = out.data() + l.ofs_frames + (first + j) * new_frame_size;
                        // Rounded to nearest, so the low byte acts as a signed fraction. Value 10
                        // between two 11s (n = 3) gives s = 2730, stored as 11 and 170; 170 taken
                        // as signed is -86, and 11 * 256 - 86 is 2730 again.
                        dst[DEWOBBLE_FRAME_HEADER + v * 4 + axis] = uint8_t(std::clamp((s + 128) >> 8, 0, 255));
                        dst[DEWOBBLE_FRAME_HEADER + verts * 4 + v * 3 + axis] = uint8_t(s & 255);
                    }
                }
        }
        first = end;
    }
    if (!smoothed) out.clear();
    return smoothed;
}
