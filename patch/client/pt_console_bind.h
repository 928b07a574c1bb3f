// The console's line kinds on the engine: a server print's level byte gives
// the kind (and colour) of the text that follows, other prints are sorted by
// their text and the chat colour, and each kind draws in its own colour.
#pragma once

#include <vector>

#include "shared/patch_record.h"

void Patch_AddConsoleEntries(std::vector<PatchEntry>* list);

// The hooks (the tests call them directly).
int Patch_PrintLevel(int level);
void Patch_ConsoleText(const char* text);
int Patch_LineColour(int kind, float* rgb);
// The next text printed takes this kind (the library's own alerts).
void Patch_NextPrintKind(int kind);
// A renderer's message: 1 when dropped as a repeat within 100 ms.
int Patch_RendererPrint(const char* text);
