// The sound system's part of the engine's patch record: the services the
// library's sound extensions call (those that read the entities and the view
// are filled by the view, View_InstallSoundServices).
#include <atomic>
#include <cstring>

#include "engine/client/sound/snd_local.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"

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

int FileExists(const char* path) { return FS_FileSearchRank(path) != 0 ? 1 : 0; }

float Trace(const float* start, const float* end, int mask, int* surface_flags, int* start_solid) {
    const Vector3 a{start[0], start[1], start[2]}, b{end[0], end[1], end[2]}, zero{};
    const TraceResult tr = CM_TraceBox(a, b, zero, zero, 0, mask);
    *surface_flags = tr.surface ? tr.surface->flags : 0;
    *start_solid = tr.start_solid;
    return tr.fraction;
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
    s.file_exists = FileExists;
    s.listener_origin = snd.listener_origin.data();
    s.trace = Trace;
}
