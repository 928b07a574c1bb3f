// The command buffer, commands and console variables started on an empty
// zone, with everything printed collected, for tests of the layers above.
#pragma once

#include <string>

#include "engine/foundation/cmd.h"

// Empties the zone, starts the buffer, the built-in commands and the variable
// commands, and sends the console's text (and the shared routines' messages)
// to CapturedText().
void StartCommandLayers();
// Everything printed since the last take.
std::string& CapturedText();
std::string TakeCaptured();
// Runs command text through the buffer and returns what it printed.
std::string RunCommands(const std::string& text, CMD_SOURCE source = CMD_SOURCE_LOCAL);
