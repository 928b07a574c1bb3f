/*
 * Starts the built program in a scratch folder and gathers what it prints and how it ended. One
 * path runs it to its end through a shell command; the other spawns it directly, watches a file
 * for a text and sends SIGTERM once that appears. Both fail the calling test when the output says
 * that a key script gave up. The key script runs build on the shell path: they write the script,
 * pass its place through the environment and read the renderer's log afterwards.
 */
#include "support/program.h"
#include "support/game_time.h"
#include "support/layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// A key script step that gave up (after 90 s) waited on a signal that
// never came: the run went on without what the test meant to wait for.
void ExpectNoGiveUp(const std::string& output) {
    const size_t at = output.find("key script: gave up waiting");
    if (at == std::string::npos) return;
    // This records a failure without leaving the caller, which still returns its result. When no
    // newline follows, the length is larger than the rest of the text and substr stops at the end.
    ADD_FAILURE() << output.substr(at, output.find('\n', at) - at) << "\nthe program said:\n" << output;
}

}  // namespace

ScratchBase::ScratchBase() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "scratch";
    // Names of parameterised tests contain slashes, which would turn into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    root = std::filesystem::temp_directory_path() / ("bramvel_" + name + "_" + std::to_string(getpid()));
    // A folder left by an ended process with the same id would otherwise lend its files to this
    // test.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "main");
    const std::filesystem::path pak = std::filesystem::path(BV_OUT_DIR) / "main" / "pak0.pak";
    if (std::filesystem::exists(pak)) std::filesystem::create_symlink(pak, root / "main" / "pak0.pak");
}

ScratchBase::~ScratchBase() { std::filesystem::remove_all(root); }

void ScratchBase::Write(const std::string& relative, const std::string& text) const {
    const auto path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ScratchBase::Read(const std::string& relative) const {
    std::ifstream in(root / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProgramResult RunProgram(const std::filesystem::path& cwd, const std::vector<std::string>& args, int timeout_seconds,
                         const std::string& stdin_text) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely about the
    // temporaries of a longer chain of string additions.
    std::string cmd = "cd ";
    cmd += Quote(cwd.string());
    cmd += " && ";
    if (!stdin_text.empty()) {
        // The '%s' format keeps percent signs and backslashes in the text from being interpreted.
        cmd += "printf '%s' ";
        cmd += Quote(stdin_text);
        cmd += " | ";
    }
    cmd += "timeout ";
    // The timeout command takes whole seconds. When it has to end the program it exits with 124,
    // so the result's status is 124 then and not -1.
    cmd += std::to_string(HangLimitMs(timeout_seconds * 1000) / 1000);
    cmd += " ";
    cmd += Quote(PlaceProgram(cwd).string());
    for (const auto& a : args) {
        cmd += " ";
        cmd += Quote(a);
    }
    // Without given input the program reads end of file at once instead of sharing the test's own
    // standard input.
    if (stdin_text.empty()) cmd += " </dev/null";
    cmd += " 2>&1";
    ProgramResult result;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) result.output.append(buf, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    ExpectNoGiveUp(result.output);
    return result;
}

namespace {

// Reads what a growing file gained since `*read`; true once the text has
// appeared (`tail` keeps the end of the last piece for a text cut across two).
bool FileGained(const std::filesystem::path& file, const std::string& text, long* read, std::string* tail) {
    FILE* f = fopen(file.c_str(), "rb");
    // The file may not exist yet; the caller's next round tries again.
    if (!f) return false;
    bool found = false;
    if (fseek(f, *read, SEEK_SET) == 0) {
        char piece[65536];
        size_t n;
        while (!found && (n = fread(piece, 1, sizeof piece, f)) > 0) {
            *read += long(n);
            std::string seen = *tail;
            seen.append(piece, n);
            found = seen.find(text) != std::string::npos;
            // One character less than the text is enough: for a text of 11 characters the last 10
            // are kept, so a match split between two reads, or between two calls, is still found.
            const size_t keep = text.empty() ? 0 : text.size() - 1;
            *tail = seen.size() > keep ? seen.substr(seen.size() - keep) : seen;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

ProgramResult RunProgramUntil(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                              const std::filesystem::path& file, const std::string& text, int timeout_seconds) {
    ProgramResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const std::string program = PlaceProgram(cwd).string();
    const std::filesystem::path watched = file.is_absolute() ? file : cwd / file;
    const pid_t pid = SpawnProgram(program, cwd, args, -1, out[1], {out[0]});
    // While this process holds a write end, the read below would never report the end of the
    // output.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return result;
    }
    // Without this the inner read loop would block once the pipe is drained, and neither the file
    // nor the deadline would be checked.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs(timeout_seconds * 1000));
    long read_so_far = 0;
    std::string tail;
    bool asked = false;
    bool open_pipe = true;
    int status = 0;
    for (;;) {
        if (open_pipe) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[4096];
                ssize_t n;
                while ((n = ::read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
                // A closed pipe makes poll return at once, so from here on the loop sleeps instead
                // of spinning.
                if (n == 0) open_pipe = false;
            }
        } else {
            usleep(50 * 1000);
        }
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        // The signal is sent once; after it the program still has until the deadline to end by
        // itself.
        if (!asked && FileGained(watched, text, &read_so_far, &tail)) {
            kill(pid, SIGTERM);
            asked = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output += "\n(killed at the time limit)\n";
            // Overwrites what waitpid stored, so that the check after the loop leaves the result's
            // status at -1.
            status = -1;
            break;
        }
    }
    // Output written between the last read and the program's end is still in the pipe.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, size_t(n));
    close(out[0]);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    ExpectNoGiveUp(result.output);
    return result;
}

void PlaceGameLibrary(const ScratchBase& base) {
    const std::filesystem::path library = std::filesystem::path(BV_OUT_DIR) / "playrules.so";
    // A failed assertion leaves only this function; the caller goes on.
    ASSERT_TRUE(std::filesystem::exists(library)) << "the game library is not built";
    // Creating a link that exists would throw, and a test may run the program more than once in
    // one folder.
    if (!std::filesystem::exists(base.root / "playrules.so"))
        std::filesystem::create_symlink(library, base.root / "playrules.so");
}

KeyRun RunWithKeys(const ScratchBase& base, const std::string& key_script, std::vector<std::string> args,
                   int timeout_seconds) {
    EXPECT_TRUE(std::filesystem::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    PlaceGameLibrary(base);
    base.Write("keys.txt", key_script);
    // The renderer appends to its log: a log left by an earlier run in this
    // folder would answer the script's "until ref.log" steps at once.
    const std::filesystem::path log = base.root / "ref.log";
    std::error_code ec;
    std::filesystem::remove(log, ec);
    // The child inherits both variables through the shell. They are removed after the run so that
    // programs started later do not pick them up.
    setenv("REF_NULL_LOG", log.c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    args.insert(args.begin(), {"+set", "vid_ref", "null", "+set", "null_width", "1280", "+set", "null_height", "720"});
    KeyRun r;
    r.result = RunProgram(base.root, args, timeout_seconds);
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    std::ifstream f(log);
    std::stringstream s;
    s << f.rdbuf();
    r.log = s.str();
    return r;
}

KeyRun RecordSampleDemo(const ScratchBase& base, const std::string& name, std::vector<std::string> args,
                        int timeout_seconds, int extra_ms) {
    // The key script acts through key presses, so recording, and stopping with quitting, are bound
    // to keys here.
    base.Write("main/record.cfg", "bind F9 \"record " + name + "\"\nbind F10 \"stop; quit\"\nmap sample\n");
    std::string keys =
        "until ref.log RenderScene \n"
        "press F9\n"
        "down W\n"
        "until ref.log armor_head.md2 frame \n";
    // W is still held during this wait, so the recording goes on with the walk key down.
    if (extra_ms > 0) keys += "wait " + std::to_string(extra_ms) + "\n";
    keys += "up W\npress F10\n";
    args.insert(args.end(), {"+exec", "record.cfg"});
    return RunWithKeys(base, keys, args, timeout_seconds);
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // The search moves on by the whole length, so "aa" is counted twice in "aaaaa". The searched
    // text must not be empty, or the position would not advance.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}
