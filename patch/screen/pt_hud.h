// The HUD in a scaled virtual screen: the status bar, server layouts and the
// centre print drawn at the scale the crosshair code computed; the layout
// tokens the library adds (coloured player entries, a vertical step, picture
// alpha and status pictures); the status display's moved places; and the net
// graph over a ring of 4096 samples.
#pragma once

#include <cstddef>
#include <vector>

#include "shared/patch_record.h"

constexpr int PT_HUD_NAME = 13;        // characters of a player's name in a layout entry
constexpr int PT_HUD_TEXT = 256;       // characters of a "dt" entry's text that are kept
constexpr int PT_HUD_ADVANCE = 10;     // pixels per character of a layout entry
constexpr float PT_GRAPH_DROPPED = 1000;   // a dropped or suppressed packet fills the graph

// A player's name from his client-info row: up to the first backslash, at
// most 13 characters; "(unknown)" for a number outside 0..255 or a row without
// a backslash. The row is read only within its size.
void Patch_HudPlayerName(const char* row, size_t row_size, int player, char* out, size_t out_size);

// A "dt" entry's line: the name padded to 13 characters, then the text.
void Patch_HudEntryLine(const char* name, const char* text, char* out, size_t out_size);

// Three colour digits ("909" -> 0.9, 0, 0.9): false when the token is not
// exactly three digits.
bool Patch_HudDigitColour(const char* token, float rgb[3]);

// What one layout program has set so far.
struct PtLayoutState {
    int step;      // "yi": the vertical step after each "dt" entry
    float alpha;   // "pica": picture alpha, 0..1
};
PtLayoutState Patch_LayoutStart();

// A net-graph column's height for a sample: value x scale + shift, held to
// 0..height (a value that is no number draws nothing).
int Patch_GraphBarHeight(float value, float scale, float shift, int height);
// The ring index a screen column shows: (column + newest - width) mod size,
// never negative.
int Patch_GraphIndex(int column, int newest, int width, int size);

// ---- Bound to the engine ----------------------------------------------------
void Patch_AddHudEntries(std::vector<PatchEntry>* list);
void Patch_Hud_Bind();

// The engine's hooks (public for the tests).
int Patch_Hud_LayoutToken(const char* token, const char** text, int* x, int* y);
void Patch_Hud_LayoutBegin();
float Patch_Hud_Place(int place, float engine_value);
float Patch_Hud_Column(int value, int column);
int Patch_Scr_BeginScaledFor(int kind, const char* text);
void Patch_Scr_EndScaled();
// The virtual screen becomes width x scale by height x scale; 0 does nothing.
void Patch_Scr_BeginScaled(float scale);
// The scale of the scaled drawing in force (0: none).
float Patch_Scr_ActiveScale();
int Patch_Hud_FeedNetGraph();
int Patch_Hud_DrawGraph();
void Patch_Hud_UpdateScreen();
