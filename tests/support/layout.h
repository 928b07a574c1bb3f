// The program laid out in a test's own folder as it is installed: the
// program (hard-linked, so that it finds its libraries beside itself), the
// socket libraries in sys/, the renderers and, when asked, the patch library
// beside the program. Program tests run the program from there, so a test
// decides whether the patch library takes part.
#pragma once

#include <filesystem>
#include <vector>
#include <string>
#include <initializer_list>

enum class PatchMode {
    Default,      // without the library, unless BRAMVEL_PATCH=1 (the CI's second pass)
    Without,      // the socket stand-ins only
    With,         // the patch library beside the program
    OtherBuild,   // a patch library built for another engine layout
};

// True when the environment asks every program test to run with the library.
bool PatchEverywhere();

// Lays the program out in folder and returns the path to start. A folder
// laid out with an explicit mode keeps it when a runner later asks for the
// default.
std::filesystem::path PlaceProgram(const std::filesystem::path& folder, PatchMode mode = PatchMode::Default);

// Starts `program` in `cwd` with `args`, its standard input from `in_fd` (-1:
// /dev/null) and its output and errors into `out_fd`; `child_close` is closed
// in the child (the parent's ends of the pipes). The child's pid, or -1.
int SpawnProgram(const std::string& program, const std::filesystem::path& cwd,
                 const std::vector<std::string>& args, int in_fd, int out_fd, std::initializer_list<int> child_close);
