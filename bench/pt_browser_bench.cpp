// How long a server-browser refresh holds the frame: the join menu's refresh
// against a master on 127.0.0.1 that lists 111 local servers (the whole
// master exchange, the saved list, and the pings 1 ms apart), in ms.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/client.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "engine/server/sv_query.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/net/pt_browser.h"
#include "patch/net/net_testing.h"
#include "engine/client/cl_main.h"

namespace {

// Times a join menu refresh against a list server living in the same process. Master accepts
// connections on its own thread, while the benchmark thread binds the patch library, points its
// cvars at Master's port and calls join_refresh in the timed loop. Some engine services are
// replaced in the live record for this: the clock gains an offset that is moved on before each
// refresh, and Net_SendText only counts. The globals g_clock_offset and g_sent link those
// replacements to the loop.
constexpr int kServers = 111;

// A master that answers each connection with its greeting, waits for the
// list request and sends the list.
struct Master {
    int listen_fd = -1;
    int port = 0;
    std::string list;
    std::atomic<bool> stop{false};
    std::thread thread;

    Master() {
        // The ports run from 40000 to 40110, so no two entries of the list are the same.
        for (int i = 0; i < kServers; ++i) list += "\\ip\\127.0.0.1:" + std::to_string(40000 + i);
        list += "\\final\\";
        listen_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the system picks a free one; getsockname then
        // reads it back for the browser_masterport cvar.
        bind(listen_fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(listen_fd, reinterpret_cast<sockaddr*>(&at), &size);
        port = ntohs(at.sin_port);
        listen(listen_fd, 4);
        // Started last, because Run uses listen_fd at once and needs it bound and listening.
        thread = std::thread([this] { Run(); });
    }
    ~Master() {
        stop = true;
        // Joined before the socket is closed, so that Run cannot poll or accept on a closed
        // descriptor.
        thread.join();
        close(listen_fd);
    }
    void Run() {
        while (!stop) {
            pollfd p{listen_fd, POLLIN, 0};
            // The 20 ms limit lets the loop see the stop flag even when nobody connects.
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(listen_fd, nullptr, nullptr);
            if (fd < 0) continue;
            Serve(fd);
            close(fd);
        }
    }
    void Serve(int fd) {
        const std::string greeting = "\\basic\\\\secure\\TXKOAT";
        send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        std::string received;
        // The search covers everything received so far, since TCP may split the request between
        // two reads. Testing the stop flag too keeps a silent client from blocking the
        // destructor's join.
        while (received.find("\\list\\") == std::string::npos && !stop) {
            char b[512];
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = recv(fd, b, sizeof b, 0);
            if (n <= 0) return;
            received.append(b, size_t(n));
        }
        send(fd, list.data(), list.size(), MSG_NOSIGNAL);
    }
};

int g_clock_offset = 0;
int Clock() {
    using namespace std::chrono;
    // The remainder stays below 1000000000 and five passes add 61001 each, 305005 in all, so the
    // sum fits an int.
    return int(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 1000000000) +
           g_clock_offset;
}

int g_sent = 0;
void CountSend(const NetAddress*, const char*) { ++g_sent; }

// The engine's ping command as the library sees it.
void PingCommand() {
    engine_patch_record.screen.ping_start();
    for (int i = 0; i < engine_patch_record.screen.ping_book_entries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "adr%d", i);
        const char* text = Cvar_String(name);
        NetAddress to{};
        if (!text[0] || !NET_ParseAddress(text, &to)) continue;
        engine_patch_record.screen.ping_send(&to, "info 32");
    }
}

void BM_BrowserRefresh111(benchmark::State& state) {
    if (!BenchClient_Start("pt_browser")) {
        state.SkipWithError("the client did not start");
        return;
    }
    Master master;
    // The saved list is written in the folder the program runs in.
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bv_browser_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    BenchPatch_Engine();
    if (Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()) != PATCH_BINDING_BOUND) {
        state.SkipWithError("the library did not bind");
        std::filesystem::current_path(old_cwd);
        return;
    }
    PatchRecord& r = engine_patch_record;
    r.services.Sys_ElapsedMs = Clock;
    r.services.CL_PingServersCommand = PingCommand;
    r.services.S_StopAllSounds = nullptr;
    r.screen.Net_SendText = CountSend;
    r.screen.Vid_PresentNow = nullptr;
    Cvar_SetString("browser_master", "127.0.0.1");
    Cvar_SetString("browser_masterport", std::to_string(master.port).c_str());
    for (auto _ : state) {
        g_clock_offset += 60001 + 1000;   // past the guard: the master is asked each time
        // Cleared on each pass, so the pings counter shows the last refresh and not the sum of
        // five.
        g_sent = 0;
        r.screen.join_refresh();
    }
    state.counters["stored"] = Patch_Browser_StoredCount();
    state.counters["pings"] = g_sent;
    Patch_SetupRecord(nullptr, 0);
    BenchPatch_Engine();
    // The working directory is put back first, because the next line deletes the folder it was in.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(folder);
}

}  // namespace

// Real time is reported because the refresh also waits for the Master thread, and waiting does not
// show in the CPU time of the benchmark thread.
BENCHMARK(BM_BrowserRefresh111)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
