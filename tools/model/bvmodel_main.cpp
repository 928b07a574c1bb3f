// bvmodel: writes the models of the sample game and of the tests from box
// descriptions (README.md in this folder gives both file layouts).
//
//   bvmodel <description.model> <out.md2|out.mdx> [LINE...]
//   bvmodel <description.sprite> <out.sp2>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/model/model.h"
#include "tools/model/sprite.h"

namespace {

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    // Through a temporary name, so a failed run never leaves half a model.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!f) {
            return false;
        }
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bvmodel <description.model> <out.md2|out.mdx|out.sp2> [LINE...]\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string out = argv[2];
    const bool mdx = EndsWith(out, ".mdx");
    const bool sprite = EndsWith(out, ".sp2");
    if (!mdx && !sprite && !EndsWith(out, ".md2")) {
        std::fprintf(stderr, "bvmodel: %s: the output must end in .md2, .mdx or .sp2\n", out.c_str());
        return 1;
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bvmodel: cannot read %s\n", source.c_str());
        return 1;
    }
    // Lines given after the two paths come before the file's own (a model's
    // frame count and the box it is fitted to, say).
    std::stringstream text;
    for (int i = 3; i < argc; ++i) {
        text << argv[i] << '\n';
    }
    text << in.rdbuf();
    std::string error;
    if (sprite) {
        bvmodel::Sprite frames;
        if (!bvmodel::ParseSprite(text.str(), frames, error)) {
            std::fprintf(stderr, "bvmodel: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        if (!WriteFile(out, bvmodel::EncodeSprite(frames))) {
            std::fprintf(stderr, "bvmodel: cannot write %s\n", out.c_str());
            return 1;
        }
        return 0;
    }
    bvmodel::Model model;
    // Included descriptions are found beside this one.
    const std::filesystem::path parent = std::filesystem::path(source).parent_path();
    const std::string folder = (parent.empty() ? std::filesystem::path(".") : parent).string();
    if (!bvmodel::ParseModel(text.str(), model, error, folder)) {
        std::fprintf(stderr, "bvmodel: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = mdx ? bvmodel::EncodeMdx(model) : bvmodel::EncodeMd2(model);
    if (model.cut > 0 && size_t(model.cut) < bytes.size()) bytes.resize(size_t(model.cut));
    if (!WriteFile(out, bytes)) {
        std::fprintf(stderr, "bvmodel: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
