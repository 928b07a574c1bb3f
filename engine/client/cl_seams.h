// The client's seam table: the parts of the client that are still missing
// or still reached from the outside are called only through these slots.
// Still missing: CD audio and cinematics (their defaults do nothing).
// Downloads are built (CL_InstallDownloads fills their slots) but are still
// reached here; their defaults keep the connection working: the message
// readers consume their payloads so the stream stays in step, and a file is
// always "present". Every slot always holds a callable function; a default
// says once, at developer level, that its part is missing.
//
// Everything else of the client (console, screen, view, effects, sound,
// demos, the parental lock) is called directly.
#pragma once

#include <cstdint>

#include "engine/foundation/msg.h"

struct ClientSeams {
    // ---- CD audio ------------------------------------------------------------
    void (*cd_init)();
    void (*cd_shutdown)();
    void (*cd_update)();
    void (*cd_play)(int track, int looping);
    void (*cd_activate)(int active);
    void (*cd_message)(uintptr_t wparam, intptr_t lparam);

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

    // ---- Cinematics ------------------------------------------------------------
    void (*cin_play)(const char* name);
    void (*cin_run_frame)();
    void (*cin_stop)();
    void (*cin_finish)();
};

ClientSeams& CL_Seams();
// Puts every slot back to its default (tests).
void CL_ResetSeams();

// The payload readers the download defaults use; exposed for tests.
void CL_SkipDownload(SizeBuffer* msg);
void CL_SkipChunk(SizeBuffer* msg);
