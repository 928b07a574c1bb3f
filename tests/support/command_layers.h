// The command buffer, commands and console variables started on an empty
// zone, with everything printed collected, for tests of the layers above.
#pragma once

#include <string>

#include "engine/foundation/cmd.h"

// Takes the foundation layers down (commands, variables, files, seams and
// the common layer's own state) and starts the buffer, the built-in commands
// and the variable commands again: each case begins as a fresh process would.
void RestartCommandLayers();
// Restarts the layers as above and sends the console's text (and the shared routines' messages)
// to CapturedText().
void StartCommandLayers();
// Everything printed since the last take.
std::string& CapturedText();
std::string TakeCaptured();
// Runs command text through the buffer and returns what it printed.
std::string RunCommands(const std::string& text, CMD_SOURCE source = CMD_SOURCE_LOCAL);
