// The crosshair (size, alpha, a colour fixed or blended by health) and the
// 2-D scale: on screens taller than 600 pixels the HUD is drawn in a smaller
// virtual screen chosen by `hudsize`, and the status display's fixed places
// are moved so its counters keep their distance from the right and bottom
// edges.
#pragma once

#include <vector>

#include "shared/patch_record.h"

// What one screen size and `hudsize` give.
struct PtScreenScale {
    float hud_scale;     // 0: none
    float scale_2d;      // 0: none (screens up to 1280 wide)
    int width, height;   // the virtual screen (the real one without a scale)
};
PtScreenScale Patch_ComputeScale(int screen_width, int screen_height, float hudsize);

// The status display's places (PATCH_HUD_PLACE order) for a virtual screen.
struct PtHudPlaces {
    float at[PATCH_HUD_PLACE_COUNT];
};
PtHudPlaces Patch_HudPlaces(int width, int height);

// x of a right-aligned counter's picture: the value's digit count picks the
// column, measured on a screen screen_width wide from the right number column.
float Patch_ColumnOffset(int value, int column, int screen_width, float right_column);

// The crosshair's colour for a `crosshaircolor` text at health level 0..100
// with `crosshairalpha`: false when the picture keeps its own colours.
bool Patch_CrosshairColour(const char* text, int level, float alpha, float rgba[4]);
// The health level the blend uses: a 4-second cycle in a menu preview, else
// the health status value clamped to 0..100.
int Patch_CrosshairLevel(bool in_menu, int tick_ms, int health);

// ---- Bound to the engine ----------------------------------------------------
void Patch_AddCrosshairEntries(std::vector<PatchEntry>* list);
// Starts the crosshair and scale afresh for the engine record now bound.
void Patch_Crosshair_Bind();
// Recomputes the scales, the renderer's "scale" and the places from the
// screen size and `hudsize`.
void Patch_Hud_ComputeScale();
// After a renderer started: the pictures it loads follow the colour setting
// of now, and the scale is computed for its screen.
void Patch_Hud_RendererStarted();
// The scale and places last computed.
const PtScreenScale& Patch_Hud_Scale();
const PtHudPlaces& Patch_Hud_Places();
// The engine's crosshair draw.
void Patch_Hud_DrawCrosshair(int x, int y, const char* name);
// The renderer's question at a picture's upload: 1 for the engine's current
// crosshair picture (ch<crosshair>) while a crosshair colour is set, so it is
// greyed and the colour shows as set.
int Patch_Hud_GreyPicture(const char* name);
// Start of the screen update: a new screen size or `hudsize` recomputes.
void Patch_Hud_CheckScale();
