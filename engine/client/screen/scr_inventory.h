// The inventory screen: every owned item with the key bound to using it,
// its count and its name.
#pragma once

void Scr_DrawInventoryScreen();
// Draws text with the menu font, one character every 8 pixels.
void CL_DrawMenuString(int x, int y, const char* text);
// Sets bit 7 of every character: the alternate character colours.
void CL_HighlightString(char* text);
