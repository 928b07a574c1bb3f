// The configstring table: one block of rows of 64 bytes that the server keeps
// for the level and mirrors to every client. A text is stored from the start of
// its row; a longer one runs on into the following rows (the status-bar
// program uses that). Row 0 of each named range is never given out, so the
// registries can answer 0 for "none".
#pragma once

constexpr int CONFIGSTRING_SIZE = 64;      // bytes per row
constexpr int MAX_CONFIGSTRINGS = 3104;    // rows

enum CONFIGSTRING_INDEX : int {
    CONFIG_LEVEL_NAME = 0,      // the map name at level start; the game may put the title there
    CONFIG_CD_TRACK = 1,
    CONFIG_SKY_MOTION = 2,
    CONFIG_SKY_AXIS = 3,        // "%f %f %f"
    CONFIG_SKY_MOTION2 = 4,
    CONFIG_SKY_AXIS2 = 5,
    CONFIG_SKY = 6,             // sky name
    CONFIG_STATUS_BAR = 7,      // status-bar layout program, rows 7 .. 28
    CONFIG_VERSION = 29,        // engine version x 100
    CONFIG_MAX_CLIENTS = 30,    // the server's maximum client count
    CONFIG_MAP_CHECKSUM = 31,   // "%i"
    CONFIG_MODELS = 32,         // model names by model index; 33 is the map itself
    CONFIG_SOUNDS = 288,        // sound names by sound index
    CONFIG_IMAGES = 672,        // image names by image index
    CONFIG_STRINGPOOLS = 928,   // per model index: skin names of equal length, one after another
    CONFIG_LIGHTSTYLES = 1184,
    CONFIG_ITEMS = 1440,
    CONFIG_PLAYERSKINS = 1696,
    CONFIG_FLARES = 1952,
    CONFIG_LIGHTSOURCES = 2080,
    CONFIG_GENERAL = 2592,
};

constexpr int MAX_MODELS = 256;
constexpr int MAX_SOUNDS = 384;
constexpr int MAX_IMAGES = 256;
constexpr int MAX_STRINGPOOLS = 256;
constexpr int MAX_LIGHTSTYLES = 256;
constexpr int MAX_ITEMS = 256;
constexpr int MAX_PLAYERSKINS = 256;
constexpr int MAX_FLARES = 128;
constexpr int MAX_LIGHTSOURCES = 512;
constexpr int MAX_GENERAL = 512;

constexpr int CONFIG_STATUS_BAR_ROWS = CONFIG_VERSION - CONFIG_STATUS_BAR;   // 22

static_assert(CONFIG_SOUNDS == CONFIG_MODELS + MAX_MODELS);
static_assert(CONFIG_IMAGES == CONFIG_SOUNDS + MAX_SOUNDS);
static_assert(CONFIG_STRINGPOOLS == CONFIG_IMAGES + MAX_IMAGES);
static_assert(CONFIG_LIGHTSTYLES == CONFIG_STRINGPOOLS + MAX_STRINGPOOLS);
static_assert(CONFIG_ITEMS == CONFIG_LIGHTSTYLES + MAX_LIGHTSTYLES);
static_assert(CONFIG_PLAYERSKINS == CONFIG_ITEMS + MAX_ITEMS);
static_assert(CONFIG_FLARES == CONFIG_PLAYERSKINS + MAX_PLAYERSKINS);
static_assert(CONFIG_LIGHTSOURCES == CONFIG_FLARES + MAX_FLARES);
static_assert(CONFIG_GENERAL == CONFIG_LIGHTSOURCES + MAX_LIGHTSOURCES);
static_assert(MAX_CONFIGSTRINGS == CONFIG_GENERAL + MAX_GENERAL);
