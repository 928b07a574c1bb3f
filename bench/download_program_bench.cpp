// An 8 MiB chunked download between two programs on 127.0.0.1: a dedicated
// server holding a loose map padded to 8 MiB and a client (null renderer)
// that lacks it, at the client rates 25000 and 100000 (and 100000 with
// cl_maxfps 1000: the client asks for one chunk a frame, and at the default
// 90 frames a second the frame rate, not the rate, sets the pace). The time
// runs from the client's start to the finished file; a relay between the two
// counts the chunk requests ("nextdl2") the client sends, re-requests
// included.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kFileSize = 8u << 20;

fs::path BuildDir() {
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return ".";
    return fs::path(std::string(exe, size_t(n))).parent_path().parent_path();
}

// The program copied into its folder (MakeFolders); its output is dropped.
// The standard input stays open (a dedicated server reads its console
// there).
struct Program {
    pid_t pid = -1;
    int input = -1;
    Program(const fs::path& cwd, const std::vector<std::string>& args) {
        int in[2];
        if (pipe(in) != 0) return;
        const std::string program = (cwd / "bramvel").string();
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            close(in[1]);
            if (chdir(cwd.c_str()) != 0) _exit(127);
            std::vector<std::string> copies(args);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        input = in[1];
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (input >= 0) close(input);
    }
};

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// A socket on 127.0.0.1 at a port of the system's choosing.
int BoundSocket(int* port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof(a);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// True once the server answers a ping with "ack".
bool Answers(int fd, const sockaddr_in& server, int timeout_ms) {
    const char ping[] = "\xff\xff\xff\xffping";
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        sendto(fd, ping, sizeof(ping) - 1, 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char reply[64];
            const ssize_t n = recv(fd, reply, sizeof(reply), 0);
            if (n == 7 && std::string(reply + 4, 3) == "ack") return true;
        }
    }
    return false;
}

struct Folders {
    fs::path server, client;
    ~Folders() {
        std::error_code ec;
        if (!server.empty()) fs::remove_all(server.parent_path(), ec);
    }
};

// The server's game folder "dltest" holds the sample level padded to 8 MiB
// as maps/big.bsp; the client has the sample game's pack only.
bool MakeFolders(Folders* f) {
    const fs::path build = BuildDir();
    const fs::path root = fs::temp_directory_path() / ("bv_download_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    f->server = root / "server";
    f->client = root / "client";
    std::ifstream in(build / "content/pak0/maps/sample.bsp", std::ios::binary);
    std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (map.empty() || !fs::exists(build / "out/playrules.so")) return false;
    // Each side runs a copy of the program in its own folder with the
    // system's socket libraries only: the patch library beside the build's
    // program would move its working folder to the build's.
    for (const fs::path& side : {f->server, f->client}) {
        fs::create_directories(side / "main");
        fs::create_symlink(build / "out/main/pak0.pak", side / "main/pak0.pak");
        fs::copy_file(build / "out/bramvel", side / "bramvel");
        fs::create_symlink(build / "out/sys", side / "sys");
        fs::create_symlink(build / "out/ref_null.so", side / "ref_null.so");
    }
    fs::create_symlink(build / "out/playrules.so", f->server / "playrules.so");
    fs::create_directories(f->server / "dltest/maps");
    map.resize(kFileSize, '\x5a');
    std::ofstream(f->server / "dltest/maps/big.bsp", std::ios::binary) << map;
    return true;
}

// Forwards one datagram waiting on `from`; true when it was a chunk request.
bool Forward(int from, int to, const sockaddr_in* dest, sockaddr_in* source) {
    char packet[2048];
    socklen_t length = sizeof(*source);
    const ssize_t n = recvfrom(from, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(source), &length);
    if (n <= 0) return false;
    sendto(to, packet, size_t(n), 0, reinterpret_cast<const sockaddr*>(dest), sizeof(*dest));
    return memmem(packet, size_t(n), "nextdl2 ", 8) != nullptr;
}

void BM_Download8MiB(benchmark::State& state) {
    Folders folders;
    if (!MakeFolders(&folders)) {
        state.SkipWithError("the sample game, its level or the game library is not built");
        return;
    }
    const std::string rate = std::to_string(state.range(0));
    const std::string max_fps = std::to_string(state.range(1));
    for (auto _ : state) {
        int server_port = 0, relay_port = 0, unused = 0;
        const int probe = BoundSocket(&server_port);
        close(probe);
        Program server(folders.server, {"+set", "dedicated", "1", "+set", "hostport", std::to_string(server_port),
                                        "+set", "game", "dltest", "+map", "big"});
        const int relay = BoundSocket(&relay_port);      // the client's side
        const int upstream = BoundSocket(&unused);       // the server's side
        const sockaddr_in server_address = Loopback(server_port);
        if (relay < 0 || upstream < 0 || !Answers(upstream, server_address, 15000)) {
            state.SkipWithError("the server did not start");
            return;
        }
        const fs::path done = folders.client / "dltest/maps/big.bsp";
        fs::remove_all(folders.client / "dltest");
        const auto start = Clock::now();
        Program client(folders.client, {"+set", "vid_ref", "null", "+set", "clientport", "-1", "+set", "rate", rate,
                                        "+set", "cl_maxfps", max_fps, "+connect", "127.0.0.1:" + std::to_string(relay_port)});
        sockaddr_in client_address{};
        long requests = 0;
        bool finished = false;
        while (!finished && Clock::now() - start < std::chrono::minutes(5)) {
            pollfd p[2] = {{relay, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (poll(p, 2, 10) > 0) {
                if (p[0].revents & POLLIN) requests += Forward(relay, upstream, &server_address, &client_address);
                if (p[1].revents & POLLIN) {
                    sockaddr_in ignored{};
                    Forward(upstream, relay, &client_address, &ignored);
                }
            }
            std::error_code ec;
            finished = fs::file_size(done, ec) == kFileSize;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        close(relay);
        close(upstream);
        if (!finished) {
            state.SkipWithError("the download did not finish in 5 minutes");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["requests"] = double(requests);
        state.counters["chunks"] = double(kFileSize / 1024);
    }
}
BENCHMARK(BM_Download8MiB)
    ->Args({25000, 90})
    ->Args({100000, 90})
    ->Args({100000, 1000})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
