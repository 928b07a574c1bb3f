// Game text files and the font's character map. The loader and the
// conversion come with the text-file code; until then texts pass unchanged.
#pragma once

void Text_LoadCharmap();
// Converts UTF-8 text in place to the font's code page; `label` names the
// text in warnings.
void Text_ConvertCharset(char* text, const char* label);
