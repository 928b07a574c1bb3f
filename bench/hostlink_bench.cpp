// Console host link round trip in one process over a memfd block and two
// eventfds: the host writes a request, signals, waits for the reply and
// reads the block back.
//   BM_HostLinkLineCount   request 4 (get the line count)
//   BM_HostLinkReadScreen  request 3 for lines 0 to 24 (2000 characters)
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "platform/sys_hostlink.h"

namespace {

// Times a request and its reply, with the benchmark as host and the link started by HostLink_Init
// on the other side. Both travel at offset 0 of one shared block, so one request is outstanding at
// a time: parent is signalled once the request is written, and child is awaited before the reply
// is read.
constexpr size_t kBlock = 4096;

struct Host {
    int block = memfd_create("consolehost", 0);
    int parent = eventfd(0, 0);
    int child = eventfd(0, 0);
    std::vector<std::string> args;
    std::vector<const char*> argv;
    Host() {
        if (ftruncate(block, kBlock) != 0) return;
        args = {"exe", "-HFILE", std::to_string(block), "-HPARENT", std::to_string(parent), "-HCHILD",
                std::to_string(child)};
        // The pointers refer into args, so args must be complete before this loop and stay
        // unchanged afterwards.
        for (const std::string& a : args) argv.push_back(a.c_str());
        HostLink_Init(int(argv.size()), argv.data());
        for (int i = 0; i < 40; ++i) Sys_ScreenWrite("a line of console text that fills part of the screen width\n");
    }
    ~Host() {
        HostLink_SignalDone();
        close(block);
        close(parent);
        close(child);
    }
    bool RoundTrip(const uint8_t* request, size_t size, uint8_t* back, size_t back_size) const {
        if (pwrite(block, request, size, 0) != ssize_t(size)) return false;
        const uint64_t one = 1;
        if (write(parent, &one, sizeof one) != ssize_t(sizeof one)) return false;
        pollfd p{child, POLLIN, 0};
        // A read of the eventfd blocks, so the five-second poll turns a missing reply into a
        // failure instead of a hang.
        if (poll(&p, 1, 5000) != 1) return false;
        uint64_t count;
        // Reading resets the eventfd's counter to zero; otherwise the next poll would return at
        // once, before its reply.
        if (read(child, &count, sizeof count) != ssize_t(sizeof count)) return false;
        return pread(block, back, back_size, 0) == ssize_t(back_size);
    }
};

void Run(benchmark::State& state, std::vector<uint8_t> request, size_t back_size) {
    Host host;
    std::vector<uint8_t> back(back_size);
    for (auto _ : state) {
        if (!host.RoundTrip(request.data(), request.size(), back.data(), back.size())) {
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(back.data());
    }
}

void BM_HostLinkLineCount(benchmark::State& state) { Run(state, {4, 0, 0, 0, 0, 0, 0, 0}, 8); }
BENCHMARK(BM_HostLinkLineCount)->Unit(benchmark::kMicrosecond);

// The request is the little-endian words 3, 0 and 24; 25 lines of 80 make the 2000 characters, and
// the 2005 bytes read back fit in kBlock.
void BM_HostLinkReadScreen(benchmark::State& state) { Run(state, {3, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0}, 4 + 2001); }
BENCHMARK(BM_HostLinkReadScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
