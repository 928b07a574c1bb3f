// The rest of the HUD in the scaled screen: the centre print kept off the
// console and drawn in larger letters, the inventory list scaled on tall
// screens, the HUD's small 3-D views placed in real pixels and drawn
// see-through, the dark veil behind menu items, and the host and renderer
// speed lines.
#pragma once

#include <cstddef>
#include <vector>

#include "shared/patch_record.h"

constexpr int PT_CENTER_COLUMNS = 40;   // characters of a centre-print line
constexpr int PT_CENTER_ADVANCE = 10;   // pixels per character
constexpr int PT_CENTER_STEP = 18;      // pixels from one line to the next
constexpr int PT_CENTER_LINES = 64;     // lines placed at most
constexpr int PT_INVENTORY_SIDE = 600;  // the inventory's virtual smaller side on tall screens
constexpr float PT_MENU_VEIL = 0.75f;   // black over the menu background
constexpr float PT_MODEL_VIEW_ALPHA = 0.5f;
constexpr int PT_MODEL_VIEW_ENTITIES = 16;
constexpr int PT_MODEL_VIEW_CLEARED = 0x400;   // render flag taken off the HUD's models

// One line of a centre print: where it starts in the text, its length and
// its place.
struct PtCenterLine {
    int start, length;
    int x, y;
};
// Splits the text into lines (at newlines, at most 40 characters each) and
// places each centred on a screen of width x height, the first at a third of
// the height less 18 per line (not above the top), 18 apart. Returns the
// number of lines placed (at most max).
int Patch_CenterLines(const char* text, size_t size, int width, int height, PtCenterLine* out, int max);

// The inventory's scale for a screen: 600 / the smaller side when that side
// is at least 601 pixels, else 0 (none).
float Patch_InventoryScale(int width, int height);
// The row an inventory line is drawn at: y x 1.5 - 40.
int Patch_InventoryRow(int y);

// The portrait view's rectangle on a screen of width x height: the engine's
// corner, width x 0.5 + 40 + height x 0.16 across, the full height, and the
// horizontal field of view for a vertical one of 45 degrees.
struct PtViewRect {
    int x, y, width, height;
    float fov_x, fov_y;
};
PtViewRect Patch_PortraitRect(int x, int y, int screen_width, int screen_height);
// A view rectangle of the scaled screen in real pixels (divided by scale,
// to the nearest pixel; scale 0: unchanged).
PtViewRect Patch_RealRect(const PtViewRect& r, float scale);

// The host-speeds line, or "" when its total is not above 0.
void Patch_HostSpeedsLine(int all, int sv, int gm, int client, int rf, char* out, size_t size);

// What the renderer-speeds line shows: the scene's entities, lights and
// particles (both lists), the renderer's live effects, the latest frame's
// entities.
struct PtRenderCounts {
    int entities, lights, particles, effects, frame_entities;
};
void Patch_RenderSpeedsLine(const PtRenderCounts& c, char* out, size_t size);
// The counts of a view: those the renderer wrote for its last scene when a
// bound renderer drew it, else the view's own (no effects).
PtRenderCounts Patch_RenderCounts(const RefDefinition& view, const RefPatchRecord* renderer, int frame_entities);

// ---- Bound to the engine ----------------------------------------------------
void Patch_AddHudScreenEntries(std::vector<PatchEntry>* list);
int Patch_Hud_CenterSet(const char* text);
int Patch_Hud_CenterDraw(const char* text);
int Patch_Hud_InventoryLine(int x, int y, const char* text);
int Patch_Hud_ModelView(RefDefinition* view, int kind);
void Patch_Hud_MenuBackdrop();
int Patch_Hud_HostSpeeds(int all, int sv, int gm, int client, int rf);
int Patch_Hud_RenderSpeeds(const RefDefinition* view, int frame_entities);
