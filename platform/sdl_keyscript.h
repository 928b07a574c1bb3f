// The headless key script (tests): key events read from the file that the
// environment variable WIN_KEY_SCRIPT names, posted as the window system's
// key events while no SDL event subsystem runs.
#pragma once

// Posts the script's events that are due; called by the event pump while
// headless. Does nothing without the variable.
void SdlWin_RunKeyScript();
