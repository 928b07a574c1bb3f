// Game text files and the font's character map. The loader and the
// conversion come with the text-file code; until then texts pass unchanged.
#pragma once

void Text_LoadCharmap();
// Converts UTF-8 text in place to the font's code page; `label` names the
// text in warnings.
void Text_ConvertCharset(char* text, const char* label);
// Compares two texts character by character ignoring case (and, with the
// character map, accents): -1, 0 or 1.
int Text_CompareFolded(const char* a, const char* b);
