// Entry points of the server and client as the common layer sees them. The
// common layer reaches both only through this table, so it runs (and is
// tested) whether or not they are linked in; a subsystem fills its slots when
// it is present.
#pragma once

struct EngineSeams {
    void (*sv_init_vars)();                                   // server variables and commands
    void (*sv_frame)(int msec);                               // server frame
    void (*sv_shutdown)(const char* final_message, int reconnect);
    void (*cl_startup)();                                     // does nothing on a dedicated server
    void (*cl_frame)(int msec);
    void (*cl_shutdown)();                                    // writes config.cfg
    void (*cl_drop_to_console)();
    void (*con_add_text)(const char* text);                   // client console
    void (*key_setup)();
    void (*scr_hide_loading_plaque)();
    void (*vid_allow_alt_tab)(int allow);
    int  (*game_frame_ms)();                                  // time of the last game run-frame
    int  (*render_frame_ms)();                                // time of the last scene draw
    void (*cl_local_activate)(int down);                      // the server presses (1) or releases (0)
                                                              // the activate button of the local client
    void (*scr_add_graph_sample)(float value, int colour);    // the game's debug samples on the local graph
};

// The live table. Every slot always holds a callable function (a no-op until
// the owning subsystem installs its own).
EngineSeams& Com_Seams();
