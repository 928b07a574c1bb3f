// Runs the built program with the OpenGL renderer under a virtual X display
// (software driver) and reads back the frames it dumps with "framedump".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs bramvel from `cwd` under xvfb-run until it quits (or the seconds
// pass); its output. A program that finishes its start-up without the
// client's console is stopped at once rather than left to the time limit.
std::string RunUnderXvfb(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                         int timeout_seconds = 150);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows top to bottom
};

// As RunUnderXvfb, for a program that does not quit by itself and dumps
// frames to `file` again and again: once a whole dump satisfies `done` (or
// after timeout_seconds) the program is asked to stop (SIGTERM to the
// program, nothing else). However many frames it draws meanwhile, the test
// reads the first dump that shows what it waits for.
std::string RunUnderXvfbUntilDump(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                                  const std::filesystem::path& file, int timeout_seconds,
                                  const std::function<bool(const Picture&)>& done);

// As RunUnderXvfbUntilDump, for a readiness signal in the program's output:
// once the output so far satisfies `done` (or after timeout_seconds) the
// program is asked to stop.
std::string RunUnderXvfbUntilOutput(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                                    int timeout_seconds, const std::function<bool(const std::string&)>& done);

// As RunUnderXvfbUntilOutput, with the processor time in seconds that the
// program has used so far (all its threads, the software GL driver's too;
// -1 when it cannot be read) beside the output: the cost of its frames,
// which other programs sharing the machine do not stretch as they stretch
// wall time.
std::string RunUnderXvfbWatchingCpu(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                                    int timeout_seconds, const std::function<bool(const std::string&, double)>& done);

// True when xvfb-run is installed.
bool HaveXvfb();

// A frame dump: an uncompressed 24-bit TGA, bottom-up. False when the file
// is missing or not such a picture.
bool ReadDump(const std::filesystem::path& path, Picture& p);
