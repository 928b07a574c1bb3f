// The client's own seam table: the parts of the client that are built later
// (screen, console, view, sound, effects, downloads, demos, the parental
// lock) are reached only
// through these slots. Every slot always holds a callable function; the
// defaults do the least that keeps
// the connection working: the message readers of the later parts consume their
// payloads so the stream stays in step, a file is always "present", and the
// level preparation registers the level's models and pictures with the
// renderer and marks the level prepared.
#pragma once

#include <cstdint>

#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "shared/shared.h"

struct Sfx;   // a registered sound (the sound system's record)

struct ClientSeams {
    // ---- Console ------------------------------------------------------------
    void (*con_startup)();
    void (*con_print)(const char* text);            // text for the console's scroll-back
    void (*con_toggle)();                           // the '`' key
    void (*con_scroll)(int lines);                  // negative: back in the scroll-back
    void (*con_scroll_home)();
    void (*con_scroll_end)();
    void (*con_chat_highlight)(int on);             // chat lines print highlighted

    // ---- Screen ------------------------------------------------------------
    void (*scr_startup)();
    void (*scr_update_screen)();
    void (*scr_begin_loading_plaque)();
    void (*scr_end_loading_plaque)();
    void (*scr_center_print)(const char* text);
    void (*scr_dirty_all)();
    void (*scr_add_netgraph)();                     // after each server message
    void (*scr_run_console_slide)();
    void (*scr_step_hud)();                         // svc_hud

    // ---- View and effects ---------------------------------------------------
    void (*view_init)();
    void (*view_prepare_level)();                   // registers the level's data, sets refresh_prepared
    void (*fx_clear)();                             // particles, lights, light styles, temporary entities
    void (*fx_set_light_style)(int index, const char* text);
    void (*fx_run_dynamic_lights)();
    void (*fx_run_light_styles)();
    void (*fx_entity_event)(const EntityState* state);
    void (*fx_particle_burst)(const EntityState* state);
    void (*parse_muzzle_flash)(SizeBuffer* msg, int kind);   // kinds 1, 2, 3
    void (*parse_temp_entity)(SizeBuffer* msg);
    void (*parse_inventory)(SizeBuffer* msg);

    // ---- Sound ---------------------------------------------------------------
    void (*s_startup)();
    void (*s_shutdown)();
    void (*s_stop_all)();
    void (*s_activate)(int active);
    void (*s_begin_registration)();
    Sfx* (*s_register)(const char* name);
    void (*s_end_registration)();
    void (*s_register_tent_sounds)();
    void (*s_start_sound)(const Vector3* origin, int entity, int channel, Sfx* sfx, float volume,
                          float attenuation, float time_offset);
    void (*s_start_local_sound)(const char* name);
    void (*s_update_listener)(const Vector3& origin, const Vector3& forward, const Vector3& right,
                              const Vector3& up);
    void (*s_auto_reverb)();

    // ---- Downloads (CL_InstallDownloads fills these; tests replace them) -------
    int (*dl_require_file)(const char* name);       // 1: present or not needed; 0: a request went out
    void (*dl_parse_download)(SizeBuffer* msg);     // svc_download
    void (*dl_parse_chunk)(SizeBuffer* msg);        // svc_pushdownload
    int (*dl_file_open)();                          // a download file is open
    void (*dl_close_file)();
    int (*dl_chunked_active)();                     // a chunked download with its tables
    int (*dl_next_chunk)();                         // chunk to ask for, or negative
    void (*dl_note_request)(int chunk);
    void (*dl_command)();                           // "download"

    // ---- Demos (CL_InstallDemos fills these) ----------------------------------
    void (*demo_write_message)(const SizeBuffer* msg);
    void (*demo_stop_recording)();
    void (*demo_record_command)();
    void (*demo_stop_command)();


    // ---- System check and parental lock (CL_InstallParental fills these) -------
    void (*check_system)();
    void (*parental_read_registry)();
    void (*parental_check_password)();
};

ClientSeams& CL_Seams();
// Puts every slot back to its default (tests).
void CL_ResetSeams();

// The default level preparation: registers the models (with the collision
// handles of inline models) and the pictures the configstrings name, then
// marks the level prepared.
void CL_PrepareLevelMinimal();

// The payload readers the defaults use; exposed for tests.
void CL_SkipMuzzleFlash(SizeBuffer* msg, int kind);
void CL_SkipTempEntity(SizeBuffer* msg);
void CL_ReadInventory(SizeBuffer* msg);
void CL_SkipDownload(SizeBuffer* msg);
void CL_SkipChunk(SizeBuffer* msg);
