#include "support/server_process.h"
#include "support/game_time.h"
#include "support/layout.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kPortTries = 4;
constexpr int kPairTries = 64;
constexpr int kAnswerMs = 5000;
constexpr int kQueryPortOffset = 10;
// What a public server prints when its query port is held by another program.
constexpr char kQueryPortHeld[] = "Server queries are not answered";

// A UDP socket bound on 127.0.0.1 to the port (0: one the system picks); -1
// when the port is held.
int BindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

}  // namespace

int FreeUdpPort() {
    // The ports found with a held query port stay bound until the end, so
    // that the system offers others.
    std::vector<int> held;
    int port = 0;
    for (int attempt = 0; attempt < kPairTries && !port; ++attempt) {
        const int fd = BindLoopback(0);
        if (fd < 0) break;
        const int candidate = BoundPort(fd);
        const int query = candidate > kQueryPortOffset ? BindLoopback(candidate - kQueryPortOffset) : -1;
        if (query >= 0) {
            ::close(query);
            port = candidate;
        }
        held.push_back(fd);
    }
    for (int fd : held) ::close(fd);
    return port;
}

ProgramResult RunDedicated(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds) {
    ProgramResult result;
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        std::vector<std::string> all = {"+set", "dedicated", "1", "+set", "hostport", std::to_string(FreeUdpPort())};
        all.insert(all.end(), args.begin(), args.end());
        result = RunProgram(cwd, all, timeout_seconds);
        if (result.output.find("in use by another program") == std::string::npos) break;
    }
    return result;
}

ServerProcess::ServerProcess(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds,
                             int first_port) {
    // Another port only when the program ended (the chosen port was taken
    // meanwhile) or its query port was held; a program that runs but does
    // not answer is not ready.
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        port_ = attempt == 0 && first_port > 0 ? first_port : FreeUdpPort();
        std::vector<std::string> all = {"+set", "dedicated", "1", "+set", "hostport", std::to_string(port_)};
        all.insert(all.end(), args.begin(), args.end());
        if (!Start(cwd, all)) return;
        const auto end = Clock::now() + std::chrono::seconds(timeout_seconds);
        bool initialised = false;
        while (!initialised && Clock::now() < end) {
            initialised = WaitFor("====== Bramvel Initialized ======", 1);
            int status = 0;
            if (!initialised && waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                break;
            }
        }
        if (exited_) {
            Kill();
            continue;
        }
        // The level named on the command line loads after the start-up; a
        // level full of characters takes a loaded machine many seconds, so
        // the ping is awaited until the same deadline (at least kAnswerMs).
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        ready_ = initialised && Answers(int(std::max<long long>(left, kAnswerMs)));
        // Another program took the query port between the choice and the
        // server's start: its queries and master heartbeats would never
        // come, so the server starts again on another pair of ports.
        if (ready_ && output_.find(kQueryPortHeld) != std::string::npos) {
            ready_ = false;
            Kill();
            continue;
        }
        if (!ready_) {
            // A server that ended after starting up lost its port to another
            // program between the choice and its bind: try another port.
            const bool ended = exited_;
            Kill();
            if (ended) continue;
        }
        return;
    }
}

ServerProcess::~ServerProcess() { Kill(); }

void ServerProcess::Kill() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    exited_ = true;
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
    stdin_ = stdout_ = -1;
}

bool ServerProcess::Start(const fs::path& cwd, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    const std::string program = PlaceProgram(cwd).string();
    pid_ = SpawnProgram(program, cwd, args, in[0], out[1], {in[1], out[0]});
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    exited_ = false;
    output_.clear();
    fcntl(stdout_, F_SETFL, O_NONBLOCK);
    return pid_ > 0;
}

// A ping answered with "ack" shows the server reads its socket.
bool ServerProcess::Answers(int timeout_ms) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port_));
    const char ping[] = "\xff\xff\xff\xffping";
    bool ok = false;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!ok && Clock::now() < end) {
        ::sendto(fd, ping, sizeof(ping) - 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char reply[64];
            const ssize_t n = ::recv(fd, reply, sizeof(reply), 0);
            ok = n == 7 && std::string(reply + 4, 3) == "ack";
        }
        Pump(0);
        // A program that ended answers no more: no use waiting out the time.
        int status = 0;
        if (!ok && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            break;
        }
    }
    ::close(fd);
    return ok;
}

void ServerProcess::Pump(int timeout_ms) {
    if (stdout_ < 0) return;
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = read(stdout_, buf, sizeof(buf))) > 0) output_.append(buf, static_cast<size_t>(n));
}

bool ServerProcess::WaitFor(const std::string& text, int seconds, size_t from) {
    const auto end = Clock::now() + std::chrono::milliseconds(HangLimitMs(seconds * 1000));
    for (;;) {
        Pump(0);
        if (output_.find(text, from) != std::string::npos) return true;
        if (Clock::now() > end) return false;
        Pump(50);
    }
}

void ServerProcess::Send(const std::string& line) {
    if (stdin_ < 0) return;
    const ssize_t n = write(stdin_, line.data(), line.size());
    (void)n;
}

void ServerProcess::CloseInput() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

void ServerProcess::Signal(int sig) const {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

int ServerProcess::Wait(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        Pump(50);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            Pump(0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return -1;
}
