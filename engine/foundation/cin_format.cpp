// The cinematic file's header checks, Huffman trees and frame decoder.
#include "engine/foundation/cin_format.h"

#include <array>
#include <cstddef>

namespace {

// Reads and checks the cinematic header, builds one Huffman tree for each possible preceding byte,
// and decodes frames with those trees. Cin_BuildTrees must have filled the trees before
// Cin_DecodeFrame uses them. The decoder changes tree after each byte it writes, so one wrong byte
// misleads everything after it. The functions keep no state between calls.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Nodes with a zero count are never chosen, and the strict comparison keeps the lowest number on
// ties. Returns -1 when nothing is left.
int Smallest(const std::array<int, 512>& count, const std::array<bool, 512>& used, int n) {
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (!used[size_t(i)] && count[size_t(i)] > 0 && (best < 0 || count[size_t(i)] < count[size_t(best)])) best = i;
    return best;
}

void BuildTree(const uint8_t* counts, int32_t (*nodes)[2], int32_t* root) {
    std::array<int, 512> count{};
    std::array<bool, 512> used{};
    for (int i = 0; i < 256; ++i) count[size_t(i)] = counts[i];
    int n = 256;
    while (n < 512) {
        const int first = Smallest(count, used, n);
        if (first < 0) break;
        // Marked before the second search, which would otherwise find the same node again.
        used[size_t(first)] = true;
        const int second = Smallest(count, used, n);
        // A single node left over is the root, which ends the building. Counts of 1, 2 and 3 for
        // bytes 0, 1 and 2 give node 256 from 0 and 1, then node 257 from 2 and 256. With fewer
        // than two counted bytes no node is made and the root becomes 255, the mark for no tree.
        if (second < 0) break;
        used[size_t(second)] = true;
        nodes[n - 256][0] = first;
        nodes[n - 256][1] = second;
        count[size_t(n)] = count[size_t(first)] + count[size_t(second)];
        ++n;
    }
    *root = n - 1;
}

}  // namespace

// Needs CIN_HEADER_SIZE readable bytes. Stored values above the int range turn negative, which
// Cin_HeaderValid refuses.
CinHeader Cin_ReadHeader(const uint8_t* bytes) {
    CinHeader h;
    h.width = int(Le32(bytes));
    h.height = int(Le32(bytes + 4));
    h.sound_rate = int(Le32(bytes + 8));
    h.sound_width = int(Le32(bytes + 12));
    h.sound_channels = int(Le32(bytes + 16));
    return h;
}

bool Cin_HeaderValid(const CinHeader& h) {
    const bool sizes = h.width >= 1 && h.width <= CIN_MAX_SIDE && h.height >= 1 && h.height <= CIN_MAX_SIDE;
    const bool sound = h.sound_width >= 1 && h.sound_width <= 2 && h.sound_channels >= 1 && h.sound_channels <= 2;
    const bool rate = h.sound_rate == 0 || (h.sound_rate >= CIN_MIN_RATE && h.sound_rate <= CIN_MAX_RATE);
    return sizes && sound && rate;
}

int64_t Cin_SoundSamples(int64_t frame, int rate) {
    // The difference of two rounded running totals, so rounding never builds up. A rate of 11025
    // gives 787 samples after frame 0 and 788 after frame 1.
    return (frame + 1) * rate / CIN_FPS - frame * rate / CIN_FPS;
}

void Cin_BuildTrees(const uint8_t* counts, CinTrees* trees) {
    for (int p = 0; p < 256; ++p) BuildTree(counts + p * 256, trees->nodes[p], &trees->node_count[p]);
}

int64_t Cin_DeclaredLength(const uint8_t* data, int size) {
    if (!data || size < 4) return -1;
    // Returned in 64 bits, so even the largest stored length stays positive and cannot be mistaken
    // for -1.
    return Le32(data);
}

CinDecodeResult Cin_DecodeFrame(const CinTrees& trees, const uint8_t* data, int size, uint8_t* out, int capacity) {
    CinDecodeResult r{true, 0, 0};
    const int64_t declared = Cin_DeclaredLength(data, size);
    if (declared < 0) return {false, 0, size < 0 ? 0 : size};
    const int limit = declared < capacity ? int(declared) : capacity;
    r.consumed = 4;
    int context = 0;
    int node = trees.node_count[0];
    // Tested before the tree, so a frame of declared length 0 succeeds even when byte 0 has no
    // tree.
    if (limit <= 0) return r;
    if (node < 256) return {false, 0, 4};
    for (int at = 4; at < size; ++at) {
        int in = data[at];
        r.consumed = at + 1;
        for (int bit = 0; bit < 8; ++bit) {
            if (node < 256) {
                out[r.written++] = uint8_t(node);
                // Stops in the middle of a byte if need be; the remaining bits are ignored.
                if (r.written == limit) return r;
                context = node;
                // The byte just written selects the tree for the next one.
                node = trees.node_count[context];
                // A context with fewer than two counted bytes has no tree.
                if (node < 256) {
                    r.ok = false;
                    return r;
                }
            }
            node = trees.nodes[context][node - 256][in & 1];
            in >>= 1;
        }
    }
    return r;
}
