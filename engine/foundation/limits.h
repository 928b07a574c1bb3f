// The engine's hard limits: the size of every fixed table in one place, so
// that what a map, a peer or a mod may bring is read off here, and the
// limits that are raised at run time later are found together.
#pragma once

#include "shared/client_limits.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"

// ---- Maps: the most a map may bring ------------------------------------------------------
constexpr int MAX_MAP_MODELS = 1024;
constexpr int MAX_MAP_BRUSHES = 8192;
constexpr int MAX_MAP_ENTSTRING = 262144;
constexpr int MAX_MAP_TEXINFO = 8192;
constexpr int MAX_MAP_AREAS = 256;
constexpr int MAX_MAP_AREAPORTALS = 256;
constexpr int MAX_MAP_PLANES = 65536;
constexpr int MAX_MAP_NODES = 65536;
constexpr int MAX_MAP_BRUSHSIDES = 65536;
constexpr int MAX_MAP_LEAFS = 65536;
constexpr int MAX_MAP_LEAFBRUSHES = 65536;
constexpr int MAX_MAP_VISIBILITY = 1048576;
constexpr int MAX_PORTAL_FLAGS = 1024;       // open state per portal number
constexpr int MAX_MAP_AREA_BYTES = MAX_MAP_AREAS / 8;
// Leaf clusters are 16-bit, so a visibility row never exceeds 4096 bytes.
constexpr int MAX_VIS_ROW_BYTES = 32768 / 8;
// Deepest node chain a map may have below any node; deeper trees (and cycles)
// are refused so the recursive queries stay within the stack.
constexpr int MAX_NODE_DEPTH = 1024;

// ---- Network and client: the packet size and the client's tables are in
// shared/client_limits.h (included above).

// ---- Commands, arguments and files -------------------------------------------------------
constexpr int MAX_CMD_ARGS = 80;
constexpr int MAX_ALIAS_NAME = 32;
constexpr int MAX_NUM_ARGVS = 50;       // command-line arguments kept
constexpr int MAX_SYS_ARGS = 128;
constexpr int MAX_PACK_FILES = 4096;     // entries per pack
constexpr int MAX_OSPATH = 128;          // folder and file paths on disk
constexpr int MAX_PACK_NAME = 64;        // in-memory entry name (at most 55 used)
constexpr int MAX_LAST_NAME = 64;        // last opened name, at most 63 characters
constexpr int MAX_PATCH_RECORDS = 20000;
constexpr int MAX_PATCH_PATH = 1024;   // recorded paths hold at most 1023 characters

// ---- Server ------------------------------------------------------------------------------
constexpr int MAX_PACKET_ENTITIES = 1024;      // client entity ring entries per client
constexpr int MAX_USERINFO = 512;
constexpr int MAX_OBJECT_BOUNDS_CACHE = 256;   // MDX files remembered per level
constexpr int MAX_STRING_COMMANDS = 7;         // string commands run per client packet
// Master servers: entry 0 is the built-in one, 1 onwards come from
// "setmaster"; port 0 marks an empty entry. Kept across server restarts, so
// a script may name masters before the first level.
constexpr int MAX_MASTERS = 8;

// ---- Client effects ----------------------------------------------------------------------
constexpr int MAX_DYNAMIC_LIGHTS = 32;
constexpr int MAX_FX_PARTICLES = 4096;
constexpr int MAX_FX_WEATHER = 6000;
constexpr int MAX_FX_EMITTERS = 256;
constexpr int MAX_EXPLOSIONS = 48;
constexpr int MAX_BEAMS = 32;
constexpr int MAX_LASERS = 32;
constexpr int MAX_QUEUED_MARKS = 32;

// ---- Sound -------------------------------------------------------------------------------
constexpr int MAX_SFX = 768;
constexpr int MAX_CHANNELS = 32;
constexpr int MAX_PENDING = 128;
constexpr int MAX_RAW_SAMPLES = 8192;
constexpr int MAX_CACHE_SAMPLES = 16 * 1024 * 1024;
