// Feeds arbitrary bytes to the sound loader's WAV reader and, when a file is
// accepted, converts it to caches at every output rate and width and makes
// pitched copies. Refusals and the abort-game error for a bad loop length are
// expected; anything the sanitizers or libFuzzer report is a fault.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/client/sound/snd_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/zone.h"

// The few engine services the loader uses.
SoundVars snd_vars;
DmaBuffer dma;
void Com_Print(const char*, ...) {}
void Com_DevPrint(const char*, ...) {}
void Com_RaiseError(ERROR_LEVEL level, const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    throw ComError(level, text);
}
void* Z_Malloc(int size, int) { return calloc(1, size_t(size)); }
void Z_Free(void* p) { free(p); }
int FS_ReadWhole(const char*, void**) { return -1; }
void FS_Release(void*) {}
SoundCache* S_CacheOf(Sfx* sfx) { return sfx ? sfx->cache : nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavInfo info;
    try {
        if (!S_ParseWav("fuzz.wav", data, int64_t(size), &info)) return 0;
    } catch (const ComError&) {
        return 0;
    }
    if (info.channels != 1) return 0;
    static ConsoleVariable loadas8bit{};
    snd_vars.loadas8bit = &loadas8bit;
    Sfx sfx{};
    strcpy(sfx.name, "fuzz.wav");
    for (const int speed : {11025, 22050, 44100}) {
        for (const float as8 : {0.0f, 1.0f}) {
            dma.speed = speed;
            loadas8bit.value = as8;
            SoundCache* cache = S_ResampleToCache(&sfx, info.rate, info.width, data + info.data_offset, info);
            if (!cache) continue;
            // Every sample of the cache is readable; a loop start lies inside.
            volatile int sum = 0;
            for (int i = 0; i < cache->length * cache->width; ++i) sum = sum + cache->data[i];
            if (cache->loop_start >= cache->length) abort();
            for (const float factor : {0.25f, 0.7f, 4.0f}) Z_Free(S_PitchedCache(cache, factor));
            Z_Free(cache);
        }
    }
    return 0;
}
