// The cinematic encoder: counts, trees, codes and the file, field by field.
#include <cmath>
#include <memory>
#include <numbers>

#include "tools/cin/cin.h"

namespace {

using Codes = std::vector<std::vector<uint8_t>>;   // per byte value: bits from the root

// Encodes a described video into the bytes of a cinematic file. All frames are drawn first, since
// one set of counts serves the whole video and stands in the file ahead of them. CountTables makes
// those counts, the shared tree builder turns them into one tree per preceding byte, and Walk
// reads each tree into a table of bit codes. Compress then codes every frame with these tables,
// and Sound adds the samples that go with it. Numbers are written low byte first.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// Counts of each byte after each byte (the first of a frame after byte 0),
// cut to a byte each with every counted pair kept above zero. A context
// that codes anything gets at least two counted bytes: a tree needs two.
std::vector<uint8_t> CountTables(const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint64_t> pairs(CIN_TABLE_SIZE, 0);
    for (const std::vector<uint8_t>& frame : frames) {
        // Each frame starts again from context 0. Compress does the same, and the two must agree
        // or a byte could lack a code.
        int prev = 0;
        for (const uint8_t b : frame) {
            pairs[size_t(prev * 256 + b)]++;
            prev = b;
        }
    }
    std::vector<uint8_t> counts(CIN_TABLE_SIZE, 0);
    for (int p = 0; p < 256; ++p) {
        uint64_t most = 0;
        int used = 0, only = 0;
        for (int b = 0; b < 256; ++b) {
            most = std::max(most, pairs[size_t(p * 256 + b)]);
            if (pairs[size_t(p * 256 + b)]) ++used, only = b;
        }
        for (int b = 0; b < 256; ++b) {
            const uint64_t c = pairs[size_t(p * 256 + b)];
            if (!c) continue;
            // Scales by the largest count in the context so that it becomes 255. With a largest
            // count of 1000, a count of 3 gives 765 / 1000 = 0 and is raised to 1, because a byte
            // with no count would get no code.
            const uint64_t scaled = most > 255 ? c * 255 / most : c;
            counts[size_t(p * 256 + b)] = uint8_t(scaled < 1 ? 1 : scaled);
        }
        // The partner is the next byte value, with 255 wrapping to 0. It never occurs after this
        // byte and only gives the tree its second leaf.
        if (used == 1) counts[size_t(p * 256 + ((only + 1) & 255))] = 1;
    }
    return counts;
}

// Follows both branches down from `node` and stores the path at each leaf. Nodes below 256 are
// byte values, and higher ones index the inner nodes after subtracting 256. Each push is undone,
// so `path` returns to the caller unchanged.
void Walk(const CinTrees& trees, int context, int node, std::vector<uint8_t>* path, Codes* codes) {
    if (node < 256) {
        (*codes)[size_t(node)] = *path;
        return;
    }
    for (int bit = 0; bit < 2; ++bit) {
        path->push_back(uint8_t(bit));
        Walk(trees, context, trees.nodes[context][node - 256][bit], path, codes);
        path->pop_back();
    }
}

// The result starts with the uncompressed length in four bytes, followed by the codes. `codes`
// must come from counts that include this frame.
std::vector<uint8_t> Compress(const std::vector<Codes>& codes, const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> out;
    Put32(&out, uint32_t(frame.size()));
    uint8_t byte = 0;
    int bits = 0;
    auto put = [&](uint8_t bit) {
        // Bits fill a byte from the lowest upwards: 1, 0, 1 gives 5.
        byte = uint8_t(byte | bit << bits);
        if (++bits == 8) {
            out.push_back(byte);
            byte = 0;
            bits = 0;
        }
    };
    int prev = 0;
    for (const uint8_t b : frame) {
        for (const uint8_t bit : codes[size_t(prev)][b]) put(bit);
        prev = b;
    }
    // The decoder hands out a byte when the bit after its code arrives.
    put(0);
    if (bits) out.push_back(byte);
    return out;
}

// `sample` counts on across frames and scenes, so the sine does not restart at a frame border.
// Every channel gets the same value.
std::vector<uint8_t> Sound(const CinDesc& desc, const CinScene& scene, int64_t frame, int64_t* sample) {
    const CinHeader& h = desc.header;
    std::vector<uint8_t> out;
    const int64_t count = Cin_SoundSamples(frame, h.sound_rate);
    for (int64_t i = 0; i < count; ++i, ++*sample) {
        const double s = h.sound_rate ? scene.amp * std::sin(2 * std::numbers::pi * scene.tone * double(*sample) /
                                                            double(h.sound_rate))
                                      : 0;
        for (int c = 0; c < h.sound_channels; ++c) {
            if (h.sound_width == 2) {
                const int v = int(std::lround(s * 32767));
                out.push_back(uint8_t(v));
                out.push_back(uint8_t(v >> 8));
            } else {
                // The mixer takes mono 8-bit samples unsigned, stereo ones signed.
                const int v = int(std::lround(s * 127));
                // Full scale of -127..127 becomes 1..255 for mono. In stereo, -1 is stored as 255.
                out.push_back(uint8_t(h.sound_channels == 1 ? v + 128 : v));
            }
        }
    }
    return out;
}

}  // namespace

// On failure *out already holds the header, the tables and the earlier frames, so the caller has
// to drop it.
bool Cin_Encode(const CinDesc& desc, std::vector<uint8_t>* out, std::string* error) {
    std::vector<std::vector<uint8_t>> frames;
    for (const CinScene& scene : desc.scenes)
        for (int t = 0; t < scene.frames; ++t) frames.push_back(CinDesc_Draw(desc, scene, t));
    const std::vector<uint8_t> counts = CountTables(frames);
    auto trees = std::make_unique<CinTrees>();
    // Built from the same reduced counts that go into the file, since a reader has only those to
    // rebuild the trees from.
    Cin_BuildTrees(counts.data(), trees.get());
    std::vector<Codes> codes(256, Codes(256));
    for (int p = 0; p < 256; ++p) {
        std::vector<uint8_t> path;
        // The last node made is the root. A context without an inner node keeps empty codes.
        if (trees->node_count[p] >= 256) Walk(*trees, p, trees->node_count[p], &path, &codes[size_t(p)]);
    }

    out->clear();
    const CinHeader& h = desc.header;
    for (const int v : {h.width, h.height, h.sound_rate, h.sound_width, h.sound_channels}) Put32(out, uint32_t(v));
    out->insert(out->end(), counts.begin(), counts.end());
    // `frame` runs on across scenes and indexes `frames`, which was filled in this same order.
    int64_t frame = 0, sample = 0;
    for (const CinScene& scene : desc.scenes) {
        for (int t = 0; t < scene.frames; ++t, ++frame) {
            const bool palette = scene.new_palette && t == 0;
            Put32(out, palette ? CIN_COMMAND_PALETTE : CIN_COMMAND_FRAME);
            if (palette) out->insert(out->end(), scene.palette.begin(), scene.palette.end());
            const std::vector<uint8_t> data = Compress(codes, frames[size_t(frame)]);
            // The size tested includes the four length bytes that Compress puts in front.
            if (data.size() > size_t(CIN_MAX_COMPRESSED)) {
                *error = "frame " + std::to_string(frame) + " needs " + std::to_string(data.size()) +
                         " bytes compressed, more than 131072";
                return false;
            }
            Put32(out, uint32_t(data.size()));
            out->insert(out->end(), data.begin(), data.end());
            const std::vector<uint8_t> sound = Sound(desc, scene, frame, &sample);
            out->insert(out->end(), sound.begin(), sound.end());
        }
    }
    Put32(out, CIN_COMMAND_END);
    return true;
}
