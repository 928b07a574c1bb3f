// The meeting point of the engine and the game library (playrules.so).
//
// The engine loads the library, calls its one export GetGameAPI with the table
// of engine services and receives the library's entry table. Both tables, the
// engine-visible head of every entity record (EdictHeader) and of every client
// record (GameClientHeader) are defined here and nowhere else; this header is
// compiled into the engine and into the library alike, so it depends only on
// plain record headers.
//
// The engine reaches entity n as edicts + n * edict_size and never assumes the
// game's full record; the game's Edict and GameClient begin with the headers
// below (at offset 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shared/collision_records.h"
#include "shared/config_strings.h"
#include "shared/cvar_record.h"
#include "shared/entity_state.h"
#include "shared/player_move.h"
#include "shared/shared.h"
#include "shared/sound_channels.h"
#include "shared/user_command.h"
#include "shared/zone_tags.h"

constexpr int GAME_API_VERSION = 3;
constexpr const char* GAME_LIBRARY_NAME = "playrules.so";
constexpr const char* GAME_API_ENTRY = "GetGameAPI";

struct Edict;          // the game's entity record; starts with EdictHeader
struct GameClient;     // the game's client record; starts with GameClientHeader

// ---------------------------------------------------------------------------
// Kinds and bits shared by both sides.

// Solid kind of an entity (EdictHeader::solid).
enum SOLID_KIND : int32_t {
    SOLID_NOT = 0,        // not in the area tree's lists
    SOLID_TRIGGER = 1,    // touched, never blocks
    SOLID_BBOX = 2,       // its box
    SOLID_BSP = 3,        // an inline model of the map
};

// EdictHeader::server_flags bits.
enum SERVER_FLAG : int32_t {
    SERVER_FLAG_NOT_SENT = 1,          // never sent to clients
    SERVER_FLAG_DEAD_CHARACTER = 2,    // dead player or character
    SERVER_FLAG_CHARACTER = 4,         // players' bodies and every character
    SERVER_FLAG_PROP = 8,              // world props
};

// Which list entities_in_box walks.
enum AREA_KIND : int32_t {
    AREA_SOLID = 1,
    AREA_TRIGGERS = 2,
};

// Destinations of send_multicast.
enum MulticastKind : int32_t {
    MC_ALL = 0,
    MC_HEARING = 1,
    MC_VISIBLE = 2,
    MC_ALL_RELIABLE = 3,
    MC_HEARING_RELIABLE = 4,
    MC_VISIBLE_RELIABLE = 5,
};

// Print levels: a player receives prints at or above his message level.
enum PRINT_LEVEL : int32_t {
    PRINT_LOW = 0,
    PRINT_MEDIUM = 1,
    PRINT_HIGH = 2,       // announcements and game messages
    PRINT_CHAT = 3,       // the client plays its chat sound
};

constexpr int MAX_ENT_CLUSTERS = 16;          // clusters remembered per linked entity
constexpr int MAX_OBJECT_BOUNDS = 2048;       // entries of the game's object-bounds table

// ---------------------------------------------------------------------------
// Object bounds of one object of a segmented model: one box per animation
// frame. The engine fills the game's table with one level-tagged block per
// object: this head, then frame_count ObjectBoundsFrame records.
struct ObjectBoundsFrame {
    Vector3 mins;
    Vector3 maxs;
};
struct ObjectBoundsSet {
    int32_t frame_count;
    int32_t spare;
};
static_assert(sizeof(ObjectBoundsFrame) == 24);
static_assert(sizeof(ObjectBoundsSet) % alignof(ObjectBoundsFrame) == 0);

// The box of `frame`, or nullptr when the set has no such frame.
inline const ObjectBoundsFrame* ObjectBounds_Frame(const ObjectBoundsSet* set, int frame) {
    if (!set || frame < 0 || frame >= set->frame_count) return nullptr;
    return reinterpret_cast<const ObjectBoundsFrame*>(set + 1) + frame;
}

// ---------------------------------------------------------------------------
// Engine-visible head of the records.

// Link of an entity in one list of the area tree (circular; an empty list
// head points to itself).
struct AreaLink {
    AreaLink* prev;
    AreaLink* next;
};

struct EdictHeader {
    EntityState s;                 // networked state; s.number is the entity's index
    GameClient* client;            // the player's record, null for all other entities
    int32_t in_use;
    int32_t link_count;            // incremented by the engine at every link
    AreaLink area_link;            // the engine's area-list link
    int32_t cluster_count;         // -1: too many, use head_node
    int32_t clusters[MAX_ENT_CLUSTERS];
    int32_t head_node;
    int32_t area;
    int32_t area2;
    int32_t server_flags;          // SERVER_FLAG bits
    Vector3 mins;                  // box relative to the origin
    Vector3 maxs;
    Vector3 abs_min;               // world box, set by linking
    Vector3 abs_max;
    Vector3 size;                  // maxs - mins
    int32_t solid;                 // SOLID_KIND
    int32_t clip_mask;             // contents mask for moving it (0: solid + window)
    Edict* owner;                  // never collides with its owner
};
static_assert(std::is_standard_layout_v<EdictHeader>);

// The game's first own field, right after the head: voice_pitch (float), the
// pitch factor of the entity's voice sounds. The engine reads it there.
constexpr size_t EDICT_VOICE_PITCH_OFFSET = sizeof(EdictHeader);

struct GameClientHeader {
    PlayerState ps;                // sent to the player each frame
    int32_t ping;                  // written by the engine
};
static_assert(std::is_standard_layout_v<GameClientHeader>);

// The game's records begin with these heads.
inline EdictHeader* EDICT_HEAD(Edict* e) { return reinterpret_cast<EdictHeader*>(e); }
inline const EdictHeader* EDICT_HEAD(const Edict* e) { return reinterpret_cast<const EdictHeader*>(e); }
inline GameClientHeader* CLIENT_HEAD(GameClient* c) { return reinterpret_cast<GameClientHeader*>(c); }

// ---------------------------------------------------------------------------
// The engine's services, slot by slot (49 slots; the order is the interface).
// The print slots take printf formats and arguments.
struct EngineServices {
    void (*broadcast_print)(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));   // 0
    void (*debug_print)(const char* fmt, ...) __attribute__((format(printf, 1, 2)));                 // 1
    void (*client_print)(Edict* ent, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));   // 2
    void (*center_print)(Edict* ent, const char* fmt, ...) __attribute__((format(printf, 2, 3)));    // 3
    void (*entity_sound)(Edict* ent, int channel, int sound_index, float volume,    // 4
                         float attenuation, float time_offset);
    void (*sound_at_origin)(const Vector3* origin, Edict* ent, int channel,         // 5
                            int sound_index, float volume, float attenuation, float time_offset);
    void (*set_config_string)(int index, const char* text);                         // 6
    void (*game_error)(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // 7: does not return
    int (*register_model)(const char* name);                                        // 8
    int (*register_sound)(const char* name);                                        // 9
    int (*register_image)(const char* name);                                        // 10
    int (*register_skin)(int model_index, const char* skin_name);                   // 11
    void (*set_model)(Edict* ent, const char* name);                                // 12
    TraceResult (*trace_box)(const Vector3& start, const Vector3* mins,             // 13
                             const Vector3* maxs, const Vector3& end, Edict* pass, int contents_mask);
    int (*contents_at_point)(const Vector3& point);                                 // 14
    int (*points_visible)(const Vector3& p1, const Vector3& p2);                    // 15
    int (*points_audible)(const Vector3& p1, const Vector3& p2);                    // 16
    void (*set_area_portal)(int portal, int open);                                  // 17
    int (*areas_connected)(int area1, int area2);                                   // 18
    void (*link_entity)(Edict* ent);                                                // 19
    void (*unlink_entity)(Edict* ent);                                              // 20
    int (*entities_in_box)(const Vector3& mins, const Vector3& maxs, Edict** list,  // 21
                           int max_count, int area_kind);
    void (*player_move)(PlayerMove* pm);                                            // 22
    void (*send_multicast)(const Vector3& origin, MulticastKind kind);              // 23
    void (*send_unicast)(Edict* ent, int reliable);                                 // 24
    void (*write_char)(int c);                                                      // 25
    void (*write_byte)(int c);                                                      // 26
    void (*write_short)(int c);                                                     // 27
    void (*write_long)(int c);                                                      // 28
    void (*write_float)(float f);                                                   // 29
    void (*write_string)(const char* s);                                            // 30
    void (*write_position)(const Vector3& pos);                                     // 31
    void (*write_dir)(const Vector3* dir);                                          // 32: null writes 0
    void (*write_angle)(float f);                                                   // 33
    void* (*tag_alloc)(int size, int tag);                                          // 34: zeroed
    void (*tag_free)(void* block);                                                  // 35
    void (*free_tag)(int tag);                                                      // 36
    void (*clear_object_bounds)();                                                  // 37
    void (*show_loading_plaque)();                                                  // 38
    ConsoleVariable* (*cvar_get)(const char* name, const char* default_text, int flags);   // 39
    ConsoleVariable* (*cvar_set)(const char* name, const char* text);               // 40
    ConsoleVariable* (*cvar_force_set)(const char* name, const char* text);         // 41
    int (*arg_count)();                                                             // 42
    const char* (*arg_value)(int n);                                                // 43
    const char* (*arg_string)();                                                    // 44
    void (*add_command_text)(const char* text);                                     // 45
    void (*debug_graph)(float value, int colour);                                   // 46
    void (*get_object_bounds)(const char* mdx_file, ModelPart* part);               // 47
    void (*auto_save)();                                                            // 48
};
constexpr int ENGINE_SERVICE_COUNT = 49;
static_assert(sizeof(EngineServices) == ENGINE_SERVICE_COUNT * sizeof(void*));
static_assert(offsetof(EngineServices, auto_save) == 48 * sizeof(void*));

// ---------------------------------------------------------------------------
// The game library's entry table (one static instance in the library).
struct GameExports {
    int32_t api_version;                                                            // GAME_API_VERSION
    void (*init_game)();
    void (*shutdown_game)();
    void (*spawn_map_entities)(const char* map_name, const char* entity_text, const char* spawn_point);
    void (*write_game)(const char* file_name, int autosave);
    void (*read_game)(const char* file_name);
    void (*write_level)(const char* file_name);
    void (*read_level)(const char* file_name);
    int (*client_connect)(Edict* ent, char* userinfo);      // accept flag; may rewrite userinfo (512 bytes)
    void (*client_begin)(Edict* ent);
    void (*client_userinfo_changed)(Edict* ent, char* userinfo);   // may rewrite userinfo (512 bytes)
    void (*client_disconnect)(Edict* ent);
    void (*client_command)(Edict* ent);                     // the command's words are current
    void (*client_think)(Edict* ent, UserCommand* cmd);
    void (*run_frame)();
    void (*server_command)();                               // the command's words are current
    int32_t* (*object_bounds_count)();                      // address of the game's counter
    ObjectBoundsSet** (*object_bounds_table)();             // address of its MAX_OBJECT_BOUNDS entries
    int (*light_source_count)();                            // never called by the engine
    Edict* edicts;                                          // first entity
    int32_t edict_size;                                     // stride of the entity array
    int32_t num_edicts;                                     // entities in use or ever used this level
    int32_t max_edicts;                                     // capacity; the engine never reads it
};

// The library's one export: extern "C" GameExports* GetGameAPI(EngineServices*).
using GetGameApiFn = GameExports* (*)(EngineServices* services);
