// The game library's records: the entity (Edict), the player (GameClient with
// its persistent and respawn parts), the game-wide and level-wide records and
// the spawn-only keys of the entity being parsed.
//
// Fields keep the order in which saved games and the field tables know them;
// the memory layout is the natural 64-bit one. Edict and GameClient begin
// with the engine-visible heads of game_api.h: the head fields are repeated
// here (so game code writes ent->s.origin, ent->in_use) and checked against
// the heads' offsets below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/base/ai_flags.h"
#include "shared/entity_state.h"
#include "shared/player_move.h"
#include "shared/game_api.h"
#include "game/base/cast_move.h"
#include "game/base/sighting_record.h"
#include "game/base/callback_types.h"
#include "game/base/limits.h"

struct ItemDef;      // the item table (items)
struct VoiceLine;    // a character's voice line
struct NavNodeSet;   // the level's route-node set
struct NavTrack;     // a node-dropping player's route state

// A player's story progress: 32 bits whose meaning each episode gives.
using EpisodeFlags = uint32_t;

// ---------------------------------------------------------------------------
// Kinds and bits.

enum MOVE_TYPE : int32_t {
    MOVETYPE_NONE = 0,
    MOVETYPE_NOCLIP = 1,
    MOVETYPE_PUSH = 2,
    MOVETYPE_STOP = 3,
    MOVETYPE_WALK = 4,          // players only
    MOVETYPE_STEP = 5,
    MOVETYPE_FLY = 6,
    MOVETYPE_TOSS = 7,
    MOVETYPE_FLYMISSILE = 8,
    MOVETYPE_BOUNCE = 9,
    MOVETYPE_BOUNCE_FACING = 10,
    MOVETYPE_ROLL_SLIDE = 11,
};

// Bits of Edict::flags that the framework reads or sets.
enum ENTITY_FLAG : uint32_t {
    FL_FLY = 0x1,
    FL_SWIM = 0x2,
    FL_GODMODE = 0x10,
    FL_NOTARGET = 0x20,
    FL_TEAMSLAVE = 0x400,
    FL_DIED = 0x800,
    FL_POWER_ARMOR = 0x1000,
    FL_TRANSIENT_CHARACTER = 0x40000,
    FL_CHASE_TOGGLE = 0x100000,
    FL_PART_BOX = 0x200000,
    FL_JETPACK = 0x400000,
    FL_RESPAWN = 0x80000000u,
};

// Spawn-filter bits of spawnflags.
enum SPAWNFLAG_FILTER : int32_t {
    SPAWNFLAG_NOT_EASY = 0x100,         // not on skill 0
    SPAWNFLAG_NOT_MEDIUM = 0x200,       // not on skill 1
    SPAWNFLAG_NOT_HARD = 0x400,         // not on skill 2 and above
    SPAWNFLAG_NOT_DEATHMATCH = 0x800,
    SPAWNFLAG_NOT_COOP = 0x1000,
};
constexpr int32_t SPAWNFLAG_FILTER_BITS = 0x1f00;

// The lit flag of the entity state's second flag word, and the other light
// flag bits spawning touches.

// Bit of activate_flags given to everything fired by a door or by an entity
// that carries it.
constexpr int32_t ACTIVATE_AND_OPEN = 2;

// Edict::dead_state: alive, or dead (the body stays in the level).
constexpr int DEAD_NO = 0;
constexpr int DEAD_DEAD = 2;

// ---------------------------------------------------------------------------
// The mover record embedded in every entity (only movers fill it).
enum MOVER_STATE : int32_t {
    MOVER_AT_TOP = 0,
    MOVER_AT_BOTTOM = 1,
    MOVER_GOING_UP = 2,
    MOVER_GOING_DOWN = 3,
};

struct MoverState {
    Vector3 start_origin;
    Vector3 start_angles;
    Vector3 end_origin;
    Vector3 end_angles;
    int32_t sound_start;
    int32_t sound_loop;
    int32_t sound_end;
    int32_t close_sound_start;
    int32_t close_sound_loop;
    int32_t close_sound_end;
    float accel;
    float speed;
    float decel;
    float distance;
    float wait;
    int32_t state;              // MOVER_STATE
    Vector3 dir;
    float current_speed;
    float move_speed;
    float next_speed;
    float remaining_distance;
    float decel_distance;
    SelfFn endfunc;
};

// ---------------------------------------------------------------------------
// The entity.
constexpr int CHARACTER_MOVE_COUNT = 19;

struct Edict {
    // --- EdictHeader (engine-visible) ---
    EntityState s;
    GameClient* client;
    int32_t in_use;
    int32_t link_count;
    AreaLink area_link;
    int32_t cluster_count;
    int32_t clusters[MAX_ENT_CLUSTERS];
    int32_t head_node;
    int32_t area;
    int32_t area2;
    int32_t server_flags;
    Vector3 mins;
    Vector3 maxs;
    Vector3 abs_min;
    Vector3 abs_max;
    Vector3 size;
    int32_t solid;
    int32_t clip_mask;
    Edict* owner;

    // --- the game's part ---
    float voice_pitch;
    int32_t movetype;
    uint32_t flags;
    const char* model;
    float free_time;
    const char* message;
    const char* classname;
    int32_t spawnflags;
    float timestamp;
    int32_t reserved_1060;
    const char* target;
    const char* targetname;
    const char* killtarget;
    const char* team;
    const char* pathtarget;
    const char* deathtarget;
    const char* combattarget;
    Edict* target_ent;
    float speed;
    float accel;
    float decel;
    Vector3 move_dir;
    Vector3 position1;
    Vector3 position2;
    Vector3 velocity;
    Vector3 angular_velocity;
    int32_t mass;
    float air_until;
    float gravity_scale;
    Edict* goalentity;
    Edict* movetarget;
    float turn_speed;
    float ideal_yaw;
    float next_think;
    SelfFn prethink;
    SelfFn think;
    PairFn blocked;
    TouchFn touch;
    UseFn use;
    PainFn pain;
    DieFn die;
    float touch_debounce_until;
    float pain_debounce_until;
    float damage_debounce_until;
    float push_sound_until;
    float shake_until;
    int32_t health;
    int32_t health_max;
    int32_t gib_threshold;
    int32_t dead_state;
    int32_t hostile_shown;
    float sound_debounce_until;
    const char* map;
    int32_t view_height;
    int32_t damage_mode;
    int32_t dmg;
    int32_t splash_damage;
    float radius;
    int32_t sounds;
    int32_t count;
    Edict* chain;
    Edict* enemy;
    Edict* oldenemy;
    Edict* activator;
    Edict* groundentity;
    int32_t groundentity_linkcount;
    Edict* teamchain;
    Edict* teammaster;
    Edict* mynoise;
    Edict* mynoise2;
    int32_t noise_sound;
    int32_t reserved_1348;
    float volume;
    float attenuation;
    float wait;
    float delay;
    float random;
    int32_t reserved_1372;
    int32_t water_type;
    int32_t water_level;
    Vector3 move_origin;
    Vector3 move_angles;
    int32_t light;
    int32_t style;
    ItemDef* item;
    MoverState mover;

    // character animation state
    const CastMove* currentmove;
    int32_t aiflags;
    int32_t move_nextframe;
    float scale;
    SelfFn idle;
    SelfFn search;
    DodgeFn dodge;
    DecideFn attack;
    DecideFn long_attack;
    PairFn sight;
    DecideFn checkattack;
    const CastMove* oldcurrentmove;
    SelfFn duck;
    SelfFn talk;
    PairIntFn avoid;
    PairFn catch_fire;
    float talk_search_time;
    Edict* talk_ent;
    float attack_range;
    float sight_range;
    float stand_height;
    float avoid_time;
    int32_t reserved_1640;
    Edict* avoid_ent;
    float stand_think_time;
    int32_t attack_count;
    float attack_start_time;
    SightingRecord* friend_memory;
    SightingRecord* enemy_memory;
    SightingRecord* neutral_memory;
    const CastMove* move_stand;
    const CastMove* move_crstand;
    const CastMove* move_run;
    const CastMove* move_runwalk;
    const CastMove* move_crwalk;
    const CastMove* move_jump;
    const CastMove* move_crouch_down;
    const CastMove* move_stand_up;
    const CastMove* move_avoid_walk;
    const CastMove* move_avoid_run;
    const CastMove* move_avoid_reverse_walk;
    const CastMove* move_avoid_reverse_run;
    const CastMove* move_avoid_crwalk;
    const CastMove* move_lside_step;
    const CastMove* move_rside_step;
    const CastMove* move_start_climb;
    const CastMove* move_end_climb;
    const CastMove* move_evade;
    const CastMove* move_stand_evade;
    PairFn backoff;
    float leader_wait_until;
    Vector3 mover_rest_origin;
    Vector3 mover_last_origin;
    float search_time;
    int32_t last_ground_link;
    int32_t reserved_1788;
    int32_t nav_flags;
    int16_t nav_node;
    int16_t nav_goal_node;
    float nav_node_time;
    int32_t reserved_1804;
    int16_t nav_jump_node;
    int16_t reserved_1810;
    int32_t reserved_1812;
    NavTrack* nav_route;
    NavNodeSet* nav_node_set;
    Vector3 _color;
    Vector3 path_angles;
    Vector3 path_origin;
    Vector3 camera_from;
    Vector3 camera_to;
    Vector3 cameraangle;
    Vector3 cameraorigin;
    Vector3 cameravel;
    Vector3 cameravelrel;
    float duration;
    float fire_hold;
    int32_t alphalevel;
    int32_t hostility_flags;
    int32_t shots_fired;
    int32_t train_turning;
    int32_t mover_offset;
    int32_t subdoor_handle2;
    int32_t subdoor_state;
    int32_t firetype;
    int32_t prop_break_state;
    int32_t prop_landed;
    int32_t ground_footstep;
    int32_t fxdensity;
    int32_t currentcash;
    int32_t pushable;
    int32_t deadticks;
    int32_t healspeed;
    int32_t heal_counter;
    int32_t no_damage_effect;
    int32_t thudsurf;
    int32_t thudsnd;
    int32_t misstime;
    int32_t missteam;
    int32_t debugprint;
    int32_t cash_state;
    float cash_time;
    const char* target2;
    Edict* target2_ent;
    Edict* missent;
    Edict* handle;
    Edict* handle2;
    Edict* save_self;
    Edict* save_other;
    const char* type;
    const char* localteam;
    float reactdelay;
    int32_t head;
    int32_t key;
    int32_t lightit;
    int32_t option;
    int32_t noshadow;
    int32_t spawner_state;
    int32_t solid_before_hide;
    int32_t prop_flags;
    int32_t prop_touched;
    int8_t onfire_frames;
    int8_t reserved_2117[3];

    // character fields
    Edict* onfireent;
    Edict* leader;
    const char* leader_target;
    Edict* last_goal;
    int32_t order;
    float order_timestamp;
    Edict* moveout_ent;
    int32_t cast_group;
    int32_t character_index;
    float last_talk_time;
    int32_t profanity_level;
    const VoiceLine* last_voice_line;
    int32_t skin;
    int32_t moral;
    const char* guard_target;
    int32_t guard_radius;
    Edict* guard_ent;
    const char* sight_target;
    Edict* goal_ent;
    Edict* combat_goalent;
    Edict* cover_ent;
    const char* next_combattarget;
    float cover_time;
    float cover_reached_time;
    float attack_hold_time;
    EpisodeFlags episode_flags;     // a player's copy of pers.episode_flags
    const char* name;
    int32_t name_index;
    const char* scriptname;
    Edict* last_territory_touched;
    float territory_time;
    int32_t territory_group;
    Edict* response_ent;
    float last_response_time;
    int32_t last_response;
    Edict* start_ent;

    // character movement book-keeping
    Vector3 last_ground_origin;
    float last_step_time;
    float stand_end_time;
    int32_t run_count;
    int32_t run_flags;
    float jump_top;
    float stuck_time;
    float air_kick_time;

    Edict* holdpos_ent;
    int32_t activate_flags;
    float biketime;
    int32_t bikestate;
    int32_t vehicle_index;
    int32_t acc;
    int32_t cal;
    const char* art_skins;
    float gun_noise_delay;
    float noise_time;
    Vector3 noise_origin;
    int32_t noise_kind;
    Vector3 noise_angles;
    int32_t gender;
    float enemy_seen_time;
    Vector3 enemy_seen_origin;
    uint32_t coop_takers;       // a staying co-op item's takers, one bit per client slot
    float sink_start_z;
    int32_t health_threshold;
    const char* health_target;
    int32_t health_threshold2;
    const char* health_target2;
    int32_t health_threshold3;
    const char* health_target3;
    float hold_until;

    // character upkeep that has no older name (appended: the saved record grows)
    float goal_wait_time;       // the stand routine takes up goal_ent only after this
    float evade_time;           // when the last evade move started
    float air_time;             // last think spent in the air
    float ground_time;          // last think spent on the ground
    float missing_ticks;        // thinks the watched entity has stayed unseen
    float cover_hold_time;      // cover is kept until this time
    float stand_up_time;        // next stand-up attempt of a crouched character
    int32_t tips_over;          // a prop that follows slopes and slides off edges
    int32_t missing_found;      // the watched entity was found missing
    int32_t tipping;            // set while a prop slides off an edge
    int32_t being_pushed;       // set while a player pushes the prop

    // the AI routines' upkeep (appended)
    float idle_time;            // next idle gesture; 0 = not yet scheduled
    float step_grace_time;      // failed route steps are tolerated until this
    float button_press_time;    // when the character last pressed a route button
    int32_t no_route_count;     // thinks in a row without a route to its target

    // the riding movers' upkeep (appended)
    float mark_time;                // a button's last press
    float segment_duration;         // a turning train's seconds for its current leg
    Vector3 turn_saved_velocity;    // a stopped turning train's turn, given back when it goes on
    // the fighters' side-step memory (appended)
    int32_t last_sidestep_side; // -1 or 1: the side of the last strafe
    float last_sidestep_time;   // when it started
    // props and critters (appended)
    int32_t hitsurface;         // a prop's material: the surface flag its hits sound like (0 = pavement)
    int32_t noknockback;        // damage gives it no knockback
    int32_t tossland;           // toss physics: a landing sound, then a step mover at rest
    int32_t activatepush;       // 1 while the activate key pulls it
    Vector3 scrapeorigin;       // where a pushed prop stood after its last push
    int32_t castclip;           // moved with the character clip mask
    int32_t turnside;           // a critter's turn when blocked: 1 = +, 0 = -
    float bitetime;             // a critter's earliest next bite
};

static_assert(std::is_standard_layout_v<Edict>);
static_assert(std::is_trivially_copyable_v<Edict>);

// The head fields sit where the engine expects them.
#define BV_CHECK_HEAD(field) static_assert(offsetof(Edict, field) == offsetof(EdictHeader, field))
BV_CHECK_HEAD(s);
BV_CHECK_HEAD(client);
BV_CHECK_HEAD(in_use);
BV_CHECK_HEAD(link_count);
BV_CHECK_HEAD(area_link);
BV_CHECK_HEAD(cluster_count);
BV_CHECK_HEAD(clusters);
BV_CHECK_HEAD(head_node);
BV_CHECK_HEAD(area);
BV_CHECK_HEAD(area2);
BV_CHECK_HEAD(server_flags);
BV_CHECK_HEAD(mins);
BV_CHECK_HEAD(maxs);
BV_CHECK_HEAD(abs_min);
BV_CHECK_HEAD(abs_max);
BV_CHECK_HEAD(size);
BV_CHECK_HEAD(solid);
BV_CHECK_HEAD(clip_mask);
BV_CHECK_HEAD(owner);
#undef BV_CHECK_HEAD
static_assert(offsetof(Edict, voice_pitch) == EDICT_VOICE_PITCH_OFFSET);   // the engine reads it

// ---------------------------------------------------------------------------
// The player.

// Kept across levels and respawns.
struct ClientPersistent {
    char userinfo[MAX_INFO_STRING];
    char netname[16];
    int32_t hand;
    int32_t version;            // 100 when not given
    int32_t connected;
    int32_t health;
    int32_t health_max;
    int32_t saved_flags;
    int32_t selected_item;
    int32_t inventory[MAX_INVENTORY];
    int32_t ammo_max[8];
    ItemDef* weapon;
    ItemDef* lastweapon;
    ItemDef* holsteredweapon;
    int32_t cash;
    int32_t key_flags;
    int32_t saved_score;
    int32_t reserved_1636[2];
    int32_t clip[8];            // rounds in each clip, by clip slot
    int32_t reserved_1676[2];
    int32_t pistol_mods;        // pistol-modification bits
    EpisodeFlags episode_flags;
    int32_t silencer_shots;     // shots left on the silencer
    int32_t hired;
    int32_t team;               // 0 none, 1 or 2
    int32_t bagcash;
    int32_t cooling_shots;      // shots left on the machine gun's cooling
    float safebag_time;
    int32_t at_safebag;
};

// Kept across respawns within a level.
struct ClientRespawn {
    ClientPersistent coop_respawn;
    int32_t enterframe;
    int32_t score;
    Vector3 cmd_angles;
    int32_t reserved_1740[2];
    int32_t deposited;          // the scoreboard's counter: cash banked at the team's
                                // safe in team play, deaths in realistic deathmatch
    int32_t reserved_1752;
    int32_t reserved_1756;
};

struct GameClient {
    // --- GameClientHeader (engine-visible) ---
    PlayerState ps;
    int32_t ping;

    // --- the game's part ---
    ClientPersistent pers;
    ClientRespawn resp;
    PlayerMoveState old_move_state;

    // Per-frame player state; the unnamed words are laid out by the player
    // code that uses them.
    int32_t show_scores;
    int32_t show_help;          // the journal screen is shown
    int32_t show_inventory;     // the inventory screen is shown
    int32_t last_talk_key;      // the talk display of the last talk key, kept until the next one
    int32_t ammo_index;
    int32_t buttons;
    int32_t oldbuttons;
    int32_t latched_buttons;
    int32_t weapon_thunk;
    ItemDef* newweapon;
    Vector3 kick_angles;        // view kick of the last shot
    Vector3 kick_origin;
    int32_t clip_slot;          // clip of the weapon in hand
    int32_t reload_requested;
    float killer_yaw;
    int32_t weapon_state;
    int32_t weapon_fired;       // the last shot was heard
    int32_t gun_shots;          // guns fired since the player was put in the level (melee swings are not counted)
    int32_t reserved_4368[15];
    Vector3 aim_angles;
    // Damage taken this frame, for the view's feedback.
    int32_t damage_armour;
    int32_t damage_blood;
    int32_t damage_fire;
    int32_t damage_knockback;
    Vector3 damage_from;
    int32_t reserved_4468[4];
    int32_t anim_end;
    int32_t anim_priority;
    int32_t reserved_4492[6];
    float damage_timers[4];
    int32_t reserved_4532[2];
    float powerup_timer;
    int32_t reserved_4544[2];
    int32_t cleared_on_death;   // set back to 0 when the player dies
    // The HUD's pickup and talk displays, and the view's feedback.
    float pickup_msg_time;      // the pickup display ends
    float pickup_flash;         // bonus flash alpha (0.25 on a pickup)
    int32_t cash_flash;
    float talk_hint_time;       // the talk hint display ends
    float talk2_time;           // the second talk display ends
    int32_t damage_power_armour;
    float damage_alpha;
    Vector3 damage_blend;
    float kick_roll;            // damage kick
    float kick_pitch;
    float kick_end;
    float thrust_kick_pitch;    // vehicle test modes
    float fall_time;
    float fall_value;
    float bob_time;
    Vector3 old_view_angles;
    Vector3 old_velocity;
    float next_drown_time;
    int32_t breather_sound;
    float ripple_time;          // ripples on the water surface, at most every 0.75 s
    int32_t anim_crouched;      // animation inputs of the running animation
    int32_t anim_fwd;
    int32_t anim_side;
    int32_t anim_reverse;
    int32_t anim_weapon_kind;
    int32_t anim_attack;
    float ladder_height;
    float ladder_step_time;
    int32_t old_water_level;
    int32_t help_seen;          // the game's help counter when the journal mark was last raised
    int32_t reserved_4700[19];
    float respawn_time;
    int32_t flashlight;
    float route_load;           // the route builder's load (0..1), shown with nav_debug
    float jetpack_power;
    int32_t jetpack_warned;
    int32_t reserved_4796[3];
    Edict* chase_target;
    int32_t reserved_4812;
};
static_assert(std::is_standard_layout_v<GameClient>);
static_assert(offsetof(GameClient, ps) == offsetof(GameClientHeader, ps));
static_assert(offsetof(GameClient, ping) == offsetof(GameClientHeader, ping));

// ---------------------------------------------------------------------------
// Game-wide record: from InitGame to shut-down, saved in the game file.
constexpr int GAME_ITEM_COUNT = 53;

struct GameLocals {
    char helpmessage1[512];
    char helpmessage2[512];
    int32_t helpchanged;
    GameClient* clients;
    char spawnpoint[512];       // target name of the start spot of the next level
    int32_t maxclients;
    int32_t maxentities;
    int32_t serverflags;        // cross-level trigger bits
    int32_t num_items;
    int32_t autosaved;
};

// Level-wide record: cleared at every level start, saved in the level file.

// The no-weapons rule of a level (`weapons_holstered`): on, or on and it put
// away the first player's weapon (which he gets back as he leaves).
constexpr int32_t WEAPONS_HOLSTERED_RULE = 1;
constexpr int32_t WEAPONS_HOLSTERED_TAKEN = 2;

struct LevelLocals {
    int32_t framenum;
    float time;                 // seconds, framenum x 0.1
    char level_name[64];
    char mapname[64];
    char nextmap[64];
    float intermission_time;    // 0 = none
    const char* changemap;
    int32_t exit_intermission;
    Vector3 intermission_origin;
    Vector3 intermission_angle;
    Edict* sight_client;
    Edict* sight_entity;
    int32_t reserved_244;
    Edict* sound_entity;
    int32_t reserved_252;
    Edict* sound2_entity;
    int32_t reserved_260;
    int32_t reserved_264;
    int32_t total_secrets;
    int32_t found_secrets;
    int32_t total_goals;
    int32_t found_goals;
    int32_t total_characters;
    int32_t reserved_288;
    Edict* current_entity;      // the entity being run this frame
    int32_t body_queue;         // next corpse slot
    int32_t reserved_300;
    NavNodeSet* node_set;
    int32_t num_characters;
    Edict* characters[MAX_CHARACTERS];                 // slot 0: the first player
    SightingRecord* sighting_matrix[SIGHTING_POOL_SIZE];
    int32_t episode;
    int32_t reserved_16956;
    Vector3 light_origins[MAX_LIGHT_SOURCES];
    Vector3 light_colours[MAX_LIGHT_SOURCES];
    float light_intensities[MAX_LIGHT_SOURCES];
    uint8_t light_styles[MAX_LIGHT_SOURCES];
    int32_t light_source_count;
    float camera_active;        // cut-scene view held until this time; 0 = none
    Vector3 camera_origin;
    Vector3 camera_angles;
    Vector3 camera_vectors[2];
    float freeze_time;
    Vector3 reserved_31868;
    int32_t reserved_31880;
    int32_t weapons_holstered;  // the no-weapons rule: 0 off, else one of WEAPONS_HOLSTERED_*
    float notice_time;          // cleared with the notice state and at a single-player spawn
    int32_t notice_active;
    int32_t notice_countdown;
    float fade[2];              // cut-scene fade: end time (the HUD hides until then), length
    int32_t fade_out;           // the fade goes to black (and stays black after its end)
    int32_t unit_flags;         // cleared at a cut-scene's end and on entering a new unit
};

// Spawn-only keys of the entity being parsed; cleared before every block.
struct SpawnTemp {
    const char* sky;
    const char* nextmap;
    int32_t lip;
    int32_t distance;
    int32_t height;
    const char* noise;
    float pausetime;
    const char* item;
    const char* gravity;
    float minyaw;
    float maxyaw;
    float minpitch;
    float maxpitch;
    float fogdensity;
    Vector3 fogval;
    float fogdensity2;
    Vector3 fogval2;
};
