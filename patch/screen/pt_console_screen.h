// The console on the screen with the library: its layout, the panel, the
// notify and chat lines, the scaled text drawer, and the editing of the
// console and chat lines (typed characters, cursor, pasting).
#pragma once

#include <vector>

#include "shared/patch_record.h"

void Patch_AddConsoleScreenEntries(std::vector<PatchEntry>* list);
void Patch_AddConsoleEditEntries(std::vector<PatchEntry>* list);

// A character from the window's character message: typed into the console
// or chat line when one has the keys. False when no line took it.
bool Pt_TypeCharacter(int c);
// The chat line's cursor, and the real time of the last edit (the cursor
// shows for 50 ms after it).
int Pt_ChatCursor();
int Pt_LastEditMs();
// Moves the console's scroll-back (negative: back), within the ring.
void Pt_ConsoleScroll(int rows);

// The scaled text drawer: count characters of text (-1: to its end) from
// (x, y), each quad 22 x aspect pixels, advance pixels apart, in colour at
// alpha. upper: a-z drawn as A-Z and { } ~ ^ ` & as glyphs 128-133.
void Patch_Con_DrawText(int x, int y, const char* text, const float* colour, float advance, float aspect, int count,
                        float alpha, bool upper);
// The same at advance 8 and aspect 0.59090906, upper-case.
void Patch_Con_DrawScaledString(int x, int y, const char* text, const float* colour);
