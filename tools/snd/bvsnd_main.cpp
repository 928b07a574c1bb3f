// bvsnd: writes the sounds of the sample game and of the tests.
//
//   bvsnd <sounds.txt> <outdir>    every sound the text names, under <outdir>
//
// One line per sound; the format is in README.md.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/snd/snd.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Through a temporary name, so a failed run never leaves half a sound.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!f) return false;
    }
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bvsnd <sounds.txt> <outdir>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "bvsnd: cannot read %s\n", argv[1]);
        return 1;
    }
    // Check every line before writing anything.
    std::vector<SndDesc> sounds;
    std::set<std::string> names;
    std::string line;
    int number = 0;
    bool failed = false;
    while (std::getline(in, line)) {
        ++number;
        SndDesc desc;
        std::string error;
        if (!Snd_ParseLine(line, &desc, &error)) {
            fprintf(stderr, "bvsnd: %s:%d: %s\n", argv[1], number, error.c_str());
            failed = true;
            continue;
        }
        if (desc.name.empty()) continue;
        if (!names.insert(desc.name).second) {
            fprintf(stderr, "bvsnd: %s:%d: %s named twice\n", argv[1], number, desc.name.c_str());
            failed = true;
            continue;
        }
        sounds.push_back(desc);
    }
    if (failed) return 1;
    for (const SndDesc& desc : sounds) {
        if (!WriteFile(std::filesystem::path(argv[2]) / desc.name, Snd_EncodeWav(desc, Snd_Synthesise(desc)))) {
            fprintf(stderr, "bvsnd: cannot write %s\n", desc.name.c_str());
            return 1;
        }
    }
    return 0;
}
