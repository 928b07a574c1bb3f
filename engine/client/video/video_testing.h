// The program never calls these: seams for the tests of client video (resets, clocks, observers).
#pragma once

#include "engine/client/video/vid.h"

// Where renderer libraries are looked for. nullptr restores the default (the
// program's folder, then the working directory); a folder replaces both.
void Vid_SetRendererDir(const char* dir);
