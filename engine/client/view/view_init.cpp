// The view's variables and debugging commands, and its trace slots with
// their defaults.
#include <climits>
#include <cmath>

#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/cvar_rows.h"
#include "engine/client/entities/cl_predict.h"

// Keeps the view's shared state, the looked-up console variables, five debugging commands and a
// replaceable set of hook functions. View_Init adds the commands and looks the variables up. Later
// readers go through View_Vars, which repeats the look-up when the variable system's generation
// has moved on, so the cached pointers do not go stale. The gun commands write cl_view, the two
// position commands print the definition of the last built view, and the hooks can be put back to
// their defaults.
ViewState cl_view;

namespace {

ViewVars g_vars{};
// The variables' generation the pointers in g_vars belong to; -1 before the
// first look-up.
int g_vars_generation = -1;

// The last column is the address of the g_vars field belonging to that variable, so a new field
// needs a row here or it stays null.
constexpr CvarRow kVariables[] = {
    // Owned by the view.
    {"crosshair", "0", CVAR_ARCHIVE, &g_vars.crosshair},
    {"cl_testblend", "0", 0, &g_vars.testblend},
    {"cl_testparticles", "0", 0, &g_vars.testparticles},
    {"cl_testentities", "0", 0, &g_vars.testentities},
    {"cl_testlights", "0", 0, &g_vars.testlights},
    {"cl_stats", "0", 0, &g_vars.stats},
    {"cl_rearviewmirror", "0", 0, &g_vars.rearviewmirror},
    // Registered by the client and the common layer with these same defaults;
    // looked up here so the view works whichever starts first.
    {"cl_entities", "1", 0, &g_vars.entities},
    {"cl_particles", "1", 0, &g_vars.particles},
    {"cl_lights", "1", 0, &g_vars.lights},
    {"cl_blend", "1", 0, &g_vars.blend},
    {"paused", "0", 0, &g_vars.paused},
    {"timedemo", "0", 0, &g_vars.timedemo},
    {"r_sfx_pause", "0", 0, &g_vars.sfx_pause},
    {"r_lightflares", "1", CVAR_ARCHIVE, &g_vars.lightflares},
    {"developer", "0", 0, &g_vars.developer},
    {"log_stats", "0", 0, &g_vars.log_stats},
    {"cl_gun", "1", 0, &g_vars.gun},
    {"cl_vwep", "1", CVAR_ARCHIVE, &g_vars.vwep},
    {"cl_predict", "1", 0, &g_vars.predict},
    {"showclamp", "0", 0, &g_vars.showclamp},
    {"cam_dist", "45", CVAR_ARCHIVE, &g_vars.cam_dist},
    {"cam_speed", "4", CVAR_ARCHIVE, &g_vars.cam_speed},
    {"cam_zofs", "30", CVAR_ARCHIVE, &g_vars.cam_zofs},
    {"cl_parental_lock", "0", CVAR_WRITE_PROTECTED, &g_vars.parental_lock},
    {"cl_parental_override", "0", CVAR_WRITE_PROTECTED, &g_vars.parental_override},
};

void RegisterVariables() {
    Cvar_RegisterRows(kVariables, Cvar_FindOrCreate);
    // Taken after the rows are registered, so a generation change caused by the registering itself
    // would not force another look-up.
    g_vars_generation = Cvar_Generation();
}

// A float shown as an integer; out-of-range values are pinned.
int ToInt(float v) {
    // Only a NaN differs from itself; converting one to int is undefined.
    if (!(v == v)) return 0;
    // float(INT_MAX) rounds up to 2147483648, the first value an int cannot hold, hence >= and not
    // >.
    if (v >= float(INT_MAX)) return INT_MAX;
    if (v <= float(INT_MIN)) return INT_MIN;
    return int(v);
}

// ---- Commands -----------------------------------------------------------------------

void GunNextCommand() {
    ++cl_view.gun_frame;
    Com_Print("frame %i\n", cl_view.gun_frame);
}

void GunPrevCommand() {
    // Stepping back from frame 0 gives -1, which is put back to 0, so the frame never goes
    // negative here.
    if (--cl_view.gun_frame < 0) cl_view.gun_frame = 0;
    Com_Print("frame %i\n", cl_view.gun_frame);
}

void GunModelCommand() {
    // The count includes the command's own name, so anything but exactly one argument removes the
    // model override.
    if (Cmd_ArgCount() != 2) {
        cl_view.gun_model = nullptr;
        return;
    }
    // The fixed parts of the path take 16 characters and the terminator one, which leaves 47 for
    // the argument.
    char name[64];
    Com_sprintf(name, sizeof(name), "models/%s/tris.md2", Cmd_Arg(1));
    cl_view.gun_model = ref.LoadModel(name);
}

void ViewPosCommand() {
    const RefDefinition& d = cl_view.def;
    Com_Print("(%i %i %i) : %i\n", ToInt(d.view_origin[0]), ToInt(d.view_origin[1]), ToInt(d.view_origin[2]),
              ToInt(d.view_angles[YAW]));
}

void CamPosCommand() {
    const RefDefinition& d = cl_view.def;
    Com_Print("pos : (%i %i %i) : ang : (%i %i %i)\n", ToInt(d.view_origin[0]), ToInt(d.view_origin[1]),
              ToInt(d.view_origin[2]), ToInt(d.view_angles[0]), ToInt(d.view_angles[1]), ToInt(d.view_angles[2]));
}

// ---- Hook defaults ----------------------------------------------------------------------

TraceResult ClientTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    return CL_PredictTrace(start, mins, maxs, end);
}
int InPvs(const Vector3& a, const Vector3& b) { return CM_PointsInSet(a, b, 0); }

ViewHooks MakeDefaults() {
    ViewHooks h{};
    h.trace = ClientTrace;
    h.in_pvs = InPvs;
    return h;
}

// Built by the same function View_ResetHooks uses, so the starting state and the reset state
// cannot drift apart.
ViewHooks g_hooks = MakeDefaults();

}  // namespace

// The reference names a static object, so it stays good across a new look-up; a ConsoleVariable
// pointer copied out of it may not.
ViewVars& View_Vars() {
    if (g_vars_generation != Cvar_Generation()) RegisterVariables();
    return g_vars;
}

ViewHooks& View_Hooks() { return g_hooks; }
void View_ResetHooks() { g_hooks = MakeDefaults(); }

void View_Init() {
    Cmd_AddCommand("gun_next", GunNextCommand);
    Cmd_AddCommand("gun_prev", GunPrevCommand);
    Cmd_AddCommand("gun_model", GunModelCommand);
    Cmd_AddCommand("viewpos", ViewPosCommand);
    Cmd_AddCommand("cam_pos", CamPosCommand);
    RegisterVariables();
}
