// Downloads: a file the level needs and the client lacks is fetched from the
// server, by the old protocol (consecutive blocks, each after "nextdl") or by
// the chunked one (1024-byte chunks asked for by number, in any order, several
// at once). A half-done file stays on disk under its temporary name and is
// resumed by the next request of the same name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/msg.h"
#include "shared/patch_slots_net.h"

constexpr int DL_CHUNK = 1024;
constexpr int DL_MAX_SIZE = 64 * 1024 * 1024;           // larger files are refused
constexpr int DL_MAX_CHUNKS = DL_MAX_SIZE / DL_CHUNK;
// An unanswered chunk is asked for again after this long (3000 ms, 1000 with
// the patch library).
inline int DL_RetryMs() { return engine_patch_record.limits.dl_retry_ms; }
constexpr int DL_NAME_SIZE = 128;

struct ClientDownload {
    FILE* file;
    char name[DL_NAME_SIZE];       // empty: nothing pending
    char temp_name[DL_NAME_SIZE];
    int percent;
    int request_tag;               // real time of the chunked request; -1 none
    int chunk_count;               // -k while a resume of k kilobytes waits for its first chunk
    int chunks_received;
    int chunks_written;            // last chunk written in order; -1 none
    int file_size;                 // of the chunked transfer, once its first chunk came
    std::vector<unsigned char> received;   // one flag per chunk
    std::vector<int> request_times;        // real time (ms) each chunk was asked for; 0 never
    std::vector<unsigned char> data;       // the whole file
};
extern ClientDownload cl_download;

// 1 when nothing needs downloading, 0 when a request went out.
int CL_RequireFile(const char* name);
// The same for a level's precache: a name is asked for once (a file several
// surfaces, skins or players name, or one the server lacks) until
// CL_ForgetAskedDownloads, which the precache start runs.
int CL_RequireFileOnce(const char* name);
void CL_ForgetAskedDownloads();
void CL_ParseDownload(SizeBuffer* msg);          // svc_download
void CL_ParseChunkedDownload(SizeBuffer* msg);   // svc_pushdownload
// The chunk to ask for now (>= 0), -1 none now, -2 none left.
int CL_NextChunkToRequest();
void CL_NoteChunkRequest(int chunk);
void CL_Download_f();
// Closes the file and forgets the transfer (a disconnect); the temporary
// file stays for a later resume.
void CL_AbandonDownload();
// True while a download file is open.
bool CL_DownloadFileOpen();
// True while a chunked transfer is asked for or running.
bool CL_ChunkedDownloadActive();
// True while a chunked transfer runs: its file is open and its chunk table
// exists (the first chunk has come). The client frame is paced by it.
bool CL_ChunkedDownloadRunning();
// The chunked transfer's tables for the patch library's chunk requester.
PatchChunkTables CL_ChunkTables();

// The temporary name: the name up to the first '.' of the file's own name
// (after its last '/') and ".tm2" (chunked) or ".tmp".
bool CL_DownloadTempName(const char* name, bool chunked, char* out, size_t size);
// The file a precache entry stands for: sounds "sound/<name>" ('#': the name
// is the path; '*': a player's own sound, nothing to fetch), pictures the
// renderer's file. False when there is nothing to fetch.
bool CL_PrecacheSoundFile(const char* name, char* out, size_t size);
bool CL_PrecachePictureFile(const char* name, char* out, size_t size);

// 1 and the state the console's download bar shows while a download file is
// open; 0 otherwise.
struct ConsoleDownload;
int CL_DownloadStatus(ConsoleDownload* out);
