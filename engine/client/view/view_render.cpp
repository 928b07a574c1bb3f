// One rendered view: rebuild the scene from the current frame (or keep the
// last one while paused), fill the view definition, hand it to the renderer,
// then the statistics and the crosshair.
#include <cstdio>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sys.h"
#include "shared/stat_slots.h"
#include "shared/render_flags.h"

namespace {

// Draws one view of the game per call. View_RenderFrame refills the flares, has RebuildScene
// gather the scene and complete cl_view.def unless the game is paused, and passes the definition
// to the renderer. The statistics, the dirty area and the crosshair then use that same definition,
// so they match what was drawn. The scene lists live in view_scene and the definition only points
// at them, which is why a paused view can be drawn again without gathering anything.
constexpr float kTestBlend[4] = {1, 0.5f, 0.25f, 0.5f};

void RebuildScene(float stereo_separation) {
    ViewVars& v = View_Vars();
    RefDefinition& d = cl_view.def;

    // Cleared here so that one request forces one rebuild.
    cl.force_view = 0;
    View_ClearScene();
    CL_AddEntities();

    if (v.testparticles->value != 0) View_TestParticles();
    // cl_testentities adds nothing.
    if (v.testlights->value != 0) View_TestLights();
    // Set after CL_AddEntities so the test colour replaces whatever blend it left in the
    // definition.
    if (v.testblend->value != 0)
        for (int i = 0; i < 4; ++i) d.blend[i] = kTestBlend[i];

    // Shifts the eye sideways along the view's right vector; a separation of 0 leaves it centred.
    if (stereo_separation != 0)
        for (int i = 0; i < 3; ++i) d.view_origin[i] += stereo_separation * cl_view.right[i];
    // A sixteenth off the grid keeps the eye out of the planes of axial walls.
    for (int i = 0; i < 3; ++i) d.view_origin[i] += 0.0625f;

    // The rectangle has to be known before the vertical field of view, which depends on its width
    // and height.
    view_upcalls.view_rect(&d.x, &d.y, &d.width, &d.height);
    // The hook receives fov_x by address, so it can change the horizontal angle as well as return
    // the vertical one.
    if (const auto adjust = engine_patch_record.view.hooks.adjust_fov)
        d.fov_y = adjust(&d.fov_x, float(d.width), float(d.height));
    else
        d.fov_y = View_ComputeFovY(d.fov_x, float(d.width), float(d.height));
    d.time = float(cl.time) * 0.001f;
    d.area_bits = cl.frame.area_bits;

    // The switches empty the finished lists, so they must come after everything is added and
    // before the counts are copied below. Weather, flares and marks are not affected by them.
    if (v.entities->value == 0) view_scene.entity_count = 0;
    if (v.particles->value == 0) view_scene.particle_count = 0;
    if (v.lights->value == 0) view_scene.light_count = 0;
    if (v.blend->value == 0) d.blend[0] = d.blend[1] = d.blend[2] = 0;

    d.entity_count = view_scene.entity_count;
    d.entities = view_scene.entities;
    d.light_count = view_scene.light_count;
    d.lights = view_scene.lights;
    d.particle_count = view_scene.particle_count;
    d.particles = view_scene.particles;
    d.weather_count = view_scene.weather_count;
    d.weather = view_scene.weather;
    d.flare_count = view_scene.flare_count;
    d.flares = view_scene.flares;
    d.mark_count = view_scene.mark_count;
    d.marks = view_scene.marks;
    d.light_styles = view_scene.light_styles;
    d.render_flags = cl.frame.player_state.render_flags;
    if (v.paused->value != 0) d.render_flags |= VRF_PAUSED;

    // Sorts the table in place; d.entities already points at it, so the definition sees the new
    // order.
    View_SortEntities();
}

}  // namespace

void View_RenderFrame(float stereo_separation) {
    ViewVars& v = View_Vars();
    if (cls.state != CONN_ACTIVE || !cl.refresh_prepared || view_upcalls.main_menu_shown()) return;

    if (v.timedemo->value != 0) {
        // A start time of 0 means the run has not begun, so the clock starts with the first frame
        // drawn.
        if (!cl.timedemo_start) cl.timedemo_start = Sys_ElapsedMs();
        ++cl.timedemo_frames;
    }

    // Runs before RebuildScene, whose View_ClearScene leaves the flare count alone, so these
    // flares survive into the definition.
    View_RunFlares();

    if (cl.frame.valid && (cl.force_view || v.paused->value == 0)) RebuildScene(stereo_separation);
    // The flare pass refills its list every frame, paused or not.
    cl_view.def.flare_count = view_scene.flare_count;
    cl_view.def.flares = view_scene.flares;

    ref.RenderScene(&cl_view.def);

    const RefDefinition& d = cl_view.def;
    if (v.stats->value != 0) {
        const auto line = engine_patch_record.screen.render_speeds;
        // A hook that returns nonzero has taken care of the line; otherwise the default one is
        // printed.
        if (!line || !line(&d, cl.frame.entity_count))
            Com_Print("ent:%i  lt:%i  part:%i\n", d.entity_count, d.light_count, d.particle_count);
    }
    if (v.log_stats->value != 0) {
        if (FILE* f = Com_StatsFile()) fprintf(f, "%i,%i,%i,", d.entity_count, d.light_count, d.particle_count);
    }

    // Two opposite corners mark the whole rectangle. The second is the last pixel inside: x 0 and
    // width 320 give 319.
    view_upcalls.mark_dirty_point(d.x, d.y);
    view_upcalls.mark_dirty_point(d.x + d.width - 1, d.y + d.height - 1);
    View_DrawCrosshair();
}

void View_DrawCrosshair() {
    ConsoleVariable* crosshair = View_Vars().crosshair;
    if (crosshair->value == 0 || cl.frame.player_state.stats[STAT_CINEMATIC] != 0) return;
    // The flag is used up here, so a changed crosshair reloads its picture once, before its size
    // is asked for below.
    if (crosshair->modified) {
        crosshair->modified = 0;
        view_upcalls.register_hud_pics();
    }
    int w = 0, h = 0;
    const char* name = view_upcalls.crosshair(&w, &h);
    if (!name[0]) return;
    const RefDefinition& d = cl_view.def;
    // Centred in the view rectangle, not on the screen: x 0, width 320 and a picture 16 wide give
    // 152.
    const int x = d.x + (d.width - w) / 2, y = d.y + (d.height - h) / 2;
    if (engine_patch_record.screen.draw_crosshair)
        engine_patch_record.screen.draw_crosshair(x, y, name);
    else
        ref.DrawPic(x, y, name);
}
