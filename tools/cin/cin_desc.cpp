// The text format of the cinematic encoder (see README.md).
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "tools/cin/cin.h"
#include "tools/common/numbers.h"

// Turns the text of a video into a CinDesc and draws the frames that such a description calls for.
// The parser reads line by line and keeps the palette and tone in a running state. Each "frames"
// line copies that state into a new scene, so a palette or tone line affects only the runs after
// it. The size may stand anywhere in the text, since nothing is drawn during parsing. On failure
// *out may be partly filled and must not be used.
bool CinDesc_Parse(const std::string& text, CinDesc* out, std::string* error) {
    *out = CinDesc{};
    CinScene state;   // palette and tone carried into the next run
    bool sized = false;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so the message names the line being read when it is
    // called.
    auto fail = [&](const std::string& why) {
        *error = std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        // A # cuts the line wherever it stands, as the format has no quoting.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "size") {
            if (w.size() != 3 || !Tool_Whole(w[1], 1, CIN_MAX_SIDE, &out->header.width) ||
                !Tool_Whole(w[2], 1, CIN_MAX_SIDE, &out->header.height))
                return fail("size takes a width and a height of 1..1024");
            sized = true;
        } else if (key == "sound") {
            CinHeader& h = out->header;
            // Zero means no sound and has to pass the range check, so rates of 1 up to just below
            // CIN_MIN_RATE are refused by the last test.
            if (w.size() != 4 || !Tool_Whole(w[1], 0, CIN_MAX_RATE, &h.sound_rate) || !Tool_Whole(w[2], 1, 2, &h.sound_width) ||
                !Tool_Whole(w[3], 1, 2, &h.sound_channels) || (h.sound_rate != 0 && h.sound_rate < CIN_MIN_RATE))
                return fail("sound takes a rate (0 or 8000..48000), a width (1, 2) and channels (1, 2)");
        } else if (key == "palette") {
            int r = 0, g = 0, b = 0;
            if (w.size() != 5 || w[1] != "ramp" || !Tool_Whole(w[2], 0, 255, &r) || !Tool_Whole(w[3], 0, 255, &g) ||
                !Tool_Whole(w[4], 0, 255, &b))
                return fail("palette takes: ramp <red> <green> <blue>");
            for (int i = 0; i < 256; ++i) {
                // Entry 255 gets exactly the given colour and lower ones round down: red 100 at
                // entry 128 gives 12800 / 255 = 50.
                state.palette[size_t(i * 3)] = uint8_t(r * i / 255);
                state.palette[size_t(i * 3 + 1)] = uint8_t(g * i / 255);
                state.palette[size_t(i * 3 + 2)] = uint8_t(b * i / 255);
            }
            state.new_palette = true;
        } else if (key == "tone") {
            if (w.size() != 3 || !Tool_Number(w[1], 0, 20000, &state.tone) || !Tool_Number(w[2], 0, 1, &state.amp))
                return fail("tone takes a frequency (0..20000 Hz) and an amplitude (0..1)");
        } else if (key == "frames") {
            CinScene scene = state;
            if (w.size() < 3 || !Tool_Whole(w[1], 1, 10000, &scene.frames)) return fail("frames takes a count and a pattern");
            scene.pattern = w[2];
            const bool coloured = scene.pattern == "fill" || scene.pattern == "box";
            if (!coloured && scene.pattern != "gradient") return fail("unknown pattern " + scene.pattern);
            // The word count must fit the pattern: four words for fill and box, three for
            // gradient.
            if (coloured != (w.size() == 4) || (!coloured && w.size() != 3) ||
                (coloured && !Tool_Whole(w[3], 0, 255, &scene.colour)))
                return fail(scene.pattern + (coloured ? " takes a colour index" : " takes nothing"));
            out->scenes.push_back(scene);
            // The run just stored sends the palette, so later runs must not repeat it. The colours
            // themselves stay in the state.
            state.new_palette = false;
        } else {
            return fail("unknown word " + key);
        }
    }
    // What the whole text lacks has no line.
    if (!sized) *error = " no size";
    else if (out->scenes.empty()) *error = " no frames";
    return sized && !out->scenes.empty();
}

// Builds the frame row by row from the top. `t` must lie in 0..frames-1, or the box leaves the
// picture.
std::vector<uint8_t> CinDesc_Draw(const CinDesc& desc, const CinScene& scene, int t) {
    const int w = desc.header.width, h = desc.header.height;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = scene.colour;
            // The diagonal ramp moves on by four indices a frame and wraps from 255 to 0.
            if (scene.pattern == "gradient") v = (x + y + 4 * t) & 255;
            if (scene.pattern == "box") {
                // A quarter-size box crossing a vertical ramp.
                const int bw = w / 4 > 0 ? w / 4 : 1, bh = h / 4 > 0 ? h / 4 : 1;
                // The box touches the left edge in the first frame and the right edge in the last:
                // at width 320 with 5 frames, t = 2 gives 2 * 240 / 4 = 120 and t = 4 gives 240. A
                // single frame would divide by zero, so it stays at 0.
                const int bx = scene.frames > 1 ? t * (w - bw) / (scene.frames - 1) : 0;
                const int by = (h - bh) / 2;
                const bool inside = x >= bx && x < bx + bw && y >= by && y < by + bh;
                // The background runs from 0 in the top row to 127 in the bottom one. A height of
                // 1 would divide by zero.
                v = inside ? scene.colour : (h > 1 ? y * 127 / (h - 1) : 0);
            }
            pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v);
        }
    }
    return pixels;
}
