// Light paint in the whole program, with the null renderer: in a single-
// player game with burn_enabled the held attack button paints where the
// player looks, and "burn_save" appends the strokes to the map's paint file
// in the game folder, which is read back here record by record.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t RECORD_SIZE = 18;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// bramvel started in the background from `cwd`, its output into `log`.
pid_t Start(const fs::path& cwd, const fs::path& log, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string program = PlaceProgram(cwd).string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends the program as a terminal's Ctrl+C does; kills it when it hangs.
void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

template <typename T>
T Little(const std::string& data, size_t at) {
    T value;
    std::memcpy(&value, data.data() + at, sizeof(value));   // the build is little-endian (x86-64)
    return value;
}

TEST(LightPaintProgram, HeldAttackPaintsAndBurnSaveWritesThePaintFile) {
    ScratchBase base;
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    fs::create_symlink(library, base.root / "playrules.so");
    // The map command holds the rest of the script until the level has
    // begun; the loop then paints and saves until the test stops it.
    base.Write("main/paint.cfg",
               "alias paint \"+attack;wait;wait;wait;wait;-attack;burn_save;wait;wait;paint\"\n"
               "map sample\npaint\n");
    const fs::path log = base.root / "run.log";
    const pid_t pid =
        Start(base.root, log,
              {"+set", "vid_ref", "null", "+set", "developer", "1", "+set", "burn_enabled", "1", "+set", "burn_size",
               "12", "+set", "burn_r", "1", "+set", "burn_g", "0.5", "+set", "burn_b", "0", "+set", "burn_intensity",
               "1", "+exec", "paint.cfg"});
    ASSERT_GT(pid, 0);

    // Ready when the paint file holds a record.
    const fs::path paint_file = base.Main() / "maps" / "sample.pnt";
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    std::error_code error;
    int status = 0;
    bool exited = false;
    while (Clock::now() < deadline) {
        const uintmax_t size = fs::file_size(paint_file, error);
        if (!error && size >= RECORD_SIZE) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!exited) Stop(pid);
    const std::string output = ReadAll(log);
    ASSERT_TRUE(Has(output, "Loading ref_null.so")) << "the program did not start its client (status " << status
                                                     << "):\n" << output;
    ASSERT_FALSE(exited) << "status " << status << ":\n" << output;

    const std::string data = ReadAll(paint_file);
    ASSERT_GE(data.size(), RECORD_SIZE) << output;
    EXPECT_EQ(data.size() % RECORD_SIZE, 0u);
    for (size_t at = 0; at + RECORD_SIZE <= data.size(); at += RECORD_SIZE) {
        SCOPED_TRACE(at / RECORD_SIZE);
        for (size_t axis = 0; axis < 3; ++axis) {
            const float v = Little<float>(data, at + 4 * axis);
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 8192.0f) << v;
        }
        EXPECT_EQ(Little<int16_t>(data, at + 12), 12);
        EXPECT_EQ(static_cast<uint8_t>(data[at + 14]), 255);
        EXPECT_EQ(static_cast<uint8_t>(data[at + 15]), 127);
        EXPECT_EQ(static_cast<uint8_t>(data[at + 16]), 0);
        EXPECT_EQ(static_cast<uint8_t>(data[at + 17]), 254);
    }
    EXPECT_FALSE(Has(output, "ERROR:")) << output;
}

}  // namespace
