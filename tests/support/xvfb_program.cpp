#include "support/xvfb_program.h"
#include "support/server_process.h"
#include "support/layout.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool HaveXvfb() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

namespace {

// SIGTERM to the programs of process group `group` that are bramvel, so
// that xvfb-run around them ends normally and removes its server.
void StopProgram(pid_t group, const fs::path& cwd) {
    std::error_code ec;
    const fs::path program = fs::canonical(cwd / "bramvel", ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = pid_t(std::stol(name));
        if (getpgid(pid) != group) continue;
        std::error_code link_ec;
        if (fs::read_symlink(entry.path() / "exe", link_ec) == program) kill(pid, SIGTERM);
    }
}

// The first display number xvfb-run tries for a run. Runs of many tests at
// once each start their search at a number of their own, so that they do
// not all race for the lowest free number.
int FirstDisplay() {
    static std::atomic<unsigned> runs{0};
    const unsigned k = unsigned(getpid()) * 37u + runs.fetch_add(1) * 7919u;
    return 100 + int(k % 30000u);
}

// The command that runs the program under xvfb-run from `cwd`, ended by
// `timeout` after the given seconds. The software driver keeps allocations
// the leak check would report.
std::string XvfbCommand(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds) {
    std::string cmd = "cd " + Quote(cwd.string()) +
                      " && LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
                      " exec timeout " + std::to_string(timeout_seconds) + " xvfb-run -a -n " +
                      std::to_string(FirstDisplay()) + " -s '-screen 0 1024x768x24' " + Quote(PlaceProgram(cwd).string());
    cmd += " +set port ";   // a port of its own, as SpawnProgram gives
    cmd += std::to_string(FreeUdpPort());
    for (const auto& a : args) {
        cmd += ' ';
        cmd += Quote(a);
    }
    cmd += " </dev/null 2>&1";
    return cmd;
}

// Starts the command in a process group of its own; its output on `*out_fd`.
pid_t StartGroup(const std::string& cmd, int* out_fd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    setpgid(pid, pid);
    *out_fd = fds[0];
    return pid;
}

}  // namespace

std::string RunUnderXvfb(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds) {
    std::string out;
    int fd = -1;
    const pid_t pid = StartGroup(XvfbCommand(cwd, args, timeout_seconds), &fd);
    if (pid < 0) return out;
    char buf[4096];
    ssize_t n;
    bool stopped = false;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        out.append(buf, size_t(n));
        // Started without its client, the program would run on as a server.
        if (!stopped && out.find("Console initialized.") == std::string::npos &&
            out.find("Bramvel Initialized") != std::string::npos) {
            stopped = true;
            StopProgram(pid, cwd);
        }
    }
    close(fd);
    waitpid(pid, nullptr, 0);
    return out;
}

namespace {

// The processor time, in seconds, that the bramvel of process group `group`
// has used so far: user and system time of all its threads (the software GL
// driver's among them); -1 before it runs. `*pid` keeps the program found.
double ProgramCpuSeconds(pid_t group, const fs::path& cwd, pid_t* pid) {
    if (*pid <= 0) {
        std::error_code ec;
        const fs::path program = fs::canonical(cwd / "bramvel", ec);
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t candidate = pid_t(std::stol(name));
            std::error_code link_ec;
            if (getpgid(candidate) == group && fs::read_symlink(entry.path() / "exe", link_ec) == program) {
                *pid = candidate;
                break;
            }
        }
        if (*pid <= 0) return -1;
    }
    std::ifstream stat("/proc/" + std::to_string(*pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // After the command's name in parentheses: state (field 3) ... utime (14), stime (15).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 13; ++k) fields >> field;
    if (!(fields >> utime >> stime)) return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs the program under xvfb-run until `finished` (asked after each poll,
// with whether the output grew and the program's process group) or the
// seconds pass; then asks it to stop and reads its output to the end.
std::string RunUntil(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds,
                     const std::function<bool(const std::string& out, bool grew, pid_t group)>& finished) {
    std::string out;
    int fd = -1;
    const pid_t pid = StartGroup(XvfbCommand(cwd, args, timeout_seconds + 30), &fd);
    if (pid < 0) return out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool stopped = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        bool grew = false;
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof(buf));
            if (n <= 0) break;
            out.append(buf, size_t(n));
            grew = true;
        }
        if (stopped) continue;
        if (finished(out, grew, pid) || std::chrono::steady_clock::now() > end) {
            stopped = true;
            StopProgram(pid, cwd);
        }
    }
    close(fd);
    waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace

std::string RunUnderXvfbUntilDump(const fs::path& cwd, const std::vector<std::string>& args, const fs::path& file,
                                  int timeout_seconds, const std::function<bool(const Picture&)>& done) {
    fs::file_time_type seen{};
    return RunUntil(cwd, args, timeout_seconds, [&](const std::string&, bool, pid_t) {
        std::error_code ec;
        const fs::file_time_type written = fs::last_write_time(file, ec);
        Picture dump;
        if (ec || written == seen || !ReadDump(file, dump)) return false;
        seen = written;
        return done(dump);
    });
}

std::string RunUnderXvfbUntilOutput(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds,
                                    const std::function<bool(const std::string&)>& done) {
    return RunUntil(cwd, args, timeout_seconds,
                    [&](const std::string& out, bool grew, pid_t) { return grew && done(out); });
}

std::string RunUnderXvfbWatchingCpu(const fs::path& cwd, const std::vector<std::string>& args, int timeout_seconds,
                                    const std::function<bool(const std::string&, double)>& done) {
    pid_t program = 0;
    return RunUntil(cwd, args, timeout_seconds, [&](const std::string& out, bool grew, pid_t group) {
        return grew && done(out, ProgramCpuSeconds(group, cwd, &program));
    });
}

bool ReadDump(const fs::path& path, Picture& p) {
    // One read of the whole file: the runs look at frames of a megabyte
    // many times while the program draws.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::vector<uint8_t> b(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()))) return false;
    if (b.size() < 18 || b[2] != 2 || b[16] != 24) return false;
    p.width = b[12] | b[13] << 8;
    p.height = b[14] | b[15] << 8;
    if (b.size() < 18 + size_t(p.width) * p.height * 3) return false;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = &b[18 + (size_t(p.height - 1 - y) * p.width + x) * 3];
            uint8_t* d = &p.rgb[(size_t(y) * p.width + x) * 3];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return true;
}
