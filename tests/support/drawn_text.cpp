/*
 * Collects each frame's characters apart and adds them to the result when the next frame begins,
 * provided a scene and no console backdrop was seen. A frame still open at the end of the log is
 * left out.
 */
#include "support/drawn_text.h"

#include <cstdio>
#include <sstream>

std::string TextOverTheGame(const std::string& log, CellReader cell) {
    std::string text, frame;
    bool console = false, scene = false;
    int row_y = -1;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("BeginDisplayFrame", 0) == 0) {
            if (scene && !console) text += frame;
            frame.clear();
            console = scene = false;
            row_y = -1;
            continue;
        }
        if (line.find("conback") != std::string::npos) console = true;
        if (line.rfind("RenderScene ", 0) == 0) scene = true;
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3 ||
            sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) == 3) {
            if (y != row_y) frame += '\n';
            row_y = y;
            // The low seven bits pick the letter: 193 becomes 65, 'A'.
            const int letter = c & 127;
            if (letter != ' ') frame += cell ? cell(letter) : std::string(1, char(letter));
        }
    }
    return text;
}
