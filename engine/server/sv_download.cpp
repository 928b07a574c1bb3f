// Downloads: a client that lacks a file the level needs asks for it by name.
// Two protocols: the old one sends consecutive blocks on the reliable channel,
// each after the client's "nextdl"; the chunked one sends 1024-byte chunks that
// the client asks for by number, each at once in a packet of its own.
//
// The name and every position come from the client. Only the kinds of file a
// level is made of, in the folders they live in, are served; never a library,
// program, configuration or save file; every position is checked against the
// file size in 64-bit arithmetic.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/download_names.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"
#include "shared/names.h"

namespace {

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool Allowed(const ConsoleVariable* v) { return v && v->value != 0; }

void RefuseOld() {
    SizeBuffer& msg = sv_client->channel.message;
    Msg_WriteByte(&msg, svc_download);
    Msg_WriteShort(&msg, -1);
    Msg_WriteByte(&msg, 0);
}

void RefuseChunked() {
    SizeBuffer& msg = sv_client->channel.message;
    Msg_WriteByte(&msg, svc_pushdownload);
    Msg_WriteShort(&msg, -1);
    Msg_WriteByte(&msg, 0);
}

enum class Opened { Yes, Refused, Later };

// Opens the named file for the current client. Only what is sent is ever
// read: a request is decided before any data, the same file asked for again
// stays open (the caller sets the new position), and a client opens at most
// one new file per tick: another one waits for the next (Later).
Opened OpenDownload(const char* name) {
    ClientSlot* c = sv_client;
    if (c->download && strcmp(c->download_name, name) == 0) return Opened::Yes;
    const int since = svs.real_time - c->download_time;
    if (c->download_time && since >= 0 && since < DOWNLOAD_INTERVAL_MS) return Opened::Later;
    c->download_time = svs.real_time ? svs.real_time : 1;
    SV_FreeDownload(c);
    FILE* file = nullptr;
    const int size = FS_OpenInsideFolder(name, &file);
    // A map inside a pack is part of the installed game, never sent.
    const bool packed_map = size >= 0 && StartsWith(name, "maps/") && FS_LastFromPack();
    const long start = file ? ftell(file) : -1;
    if (size <= 0 || packed_map || start < 0) {
        FS_CloseFile(file);
        Com_DevPrint("Couldn't download %s to %s\n", name, c->name);
        return Opened::Refused;
    }
    c->download = file;
    c->download_start = start;
    c->download_size = size;
    c->download_count = 0;
    Str_Copy(c->download_name, name, sizeof(c->download_name));
    return Opened::Yes;
}

// Keeps a request for its turn; a newer one from the same client replaces it.
void Postpone(int protocol, const char* name, int tag, int64_t start) {
    ClientSlot* c = sv_client;
    c->pending_download = protocol;
    Str_Copy(c->pending_download_name, name, sizeof(c->pending_download_name));
    c->pending_download_tag = tag;
    c->pending_download_start = start;
    Com_DevPrint("Download of %s to %s waits for its turn\n", name, c->name);
}

// The bytes from the current position on, at most one block.
int BlockLength() {
    const int64_t remaining = static_cast<int64_t>(sv_client->download_size) - sv_client->download_count;
    if (remaining <= 0) return 0;
    return remaining > DOWNLOAD_BLOCK ? DOWNLOAD_BLOCK : static_cast<int>(remaining);
}

// One chunk at the current position: size, tag, chunk number, the bytes.
// A chunk that cannot be read goes out as a refusal.
void WriteChunk(SizeBuffer* msg) {
    ClientSlot* c = sv_client;
    const int length = BlockLength();
    uint8_t block[DOWNLOAD_BLOCK];
    if (length > 0 && !FS_ReadRange(c->download, c->download_start, c->download_count, block, length)) {
        Com_DevPrint("Couldn't read %s for %s\n", c->download_name, c->name);
        SV_FreeDownload(c);
        Msg_WriteByte(msg, svc_pushdownload);
        Msg_WriteShort(msg, -1);
        Msg_WriteByte(msg, 0);
        return;
    }
    Msg_WriteByte(msg, svc_pushdownload);
    Msg_WriteShort(msg, length);
    Msg_WriteLong(msg, c->download_size);
    Msg_WriteLong(msg, c->download_tag);
    Msg_WriteLong(msg, c->download_count / DOWNLOAD_BLOCK);
    SZ_Append(msg, block, length);
}

// A position from the client, in bytes: a block-aligned one inside the file
// (the end included), or -1.
int64_t CheckedPosition(int64_t position) {
    if (position < 0 || position > sv_client->download_size) return -1;
    return position;
}

}  // namespace

bool SV_DownloadNameAllowed(const char* name) {
    if (!name || !name[0] || !Allowed(sv_vars.allow_download)) return false;
    if (strncmp(name, "player", 6) == 0 && !Allowed(sv_vars.allow_download_players)) return false;
    if (strncmp(name, "models", 6) == 0 && !Allowed(sv_vars.allow_download_models)) return false;
    if (strncmp(name, "sound/", 6) == 0 && !Allowed(sv_vars.allow_download_sounds)) return false;
    if (StartsWith(name, "maps/") && !Allowed(sv_vars.allow_download_maps)) return false;
    return Download_NameServable(name);
}

void SV_FreeDownload(ClientSlot* slot) {
    FS_CloseFile(slot->download);
    slot->download = nullptr;
    slot->download_size = 0;
    slot->download_count = 0;
    slot->download_start = 0;
    slot->download_name[0] = 0;
}

namespace {

constexpr int PENDING_OLD = 1;
constexpr int PENDING_CHUNKED = 2;

void StartOldDownload(const char* name, int64_t offset) {
    sv_client->pending_download = 0;
    if (!SV_DownloadNameAllowed(name)) {
        RefuseOld();
        return;
    }
    const Opened opened = OpenDownload(name);
    if (opened == Opened::Later) return Postpone(PENDING_OLD, name, 0, offset);
    if (opened == Opened::Refused) return RefuseOld();
    const int64_t position = CheckedPosition(offset);
    if (position < 0) {
        Com_DevPrint("Couldn't download %s to %s: offset %lld outside the file\n", name, sv_client->name,
                     static_cast<long long>(offset));
        SV_FreeDownload(sv_client);
        RefuseOld();
        return;
    }
    sv_client->download_count = static_cast<int>(position);
    Com_DevPrint("Downloading %s to %s\n", name, sv_client->name);
    SV_NextDownload_f();
}

void StartChunkedDownload(const char* name, int tag, int64_t start_kb) {
    sv_client->pending_download = 0;
    if (!SV_DownloadNameAllowed(name)) {
        RefuseChunked();
        return;
    }
    const Opened opened = OpenDownload(name);
    if (opened == Opened::Later) return Postpone(PENDING_CHUNKED, name, tag, start_kb);
    if (opened == Opened::Refused) return RefuseChunked();
    const int64_t position = start_kb < 0 || start_kb > INT32_MAX ? -1 : CheckedPosition(start_kb * DOWNLOAD_BLOCK);
    if (position < 0) {
        Com_DevPrint("Couldn't download %s to %s: start %lld KB outside the file\n", name, sv_client->name,
                     static_cast<long long>(start_kb));
        SV_FreeDownload(sv_client);
        RefuseChunked();
        return;
    }
    sv_client->download_tag = tag;
    // A start at the file's very end (a client that has it all but the
    // rename) gets the last chunk again: a chunk of no bytes would read as a
    // re-request notice and leave the client waiting.
    const int64_t size = sv_client->download_size;
    const int64_t start = position == size ? (size - 1) / DOWNLOAD_BLOCK * DOWNLOAD_BLOCK : position;
    sv_client->download_count = static_cast<int>(start);
    Com_DevPrint("Downloading %s to %s\n", name, sv_client->name);
    // The first chunk goes reliably; when the reliable buffer has no room
    // for a whole chunk it goes with the next packet instead.
    SizeBuffer& reliable = sv_client->channel.message;
    const int chunk_message = 15 + BlockLength();
    WriteChunk(reliable.max_size - reliable.cur_size >= chunk_message ? &reliable
                                                                       : &sv_client->channel.download_message);
}

}  // namespace

void SV_Download_f() {
    StartOldDownload(Cmd_Arg(1), Cmd_ArgCount() > 2 ? strtoll(Cmd_Arg(2), nullptr, 10) : 0);
}

bool SV_RunPendingDownload(ClientSlot* slot) {
    if (!slot->pending_download) return false;
    const int since = svs.real_time - slot->download_time;
    if (slot->download_time && since >= 0 && since < DOWNLOAD_INTERVAL_MS) return false;
    char name[sizeof(slot->pending_download_name)];
    Str_Copy(name, slot->pending_download_name, sizeof(name));
    ClientSlot* const previous_client = sv_client;
    Edict* const previous_player = sv_player;
    sv_client = slot;
    sv_player = slot->edict;
    if (slot->pending_download == PENDING_OLD)
        StartOldDownload(name, slot->pending_download_start);
    else
        StartChunkedDownload(name, slot->pending_download_tag, slot->pending_download_start);
    sv_client = previous_client;
    sv_player = previous_player;
    return true;
}

void SV_NextDownload_f() {
    ClientSlot* c = sv_client;
    if (!c->download) return;
    SizeBuffer& msg = c->channel.message;
    // A block never overflows the reliable buffer: it shrinks to the room
    // left, and the client asks again for the rest.
    const int room = msg.max_size - msg.cur_size - 4;
    if (room < 0) return;
    int length = BlockLength();
    if (length > room) length = room;

    uint8_t block[DOWNLOAD_BLOCK];
    if (length > 0 && !FS_ReadRange(c->download, c->download_start, c->download_count, block, length)) {
        Com_DevPrint("Couldn't read %s for %s\n", c->download_name, c->name);
        SV_FreeDownload(c);
        RefuseOld();
        return;
    }
    const int64_t after = static_cast<int64_t>(c->download_count) + length;
    Msg_WriteByte(&msg, svc_download);
    Msg_WriteShort(&msg, length);
    Msg_WriteByte(&msg, static_cast<int>(after * 100 / c->download_size));
    SZ_Append(&msg, block, length);
    c->download_count = static_cast<int>(after);
    if (c->download_count == c->download_size) SV_FreeDownload(c);
}

void SV_ChunkedDownload_f() {
    StartChunkedDownload(Cmd_Arg(1), Text_ToInt(Cmd_Arg(2)),
                         Cmd_ArgCount() > 3 ? strtoll(Cmd_Arg(3), nullptr, 10) : 0);
}

// The file stays loaded until the client asks for another one or leaves: its
// chunks arrive in any order and a lost one is asked for again, the last one
// included.
void SV_NextChunk_f() {
    ClientSlot* c = sv_client;
    if (Cmd_ArgCount() < 2 || !c->download) return;
    const int64_t chunk = strtoll(Cmd_Arg(1), nullptr, 10);
    const int64_t position = chunk < 0 || chunk > INT32_MAX ? -1 : CheckedPosition(chunk * DOWNLOAD_BLOCK);
    if (position < 0 || position == c->download_size) {
        Com_DevPrint("nextdl2: chunk %lld outside the file for %s\n", static_cast<long long>(chunk), c->name);
        return;
    }
    c->download_count = static_cast<int>(position);
    SizeBuffer& out = c->channel.download_message;
    WriteChunk(&out);
    Netchan_Send(&c->channel, out.cur_size, out.data);
    SZ_Reset(&out);
}

void SV_OldDownloadRefused_f() {
    SizeBuffer& msg = sv_client->channel.message;
    Msg_WriteByte(&msg, svc_stufftext);
    Msg_WriteString(&msg, "echo You must upgrade before you can download from this server.\n");
    RefuseChunked();
}
