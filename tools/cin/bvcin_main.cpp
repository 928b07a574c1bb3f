// bvcin: writes a cinematic file from its text description.
//
//   bvcin <video.txt> <out.cin>
//
// The format of the text is in README.md.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cin/cin.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bvcin <video.txt> <out.cin>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "bvcin: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    CinDesc desc;
    std::string error;
    std::vector<uint8_t> file;
    if (!CinDesc_Parse(text.str(), &desc, &error)) {
        fprintf(stderr, "bvcin: %s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!Cin_Encode(desc, &file, &error)) {
        fprintf(stderr, "bvcin: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Through a temporary name, so a failed run never leaves half a file.
    const std::filesystem::path out = argv[2];
    const std::filesystem::path tmp = out.string() + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!f) {
            fprintf(stderr, "bvcin: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        fprintf(stderr, "bvcin: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
