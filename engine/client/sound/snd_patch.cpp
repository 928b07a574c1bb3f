// The sound system's part of the engine's patch record: the services the
// library's sound extensions call.
#include <atomic>
#include <cstring>

#include "engine/client/client.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/sound/snd_local.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/files.h"
#include "engine/foundation/patch_record.h"

namespace {

int SfxLoaded(void* sfx) { return S_CacheOf(static_cast<Sfx*>(sfx)) ? 1 : 0; }
void LoadSfx(void* sfx) { S_LoadSfx(static_cast<Sfx*>(sfx)); }
const char* SfxName(void* sfx) { return static_cast<Sfx*>(sfx)->name; }

void QueueSound(const float* origin, int entity, int channel, void* sfx, float volume, float attenuation,
                float time_offset) {
    Vector3 at{};
    if (origin) at = Vector3{origin[0], origin[1], origin[2]};
    S_QueueSound(origin ? &at : nullptr, entity, channel, static_cast<Sfx*>(sfx), volume, attenuation, time_offset);
}

int ClientActive() { return cls.state == CONN_ACTIVE ? 1 : 0; }

int FileExists(const char* path) { return FS_FileSearchRank(path) != 0 ? 1 : 0; }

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

float Trace(const float* start, const float* end, int mask, int* surface_flags, int* start_solid) {
    const Vector3 a{start[0], start[1], start[2]}, b{end[0], end[1], end[2]}, zero{};
    const TraceResult tr = CM_TraceBox(a, b, zero, zero, 0, mask);
    *surface_flags = tr.surface ? tr.surface->flags : 0;
    *start_solid = tr.start_solid;
    return tr.fraction;
}

int Underwater() {
    const Vector3& at = cl_view.def.view_origin;
    return (CM_ContentsAtPoint(at, 0) & CONTENTS_LIQUID) ? 1 : 0;
}

}  // namespace

SoundCache* S_CacheOf(Sfx* sfx) {
    return sfx ? std::atomic_ref<SoundCache*>(sfx->cache).load(std::memory_order_acquire) : nullptr;
}

namespace {

// Sound that should play but whose device was lost (or never opened):
// neither the ring nor the block queue runs while s_initsound asks for sound.
int OutputLost() {
    const ConsoleVariable* init = Cvar_Find("s_initsound");
    if (init && init->value == 0) return 0;
    return Snd_OutputOpen() ? 0 : 1;
}

}  // namespace

void S_InstallPatchServices() {
    PatchSoundServices& s = engine_patch_record.sound.services;
    s.sfx_loaded = SfxLoaded;
    s.load_sfx = LoadSfx;
    s.sfx_name = SfxName;
    s.queue_sound = QueueSound;
    s.silence_output = S_SilenceDmaBuffer;
    s.output_lost = OutputLost;
    s.painted = &snd.painted;
    s.rate = &dma.speed;
    s.client_active = ClientActive;
    s.file_exists = FileExists;
    s.entity_place = EntityPlace;
    s.listener_origin = snd.listener_origin.data();
    s.entity_is_brush = EntityIsBrush;
    s.engine_reverb = CL_EngineAutoReverb;
    s.frame_number = FrameNumber;
    s.view_origin = ViewOrigin;
    s.trace = Trace;
    s.underwater = Underwater;
}
