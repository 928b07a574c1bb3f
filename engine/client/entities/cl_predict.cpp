// Movement prediction: the shared player movement run over the commands the
// server has not acknowledged, against the world and the current frame's
// solid entities, and the measure of how far the last prediction was off.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/client/client.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/pmove.h"
#include "engine/client/entities/cl_predict.h"
#include "shared/trace_masks.h"

int cl_trace_liquids = 0;
int cl_trace_entities = 1;

namespace {

constexpr int kTeleportMiss = 640;   // 80 units in 1/8 units
constexpr int kBrushModelSolid = 31;

// What a clear trace reports as its surface while no world may be asked.
SurfaceInfo g_no_surface;

// Markers the traces report as the entity they hit: only compared, never read.
char g_markers[MAX_EDICTS];

float Value(const ConsoleVariable* v) { return v ? v->value : 0; }

const EntityState* FrameEntity(int i) {
    return &cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()];
}

// The collision model of a brush entity, or null when the level has none.
const InlineModel* BrushModel(const EntityState* ent) {
    if (ent->model_index < 0 || ent->model_index >= MAX_MODELS) return nullptr;
    return cl.model_clip[ent->model_index];
}

// A trace whose swept box stays clear of an entity's bounds cannot touch it:
// the entity is skipped without tracing (the result would be unchanged).
struct SweptBounds {
    Vector3 mins, maxs;
};

SweptBounds Sweep(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    constexpr float kMargin = 1.0f;   // well beyond the trace's own epsilon
    SweptBounds b{};
    for (int i = 0; i < 3; ++i) {
        b.mins[i] = std::min(start[i], end[i]) + mins[i] - kMargin;
        b.maxs[i] = std::max(start[i], end[i]) + maxs[i] + kMargin;
    }
    return b;
}

bool Clear(const SweptBounds& b, const Vector3& lo, const Vector3& hi) {
    for (int i = 0; i < 3; ++i) {
        if (lo[i] > b.maxs[i] || hi[i] < b.mins[i]) return true;
    }
    return false;
}

float Radius(const InlineModel* model) {
    float r2 = 0;
    for (int i = 0; i < 3; ++i) {
        const float a = std::max(std::fabs(model->mins[i]), std::fabs(model->maxs[i]));
        r2 += a * a;
    }
    return std::sqrt(r2);
}

}  // namespace

Edict* CL_TraceMarker(int entity_number) {
    if (entity_number < 0 || entity_number >= MAX_EDICTS) entity_number = 0;
    return reinterpret_cast<Edict*>(&g_markers[entity_number]);
}

void CL_SolidBox(int solid, Vector3& mins, Vector3& maxs) {
    const float x = 8.0f * static_cast<float>(solid & 31);
    const float down = 8.0f * static_cast<float>((solid >> 5) & 31);
    const float up = 8.0f * static_cast<float>((solid >> 10) & 63) - 32.0f;
    mins = {-x, -x, -down};
    maxs = {x, x, up};
}

void CL_MeasurePredictionMiss() {
    const bool not_predicted = (cl.frame.player_state.move.move_flags & MOVE_NOT_PREDICTED) != 0;
    // With the patch library a player no longer predicted carries no old
    // error into the view.
    if (not_predicted && engine_patch_record.net.flags.demo_not_predicted) cl.prediction_error = Vector3{};
    if (Value(cl_vars.predict) == 0 || not_predicted) return;

    const int slot = cls.channel.incoming_acknowledged & CMD_MASK;
    int delta[3];
    for (int i = 0; i < 3; ++i) delta[i] = cl.frame.player_state.move.origin[i] - cl.predicted_origins[slot][i];

    const int len = abs(delta[0]) + abs(delta[1]) + abs(delta[2]);
    if (len > kTeleportMiss) {
        cl.prediction_error = {0, 0, 0};
        return;
    }
    if (Value(cl_vars.showmiss) != 0 && (delta[0] || delta[1] || delta[2]))
        Com_Print("prediction miss on %i: %i\n", cl.frame.server_frame, delta[0] + delta[1] + delta[2]);
    for (int i = 0; i < 3; ++i) {
        cl.predicted_origins[slot][i] = cl.frame.player_state.move.origin[i];
        cl.prediction_error[i] = static_cast<float>(delta[i]) * 0.125f;
    }
}

bool CL_ClipWorldCurrent() { return !cl.clip_world || cl.clip_world == CM_WorldSerial(); }

void CL_ClipToFrameEntities(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end,
                            TraceResult* tr) {
    if (!CL_ClipWorldCurrent()) return;
    const SweptBounds swept = Sweep(start, mins, maxs, end);
    // The patch library's pass-through trace sets its own mask for a while.
    const int mask = engine_patch_record.view.clip_mask ? engine_patch_record.view.clip_mask : int(MASK_SHOT);
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState* ent = FrameEntity(i);
        if (!ent->solid) continue;
        if (ent->number == cl.player_number + 1) continue;

        int head_node = 0;
        Vector3 angles{};
        if (ent->solid == kBrushModelSolid) {
            const InlineModel* model = BrushModel(ent);
            if (!model) continue;
            const float r = Radius(model);
            if (Clear(swept, {ent->origin[0] - r, ent->origin[1] - r, ent->origin[2] - r},
                      {ent->origin[0] + r, ent->origin[1] + r, ent->origin[2] + r}))
                continue;
            head_node = model->head_node;
            angles = ent->angles;
        } else {
            Vector3 bmins{}, bmaxs{};
            CL_SolidBox(ent->solid, bmins, bmaxs);
            if (Clear(swept, {ent->origin[0] + bmins[0], ent->origin[1] + bmins[1], ent->origin[2] + bmins[2]},
                      {ent->origin[0] + bmaxs[0], ent->origin[1] + bmaxs[1], ent->origin[2] + bmaxs[2]}))
                continue;
            head_node = CM_SetBoxTree(bmins, bmaxs);
        }
        if (tr->all_solid) return;

        TraceResult trace =
            CM_TraceBoxRotated(start, end, mins, maxs, head_node, mask, ent->origin, angles);
        if (trace.all_solid || trace.start_solid || trace.fraction < tr->fraction) {
            trace.entity = CL_TraceMarker(ent->number);
            if (tr->start_solid) {
                *tr = trace;
                tr->start_solid = 1;
            } else {
                *tr = trace;
            }
        } else if (trace.start_solid) {
            tr->start_solid = 1;
        }
    }
}

TraceResult CL_PredictTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    if (!CL_ClipWorldCurrent()) {
        // The level is on its way out: nothing is in the way.
        TraceResult clear{};
        clear.fraction = 1;
        clear.end = end;
        clear.surface = &g_no_surface;
        return clear;
    }
    int mask = MASK_SHOT;
    if (cl_trace_liquids) mask |= CONTENTS_LIQUID;
    TraceResult tr = CM_TraceBox(start, end, mins, maxs, 0, mask);
    if (tr.fraction < 1.0f) tr.entity = CL_TraceMarker(0);
    if (cl_trace_entities) CL_ClipToFrameEntities(start, mins, maxs, end, &tr);
    return tr;
}

int CL_PredictContents(const Vector3& point) {
    if (!CL_ClipWorldCurrent()) return 0;
    int contents = CM_ContentsAtPoint(point, 0);
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState* ent = FrameEntity(i);
        if (ent->solid != kBrushModelSolid) continue;
        const InlineModel* model = BrushModel(ent);
        if (!model) continue;
        contents |= CM_ContentsAtPointRotated(point, model->head_node, ent->origin, ent->angles);
    }
    return contents;
}

void CL_PredictPlayerMove() {
    if (cls.state != CONN_ACTIVE || Value(cl_vars.paused) != 0) return;
    // A local server loaded its next map into the shared collision world
    // before this client heard of the change: the old frame is not moved
    // through the new world.
    if (!CL_ClipWorldCurrent()) return;

    const PlayerMoveState& frame_move = cl.frame.player_state.move;
    if (Value(cl_vars.predict) == 0 || (frame_move.move_flags & MOVE_NOT_PREDICTED)) {
        for (int i = 0; i < 3; ++i)
            cl.predicted_angles[i] =
                cl.view_angles[i] + static_cast<float>(frame_move.angle_offsets[i]) * (360.0f / 65536.0f);
        return;
    }

    const int ack = cls.channel.incoming_acknowledged;
    const int current = cls.channel.outgoing_sequence;
    if (current - ack >= CMD_BACKUP) {
        if (Value(cl_vars.showmiss) != 0) Com_Print("exceeded CMD_BACKUP\n");
        return;
    }

    PlayerMove pm{};
    pm.trace_fn = CL_PredictTrace;
    pm.contents_fn = CL_PredictContents;
    pm.state = frame_move;

    for (int sequence = ack + 1; sequence < current; ++sequence) {
        const int slot = sequence & CMD_MASK;
        pm.command = cl.cmds[slot];
        Pm_PlayerMove(&pm);
        for (int i = 0; i < 3; ++i) cl.predicted_origins[slot][i] = pm.state.origin[i];
        if (pm.state.move_type == PMT_TEST_BIKE || pm.state.move_type == PMT_TEST_THRUSTER)
            cl.orientation = pm_ground_tilt;
    }

    const int step = pm.state.origin[2] - cl.predicted_origins[(current - 2) & CMD_MASK][2];
    if (step >= 64 && step < 160 && (pm.state.move_flags & MOVE_GROUNDED)) {
        cl.predicted_step = static_cast<float>(step) * 0.125f;
        cl.predicted_step_time = static_cast<int>(static_cast<float>(cls.real_time) - cls.frame_time * 500.0f);
    }

    for (int i = 0; i < 3; ++i) cl.predicted_origin[i] = static_cast<float>(pm.state.origin[i]) * 0.125f;
    cl.predicted_angles = pm.view_angles;
}
