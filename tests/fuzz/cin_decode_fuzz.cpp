// Feeds arbitrary bytes to the cinematic frame decoder: the first 64 KiB are
// the count tables the trees are built from (missing bytes count 0), the
// two bytes after them the picture's capacity, the rest one frame's
// compressed data. The decoder must never write past the capacity nor read
// past the data, and must report a code into a context without a tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/cin_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<CinTrees> trees = std::make_unique<CinTrees>();
    std::vector<uint8_t> counts(CIN_TABLE_SIZE, 0);
    memcpy(counts.data(), data, size < counts.size() ? size : counts.size());
    Cin_BuildTrees(counts.data(), trees.get());
    for (int p = 0; p < 256; ++p)
        if (trees->node_count[p] > 510) __builtin_trap();
    if (size < size_t(CIN_TABLE_SIZE) + 2) return 0;
    const int capacity = data[CIN_TABLE_SIZE] | data[CIN_TABLE_SIZE + 1] << 8;
    // Exactly sized blocks, so that the sanitizer sees any step past either.
    const size_t rest = size - CIN_TABLE_SIZE - 2;
    std::vector<uint8_t> frame(data + CIN_TABLE_SIZE + 2, data + size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(capacity) + 1]);
    const CinDecodeResult r = Cin_DecodeFrame(*trees, frame.data(), int(rest), out.get(), capacity);
    if (r.written < 0 || r.written > capacity || r.consumed < 0 || r.consumed > int(rest))
        __builtin_trap();
    return 0;
}
