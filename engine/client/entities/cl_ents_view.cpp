// The view origin and angles of a rendered frame (first person, driving or the
// chase camera), its field of view and blend, and the view weapon.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/client/entities/cl_predict.h"
#include "shared/stat_slots.h"
#include "shared/trace_masks.h"
#include "shared/render_flags.h"

namespace {

// More than this between two frames' origins (1/8 units) is a teleport.
constexpr int kTeleportDistance = 2048;

bool Driving(int move_type) { return move_type == PMT_TEST_BIKE || move_type == PMT_TEST_THRUSTER; }

void ComputeVectors() {
    Ang_ToVectors(cl_view.def.view_angles, &cl_view.forward, &cl_view.right, &cl_view.up);
}

// The player state of the frame before the current one, when that frame
// arrived and no teleport lies between them; else the current one.
const PlayerState& PreviousPlayerState(const PlayerState& ps) {
    const ClientFrame& old = cl.frames[(cl.frame.server_frame - 1) & CL_FRAME_MASK];
    if (!old.valid || old.server_frame != cl.frame.server_frame - 1) return ps;
    const PlayerState& ops = old.player_state;
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(ops.move.origin[i]) - int(ps.move.origin[i])) > kTeleportDistance) return ps;
    if (ps.stats[STAT_NOTICE] != 0) return ps;
    return ops;
}

void ChaseCamera(const PlayerState& ps) {
    ViewVars& v = View_Vars();
    RefDefinition& d = cl_view.def;
    const int move_type = ps.move.move_type;
    const float distance = v.cam_dist->value;

    Vector3 forward, up;
    if (Driving(move_type)) {
        Ang_ToVectors(cl_ent_view.model_angles, &forward, nullptr, &up);
    } else {
        forward = cl_view.forward;
        up = cl_view.up;
    }

    Vector3& dir = cl_ent_view.camera_dir;
    Vector3 look;
    const int last = cl_ent_view.camera_time;
    if (last < 0 || last > cl.time || cl.time - last > 1000) {
        for (int i = 0; i < 3; ++i) {
            dir[i] = -distance * forward[i];
            look[i] = -forward[i];
        }
    } else {
        const float k = float(cl.time - last) * 0.001f * v.cam_speed->value;
        for (int i = 0; i < 3; ++i) dir[i] += (-std::fabs(distance) * forward[i] - dir[i]) * k;
        look = dir;
        Vec_Normalize(look);
    }

    if (move_type == PMT_TEST_THRUSTER) d.view_origin[2] += 8;
    Vector3 end;
    Vec_MultiplyAdd(d.view_origin, distance, look, end);
    end[2] += v.cam_zofs->value - 12;

    const Vector3 box_min{-8, -8, -8}, box_max{8, 8, 8};
    // The world alone stops the camera, with the mask the client trace uses.
    const TraceResult tr = CM_TraceBox(d.view_origin, end, box_min, box_max, 0, MASK_SHOT);
    Vector3 aim;
    for (int i = 0; i < 3; ++i) aim[i] = d.view_origin[i] + 64 * forward[i] - 12 * up[i];
    const Vector3 to_aim{aim[0] - tr.end[0], aim[1] - tr.end[1], aim[2] - tr.end[2]};
    Vec_ToAngles(to_aim, d.view_angles);
    d.view_origin = tr.end;
    cl_ent_view.camera_time = cl.time;
    ComputeVectors();
}

}  // namespace

void CL_ComputeViewOrigin() {
    ViewVars& v = View_Vars();
    RefDefinition& d = cl_view.def;
    const float lerp = cl_ent_view.lerp_fraction;
    const PlayerState& ps = cl.frame.player_state;
    const PlayerState& ops = PreviousPlayerState(ps);
    const int move_type = ps.move.move_type;
    const int move_flags = ps.move.move_flags;
    const bool chase = (move_flags & MOVE_CHASE_VIEW) != 0;

    if (v.predict->value == 0 || (move_flags & (MOVE_NOT_PREDICTED | MOVE_CHASE_VIEW))) {
        for (int i = 0; i < 3; ++i) {
            const float from = float(ops.move.origin[i]) * 0.125f + ops.view_offset[i];
            const float to = float(ps.move.origin[i]) * 0.125f + ps.view_offset[i];
            d.view_origin[i] = from + lerp * (to - from);
        }
    } else {
        for (int i = 0; i < 3; ++i)
            d.view_origin[i] = cl.predicted_origin[i] + ops.view_offset[i] +
                               lerp * (ps.view_offset[i] - ops.view_offset[i]) -
                               (1 - lerp) * cl.prediction_error[i];
        // Smooth out a stair step over a tenth of a second.
        const int elapsed = cls.real_time - cl.predicted_step_time;
        if (elapsed < 100) d.view_origin[2] -= cl.predicted_step * float(100 - elapsed) * 0.01f;
    }

    // A demo's view looks where the recorded player looked.
    const bool watched = cl.attract_loop && engine_patch_record.net.flags.demo_not_predicted;
    if (move_type < PMT_CORPSE && !watched) {
        d.view_angles = cl.predicted_angles;
    } else {
        for (int i = 0; i < 3; ++i) d.view_angles[i] = Ang_Lerp(ops.view_angles[i], ps.view_angles[i], lerp);
    }
    for (int i = 0; i < 3; ++i) d.view_angles[i] += Ang_Lerp(ops.kick_angles[i], ps.kick_angles[i], lerp);
    if (const auto demo_view = engine_patch_record.client.demo_view) demo_view(&d.view_angles[0]);
    ComputeVectors();

    if (cl_ent_view.flame_note && move_type < PMT_CORPSE) {
        if (const auto stream = engine_patch_record.view.hooks.flame_stream)
            stream(&cl_ent_view.flame_entity, &cl_ent_view.flame_state, 1);
        else
            CL_AddFlameStream(cl_ent_view.flame_entity, cl_ent_view.flame_state, 1);
    }

    if (!chase) {
        if (Driving(move_type)) {
            for (int i = 0; i < 3; ++i) d.view_angles[i] = ps.kick_angles[i] + cl_ent_view.model_angles[i];
            d.view_angles[ROLL] = ps.kick_angles[ROLL] - cl_ent_view.model_angles[ROLL];
            ComputeVectors();
            d.view_origin[2] -= ps.view_offset[2];
            for (int i = 0; i < 3; ++i) d.view_origin[i] += ps.view_offset[2] * cl_view.up[i];
        }
    } else {
        if (const auto chase_view = engine_patch_record.view.hooks.chase_view) chase_view(&ps);
        ChaseCamera(ps);
    }

    d.fov_x = ops.fov + lerp * (ps.fov - ops.fov);
    if (const auto values = engine_patch_record.view.hooks.view_values) {
        // The library's timed records give the offset, kick and fov drawn.
        Vector3 offset, kick;
        for (int i = 0; i < 3; ++i) {
            offset[i] = ops.view_offset[i] + lerp * (ps.view_offset[i] - ops.view_offset[i]);
            kick[i] = Ang_Lerp(ops.kick_angles[i], ps.kick_angles[i], lerp);
        }
        const Vector3 engine_offset = offset, engine_kick = kick;
        values(&offset, &kick, &d.fov_x);
        if (!chase && !Driving(move_type)) {
            for (int i = 0; i < 3; ++i) {
                d.view_origin[i] += offset[i] - engine_offset[i];
                d.view_angles[i] += kick[i] - engine_kick[i];
            }
            ComputeVectors();
        }
    }
    for (int i = 0; i < 4; ++i) d.blend[i] = ps.blend[i];

    if (!chase) CL_AddViewWeapon(ps, ops);
}

namespace {

// The driver's view of the car: its bonnet and dashboard drawn before the
// eyes in place of a weapon, the speedometer's needle on the frame of the
// car's speed (frame 0 standing, the last frame at the top speed or more).
// Bonnet and dashboard, the gauges' dials, their needles.
constexpr const char* kCockpitModels[] = {"models/vehicles/cars/viper/cockpit.md2",
                                          "models/vehicles/cars/viper/dials.md2",
                                          "models/vehicles/cars/viper/needles.md2"};
constexpr int kCockpitLastFrame = 31;
constexpr float kCockpitTopSpeed = 800;   // units per second
constexpr float kServerFrameSeconds = 0.1f;
RefModel* g_cockpit[3] = {};
bool g_cockpit_loaded = false;   // loaded on the level's first drive

// The body a driven car gives its driver's entity.
constexpr const char* kCarBody = "models/vehicles/cars/viper/tris_test.md2";

// Whether the local player drives the car: its entity wears the car's body.
// (The car steps on the server; the player state the client predicts from
// holds the player still.)
bool DrivingCar() {
    const int number = cl.player_number + 1;
    if (number < 1 || number >= MAX_EDICTS) return false;
    const int model = cl_entities[number].current.model_index;
    return model > 0 && model < MAX_MODELS && strcmp(cl.config_strings[CONFIG_MODELS + model], kCarBody) == 0;
}

bool AddCockpit() {
    if (!DrivingCar()) return false;
    if (!g_cockpit_loaded) {
        for (size_t i = 0; i < std::size(kCockpitModels); ++i) g_cockpit[i] = ref.LoadModel(kCockpitModels[i]);
        g_cockpit_loaded = true;
    }
    if (!g_cockpit[0]) return false;
    const RefDefinition& d = cl_view.def;
    // The car's speed over the ground: how far its body went in the last
    // server frame.
    const ClientEntity& body = cl_entities[cl.player_number + 1];
    float moved2 = 0;
    for (int i = 0; i < 2; ++i) {
        const float step = body.current.origin[i] - body.previous.origin[i];
        moved2 += step * step;
    }
    const float share = std::min(1.0f, std::sqrt(moved2) / kServerFrameSeconds / kCockpitTopSpeed);
    for (RefModel* model : g_cockpit) {
        if (!model) continue;
        RefEntity car{};
        car.model = model;
        car.origin = d.view_origin;
        car.old_origin = d.view_origin;
        car.angles = d.view_angles;
        car.frame = car.old_frame = model == g_cockpit[2] ? int(share * float(kCockpitLastFrame) + 0.5f) : 0;
        car.light_refs = cl_ent_view.local_light_refs;
        car.flags = ERF_WEAPON_VIEW;
        car.light_flags |= ELF_LIT;
        View_AddRenderEntity(car);
    }
    return true;
}

}  // namespace

void CL_ForgetDriveModels() {
    for (RefModel*& model : g_cockpit) model = nullptr;
    g_cockpit_loaded = false;
}

void CL_AddViewWeapon(const PlayerState& ps, const PlayerState& ops) {
    if (View_Vars().gun->value == 0 || ps.fov > 90) return;   // zoomed views hide the weapon
    if (AddCockpit()) return;   // a driver holds the wheel, not a gun
    const RefDefinition& d = cl_view.def;
    const float lerp = cl_ent_view.lerp_fraction;

    RefEntity gun{};
    gun.model = cl_view.gun_model ? cl_view.gun_model : CL_ResolveModel(ps.weapon_model);
    if (!gun.model) return;
    gun.light_refs = cl_ent_view.local_light_refs;
    for (int i = 0; i < 3; ++i) {
        gun.origin[i] = d.view_origin[i] + ops.weapon_offset[i] + lerp * (ps.weapon_offset[i] - ops.weapon_offset[i]);
        gun.angles[i] = d.view_angles[i] + Ang_Lerp(ops.weapon_angles[i], ps.weapon_angles[i], lerp);
    }
    gun.back_lerp = 1 - lerp;
    if (cl_view.gun_frame) {
        gun.frame = gun.old_frame = cl_view.gun_frame;
    } else {
        gun.frame = ps.weapon_frame;
        gun.old_frame = gun.frame == 0 ? 0 : ops.weapon_frame;
        if (const auto smooth = engine_patch_record.view.hooks.view_weapon) smooth(&gun, &ps);
    }
    gun.flags = ERF_WEAPON_VIEW;
    gun.light_flags |= ELF_LIT;
    if (ps.render_flags & VRF_WEAPON_LIT) gun.light_flags |= ELF_WEAPON_LIT;
    gun.old_origin = gun.origin;

    // The weapon is drawn from its parts; the main model itself is not added.
    for (const ModelPart& part : ps.weapon_parts) {
        if (!part.model_index) continue;
        gun.part_flag = part.flags;
        gun.model = CL_ResolveModel(part.model_index);
        memcpy(gun.part_skins, part.skins, sizeof(gun.part_skins));
        gun.part_skins_valid = 1;
        View_AddRenderEntity(gun);
    }
}

namespace {

void ComputeViewOriginService() { CL_ComputeViewOrigin(); }
void AddFrameEntitiesService(const ClientFrame* frame) { CL_AddFrameEntities(*frame); }
TraceResult TraceWorldService(const Vector3* start, const Vector3* end, const Vector3* mins, const Vector3* maxs,
                              int mask) {
    const Vector3 zero{0, 0, 0};
    return CM_TraceBox(*start, *end, mins ? *mins : zero, maxs ? *maxs : zero, 0, mask);
}
void ClipService(const Vector3* start, const Vector3* mins, const Vector3* maxs, const Vector3* end,
                 TraceResult* tr) {
    const Vector3 zero{0, 0, 0};
    CL_ClipToFrameEntities(*start, mins ? *mins : zero, maxs ? *maxs : zero, *end, tr);
}
int TraceEntityService(const TraceResult* tr) {
    // The markers are one table: the hit's place in it is the number.
    if (!tr->entity) return -1;
    const auto* first = reinterpret_cast<const char*>(CL_TraceMarker(0));
    const auto step = reinterpret_cast<const char*>(CL_TraceMarker(1)) - first;
    const auto offset = reinterpret_cast<const char*>(tr->entity) - first;
    if (step <= 0 || offset <= 0 || offset % step != 0 || offset / step >= MAX_EDICTS) return -1;
    return int(offset / step);
}
int ContentsService(const Vector3* point) { return CL_PredictContents(*point); }
void FlameStreamService(RefEntity* ent, const EntityState* state, int local) {
    CL_AddFlameStream(*ent, *state, local);
}
void BurningFlamesService(RefEntity* ent, const EntityState* state, const Vector3* position) {
    CL_AddBurningFlames(*ent, *state, *position);
}
void AddLightService(const Vector3* origin, float radius, float red, float green, float blue) {
    View_AddDynamicLight(*origin, radius, red, green, blue);
}

}  // namespace

void CL_InstallViewServices() {
    PatchViewServices& s = engine_patch_record.view.services;
    s.compute_view_origin = ComputeViewOriginService;
    s.add_frame_entities = AddFrameEntitiesService;
    s.trace_world = TraceWorldService;
    s.clip_to_entities = ClipService;
    s.trace_entity = TraceEntityService;
    s.point_contents = ContentsService;
    s.add_flame_stream = FlameStreamService;
    s.add_burning_flames = BurningFlamesService;
    s.free_flame_stream = CL_FreeFlameStream;
    s.add_light = AddLightService;
    s.entities = cl_entities;
    s.view = &cl_view.def;
    s.lerp_fraction = &cl_ent_view.lerp_fraction;
    s.flame_note = &cl_ent_view.flame_note;
    s.flame_entity = &cl_ent_view.flame_entity;
    s.flame_state = &cl_ent_view.flame_state;
}
