// The scene lists: fixed tables that the entity, particle, light and mark code
// append to once per rebuilt frame, the light-style table, the field-of-view
// conversion and the debugging fills.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"

// Collects what one view will show in fixed tables, each with its own count. RebuildScene empties
// them, the client code appends through the View_Add functions, and the renderer then reads the
// tables through pointers in cl_view.def. A full table drops further items silently, so a crowded
// scene loses its latest additions. The test fills overwrite a whole list, and the entity sort
// runs last.
SceneLists view_scene;

// Flares are left out because View_RunFlares has already filled them for this frame by the time
// this runs. Light styles also stay, since they hold state that is set by index.
void View_ClearScene() {
    view_scene.entity_count = 0;
    view_scene.particle_count = 0;
    view_scene.weather_count = 0;
    view_scene.light_count = 0;
    view_scene.mark_count = 0;
}

// View_MaxEntities accepts a patch limit up to VIEW_ENTITY_CAPACITY, so the patch record and the
// table must agree on that size.
static_assert(VIEW_ENTITY_CAPACITY == PATCH_VIEW_ENTITY_CAPACITY);

int View_MaxEntities() {
    const int limit = engine_patch_record.view.max_entities;
    // A limit can only raise the normal maximum, up to the size of the table; 0 or any other value
    // outside that range gives VIEW_MAX_ENTITIES.
    return limit >= VIEW_MAX_ENTITIES && limit <= VIEW_ENTITY_CAPACITY ? limit : VIEW_MAX_ENTITIES;
}

void View_AddRenderEntity(const RefEntity& entity) {
    if (view_scene.entity_count >= View_MaxEntities()) return;
    RefEntity& slot = view_scene.entities[view_scene.entity_count];
    // Copied before the hook is asked, so the hook may change the entry without touching the
    // caller's entity.
    slot = entity;
    // A refused entity does not raise the count, so the next one added overwrites its slot.
    if (const auto keep = engine_patch_record.view.hooks.scene_entity; keep && !keep(&slot)) return;
    ++view_scene.entity_count;
}

namespace {

void AddParticleTo(SceneParticle* list, int& count, int limit, const Vector3& origin, int colour, float alpha,
                   int kind, int stamp) {
    if (count >= limit) return;
    SceneParticle& p = list[count++];
    p.origin = origin;
    p.colour = colour;
    p.alpha = alpha;
    p.kind = kind;
    p.stamp = stamp;
}

void AddLightTo(SceneLight* list, int& count, int limit, const Vector3& origin, float intensity, float red,
                float green, float blue) {
    if (count >= limit) return;
    SceneLight& l = list[count++];
    // Slots are reused from frame to frame, so the entry is reset before its fields are set.
    l = SceneLight{};
    l.origin = origin;
    l.intensity = intensity;
    l.red = red;
    l.green = green;
    l.blue = blue;
}

}  // namespace

void View_AddParticle(const Vector3& origin, int colour, float alpha, int kind, int stamp) {
    AddParticleTo(view_scene.particles, view_scene.particle_count, VIEW_MAX_PARTICLES, origin, colour, alpha, kind,
                  stamp);
}

// Weather has a list and limit of its own, so it cannot crowd out ordinary particles, and
// cl_particles 0 leaves it visible.
void View_AddWeatherParticle(const Vector3& origin, int colour, float alpha, int kind, int stamp) {
    AddParticleTo(view_scene.weather, view_scene.weather_count, VIEW_MAX_WEATHER, origin, colour, alpha, kind,
                  stamp);
}

void View_AddDynamicLight(const Vector3& origin, float intensity, float red, float green, float blue) {
    AddLightTo(view_scene.lights, view_scene.light_count, VIEW_MAX_LIGHTS, origin, intensity, red, green, blue);
}

void View_AddFlareLight(const Vector3& origin, float intensity, float red, float green, float blue) {
    AddLightTo(view_scene.flares, view_scene.flare_count, VIEW_MAX_FLARES, origin, intensity, red, green, blue);
}

void View_AddSurfaceMark(const Vector3& origin, float radius, float strength, float red, float green, float blue) {
    if (view_scene.mark_count >= VIEW_MAX_MARKS) return;
    SceneMark& m = view_scene.marks[view_scene.mark_count++];
    m = SceneMark{};
    m.origin = origin;
    m.radius = radius;
    m.strength = strength;
    m.red = red;
    m.green = green;
    m.blue = blue;
}

void View_SetLightStyle(int style, float red, float green, float blue) {
    // The table is indexed right after this check, so it relies on the error call not returning.
    if (style < 0 || style >= MAX_LIGHT_STYLES) Com_RaiseError(ERROR_ABORT_GAME, "Bad light style %i", style);
    SceneLightStyle& s = view_scene.light_styles[style];
    s.red = red;
    s.green = green;
    s.blue = blue;
    // The sum and not the average: 1, 1, 1 gives 3.
    s.white = red + green + blue;
}

float View_ComputeFovY(float fov_x, float width, float height) {
    // Written so that a NaN from a bad player state is refused as well.
    if (!(fov_x >= 1 && fov_x <= 179)) Com_RaiseError(ERROR_ABORT_GAME, "Bad fov: %f", double(fov_x));
    constexpr double kPi = 3.14159265358979323846;
    // fov_x / 360 * pi is half the angle in radians, and x is the distance at which the width
    // fills it. For 90 degrees at 640 by 480, x is 640 and the result is about 73.7 degrees.
    const double x = double(width) / std::tan(double(fov_x) / 360 * kPi);
    return float(std::atan(double(height) / x) * 360 / kPi);
}

void View_TestParticles() {
    const float alpha = View_Vars().testparticles->value;
    const Vector3& o = cl_view.def.view_origin;
    // Takes the whole list, replacing the particles gathered for this frame.
    view_scene.particle_count = VIEW_MAX_PARTICLES;
    for (int i = 0; i < VIEW_MAX_PARTICLES; ++i) {
        const float d = float(i) * 0.25f;
        // Particles form an 8 by 8 grid across the view, from -14 to 14 in steps of 4. Each is a
        // quarter unit farther away than the one before, so the pattern repeats every 64
        // particles, 16 units deeper.
        const float r = 4 * (float(i & 7) - 3.5f);
        const float u = 4 * (float((i >> 3) & 7) - 3.5f);
        SceneParticle& p = view_scene.particles[i];
        for (int j = 0; j < 3; ++j)
            p.origin[j] = o[j] + cl_view.forward[j] * d + cl_view.right[j] * r + cl_view.up[j] * u;
        p.colour = 8;
        p.alpha = alpha;
    }
}

void View_TestLights() {
    const Vector3& o = cl_view.def.view_origin;
    view_scene.light_count = VIEW_MAX_LIGHTS;
    for (int i = 0; i < VIEW_MAX_LIGHTS; ++i) {
        SceneLight& l = view_scene.lights[i];
        l = SceneLight{};
        const int r = i % 4;
        // Lights stand in rows of four, the first row 128 units ahead and the next ones 64 apart.
        // Light 5 is 192 units ahead and 32 to the left.
        const float f = float((i / 4) + 2) * 64;
        const float s = (float(r) - 1.5f) * 64;
        for (int j = 0; j < 3; ++j) l.origin[j] = o[j] + cl_view.forward[j] * f + cl_view.right[j] * s;
        // Runs from 1 to 6 and its bits switch the colours, so no light is black or white; 3 gives
        // red and green.
        const int k = (i % 6) + 1;
        l.red = float(k & 1);
        l.green = float((k >> 1) & 1);
        l.blue = float((k >> 2) & 1);
        l.intensity = 200;
    }
}

void View_SortEntities() {
    // Handles are compared as addresses through std::less, which gives a total
    // order even for pointers into different blocks.
    std::less<const void*> before;
    // Entities with the same model and skin end up side by side, and the stable sort keeps those
    // in the order they were added.
    std::stable_sort(view_scene.entities, view_scene.entities + view_scene.entity_count,
                     [&](const RefEntity& a, const RefEntity& b) {
                         if (a.model != b.model) return before(a.model, b.model);
                         return before(a.skin, b.skin);
                     });
}
