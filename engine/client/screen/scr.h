// The screen: composes every displayed frame (view, HUD, icons, centre
// print, graphs, console, menus, loading plaque), keeps the size of the 3-D
// view, the border around a reduced view, the ring of graph samples, the
// centre-printed message, the loading plaque and the console's slide.
#pragma once

#include <array>
#include <cstdint>

#include "shared/patch_slots_screen.h"
#include "shared/ref_api.h"

struct ScreenRect {
    int x, y, width, height;
};

// An area drawn over outside the 3-D view; empty is (9999, 9999, -9999, -9999).
struct DirtyRect {
    int x1, y1, x2, y2;
};
constexpr DirtyRect SCR_DIRTY_EMPTY{9999, 9999, -9999, -9999};

constexpr int SCR_CENTER_SIZE = 1024;          // centre text, terminator included
constexpr int SCR_CENTER_COLUMNS = 40;         // characters per centre-printed line
constexpr int SCR_CROSSHAIR_NAME = 64;
constexpr int SCR_PLAQUE_TIMEOUT_MS = 120000;  // a plaque left up longer is dropped
constexpr int SCR_TIMEREFRESH_RENDERS = 128;

enum PLAQUE_STATE : int {
    PLAQUE_NONE = 0,
    PLAQUE_AT_END = 1,     // draw the loading picture at the end of this frame
    PLAQUE_FULL = 2,       // draw only the plaque, instead of the view
};

struct ScreenState {
    int initialized;
    ScreenRect view_rect;                  // where the 3-D view goes this frame
    DirtyRect dirty;                       // drawn over this frame outside the view
    DirtyRect previous_dirty[2];           // the two frames before
    float con_current;                     // console drop, fraction of the screen height
    float con_target;
    int plaque_state;                      // PLAQUE_STATE
    char center_text[SCR_CENTER_SIZE];
    float center_time_left;                // seconds
    int center_line_count;
    char crosshair_pic[SCR_CROSSHAIR_NAME];   // empty: no crosshair
    int crosshair_width, crosshair_height;
};
extern ScreenState scr_state;

// The graph ring: the write counter only grows; sample n lives at n mod size.
// The engine's size is 1024; the ring is built for the patch library's
// larger size and the size in use is read from the patch record.
constexpr int SCR_GRAPH_SAMPLES = 1024;
constexpr int SCR_GRAPH_CAPACITY = 4096;
using GraphSample = PatchGraphSample;   // value and palette colour
struct GraphRing {
    std::array<GraphSample, SCR_GRAPH_CAPACITY> samples;
    uint32_t counter;
};
extern GraphRing scr_graph;

// Palette colours of the net graph.
constexpr int GRAPH_COLOUR_DROPPED = 0x40;
constexpr int GRAPH_COLOUR_SUPPRESSED = 0xDF;
constexpr int GRAPH_COLOUR_PING = 0xD0;
constexpr int GRAPH_COLOUR_BACK = 8;

// The screen's variables (registered by Scr_Startup).
struct ScreenVars {
    ConsoleVariable* viewsize;
    ConsoleVariable* conspeed;
    ConsoleVariable* showturtle;
    ConsoleVariable* showpause;
    ConsoleVariable* centertime;
    ConsoleVariable* printspeed;
    ConsoleVariable* netgraph;
    ConsoleVariable* timegraph;
    ConsoleVariable* debuggraph;
    ConsoleVariable* graphheight;
    ConsoleVariable* graphscale;
    ConsoleVariable* graphshift;
    ConsoleVariable* drawall;
    ConsoleVariable* hud;
    ConsoleVariable* stereo;
    ConsoleVariable* stereo_separation;
    ConsoleVariable* crosshair;
};
extern ScreenVars scr_vars;

// ---- Start-up and the frame -------------------------------------------------------
void Scr_Startup();
void Scr_UpdateScreen();
// Draws the game frame again for a screenshot (the patch library's capture
// options): view and crosshair, the HUD when hud is set, the console layer
// when messages is set. The caller ends the frame.
void Scr_DrawCaptureFrame(int hud, int messages);
void Scr_RunConsoleSlide();
// Puts the screen's routines into the view's hooks and the common layer's
// seam table.
void Scr_InstallSeams();

// ---- Centre print -----------------------------------------------------------------
void Scr_SetCenterText(const char* text);
void Scr_CheckCenterText();
void Scr_DrawCenterText();

// ---- Loading plaque ------------------------------------------------------------------
void Scr_ShowLoadingPlaque();
void Scr_HideLoadingPlaque();
void Scr_DrawLoadingPicture();
// The console background stretched over the screen with the plaque centred.
void Scr_DrawPlaqueOverScreen();

// ---- Graphs ---------------------------------------------------------------------------
void Scr_AddGraphSample(float value, int colour);
// The same without the patch library's hook (what the library calls).
void Scr_StoreGraphSample(float value, int colour);
// The ring size in use (the patch record's limit, within the capacity).
int Scr_GraphSize();
void Scr_FeedNetGraph();
void Scr_DrawGraph();

// ---- Layout of a frame ---------------------------------------------------------------
void Scr_MarkDirtyPoint(int x, int y);
void Scr_MarkAllDirty();
void Scr_ComputeViewRect();
void Scr_FillBorderTiles();
void Scr_DrawLagIcon();
void Scr_DrawPausedIcon();
void Scr_DrawConsoleLayer();
void Scr_DrawCrosshairName();
void Scr_RegisterHudPics();
// svc_hud: steps `scr_hud` through 2, 0, 1, 2 ...
void Scr_StepHud();

// Names of the HUD digit pictures: rows hud_, ghud_, rhud_, rrhud_; columns
// the digits 0..9 and the minus sign.
constexpr int HUD_DIGIT_ROWS = 4;
constexpr int HUD_DIGIT_COLUMNS = 11;
extern const char* const scr_hud_digit_pics[HUD_DIGIT_ROWS][HUD_DIGIT_COLUMNS];
