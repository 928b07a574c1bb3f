// Runs the built program with the OpenGL renderer under a virtual X display
// (software driver) and reads back the frames it dumps with "framedump".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Runs bramvel from `cwd` under xvfb-run until it quits; its output.
std::string RunUnderXvfb(const std::filesystem::path& cwd, const std::vector<std::string>& args);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows top to bottom
};

// A frame dump: an uncompressed 24-bit TGA, bottom-up. False when the file
// is missing or not such a picture.
bool ReadDump(const std::filesystem::path& path, Picture& p);
