// The screenshot JPEG writer against the system's JPEG library (4:4:4, the
// same quality, tables optimised for the picture) on a 1280x720 and a
// 1920x1080 frame and on noise, at qualities 95 and 85: time per picture,
// bytes written and PSNR of the decoded result. Also the renderer binding's
// cost at a renderer load (the work a vid_restart adds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_jpeg.h"
#include "patch/render/pt_renderer.h"

namespace {

struct Frame {
    int width, height;
    std::vector<uint8_t> rgb;   // bottom row first, as read back from the renderer
};

// A rendered-looking frame (shaded walls, edges, a textured floor) or noise.
Frame MakeFrame(int w, int h, bool noise) {
    Frame f{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (noise) {
                for (int k = 0; k < 3; ++k) {
                    // The fixed seed gives the same noise on every run, so byte counts can be
                    // compared between runs. The top byte is used because the low bits of such a
                    // generator repeat after short periods.
                    seed = seed * 1664525u + 1013904223u;
                    p[k] = uint8_t(seed >> 24);
                }
                continue;
            }
            // Rows count from the bottom, so the floor is the lowest third of the picture.
            const bool floor = y < h / 3;
            // The shade is 60 to 99 on the floor and 30 to 150 on the walls, which keeps the sums
            // below under 256 and free of wrap-around. At x = 0, y = 0 the shade is 60 and the
            // pixel becomes 60, 45, 130.
            const int shade = floor ? 60 + (x * 7 + y * 3) % 40 : 90 + int(60 * std::sin(x * 0.01));
            p[0] = uint8_t(shade + ((x / 64 + y / 64) % 2) * 40);
            p[1] = uint8_t(shade * 3 / 4);
            p[2] = uint8_t(shade / 2 + (x % 97 < 3 ? 100 : 0));
        }
    return f;
}

const Frame& FrameFor(int which) {
    // All three frames are made at the first call, which both encoders make before their timed
    // loop. The index is not checked and must be 0 to 2.
    static const Frame frames[] = {MakeFrame(1280, 720, false), MakeFrame(1920, 1080, false),
                                   MakeFrame(1920, 1080, true)};
    return frames[which];
}

double PsnrOfDecoded(const Frame& f, const uint8_t* data, unsigned long size) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Must stand between the header read, which sets a default output colour space, and the start
    // of decompression, which uses it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<uint8_t> row(size_t(f.width) * 3);
    double sum = 0;
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        // Output row 0 is the top of the picture; in a 720-row frame it is compared with stored
        // row 719.
        const uint8_t* src = &f.rgb[size_t(f.height - 1 - y) * row.size()];
        for (size_t i = 0; i < row.size(); ++i) {
            const double d = double(row[i]) - double(src[i]);
            sum += d * d;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    const double mse = sum / double(f.rgb.size());
    // Identical pictures would divide by zero, so they are given 99. A mean squared error of
    // 6.5025 gives 65025 / 6.5025 = 10000, which is 40 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void Ours(benchmark::State& state) {
    const Frame& f = FrameFor(int(state.range(0)));
    const JpegParams params{int(state.range(1)), 1, 0, 1};
    std::vector<uint8_t> out(f.rgb.size() * 2 + 4096);
    int size = 0;
    for (auto _ : state) {
        // The size goes in as the room in the buffer and comes back as the bytes written, so it
        // has to be set again before each call.
        size = int(out.size());
        if (!Patch_Shot_CompressJpeg(out.data(), f.height, &size, f.width, f.rgb.data(), &params))
            state.SkipWithError("the encoder failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = size;
    state.counters["psnr"] = PsnrOfDecoded(f, out.data(), static_cast<unsigned long>(size));
}

void System(benchmark::State& state) {
    const Frame& f = FrameFor(int(state.range(0)));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr err{};
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        // With a null buffer the library allocates and grows its own, and the caller has to free
        // it. Each pass drops the previous result here; the last one is kept for the PSNR and
        // freed at the end.
        free(buffer);
        buffer = nullptr;
        size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(f.width);
        info.image_height = JDIMENSION(f.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, int(state.range(1)), TRUE);
        info.optimize_coding = TRUE;
        info.dct_method = JDCT_ISLOW;
        // The defaults halve the colour resolution in both directions; factors of 1 for all three
        // components give 4:4:4. This has to follow jpeg_set_defaults, which would overwrite it.
        for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&info, TRUE);
        const size_t row_bytes = size_t(f.width) * 3;
        while (info.next_scanline < info.image_height) {
            // The cast is needed only because the library's row type is not const; the encoder
            // reads the row.
            JSAMPROW row = const_cast<uint8_t*>(&f.rgb[size_t(f.height - 1 - int(info.next_scanline)) * row_bytes]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
    }
    state.counters["bytes"] = double(size);
    state.counters["psnr"] = PsnrOfDecoded(f, buffer, size);
    free(buffer);
}

// Frames: 0 = 1280x720, 1 = 1920x1080, 2 = 1920x1080 noise.
void Cases(benchmark::internal::Benchmark* b) {
    // Six pairs in all. The encoders read the frame number as range(0) and the quality as
    // range(1).
    for (int frame : {0, 1, 2})
        for (int quality : {95, 85}) b->Args({frame, quality});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(Ours)->Apply(Cases);
BENCHMARK(System)->Apply(Cases);

// ---- The binding at a renderer load ------------------------------------------------

RefExports g_ref{};
RefPatchRecord g_record{};

void* RecordSymbol(const char*) { return &g_record; }
int Init(void*, WindowProc) { return 0; }
void Quiet(const char*, ...) {}

void BindingPerLoad(benchmark::State& state) {
    if (!BenchClient_StartFiles("pt_jpeg")) {
        state.SkipWithError("the command layers did not start");
        return;
    }
    // The engine's services with a quiet console (the binding's lines would
    // fill the terminal), and a stand-in renderer whose record the binding
    // fills at each load.
    PatchRecord engine = BenchPatch_Engine();
    // These changes go into a local copy, so the engine's live record keeps its own services.
    engine.services.Com_Print = Quiet;
    engine.services.Vid_RendererSymbol = RecordSymbol;
    engine.state.ref = &g_ref;
    Patch_UseEngine(&engine);
    Patch_Vid_Bind();
    static const char extensions[] =
        "GL_ARB_multitexture GL_EXT_bgra GL_ARB_texture_env_combine GL_EXT_texture_filter_anisotropic "
        "GL_ARB_texture_non_power_of_two GL_ARB_vertex_buffer_object";
    for (auto _ : state) {
        // What GetRefAPI leaves at each load.
        std::memset(&g_record, 0, sizeof g_record);
        g_record.size = sizeof g_record;
        g_record.magic = REF_PATCH_MAGIC;
        g_record.version = REF_PATCH_VERSION;
        g_record.fingerprint = RefPatch_LayoutHash();
        g_record.has_gl = 1;
        g_record.gl.extensions = extensions;
        g_ref.Init = Init;
        benchmark::DoNotOptimize(Patch_Vid_PatchRenderer(nullptr, nullptr));
    }
    // The engine record in use is a local of this function, so it is taken out of use and the
    // binding made again before the function returns.
    Patch_UseEngine(nullptr);
    Patch_Vid_Bind();
}
BENCHMARK(BindingPerLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
