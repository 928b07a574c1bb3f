// The sound services of the patch record that read the world the client
// shows: whether a level is shown, where an entity is and whether it is a
// brush model, the frame number, the view's origin and whether it is under
// water, and the engine's reverb estimate.
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

int ClientActive() { return cls.state == CONN_ACTIVE ? 1 : 0; }

bool InFrame(int entity) {
    return entity >= 1 && entity < MAX_EDICTS && cl_entities[entity].server_frame_seen == cl.frame.server_frame;
}

const InlineModel* BrushModel(int entity) {
    if (!InFrame(entity)) return nullptr;
    const EntityState& s = cl_entities[entity].current;
    if (s.solid != 31 || s.model_index < 1 || s.model_index >= MAX_MODELS) return nullptr;
    return cl.model_clip[s.model_index];
}

int EntityPlace(int entity, float* origin, float* mins, float* maxs) {
    if (entity < 0 || entity >= MAX_EDICTS) return 0;
    if (entity == cl.player_number + 1) return 3;
    const ClientEntity& ce = cl_entities[entity];
    for (int i = 0; i < 3; ++i) origin[i] = ce.lerp_origin[i];
    if (!InFrame(entity)) {
        for (int i = 0; i < 3; ++i) origin[i] = ce.current.origin[i];
        return 1;
    }
    if (const InlineModel* model = BrushModel(entity)) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = model->mins[i];
            maxs[i] = model->maxs[i];
        }
        return 2;
    }
    return 1;
}

int EntityIsBrush(int entity) { return BrushModel(entity) ? 1 : 0; }

int FrameNumber() { return cl.frame.server_frame; }

void ViewOrigin(float* origin) {
    for (int i = 0; i < 3; ++i) origin[i] = cl_view.def.view_origin[i];
}

int Underwater() {
    const Vector3& at = cl_view.def.view_origin;
    return (CM_ContentsAtPoint(at, 0) & CONTENTS_LIQUID) ? 1 : 0;
}

}  // namespace

void View_InstallSoundServices() {
    PatchSoundServices& s = engine_patch_record.sound.services;
    s.client_active = ClientActive;
    s.entity_place = EntityPlace;
    s.entity_is_brush = EntityIsBrush;
    s.engine_reverb = CL_EngineAutoReverb;
    s.frame_number = FrameNumber;
    s.view_origin = ViewOrigin;
    s.underwater = Underwater;
}
