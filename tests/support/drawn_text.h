// The text a renderer log shows drawn over the game: the rows of characters
// the renderer was asked to draw, frame by frame, for tests that read the
// notify lines and captions off the screen.
#pragma once

#include <string>

// What a console-font cell shows, as text (by default its own character).
using CellReader = std::string (*)(int cell);

// The rows drawn over the 3-D view in each frame of `log` (the "ref.log"
// a logging renderer writes): the frames with the dropped console (its
// backdrop) are left out, so what remains is the notify lines over the game.
// A cell in the second colour (the high bit) shows the same letter; blanks
// are not drawn and are left out.
std::string TextOverTheGame(const std::string& log, CellReader cell = nullptr);
