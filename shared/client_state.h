// The client's state records: the session `cls` that lives for the program
// run, the level `cl` cleared at every level, the frames and the entity
// records. The engine's client owns them (engine/client/client.h); the patch
// library reads them through the patch record.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shared/client_limits.h"
#include "shared/config_strings.h"
#include "shared/entity_state.h"
#include "shared/message_kinds.h"
#include "shared/net_channel.h"
#include "shared/player_state.h"
#include "shared/shared.h"
#include "shared/user_command.h"

struct InlineModel;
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

constexpr int CMD_BACKUP = 64;               // command ring
constexpr int CMD_MASK = CMD_BACKUP - 1;
constexpr int CL_FRAME_BACKUP = 16;          // frame ring
constexpr int CL_FRAME_MASK = CL_FRAME_BACKUP - 1;
constexpr int SERVER_NAME_SIZE = 128;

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
