/*
 * Builds a runnable copy of the program in a test's folder and starts it as a child process.
 * Placing links the program and its libraries from the build output, and a marker file remembers a
 * mode chosen explicitly. Spawning forks, wires the child's standard streams to the given
 * descriptors and replaces it with the program.
 */
#include "support/layout.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void Link(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A hard link cannot be made over an existing name, so an earlier run's file goes first.
    fs::remove(to, ec);
    fs::create_hard_link(from, to, ec);
    // Hard links do not cross file systems; a copy serves there.
    if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "cannot place " << from << " at " << to << ": " << ec.message();
}

}  // namespace

bool PatchEverywhere() {
    const char* v = std::getenv("BRAMVEL_PATCH");
    return v && std::strcmp(v, "1") == 0;
}

fs::path PlaceProgram(const fs::path& folder, PatchMode mode) {
    const fs::path out = BV_OUT_DIR;
    std::error_code ec;
    EXPECT_TRUE(fs::exists(out / "bramvel")) << "the program is not built";
    // In the build output itself there is nothing to lay out, and Link() would remove the very
    // file it is about to link from.
    if (fs::equivalent(folder, out, ec)) return out / "bramvel";
    // A folder a test laid out on purpose keeps its layout for later runs.
    const fs::path chosen = folder / ".patch-layout";
    if (mode == PatchMode::Default && fs::exists(folder / "bramvel") && fs::exists(chosen)) return folder / "bramvel";
    if (mode == PatchMode::Default) {
        mode = PatchEverywhere() ? PatchMode::With : PatchMode::Without;
    } else {
        fs::create_directories(folder);
        std::ofstream(chosen) << static_cast<int>(mode) << "\n";
    }

    fs::create_directories(folder / "sys");
    Link(out / "bramvel", folder / "bramvel");
    for (const char* lib : {"libwsock32.so", "libws2_32.so", "libmswsock.so"}) Link(out / "sys" / lib, folder / "sys" / lib);
    for (const char* ref : {"ref_null.so", "ref_gl.so"}) {
        if (!fs::exists(folder / ref)) fs::create_symlink(out / ref, folder / ref, ec);
    }
    switch (mode) {
    case PatchMode::With:
        EXPECT_TRUE(fs::exists(out / "libwsock32.so")) << "the patch library is not built";
        Link(out / "libwsock32.so", folder / "libwsock32.so");
        break;
    case PatchMode::OtherBuild: {
        const fs::path other = fs::path(BV_BINARY_DIR) / "patch-other" / "libwsock32.so";
        EXPECT_TRUE(fs::exists(other)) << "the other build of the patch library is not built";
        Link(other, folder / "libwsock32.so");
        break;
    }
    default:
        // An earlier run may have left the library here, and it would still take part.
        fs::remove(folder / "libwsock32.so", ec);
        break;
    }
    return folder / "bramvel";
}

int SpawnProgram(const std::string& program, const fs::path& cwd, const std::vector<std::string>& args, int in_fd,
                 int out_fd, std::initializer_list<int> child_close) {
    // Every program listens on a port of its own unless the test names one:
    // on the default port one test's program would answer another test's
    // local-network search (a join screen then lists a stranger first).
    // "port" yields to "hostport" and to a later "+set port".
    std::vector<std::string> copies = {"+set", "port", std::to_string(FreeUdpPort())};
    copies.insert(copies.end(), args.begin(), args.end());
    const pid_t pid = fork();
    // The parent returns here, with the child's pid or with -1 when the fork failed; the rest runs
    // in the child.
    if (pid != 0) return pid;
    const int in = in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    dup2(out_fd, 1);
    dup2(out_fd, 2);
    for (int fd : child_close) close(fd);
    // _exit leaves the parent's buffered output and exit handlers, inherited by the fork, alone.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The folder has changed by now, so a relative program path is resolved from `cwd`.
    execv(program.c_str(), argv.data());
    _exit(127);
}
