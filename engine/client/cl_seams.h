// The client's seam table: the parts of the client that are still reached
// from the outside are called only through these slots. Downloads are built
// (CL_InstallDownloads fills their slots) but are still reached here, so that
// tests can stand in for them; their defaults keep the connection working: the
// message readers consume their payloads so the stream stays in step, and a
// file is always "present". Every slot always holds a callable function; a
// default says once, at developer level, that its part is missing.
//
// Everything else of the client (console, screen, view, effects, sound, CD
// audio, cinematics, demos, the parental lock) is called directly.
#pragma once

#include <cstdint>

#include "engine/foundation/msg.h"

struct ClientSeams {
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
};

ClientSeams& CL_Seams();
// Puts every slot back to its default (tests).
void CL_ResetSeams();

// The payload readers the download defaults use; exposed for tests.
void CL_SkipDownload(SizeBuffer* msg);
void CL_SkipChunk(SizeBuffer* msg);
