// A fatal error of a program with a window open: the text goes to standard
// error and into a message box titled "Error" that waits for the user. The
// program runs under a virtual X display; a watcher on that display looks
// for the box's window and ends the program once it is there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/xvfb_program.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `program args` under xvfb-run; the watcher prints "box shown" when a
// window titled "Error" appears (and kills the program, which waits on the
// box) or "program ended" when the program ends first. The program's own
// output follows.
std::string RunAndWatchForTheBox(const fs::path& cwd, const std::string& program, const std::string& args) {
    const std::string inner = program + " " + args +
                              " </dev/null >program.out 2>&1 & pid=$!; i=0;"
                              " while [ $i -lt 1200 ]; do"
                              "  if xwininfo -root -tree | grep -q '\"Error\"'; then echo 'box shown'; kill -9 $pid; break; fi;"
                              "  if ! kill -0 $pid 2>/dev/null; then echo 'program ended'; break; fi;"
                              "  sleep 0.1; i=$((i+1));"
                              " done; wait $pid; cat program.out";
    const std::string cmd = "cd " + Quote(cwd.string()) +
                            " && LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy"
                            " ASAN_OPTIONS=detect_leaks=0 timeout 200 xvfb-run -a -n " +
                            std::to_string(200 + getpid() % 20000) + " -s '-screen 0 1024x768x24' sh -c " +
                            Quote(inner) + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

TEST(SysErrorBox, AFatalErrorWithAWindowOpenShowsItsTextInAMessageBox) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    PlaceGameLibrary(base);
    const std::string program = Quote(PlaceProgram(base.root).string());
    const std::string out =
        RunAndWatchForTheBox(base.root, program, "+set port " + std::to_string(FreeUdpPort()) +
                                                     " +set vid_ref gl +map sample +error boom");
    EXPECT_NE(out.find("box shown"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: boom"), std::string::npos) << out;
}

// Without a window (the null renderer) the text goes to standard error only
// and the program ends at once.
TEST(SysErrorBox, WithoutAWindowTheTextGoesToStandardErrorOnly) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    PlaceGameLibrary(base);
    const std::string program = Quote(PlaceProgram(base.root).string());
    const std::string out =
        RunAndWatchForTheBox(base.root, program, "+set port " + std::to_string(FreeUdpPort()) +
                                                     " +set vid_ref null +map sample +error boom");
    EXPECT_NE(out.find("program ended"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: boom"), std::string::npos) << out;
}

}  // namespace
