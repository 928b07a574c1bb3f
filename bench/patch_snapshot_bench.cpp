// "patch_snapshot" over a tree of 2,000 files of 128 KiB (256 MiB) and one
// sparse 1 GiB file: MB of file contents checksummed per second, and the
// process's peak resident memory after the run (files are read a piece at a
// time, so it stays far below the largest file).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/patchlist.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr size_t kFileSize = 128 * 1024;
constexpr uint64_t kLargeSize = uint64_t(1) << 30;

void Quiet(const char*) {}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_PatchSnapshot(benchmark::State& state) {
    char tmpl[] = "/tmp/bv_snapbench_XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    const fs::path install = root / "install";
    std::vector<char> data(kFileSize);
    uint32_t x = 12345;
    for (char& c : data) c = char((x = x * 1103515245u + 12345u) >> 24);
    for (int i = 0; i < kFiles; ++i) {
        const fs::path dir = install / "main" / ("folder" + std::to_string(i / 100));
        fs::create_directories(dir);
        data[0] = char(i);
        std::ofstream(dir / ("file" + std::to_string(i) + ".dat"), std::ios::binary).write(data.data(), std::streamsize(data.size()));
    }
    std::ofstream(install / "main/large.pak").close();
    fs::resize_file(install / "main/large.pak", kLargeSize);

    const fs::path previous = fs::current_path();
    fs::current_path(install);
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = Quiet;
    FS_Init();

    const double before = PeakMiB();
    for (auto _ : state) FS_SnapshotCommand();
    const double bytes = double(kFiles) * double(kFileSize) + double(kLargeSize);
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["peak_rss_MiB"] = PeakMiB();
    state.counters["peak_rss_growth_MiB"] = PeakMiB() - before;

    fs::current_path(previous);
    fs::remove_all(root);
}
BENCHMARK(BM_PatchSnapshot)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
