/*
 * Runs nm through a shell pipe and gathers the third column of its output into a set, so
 * duplicates collapse and a failed run leaves it empty.
 */
#include "support/symbols.h"

#include <array>
#include <cstdio>
#include <sstream>

std::set<std::string> DefinedSymbols(const std::filesystem::path& library) {
    std::set<std::string> names;
    FILE* pipe = popen(("nm -D --defined-only '" + library.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line;
    while (fgets(line.data(), line.size(), pipe)) {
        std::istringstream fields(line.data());
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        // Cuts a version suffix: "f@@V1" becomes "f". Without an '@', find gives npos and the name
        // stays whole.
        name = name.substr(0, name.find('@'));
        if (name.rfind("__odr_asan", 0) == 0) continue;   // the sanitizer's own markers
        names.insert(name);
    }
    pclose(pipe);
    return names;
}
