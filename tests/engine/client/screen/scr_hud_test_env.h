// A scratch client for the HUD layout tests: an active client in a prepared
// level over the null renderer, the digit pictures and a few HUD pictures in
// the game folder, and a reader that turns the renderer's call log into the
// draws a layout made (runs of characters joined into one line).
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/screen_testing.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace hudtest {

using scrtest::Lines;

constexpr int kDigitW = 21, kDigitH = 32;   // at scale 0.75 each digit advances 16 pixels

class Layout : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        for (const auto& row : scr_hud_digit_pics)
            for (const char* name : row) reftest::WriteFile(Game() / (name + 1), reftest::Tga(kDigitW, kDigitH));
        for (const char* name : {"pics/h_bat.tga", "pics/h_watch.tga"})
            reftest::WriteFile(Game() / name, reftest::Tga(40, 40));
        reftest::WriteFile(Game() / "pics/h_shots.tga", reftest::Tga(32, 32));
        reftest::WriteFile(Game() / "pics/h_notepad3.tga", reftest::Tga(64, 64));
        Cvar_SetString("hudguys", "1");
        Cvar_SetString("hudtalk", "1");
        MakeActive();
        Scr_ResetLayoutState();
        Scr_ResetHudHooks();
        TakeLog();
    }

    static void SetStats(std::initializer_list<std::pair<int, int>> values) {
        for (auto& s : cl.frame.player_state.stats) s = 0;
        for (const auto& [index, value] : values) cl.frame.player_state.stats[index] = int16_t(value);
    }

    Lines Run(const char* program, int level = 2) {
        TakeLog();
        Scr_RunLayoutProgram(program, level);
        return Draws(TakeLog());
    }

    // The draws of a log: pictures and scenes as logged (scenes cut to their
    // rectangle and entity count); consecutive characters on one row joined:
    // "DrawChar x y 'text'", "DrawCharHigh" when every character has bit 7
    // set (shown without it), "DrawCharScaled x y 'text' r g b".
    static Lines Draws(const Lines& log) {
        Lines out;
        std::string kind, colour, text;
        int x0 = 0, y0 = 0, next_x = 0;
        auto flush = [&] {
            if (kind.empty()) return;
            std::string line = kind + " " + std::to_string(x0) + " " + std::to_string(y0) + " '" + text + "'";
            if (!colour.empty()) line += " " + colour;
            out.push_back(line);
            kind.clear();
        };
        for (const auto& line : log) {
            char name[32] = {};
            int x = 0, y = 0, c = 0, consumed = 0;
            if (sscanf(line.c_str(), "%31s %d %d %d%n", name, &x, &y, &c, &consumed) == 4 &&
                (strcmp(name, "DrawChar") == 0 || strcmp(name, "DrawCharLarge") == 0 ||
                 strcmp(name, "DrawCharScaled") == 0)) {
                const bool scaled = strcmp(name, "DrawCharScaled") == 0;
                std::string k = name;
                if (c >= 128) k += "High";
                std::string col;
                if (scaled) {
                    float r = 0, g = 0, b = 0;
                    sscanf(line.c_str() + consumed, "%g %g %g", &r, &g, &b);
                    char buf[64];
                    snprintf(buf, sizeof(buf), "%g %g %g", double(r), double(g), double(b));
                    col = buf;
                }
                if (k != kind || col != colour || y != y0 || x != next_x) {
                    flush();
                    kind = k;
                    colour = col;
                    x0 = x;
                    y0 = y;
                    text.clear();
                }
                text += char(c & 0x7F);
                next_x = x + (scaled ? 10 : 8);
                continue;
            }
            flush();
            int w = 0, h = 0, ents = 0;
            if (sscanf(line.c_str(), "RenderScene %d %d %d %d fov %*g %*g ents %d", &x, &y, &w, &h, &ents) == 5) {
                out.push_back("RenderScene " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                              " " + std::to_string(h) + " ents " + std::to_string(ents));
            } else if (line.rfind("Draw", 0) == 0) {
                out.push_back(line);
            }
        }
        flush();
        return out;
    }
};

}  // namespace hudtest
