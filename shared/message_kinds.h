// Kinds of the messages the server sends a client: one byte each, followed by
// the payload the writer puts after it. The client reads messages until the
// packet ends; its message trace names them with SVC_KIND_NAMES. Below them
// the kinds a client sends the server and the header bits of the player-state
// delta.
#pragma once

#include <array>
#include <cstddef>

// Item counts per player, as the inventory message carries them.
constexpr int MAX_INVENTORY = 256;

enum SVC_KIND : int {
    svc_bad = 0,                    // never sent
    svc_muzzleflash = 1,            // written by the game
    svc_muzzlflash2 = 2,            // written by the game
    svc_muzzlflash3 = 3,            // written by the game
    svc_temp_entity = 4,            // written by the game
    svc_layout = 5,                 // written by the game: HUD layout program
    svc_inventory = 6,              // written by the game: 256 16-bit item counts
    svc_hud = 7,                    // written by the game: step the HUD display mode
    svc_nop = 8,
    svc_disconnect = 9,
    svc_reconnect = 10,
    svc_sound = 11,                 // flags, sound, [volume, attenuation, offset, entity, position]
    svc_print = 12,                 // level byte, string
    svc_stufftext = 13,             // command text for the client's buffer
    svc_serverdata = 14,            // protocol, spawn count, attract flag, game dir, player number, level name
    svc_configstring = 15,          // 16-bit index, string [, skin-name length for live skin rows]
    svc_spawnbaseline = 16,         // entity delta against an all-zero state
    svc_centerprint = 17,           // string
    svc_download = 18,              // old-style download chunk
    svc_playerinfo = 19,            // player-state delta
    svc_packetentities = 20,        // entity deltas, ended by a 16-bit 0
    svc_deltapacketentities = 21,   // reserved, not sent
    svc_frame = 22,                 // frame header; followed by playerinfo and packetentities
    svc_configstring_pointer = 23,  // reserved, not sent
    svc_pushdownload = 24,          // chunked download
};

constexpr int SVC_KIND_COUNT = 25;   // kinds with a name; the table has 256 entries

inline constexpr std::array<const char*, 256> SVC_KIND_NAMES = [] {
    std::array<const char*, 256> names{};
    constexpr const char* known[SVC_KIND_COUNT] = {
        "svc_bad",          "svc_muzzleflash",         "svc_muzzlflash2", "svc_muzzlflash3",
        "svc_temp_entity",  "svc_layout",              "svc_inventory",   "svc_hud",
        "svc_nop",          "svc_disconnect",          "svc_reconnect",   "svc_sound",
        "svc_print",        "svc_stufftext",           "svc_serverdata",  "svc_configstring",
        "svc_spawnbaseline", "svc_centerprint",        "svc_download",    "svc_playerinfo",
        "svc_packetentities", "svc_deltapacketentities", "svc_frame",     "svc_configstring_pointer",
        "svc_pushdownload",
    };
    for (int i = 0; i < SVC_KIND_COUNT; ++i) names[static_cast<size_t>(i)] = known[i];
    return names;
}();

constexpr int PROTOCOL_VERSION = 32;

// Client-to-server message kinds.
enum CLMSG_KIND : int {
    CLMSG_BAD = 0,
    CLMSG_NOP = 1,
    CLMSG_MOVE = 2,          // checksum, last frame, three delta-coded user commands
    CLMSG_USERINFO = 3,      // the whole userinfo
    CLMSG_STRINGCMD = 4,     // one command line
};

// Header bits of the player-state delta.
enum PLAYER_DELTA_BITS : int {
    PS_M_TYPE = 0x0001,
    PS_M_ORIGIN = 0x0002,
    PS_M_VELOCITY = 0x0004,
    PS_M_TIME = 0x0008,
    PS_M_FLAGS = 0x0010,
    PS_M_GRAVITY = 0x0020,
    PS_M_DELTA_ANGLES = 0x0040,
    PS_VIEWOFFSET = 0x0100,
    PS_VIEWANGLES = 0x0200,
    PS_KICKANGLES = 0x0400,
    PS_BLEND = 0x0800,
    PS_FOV = 0x1000,
    PS_WEAPONINDEX = 0x2000,     // the view weapon's model and parts; always sent
    PS_WEAPONFRAME = 0x4000,
    PS_RDFLAGS = 0x8000,
};
// Bits of one view-weapon part in the player-state delta.
enum PLAYER_PART_BITS : int {
    PS_PART_MODEL = 1,
    PS_PART_FLAGS = 2,
    PS_PART_SKINS = 4,
};
