#include "engine/foundation/seams.h"

#include "engine/foundation/system.h"

namespace {

bool g_config_written = false;

void NoVars() {}
void NoFrame(int) {}
void NoShutdown(const char*, int) {}
void NoText(const char*) {}
void NoAllow(int) {}
int NoTime() { return 0; }

// Without a client, quitting still keeps the archived variables.
void WriteConfigOnce() {
    if (g_config_written) return;
    g_config_written = true;
    Com_WriteConfig();
}

EngineSeams g_seams = {
    NoVars,           // sv_init_vars
    NoFrame,          // sv_frame
    NoShutdown,       // sv_shutdown
    NoVars,           // cl_startup
    NoFrame,          // cl_frame
    WriteConfigOnce,  // cl_shutdown
    NoVars,           // cl_drop_to_console
    NoText,           // con_add_text
    NoVars,           // key_setup
    NoVars,           // scr_hide_loading_plaque
    NoAllow,          // vid_allow_alt_tab
    NoTime,           // game_frame_ms
    NoTime,           // render_frame_ms
};

}  // namespace

EngineSeams& Com_Seams() { return g_seams; }
