#include "support/xvfb_program.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string RunUnderXvfb(const fs::path& cwd, const std::vector<std::string>& args) {
    std::string cmd = "cd " + Quote(cwd.string()) +
                      " && LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
                      " timeout 150 xvfb-run -a -s '-screen 0 1024x768x24' " +
                      Quote(std::string(BV_OUT_DIR) + "/bramvel");
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " </dev/null 2>&1";
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

bool ReadDump(const fs::path& path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
