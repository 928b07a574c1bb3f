// One displayed frame: the order of drawing, the view rectangle, the border
// around a reduced view, the icons, the console layer and its slide.
#include <algorithm>
#include <cstring>

#include "engine/client/menu/menu.h"
#include "engine/client/cinematic/cin.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/scr_inventory.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sys.h"
#include "shared/stat_slots.h"

namespace {

constexpr const char* kBackTile = "/pics/backtile.tga";
constexpr int kLagSequences = 63;   // unacknowledged commands that show the lag icon

bool LocalServerRunning() { return Com_ReadServerState() != 0; }

// The bounding box of both, which can cover points that lie in neither: (0,0)-(9,9) with
// (20,20)-(29,29) gives (0,0)-(29,29).
DirtyRect Union(const DirtyRect& a, const DirtyRect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// The normal frame: view, HUD, icons, centre print, graphs, console, menus,
// and the loading picture last.
void DrawGameFrame(float separation) {
    Cin_RestorePalette();
    // Clamps viewsize and sets the rectangle that the border fill and the lag icon read, so it
    // must run before both.
    Scr_ComputeViewRect();
    Scr_FillBorderTiles();
    View_RenderFrame(separation);
    // The patch library draws the status bar in its HUD scale, with its own
    // crosshair names inside that scale.
    const PatchScreenSlots& patch = engine_patch_record.screen;
    // The result is kept so that scaled_end runs only after a scaled_begin that accepted. The
    // inventory and the centre text below open and close their own scale the same way.
    const bool scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_STATUS_BAR, nullptr);
    Scr_DrawStatusBarLayout();
    if (patch.status_bar_drawn) patch.status_bar_drawn();
    if (scaled && patch.scaled_end) patch.scaled_end();
    // A bit mask: value 1 asks for the server's layout and value 2 for the inventory, so 3 shows
    // both, the inventory on top.
    const int layouts = cl.frame.player_state.stats[STAT_LAYOUTS];
    if (layouts & 1) Scr_DrawServerLayout();
    if (layouts & 2) {
        const bool inventory_scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_INVENTORY, nullptr);
        Scr_DrawInventoryScreen();
        if (inventory_scaled && patch.scaled_end) patch.scaled_end();
    }
    Scr_DrawLagIcon();
    const bool centre_scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_CENTER, nullptr);
    Scr_CheckCenterText();
    if (centre_scaled && patch.scaled_end) patch.scaled_end();
    // Left out when the library has a status bar hook, which brings its own names, and in a local
    // game with deathmatch 0.
    if (!patch.status_bar_drawn && (!LocalServerRunning() || Cvar_Value("deathmatch") != 0)) Scr_DrawCrosshairName();
    // The sample goes in before the graph is drawn, so the graph includes this frame. A frame_time
    // of 0.05 gives a sample of 15.
    if (scr_vars.timegraph->value != 0) Scr_AddGraphSample(cls.frame_time * 300, 0);
    if (scr_vars.debuggraph->value != 0 || scr_vars.timegraph->value != 0 || scr_vars.netgraph->value != 0)
        Scr_DrawGraph();
    // From here on each layer covers the ones before it: the icons lie under the console, and the
    // console under the menus.
    Scr_DrawPausedIcon();
    Scr_DrawConsoleLayer();
    Menu_DrawActive();
    Scr_DrawLoadingPicture();
}

// The key destination picks one drawer. The cinematic itself advances and draws only when neither
// the menu nor the console holds the keys.
void DrawCinematicFrame() {
    if (cls.key_dest == KEYDEST_MENU) {
        Cin_RestorePalette();
        Menu_DrawActive();
    } else if (cls.key_dest == KEYDEST_CONSOLE) {
        // The console alone: a still's timer and its menus wait until the
        // console gives the keys back.
        Cin_RestorePalette();
        Scr_DrawConsoleLayer();
    } else {
        Cin_DrawFrame();
    }
}

// The patch library's line low on the screen (demo speed, frame rate),
// centred, its baseline 1.7 characters above the bottom; its characters
// grow with the screen (a 96th of its height, at least 8 pixels) and take
// the colour the library gives each stretch between blanks.
void DrawStatusLine() {
    const auto line = engine_patch_record.client.status_line;
    char text[96];
    if (!line || !line(text, sizeof text)) return;
    // Ends the text even if the library filled the whole buffer, since strlen follows.
    text[sizeof text - 1] = 0;
    // At 1920x1080 the size is 1080 / 96 = 11 and the scale 1.375. Twenty characters take 220
    // pixels, so x starts at 850. The 1.7 characters are 18.7 pixels, rounded up to 19 by the + 9,
    // and y is 1080 - 19 - 11 = 1050. A height of 480 would give 5, so it uses 8.
    const int size = std::max(video.height / 96, 8);
    const float scale = static_cast<float>(size) / 8.0f;
    const int length = static_cast<int>(strlen(text));
    int x = (video.width - length * size) / 2;
    const int y = video.height - (size * 17 + 9) / 10 - size;
    const auto colour = engine_patch_record.client.status_colour;
    int blanks = 0;
    for (int i = 0; i < length; ++i, x += size) {
        // Counted before the colour is asked for, so a blank belongs to the stretch that follows
        // it. The first stretch has number 0, and without a colour function all the text is white.
        if (text[i] == ' ') ++blanks;
        float rgb[3] = {1.0f, 1.0f, 1.0f};
        if (colour) colour(blanks, rgb);
        ref.DrawCharScaled(x, y, static_cast<uint8_t>(text[i]), rgb, scale, scale);
    }
}

}  // namespace

void Scr_UpdateScreen() {
    // Non-zero while the loading plaque holds the screen, and then it is the plaque's start time
    // in milliseconds. The call that notices the time-out also returns; drawing resumes with the
    // next one.
    if (cls.disable_screen != 0) {
        if (float(Sys_ElapsedMs()) - cls.disable_screen > float(SCR_PLAQUE_TIMEOUT_MS)) {
            cls.disable_screen = 0;
            Com_Print("Loading plaque timed out.\n");
        }
        return;
    }
    // Repeated on each call for as long as the flag is set, so the full plaque comes back every
    // frame until Scr_HideLoadingPlaque clears it.
    if (com_loading_plaque) scr_state.plaque_state = PLAQUE_FULL;
    // The variables read below exist only after Scr_Startup, so nothing before this test may use
    // scr_vars.
    if (!scr_state.initialized || !con_state.initialized) return;
    if (engine_patch_record.screen.update_screen) engine_patch_record.screen.update_screen();

    // Keeps the separation within 0 to 1. The stereo branch reads the variable again instead of s,
    // so that it works with the corrected value.
    const float s = scr_vars.stereo_separation->value;
    if (s > 1) Cvar_SetNumber("cl_stereo_separation", 1);
    else if (s < 0) Cvar_SetNumber("cl_stereo_separation", 0);
    float separations[2] = {0, 0};
    int frames = 1;
    if (scr_vars.stereo->value != 0) {
        frames = 2;
        // Half the separation to each side: 0.4 gives -0.2 for the first eye and 0.2 for the
        // second.
        separations[0] = -scr_vars.stereo_separation->value / 2;
        separations[1] = scr_vars.stereo_separation->value / 2;
    }

    for (int i = 0; i < frames; ++i) {
        ref.BeginDisplayFrame(separations[i]);
        if (scr_state.plaque_state == PLAQUE_FULL) {
            ref.SetRawPalette(nullptr);
            // The full plaque replaces one pass and then steps down. The next game frame is drawn
            // normally with the picture on top, after which Scr_DrawLoadingPicture sets
            // PLAQUE_NONE. Cinematic frames never draw that last picture, which is why a plaque
            // shown over one starts as PLAQUE_FULL.
            scr_state.plaque_state = PLAQUE_AT_END;
            Scr_DrawPlaqueOverScreen();
        } else if (cl.cinematic_time > 0) {
            DrawCinematicFrame();
        } else {
            DrawGameFrame(separations[i]);
        }
    }
    // Both eyes belong to one displayed frame, so it is ended once, after the loop.
    ref.EndDisplayFrame();
}

// A reduced frame: no inventory, icons, centre text, menus or loading picture. It ignores the
// plaque and the disabled screen, and does not test for start-up, so Scr_Startup must have run.
// The frame is begun here but not ended.
void Scr_DrawCaptureFrame(int hud, int messages) {
    ref.BeginDisplayFrame(0);
    Scr_ComputeViewRect();
    Scr_FillBorderTiles();
    View_RenderFrame(0);
    if (hud) {
        const PatchScreenSlots& patch = engine_patch_record.screen;
        const bool scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_STATUS_BAR, nullptr);
        Scr_DrawStatusBarLayout();
        if (scaled && patch.scaled_end) patch.scaled_end();
        if (cl.frame.player_state.stats[STAT_LAYOUTS] & 1) Scr_DrawServerLayout();
    }
    if (messages) Scr_DrawConsoleLayer();
}

void Scr_RunConsoleSlide() {
    if (!scr_state.initialized) return;
    // Fractions of the screen height: the console slides down to half the screen while it holds
    // the keys, and up out of sight otherwise.
    scr_state.con_target = cls.key_dest == KEYDEST_CONSOLE ? 0.5f : 0.0f;
    // With a speed of 3 and a frame time of 0.1 the step is 0.3, so the console goes 0, 0.3, then
    // 0.6 cut to 0.5. Without the cut it would swing around the target and never rest.
    const float step = scr_vars.conspeed->value * cls.frame_time;
    if (scr_state.con_target < scr_state.con_current) {
        scr_state.con_current -= step;
        if (scr_state.con_current < scr_state.con_target) scr_state.con_current = scr_state.con_target;
    } else if (scr_state.con_target > scr_state.con_current) {
        scr_state.con_current += step;
        if (scr_state.con_current > scr_state.con_target) scr_state.con_current = scr_state.con_target;
    }
}

// Grows the rectangle just enough to hold the point. All four edges are inclusive, which is why
// widths elsewhere add 1 and Scr_MarkAllDirty subtracts 1.
void Scr_MarkDirtyPoint(int x, int y) {
    DirtyRect& d = scr_state.dirty;
    d.x1 = std::min(d.x1, x);
    d.x2 = std::max(d.x2, x);
    d.y1 = std::min(d.y1, y);
    d.y2 = std::max(d.y2, y);
}

void Scr_MarkAllDirty() { scr_state.dirty = {0, 0, video.width - 1, video.height - 1}; }

void Scr_ComputeViewRect() {
    // (A text that is no number counts as too small.)
    if (!(scr_vars.viewsize->value >= 40)) Cvar_SetString("viewsize", "40");
    if (scr_vars.viewsize->value > 100) Cvar_SetString("viewsize", "100");
    const int size = int(scr_vars.viewsize->value);
    ScreenRect& v = scr_state.view_rect;
    // The patch library keeps the exact size.
    const bool exact = engine_patch_record.screen.view_rect_exact != 0;
    // Rounds the width down to a multiple of 8 and the height to an even number, unless the exact
    // size is wanted. At 640x480 with viewsize 63 the raw size is 403x302; it becomes 400x302,
    // placed at 120,89.
    v.width = (size * video.width / 100) & (exact ? ~0 : ~7);
    v.height = (size * video.height / 100) & (exact ? ~0 : ~1);
    v.x = (video.width - v.width) / 2;
    v.y = (video.height - v.height) / 2;
}

void Scr_FillBorderTiles() {
    if (scr_vars.drawall->value != 0) Scr_MarkAllDirty();
    // These returns come before the history moves on, so marks go on gathering in the dirty
    // rectangle until a frame that does fill the border.
    if (scr_state.con_current == 1.0f) return;
    if (scr_vars.viewsize->value == 100) return;
    if (cl.cinematic_time > 0) return;

    // Joins this frame's marks with those of the two fills before it, so each marked area is tiled
    // in three successive fills, not only in the one that follows the mark.
    DirtyRect clear = Union(Union(scr_state.dirty, scr_state.previous_dirty[0]), scr_state.previous_dirty[1]);
    // The older slot must take its value before the newer one is overwritten.
    scr_state.previous_dirty[1] = scr_state.previous_dirty[0];
    scr_state.previous_dirty[0] = scr_state.dirty;
    scr_state.dirty = SCR_DIRTY_EMPTY;

    // The console covers everything above its edge.
    const int console_edge = int(scr_state.con_current * float(video.height));
    if (clear.y1 < console_edge) clear.y1 = console_edge;
    if (clear.y2 <= clear.y1) return;

    const ScreenRect& v = scr_state.view_rect;
    const int top = v.y, bottom = v.y + v.height - 1;
    const int left = v.x, right = v.x + v.width - 1;
    // Four bands around the view: above and below at the full dirty width, then left and right
    // only between them, because y1 and y2 have been trimmed by then. For the 400x302 view at
    // 120,89 with all of 640x480 dirty, they are rows 0-88, rows 391-479, columns 0-119 and
    // columns 520-639.
    if (clear.y1 < top) {
        const int last = std::min(clear.y2, top - 1);
        ref.DrawTiles(clear.x1, clear.y1, clear.x2 - clear.x1 + 1, last - clear.y1 + 1, kBackTile);
        clear.y1 = top;
    }
    if (clear.y2 > bottom) {
        const int first = std::max(clear.y1, bottom + 1);
        ref.DrawTiles(clear.x1, first, clear.x2 - clear.x1 + 1, clear.y2 - first + 1, kBackTile);
        clear.y2 = bottom;
    }
    if (clear.x1 < left) {
        const int last = std::min(clear.x2, left - 1);
        ref.DrawTiles(clear.x1, clear.y1, last - clear.x1 + 1, clear.y2 - clear.y1 + 1, kBackTile);
        clear.x1 = left;
    }
    if (clear.x2 > right) {
        const int first = std::max(clear.x1, right + 1);
        ref.DrawTiles(first, clear.y1, clear.x2 - first + 1, clear.y2 - clear.y1 + 1, kBackTile);
        clear.x2 = right;
    }
}

void Scr_DrawLagIcon() {
    // The icon appears once the last acknowledged command is 63 or more behind the last one sent.
    if (cls.channel.outgoing_sequence - cls.channel.incoming_acknowledged < kLagSequences) return;
    ref.DrawPic(scr_state.view_rect.x + 64, scr_state.view_rect.y, "/pics/net.tga");
}

void Scr_DrawPausedIcon() {
    // Drawn ahead of the pause tests, so the line shows whether or not the game is paused.
    DrawStatusLine();
    if (scr_vars.showpause->value == 0 || Cvar_Value("paused") == 0) return;
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "/pics/pause.tga");
    // Centred across, with its top edge 8 pixels below the middle of the screen.
    ref.DrawPic((video.width - w) / 2, video.height / 2 + 8, "/pics/pause.tga");
}

void Scr_DrawConsoleLayer() {
    Con_FitToScreen();
    // No level is there to look at, so the console fills the screen whatever its slide position.
    if (cls.state == CONN_DISCONNECTED || cls.state == CONN_CONNECTING) {
        Con_DrawPanel(1.0f);
        return;
    }
    if (cls.state != CONN_ACTIVE || !cl.refresh_prepared) {
        // Connected, waiting for the level.
        Con_DrawPanel(0.5f);
        // The panel covers only the upper half; the fill keeps old picture contents from showing
        // in the lower one.
        ref.FillRect(0, video.height / 2, video.width, video.height / 2, 0);
        return;
    }
    if (engine_patch_record.client.console_notify) {
        // The library's notify pass runs every frame (it shows no notify
        // lines while the console is down); the panel only while it is.
        if (scr_state.con_current != 0) Con_DrawPanel(scr_state.con_current);
        Con_DrawNotifyLines();
    } else if (scr_state.con_current != 0) {
        Con_DrawPanel(scr_state.con_current);
    } else if (cls.key_dest == KEYDEST_GAME || cls.key_dest == KEYDEST_MESSAGE) {
        Con_DrawNotifyLines();
    }
}
