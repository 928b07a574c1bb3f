// The 3-D view: the per-frame scene lists the effects code fills, the view
// definition handed to the renderer, the light-flare pass, the crosshair, the
// level preparation that registers a new level with the renderer, and the
// view's debugging variables and commands.
#pragma once

#include <cstdint>

#include "shared/ref_api.h"
#include "engine/foundation/cm.h"
#include "shared/shared.h"

struct ConsoleVariable;

// ---- Scene lists ----------------------------------------------------------------
// Fixed storage for the program's life. An add on a full list does nothing.
// The engine's scene-entity limit; the storage holds the largest limit the
// patch record may set, and the limit in force is read at each add.
constexpr int VIEW_MAX_ENTITIES = 128;
constexpr int VIEW_ENTITY_CAPACITY = 256;
constexpr int VIEW_MAX_PARTICLES = 4096;
constexpr int VIEW_MAX_WEATHER = 6000;
constexpr int VIEW_MAX_LIGHTS = 32;
constexpr int VIEW_MAX_FLARES = 64;
constexpr int VIEW_MAX_MARKS = 32;

struct SceneLists {
    RefEntity entities[VIEW_ENTITY_CAPACITY];
    int entity_count;
    SceneParticle particles[VIEW_MAX_PARTICLES];
    int particle_count;
    SceneParticle weather[VIEW_MAX_WEATHER];
    int weather_count;
    SceneLight lights[VIEW_MAX_LIGHTS];
    int light_count;
    SceneLight flares[VIEW_MAX_FLARES];
    int flare_count;
    SceneMark marks[VIEW_MAX_MARKS];
    int mark_count;
    // Indexed by style; not cleared per frame (the light-style code rewrites
    // every entry each frame).
    SceneLightStyle light_styles[MAX_LIGHT_STYLES];
};
extern SceneLists view_scene;

// Zeroes the counts of entities, particles, weather particles, dynamic lights
// and surface marks (flares and light styles have their own owners).
void View_ClearScene();
void View_AddRenderEntity(const RefEntity& entity);
// The scene-entity limit in force: 128, or the patch record's (at most 256).
int View_MaxEntities();
void View_AddParticle(const Vector3& origin, int colour, float alpha, int kind, int stamp);
void View_AddWeatherParticle(const Vector3& origin, int colour, float alpha, int kind, int stamp);
void View_AddDynamicLight(const Vector3& origin, float intensity, float red, float green, float blue);
void View_AddSurfaceMark(const Vector3& origin, float radius, float strength, float red, float green, float blue);
// Appends a flare light (the flare pass); dropped when 64 are held.
void View_AddFlareLight(const Vector3& origin, float intensity, float red, float green, float blue);
// style 0..255, else the abort-game error "Bad light style %i".
void View_SetLightStyle(int style, float red, float green, float blue);

// Vertical field of view for a horizontal one over a width x height view.
// fov_x outside 1..179 raises "Bad fov: %f" (abort-game).
float View_ComputeFovY(float fov_x, float width, float height);

// Debugging fills of the lists (cl_testparticles, cl_testlights).
void View_TestParticles();
void View_TestLights();
// Orders the entity list by model handle, then skin handle, ascending.
void View_SortEntities();

// ---- The view ---------------------------------------------------------------------
constexpr int VIEW_WEAPON_MODEL_MAX = 16;     // extra view-weapon model names per level
constexpr int VIEW_WEAPON_NAME_SIZE = 64;

struct ViewState {
    RefDefinition def;          // what the renderer gets; kept while paused
    Vector3 forward, right, up; // vectors of the final view angles
    int gun_frame;              // debugging: 0 = off
    RefModel* gun_model;        // debugging: nullptr = off
    // Per level: the view-weapon model names the player models use.
    char weapon_models[VIEW_WEAPON_MODEL_MAX][VIEW_WEAPON_NAME_SIZE];
    int weapon_model_count;
};
extern ViewState cl_view;

// Builds and renders one view; the screen update calls it once per eye.
void View_RenderFrame(float stereo_separation);
// Registers the level's models, pictures, player models, skins and sky with
// the renderer; nothing while configstring 33 (the world) is empty.
void View_PrepareLevel();
// The name an image configstring registers (with the patch library only
// names beginning "/"; any other is "").
const char* CL_ImageName(const char* name);
void View_DrawCrosshair();
// The light-flare pass: empties and refills the flare list.
void View_RunFlares();
// Registers the model of configstring 32 + index when it has none yet, then
// the skins of its skin list. Returns the model (nullptr for none).
RefModel* View_RegisterModel(int index);

// Registers the variables and commands; once at client start-up.
void View_Init();

// The view's variables (those registered elsewhere are looked up here too so
// the view does not depend on start-up order).
struct ViewVars {
    ConsoleVariable* crosshair;
    ConsoleVariable* testblend;
    ConsoleVariable* testparticles;
    ConsoleVariable* testentities;
    ConsoleVariable* testlights;
    ConsoleVariable* stats;
    ConsoleVariable* rearviewmirror;
    ConsoleVariable* entities;
    ConsoleVariable* particles;
    ConsoleVariable* lights;
    ConsoleVariable* blend;
    ConsoleVariable* paused;
    ConsoleVariable* timedemo;
    ConsoleVariable* sfx_pause;
    ConsoleVariable* lightflares;
    ConsoleVariable* developer;
    ConsoleVariable* log_stats;
    ConsoleVariable* gun;
    ConsoleVariable* vwep;
    ConsoleVariable* predict;
    ConsoleVariable* showclamp;
    ConsoleVariable* cam_dist;
    ConsoleVariable* cam_speed;
    ConsoleVariable* cam_zofs;
    ConsoleVariable* parental_lock;
    ConsoleVariable* parental_override;
};
// Registers the variables on first use.
ViewVars& View_Vars();

// ---- Traces of the view ----------------------------------------------------------------
// Slots so that tests can stand in for the collision world.
struct ViewHooks {
    // The client trace (world and the frame's solid entities); potential
    // visibility between two points.
    TraceResult (*trace)(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end);
    int (*in_pvs)(const Vector3& a, const Vector3& b);
};
ViewHooks& View_Hooks();

// What the view asks of the rooms above it, set by the main frame's file:
// screen updates and dirty marks while a level registers and after each
// drawn view, the HUD pictures (the crosshair among them), the console's
// notify times, whether the main menu covers the view, the place of the view
// on the screen and the crosshair picture with its size (empty: none).
struct ViewUpcalls {
    void (*update_screen)();
    void (*mark_all_dirty)();
    void (*mark_dirty_point)(int x, int y);
    void (*register_hud_pics)();
    void (*reset_notify_times)();
    int (*main_menu_shown)();
    void (*view_rect)(int* x, int* y, int* width, int* height);
    const char* (*crosshair)(int* width, int* height);
};
extern ViewUpcalls view_upcalls;

// The automatic reverb: once per client frame the height of the ceiling over
// the view sets the echo of the local player's own sounds (the patch
// library's estimate when it has one).
void CL_AutoReverb();
// The engine's own reverb estimate, which the library may replace.
void CL_EngineAutoReverb();
// Fills the sound services of the patch record that read the world the
// client shows: the entities' places, the frame, the view's origin.
void View_InstallSoundServices();
