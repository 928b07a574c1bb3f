// The meeting point of the engine and a renderer library (ref_<name>.so).
//
// The engine loads the library by file name, calls its one export GetRefAPI
// with the table of engine services (RefImports, passed by value) and copies
// the operation table it returns (RefExports). Both tables keep their slot
// order; the scene records the engine hands to RenderScene are laid down here
// too. This header is compiled into the engine and into every renderer, so it
// depends only on plain record headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/entity_state.h"
#include "shared/render_flags.h"
#include "shared/shared.h"

constexpr int REF_API_VERSION = 3;
constexpr const char* REF_API_ENTRY = "GetRefAPI";

struct ConsoleVariable;   // the engine's variable record (cvar.h)

// Handles the renderer gives out. The engine only stores and compares them;
// nullptr is "none".
struct RefModel;
struct RefImage;

// ---------------------------------------------------------------------------
// Window messages. The engine's window procedure receives them from the message
// pump (input, activation, moves) and from the renderer (creation and
// destruction of the window it opens).
enum WINDOW_MESSAGE : uint32_t {
    WIN_MSG_CREATE = 1,          // window handle = the new window
    WIN_MSG_DESTROY = 2,
    WIN_MSG_MOVE = 3,            // lparam: client x (low 16 bits), y (high 16), signed
    WIN_MSG_ACTIVATE = 4,        // wparam: active (low 16 bits), minimised (high 16)
    WIN_MSG_PAINT = 5,
    WIN_MSG_SYSCOMMAND = 6,      // wparam: WIN_SYSCMD_*
    WIN_MSG_HOTKEY = 7,
    WIN_MSG_KEYDOWN = 8,         // lparam: scan code (bits 16-23), extended (bit 24)
    WIN_MSG_KEYUP = 9,
    WIN_MSG_SYSKEYDOWN = 10,     // a key going down while Alt is held
    WIN_MSG_SYSKEYUP = 11,
    WIN_MSG_MOUSEMOVE = 12,      // wparam: button bits (1 left, 2 right, 4 middle)
    WIN_MSG_LBUTTONDOWN = 13,
    WIN_MSG_LBUTTONUP = 14,
    WIN_MSG_RBUTTONDOWN = 15,
    WIN_MSG_RBUTTONUP = 16,
    WIN_MSG_MBUTTONDOWN = 17,
    WIN_MSG_MBUTTONUP = 18,
    WIN_MSG_MOUSEWHEEL = 19,     // wparam: signed wheel delta in the high 16 bits
    WIN_MSG_WHEEL_ROLL = 20,     // the registered wheel message: wparam signed delta
    WIN_MSG_CD_NOTIFY = 21,      // CD audio completion
    WIN_MSG_SIZE = 22,           // lparam: client width (low 16 bits), height (high 16)
    WIN_MSG_CLOSE = 23,
    WIN_MSG_MOUSEHWHEEL = 24,    // wparam: signed tilt in the high 16 bits, negative to the left
    WIN_MSG_CHAR = 25,           // wparam: a typed character (1..255)
    WIN_MSG_XBUTTON = 26,        // wparam: button bits after the change (8 fourth, 16 fifth)
    WIN_MSG_SIZING = 27,         // the user drags the window's frame
};

enum WINDOW_SYSCOMMAND : uint32_t {
    WIN_SYSCMD_SCREENSAVE = 1,
    WIN_SYSCMD_OTHER = 2,
};

constexpr int WIN_KEY_EXTENDED = 1 << 24;   // lparam bit of extended keys
constexpr int WIN_KEY_SCAN_SHIFT = 16;      // lparam position of the scan code

// The engine's window procedure, handed to RefExports.Init. The renderer calls
// it with WIN_MSG_CREATE once its window exists and WIN_MSG_DESTROY before the
// window goes away.
using WindowProc = intptr_t (*)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// ---------------------------------------------------------------------------
// Scene records (filled by the client's view code, read by RenderScene).

// One render entity. Fields in this order.
struct RefEntity {
    RefModel* model;            // nullptr = none
    Vector3 angles;             // pitch, yaw, roll in degrees
    Vector3 origin;
    int32_t frame;
    Vector3 old_origin;         // previous frame's position (interpolation)
    int32_t old_frame;
    float back_lerp;            // 1 - interpolation fraction
    int32_t skin_number;        // skin index, or a palette colour for beams
    int32_t reserved;           // always 0
    float alpha;                // translucency, 0 = opaque
    RefImage* skin;             // nullptr = the model's own
    int32_t flags;              // render flags
    int32_t light_flags;        // the entity state's light flags word
    uint8_t part_flag;          // the model part's flag byte
    uint8_t part_skins[MAX_PART_SKINS];
    uint8_t part_skins_valid;   // 1 when part_skins holds a part's skins
    EntityLightBlock light_refs;
    float scale;                // model scale minus 1
    int32_t reserved2;          // always 0
};

struct SceneParticle {
    Vector3 origin;
    int32_t colour;             // palette index
    float alpha;
    int32_t kind;               // the particle's kind number
    int32_t stamp;              // birth time in ms minus 1,000,000
};

// Dynamic lights and flare lights.
struct SceneLight {
    Vector3 origin;
    float red, green, blue;     // 0..1
    float intensity;            // radius in world units
    int32_t flags;
    int32_t spare[3];           // kept zero
};

struct SceneMark {
    int32_t spare;
    Vector3 origin;
    float radius;
    float strength;             // negative darkens
    float red, green, blue;
};

struct SceneLightStyle {
    float red, green, blue;
    float white;                // red + green + blue
};

constexpr int MAX_LIGHT_STYLES = 256;

// The view definition. Fields in this order.
struct RefDefinition {
    int32_t x, y, width, height;        // screen rectangle of the 3-D view
    float fov_x, fov_y;                 // degrees
    Vector3 view_origin;
    Vector3 view_angles;
    float blend[4];                     // red, green, blue, alpha
    float time;                         // seconds
    int32_t render_flags;
    const uint8_t* area_bits;           // the current frame's area bits, or nullptr
    const SceneLightStyle* light_styles;   // MAX_LIGHT_STYLES entries, or nullptr
    int32_t entity_count;
    const RefEntity* entities;
    int32_t light_count;
    const SceneLight* lights;
    int32_t particle_count;
    const SceneParticle* particles;
    int32_t weather_count;
    const SceneParticle* weather;
    int32_t flare_count;
    const SceneLight* flares;
    int32_t mark_count;
    const SceneMark* marks;
};

// ---------------------------------------------------------------------------
// Engine services handed to the renderer (17 slots, in this order).
enum REF_PRINT_LEVEL : int {
    REF_PRINT_ALL = 0,         // console
    REF_PRINT_DEVELOPER = 1,   // developer message
    REF_PRINT_ALERT = 2,       // message box "PRINT_ALERT" and the debug output
};

struct RefImports {
    // Raises an engine error at the level (ERROR_LEVEL numbers); never returns.
    void (*Error)(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void (*AddCommand)(const char* name, void (*handler)());
    void (*RemoveCommand)(const char* name);
    int (*ArgCount)();
    const char* (*ArgValue)(unsigned index);
    void (*ExecuteText)(int when, const char* text);   // when: 0 now, 1 insert, 2 append
    void (*Print)(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Whole file into an engine block of exactly its length; returns the
    // length, or -1 (and nullptr) when missing. buffer nullptr: length only.
    int (*LoadFile)(const char* name, void** buffer);
    void (*FreeFile)(void* buffer);
    const char* (*GameDir)();
    ConsoleVariable* (*GetVariable)(const char* name, const char* default_text, int flags);
    ConsoleVariable* (*SetVariable)(const char* name, const char* text);
    void (*SetVariableValue)(const char* name, float value);
    // 1 and the size of video mode 0..9, else 0.
    int (*GetModeSize)(int* width, int* height, int mode);
    void (*InitVideoMenu)();
    void (*WindowResized)(int width, int height);
    int (*GetServerState)();
};

// ---------------------------------------------------------------------------
// Renderer operations (the version word and 32 slots, in this order).
struct RefExports {
    int api_version;                                                     // 0: REF_API_VERSION
    int (*Init)(void* instance, WindowProc window_proc);                 // 1: -1 on failure
    void (*Shutdown)();                                                  // 2
    void (*BeginLevelLoad)(const char* map_name);                        // 3
    RefModel* (*LoadModel)(const char* name);                            // 4
    RefImage* (*LoadSkin)(const char* name);                             // 5
    RefImage* (*LoadPic)(const char* name);                              // 6
    void (*SetSkyName)(const char* name);                                // 7
    void (*SetSkyMotion)(float rotate1, const Vector3& axis1, float rotate2,
                         const Vector3& axis2);                          // 8
    void (*LoadModelSkin)(RefModel* model, const char* code);            // 9
    void (*EndLevelLoad)();                                              // 10
    void (*RenderScene)(const RefDefinition* view);                      // 11
    void (*SpareSlot)();                                                 // 12: never called
    void (*GetPicSize)(int* width, int* height, const char* name);       // 13: 0 x 0 when missing
    void (*DrawPic)(int x, int y, const char* name);                     // 14
    void (*DrawPicScaled)(int x, int y, const char* name, float scale);  // 15
    void (*DrawPicStretched)(int x, int y, int w, int h, const char* name);   // 16
    void (*DrawPicStretchedAlpha)(int x, int y, int w, int h, const char* name,
                                  float alpha);                          // 17
    void (*DrawChar)(int x, int y, int c);                               // 18: console font
    void (*DrawCharMenu)(int x, int y, int c);                           // 19: menu font
    void (*DrawCharLarge)(int x, int y, int c);                          // 20: 8 x 12 HUD text
    // colour: red, green, blue 0..1 (nullptr = white); scales multiply 8 x 8.
    void (*DrawCharScaled)(int x, int y, int c, const float* colour, float x_scale,
                           float y_scale);                               // 21
    void (*DrawTiles)(int x, int y, int w, int h, const char* name);     // 22
    void (*FillRect)(int x, int y, int w, int h, int palette_colour);    // 23
    void (*FillRectColor)(int x, int y, int w, int h, float red, float green, float blue,
                          float alpha);                                  // 24
    void (*DimScreen)();                                                 // 25
    // An 8-bit picture of columns x rows through the raw palette, stretched
    // over (x, y, w, h).
    void (*DrawRawFrame)(int x, int y, int w, int h, int columns, int rows,
                         const uint8_t* data);                           // 26
    void (*SetRawPalette)(const uint8_t* palette);                       // 27: 768 bytes, nullptr = default
    void (*BeginDisplayFrame)(float camera_separation);                  // 28
    void (*EndDisplayFrame)();                                           // 29
    void (*ActivateApp)(int active);                                     // 30
    // kind, flags, position, direction (or angles, or colour), a reserved
    // word (0), life in seconds, start and end alpha, growth, then start
    // width, end width, start height, end height.
    void (*SpawnParticleEffect)(int kind, int flags, const Vector3& origin,
                                const Vector3& direction, int reserved, float life,
                                float alpha_start, float alpha_end, float growth,
                                float width_start, float width_end, float height_start,
                                float height_end);                       // 31
    void (*PlaceWorldEffect)(const Vector3& origin, float value);        // 32
};

// The library's one export:
//   extern "C" RefExports GetRefAPI(RefImports imports);
using GetRefApiFn = RefExports (*)(RefImports imports);

// ---------------------------------------------------------------------------
// The renderer's patch record. Every renderer exports one data symbol of this
// type beside GetRefAPI. The patch library finds it through the engine when
// the renderer starts, binds only to a record of exactly this layout, and then
// switches on the drawing it adds and fills the slots of the code it brings.
// GetRefAPI puts the record back to the renderer's own state at every load:
// without the library a renderer draws exactly as it does on its own.

constexpr uint32_t REF_PATCH_MAGIC = 0x52505652u;   // "RVPR" in memory order
constexpr uint32_t REF_PATCH_VERSION = 8;            // bumped with every layout change
constexpr const char* REF_PATCH_SYMBOL = "ref_patch_record";

// Settings of the JPEG writer (the only one the renderers use: subsampling
// 1, two passes).
struct JpegParams {
    int32_t quality;             // 1..100
    int32_t subsampling;         // 0 grey, 1 none (4:4:4), 2 H2V1, 3 H2V2
    uint8_t same_chroma_table;   // chrominance quantised with the luminance table
    uint8_t two_pass;            // tables built for the picture (a counting pass first)
};

// One coloured laser beam of the library's table, as the renderer draws it.
constexpr int REF_MAX_BEAMS = 32;
constexpr int REF_BEAM_LIFE_MS = 800;   // drawn this long after it was fired
struct RefBeam {
    int32_t age;          // ms since it was fired, 0..REF_BEAM_LIFE_MS - 1
    float colour[3];      // 0..1
    Vector3 start, end;
    Vector3 normal;       // of the surface the beam ends on (0 0 0: none)
};

// What the renderer offers the library.
struct RefPatchServices {
    void (*effect_reset)();   // drops every live particle effect (a demo rewind)
    // Loads the pixels of every image again from its files (a replacement
    // setting changed), in place: the same records, the same texture names,
    // so no handle held by the world, sky, effects, models or client dangles.
    void (*image_reload)();
    // Marks every loaded model to be loaded again from its files (the game
    // folder changed): an alias model or sprite at its next registration, in
    // place (the same handle); the map at the next level start, even under
    // the same name. Models not registered again go at the end of that
    // registration as usual.
    void (*model_reload)();
};

// What the renderer found when its GL context came up (filled by Init; all
// zero without GL).
struct RefPatchGlInfo {
    const char* extensions;      // the driver's extension string, null without GL
    int32_t has_multitexture;    // the multitexture entry points are there
    int32_t stencil_bits;        // of the chosen pixel format
    int32_t has_adaptive_swap;   // a negative swap interval is allowed
    // The GL driver the renderer opened, by gl_driver's names ("opengl32":
    // the system's OpenGL, whatever gl_driver asked for); null: not said.
    const char* driver;
};

// One switch per feature the library adds to the drawing. 0: as without it.
struct RefPatchSwitches {
    uint8_t driver_3dfx;    // the 3dfx driver: gl_driver "3dfxgl" before Init, then the driver Init opened
    uint8_t bright_skins;   // combine texture environment for bright skins
    uint8_t keep_npot;      // texture sizes that are not powers of two are kept
    uint8_t world_chains;   // world surfaces in multitexture chains, translucent ones sorted
    uint8_t stencil_pass;   // stencil pass for shadows; the buffer clears include stencil
    uint8_t hires;          // hi-res replacements: display size of the original, edge fill, "H" in imagelist
    uint8_t gl_setup;       // set before Init: stencil 8, multisample, adaptive swap, driver mipmaps, limit lines
    // Models and entity drawing.
    uint8_t model_fixes;    // short model files load in part with a warning, frame warnings, table-full
                            // refresh, dewobbling (r_dewobble), "D" and "H" in modellist
    uint8_t entity_drawing; // shadows, directional light, the view weapon's projection and cl_gunalpha,
                            // translucent entities sorted among translucent surfaces, beams
    uint8_t laser_beams;    // the library's coloured laser beams (slots.beam_list) drawn after the
                            // translucent entities
};

// Hook points inside the renderer's operations (null: none).
struct RefPatchHooks {
    // The age of a particle effect (the scene time minus the effect's start)
    // before it is used; returning 0 holds every effect where it is.
    float (*effect_age)(float age);
    // A full model table was refreshed: the renderer freed every model, so
    // the client registers its level again. registering 1: the table filled
    // while the level registers, and that registration is abandoned with
    // the frame (the hook does not return).
    void (*models_refreshed)(int registering);
};

// Code the library brings. Each slot holds the renderer's own behaviour
// until the library fills it.
struct RefPatchSlots {
    // Compresses 3-byte R, G, B pixels (rows bottom first) into buffer. On
    // entry *size is the capacity; on return the bytes written (0: failed).
    bool (*jpeg_compress)(uint8_t* buffer, int height, int* size, int width, const uint8_t* pixels,
                          const JpegParams* params);
    // Decodes a PNG file into 4-byte R, G, B, A pixels in a block the caller
    // frees with png_free; nullptr when it cannot.
    uint8_t* (*png_read)(const uint8_t* data, int length, int* width, int* height);
    void (*png_free)(uint8_t* pixels);
    // A high-resolution replacement of a game path: 0 none, 1 the path of a
    // file in the original's format, 2 the path of a PNG (only when png_ok).
    int (*hires_lookup)(const char* name, char* path, int size, int png_ok);
    // Image loading on the library's worker thread: load(arg) runs there
    // (decoding only: no file, console or GL calls, and it writes only what
    // arg points to), then finish(arg) runs on the main thread in
    // image_finish or image_wait. 0: not queued (no worker, or every entry of
    // the ring is in flight): the caller loads the image itself.
    int (*image_queue)(void (*load)(void* arg), void (*finish)(void* arg), void* arg);
    // Main thread: runs finish of every load done so far.
    void (*image_finish)();
    // Main thread: waits for every queued load and runs its finish.
    void (*image_wait)();
    // Screenshots. The renderer's `screenshot` command numbers its files
    // itself and reads the frame back; these steps are the library's to change.
    // Creates the screenshot folder (the renderer's own: the last level only);
    // 0 when it is not there afterwards.
    int (*shot_make_folder)(const char* path);
    // Rewrites a candidate file name in place (size: the room in path)
    // before the renderer tests whether the file exists.
    void (*shot_make_name)(char* path, int size);
    // Runs before the frame is read back, with the command's arguments after
    // its name; may draw the frame again into the back buffer.
    void (*shot_capture)(int count, const char* const* args);
    // Writes the file: an 18-byte TGA header (type 2, 24 bits) and width x
    // height R, G, B pixels, rows bottom first; 0 on failure (no file left).
    int (*shot_write)(uint8_t* data, int length, const char* path);
    // The laser beams to draw this frame: at most max entries written to
    // beams, the number written returned (0: none).
    int (*beam_list)(RefBeam* beams, int max);
};

// ---- 2-D screen and model queries ----------------------------------------------
// What the library's screen code (scaled HUD, crosshair) and view code read
// of the renderer. Every renderer fills them in RefPatch_Reset; they work
// whether or not the library is attached.

// Kinds of loaded models as model_kind reports them.
enum REF_MODEL_KIND : int32_t {
    REF_MODEL_NONE = 0,     // no model, or not a handle of this renderer
    REF_MODEL_BRUSH = 1,    // the map or one of its inline models
    REF_MODEL_SPRITE = 2,
    REF_MODEL_MD2 = 3,
    REF_MODEL_MDX = 4,
};

struct RefPatchScreen {
    // The 2-D projection: width x height units over the whole window
    // (orthographic, depth -99999..99999). 0 or less puts back the window's
    // own size.
    void (*set_2d_size)(int width, int height);
    // An untextured rectangle blended in rgba (4 floats, each 0..1).
    void (*fill_rgba)(int x, int y, int w, int h, const float* rgba);
    // Pictures drawn after this are modulated by rgba (4 floats); null puts
    // back plain drawing.
    void (*pic_colour)(const float* rgba);
    // Frees every loaded picture whose name begins with prefix (they load
    // again on their next use); returns how many went.
    int (*drop_pics)(const char* prefix);
    // Model queries on a handle from LoadModel (null or unknown: none).
    int (*model_kind)(const RefModel* model);       // REF_MODEL_KIND
    int (*model_loaded)(const RefModel* model);     // 1 when its data is there
    int (*model_frames)(const RefModel* model);     // animation frames, 0 none
    // The box of one frame (3 floats each); 0 when the frame is not there.
    int (*model_frame_box)(const RefModel* model, int frame, float* mins, float* maxs);
    // The renderer's variable "scale": the 2-D scale as text (empty: none).
    ConsoleVariable* scale;
};

// What the renderer drew in its last scene, refreshed by every RenderScene
// (all zero before the first). The library's renderer-speeds line reads them.
struct RefPatchCounters {
    int32_t scenes;      // scenes drawn since the renderer was loaded
    int32_t entities;    // render entities of the last scene
    int32_t lights;      // dynamic lights of the last scene
    int32_t particles;   // particles of the last scene, both lists (ordinary and weather)
    int32_t effects;     // live effects in the renderer's own list after the last scene
};

// The library's rules for textures and lighting that need the renderer's
// answers (zero: the renderer's own behaviour). The renderer fills the
// limit and the service; the library the two queries.
struct RefPatchRules {
    // The driver's largest texture anisotropy (filled by Init; 1: none).
    float max_anisotropy;
    // Sets the anisotropy of every loaded texture but pictures and sky, and
    // of the mipmapped textures uploaded later: clamped to 1..max_anisotropy,
    // a level that is not finite or below 2 is off (1). Returns the level set.
    float (*set_anisotropy)(float level);
    // 1: this picture is greyed at upload (every texel's R, G and B become
    // the largest of them), so that a colour it is drawn with shows as is.
    int (*grey_picture)(const char* name);
    // 1 while a demo plays paused: the dynamic lights' second step (the
    // lighting of models) is skipped.
    int (*demo_paused)();
    // The mode whose size the window takes when gl_mode names none (the
    // renderer's own: 3; the library's: the last gl_mode that was valid).
    int32_t fallback_mode;
};

// The size comes first: the library reads it before any other field and
// never reads past it.
struct RefPatchRecord {
    uint32_t size;          // sizeof(RefPatchRecord)
    uint32_t magic;
    uint32_t version;
    uint32_t has_gl;        // 1 for a GL renderer
    uint64_t fingerprint;   // RefPatch_LayoutHash()
    uint32_t attached;      // set by the library when it filled the record at this load
    uint32_t spare;
    RefPatchServices services;
    RefPatchGlInfo gl;
    RefPatchSwitches switches;
    RefPatchHooks hooks;
    RefPatchSlots slots;
    RefPatchScreen screen;
    RefPatchCounters counters;
    RefPatchRules rules;
};

// FNV-1a over the record's sizes and places: a renderer and a library built
// from different layouts disagree here.
constexpr uint64_t RefPatch_LayoutHash() {
    const uint64_t numbers[] = {
        sizeof(RefPatchRecord),          REF_PATCH_VERSION,
        offsetof(RefPatchRecord, services), sizeof(RefPatchServices),
        offsetof(RefPatchRecord, gl),       sizeof(RefPatchGlInfo),
        offsetof(RefPatchRecord, switches), sizeof(RefPatchSwitches),
        offsetof(RefPatchRecord, hooks),    sizeof(RefPatchHooks),
        offsetof(RefPatchRecord, slots),    sizeof(RefPatchSlots),
        offsetof(RefPatchRecord, screen),   sizeof(RefPatchScreen),
        offsetof(RefPatchRecord, counters), sizeof(RefPatchCounters),
        sizeof(JpegParams),                 sizeof(RefExports),
        sizeof(RefBeam),
        offsetof(RefPatchRecord, rules),    sizeof(RefPatchRules),
    };
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint64_t value : numbers) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (value >> (i * 8)) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}
