#include "engine/foundation/seams.h"
#include "engine/foundation/foundation_testing.h"

namespace {

void NoVars() {}
void NoFrame(int) {}
void NoShutdown(const char*, int) {}
void NoText(const char*) {}
void NoAllow(int) {}
int NoTime() { return 0; }
void NoSample(float, int) {}

constexpr EngineSeams kNoSeams = {
    NoVars,           // sv_init_vars
    NoFrame,          // sv_frame
    NoShutdown,       // sv_shutdown
    NoVars,           // cl_startup
    NoFrame,          // cl_frame
    NoVars,           // cl_shutdown: no client, nothing to save
    NoVars,           // cl_drop_to_console
    NoText,           // con_add_text
    NoVars,           // key_setup
    NoVars,           // scr_hide_loading_plaque
    NoAllow,          // vid_allow_alt_tab
    NoTime,           // game_frame_ms
    NoTime,           // render_frame_ms
    NoAllow,          // cl_local_activate
    NoSample,         // scr_add_graph_sample: no screen, no graph
};

EngineSeams g_seams = kNoSeams;

}  // namespace

void Com_ResetSeams() { g_seams = kNoSeams; }

EngineSeams& Com_Seams() { return g_seams; }
