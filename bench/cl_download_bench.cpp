// The chunk chooser of a chunked download: one call per client frame, a scan
// over the whole table at 65,536 chunks (a 64 MiB file).
#include <benchmark/benchmark.h>

#include "engine/client/net/cl_download.h"
#include "engine/client/client.h"

namespace {

// A transfer of `count` chunks: the first `received` are in, the next
// `pending` were asked for a moment ago.
void Setup(int count, int received, int pending) {
    ClientDownload& dl = cl_download;
    dl.name[0] = 'x';
    dl.name[1] = 0;
    dl.request_tag = 1;
    dl.chunk_count = count;
    dl.file_size = count * DL_CHUNK;
    dl.received.assign(static_cast<size_t>(count), 0);
    dl.request_times.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < received; ++i) dl.received[static_cast<size_t>(i)] = 1;
    for (int i = received; i < received + pending && i < count; ++i) dl.request_times[static_cast<size_t>(i)] = 1000;
    dl.chunks_received = received;
    dl.chunks_written = received - 1;
    cls.real_time = 2000;
}

void BM_NextChunkAtTheStart(benchmark::State& state) {
    Setup(65536, 0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(CL_NextChunkToRequest());
}
BENCHMARK(BM_NextChunkAtTheStart);

void BM_NextChunkWithAHoleAtTheStart(benchmark::State& state) {
    // Chunk 0 was lost: nothing is written, the whole table is scanned.
    Setup(65536, 65530, 3);
    cl_download.received[0] = 0;
    cl_download.chunks_written = -1;
    for (auto _ : state) benchmark::DoNotOptimize(CL_NextChunkToRequest());
}
BENCHMARK(BM_NextChunkWithAHoleAtTheStart);

void BM_NextChunkNearTheEnd(benchmark::State& state) {
    // Everything but the last few in; a few outstanding: the whole table is scanned.
    Setup(65536, 65530, 3);
    for (auto _ : state) benchmark::DoNotOptimize(CL_NextChunkToRequest());
}
BENCHMARK(BM_NextChunkNearTheEnd);

}  // namespace
