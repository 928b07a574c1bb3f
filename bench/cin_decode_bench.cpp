// The cinematic frame decoder: frames per second decoded at 320 x 240 and
// 640 x 480, on frames the project's encoder writes (a moving diagonal ramp
// and a box crossing a vertical ramp, half the frames each).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/cin_format.h"
#include "tools/cin/cin.h"

namespace {

// Encodes a short video in memory, cuts the file into its compressed frames and times the decoder
// on them in rotation. Encode returns the frames together with the trees built from the same file,
// and the two must stay paired. All of that happens before the timed loop, which decodes into one
// reused buffer.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Video {
    std::unique_ptr<CinTrees> trees = std::make_unique<CinTrees>();
    std::vector<std::vector<uint8_t>> frames;   // compressed data
};

// On a parse or encoder failure the result has no frames, which is how the caller detects it.
Video Encode(int width, int height) {
    CinDesc desc;
    std::string error;
    const std::string text = "size " + std::to_string(width) + " " + std::to_string(height) +
                             "\nframes 7 gradient\nframes 7 box 200\n";
    Video v;
    std::vector<uint8_t> file;
    if (!CinDesc_Parse(text, &desc, &error) || !Cin_Encode(desc, &file, &error)) return v;
    Cin_BuildTrees(file.data() + CIN_HEADER_SIZE, v.trees.get());
    size_t at = CIN_HEADER_SIZE + CIN_TABLE_SIZE;
    // A frame needs at least a command and a size, four bytes each, so a shorter tail ends the
    // walk.
    while (at + 8 <= file.size()) {
        const uint32_t command = Le32(&file[at]);
        if (command == CIN_COMMAND_END) break;
        // A palette command puts its palette ahead of the size field, so it has to be skipped
        // first.
        at += 4 + (command == CIN_COMMAND_PALETTE ? CIN_PALETTE_SIZE : 0);
        const uint32_t size = Le32(&file[at]);
        at += 4;
        v.frames.emplace_back(file.begin() + long(at), file.begin() + long(at + size));
        at += size;   // silent video: no sound chunk
    }
    return v;
}

void BM_DecodeFrame(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const Video v = Encode(width, height);
    if (v.frames.empty()) {
        state.SkipWithError("the encoder wrote no frames");
        return;
    }
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps: with 14 frames, iteration 14 decodes frame 0 again.
        const std::vector<uint8_t>& f = v.frames[i++ % v.frames.size()];
        const CinDecodeResult r = Cin_DecodeFrame(*v.trees, f.data(), int(f.size()), out.data(), int(out.size()));
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFrame)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace
