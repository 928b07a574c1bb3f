// The record through which the patch library (libwsock32.so beside the
// program) attaches to the engine. The engine exports one data symbol,
// `engine_patch_record`, of this type. The library finds it by name, checks
// magic, version, size and the layout fingerprint, and then changes the
// engine only by writing the record's slots through a PatchEntry list. The
// engine never has code written into it: it calls the operation slots where
// it used to call its own function, calls a hook slot at each hook point when
// the slot is set, and reads its limits from the record at the moment of use.
//
// Everything here is plain data: function pointers, numbers, text pointers.
// The areas that other parts of the library fill have their own sub-tables
// (patch_slots_*.h); each sub-header also lists its slots for the entry list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "shared/cvar_record.h"
#include "shared/patch_slots_client.h"
#include "shared/patch_slots_game.h"
#include "shared/patch_slots_net.h"
#include "shared/patch_slots_screen.h"
#include "shared/patch_slots_view.h"
#include "shared/patch_slots_video.h"
#include "shared/patch_slots_sound.h"
#include "shared/patch_slots_menu.h"
#include "shared/ref_api.h"

// The engine state the record points to. Code that reads them includes their
// own headers (client_state.h, console_record.h, key_state.h).
struct ClientLevelState;
struct ClientSession;
struct Console;
struct KeyState;

constexpr uint32_t PATCH_RECORD_MAGIC = 0x52505642u;   // "BVPR" in memory order
constexpr uint32_t PATCH_RECORD_VERSION = 1;
constexpr const char* PATCH_RECORD_SYMBOL = "engine_patch_record";
constexpr const char* PATCH_LEVEL_TEXT = "12";          // the library's patch level
constexpr const char* PATCH_VERSION_TEXT = "121p12";    // what `ver` shows with the library

using PatchCommandFn = void (*)();

// Engine functions the library calls. Filled by the engine before start-up;
// the library never writes them.
struct PatchServices {
    // Common layer.
    void (*Com_Print)(const char* format, ...);
    void (*Com_DevPrint)(const char* format, ...);
    void (*Com_RaiseError)(int level, const char* text);   // throws through the caller
    // Leaves the current frame without an error (throws through the caller).
    void (*Com_AbortFrame)();
    int (*Com_ArgCount)();
    const char* (*Com_Arg)(int index);
    int (*Com_InsertArg)(int index, const char* text);   // 0 when the table is full
    int (*Sys_ElapsedMs)();
    void (*Cmd_ExecuteLine)(const char* text);
    void (*Cmd_AddCommand)(const char* name, PatchCommandFn handler);
    int (*Cmd_ArgCount)();
    const char* (*Cmd_Arg)(unsigned index);
    ConsoleVariable* (*Cvar_FindOrCreate)(const char* name, const char* default_text, int flags);
    ConsoleVariable* (*Cvar_Find)(const char* name);
    ConsoleVariable* (*Cvar_SetString)(const char* name, const char* text);
    ConsoleVariable* (*Cvar_SetWithFlags)(const char* name, const char* text, int flags);
    ConsoleVariable* (*Cvar_SetCore)(const char* name, const char* text, bool force);
    void (*Cvar_SortList)();                              // sorts the variable list by name once
    const char* (*FS_GameDir)();
    int (*FS_FileSearchRank)(const char* path);           // 2 game folder, 3 base folder, 0 none
    void* (*Z_Malloc)(int size, int tag);
    void (*Z_Free)(void* block);
    uint32_t (*Md4_BlockChecksum)(const void* data, int length);
    // Server.
    void (*Query_Encrypt)(uint8_t* data, int length, const uint8_t* key, int key_length);
    int (*Query_Base64)(const uint8_t* data, int length, char* out, int size);
    // Client (null on a program built without one).
    void* (*Vid_RendererSymbol)(const char* name);
    void (*Vid_MinimizeWindow)();
    void (*CL_PingServersCommand)();
    void (*CL_ReconnectCommand)();
    void (*CL_SoundRestartCommand)();
    void (*In_ReleaseMouse)();
    void (*Con_DrawNotifyLines)();
    // Client pacing, window and input (the client area's hooks).
    void (*CL_NetworkFrame)(int msec);
    void (*Sys_Sleep)(int msec);
    // Sleeps until the engine's millisecond count reaches the value (no polling).
    void (*Sys_SleepUntil)(int elapsed_ms);
    // Stops (1) or restarts (0) the sound output of an idle game.
    void (*Snd_PauseOutput)(int paused);
    bool (*Sys_SetPriorityClass)(int priority_class, int* nice_value);
    void (*Key_HandleEvent)(int key, int down, uint32_t time);
    void (*Vid_SetTitle)(const char* title);
    void (*Vid_SetMinimumSize)(int width, int height);
    // Raw mouse motion on or off: false when the platform cannot give it.
    bool (*In_SetRawMouse)(bool on);
    // Renderer binding: 1 and the size of a video mode, 0 past the table.
    int (*Vid_GetModeSize)(int* width, int* height, int mode);
    // Demo playback by the local server (null without a server or client).
    // Offset of the next block and the demo's length; -1 when none plays.
    long (*SV_DemoTell)(long* length);
    // Moves the demo to an offset within it: 0 when none plays or it is out of range.
    int (*SV_DemoSeek)(long offset);
    // One tick of a demo's transfer: the server sends a block, the client reads it.
    void (*SV_SendClientMessages)();
    void (*CL_ReceivePackets)();
    // After a rewind's replay: effects, lights, centre print and notify
    // times cleared; the client's time moved to the latest frame.
    void (*CL_DemoRewound)();
    // Back to the state of a client that signs on (a demo restart).
    void (*CL_DemoRestart)();
    void (*S_StopAllSounds)();
};

// Engine state the library reads (and, where its feature says so, writes).
struct PatchState {
    ClientLevelState* cl;
    ClientSession* cls;
    Console* console;
    KeyState* keys;
    RefExports* ref;               // the engine's copy of the renderer exports
    const char** argv;             // the argument table (capacity PATCH_MAX_ARGS)
    int* argc;
    ConsoleVariable** cvar_list;   // head of the variable list
    const int* attack_state;       // the attack button: 1 held, 2 pressed since the last move command
};

// Engine operations the library may replace as a whole. Each holds the
// engine's own function until an entry replaces it.
struct PatchOperations {
    ConsoleVariable* (*Cvar_FindOrCreate)(const char* name, const char* default_text, int flags);
    // The start of a freshly loaded renderer (its Init): -1 on failure.
    int (*Vid_InitRenderer)(void* instance, WindowProc window_proc);
};

// Switches for small behaviour changes inside engine operations. (The map
// command's level-kind tests already compare extensions without case.)
struct PatchFlags {
    uint8_t frame_ignore_fixedtime;   // Com_Frame: `fixedtime` no longer replaces the frame time
    uint8_t frame_no_min_wait;        // main loop: no forced 1 ms rest between frames
    uint8_t files_skip_links;         // FindFile: lookups start with the search paths
    uint8_t sorted_cvar_list;         // new variables are inserted in name order
    uint8_t startup_split_plus;       // the command line splits only at " +"
};

// Engine registrations whose archive flag the library takes away, and the
// defaults it changes. The index is fixed; the engine looks a name up here
// when the variable is registered.
constexpr int PATCH_ARCHIVE_COUNT = 13;
constexpr const char* PATCH_ARCHIVE_NAMES[PATCH_ARCHIVE_COUNT] = {
    "gl_maxtexsize", "cam_zofs", "cam_speed", "cam_dist", "rate", "msg", "cl_vwep",
    "s_loadas8bit", "s_khz", "s_primary", "gl_mode", "gl_ext_palettedtexture", "gl_finish",
};
constexpr int PATCH_DEFAULT_COUNT = 3;
constexpr const char* PATCH_DEFAULT_NAMES[PATCH_DEFAULT_COUNT] = {"rate", "msg", "win_allowalttab"};

struct PatchRegistrations {
    uint8_t archive_off[PATCH_ARCHIVE_COUNT];       // 1: registered without CVAR_ARCHIVE
    const char* default_text[PATCH_DEFAULT_COUNT];  // non-null: registered with this default
};

// Sizes and times that tables are built for at their largest and used up to
// the limit read here. Capacities are fixed; a limit never passes them.
constexpr int PATCH_PARSE_RING_CAPACITY = 2048;     // client frame parser's entity ring
constexpr int PATCH_CON_TEXT_CAPACITY = 131072;     // console text ring, bytes
constexpr int PATCH_SVC_NAME_CAPACITY = 27;         // server-message names, kinds 0..26
constexpr int PATCH_MAX_ARGS = 50;                  // the program's argument table
constexpr int PATCH_FRAME_BYTES_MAX = 1400;         // a whole packet

struct PatchLimits {
    int32_t parse_ring_size;       // power of two: 1024, or 2048 with the library
    int32_t parse_too_old;         // a delta base further back is too old: 896 / 1920
    int32_t con_text_size;         // 32768, or 131072 with the library
    int32_t dl_retry_ms;           // unanswered chunk asked again after: 3000 / 1000
    int32_t frame_bytes;           // a client's frame fits this many bytes by carrying fewer entities; 0 no limit
    const char* svc_names[PATCH_SVC_NAME_CAPACITY];   // null past the engine's own kinds
};

constexpr int PATCH_STAMP_SIZE = 32;

struct PatchRecord {
    uint32_t magic;
    uint32_t version;
    uint32_t size;                  // sizeof(PatchRecord)
    uint32_t attached;              // set by the library once its list is applied
    char build_stamp[PATCH_STAMP_SIZE];
    uint64_t fingerprint;           // layout hash of the record and what it points to
    PatchServices services;
    PatchState state;
    PatchOperations operations;
    PatchGameSlots game;
    PatchNetSlots net;
    PatchClientSlots client;
    PatchViewSlots view;
    PatchFlags flags;
    PatchRegistrations registrations;
    PatchLimits limits;
    PatchScreenSlots screen;
    PatchVideoSlots video;
    PatchSoundSlots sound;
    PatchMenuSlots menu;
};

extern "C" PatchRecord engine_patch_record;

// ---- The entry list ----------------------------------------------------------

// What an entry writes. A slot accepts exactly one kind.
enum PATCH_KIND : uint8_t {
    PATCH_KIND_OPERATION = 1,   // a function that replaces an engine operation (non-null)
    PATCH_KIND_HOOK = 2,        // a function called at a hook point (null clears it)
    PATCH_KIND_FLAG = 3,        // 0 or 1
    PATCH_KIND_ARCHIVE = 4,     // 0 or 1: registration without the archive flag
    PATCH_KIND_TEXT = 5,        // a text pointer (null restores the engine's)
    PATCH_KIND_LIMIT = 6,       // a number within the slot's range
};

// One slot of the record as the entry list addresses it: where it is, what it
// takes and, for limits, the range it accepts.
struct PatchSlotInfo {
    uint16_t id;
    PATCH_KIND kind;
    uint16_t offset;
    uint8_t size;
    int64_t min;
    int64_t max;
};

// Every slot id. The areas list theirs in their own headers.
#define PATCH_CORE_SLOTS(X)                                                                        \
    X(OP_CVAR_FIND_OR_CREATE, OPERATION, operations.Cvar_FindOrCreate, 0, 0)                      \
    X(FLAG_FRAME_IGNORE_FIXEDTIME, FLAG, flags.frame_ignore_fixedtime, 0, 1)                      \
    X(FLAG_FRAME_NO_MIN_WAIT, FLAG, flags.frame_no_min_wait, 0, 1)                                \
    X(FLAG_FILES_SKIP_LINKS, FLAG, flags.files_skip_links, 0, 1)                                  \
    X(FLAG_SORTED_CVAR_LIST, FLAG, flags.sorted_cvar_list, 0, 1)                                  \
    X(FLAG_STARTUP_SPLIT_PLUS, FLAG, flags.startup_split_plus, 0, 1)                              \
    X(ARCHIVE_GL_MAXTEXSIZE, ARCHIVE, registrations.archive_off[0], 0, 1)                         \
    X(ARCHIVE_CAM_ZOFS, ARCHIVE, registrations.archive_off[1], 0, 1)                              \
    X(ARCHIVE_CAM_SPEED, ARCHIVE, registrations.archive_off[2], 0, 1)                             \
    X(ARCHIVE_CAM_DIST, ARCHIVE, registrations.archive_off[3], 0, 1)                              \
    X(ARCHIVE_RATE, ARCHIVE, registrations.archive_off[4], 0, 1)                                  \
    X(ARCHIVE_MSG, ARCHIVE, registrations.archive_off[5], 0, 1)                                   \
    X(ARCHIVE_CL_VWEP, ARCHIVE, registrations.archive_off[6], 0, 1)                               \
    X(ARCHIVE_S_LOADAS8BIT, ARCHIVE, registrations.archive_off[7], 0, 1)                          \
    X(ARCHIVE_S_KHZ, ARCHIVE, registrations.archive_off[8], 0, 1)                                 \
    X(ARCHIVE_S_PRIMARY, ARCHIVE, registrations.archive_off[9], 0, 1)                             \
    X(ARCHIVE_GL_MODE, ARCHIVE, registrations.archive_off[10], 0, 1)                              \
    X(ARCHIVE_GL_EXT_PALETTEDTEXTURE, ARCHIVE, registrations.archive_off[11], 0, 1)               \
    X(ARCHIVE_GL_FINISH, ARCHIVE, registrations.archive_off[12], 0, 1)                            \
    X(DEFAULT_RATE, TEXT, registrations.default_text[0], 0, 0)                                    \
    X(DEFAULT_MSG, TEXT, registrations.default_text[1], 0, 0)                                     \
    X(DEFAULT_WIN_ALLOWALTTAB, TEXT, registrations.default_text[2], 0, 0)                         \
    X(LIMIT_PARSE_RING_SIZE, LIMIT, limits.parse_ring_size, 1024, PATCH_PARSE_RING_CAPACITY)      \
    X(LIMIT_PARSE_TOO_OLD, LIMIT, limits.parse_too_old, 1, PATCH_PARSE_RING_CAPACITY - 128)       \
    X(LIMIT_CON_TEXT_SIZE, LIMIT, limits.con_text_size, 32768, PATCH_CON_TEXT_CAPACITY)           \
    X(LIMIT_DL_RETRY_MS, LIMIT, limits.dl_retry_ms, 100, 60000)                                   \
    X(LIMIT_FRAME_BYTES, LIMIT, limits.frame_bytes, 0, PATCH_FRAME_BYTES_MAX)                     \
    X(SVC_NAME_25, TEXT, limits.svc_names[25], 0, 0)                                              \
    X(SVC_NAME_26, TEXT, limits.svc_names[26], 0, 0)                                              \
    X(OP_VID_INIT_RENDERER, OPERATION, operations.Vid_InitRenderer, 0, 0)

#define PATCH_ALL_SLOTS(X) \
    PATCH_CORE_SLOTS(X)    \
    PATCH_GAME_SLOTS(X)    \
    PATCH_NET_SLOTS(X)     \
    PATCH_CLIENT_SLOTS(X)  \
    PATCH_SCREEN_SLOTS(X)  \
    PATCH_VIEW_SLOTS(X)    \
    PATCH_VIDEO_SLOTS(X)   \
    PATCH_SOUND_SLOTS(X)   \
    PATCH_MENU_SLOTS(X)

enum PATCH_SLOT : uint16_t {
    PATCH_SLOT_NONE = 0,
#define PATCH_SLOT_ID(name, kind, field, lo, hi) PATCH_SLOT_##name,
    PATCH_ALL_SLOTS(PATCH_SLOT_ID)
#undef PATCH_SLOT_ID
    PATCH_SLOT_COUNT
};

// One write of the list: the value is a function or text pointer, or a number.
struct PatchEntry {
    uint16_t slot;
    PATCH_KIND kind;
    uintptr_t value;
};

// The whole slot table, in id order (index = id - 1).
inline constexpr PatchSlotInfo PATCH_SLOTS[] = {
#define PATCH_SLOT_INFO(name, kind, field, lo, hi)                                        \
    PatchSlotInfo{PATCH_SLOT_##name, PATCH_KIND_##kind,                                    \
                  static_cast<uint16_t>(offsetof(PatchRecord, field)),                     \
                  static_cast<uint8_t>(sizeof(std::declval<PatchRecord&>().field)), lo, hi},
    PATCH_ALL_SLOTS(PATCH_SLOT_INFO)
#undef PATCH_SLOT_INFO
};
constexpr int PATCH_SLOT_TABLE_SIZE = static_cast<int>(sizeof PATCH_SLOTS / sizeof PATCH_SLOTS[0]);
static_assert(PATCH_SLOT_TABLE_SIZE == PATCH_SLOT_COUNT - 1, "one table row per slot id");
static_assert(sizeof(PatchRecord) < 65536, "slot offsets are 16-bit");

const PatchSlotInfo* Patch_FindSlot(uint16_t id);

// Checks an entry against its slot: known slot, matching kind, a non-null
// operation, a limit inside its range (a ring size also a power of two).
// Returns null when it may be written, else why not.
const char* Patch_CheckEntry(const PatchEntry& entry);

// Applies a list to a record: every entry is checked first, and only when all
// pass is anything written. Returns the number written, or -1 with the index
// of the first bad entry in *bad_index and the reason in *reason.
int Patch_ApplyList(PatchRecord* record, const PatchEntry* entries, int count, int* bad_index,
                    const char** reason);

// ---- Layout fingerprint --------------------------------------------------------

// FNV-1a over a run of numbers: the sizes and offsets that the library and the
// engine must agree on.
constexpr uint64_t Patch_HashMix(uint64_t hash, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (i * 8)) & 0xFFu;
        hash *= 0x100000001B3ull;
    }
    return hash;
}
constexpr uint64_t PATCH_HASH_START = 0xCBF29CE484222325ull;

// Hash of a slot table: every slot's id, kind, place and size.
constexpr uint64_t Patch_HashSlots(uint64_t h, const PatchSlotInfo* slots, int count) {
    for (int i = 0; i < count; ++i) {
        h = Patch_HashMix(h, slots[i].id);
        h = Patch_HashMix(h, slots[i].kind);
        h = Patch_HashMix(h, slots[i].offset);
        h = Patch_HashMix(h, slots[i].size);
    }
    return h;
}

constexpr uint64_t Patch_HashNumbers(uint64_t h, const uint64_t* numbers, int count) {
    for (int i = 0; i < count; ++i) h = Patch_HashMix(h, numbers[i]);
    return h;
}

// The part of the fingerprint this header can see: the record's own layout
// and every slot's place. The engine side adds the records the state points
// to (shared/patch_layout.h).
constexpr uint64_t Patch_RecordLayoutHash() {
    const uint64_t numbers[] = {
        sizeof(PatchRecord),      PATCH_RECORD_VERSION,
        offsetof(PatchRecord, services), sizeof(PatchServices),
        offsetof(PatchRecord, state),    sizeof(PatchState),
        offsetof(PatchRecord, limits),   sizeof(PatchLimits),
        sizeof(ConsoleVariable),  offsetof(ConsoleVariable, flags), offsetof(ConsoleVariable, value),
        offsetof(ConsoleVariable, next),
    };
    const uint64_t h = Patch_HashNumbers(PATCH_HASH_START, numbers, static_cast<int>(sizeof numbers / sizeof numbers[0]));
    return Patch_HashSlots(h, PATCH_SLOTS, PATCH_SLOT_TABLE_SIZE);
}
