// The server's own records and the entry points its files share. The game
// library sees none of this; it reaches the server through EngineServices.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/cm.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/netchan.h"
#include "shared/config_strings.h"
#include "shared/game_api.h"
#include "shared/message_kinds.h"
#include "engine/foundation/limits.h"

enum ServerState : int {
    SERVER_DEAD = 0,
    SERVER_LOADING = 1,      // configstrings are stored without being sent
    SERVER_GAME = 2,
    SERVER_CINEMATIC = 3,    // ".cin" level
    SERVER_DEMO = 4,         // server demo playback
    SERVER_PICTURE = 5,      // ".pcx" or ".tga" level
};

enum ClientSlotState : int {
    SLOT_FREE = 0,
    SLOT_ZOMBIE = 1,         // dropped; kept a while so late packets are recognised
    SLOT_CONNECTED = 2,      // signing on
    SLOT_SPAWNED = 3,        // in the level, receives frames
};

constexpr int LATENCY_COUNTS = 16;
constexpr int RATE_MESSAGES = 10;
constexpr int UPDATE_BACKUP = 16;              // frames remembered per client
constexpr int CLIENT_NAME_SIZE = 32;
constexpr int LEVEL_NAME_SIZE = 64;            // level names: at most 63 characters
constexpr int COMMAND_MSEC_BUDGET = 1800;      // command time per 16 ticks
constexpr int SERVER_FRAME_MSEC = 100;         // one tick
constexpr int LEVEL_START_TIME = 1000;         // game time at a level start
constexpr int UPDATE_MASK = UPDATE_BACKUP - 1;
constexpr int REDIRECT_SIZE = 1384;            // printed text gathered for a remote request
constexpr int RCON_LINE_SIZE = 1024;           // remote command line, terminator included
constexpr int DOWNLOAD_BLOCK = 1024;           // bytes per download block or chunk
constexpr int MAX_CLIENT_SLOTS = 256;           // the most slots a server has
constexpr int USERINFO_INTERVAL_MS = 1000;     // userinfo changes applied per slot at most this often
constexpr int DOWNLOAD_INTERVAL_MS = 100;      // a client opens at most one new download per tick
constexpr const char* CONNECT_SILENCE_DEFAULT = "15";   // seconds a new slot may send nothing (`sv_connect_silence`)
constexpr int LOG_LINES_BURST = 5;             // console lines a host's packets may print at once...
constexpr int LOG_LINES_REFILL_MS = 1000;      // ...and one more each second
constexpr int QUERY_REPLIES_BURST = 5;         // status and info replies to a host at once...
constexpr int QUERY_REPLIES_REFILL_MS = 1000;  // ...and one more each second (sv_query_refill_ms)
constexpr int RCON_FAILURES_BURST = 3;         // wrong remote passwords a host may try at once...
constexpr int RCON_FAILURES_REFILL_MS = 10000; // ...and one more every ten seconds (sv_rcon_refill_ms)
constexpr int REFILL_MS_MIN = 10;              // the shortest refill window a setting gives
constexpr int REFILL_MS_MAX = 3600000;
constexpr int CHALLENGE_WINDOW_MS = 60000;     // a challenge is good for this window and the next
constexpr float ENGINE_VERSION = 1.21f;

struct SentFrame {
    int area_bytes;
    uint8_t area_bits[MAX_MAP_AREAS / 8];
    PlayerState ps;
    int entity_count;
    int first_entity;       // position in the client entity ring
    int sent_time;          // real_time when built
};

struct ClientSlot {
    ClientSlotState state;
    char userinfo[MAX_USERINFO];
    int last_frame;                     // last frame acknowledged; -1 = send a full frame
    UserCommand last_cmd;
    int command_msec;                   // remaining command-time budget
    int frame_latency[LATENCY_COUNTS];
    int ping;
    int message_size[RATE_MESSAGES];
    int rate;
    int version;
    int suppress_count;
    int entity_budget;                  // entities a frame may carry (0: no limit yet)
    Edict* edict;
    char name[CLIENT_NAME_SIZE];
    int message_level;
    SizeBuffer datagram;                // unreliable data gathered for the next frame
    uint8_t datagram_buffer[MAX_MSGLEN];
    SentFrame frames[UPDATE_BACKUP];
    FILE* download;                     // the file in download, open, or null
    int download_size;
    int download_count;
    int download_tag;
    int last_message;
    int last_connect;
    int challenge;
    NetChannel channel;
    // Guards against a client that floods or stalls the server.
    int signon_sent;                    // the sign-on data of this level went out...
    int signon_spawn_count;             // ...for this spawn count
    int userinfo_time;                  // real_time of the last applied userinfo
    int userinfo_pending;               // a userinfo waits for its interval
    char pending_userinfo[MAX_USERINFO];
    char download_name[MAX_OSPATH];     // the file in download, as asked for
    long download_start;                // its first byte in the opened file
    int download_time;                  // real_time the last new download opened
    // A request for another file that came within the interval waits for
    // its turn: refused, it would read as "no such file" to the client.
    int pending_download;               // 0 none, 1 old protocol, 2 chunked
    char pending_download_name[MAX_OSPATH];
    int pending_download_tag;
    int64_t pending_download_start;     // bytes (old) or kilobytes (chunked)
    int channel_heard;                  // a channel packet arrived since the connect
    // The sign-on clock: a slot that has not sent a move by `timeout`
    // seconds after its first connect is freed. Sending "connect" again
    // from a slot that has not played does not set it back.
    int signon_time;                    // real_time the sign-on began
    int played;                         // a move was run since the connect (kept across levels)
};

// From server start to shutdown.
struct ServerGlobals {
    int initialized;
    int real_time;                      // milliseconds of real time consumed
    char map_command[128];
    int spawn_count;
    int max_clients;                    // slots allocated at start
    ClientSlot* clients;
    int num_client_entities;            // size of the ring
    int next_client_entities;           // next position; only increases
    EntityState* client_entities;
    int last_heartbeat;
    FILE* demo_file;                    // server demo being recorded
    SizeBuffer demo_multicast;
    uint8_t demo_multicast_buffer[MAX_MSGLEN];
    uint8_t challenge_key[16];          // secret behind the challenge numbers
    int challenge_key_set;
};

struct ObjectBoundsCacheEntry {
    char name[LEVEL_NAME_SIZE];
    int32_t numbers[MAX_MODEL_PARTS];
};

// For one level; cleared whole at every level start and at shutdown.
struct ServerLevel {
    ServerState state;
    int attract_loop;
    int load_game;
    uint32_t time;                      // game time in ms: frame_num * 100 (+ the start offset)
    int frame_num;
    char name[LEVEL_NAME_SIZE];
    InlineModel* models[MAX_MODELS];    // by model index; 1 is the world
    char config_strings[MAX_CONFIGSTRINGS][CONFIGSTRING_SIZE];
    EntityState baselines[MAX_EDICTS];
    SizeBuffer multicast;
    uint8_t multicast_buffer[MAX_MSGLEN];
    FILE* demo_file;                    // demo being played
    int demo_remaining;                 // bytes of it not yet read
    long demo_start;                    // file offset of its first byte (a pack holds it further in)
    int demo_length;                    // its size in bytes
    ObjectBoundsCacheEntry bounds_cache[MAX_OBJECT_BOUNDS_CACHE];
    int bounds_cache_count;
};

// The server's console variables.
struct ServerVars {
    ConsoleVariable* rcon_password;
    ConsoleVariable* skill;
    ConsoleVariable* deathmatch;
    ConsoleVariable* coop;
    ConsoleVariable* dmflags;
    ConsoleVariable* fraglimit;
    ConsoleVariable* timelimit;
    ConsoleVariable* cashlimit;
    ConsoleVariable* cheats;
    ConsoleVariable* protocol;
    ConsoleVariable* maxclients;
    ConsoleVariable* hostname;
    ConsoleVariable* timeout;
    ConsoleVariable* zombietime;
    ConsoleVariable* showclamp;
    ConsoleVariable* paused;
    ConsoleVariable* timedemo;
    ConsoleVariable* enforcetime;
    ConsoleVariable* allow_download;
    ConsoleVariable* allow_download_players;
    ConsoleVariable* allow_download_models;
    ConsoleVariable* allow_download_sounds;
    ConsoleVariable* allow_download_maps;
    ConsoleVariable* vehicle_test;
    ConsoleVariable* net_origin_offset;
    ConsoleVariable* voice_test;
    ConsoleVariable* noreload;
    ConsoleVariable* public_server;
    ConsoleVariable* reconnect_limit;
    ConsoleVariable* host_speeds;
    ConsoleVariable* maxentities;
    ConsoleVariable* clients_per_address;   // slots one remote host may hold
    ConsoleVariable* signon_grace;          // seconds a sign-on keeps its slot on a full server
    ConsoleVariable* connect_silence;       // seconds before a silent new slot is freed
    // The refill windows of the status and info replies a host gets and of
    // the wrong remote passwords it may try (`sv_query_refill_ms`,
    // `sv_rcon_refill_ms`; milliseconds).
    ConsoleVariable* query_refill;
    ConsoleVariable* rcon_refill;
};

extern ServerGlobals svs;
extern ServerLevel sv;
extern ServerVars sv_vars;
extern GameExports* ge;                 // the bound game's entry table, or null
extern SizeBuffer sv_incoming;          // the shared incoming-packet buffer
// 1 by default; while 0, point contents count only map-model entities (the
// client's effects clear it around their own contents queries).
extern int sv_contents_all_entities;
// The slot whose packet is being handled, and its entity.
extern ClientSlot* sv_client;
extern Edict* sv_player;

// ---- Entities ----------------------------------------------------------------
// Entity n of the bound game, reached through the game's stride.
Edict* SV_EdictNum(int n);
// The number of an entity from its address; an address that is not an entity
// of the array is an abort-game error.
int SV_NumForEdict(const Edict* e);
inline EdictHeader* SV_Head(Edict* e) { return EDICT_HEAD(e); }
// Entities to look at: the game's count, never beyond the baseline table.
int SV_EdictCount();

// ---- Frame and variables (sv_main.cpp) --------------------------------------
void SV_InitServerVars();
void SV_ServerFrame(int msec);
void SV_InstallSeams();
// Fills the server's services in the engine's patch record.
void SV_InstallPatchRecord();
int SV_GameFrameMs();
// Waits on the network for up to msec (a dedicated server only).
void SV_WaitForTick(int msec);

// ---- Game library (sv_game.cpp) ------------------------------------------------
// Loads the library from the fixed places and calls its entry; null when no
// library loads or it lacks the entry.
GameExports* Sys_GetGameAPI(EngineServices* services);
void Sys_UnloadGame();
// 1 while a game library file is loaded (not a table given instead of one).
int SV_GameLibraryLoaded();
// Releases a library the server has unloaded; called where no game code is
// on the stack.
void Sys_ReleaseUnloadedGame();
void SV_LoadGameLibrary();
void SV_ShutdownGameLibrary();

// Held around every call into the game library. A shutdown asked for while
// game code is on the stack (a game error unwinding through it) waits until
// the outermost call has been left: the game's own cleanup on the way out
// still uses the memory the shutdown frees.
struct SV_GameCallScope {
    SV_GameCallScope();
    ~SV_GameCallScope();
    SV_GameCallScope(const SV_GameCallScope&) = delete;
    SV_GameCallScope& operator=(const SV_GameCallScope&) = delete;
};
// The shutdown behind the engine's error routine: at once, or (game code on
// the stack) once the game has been left.
void SV_ShutdownWhenOutOfGame(const char* final_message, int reconnect);
void SV_FillServices(EngineServices* services);
// A function that stands in for loading the library (SV_SetGameApiSource).
using GameApiSource = GameExports* (*)(EngineServices* services);
int PF_InPVS(const Vector3& p1, const Vector3& p2);
int PF_InPHS(const Vector3& p1, const Vector3& p2);
void PF_SetConfigString(int index, const char* text);
void PF_Unicast(Edict* ent, int reliable);

// ---- Object bounds (sv_object_bounds.cpp) ---------------------------------------
void MDX_GetObjectBounds(const char* file_name, ModelPart* part);
void MDX_ClearObjectBounds();

// ---- Level start (sv_init.cpp) ------------------------------------------------------
void SV_StartServer();
void SV_StartLevel(int attract_loop, const char* level, int load_game);
void SV_SpawnServer(const char* name, const char* spawn_point, ServerState state, int attract_loop,
                    int load_game);
void SV_ShutdownServer(const char* final_message, int reconnect);
void SV_StoreBaselines();
void SV_ReloadSavedLevel();
// A level name that may become a path or command text: letters, digits and
// "_-./" only, no "..", no leading "/", 1 to 63 characters.
bool SV_LevelNameSafe(const char* name);
// A whole level string ("[*]name[$spawn point][+next level]") whose parts are
// all safe names; prints the refusal otherwise.
bool SV_LevelStringAccepted(const char* level);

// ---- Saved games (sv_save.cpp) --------------------------------------------------------
// The files of the running game live in "<game folder>/save/current"; each
// writer reports whether every file arrived.
bool SV_WriteServerFile(int autosave);
bool SV_ReadServerFile();
bool SV_WriteLevelFile();
bool SV_ReadLevelFile();
void SV_WipeSaveGame(const char* folder);
bool SV_CopySaveGame(const char* source, const char* destination);
bool CopyFile(const char* source, const char* destination);
// The game's auto_save service: the level and server files, copied to save0.
bool SV_AutoSaveCurrent();
void SV_CreateCurrentFolder();
// The running level's files with the player entities left out.
void SV_WriteLevelWithoutPlayers();
// A save folder name: 1 to 63 characters, no "..", no path or pattern
// characters ("/\\:*?["), no control characters.
bool SV_SaveFolderNameSafe(const char* name);
void SV_RegisterSaveCommands();

// ---- Configstring registries (sv_registry.cpp) -----------------------------------
int SV_RegisterConfigString(const char* name, int first, int count, int create);
int SV_RegisterModel(const char* name);
int SV_RegisterSound(const char* name);
int SV_RegisterImage(const char* name);
int SV_RegisterSkin(int model_index, const char* skin_name);
// Sends one configstring row (and, when extra >= 0, one more byte) to all
// clients reliably.
void SV_SendConfigString(int index, const char* text, int extra);
// The row to the players in the level only (a client signing on gets it with
// its sign-on).
void SV_SendConfigStringToPlayers(int index, const char* text);

// ---- World links and queries (sv_world.cpp) -----------------------------------------
void SV_ClearAreaTree();
void SV_LinkEntity(Edict* ent);
void SV_UnlinkEntity(Edict* ent);
int SV_AreaEdicts(const Vector3& mins, const Vector3& maxs, Edict** list, int maximum, int area_kind);
int SV_ContentsAtPoint(const Vector3& point);
TraceResult SV_TraceBox(const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end,
                        Edict* pass, int contents_mask);

// ---- Multicast, sounds and prints (sv_multicast.cpp) ------------------------------------
void SV_Multicast(const Vector3& origin, MulticastKind kind);
void SV_StartSound(const Vector3* origin, Edict* ent, int channel, int sound_index, float volume,
                   float attenuation, float time_offset);
void SV_BroadcastPrint(int level, const char* fmt, ...) BV_PRINTF(2, 3);
void SV_ClientPrint(ClientSlot* slot, int level, const char* fmt, ...) BV_PRINTF(3, 4);
void SV_BroadcastStuffText(const char* fmt, ...) BV_PRINTF(1, 2);

// ---- The send step (sv_send.cpp) ----------------------------------------------------------
void SV_SendClientMessages();
int SV_OverRateLimit(ClientSlot* slot);
void SV_SendClientDatagram(ClientSlot* slot);

// ---- Frames (sv_frame_build.cpp, sv_frame_write.cpp) ---------------------------------------
void SV_BuildFrameForClient(ClientSlot* slot);
// The clusters visible from around a point, in a static row the next call
// overwrites.
const uint8_t* SV_FatPVS(const Vector3& point);
void SV_WriteFrameToClient(ClientSlot* slot, SizeBuffer* msg);
// from may be null: the delta is then against an all-zero state.
void SV_WritePlayerState(const SentFrame* from, const SentFrame* to, SizeBuffer* msg);
void SV_WritePacketEntities(const SentFrame* from, const SentFrame* to, SizeBuffer* msg, int revision);
// The ring entry of a frame's n-th entity.
EntityState* SV_FrameEntity(const SentFrame* frame, int n);
// Where the ring's counter wraps, and how far it moved from one position to
// another (both positions below the wrap).
int SV_RingWrap();
int SV_RingDistance(int from, int to);

// ---- Server demos (sv_demo.cpp) ----------------------------------------------------------
void SV_RecordDemoFrame();
void SV_DemoCompleted();
// Reads the next block of the demo being played into block (MAX_MSGLEN
// bytes); its length, 0 when paused, or -1 when the demo has ended (then
// SV_DemoCompleted has run). A block that cannot be a packet ends the game.
int SV_ReadDemoBlock(uint8_t* block);
// The demo being played: offset of its next block (length in *length), -1
// when none plays; and a move to an offset within it (0 when refused).
long SV_DemoTell(long* length);
int SV_DemoSeek(long offset);
void SV_RegisterDemoCommands();

// ---- Client slots (sv_client.cpp) ----------------------------------------------------------
// Drops a slot: the disconnect message goes out with the next send step.
void SV_DisconnectClient(ClientSlot* slot);
void SV_ApplyUserinfo(ClientSlot* slot);
// Replaces the slot's userinfo with text from the client and applies it.
void SV_SetUserinfo(ClientSlot* slot, const char* text);
// Applies the userinfo the client sent last when its interval has passed;
// true when it ran.
bool SV_ApplyPendingUserinfo(ClientSlot* slot);
// Sets key "ip" of a 512-byte userinfo to the address, removing any the
// sender put there; false when the text has no room for it (it then carries
// no "ip" at all).
bool SV_StampAddress(char* userinfo, NetAddress address);
// Removes every pair with this key.
void SV_RemoveInfoKey(char* userinfo, const char* key);
void SV_ReadClientMessage(ClientSlot* slot, SizeBuffer* msg);
void SV_RunClientMove(ClientSlot* slot, const UserCommand* cmd);
void SV_RunClientCommand(const char* text);
void SV_AdvanceToNextServer();

// ---- Downloads (sv_download.cpp) ---------------------------------------------------------
// True when a client may fetch the file by name (before looking for it).
bool SV_DownloadNameAllowed(const char* name);
void SV_Download_f();
void SV_NextDownload_f();
void SV_ChunkedDownload_f();
void SV_NextChunk_f();
void SV_OldDownloadRefused_f();
void SV_FreeDownload(ClientSlot* slot);
// Starts a download request that waited for its interval; true when one ran.
bool SV_RunPendingDownload(ClientSlot* slot);

// ---- Packets (sv_packets.cpp, sv_connectionless.cpp) ---------------------------------------
void SV_ReadPackets();
void SV_ConnectionlessPacket(NetAddress from, SizeBuffer* msg);
// The server info and one line per player, as status requests and the
// master heartbeat send it (a static buffer).
const char* SV_StatusString();
// Constant-time comparison of a remote password with the configured one.
bool SV_PasswordMatches(const char* given, const char* expected);
// A restart frees every slot and asks its players to connect again. Those
// who were in the game are remembered until the next shutdown, and each
// keeps a player's standing when he connects again: his slot is not given
// to a newcomer while he loads, as at an ordinary level change.
void SV_RememberReturningPlayers();
void SV_ForgetReturningPlayers();

// ---- Console lines caused by remote hosts (sv_connectionless.cpp) -------------------------
// The first few per second from one host, then one line with the count of
// those not shown.
bool SV_LogAllowed(NetAddress from);
void SV_LogFlush();

// ---- Operator commands (sv_commands.cpp) -------------------------------------------------
void SV_RegisterOperatorCommands();
extern NetAddress sv_masters[MAX_MASTERS];
