// The library's PNG reader against the system's PNG library on the same
// files (2048x2048 RGBA and 512x512 RGB written by the system library with
// its own filter choices), and the screenshot writer's two formats for a
// 1920x1080 frame: JPEG at quality 95 and run-length TGA.
//
// Pointers handed to DoNotOptimize and used after it are const, so that it
// only reads them: its read-write form leaves a pointer null in the
// sanitized test build (GCC 12), and the block would not be freed.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "patch/render/pt_png.h"
#include "patch/render/pt_shot.h"

namespace {

// A picture with smooth shading and some texture, as a hi-res wall is.
std::vector<uint8_t> Picture(int w, int h, int channels) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels)];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            p[2] = uint8_t((x ^ y) & 0x3F) + uint8_t(y * 128 / h);
            if (channels == 4) p[3] = uint8_t(((x / 64 + y / 64) & 1) ? 255 : 128);
        }
    return px;
}

std::vector<uint8_t> WritePng(int w, int h, int channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const std::vector<uint8_t> px = Picture(w, h, channels);
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, px.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

void Ours(benchmark::State& state, int w, int h, int channels) {
    const std::vector<uint8_t> file = WritePng(w, h, channels);
    for (auto _ : state) {
        int ow = 0, oh = 0;
        uint8_t* const px = Patch_Png_Decode(file.data(), int(file.size()), &ow, &oh);
        benchmark::DoNotOptimize(px);
        Patch_Png_Free(px);
    }
}

void System(benchmark::State& state, int w, int h, int channels) {
    const std::vector<uint8_t> file = WritePng(w, h, channels);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK_CAPTURE(Ours, rgba_2048, 2048, 2048, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(System, rgba_2048, 2048, 2048, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, rgb_512, 512, 512, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(System, rgb_512, 512, 512, 3)->Unit(benchmark::kMillisecond);

// A screenshot of a 1920x1080 frame written to a file, as the renderer hands
// it over. Quality 95 is the library's default; 0 selects run-length TGA.
// Without the library's variables set up the writer takes its default (JPEG
// 95); the TGA run calls the packet writer as the file writer does.
void ShotJpeg(benchmark::State& state) {
    std::vector<uint8_t> frame(18 + size_t(1920) * 1080 * 3);
    frame[2] = 2;
    frame[12] = 1920 & 255;
    frame[13] = 1920 >> 8;
    frame[14] = 1080 & 255;
    frame[15] = 1080 >> 8;
    frame[16] = 24;
    const std::vector<uint8_t> px = Picture(1920, 1080, 3);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(px.begin(), px.end(), frame.begin() + 18);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Patch_Shot_Write(frame.data(), int(frame.size()), "/tmp/bramvel_bench_shot.jpg"));
    }
    std::remove("/tmp/bramvel_bench_shot.jpg");
}

void ShotTgaRle(benchmark::State& state) {
    const std::vector<uint8_t> px = Picture(1920, 1080, 3);
    std::vector<uint8_t> work(px.size()), out;
    for (auto _ : state) {
        state.PauseTiming();
        work = px;
        out.clear();
        state.ResumeTiming();
        Patch_Shot_WriteTgaRle(work.data(), 1920 * 1080, &out);
        FILE* f = std::fopen("/tmp/bramvel_bench_shot.tga", "wb");
        if (f) {
            std::fwrite(out.data(), 1, out.size(), f);
            std::fclose(f);
        }
    }
    std::remove("/tmp/bramvel_bench_shot.tga");
}

BENCHMARK(ShotJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(ShotTgaRle)->Unit(benchmark::kMillisecond);

}  // namespace
