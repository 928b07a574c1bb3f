// The screen's state, variables, commands and start-up, and its place in the
// seam tables.
#include <cstdio>

#include "engine/client/client.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/scr_inventory.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/patchlist.h"
#include "engine/foundation/seams.h"
#include "shared/cvar_rows.h"
#include "platform/sys.h"

// Shared by the screen's other sources: the plaque state, the console's slide position, the view
// rectangle and the dirty rectangles all live here between frames.
ScreenState scr_state;
GraphRing scr_graph;
ScreenVars scr_vars;

namespace {

// May step outside the allowed range: from 100 this sets 110, and the next Scr_ComputeViewRect
// brings it back to 100. The same clamp holds sizedown at 40.
void SizeUpCommand() { Cvar_SetNumber("viewsize", scr_vars.viewsize->value + 10); }

void SizeDownCommand() { Cvar_SetNumber("viewsize", scr_vars.viewsize->value - 10); }

void SkyCommand() {
    if (Cmd_ArgCount() < 2) {
        Com_Print("Usage: sky <basename>\n");
        return;
    }
    ref.SetSkyName(Cmd_Arg(1));
}

// "timerefresh [one]": times 128 renders of the view turning a full circle;
// with an argument they share one display frame.
void TimeRefreshCommand() {
    if (cls.state != CONN_ACTIVE) return;
    RefDefinition* def = &cl_view.def;
    const int start = Sys_ElapsedMs();
    const bool one_frame = Cmd_ArgCount() == 2;
    if (one_frame) ref.BeginDisplayFrame(0);
    for (int i = 0; i < SCR_TIMEREFRESH_RENDERS; ++i) {
        // 128 steps of 2.8125 degrees make 360, so step 32 looks 90 degrees round. Only the yaw
        // changes; the rest of the view definition is the one last set up.
        def->view_angles[1] = float(i) * 2.8125f;
        // Without the argument each render is a display frame of its own, so the time includes
        // beginning and ending it.
        if (!one_frame) ref.BeginDisplayFrame(0);
        ref.RenderScene(def);
        if (!one_frame) ref.EndDisplayFrame();
    }
    if (one_frame) ref.EndDisplayFrame();
    double seconds = double(Sys_ElapsedMs() - start) / 1000.0;
    // A run shorter than the clock's millisecond would divide by zero below; the floor caps the
    // reported rate at 128000.
    if (seconds <= 0) seconds = 0.001;
    Com_Print("%f seconds (%f fps)\n", seconds, SCR_TIMEREFRESH_RENDERS / seconds);
}

}  // namespace

namespace {

// The screen's variables.
constexpr CvarRow kVariables[] = {
    {"viewsize", "100", CVAR_ARCHIVE, &scr_vars.viewsize},
    {"scr_conspeed", "3", 0, &scr_vars.conspeed},
    {"scr_showturtle", "0", 0, &scr_vars.showturtle},
    {"scr_showpause", "1", 0, &scr_vars.showpause},
    {"scr_centertime", "2.5", 0, &scr_vars.centertime},
    {"scr_printspeed", "8", 0, &scr_vars.printspeed},
    {"netgraph", "0", 0, &scr_vars.netgraph},
    {"timegraph", "0", 0, &scr_vars.timegraph},
    {"debuggraph", "0", 0, &scr_vars.debuggraph},
    {"graphheight", "32", 0, &scr_vars.graphheight},
    {"graphscale", "1", 0, &scr_vars.graphscale},
    {"graphshift", "0", 0, &scr_vars.graphshift},
    {"scr_drawall", "0", 0, &scr_vars.drawall},
    {"scr_hud", "2", 0, &scr_vars.hud},
    {"cl_stereo", "0", 0, &scr_vars.stereo},
    {"cl_stereo_separation", "0.4", CVAR_ARCHIVE, &scr_vars.stereo_separation},
    {"crosshair", "0", CVAR_ARCHIVE, &scr_vars.crosshair},
};

}  // namespace

void Scr_Startup() {
    // The rows fill the pointers in scr_vars. The commands added below read them with no null
    // test, so registration comes first.
    Cvar_RegisterRows(kVariables, Cvar_FindOrCreate);

    Cmd_AddCommand("timerefresh", TimeRefreshCommand);
    Cmd_AddCommand("loading", Scr_ShowLoadingPlaque);
    Cmd_AddCommand("sizeup", SizeUpCommand);
    Cmd_AddCommand("sizedown", SizeDownCommand);
    Cmd_AddCommand("sky", SkyCommand);

    // Scr_UpdateScreen and Scr_RunConsoleSlide return early until this is set, which keeps them
    // from reading variables that do not exist yet. It therefore stays last.
    scr_state.initialized = 1;
}

void Scr_StepHud() {
    // Steps 0, 1, 2 and back to 0. A missing variable counts as 2, so the step gives 0. The
    // negated test also sends a value that is not a number to 0, which a plain "level > 2" would
    // let through.
    float level = (scr_vars.hud ? scr_vars.hud->value : 2) + 1;
    if (!(level <= 2)) level = 0;
    Cvar_SetNumber("scr_hud", level);
}

// Only stores function addresses and reads no screen variable, so it does not depend on
// Scr_Startup. A screen update that arrives through the file hook before start-up returns without
// drawing.
void Scr_InstallSeams() {
    Com_Seams().scr_hide_loading_plaque = Scr_HideLoadingPlaque;
    Com_Seams().scr_add_graph_sample = Scr_AddGraphSample;
    // The file snapshot walk keeps the screen alive while it runs.
    FS_SetPatchScreenUpdate(Scr_UpdateScreen);
}
