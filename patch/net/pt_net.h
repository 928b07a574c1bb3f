// The library's network side: compressed blocks, windowed downloads, the
// chunk requester, extension lines and the download file rules. Every routine
// works through the engine services handed to Patch_NetBind, so the tests run
// it against a stand-in engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

struct SizeBuffer;
struct UserCommand;

constexpr int PT_INFLATE_LIMIT = 8192;            // output of one compressed block
constexpr int PT_XCHUNK = 1366;                   // data bytes of one windowed chunk
constexpr int PT_PIECE = 1024;                    // bytes of one piece fed to the engine
constexpr int64_t PT_MAX_FILE = 64 * 1024 * 1024; // larger transfers are refused
constexpr int PT_SVC_DOWNLOAD = 18;
constexpr int PT_SVC_PUSHDOWNLOAD = 24;
constexpr int PT_SVC_CPACKET = 25;
constexpr int PT_SVC_XDOWNLOAD = 26;
constexpr int PT_ERR_INFLATE = 253;
constexpr int PT_ERR_NO_STATE = 254;

// Hands the library the engine's services.
void Patch_NetBind(const PatchNetServices& services);
// The entries that point the engine's network hook slots at the library.
void Patch_AddNetEntries(std::vector<PatchEntry>* list);
// Forgets every per-process value (rate estimate, transfer, extension state).
void Patch_NetReset();

// ---- Compressed blocks and windowed downloads (pt_packets.cpp) ----
void Patch_ParseExtension(int kind, SizeBuffer* msg);
// True while a windowed transfer runs.
bool Patch_TransferActive();
// Ends the windowed transfer (chunk count 0, no round-trip estimate).
void Patch_TransferReset();
int Patch_RoundTrip();

// ---- Chunk requester (pt_download.cpp) ----
struct PtRequester {
    float rate;          // R: requests per 4 s of credit
    float credit;        // ms
    int last_call;       // engine ms; 0 none yet
    int requests;
    int rerequests;
    int streak;
};
int Patch_ChunkRequests(uint8_t* out, int size);
// The evaluation step alone, for a given count of requests and re-requests.
void Patch_EvaluateRate(PtRequester& r, int requests, int rerequests);

// ---- Extension lines and connection (pt_extlines.cpp) ----
struct PtConnection {
    int frame_interval;   // ms
    int server_max_rate;  // updates per second
    int download_rate;    // chunk requester limit
    int download_flags;   // bit 0: the last chunk may be asked for early
    int snap;
    int library_server;   // the server has sent the library's messages or lines
};
PtConnection& Patch_Connection();
// A connect request is about to go out: the per-connection values return.
void Patch_ConnectReset();
void Patch_ConnectSuffix(char* out, size_t size);
// One line of server command text: 1 when the library consumed it (an
// extension line, a server's "error " text, or a line a replayed demo must
// not run); 0 leaves it to the engine's allow-list.
int Patch_ServerLine(const char* line);
int Patch_FrameInterval();
// cl_updaterate changed in the level: the server hears the new rate.
void Patch_UpdateRateChanged(int value);
int Patch_LatePacket(const SizeBuffer* msg, int reliable, int same_sequence);

// ---- Move packets (pt_net_sendrate.cpp) ----
// What the send-rate rule reads besides the two commands.
struct PtSendRateView {
    float cl_maxfps;
    int server_max_rate;     // the last "fps" line (10 without one)
    int frame_interval;      // ms
    bool noidle;             // net_noidle
    int incoming_sequence;
    bool player_still;       // no horizontal velocity, no reliable data waiting
    bool own_in_frame;
    bool own_unmoved;
};
struct PtSendRate {
    int pending;             // ms still allowed to merge; 0 none, 9999 no limit
    int incoming_seen;       // incoming sequence at the last send
};
void Patch_SendRateReset();
// Pending merge milliseconds, for the frame gate.
int Patch_SendPending();
// One frame's decision: 1 send now; 0 hold the command back (merging and
// moving the outgoing sequence as the rule says).
int Patch_SendRateRule(PtSendRate* st, const PtSendRateView& v, UserCommand* cmd, UserCommand* prev,
                    int* outgoing_sequence);
// The hook: the rule over the connection's rates and variables.
int Patch_SendRate(PatchSendMove* move);

// ---- Download file rules (pt_files.cpp) ----
int Patch_DownloadNameAllowed(const char* name);
// The record of the files this client fetched into a folder, kept in that
// folder (pt_redownload.cpp); no download may write it.
constexpr const char* PT_FETCHED_RECORD = "fetched.lst";
// A path that keeps to one folder tree: no "..", no absolute path, no drive,
// no backslash or control characters.
bool Patch_PathSafe(const char* name);
int Patch_RequireFile(const char* name);
// A partial file of a server that speaks the library's transfers resumes only
// on a whole kilobyte; the engine's own chunked resume (any other server)
// keeps the whole kilobytes and fetches the rest again.
int Patch_ResumeAllowed(long length);
int Patch_PackNamesSafe(const char* const* names, int count, const char* pack_name);
// "pak<d>.pak" (optionally in a folder): the digit, else -1.
int Patch_PackNumber(const char* name);
// Where a download is stored: 1 the base folder "main", 0 the game folder.
int Patch_DownloadToBase(const char* name, bool download_main);
// The engine's download path asks the rule above (download_main read at use).
void Patch_AddFilesEntries(std::vector<PatchEntry>* list);
// A change of game folder: the old configuration written, the base
// folder's bindings reloaded, sounds released (pt_gamedir.cpp).
void Patch_AddGameDirEntries(std::vector<PatchEntry>* list);
// The missing-file memory (names fetched once).
void Patch_ForgetMissing();

// ---- Precache additions (pt_precache.cpp) ----
constexpr int PT_FIXED_CONTENT_COUNT = 77;
constexpr int PT_MARK_PACK_FETCHED = 0x8000;   // a pack was fetched during this precache
// svc_serverdata: the steps start over.
void Patch_PrecacheReset();
int Patch_PrecacheStep(int stage);
// The skins a present model names (1 all there, 0 one is fetched).
int Patch_PrecacheModel(const char* model);
// The extra parts (and their skins) of a player's model folder "<model>/".
int Patch_PrecachePlayer(const char* folder, const char* extras);

// ---- Map-version error and redownload (pt_redownload.cpp) ----
// svc_serverdata: the marks and the missing-file memory start over.
void Patch_ServerData();
// A fetched file is in its place: remembered as this client's own.
void Patch_DownloadFinished(const char* name);
// Tells the player about a map that differs from the server's; always 1.
int Patch_MapVersionError(const char* map_name, int local_checksum, const char* server_checksum);
// The `redownload` command.
void Patch_Redownload();
// Download marks: pack numbers the server lists (bits 0-14), a pack fetched
// (0x8000), a server-reported error (0x10000), a map version error (0x20000).
int& Patch_DownloadMarks();
// Pack numbers fetched for the current game folder.
int& Patch_FetchedPacks();
