// The client seam table and its defaults.
#include "engine/client/cl_seams.h"

#include "engine/foundation/common.h"

namespace {

enum MissingPart : int { MISSING_DOWNLOADS, MISSING_PARTS };
constexpr const char* kMissingName[MISSING_PARTS] = {"downloads"};
bool g_missing_said[MISSING_PARTS];

// Each missing part says so once, at developer level.
void Missing(MissingPart part) {
    if (g_missing_said[part]) return;
    g_missing_said[part] = true;
    Com_DevPrint("%s: not in this client, ignored.\n", kMissingName[part]);
}

int Present(const char*) {
    Missing(MISSING_DOWNLOADS);
    return 1;
}
void SkipDownload(SizeBuffer* msg) {
    Missing(MISSING_DOWNLOADS);
    CL_SkipDownload(msg);
}
void SkipChunk(SizeBuffer* msg) {
    Missing(MISSING_DOWNLOADS);
    CL_SkipChunk(msg);
}
int NoDownloadFile() { return 0; }   // asked every frame: nothing to say
void NoDownload() { Missing(MISSING_DOWNLOADS); }
int NoChunk() { return -2; }
void NoChunkRequest(int) { Missing(MISSING_DOWNLOADS); }

ClientSeams MakeDefaults() {
    ClientSeams s{};

    s.dl_require_file = Present;
    s.dl_parse_download = SkipDownload;
    s.dl_parse_chunk = SkipChunk;
    s.dl_file_open = NoDownloadFile;
    s.dl_close_file = NoDownload;
    s.dl_chunked_active = NoDownloadFile;
    s.dl_next_chunk = NoChunk;
    s.dl_note_request = NoChunkRequest;
    s.dl_command = NoDownload;

    return s;
}

ClientSeams g_seams = MakeDefaults();

void SkipBytes(SizeBuffer* msg, int count) {
    for (int i = 0; i < count && !Msg_ReadPastEnd(msg); ++i) Msg_ReadByte(msg);
}

}  // namespace

ClientSeams& CL_Seams() { return g_seams; }

void CL_ResetSeams() {
    g_seams = MakeDefaults();
    for (bool& said : g_missing_said) said = false;
}

// ---- Default payload readers ------------------------------------------------------

void CL_SkipDownload(SizeBuffer* msg) {
    const int size = Msg_ReadShort(msg);
    Msg_ReadByte(msg);   // percent
    if (size > 0) SkipBytes(msg, size);
}

void CL_SkipChunk(SizeBuffer* msg) {
    const int length = Msg_ReadShort(msg);
    if (length == 0) {
        Msg_ReadLong(msg);
        return;
    }
    if (length < 0) {
        Msg_ReadByte(msg);
        return;
    }
    Msg_ReadLong(msg);   // file size
    Msg_ReadLong(msg);   // request tag
    Msg_ReadLong(msg);   // chunk number
    SkipBytes(msg, length);
}
