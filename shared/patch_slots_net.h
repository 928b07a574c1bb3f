// The network, download and file part of the patch record: the engine
// services the library's packet, download and extension-line code calls, and
// the hook slots it fills. A null hook leaves the engine's own behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

struct SizeBuffer;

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
};

struct PatchNetHooks {
    // Message kinds 25 and 26; the read position ends past the message.
    void (*parse_extension)(int kind, SizeBuffer* msg);
    // Chunk requests for the outgoing packet; bytes written to out.
    int (*chunk_requests)(uint8_t* out, int size);
    // One line of server command text; 1 when the library consumed it.
    int (*server_line)(const char* line);
    // Text appended to the connect request before its newline (" cmp=1").
    void (*connect_suffix)(char* out, size_t size);
    // A packet whose sequence is not newer than the last accepted one: the
    // read position is past the sequence header. 1 accepts it.
    int (*late_packet)(const SizeBuffer* msg, int reliable, int same_sequence);
    // Milliseconds between the server frames sent to this client.
    int (*frame_interval)();
    // Download file rules. 0 refuses the name.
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
};

struct PatchNetSlots {
    PatchNetServices services;
    PatchNetHooks hooks;
};
