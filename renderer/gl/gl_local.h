// The OpenGL renderer's shared state: the window and context, the image table
// with its textures, the palettes and the console font, the loaded models
// (the world map, its inline models, alias models) and the frame being drawn.
#pragma once

#include <SDL.h>
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "shared/ref_api.h"
#include "shared/cvar_record.h"
#include "renderer/gl/gl_samples.h"
#include "renderer/common/ref_pic.h"
#include "renderer/gl/gl_fence.h"
#include "renderer/gl/gl_fx_kinds.h"
#include "renderer/gl/gl_lights.h"
#include "renderer/gl/gl_stencil_pass.h"

constexpr int GL_MAX_IMAGES = 1024;
constexpr int GL_FONT_SIZE = 128;       // the font picture: 16 x 16 glyphs of 8 x 8
constexpr const char* GL_FONT_PICTURE = "pics/confont.pcx";
constexpr const char* GL_PALETTE_PICTURE = "pics/palette.pcx";

// Kinds of image records.
enum IMAGE_KIND : int {
    IMAGE_SKIN = 1,      // model skins
    IMAGE_WALL = 2,      // wall textures
    IMAGE_PIC = 3,       // 2-D pictures
    IMAGE_SKY = 4,       // sky pictures
    IMAGE_EFFECT = 6,    // textures the renderer makes itself (particles, beams)
    IMAGE_FENCE = 7,     // wall textures with see-through texels
};

// Transparency mark of an image.
enum IMAGE_ALPHA : int {
    IMAGE_OPAQUE = 0,
    IMAGE_HAS_ALPHA = 1,   // some texels are see-through
    IMAGE_SPARSE_ALPHA = 3,   // a fence whose edges are mostly clear (library): tested at a lower alpha
};

struct GlImage {
    char name[PIC_PATH_SIZE];   // the name as asked for
    IMAGE_KIND kind;
    int width, height;          // display size
    int upload_width, upload_height;
    int transparency;           // IMAGE_ALPHA
    bool placeholder;           // the file was missing: the checker stands in
    int hires;                  // 0 original, 1 hires/ file, 2 hires/ PNG (display size: the original's)
    GLuint texture;             // 0: the picture is missing (pictures only)
    int registration;           // last level that used it
    bool loading;               // decoding on the library's image worker: no texture yet
};

// ---------------------------------------------------------------------------
// Models.

enum MODEL_KIND : int { MODEL_BAD = 0, MODEL_BRUSH = 1, MODEL_SPRITE = 2, MODEL_MD2 = 3, MODEL_MDX = 4 };

struct GlPlane {
    float normal[3];
    float dist;
    int type;                   // 0..2 axial
};

struct GlTexInfo {
    float vecs[2][4];
    int flags;
    char name[33];
    GlImage* image;     // looked up when the first face uses it
};

constexpr int GL_MAX_STYLES = 4;
constexpr int GL_LIGHTMAP_SIZE = 128;   // texels per side of a lightmap block
constexpr int GL_MAX_LIGHTMAPS = 128;
constexpr int GL_LIGHT_GRID = 16;
constexpr int GL_MAX_LIGHT_SAMPLES = 18;

struct GlSurface {
    const GlPlane* plane;
    bool flipped;                      // the face looks along the flipped plane
    int first_vertex, vertex_count;    // into GlBrushData::vertices
    const GlTexInfo* texinfo;
    int light_mins[2], light_size[2];  // texels, samples
    const uint8_t* samples;            // nullptr: drawn unlit (full bright)
    uint8_t styles[GL_MAX_STYLES];
    int style_count;
    int lightmap;                      // block, -1 none
    int lightmap_x, lightmap_y;
    float cached_styles[GL_MAX_STYLES][3];
    int dlight_frame;
    uint32_t dlight_bits;
    bool lit_dynamic;                  // the last build added dynamic lights
    int visible_frame;
    float centre[3];
    int fence_fit;                     // fences: 0 unchecked, else a FENCE_FIT (drawn with the library)
    float t_shift;                     // fences that fit one repeat: whole repeats taken off t
    bool in_solid;                     // translucent, lying against a solid or window (library): drawn unlit
};


// A surface of the frame's translucent list and the brush entity it belongs
// to (null: the world's): drawn with that entity's placement.
struct GlTranslucent {
    GlSurface* surface;
    const RefEntity* owner;
};

struct GlVertex {
    float xyz[3];
    float s, t;        // texture, in texels
    float ls, lt;      // lightmap block coordinates 0..1
};

struct GlNode {
    const GlPlane* plane;   // nullptr marks a leaf
    int parent;             // node index, -1 for the head
    float mins[3], maxs[3];
    int visible_frame;
    // nodes
    int child[2];           // >= 0 node, < 0 -1 - leaf
    int first_surface, surface_count;
};

struct GlLeaf {
    int contents, cluster, area;
    int parent;
    float mins[3], maxs[3];
    int first_mark, mark_count;   // into GlBrushData::marks
    int visible_frame;
};

struct GlSubModel {
    float mins[3], maxs[3], origin[3];
    int head;
    int first_surface, surface_count;
};

// The loaded map: every table checked against its lump before use.
struct GlBrushData {
    std::vector<GlPlane> planes;
    std::vector<GlTexInfo> texinfo;
    std::vector<GlVertex> vertices;
    std::vector<GlSurface> surfaces;
    std::vector<GlNode> nodes;
    std::vector<GlLeaf> leaves;
    std::vector<int> marks;           // leaf faces
    std::vector<GlSubModel> submodels;
    std::vector<uint8_t> light;       // the lighting lump
    std::vector<uint8_t> vis;         // the visibility lump
    std::vector<GlLightSource> lights;   // its light entities, for the lighting of entities
    int clusters = 0;
};

// One alias model frame, decoded.
struct GlAliasFrame {
    float scale[3], translate[3];
    std::vector<uint8_t> verts;   // 4 bytes a vertex: x, y, z, normal index
    std::vector<uint8_t> fractions;   // high-precision frames: 3 signed bytes a vertex (1/256), else empty
};

// Coordinate k of vertex v in units of the frame's scale.
inline float Gl_AliasCoordinate(const GlAliasFrame& f, int v, int k) {
    const float whole = float(f.verts[size_t(v) * 4 + size_t(k)]);
    if (f.fractions.empty()) return whole;
    return whole + float(int8_t(f.fractions[size_t(v) * 3 + size_t(k)])) / 256.0f;
}

struct GlAliasData {
    int skin_width = 0, skin_height = 0;
    int vertex_count = 0;
    std::vector<GlAliasFrame> frames;
    std::vector<uint16_t> triangles;   // 3 vertex indices, 3 texture indices, per triangle
    std::vector<float> st;             // s, t per texture coordinate, 0..1
    struct Object {
        int first_triangle, triangle_count;
    };
    std::vector<Object> objects;       // mdx: objects with their own skins
};

constexpr int GL_MAX_MODELS = 512;
constexpr int GL_MAX_MODEL_SKINS = 32;
constexpr int GL_MODEL_NAME = 64;

// Sprites (gl_sprite.cpp): frames of pictures facing the view.
constexpr int GL_SPRITE_FRAMES = 32;
constexpr int GL_SPRITE_NAME = 64;
struct GlImage;
struct GlSpriteFrame {
    int width, height;
    int origin_x, origin_y;   // the hot spot, from the top-left corner
    GlImage* image;
};
struct GlSpriteData {
    int count;
    GlSpriteFrame frames[GL_SPRITE_FRAMES];
};

constexpr int GL_MODEL_FRAME_WARNINGS = 32;

struct GlModel {
    char name[GL_MODEL_NAME];
    MODEL_KIND kind;
    int registration;
    int size;                  // bytes of the file, for the model list
    bool dewobbled;            // alias models: smoothed into high-precision frames at load
    bool high_precision;       // alias models: the file came with high-precision frames
    bool stale;                // alias models and sprites: loaded again from the files at the next registration
    float mins[3], maxs[3];
    float radius;
    // Brush models: the world (submodel 0) or an inline model of it.
    int submodel;
    // Alias models.
    GlAliasData* alias;
    GlSpriteData* sprite;
    GlImage* skins[GL_MAX_MODEL_SKINS];
    int skin_count;
    // Alias models: the missing frames already named, each once per load
    // (step and frame packed); past the table's end no more are named.
    // Drawing records them, so they may change on a model drawn as const.
    mutable std::array<int64_t, GL_MODEL_FRAME_WARNINGS> frame_warnings;
    mutable int frame_warning_count;
};

// ---------------------------------------------------------------------------
// Renderer-made particle effects (SpawnParticleEffect), from a fixed pool.
constexpr int GL_MAX_EFFECTS = 1024;

// How an effect lies in the world.
enum FX_SHAPE : int {
    FX_BILLBOARD = 0,   // faces the view; the direction is a velocity (units per second)
    FX_FLAT = 1,        // lies across the direction (a mark on a surface); does not move
    FX_STRIP = 2,       // lies along the forward and up vectors of angles; does not move
};

struct GlEffect {
    int picture;                         // GL_FX_PICTURE
    bool additive;
    FX_SHAPE shape;
    float origin[3], velocity[3];
    float axis_w[3], axis_h[3];          // the two sides of flat and strip effects
    float colour[3];
    float start, life;                   // seconds (scene time)
    float alpha_start, alpha_end, growth;
    float width_start, width_end, height_start, height_end;
    bool used;
};

// ---------------------------------------------------------------------------
struct GlCvars {
    ConsoleVariable* drawworld;     // r_drawworld
    ConsoleVariable* drawentities;  // r_drawentities
    ConsoleVariable* fullbright;    // r_fullbright
    ConsoleVariable* novis;         // r_novis
    ConsoleVariable* lightmap;      // gl_lightmap
    ConsoleVariable* modulate;      // gl_modulate
    ConsoleVariable* dynamic;       // gl_dynamic
    ConsoleVariable* lockpvs;       // r_lockpvs
    ConsoleVariable* gamma;         // vid_gamma
    ConsoleVariable* intensity;     // gl_intensity
    ConsoleVariable* maxtexsize;    // gl_maxtexsize
    ConsoleVariable* lerpmodels;    // r_lerpmodels
    ConsoleVariable* particle_size; // gl_particle_size
    ConsoleVariable* dewobble;      // r_dewobble
    ConsoleVariable* directional;   // r_directional_lighting
    ConsoleVariable* gunalpha;      // cl_gunalpha
};

struct GlState {
    RefImports ri;
    WindowProc window_proc;
    SDL_Window* window;
    SDL_GLContext context;
    bool video_started;
    bool commands_added;        // framedump is registered (Init got that far)
    int width, height;          // drawable size reported to the engine
    ConsoleVariable* mode;
    ConsoleVariable* fullscreen;
    ConsoleVariable* swap_interval;
    GlCvars cv;
    GlImage images[GL_MAX_IMAGES];
    int image_count;
    bool image_queueing;        // a level registers: wall textures and skins may decode on the image worker
    GLuint font_texture;
    GLuint raw_texture;         // cinematic frames
    GLuint checker_texture;     // stands in for missing textures
    GLuint particle_texture;    // round dot (also effects whose picture is missing)
    GLuint white_texture;
    GLuint laser_texture;       // the laser beams' (gl_beam.cpp)
    uint8_t palette[768];       // the game's palette (fills, default raw palette)
    uint8_t raw_palette[768];
    uint8_t gamma_table[256];
    void (*generate_mipmap)(GLenum target);   // the driver's mipmap builder (set up with the library)
    float anisotropy;           // of mipmapped textures (the library's gl_anisotropy; 1: off)
    char dump_name[64];         // frame to write at the next end of frame

    // Models and the level.
    GlModel models[GL_MAX_MODELS];
    int model_count;
    int registration;           // level number, grows at every BeginLevelLoad
    GlBrushData* world;         // the loaded map (nullptr: none)
    char world_name[GL_MODEL_NAME];
    bool world_stale;           // the next level start loads the map again even under the same name
    GLuint lightmaps[GL_MAX_LIGHTMAPS];
    int lightmap_count;
    GlImage* sky_image;
    float sky_rotate, sky_axis[3];

    // The frame.
    RefDefinition view;
    int frame;                  // counts rendered scenes
    int vis_frame;              // counts visibility markings
    int view_cluster, old_view_cluster;
    uint8_t old_area_bits[32];
    float forward[3], right[3], up[3];
    float frustum[4][4];        // normal, dist
    std::vector<GlTranslucent> translucent;
    // Brush entities may still add to the translucent list: its drawing has
    // not begun and no translucent entity is waiting.
    bool translucent_open;
    // Translucent entities the translucent surfaces draw among themselves
    // (far to near; with the library's entity drawing).
    std::vector<const RefEntity*> pending;
    // The stencil pass over the frame's translucency (with the library and a
    // stencil buffer).
    GlStencilPass stencil;
    bool stencil_unmarked;      // the model being drawn leaves the marking (depth-hacked: the view weapon)

    // 2-D drawing as the patch library sets it: the projection's size (0:
    // the drawable's) and the colour pictures are modulated by.
    int ortho_width, ortho_height;
    float pic_colour[4];
    bool pic_modulated;

    GlEffect effects[GL_MAX_EFFECTS];
    const GlImage* fx_images[FX_PIC_COUNT];   // pictures of the effects (missing: nullptr)
};

extern GlState gl;

// The renderer's patch record (shared/ref_api.h), put back to the renderer's
// own state by GetRefAPI.
extern "C" RefPatchRecord ref_patch_record;

// The age of an effect as the drawing uses it: the patch library's hook may
// hold it (a demo rewind).
float Gl_EffectAge(float age);

// Pictures and textures (gl_image.cpp).
void Gl_InitImages();
void Gl_ShutdownImages();
void Gl_FlushMissingImages();
void Gl_BuildGammaTable();
void Gl_ApplyLightScale(uint8_t* rgba, int pixels, bool only_gamma);
void Gl_HalveImage(const uint8_t* in, int width, int height, std::vector<uint8_t>& out);
void Gl_UploadImage(GlImage* image, const uint8_t* rgba, int width, int height, bool mipmap);
GlImage* Gl_FindImage(const char* path, IMAGE_KIND kind);
GlImage* Gl_FindWallTexture(const char* name);
const GlImage* Gl_FindPic(const char* name);
GLuint Gl_UploadRgba(const uint8_t* rgba, int width, int height);
RefImage* Gl_LoadPic(const char* name);
RefImage* Gl_LoadSkin(const char* name);
void Gl_GetPicSize(int* width, int* height, const char* name);
// True when the context's driver draws on the processor.
bool Gl_SoftwareRasterizer();
// The driver's largest anisotropy (1: none, or a software rasterizer), read
// once the context is up.
float Gl_MaxAnisotropy();
// The record's set_anisotropy service.
float Gl_SetAnisotropy(float level);
// With the library a texture or skin named "...p1.xxx" or "...p2.xxx" that is
// not found is looked for as "....tga": that name in out (false: no retry).
bool Gl_TgaRetryName(const char* path, char* out, int size);
void Gl_ImageList();
void Gl_FreeUnusedImages();
// Every image's pixels loaded again from its files, in place (the record's
// image_reload service).
void Gl_ReloadImages();

// The window, pixel format and GL set-up (gl_setup.cpp). Gl_OpenWindow
// creates the window and makes its context current (false: neither is left).
bool Gl_OpenWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
// The full-screen window flag: a real change of the display's mode when the
// library asks for one (vid_nativefs 0), else borderless over the desktop.
Uint32 Gl_FullscreenFlag();
void Gl_ReportSetup();
// The swap interval for gl_swapinterval: -1 (adaptive) only with the
// library and a driver that offers it.
int Gl_SwapInterval(float value);

// Screenshots (gl_shot.cpp): the renderer's own slots, the command, and the
// capture at the end of a displayed frame.
void Gl_InstallShotSlots(RefPatchRecord* record);
void Gl_AddShotCommand();
void Gl_RemoveShotCommand();
void Gl_TakePendingShot();

// The screen services of the patch record (gl_screen.cpp).
void Gl_InstallScreenServices(RefPatchRecord* record);

// 2-D drawing (gl_draw.cpp).
void Gl_Set2D();
void Gl_DrawPic(int x, int y, const char* name);
void Gl_DrawPicScaled(int x, int y, const char* name, float scale);
void Gl_DrawPicStretched(int x, int y, int w, int h, const char* name);
void Gl_DrawPicStretchedAlpha(int x, int y, int w, int h, const char* name, float alpha);
void Gl_DrawChar(int x, int y, int c);
void Gl_DrawCharMenu(int x, int y, int c);
void Gl_DrawCharLarge(int x, int y, int c);
void Gl_DrawCharScaled(int x, int y, int c, const float* colour, float x_scale, float y_scale);
void Gl_DrawTiles(int x, int y, int w, int h, const char* name);
void Gl_FillRect(int x, int y, int w, int h, int colour);
void Gl_FillRectColor(int x, int y, int w, int h, float r, float g, float b, float a);
void Gl_DimScreen();
void Gl_DrawRawFrame(int x, int y, int w, int h, int columns, int rows, const uint8_t* data);
void Gl_SetRawPalette(const uint8_t* palette);

// Map loading (gl_bsp.cpp). Raises the renderer's error for a bad map.
GlBrushData* Gl_LoadBrushData(const char* name, const uint8_t* file, int length);
void Gl_FreeBrushData(GlBrushData* data);
int Gl_LeafAtPoint(const GlBrushData* data, const float* p);
// Decoded visibility row of a cluster (all visible for -1 or without rows).
void Gl_ClusterVis(const GlBrushData* data, int cluster, std::vector<uint8_t>& row);

// Alias models (gl_alias.cpp).
GlAliasData* Gl_LoadAlias(const char* name, const uint8_t* file, int length, MODEL_KIND kind, GlModel* model);
void Gl_DrawAliasModel(const RefEntity* e, const GlModel* model);
GlSpriteData* Gl_LoadSprite(const char* name, const uint8_t* file, int length);
void Gl_FreeSprite(GlSpriteData* sprite);
void Gl_TouchSprite(const GlSpriteData* sprite);
void Gl_DrawSprite(const RefEntity* e, const GlModel* model);

// Models (gl_model.cpp).
void Gl_InitModels();
void Gl_ShutdownModels();
void Gl_BeginLevelLoad(const char* map);
RefModel* Gl_LoadModel(const char* name);
void Gl_LoadModelSkin(RefModel* model, const char* code);
void Gl_EndLevelLoad();
void Gl_ModelList();
// The game folder changed: every loaded alias model and sprite is loaded
// again from the new search layers when it is next registered, in its own
// slot (the handle stays), and the next level start loads its map again.
// Until then they draw as they were. (The record's model_reload service.)
void Gl_MarkModelsStale();

// World (gl_world.cpp).
void Gl_BuildLightmaps();
void Gl_FreeLightmaps();
void Gl_MarkLeaves();
void Gl_MarkLights();
void Gl_DrawWorld();
void Gl_DrawBrushModel(const RefEntity* e, const GlModel* model);
void Gl_DrawTranslucentSurfaces();
// A point of a brush entity's model in the world (owner null: the world's
// own, unmoved).
void Gl_ModelToWorld(const RefEntity* owner, const float* local, float* world);
// Forgets the wrap the world's chains set on textures (at every start and
// level: the textures are made again).
void Gl_ResetWrapStates();
void Gl_SetSky(const char* name, float rotate, const float* axis);
// The light under a point for models (returns the brightest channel): the
// first lit face a line `depth` units straight down meets (none: `none` in
// every channel), with the frame's dynamic lights.
float Gl_LightPoint(const float* p, float* colour, float depth = 2048, float none = 0.5f);
// The frame's dynamic lights (colour scaled by strength).
int Gl_DynamicLightCount();
void Gl_DynamicLight(int i, float* origin, float* radius, float* colour);
bool Gl_GroundBelow(const float* p, float depth, float* ground);

// Effects (gl_effects.cpp).
void Gl_DrawParticles(const SceneParticle* list, int count, float size);
void Gl_DrawEffects();
void Gl_DrawBeam(const RefEntity* e);
// The patch library's laser beams (gl_beam.cpp): the texture is made at Init.
void Gl_InitBeams();
void Gl_ShutdownBeams();
void Gl_DrawLaserBeams();
void Gl_DrawFlares();
void Gl_DrawMarks();
void Gl_DrawViewBlend();
void Gl_SpawnParticleEffect(int kind, int flags, const Vector3& origin, const Vector3& direction, int reserved,
                            float life, float alpha_start, float alpha_end, float growth, float width_start,
                            float width_end, float height_start, float height_end);
void Gl_ClearEffects();
// Effects in the pool that are still alive (after the last Gl_DrawEffects).
int Gl_LiveEffects();
void Gl_LoadEffectPictures();
void Gl_PlaceWorldEffect(const Vector3& origin, float value);

// The scene (gl_scene.cpp).
void Gl_RenderScene(const RefDefinition* view);
bool Gl_CullBox(const float* mins, const float* maxs);
// Forward, right and up of (pitch, yaw, roll) in degrees.
void Gl_AngleVectors(const Vector3& angles, float* forward, float* right, float* up);
void Gl_RegisterSceneVariables();
// One entity's model, whatever its kind.
void Gl_DrawEntity(const RefEntity& e);
// The centre of an entity for sorting: its origin, plus its model's middle for brush models.
void Gl_EntityCentre(const RefEntity& e, float* centre);
// The stencil pass over translucency: on with the library's entity drawing
// and stencil switches and a stencil buffer. Begin starts the frame's
// marking (once); Apply sets the stencil test the pass's state asks for
// again (after a shadow used the stencil buffer its own way).
bool Gl_StencilPassOn();
void Gl_StencilPassBegin();
void Gl_StencilPassApply();

// Render flags of entities.
enum RENDER_FLAG : int {
    RENDER_MINLIGHT = 0x1,
    RENDER_VIEWERMODEL = 0x2,
    RENDER_WEAPONMODEL = 0x4,
    RENDER_FULLBRIGHT = 0x8,
    RENDER_DEPTHHACK = 0x10,
    RENDER_TRANSLUCENT = 0x20,
    RENDER_BEAM = 0x80,
    RENDER_PULSE = 0x200,          // the shade pulses (with the library's directional light)
    RENDER_NOSHADOW = 0x2000,
    RENDER_BRIGHTSKIN = 0x20000,   // a team's skin drawn bright (with the library's combine switch)
};
