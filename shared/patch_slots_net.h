// The network, download and file part of the patch record: the engine
// services the library's packet, download and extension-line code calls, and
// the hook slots it fills. A null hook leaves the engine's own behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

struct SizeBuffer;
struct UserCommand;

// The engine's message buffer (SizeBuffer) as the library reads it: the same
// fields in the same order; the engine checks the layout where it fills the
// services.
struct PatchMessage {
    int allow_overflow;
    int overflowed;
    uint8_t* data;
    int max_size;
    int cur_size;
    int read_pos;
};

// Server message kinds only a server that knows the library sends.
constexpr int PATCH_SVC_CPACKET = 25;     // deflated block of ordinary messages
constexpr int PATCH_SVC_XDOWNLOAD = 26;   // windowed, optionally deflated download

// The engine's chunked-download tables (1024-byte chunks) as the chunk
// requester walks them.
struct PatchChunkTables {
    int count;                 // 0: no chunked transfer under way
    const uint8_t* received;   // one flag per chunk
    int* request_times;        // engine milliseconds of the last request; 0 never
};

struct PatchNetServices {
    // Runs the message handlers over msg: no net graph, no demo write.
    void (*parse_nested)(SizeBuffer* msg);
    void (*print)(const char* text);
    void (*dev_print)(const char* text);
    int (*now_ms)();
    // Transfer id of the engine's chunked download; -1 when none.
    int (*download_tag)();
    int (*download_open)();
    PatchChunkTables (*chunk_tables)();
    // Command text of our own (trusted): replies, "redownload".
    void (*add_command_text)(const char* text);
    float (*cvar_value)(const char* name);
    int (*local_server)();
    // Ends the game with the abort-game error (a bad server message); does
    // not return.
    void (*abort_game)(const char* text);
    // Folder of the running game ("main" when none is set).
    const char* (*game_dir)();
    // 1 while the client has no connection (not even one being made).
    int (*disconnected)();
    // The engine's reconnect command.
    void (*reconnect)();
    // A file the level needs, through the engine's precache test: 1 present
    // (or refused), 0 its fetch has started.
    int (*require_file)(const char* name);
    // A configstring of the level being signed on to ("" past the table).
    const char* (*config_string)(int index);
    // Sets the game folder again, so that newly fetched packs load.
    void (*reload_game_dir)();
    // Leaves the game folder for the base folder (its packs are closed).
    void (*leave_game_dir)();
    // Reads the start of a file through the file system (packs too): up to
    // size bytes into out. The file's whole length, or -1 when it is missing.
    int (*read_file)(const char* name, uint8_t* out, int size);
    // Ends the connection without a message of its own, forgetting the
    // server's address (a server's error line); does not return.
    void (*drop_connection)();
    // The newest net-graph sample takes colour `to` when it has colour `from`.
    void (*graph_recolour)(int from, int to);
};

// One client frame's move while in the level, as the send-rate hook sees it.
// cmd is the command just built (in the slot of the outgoing sequence), prev
// the one before it; the hook may merge cmd into prev and move the outgoing
// sequence, so the engine reads the sequence again afterwards.
struct PatchSendMove {
    UserCommand* cmd;
    UserCommand* prev;
    int* outgoing_sequence;
    int incoming_sequence;
    int player_still;        // no horizontal velocity and no reliable data waiting
    int own_in_frame;        // the player's own entity is in the current frame
    int own_unmoved;         // and its origin equals its previous origin
};

// Steps the library adds to the precache sequence.
constexpr int PATCH_PRECACHE_PACKS = 0;   // before the map: the server's packs
constexpr int PATCH_PRECACHE_FIXED = 1;   // at the start of the sounds: the fixed content list
constexpr int PATCH_PRECACHE_SKY = 2;     // after the players: the sky's pictures

struct PatchNetHooks {
    // Message kinds 25 and 26; the read position ends past the message.
    void (*parse_extension)(int kind, SizeBuffer* msg);
    // Chunk requests for the outgoing packet; bytes written to out.
    int (*chunk_requests)(uint8_t* out, int size);
    // One line of server command text, before the allow-list sees it; 1
    // when the library consumed it (it never runs then).
    int (*server_line)(const char* line);
    // Text appended to the connect request before its newline (" cmp=1").
    void (*connect_suffix)(char* out, size_t size);
    // A packet whose sequence is not newer than the last accepted one: the
    // read position is past the sequence header. 1 accepts it.
    int (*late_packet)(const SizeBuffer* msg, int reliable, int same_sequence);
    // Milliseconds between the server frames sent to this client.
    int (*frame_interval)();
    // Download file rules: 0 refuses the name, 1 leaves it to the engine's
    // own list, 2 allows a name the engine's list lacks (a server's pack).
    int (*download_name_allowed)(const char* name);
    // Existence test before a fetch: 1 present (nothing to fetch), 0 missing,
    // -1 the engine decides.
    int (*require_file)(const char* name);
    // A partial download file of this length may be resumed; 0 empties it.
    int (*resume_allowed)(long length);
    // A fetched pack is checked before loading; 0 means delete it.
    int (*pack_names_safe)(const char* const* names, int count, const char* pack_name);
    // svc_serverdata arrived: per-level memories start over.
    void (*server_data)();
    // The level's map differs from the server's: 1 when the library has
    // told the player (the engine then only disconnects).
    int (*map_version_error)(const char* map_name, int local_checksum, const char* server_checksum);
    // A fetched file has been moved into its place.
    void (*download_finished)(const char* name);
    // A step of the precache sequence (PATCH_PRECACHE_*): 1 goes on, 0
    // waits for the fetch it started (the step is asked again after it).
    int (*precache_step)(int stage);
    // Whether this frame's move goes out: 1 send it now, 0 send nothing
    // this frame (the command is kept or merged for the next packet).
    int (*send_rate)(PatchSendMove* move);
    // A model the level names is present: its skins are checked (1 goes
    // on, 0 waits for the fetch it started and is asked again).
    int (*precache_model)(const char* model);
    // A player's files are present: the extra parts its extras code asks
    // for. folder is "<model>/", extras the code ("0" for none).
    int (*precache_player)(const char* folder, const char* extras);
};

// Switches for the connection handling the library changes (0: the
// engine's own behaviour).
struct PatchNetFlags {
    uint8_t changing_sends_now;       // "changing": the next frame sends a packet at once
    uint8_t receive_buffer_64k;       // every UDP socket gets a 65536-byte receive buffer
    uint8_t send_error_goes_on;       // a failed send is printed and the game goes on
    uint8_t reliable_sent_number;     // the last reliable sequence is the packet that carried it
    uint8_t send_signon_now;          // the server answers a signing-on client with reliable data at once
    uint8_t demo_no_connectionless;   // a server playing a demo leaves connectionless packets alone
    uint8_t demo_ignores_reconnect;   // svc_reconnect does nothing while the local server plays a demo
    uint8_t demo_record_filter;       // a recording leaves out downloads and "cmd " command text
    uint8_t demo_not_predicted;       // a demo's player is not predicted (not frozen) and looks the recorded way
};

struct PatchNetSlots {
    PatchNetServices services;
    PatchNetHooks hooks;
    PatchNetFlags flags;
};

// The hook slots the library's entry list writes.
// clang-format off
#define PATCH_NET_SLOTS(X)                                                                  \
    X(NET_PARSE_EXTENSION, HOOK, net.hooks.parse_extension, 0, 0)                          \
    X(NET_CHUNK_REQUESTS, HOOK, net.hooks.chunk_requests, 0, 0)                            \
    X(NET_SERVER_LINE, HOOK, net.hooks.server_line, 0, 0)                                  \
    X(NET_CONNECT_SUFFIX, HOOK, net.hooks.connect_suffix, 0, 0)                            \
    X(NET_LATE_PACKET, HOOK, net.hooks.late_packet, 0, 0)                                  \
    X(NET_FRAME_INTERVAL, HOOK, net.hooks.frame_interval, 0, 0)                            \
    X(NET_DOWNLOAD_NAME_ALLOWED, HOOK, net.hooks.download_name_allowed, 0, 0)              \
    X(NET_REQUIRE_FILE, HOOK, net.hooks.require_file, 0, 0)                                \
    X(NET_RESUME_ALLOWED, HOOK, net.hooks.resume_allowed, 0, 0)                            \
    X(NET_PACK_NAMES_SAFE, HOOK, net.hooks.pack_names_safe, 0, 0)                          \
    X(NET_SERVER_DATA, HOOK, net.hooks.server_data, 0, 0)                                  \
    X(NET_MAP_VERSION_ERROR, HOOK, net.hooks.map_version_error, 0, 0)                      \
    X(NET_DOWNLOAD_FINISHED, HOOK, net.hooks.download_finished, 0, 0)                      \
    X(NET_PRECACHE_STEP, HOOK, net.hooks.precache_step, 0, 0)                              \
    X(NET_SEND_RATE, HOOK, net.hooks.send_rate, 0, 0)                                      \
    X(NET_PRECACHE_MODEL, HOOK, net.hooks.precache_model, 0, 0)                            \
    X(NET_PRECACHE_PLAYER, HOOK, net.hooks.precache_player, 0, 0)                          \
    X(NET_FLAG_CHANGING_SENDS_NOW, FLAG, net.flags.changing_sends_now, 0, 1)                \
    X(NET_FLAG_RECEIVE_BUFFER_64K, FLAG, net.flags.receive_buffer_64k, 0, 1)                \
    X(NET_FLAG_SEND_ERROR_GOES_ON, FLAG, net.flags.send_error_goes_on, 0, 1)                \
    X(NET_FLAG_RELIABLE_SENT_NUMBER, FLAG, net.flags.reliable_sent_number, 0, 1)            \
    X(NET_FLAG_SEND_SIGNON_NOW, FLAG, net.flags.send_signon_now, 0, 1)                      \
    X(NET_FLAG_DEMO_NO_CONNECTIONLESS, FLAG, net.flags.demo_no_connectionless, 0, 1)          \
    X(NET_FLAG_DEMO_IGNORES_RECONNECT, FLAG, net.flags.demo_ignores_reconnect, 0, 1)          \
    X(NET_FLAG_DEMO_RECORD_FILTER, FLAG, net.flags.demo_record_filter, 0, 1)                  \
    X(NET_FLAG_DEMO_NOT_PREDICTED, FLAG, net.flags.demo_not_predicted, 0, 1)
// clang-format on
