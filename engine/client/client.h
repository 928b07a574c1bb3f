// The engine's own client: the session record `cls`, the level record `cl`,
// the entity records and the client's variables. Every room of the client
// reads and writes these; the rooms' entry points are in their own headers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/patch_record.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/entity_state.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/netchan.h"
#include "shared/config_strings.h"
#include "shared/message_kinds.h"
#include "engine/foundation/limits.h"

struct RefModel;
struct RefImage;
struct Sfx;   // a registered sound (the sound system's record)

enum CONNECTION_STATE : int {
    CONN_UNINITIALIZED = 0,
    CONN_DISCONNECTED = 1,
    CONN_CONNECTING = 2,
    CONN_CONNECTED = 3,
    CONN_ACTIVE = 4,
};

enum KEY_DEST : int {
    KEYDEST_GAME = 0,
    KEYDEST_CONSOLE = 1,
    KEYDEST_MESSAGE = 2,
    KEYDEST_MENU = 3,
};

constexpr int CL_PROTOCOL_OLD = 26;          // frames without the suppressed-packet count
constexpr int CMD_BACKUP = 64;               // command ring
constexpr int CMD_MASK = CMD_BACKUP - 1;
constexpr int CL_FRAME_BACKUP = 16;          // frame ring
constexpr int CL_FRAME_MASK = CL_FRAME_BACKUP - 1;
// The parse ring is built at its largest (MAX_PARSE_ENTITIES) and used up to
// the size the patch record gives: 1024 entries, 2048 with the library.
inline int CL_ParseRingMask() { return engine_patch_record.limits.parse_ring_size - 1; }
constexpr int SERVER_NAME_SIZE = 128;
constexpr int CL_ENTITY_TELEPORT_EVENT = 22;
constexpr int CL_ENTITY_RESPAWN_EVENT = 23;

// Precache positions of the sign-on's file check.
constexpr int PRECACHE_MAP = CONFIG_MODELS;                     // 32
constexpr int PRECACHE_MODELS = CONFIG_MODELS + 2;              // 34
constexpr int PRECACHE_PLAYERS = CONFIG_PLAYERSKINS;            // 1696
constexpr int PRECACHE_PLAYER_STEPS = 14;
constexpr int PRECACHE_MAP_CHECK = PRECACHE_PLAYERS + MAX_PLAYERSKINS * PRECACHE_PLAYER_STEPS;   // 5280
constexpr int PRECACHE_TEXTURES = PRECACHE_MAP_CHECK + 1;       // 5281
constexpr int PRECACHE_DONE = PRECACHE_TEXTURES + 998;          // 6279

struct ClientFrame {
    int valid;
    int server_frame;
    int server_time;          // server_frame x 100
    int delta_frame;
    uint8_t area_bits[MAX_AREA_BYTES];
    PlayerState player_state;
    int entity_count;
    int first_entity;         // running index into the parse ring
};

struct ClientEntity {
    EntityState baseline;
    EntityState current;
    EntityState previous;
    int server_frame_seen;    // -99: interpolation broken
    int trail_count;
    Vector3 lerp_origin;
    // Effects of this entity.
    int swarm_end;            // ms
    Vector3 column_origin;    // the last fire column
    int column_frame;         // the server frame it was made for
    int flame_last;           // ms: the last and the previous flame update
    int flame_previous;
    int flame_stop;           // the flame lists are discarded at the next emission
};

struct LightFlare {
    uint8_t style;
    uint8_t kind;
    float values[4];
};

struct LightSource {
    float values[6];          // position and colour
    float value;              // strength
    uint8_t style;
};

// The session: lives for the program run.
struct ClientSession {
    CONNECTION_STATE state;
    KEY_DEST key_dest;
    int frame_count;
    int real_time;
    float frame_time;
    float disable_screen;
    int disable_server_count;
    char server_name[SERVER_NAME_SIZE];
    NetAddress server_address;    // where connection replies must come from
    float connect_time;
    int qport;
    NetChannel channel;
    int server_protocol;
    int challenge;
    NetAddress rcon_target;       // where the last remote command went
    int rcon_sent;
    int demo_recording;
    int demo_waiting;
    FILE* demo_file;
};

// One level: cleared whole by CL_ClearLevelState.
struct ClientLevelState {
    int timeout_count;
    int timedemo_frames;
    int timedemo_start;
    int refresh_prepared;
    int plaque_ends_when_prepared;  // the first frame came before the level was registered
    int sound_prepared;
    int force_view;
    int time;                 // ms of game time shown

    ClientFrame frame;        // the current frame
    ClientFrame frames[CL_FRAME_BACKUP];
    int suppress_count;
    int parse_entities;       // running count of records written
    EntityState parse_ring[MAX_PARSE_ENTITIES];

    // Prediction and input.
    UserCommand cmds[CMD_BACKUP];
    int cmd_time[CMD_BACKUP];
    UserCommand cmd;          // the command built this frame
    int16_t predicted_origins[CMD_BACKUP][3];
    Vector3 predicted_origin;
    Vector3 predicted_angles;
    Vector3 prediction_error;
    float predicted_step;
    int predicted_step_time;
    Vector3 view_angles;
    Vector3 orientation;      // ground tilt for the test vehicles

    // Level data.
    char config_strings[MAX_CONFIGSTRINGS][CONFIGSTRING_SIZE];
    RefModel* model_draw[MAX_MODELS];
    InlineModel* model_clip[MAX_MODELS];
    unsigned clip_world;      // collision world the clips were taken under (0: none yet)
    Sfx* sound_precache[MAX_SOUNDS];
    RefImage* image_precache[MAX_IMAGES];
    LightFlare flares[MAX_CLIENT_FLARES];
    int flare_count;
    LightSource light_sources[MAX_CLIENT_LIGHT_SOURCES];
    int light_source_count;
    char layout[MAX_LAYOUT];
    int inventory[MAX_INVENTORY];

    int server_count;
    char game_dir[64];
    int player_number;
    int attract_loop;
    int cinematic_time;       // real time a cinematic started; 0 none

    // Precache sequence.
    int precache_check;
    int precache_spawn_count;
    int precache_texture;
};

extern ClientSession cls;
extern ClientLevelState cl;
extern ClientEntity cl_entities[MAX_EDICTS];

// The client's variables.
struct ClientVars {
    ConsoleVariable* predict;
    ConsoleVariable* maxfps;
    ConsoleVariable* upspeed;
    ConsoleVariable* forwardspeed;
    ConsoleVariable* sidespeed;
    ConsoleVariable* yawspeed;
    ConsoleVariable* pitchspeed;
    ConsoleVariable* anglespeedkey;
    ConsoleVariable* run;
    ConsoleVariable* freelook;
    ConsoleVariable* lookspring;
    ConsoleVariable* lookstrafe;
    ConsoleVariable* sensitivity;
    ConsoleVariable* m_pitch;
    ConsoleVariable* m_yaw;
    ConsoleVariable* m_forward;
    ConsoleVariable* m_side;
    ConsoleVariable* shownet;
    ConsoleVariable* showmiss;
    ConsoleVariable* timeout;
    ConsoleVariable* paused;
    ConsoleVariable* timedemo;
    ConsoleVariable* rcon_password;
    ConsoleVariable* rcon_address;
    ConsoleVariable* lightlevel;
    ConsoleVariable* rate;
    ConsoleVariable* nodelta;
};
extern ClientVars cl_vars;

// True while a server of this process runs.
inline bool CL_LocalServerRunning() { return Com_ReadServerState() != 0; }
