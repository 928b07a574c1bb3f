// Downloads, client side. Every name and number in a download message is the
// server's text: only what a server may serve is asked for and written, and
// every chunk number, length and size is checked against the transfer's
// tables before anything is touched.
#include "engine/client/net/cl_download.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/download_names.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net_patch.h"
#include "shared/config_strings.h"
#include "shared/names.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_connect.h"

ClientDownload cl_download = {nullptr, "", "", 0, -1, 0, 0, -1, 0, {}, {}, {}};

namespace {

constexpr size_t kPathSize = 1024;   // a disk path: the folder and a game path

ClientDownload& dl = cl_download;

// The names asked for since the level's precache began, by a 64-bit hash of
// the name: a file named by several surfaces, skins or players is asked for
// once per level. Past the limit names are asked for again.
constexpr int kAskedLimit = 2048;
struct AskedNames {
    std::array<uint64_t, kAskedLimit> hashes;
    int count;
};
AskedNames g_asked{};

uint64_t NameHash(const char* name) {
    uint64_t h = 1469598103934665603ull;
    for (const char* p = name; *p; ++p) h = (h ^ uint8_t(*p)) * 1099511628211ull;
    return h;
}

// True when the name was asked for already; otherwise notes it.
bool AskedBefore(const char* name) {
    const uint64_t h = NameHash(name);
    for (int i = 0; i < g_asked.count; ++i)
        if (g_asked.hashes[size_t(i)] == h) return true;
    if (g_asked.count < kAskedLimit) g_asked.hashes[size_t(g_asked.count++)] = h;
    return false;
}

int Now() { return cls.real_time ? cls.real_time : 1; }

bool ChunkedServer() { return Text_ToInt(cl.config_strings[CONFIG_VERSION]) >= 120; }

// The path on disk of a game path: the game folder, except players' models,
// which are shared by every game and live under "main" (with the patch
// library, whatever it shares).
bool DiskPath(const char* game_path, char* out, size_t size) {
    int n;
    const auto to_base = engine_patch_record.client.download_to_base;
    if (to_base ? to_base(game_path) != 0 : strncmp(game_path, "players", 7) == 0)
        n = snprintf(out, size, "%s/main/%s", Cvar_String("basedir"), game_path);
    else
        n = snprintf(out, size, "%s/%s", FS_GameDir(), game_path);
    return n > 0 && static_cast<size_t>(n) < size;
}

void DropTables() {
    dl.received.clear();
    dl.received.shrink_to_fit();
    dl.request_times.clear();
    dl.request_times.shrink_to_fit();
    dl.data.clear();
    dl.data.shrink_to_fit();
    dl.chunk_count = 0;
    dl.chunks_received = 0;
    dl.chunks_written = -1;
    dl.file_size = 0;
}

void CloseFile() {
    if (dl.file) fclose(dl.file);
    dl.file = nullptr;
}

// The transfer is over (done or failed): nothing is pending any more.
void EndTransfer() {
    CloseFile();
    DropTables();
    dl.name[0] = 0;
    dl.percent = 0;
    dl.request_tag = -1;
}

bool OpenTempForWriting() {
    char path[kPathSize];
    if (!DiskPath(dl.temp_name, path, sizeof(path))) return false;
    FS_MakePath(path);
    dl.file = fopen(path, "wb");
    return dl.file != nullptr;
}

// A fetched pack is opened and its names checked before it takes its place
// in the game folder; one that holds programs, configuration or names
// outside the folder is deleted.
bool FetchedPackSafe(const char* path) {
    const auto check = net_patch.hooks.pack_names_safe;
    if (!check) return true;
    PackFile* pack = FS_OpenPack(path);
    if (!pack) {
        Com_Print("Deleting %s: not a pack\n", dl.name);
        return false;
    }
    std::vector<const char*> names(static_cast<size_t>(pack->count));
    for (int i = 0; i < pack->count; ++i) names[static_cast<size_t>(i)] = pack->files[i].name;
    const bool safe = check(names.data(), pack->count, dl.name) != 0;
    FS_ClosePack(pack);
    if (!safe) Com_Print("Deleting %s: it holds files a download may not write\n", dl.name);
    return safe;
}

void RenameToFinal() {
    char from[kPathSize];
    char to[kPathSize];
    if (!DiskPath(dl.temp_name, from, sizeof(from)) || !DiskPath(dl.name, to, sizeof(to))) {
        Com_Print("failed to rename.\n");
        return;
    }
    if (Str_ICompare(dl.name + (strlen(dl.name) > 4 ? strlen(dl.name) - 4 : 0), ".pak") == 0 &&
        !FetchedPackSafe(from)) {
        remove(from);
        return;
    }
    if (rename(from, to) != 0) {
        Com_Print("failed to rename.\n");
        return;
    }
    if (const auto finished = net_patch.hooks.download_finished) finished(dl.name);
}

// Failure or completion both go on with the level's precache sequence.
void Finish() {
    EndTransfer();
    CL_RequestNextDownload();
}

bool ChunkTables() { return dl.chunk_count > 0 && !dl.received.empty(); }

// The engine's list of a level's files; with the patch library also the
// server's packs ("pak<d>.pak"), and never what the library's rules refuse.
bool ClientMayFetch(const char* name) {
    const auto rule = net_patch.hooks.download_name_allowed;
    if (!rule) return Download_NameServable(name);
    const int verdict = rule(name);
    return verdict == 2 || (verdict == 1 && Download_NameServable(name));
}

int ChunkLength(int chunk) {
    const int64_t rest = static_cast<int64_t>(dl.file_size) - static_cast<int64_t>(chunk) * DL_CHUNK;
    return rest >= DL_CHUNK ? DL_CHUNK : static_cast<int>(rest);
}

// Writes chunks first..last from the buffer at their place in the file and
// hands them to the system, so a full disk shows at the run that met it.
bool WriteChunks(int first, int last) {
    if (first > last) return true;
    const long at = static_cast<long>(first) * DL_CHUNK;
    const size_t bytes = static_cast<size_t>(last - first) * DL_CHUNK + static_cast<size_t>(ChunkLength(last));
    if (fseek(dl.file, at, SEEK_SET) != 0) return false;
    if (fwrite(dl.data.data() + at, 1, bytes, dl.file) != bytes || fflush(dl.file) != 0) return false;
    dl.chunks_written = last;
    return true;
}

// A write that failed ends the transfer in one line with the system's
// reason; the part on disk stays for a later resume.
void WriteFailed(int why) {
    Com_Print("Failed to write %s: %s\n", dl.temp_name, strerror(why ? why : EIO));
    Finish();
}

bool Outstanding(int chunk, int now) {
    const int asked = dl.request_times[static_cast<size_t>(chunk)];
    return !dl.received[static_cast<size_t>(chunk)] && asked != 0 && now - asked < DL_RetryMs();
}

// The first chunk of a transfer: the tables, and the kilobytes a resume
// already holds. False when the size cannot be a file we take.
bool StartTables(int size, int chunk) {
    if (size <= 0 || size > DL_MAX_SIZE) return false;
    int kept = dl.chunk_count < 0 ? -dl.chunk_count : 0;
    const int count = (size + DL_CHUNK - 1) / DL_CHUNK;
    if (chunk >= count) return false;
    // A temporary file longer than the whole file is not this file's start.
    if (kept > count) {
        kept = 0;
        if (dl.file && ftruncate(fileno(dl.file), 0) != 0) return false;
    }
    dl.chunk_count = count;
    dl.file_size = size;
    dl.received.assign(static_cast<size_t>(count), 0);
    dl.request_times.assign(static_cast<size_t>(count), 0);
    dl.data.assign(static_cast<size_t>(size), 0);
    for (int i = 0; i < kept; ++i) dl.received[static_cast<size_t>(i)] = 1;
    dl.chunks_received = kept;
    dl.chunks_written = kept - 1;
    dl.request_times[static_cast<size_t>(chunk)] = Now();
    return true;
}

// Takes a chunk into the buffer and writes the run it completes; false when
// that write failed (the transfer is over then).
bool StoreChunk(int chunk, const uint8_t* bytes, int length) {
    const size_t c = static_cast<size_t>(chunk);
    if (dl.received[c]) {
        Com_DevPrint("Duplicate chunk received (%d), ignoring.\n", chunk);
        return true;
    }
    // With the library's requester (or its windowed transfer feeding us) a
    // chunk may come without a request of ours.
    if (!dl.request_times[c] && !net_patch.hooks.chunk_requests) {
        Com_DevPrint("Chunk received without a request (%d), ignoring.\n", chunk);
        return true;
    }
    Com_DevPrint("Chunk received: %d\n", chunk);
    memcpy(dl.data.data() + c * DL_CHUNK, bytes, static_cast<size_t>(length));
    dl.received[c] = 1;
    dl.chunks_received++;
    for (int i = dl.chunks_written + 1; i < chunk; ++i)
        if (!dl.received[static_cast<size_t>(i)]) return true;
    return WriteChunks(dl.chunks_written + 1, chunk);
}

}  // namespace

// ---- Names --------------------------------------------------------------------------------

bool CL_DownloadTempName(const char* name, bool chunked, char* out, size_t size) {
    // The file's own name is cut at its first '.'; a dotted folder stays.
    const char* slash = strrchr(name, '/');
    const char* own = slash ? slash + 1 : name;
    const char* dot = strchr(own, '.');
    const int kept = static_cast<int>(dot ? dot - name : static_cast<ptrdiff_t>(strlen(name)));
    const int n = snprintf(out, size, "%.*s%s", kept, name, chunked ? ".tm2" : ".tmp");
    return n > 0 && static_cast<size_t>(n) < size;
}

bool CL_PrecacheSoundFile(const char* name, char* out, size_t size) {
    if (!name[0] || name[0] == '*') return false;
    const int n = name[0] == '#' ? snprintf(out, size, "%s", name + 1) : snprintf(out, size, "sound/%s", name);
    return n > 0 && static_cast<size_t>(n) < size;
}

bool CL_PrecachePictureFile(const char* name, char* out, size_t size) {
    if (!name[0]) return false;
    int n;
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '/');
    if (name[0] == '/' || name[0] == '\\')
        n = snprintf(out, size, "%s", name + 1);
    else if (dot && (!slash || dot > slash))
        n = snprintf(out, size, "pics/%s", name);
    else
        n = snprintf(out, size, "pics/%s.pcx", name);
    return n > 0 && static_cast<size_t>(n) < size;
}

// ---- Requests -------------------------------------------------------------------------------

void CL_ForgetAskedDownloads() { g_asked.count = 0; }

int CL_RequireFileOnce(const char* name) {
    if (CL_LocalServerRunning()) return 1;
    return AskedBefore(name) ? 1 : CL_RequireFile(name);
}

int CL_RequireFile(const char* name) {
    if (CL_LocalServerRunning()) return 1;
    if (Cvar_Value("allow_download_players") == 0 &&
        (strstr(name, "players/") || (strstr(name, "actors/") && strstr(name, ".tga"))))
        return 1;
    if (strstr(name, "..")) {
        Com_Print("Refusing to download a path with ..\n");
        return 1;
    }
    FILE* found = nullptr;
    if (FindFile(name, &found, 0) >= 0) {
        FS_CloseFile(found);
        return 1;
    }
    // The name is the server's text: only a level's files are fetched (with
    // the library also the server's packs).
    if (!ClientMayFetch(name) || strlen(name) + 5 > sizeof(dl.name)) {
        Com_Print("Refusing to download %s\n", name);
        return 1;
    }
    if (net_patch.hooks.require_file && net_patch.hooks.require_file(name) == 1) return 1;

    EndTransfer();
    const bool chunked = ChunkedServer();
    Str_Copy(dl.name, name, sizeof(dl.name));
    CL_DownloadTempName(name, chunked, dl.temp_name, sizeof(dl.temp_name));
    char path[kPathSize];
    char command[DL_NAME_SIZE + 64];
    // A half-done file to resume; its folder is made only when data comes.
    if (DiskPath(dl.temp_name, path, sizeof(path))) dl.file = fopen(path, "r+b");
    if (dl.file) {
        fseek(dl.file, 0, SEEK_END);
        long length = ftell(dl.file);
        // A partial file that does not end on a whole kilobyte may not be
        // trusted (the library decides for the transfers it knows).
        if (net_patch.hooks.resume_allowed && !net_patch.hooks.resume_allowed(length)) {
            Com_Print("Partial %s is damaged: starting over\n", name);
            if (ftruncate(fileno(dl.file), 0) != 0) Com_Print("Failed to empty %s\n", dl.temp_name);
            fseek(dl.file, 0, SEEK_SET);
            length = 0;
        }
        if (chunked) {
            // Whole kilobytes are kept; the chunks go to their own places.
            const int kept = static_cast<int>(length / DL_CHUNK);
            dl.request_tag = Now();
            Com_Print("Resuming %s at %i\n", name, kept);
            snprintf(command, sizeof(command), "download5 %s %i %i", name, dl.request_tag, kept);
            dl.chunk_count = -kept;
        } else {
            Com_Print("Resuming %s\n", name);
            snprintf(command, sizeof(command), "download %s %i", name, static_cast<int>(length));
        }
    } else if (!chunked) {
        Com_Print("Requesting Download (using old format): %s\n", name);
        snprintf(command, sizeof(command), "download %s", name);
    } else {
        dl.request_tag = Now();
        Com_Print("Requesting Download: %s\n", name);
        snprintf(command, sizeof(command), "download5 %s %i", name, dl.request_tag);
    }
    CL_WriteStringCommand(command);
    return 0;
}

void CL_Download_f() {
    DropTables();
    if (Cmd_ArgCount() != 2) {
        Com_Print("Usage: download <filename>\n");
        return;
    }
    const char* name = Cmd_Arg(1);
    if (strstr(name, "..")) {
        Com_Print("Refusing to download a path with ..\n");
        return;
    }
    FILE* found = nullptr;
    if (FindFile(name, &found, 0) >= 0) {
        FS_CloseFile(found);
        Com_Print("File already exists.\n");
        return;
    }
    if (!ClientMayFetch(name) || strlen(name) + 5 > sizeof(dl.name)) {
        Com_Print("Refusing to download %s\n", name);
        return;
    }
    EndTransfer();
    Str_Copy(dl.name, name, sizeof(dl.name));
    CL_DownloadTempName(name, false, dl.temp_name, sizeof(dl.temp_name));
    Com_Print("Requesting Download: %s\n", name);
    char command[DL_NAME_SIZE + 16];
    snprintf(command, sizeof(command), "download %s", name);
    CL_WriteStringCommand(command);
}

// ---- The old protocol -----------------------------------------------------------------------

void CL_ParseDownload(SizeBuffer* msg) {
    const int size = Msg_ReadShort(msg);
    const int percent = Msg_ReadByte(msg);
    const bool library = net_patch.hooks.parse_extension != nullptr;
    if ((size < -1 && !library) || size > msg->cur_size - msg->read_pos)
        Com_RaiseError(ERROR_ABORT_GAME, "CL_ParseDownload: bad size %i", size);
    // Below -1 (the library's failed windowed transfer) ends any download,
    // without a message.
    if (size < -1) {
        if (dl.name[0]) Finish();
        return;
    }
    if (!dl.name[0] || dl.request_tag != -1) {   // nothing asked for by this protocol
        msg->read_pos += size > 0 ? size : 0;
        return;
    }
    if (size == -1) {
        Com_Print("File not found.\n");
        Finish();
        return;
    }
    if (!dl.file && !OpenTempForWriting()) {
        msg->read_pos += size;
        Com_Print("Failed to open %s: %s\n", dl.temp_name, strerror(errno));
        Finish();
        return;
    }
    const bool wrote = fwrite(msg->data + msg->read_pos, 1, static_cast<size_t>(size), dl.file) ==
                           static_cast<size_t>(size) &&
                       fflush(dl.file) == 0;
    msg->read_pos += size;
    if (!wrote) {
        WriteFailed(errno);
        return;
    }
    if (percent < 100) {
        dl.percent = percent;
        CL_WriteStringCommand("nextdl");
        return;
    }
    CloseFile();
    RenameToFinal();
    Finish();
}

// ---- The chunked protocol -------------------------------------------------------------------

void CL_ParseChunkedDownload(SizeBuffer* msg) {
    const int length = Msg_ReadShort(msg);
    if (length == 0) {
        // The server asks for this chunk to be requested again.
        const int chunk = Msg_ReadLong(msg);
        if (ChunkTables() && chunk >= 0 && chunk < dl.chunk_count) dl.request_times[static_cast<size_t>(chunk)] = 0;
        return;
    }
    if (length == -1) {
        Msg_ReadByte(msg);
        if (!dl.name[0] || dl.request_tag == -1) return;
        Com_Print("Server does not have this file.\n");
        Finish();
        return;
    }
    if (length < -1) return;
    const int size = Msg_ReadLong(msg);
    const int tag = Msg_ReadLong(msg);
    const int chunk = Msg_ReadLong(msg);
    const int available = msg->cur_size - msg->read_pos;
    const int take = length < available ? length : (available > 0 ? available : 0);
    const uint8_t* bytes = msg->data + msg->read_pos;
    msg->read_pos += take;
    if (length > DL_CHUNK || take < length) return;
    if (!dl.name[0] || dl.request_tag == -1 || tag != dl.request_tag) return;

    if (chunk == 0 && dl.chunk_count < 0) {
        // The server starts over from the beginning: the kept part goes.
        dl.chunk_count = 0;
        if (dl.file && ftruncate(fileno(dl.file), 0) != 0) return;
    }
    if (!ChunkTables()) {
        if (!StartTables(size, chunk)) return;
    } else if (size != dl.file_size) {
        return;
    }
    if (chunk < 0 || chunk >= dl.chunk_count || length != ChunkLength(chunk)) return;

    if (!dl.file && !OpenTempForWriting()) {
        Com_Print("Failed to open %s: %s\n", dl.temp_name, strerror(errno));
        Finish();
        return;
    }
    if (!StoreChunk(chunk, bytes, length)) {
        WriteFailed(errno);
        return;
    }
    if (dl.chunks_received < dl.chunk_count) {
        dl.percent = static_cast<int>(static_cast<int64_t>(dl.chunks_received) * 100 / dl.chunk_count);
        return;
    }
    const bool written = WriteChunks(dl.chunks_written + 1, dl.chunk_count - 1) &&
                         ftruncate(fileno(dl.file), dl.file_size) == 0;
    if (!written) {
        WriteFailed(errno);
        return;
    }
    CloseFile();
    RenameToFinal();
    Finish();
}

int CL_NextChunkToRequest() {
    if (!ChunkTables()) return -2;
    const float rate = cl_vars.rate ? cl_vars.rate->value : 4000.0f;
    int limit = static_cast<int>(rate * 0.00125f);
    if (limit < 0) limit = 0;
    const int now = Now();
    // Every chunk up to the last one written is in.
    const int first = dl.chunks_written + 1 > 0 ? dl.chunks_written + 1 : 0;
    int outstanding = 0;
    for (int i = first; i < dl.chunk_count; ++i) outstanding += Outstanding(i, now);
    if (outstanding >= limit + 2) return -1;

    // The last chunk is only asked for when no earlier one is pending.
    bool earlier_pending = false;
    const int last = dl.chunk_count - 1;
    for (int i = first; i < last; ++i) {
        if (dl.received[static_cast<size_t>(i)]) continue;
        if (!Outstanding(i, now)) return i;
        earlier_pending = true;
    }
    if (earlier_pending) return -1;
    if (dl.received[static_cast<size_t>(last)]) return -2;
    return Outstanding(last, now) ? -1 : last;
}

void CL_NoteChunkRequest(int chunk) {
    if (ChunkTables() && chunk >= 0 && chunk < dl.chunk_count) dl.request_times[static_cast<size_t>(chunk)] = Now();
}

void CL_AbandonDownload() { EndTransfer(); }

bool CL_DownloadFileOpen() { return dl.file != nullptr; }

bool CL_ChunkedDownloadActive() { return dl.name[0] && dl.request_tag != -1; }

bool CL_ChunkedDownloadRunning() { return dl.file && ChunkTables(); }

PatchChunkTables CL_ChunkTables() {
    if (!ChunkTables()) return {0, nullptr, nullptr};
    return {dl.chunk_count, dl.received.data(), dl.request_times.data()};
}

// ---- The console's download bar ----------------------------------------------------------------

int CL_DownloadStatus(ConsoleDownload* out) {
    if (!dl.file) return 0;
    Str_Copy(out->name, dl.name, sizeof(out->name));
    out->percent = dl.percent;
    if (ChunkTables()) {
        out->received_kb = dl.chunks_received;
        out->total_kb = dl.chunk_count;
    } else {
        const long at = ftell(dl.file);
        out->received_kb = at > 0 ? static_cast<int>(at / 1024) : 0;
        out->total_kb = 0;
    }
    return 1;
}
