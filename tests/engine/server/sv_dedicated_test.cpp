// A dedicated server process on the sample map with the real game library:
// it finds the library, spawns the level's entities, ticks, sleeps between
// ticks, and survives the faults that end only a game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";

// The program running in the background with its console on pipes.
class Server {
public:
    Server(const fs::path& cwd, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::string program = PlaceProgram(cwd).string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            if (chdir(cwd.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            argv.push_back(program.data());
            std::vector<std::string> copies(args);
            for (auto& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        fcntl(stdout_, F_SETFL, O_NONBLOCK);
    }
    ~Server() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
    }
    bool Started() const { return pid_ > 0; }

    // Reads what the program printed until the text appears or time runs out.
    bool WaitFor(const std::string& text, int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (output_.find(text) == std::string::npos) {
            if (Clock::now() > end || !Pump(100)) return output_.find(text) != std::string::npos;
        }
        return true;
    }
    void Send(const std::string& line) {
        const ssize_t n = write(stdin_, line.data(), line.size());
        (void)n;
    }
    // Waits for the program to end; its exit status, or -1.
    int Wait(int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            Pump(50);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                while (Pump(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
    // Processor time used so far, in clock ticks.
    long CpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return utime + stime;
    }
    void Signal(int sig) const { kill(pid_, sig); }
    const std::string& Output() const { return output_; }

private:
    // Takes what is waiting on the output pipe; false at its end.
    bool Pump(int timeout_ms) {
        pollfd p{stdout_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return true;
        char buf[4096];
        const ssize_t n = read(stdout_, buf, sizeof(buf));
        if (n > 0) output_.append(buf, static_cast<size_t>(n));
        return n != 0;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
    std::string output_;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class SvDedicated : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    }
    // Servers here take any free port ("hostport" -1), never the game port.
    void PlaceLibrary() { fs::create_symlink(kLibrary, base.root / "playrules.so"); }
    ScratchBase base;
};

TEST_F(SvDedicated, RunsTheSampleLevelAndSleepsBetweenTicks) {
    PlaceLibrary();
    // No level named: the sample game's dedicated_start starts the sample map.
    Server server(base.root, {"+set", "dedicated", "1", "+set", "hostport", "-1", "+set", "developer", "1", "+set",
                              "verbose", "1", "+set", "showclamp", "1"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("====== Bramvel Initialized ======", 60)) << server.Output();
    const std::string& out = server.Output();

    // The library from the working directory, bound and initialised.
    EXPECT_NE(out.find("LoadLibrary (" + fs::canonical(base.root).string() + "/playrules.so)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("==== InitGame ===="), std::string::npos);
    EXPECT_NE(out.find("SpawnServer: sample\n"), std::string::npos);
    // The map's entities, the world first (deathmatch: 8 players and the
    // corpse queue come before the map's other entities).
    EXPECT_NE(out.find("spawned 0 worldspawn"), std::string::npos) << out;
    EXPECT_LT(out.find("spawned 0 worldspawn"), out.find("info_player_start"));
    EXPECT_EQ(Count(out, " info_player_deathmatch"), 3u) << out;
    for (const char* classname : {" func_door", " func_areaportal", " func_wall", " trigger_multiple", " light",
                                  " item_health", " info_null"})
        EXPECT_NE(out.find(classname), std::string::npos) << classname;

    // Ticking: the first tick comes after the start's clamp.
    ASSERT_TRUE(server.WaitFor("sv lowclamp", 10)) << out;

    // Idle, it waits on its socket: next to no processor time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = server.CpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = server.CpuTicks() - before;
    EXPECT_LE(used, sysconf(_SC_CLK_TCK) / 5) << "processor ticks used in 2 s idle: " << used;

    // A stall of the process: the next call runs one game tick and pulls
    // real time back, which shows the tick ran the game frame.
    server.Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    server.Signal(SIGCONT);
    EXPECT_TRUE(server.WaitFor("sv highclamp", 10)) << server.Output();

    server.Send("quit\n");
    EXPECT_EQ(server.Wait(30), 0) << server.Output();
}

// The operator commands are registered in their table's order; "cmdlist"
// lists the newest first, so "save" (registered after "say") comes before it
// and is what console completion of "sa" finds first.
TEST_F(SvDedicated, OperatorCommandsAreListedNewestFirstInTheirTableOrder) {
    PlaceLibrary();
    Server server(base.root, {"+set", "dedicated", "1", "+set", "hostport", "-1"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("====== Bramvel Initialized ======", 60)) << server.Output();
    const size_t from = server.Output().size();
    server.Send("cmdlist\n");
    ASSERT_TRUE(server.WaitFor(" commands\n", 30)) << server.Output();
    const std::string out = "\n" + server.Output().substr(from);
    const char* const table[] = {"heartbeat", "kick",      "kickban",      "status",     "serverinfo", "dumpuser",
                                 "map",       "demomap",   "gamemap",      "setmaster",  "say",        "serverrecord",
                                 "serverstop", "save",     "load",         "killserver", "sv"};
    size_t later = std::string::npos;
    for (const char* name : table) {
        const size_t at = out.find("\n" + std::string(name) + "\n");
        ASSERT_NE(at, std::string::npos) << name << "\n" << out;
        if (later != std::string::npos) {
            EXPECT_LT(at, later) << name << " is listed after the one before it\n" << out;
        }
        later = at;
    }
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(30), 0) << server.Output();
}

TEST_F(SvDedicated, FaultsEndOnlyTheGame) {
    struct Case {
        const char* name;
        bool library;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"missing map", true, {"+set", "dedicated", "1", "+set", "hostport", "-1", "+map", "nowhere"}, "Can't find maps/nowhere.bsp"},
        {"unsafe level name", true, {"+set", "dedicated", "1", "+set", "hostport", "-1", "+map", "../../x"}, "Refused level \"../../x\""},
        {"missing library", false, {"+set", "dedicated", "1", "+set", "hostport", "-1", "+map", "sample"}, "failed to load game DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(base.root / "playrules.so");
        if (c.library) PlaceLibrary();
        // Still running when the time limit ends it (status 124).
        const ProgramResult r = RunProgram(base.root, c.args, 4);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.status, 124) << r.output;
    }
}

}  // namespace
