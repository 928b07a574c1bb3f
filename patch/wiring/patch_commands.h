// The library's console commands.
#pragma once

// Registers `redownload` and `minimize`.
void Patch_RegisterCommands();
