// Lighting the generated 2000-brush map (a grid of rooms, one light each):
// on one thread and on every core.
#include <benchmark/benchmark.h>

#include <thread>

#include "tools/mapc/mapc.h"

namespace {

struct Fixture {
    mapc::Source src;
    mapc::Compiled c;
    Fixture() {
        std::string err;
        mapc::ParseSource(mapc::GenerateBench(2000), "bench2000", src, err);
        mapc::Options opt;
        opt.quiet = true;
        mapc::Compile(src, opt, c, err);
    }
};

Fixture& Map() {
    static Fixture f;
    return f;
}

void BM_Light2000(benchmark::State& state) {
    Fixture& f = Map();
    mapc::Options opt;
    opt.threads = int(state.range(0));
    for (auto _ : state) mapc::LightFaces(f.c, f.src, opt);
    state.counters["faces"] = double(f.c.faces.size());
}
BENCHMARK(BM_Light2000)->Arg(1)->Arg(int(std::thread::hardware_concurrency()))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
