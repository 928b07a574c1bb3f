// Editing the console and chat lines with the library: typed characters, the
// cursor, word moves, pasting and scrolling.
#pragma once

#include <vector>

#include "shared/patch_record.h"

void Patch_AddConsoleEditEntries(std::vector<PatchEntry>* list);

// A character from the window's character message: typed into the console
// or chat line when one has the keys. False when no line took it.
bool Patch_TypeCharacter(int c);
// The chat line's cursor, and the real time of the last edit (the cursor
// shows for 50 ms after it).
int Patch_ChatCursor();
int Patch_LastEditMs();
// Moves the console's scroll-back (negative: back), within the ring.
void Patch_ConsoleScroll(int rows);
