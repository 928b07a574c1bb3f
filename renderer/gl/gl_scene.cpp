// The 3-D view: projection for the view rectangle, the view frustum, and the
// passes of a scene in order: dynamic lights, the world, opaque entities,
// translucent surfaces, translucent entities far to near, beams (the
// library's laser beams after the renderer's own), particles
// and weather, renderer effects, flares, then the view blend.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "renderer/gl/gl_local.h"

namespace {

constexpr float kNear = 4.0f, kFar = 8192.0f;

void SetupFrustum() {
    const float a = gl.view.fov_x * 0.5f * float(M_PI) / 180.0f, b = gl.view.fov_y * 0.5f * float(M_PI) / 180.0f;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    for (int k = 0; k < 3; ++k) {
        gl.frustum[0][k] = gl.forward[k] * sa + gl.right[k] * ca;
        gl.frustum[1][k] = gl.forward[k] * sa - gl.right[k] * ca;
        gl.frustum[2][k] = gl.forward[k] * sb - gl.up[k] * cb;
        gl.frustum[3][k] = gl.forward[k] * sb + gl.up[k] * cb;
    }
    for (auto& p : gl.frustum)
        p[3] = p[0] * gl.view.view_origin[0] + p[1] * gl.view.view_origin[1] + p[2] * gl.view.view_origin[2];
}

void Setup3D() {
    const int x = gl.view.x, y = gl.height - (gl.view.y + gl.view.height), w = gl.view.width, h = gl.view.height;
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float ymax = kNear * std::tan(gl.view.fov_y * float(M_PI) / 360.0f);
    const float xmax = kNear * std::tan(gl.view.fov_x * float(M_PI) / 360.0f);
    glFrustum(-xmax, xmax, -ymax, ymax, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90, 1, 0, 0);   // z up
    glRotatef(90, 0, 0, 1);    // x forward
    glRotatef(-gl.view.view_angles[2], 1, 0, 0);
    glRotatef(-gl.view.view_angles[0], 0, 1, 0);
    glRotatef(-gl.view.view_angles[1], 0, 0, 1);
    glTranslatef(-gl.view.view_origin[0], -gl.view.view_origin[1], -gl.view.view_origin[2]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(0, 0, 0, 1);
    // Shadows and the translucency pass mark the stencil buffer (with the
    // library, when there is one).
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | (gl.world ? 0 : GL_COLOR_BUFFER_BIT) | (Gl_StencilPassOn() ? GL_STENCIL_BUFFER_BIT : 0));
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
}

bool Translucent(const RefEntity& e) { return (e.flags & RENDER_TRANSLUCENT) && e.alpha > 0 && e.alpha < 1; }

bool EntityDrawing() { return ref_patch_record.switches.entity_drawing != 0; }

float DistanceSq(const RefEntity* e) {
    float c[3], d = 0;
    Gl_EntityCentre(*e, c);
    for (int k = 0; k < 3; ++k) d += (c[k] - gl.view.view_origin[size_t(k)]) * (c[k] - gl.view.view_origin[size_t(k)]);
    return d;
}

// 0 a body, 2 legs, 1 anything else: at equal distance a character's body
// is drawn before its legs.
int PartRank(const RefEntity* e) {
    const GlModel* m = reinterpret_cast<const GlModel*>(e->model);
    if (!m) return 1;
    if (strstr(m->name, "body.mdx")) return 0;
    if (strstr(m->name, "legs.mdx")) return 2;
    return 1;
}

// With the library the translucent entities wait, far to near, for the
// translucent surfaces to draw them among themselves.
void QueueTranslucentEntities() {
    gl.pending.clear();
    if (!EntityDrawing() || !gl.view.entities || gl.view.entity_count <= 0) return;
    if (gl.cv.drawentities && gl.cv.drawentities->value == 0) return;
    for (int i = 0; i < gl.view.entity_count; ++i) {
        const RefEntity& e = gl.view.entities[i];
        if (!(e.flags & RENDER_BEAM) && Translucent(e)) gl.pending.push_back(&e);
    }
    std::stable_sort(gl.pending.begin(), gl.pending.end(), [](const RefEntity* a, const RefEntity* b) {
        const float da = DistanceSq(a), db = DistanceSq(b);
        if (da != db) return da > db;
        return PartRank(a) < PartRank(b);
    });
}

// The world walk keeps every translucent surface of a leaf in view, also
// those of the leaf that lie outside the view (behind the viewer). They draw
// nothing, but they would start the stencil pass and with it the second run
// of the beam and particle steps: only surfaces whose bounds reach into the
// view are kept.
void DropTranslucentOutOfView() {
    if (!gl.world) return;
    const std::vector<GlVertex>& vertices = gl.world->vertices;
    // A brush entity's surface is where its entity placed it.
    auto out_of_view = [&](const GlTranslucent& t) {
        const GlSurface* s = t.surface;
        if (s->vertex_count <= 0 || s->first_vertex < 0 || size_t(s->first_vertex) + size_t(s->vertex_count) > vertices.size())
            return false;
        float mins[3], maxs[3];
        for (int i = 0; i < s->vertex_count; ++i) {
            float x[3];
            Gl_ModelToWorld(t.owner, vertices[size_t(s->first_vertex + i)].xyz, x);
            for (int k = 0; k < 3; ++k) {
                mins[k] = i ? std::min(mins[k], x[k]) : x[k];
                maxs[k] = i ? std::max(maxs[k], x[k]) : x[k];
            }
        }
        return Gl_CullBox(mins, maxs);
    };
    gl.translucent.erase(std::remove_if(gl.translucent.begin(), gl.translucent.end(), out_of_view), gl.translucent.end());
}

// Whether a translucent entity waiting for the translucent surfaces may mark
// pixels: not a depth-hacked one (it leaves the area unmarked), not one its
// drawing step culls (the same boxes as those steps take). Sprites are not
// culled: they may.
bool EntityMayMark(const RefEntity& e) {
    const GlModel* m = reinterpret_cast<const GlModel*>(e.model);
    if (!m || (e.flags & RENDER_DEPTHHACK)) return false;
    float mins[3], maxs[3];
    if (m->kind == MODEL_BRUSH) {
        if (!gl.world || m->submodel <= 0 || m->submodel >= int(gl.world->submodels.size())) return false;
        const GlSubModel& sm = gl.world->submodels[size_t(m->submodel)];
        const bool turned = e.angles[0] != 0 || e.angles[1] != 0 || e.angles[2] != 0;
        for (int k = 0; k < 3; ++k) {
            mins[k] = e.origin[size_t(k)] + (turned ? -m->radius : sm.mins[k]);
            maxs[k] = e.origin[size_t(k)] + (turned ? m->radius : sm.maxs[k]);
        }
        return !Gl_CullBox(mins, maxs);
    }
    if (m->alias) {
        if (e.flags & RENDER_VIEWERMODEL) return false;
        if (e.flags & RENDER_WEAPONMODEL) return true;
        const float radius = m->radius * std::max(1.0f + e.scale, 1.0f);
        for (int k = 0; k < 3; ++k) {
            mins[k] = e.origin[size_t(k)] - radius;
            maxs[k] = e.origin[size_t(k)] + radius;
        }
        return !Gl_CullBox(mins, maxs);
    }
    return m->sprite != nullptr;
}

// Something see-through is in view: a translucent surface (those out of
// view are dropped before) or a waiting entity that may mark.
bool SeeThroughInView() {
    if (!gl.translucent.empty()) return true;
    return std::any_of(gl.pending.begin(), gl.pending.end(), [](const RefEntity* e) { return EntityMayMark(*e); });
}

void DrawEntities() {
    if (!gl.view.entities || gl.view.entity_count <= 0) return;
    if (gl.cv.drawentities && gl.cv.drawentities->value == 0) return;
    for (int i = 0; i < gl.view.entity_count; ++i) {
        const RefEntity& e = gl.view.entities[i];
        if (!(e.flags & RENDER_BEAM) && !Translucent(e)) Gl_DrawEntity(e);
    }
}

// Translucent entities far to near, then beams.
void DrawTranslucentEntities() {
    if (!gl.view.entities || gl.view.entity_count <= 0) return;
    if (gl.cv.drawentities && gl.cv.drawentities->value == 0) return;
    std::vector<const RefEntity*> list;
    for (int i = 0; i < gl.view.entity_count && !EntityDrawing(); ++i)
        if (!(gl.view.entities[i].flags & RENDER_BEAM) && Translucent(gl.view.entities[i]))
            list.push_back(&gl.view.entities[i]);
    auto dist = [](const RefEntity* e) {
        float d = 0;
        for (int k = 0; k < 3; ++k) {
            const float v = e->origin[size_t(k)] - gl.view.view_origin[size_t(k)];
            d += v * v;
        }
        return d;
    };
    std::stable_sort(list.begin(), list.end(), [&](const RefEntity* a, const RefEntity* b) { return dist(a) > dist(b); });
    for (const RefEntity* e : list) Gl_DrawEntity(*e);
    for (int i = 0; i < gl.view.entity_count; ++i)
        if (gl.view.entities[i].flags & RENDER_BEAM) Gl_DrawBeam(&gl.view.entities[i]);
}

// The steps after the translucent surfaces: beams (the library's laser
// beams after the renderer's own), particles and weather.
void DrawAfterTranslucency() {
    DrawTranslucentEntities();
    Gl_DrawLaserBeams();
    const float size = gl.cv.particle_size ? std::max(gl.cv.particle_size->value, 0.5f) : 2.0f;
    Gl_DrawParticles(gl.view.particles, gl.view.particle_count, size);
    Gl_DrawParticles(gl.view.weather, gl.view.weather_count, size * 0.75f);
}

// After a marking pass the steps are drawn twice: outside the marked area as
// they are, then inside it with their alphas scaled by the pass. Each pixel
// is drawn by one of the two.
void DrawAfterTranslucencyInPasses() {
    if (gl.stencil.state != STENCIL_PASS_MARKING) {
        DrawAfterTranslucency();
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, GL_STENCIL_MARK, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    DrawAfterTranslucency();
    Gl_StencilPassDraw(&gl.stencil);
    Gl_StencilPassApply();
    DrawAfterTranslucency();
    gl.stencil.state = STENCIL_PASS_OFF;
    Gl_StencilPassApply();
}

}  // namespace

void Gl_DrawEntity(const RefEntity& e) {
    const GlModel* m = reinterpret_cast<const GlModel*>(e.model);
    if (!m) return;
    if (m->kind == MODEL_BRUSH) Gl_DrawBrushModel(&e, m);
    else if (m->alias) Gl_DrawAliasModel(&e, m);
    else if (m->sprite) Gl_DrawSprite(&e, m);
}

bool Gl_StencilPassOn() {
    const RefPatchSwitches& s = ref_patch_record.switches;
    return s.entity_drawing && s.stencil_pass && ref_patch_record.gl.stencil_bits > 0;
}

// Without anything see-through in view the marking would stay empty and the
// steps after it would run a second time for nothing: the pass stays off.
void Gl_StencilPassBegin() {
    if (!Gl_StencilPassOn() || gl.stencil.state != STENCIL_PASS_OFF || !SeeThroughInView()) return;
    Gl_StencilPassMark(&gl.stencil);
    Gl_StencilPassApply();
}

void Gl_StencilPassApply() {
    switch (gl.stencil.state) {
        case STENCIL_PASS_MARKING:
            if (gl.stencil_unmarked) {
                glDisable(GL_STENCIL_TEST);
                break;
            }
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, GL_STENCIL_MARK, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            break;
        case STENCIL_PASS_DRAWING:
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, GL_STENCIL_MARK, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        default:
            glDisable(GL_STENCIL_TEST);
            break;
    }
}

void Gl_EntityCentre(const RefEntity& e, float* centre) {
    const GlModel* m = reinterpret_cast<const GlModel*>(e.model);
    for (int k = 0; k < 3; ++k) {
        centre[k] = e.origin[size_t(k)];
        if (m && m->kind == MODEL_BRUSH) centre[k] += (m->mins[k] + m->maxs[k]) * 0.5f;
    }
}

void Gl_AngleVectors(const Vector3& angles, float* f, float* r, float* u) {
    const float yaw = angles[1] * float(M_PI) / 180.0f, pitch = angles[0] * float(M_PI) / 180.0f;
    const float roll = angles[2] * float(M_PI) / 180.0f;
    const float sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    const float sr = std::sin(roll), cr = std::cos(roll);
    f[0] = cp * cy;
    f[1] = cp * sy;
    f[2] = -sp;
    r[0] = -sr * sp * cy + cr * sy;
    r[1] = -sr * sp * sy - cr * cy;
    r[2] = -sr * cp;
    u[0] = cr * sp * cy + sr * sy;
    u[1] = cr * sp * sy - sr * cy;
    u[2] = cr * cp;
}

bool Gl_CullBox(const float* mins, const float* maxs) {
    for (const auto& p : gl.frustum) {
        float v[3];
        for (int k = 0; k < 3; ++k) v[k] = p[k] >= 0 ? maxs[k] : mins[k];
        if (p[0] * v[0] + p[1] * v[1] + p[2] * v[2] - p[3] < 0) return true;
    }
    return false;
}

void Gl_RegisterSceneVariables() {
    GlCvars& c = gl.cv;
    c.drawworld = gl.ri.GetVariable("r_drawworld", "1", 0);
    c.drawentities = gl.ri.GetVariable("r_drawentities", "1", 0);
    c.fullbright = gl.ri.GetVariable("r_fullbright", "0", 0);
    c.novis = gl.ri.GetVariable("r_novis", "0", 0);
    c.lockpvs = gl.ri.GetVariable("r_lockpvs", "0", 0);
    c.lerpmodels = gl.ri.GetVariable("r_lerpmodels", "1", 0);
    c.lightmap = gl.ri.GetVariable("gl_lightmap", "0", 0);
    c.modulate = gl.ri.GetVariable("gl_modulate", "1", CVAR_ARCHIVE);
    c.dynamic = gl.ri.GetVariable("gl_dynamic", "1", CVAR_ARCHIVE);
    c.gamma = gl.ri.GetVariable("vid_gamma", "0.6", CVAR_ARCHIVE);
    c.intensity = gl.ri.GetVariable("gl_intensity", "1", CVAR_ARCHIVE);
    c.maxtexsize = gl.ri.GetVariable("gl_maxtexsize", "1024", CVAR_ARCHIVE);
    c.particle_size = gl.ri.GetVariable("gl_particle_size", "2", CVAR_ARCHIVE);
    c.dewobble = gl.ri.GetVariable("r_dewobble", "1", CVAR_ARCHIVE);
    c.directional = gl.ri.GetVariable("r_directional_lighting", "2", CVAR_ARCHIVE);
    c.gunalpha = gl.ri.GetVariable("cl_gunalpha", "1", 0);
}

void Gl_RenderScene(const RefDefinition* v) {
    if (!gl.window || !v || v->width <= 0 || v->height <= 0) return;
    gl.view = *v;
    gl.frame++;
    gl.stencil = GlStencilPass{};
    gl.stencil_unmarked = false;
    // A table in which no style has any light means the client runs no
    // styles (yet): the world is drawn at its compiled light.
    if (gl.view.light_styles) {
        bool any = false;
        for (int i = 0; i < MAX_LIGHT_STYLES && !any; ++i) any = gl.view.light_styles[i].white != 0;
        if (!any) gl.view.light_styles = nullptr;
    }
    Gl_AngleVectors(gl.view.view_angles, gl.forward, gl.right, gl.up);
    SetupFrustum();
    Setup3D();
    Gl_MarkLights();
    Gl_DrawWorld();
    DrawEntities();
    QueueTranslucentEntities();
    DropTranslucentOutOfView();
    Gl_DrawTranslucentSurfaces();
    DrawAfterTranslucencyInPasses();
    Gl_DrawEffects();
    Gl_DrawFlares();
    Gl_DrawMarks();
    Gl_DrawViewBlend();
    Gl_Set2D();
    RefPatchCounters& n = ref_patch_record.counters;
    ++n.scenes;
    n.entities = std::max(v->entity_count, 0);
    n.lights = std::max(v->light_count, 0);
    n.particles = std::max(v->particle_count, 0) + std::max(v->weather_count, 0);
    n.effects = Gl_LiveEffects();
    // The client sends the light at the viewer with every move: the game's
    // characters do not see a player standing in the dark.
    float colour[3];
    const float light = Gl_LightPoint(gl.view.view_origin.data(), colour);
    if (gl.ri.SetVariableValue) gl.ri.SetVariableValue("r_lightlevel", 150.0f * std::min(light, 1.7f));
}
