// bvpic: writes the pictures of the sample game and of the tests.
//
//   bvpic font <out.pcx|out.tga>          the console font (16 x 16 glyphs of 8 x 8)
//   bvpic palette <out.pcx>               a 16 x 16 swatch carrying the game palette
//   bvpic draw <desc.pic> <out.pcx|.tga|.png>  a picture from a description (pic_draw.cpp)
//
// BVPIC_PNG_FILTER=<0..4> in the environment gives every PNG row that filter
// (the tests' fixtures); otherwise each row takes the one that codes it best.
// A ".pcx" output is 8-bit through the game palette (index 255 transparent);
// a ".tga" output is 32-bit, run-length coded, top row first; a ".png"
// output is 8-bit RGB, or RGBA when some pixel is not opaque.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/pic/pic.h"

namespace {

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    // Through a temporary name, so a failed run never leaves half a picture.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

bool Write(const std::string& path, const Canvas& canvas) {
    if (EndsWith(path, ".pcx")) {
        const Palette& palette = Pic_GamePalette();
        return WriteFile(path, Pic_EncodePcx(canvas.width, canvas.height, Pic_Quantise(canvas, palette), palette));
    }
    if (EndsWith(path, ".tga")) return WriteFile(path, Pic_EncodeTga(canvas));
    if (EndsWith(path, ".png")) {
        int filter = -1;
        if (const char* forced = std::getenv("BVPIC_PNG_FILTER")) {
            if (forced[0] < '0' || forced[0] > '4' || forced[1]) {
                fprintf(stderr, "bvpic: BVPIC_PNG_FILTER must be 0..4\n");
                return false;
            }
            filter = forced[0] - '0';
        }
        const std::vector<uint8_t> png = Pic_EncodePng(canvas, filter);
        return !png.empty() && WriteFile(path, png);
    }
    fprintf(stderr, "bvpic: %s: the output must end in .pcx, .tga or .png\n", path.c_str());
    return false;
}

int Usage() {
    fprintf(stderr,
            "usage: bvpic font <out.pcx|out.tga>\n"
            "       bvpic palette <out.pcx>\n"
            "       bvpic draw <desc.pic> <out.pcx|out.tga|out.png>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    const Palette& palette = Pic_GamePalette();
    if (mode == "font" && argc == 3) {
        const std::string out = argv[2];
        const std::vector<uint8_t> indices = Font_Indices();
        if (EndsWith(out, ".pcx")) return WriteFile(out, Pic_EncodePcx(FONT_SIDE, FONT_SIDE, indices, palette)) ? 0 : 1;
        Canvas canvas;
        canvas.Resize(FONT_SIDE, FONT_SIDE);
        for (size_t i = 0; i < indices.size(); ++i) {
            const int c = indices[i];
            if (c != PALETTE_TRANSPARENT)
                canvas.Put(int(i % FONT_SIDE), int(i / FONT_SIDE), palette[size_t(c * 3)], palette[size_t(c * 3 + 1)],
                           palette[size_t(c * 3 + 2)], 255);
        }
        return Write(out, canvas) ? 0 : 1;
    }
    if (mode == "palette" && argc == 3) {
        std::vector<uint8_t> indices(256);
        for (int i = 0; i < 256; ++i) indices[size_t(i)] = uint8_t(i);
        return WriteFile(argv[2], Pic_EncodePcx(16, 16, indices, palette)) ? 0 : 1;
    }
    if (mode == "draw" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            fprintf(stderr, "bvpic: cannot read %s\n", argv[2]);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Canvas canvas;
        std::string error;
        if (!Pic_RunDescription(text, &canvas, &error)) {
            fprintf(stderr, "bvpic: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return Write(argv[3], canvas) ? 0 : 1;
    }
    return Usage();
}
