// Picture descriptions: one command per line, '#' starts a comment.
//
//   size W H                                  canvas (first; at most 4096 x 4096), transparent
//   fill R G B [A]                            whole canvas
//   rect X Y W H R G B [A]                    filled rectangle (A below 255 blends over)
//   gradient X Y W H R1 G1 B1 R2 G2 B2        top colour to bottom colour
//   frame X Y W H T R G B                     border T pixels thick
//   checker X Y W H S R1 G1 B1 R2 G2 B2       squares of S pixels
//   text X Y S R G B "TEXT"                   console-font text, each pixel S x S;
//                                             X may be "center", Y "middle"
//   noise SEED A SX SY                        adds -A..A to each colour, smooth over
//                                             cells of SX x SY pixels; tiles when the
//                                             cells divide the canvas
//   bricks W H M R G B                        mortar lines M thick around W x H bricks,
//                                             every other row shifted by W / 2
//   radial X Y RX RY R1 G1 B1 A1 R2 G2 B2 A2  an ellipse of radii RX, RY around (X, Y):
//                                             colour and alpha go from the first at the
//                                             centre to the second at the rim, laid over
//                                             the canvas (see-through texels take the
//                                             colour itself, for soft-edged sprites)
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/common/numbers.h"
#include "tools/pic/pic.h"

namespace {

struct Line {
    std::vector<std::string> words;
    std::string quoted;
    bool has_quoted = false;
};

bool Split(const std::string& text, Line* line, std::string* error) {
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t end = text.find('"', i + 1);
            if (end == std::string::npos) {
                *error = "unterminated text";
                return false;
            }
            line->quoted = text.substr(i + 1, end - i - 1);
            line->has_quoted = true;
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '#')
            ++end;
        line->words.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

struct Colour {
    int r, g, b, a;
};

void Blend(Canvas* c, int x, int y, const Colour& col) {
    if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
    uint8_t* p = &c->rgba[(size_t(y) * size_t(c->width) + size_t(x)) * 4];
    if (col.a >= 255) {
        p[0] = uint8_t(col.r);
        p[1] = uint8_t(col.g);
        p[2] = uint8_t(col.b);
        p[3] = 255;
        return;
    }
    const int a = col.a;
    p[0] = uint8_t((col.r * a + p[0] * (255 - a)) / 255);
    p[1] = uint8_t((col.g * a + p[1] * (255 - a)) / 255);
    p[2] = uint8_t((col.b * a + p[2] * (255 - a)) / 255);
    p[3] = uint8_t(a + p[3] * (255 - a) / 255);
}

// Porter-Duff "over" with straight alpha: over a see-through texel the colour
// keeps its full value and only the alpha is partial.
void Over(Canvas* c, int x, int y, const Colour& col) {
    if (x < 0 || y < 0 || x >= c->width || y >= c->height || col.a <= 0) return;
    uint8_t* p = &c->rgba[(size_t(y) * size_t(c->width) + size_t(x)) * 4];
    const int below = p[3] * (255 - col.a) / 255;
    const int out = col.a + below;
    if (out <= 0) return;
    p[0] = uint8_t((col.r * col.a + p[0] * below) / out);
    p[1] = uint8_t((col.g * col.a + p[1] * below) / out);
    p[2] = uint8_t((col.b * col.a + p[2] * below) / out);
    p[3] = uint8_t(out);
}

void Rect(Canvas* c, int x, int y, int w, int h, const Colour& col) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Blend(c, i, j, col);
}

class Runner {
public:
    explicit Runner(Canvas* canvas) : c_(canvas) {}

    bool Run(const Line& l, std::string* error) {
        const auto& w = l.words;
        const std::string& cmd = w[0];
        if (cmd == "size") {
            int width, height;
            if (w.size() != 3 || !Tool_Whole(w[1], 1, PIC_MAX_SIDE, &width) ||
                !Tool_Whole(w[2], 1, PIC_MAX_SIDE, &height))
                return Fail(error, "size W H (1..4096)");
            c_->Resize(width, height);
            return true;
        }
        if (c_->width == 0) return Fail(error, "size must come first");
        std::vector<int> v;
        if (cmd == "text") {
            if (w.size() != 7 || !l.has_quoted) return Fail(error, "text X Y S R G B \"TEXT\"");
            int scale;
            Colour col{};
            if (!Tool_Whole(w[3], 1, 64, &scale) || !Tool_Whole(w[4], 0, 255, &col.r) ||
                !Tool_Whole(w[5], 0, 255, &col.g) || !Tool_Whole(w[6], 0, 255, &col.b))
                return Fail(error, "bad text numbers");
            col.a = 255;
            const int tw = int(l.quoted.size()) * FONT_GLYPH * scale, th = FONT_GLYPH * scale;
            int x, y;
            if (w[1] == "center") x = (c_->width - tw) / 2;
            else if (!Tool_Whole(w[1], -PIC_MAX_SIDE, PIC_MAX_SIDE, &x)) return Fail(error, "bad text x");
            if (w[2] == "middle") y = (c_->height - th) / 2;
            else if (!Tool_Whole(w[2], -PIC_MAX_SIDE, PIC_MAX_SIDE, &y)) return Fail(error, "bad text y");
            for (size_t k = 0; k < l.quoted.size(); ++k) {
                const auto rows = Font_Glyph(static_cast<unsigned char>(l.quoted[k]));
                for (int gy = 0; gy < FONT_GLYPH; ++gy)
                    for (int gx = 0; gx < FONT_GLYPH; ++gx)
                        if (rows[size_t(gy)] & (0x80 >> gx))
                            Rect(c_, x + (int(k) * FONT_GLYPH + gx) * scale, y + gy * scale, scale, scale, col);
            }
            return true;
        }
        for (size_t i = 1; i < w.size(); ++i) {
            int n;
            if (!Tool_Whole(w[i], -PIC_MAX_SIDE, PIC_MAX_SIDE, &n)) return Fail(error, "bad number " + w[i]);
            v.push_back(n);
        }
        auto colour = [&](size_t at, bool alpha) {
            Colour col{Clamp(v[at]), Clamp(v[at + 1]), Clamp(v[at + 2]), alpha ? Clamp(v[at + 3]) : 255};
            return col;
        };
        if (cmd == "fill") {
            if (v.size() != 3 && v.size() != 4) return Fail(error, "fill R G B [A]");
            Rect(c_, 0, 0, c_->width, c_->height, colour(0, v.size() == 4));
            return true;
        }
        if (cmd == "rect") {
            if (v.size() != 7 && v.size() != 8) return Fail(error, "rect X Y W H R G B [A]");
            Rect(c_, v[0], v[1], v[2], v[3], colour(4, v.size() == 8));
            return true;
        }
        if (cmd == "gradient") {
            if (v.size() != 10) return Fail(error, "gradient X Y W H R1 G1 B1 R2 G2 B2");
            const Colour a = colour(4, false), b = colour(7, false);
            const int h = v[3] > 1 ? v[3] - 1 : 1;
            for (int j = 0; j < v[3]; ++j) {
                const Colour row{a.r + (b.r - a.r) * j / h, a.g + (b.g - a.g) * j / h, a.b + (b.b - a.b) * j / h, 255};
                Rect(c_, v[0], v[1] + j, v[2], 1, row);
            }
            return true;
        }
        if (cmd == "frame") {
            if (v.size() != 8) return Fail(error, "frame X Y W H T R G B");
            const Colour col = colour(5, false);
            const int t = v[4];
            Rect(c_, v[0], v[1], v[2], t, col);
            Rect(c_, v[0], v[1] + v[3] - t, v[2], t, col);
            Rect(c_, v[0], v[1], t, v[3], col);
            Rect(c_, v[0] + v[2] - t, v[1], t, v[3], col);
            return true;
        }
        if (cmd == "noise") {
            if (v.size() != 4 || v[1] < 0 || v[2] < 1 || v[3] < 1) return Fail(error, "noise SEED A SX SY");
            Noise(v[0], v[1], v[2], v[3]);
            return true;
        }
        if (cmd == "bricks") {
            if (v.size() != 6 || v[0] < 2 || v[1] < 2 || v[2] < 1) return Fail(error, "bricks W H M R G B");
            const Colour col = colour(3, false);
            for (int y = 0; y < c_->height; ++y)
                for (int x = 0; x < c_->width; ++x) {
                    const int row = y / v[1];
                    const int shifted = x + ((row & 1) ? v[0] / 2 : 0);
                    if (y % v[1] < v[2] || shifted % v[0] < v[2]) Blend(c_, x, y, col);
                }
            return true;
        }
        if (cmd == "radial") {
            if (v.size() != 12 || v[2] < 1 || v[3] < 1) return Fail(error, "radial X Y RX RY R1 G1 B1 A1 R2 G2 B2 A2");
            const Colour a = colour(4, true), b = colour(8, true);
            for (int y = v[1] - v[3]; y <= v[1] + v[3]; ++y)
                for (int x = v[0] - v[2]; x <= v[0] + v[2]; ++x) {
                    // Texel centres, so that a picture of even size is symmetric.
                    const double dx = (x + 0.5 - v[0]) / v[2], dy = (y + 0.5 - v[1]) / v[3];
                    const double t = std::sqrt(dx * dx + dy * dy);
                    if (t > 1) continue;
                    auto mix = [t](int p, int q) { return int(std::lround(p + (q - p) * t)); };
                    Over(c_, x, y, Colour{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)});
                }
            return true;
        }
        if (cmd == "checker") {
            if (v.size() != 11 || v[4] < 1) return Fail(error, "checker X Y W H S R1 G1 B1 R2 G2 B2");
            const Colour a = colour(5, false), b = colour(8, false);
            for (int j = 0; j < v[3]; ++j)
                for (int i = 0; i < v[2]; ++i) Blend(c_, v[0] + i, v[1] + j, ((i / v[4] + j / v[4]) & 1) ? b : a);
            return true;
        }
        return Fail(error, "unknown command " + cmd);
    }

private:
    static int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

    // A lattice value in -1..1 for cell (i, j), wrapped to the canvas.
    static double Lattice(uint32_t seed, int i, int j) {
        uint32_t h = seed * 0x9E3779B1u ^ uint32_t(i) * 0x85EBCA77u ^ uint32_t(j) * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return (h & 0xFFFF) / 32767.5 - 1.0;
    }

    void Noise(int seed, int amount, int sx, int sy) {
        const int cx = (c_->width + sx - 1) / sx, cy = (c_->height + sy - 1) / sy;
        for (int y = 0; y < c_->height; ++y)
            for (int x = 0; x < c_->width; ++x) {
                const int i = x / sx, j = y / sy;
                const double fx = double(x % sx) / sx, fy = double(y % sy) / sy;
                const double u = fx * fx * (3 - 2 * fx), w = fy * fy * (3 - 2 * fy);
                const double a = Lattice(uint32_t(seed), i % cx, j % cy), b = Lattice(uint32_t(seed), (i + 1) % cx, j % cy);
                const double c = Lattice(uint32_t(seed), i % cx, (j + 1) % cy);
                const double d = Lattice(uint32_t(seed), (i + 1) % cx, (j + 1) % cy);
                const double n = (a + (b - a) * u) * (1 - w) + (c + (d - c) * u) * w;
                const int delta = int(n * amount);
                uint8_t* p = &c_->rgba[(size_t(y) * size_t(c_->width) + size_t(x)) * 4];
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(Clamp(p[k] + delta));
            }
    }
    static bool Fail(std::string* error, const std::string& text) {
        *error = text;
        return false;
    }
    Canvas* c_;
};

}  // namespace

bool Pic_RunDescription(const std::string& text, Canvas* canvas, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    Runner runner(canvas);
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        Line line;
        std::string why;
        if (!Split(raw, &line, &why) || (!line.words.empty() && !runner.Run(line, &why))) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (canvas->width == 0) {
        *error = "no size given";
        return false;
    }
    return true;
}
