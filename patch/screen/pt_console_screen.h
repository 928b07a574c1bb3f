// The console on the screen with the library: its layout, the panel, the
// notify and chat lines and the scaled text drawer (the editing of its lines
// is the client's, pt_console_edit.h).
#pragma once

#include <vector>

#include "shared/patch_record.h"

void Patch_AddConsoleScreenEntries(std::vector<PatchEntry>* list);

// The scaled text drawer: count characters of text (-1: to its end) from
// (x, y), each quad 22 x aspect pixels, advance pixels apart, in colour at
// alpha. upper: a-z drawn as A-Z, and the accented letters ({ } ~ ^ `, the
// n with a tilde and the menus' &) as their capitals.
void Patch_Con_DrawText(int x, int y, const char* text, const float* colour, float advance, float aspect, int count,
                        float alpha, bool upper);
// The same at advance 8 and aspect 0.59090906, upper-case.
void Patch_Con_DrawScaledString(int x, int y, const char* text, const float* colour);
