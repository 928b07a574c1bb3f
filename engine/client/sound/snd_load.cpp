// Sound files: the WAV reader and the conversion of samples into a cache at
// the output rate and width.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <cstring>

#include "engine/client/sound/snd_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"
#include "shared/bytes.h"

namespace {


// Turns a WAV image in memory into a SoundCache the mixer can play. S_LoadSfx reads the file, has
// S_ParseWav fill a WavInfo from the chunks, and passes the samples to S_ResampleToCache, which
// picks the nearest earlier source sample for each output sample. S_PitchedCache does the same
// from a finished cache instead of a file. Both take their memory from AllocCache, and S_LoadSfx
// publishes the result in sfx->cache as its last step.
struct Chunk {
    int64_t at = -1;     // offset of the chunk's header
    int64_t length = 0;  // bytes of its body inside the file
};

// First chunk named `tag` at or after `from`; sizes are walked in 64 bits and
// a body is cut to the file.
Chunk FindChunk(const uint8_t* data, int64_t size, int64_t from, const char* tag) {
    Chunk found;
    int64_t at = from;
    while (at >= 0 && at + 8 <= size) {
        const int64_t length = Le_U32(data + at + 4);
        if (memcmp(data + at, tag, 4) == 0) {
            found.at = at;
            found.length = length < size - at - 8 ? length : size - at - 8;
            return found;
        }
        // Bodies are padded to an even size: a length of 5 moves on by 8 + 6 = 14 bytes. Even a
        // zero length moves on by 8, so the walk ends.
        at += 8 + ((length + 1) & ~int64_t(1));
    }
    return found;
}

// Both widths come out on the 16-bit signed scale. Unsigned 8-bit values are centred on 128, so 0
// gives -32768, 128 gives 0 and 255 gives 32512.
int ReadSample(const uint8_t* data, int width, int64_t index) {
    if (width == 1) return (int(data[index]) - 128) * 256;
    return int16_t(uint16_t(Le_U16(data + index * 2)));
}

// The length is bounded before the byte count is narrowed to int. Null means empty or too long.
SoundCache* AllocCache(int64_t length, int width) {
    if (length <= 0 || length > MAX_CACHE_SAMPLES) return nullptr;
    const int64_t bytes = int64_t(sizeof(SoundCache)) + length * width;
    return static_cast<SoundCache*>(Z_Malloc(int(bytes), 0));
}

}  // namespace

bool S_ParseWav(const char* name, const uint8_t* data, int64_t size, WavInfo* info) {
    memset(info, 0, sizeof(*info));
    info->loop_start = -1;
    if (!data || size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) {
        Com_Print("Missing RIFF/WAVE chunks\n");
        return false;
    }
    const Chunk fmt = FindChunk(data, size, 12, "fmt ");
    // Sixteen body bytes reach through the bits-per-sample field read at offset 14.
    if (fmt.at < 0 || fmt.length < 16) {
        Com_Print("Missing fmt chunk\n");
        return false;
    }
    const uint8_t* f = data + fmt.at + 8;
    if (Le_U16(f) != 1) {
        Com_Print("Microsoft PCM format only\n");
        return false;
    }
    info->channels = Le_U16(f + 2);
    info->rate = int(Le_U32(f + 4));
    const int bits = Le_U16(f + 14);
    // The rate is tested as the unsigned file value, so one that turned negative in info->rate is
    // refused as well.
    if ((bits != 8 && bits != 16) || info->channels < 1 || info->channels > 2 || Le_U32(f + 4) < 1000 ||
        Le_U32(f + 4) > 192000) {
        Com_Print("Sound %s: %i bits, %i channels at %u Hz not supported\n", name, bits, info->channels,
                  Le_U32(f + 4));
        return false;
    }
    info->width = bits / 8;

    int64_t marked = -1;
    const Chunk cue = FindChunk(data, size, 12, "cue ");
    if (cue.at >= 0 && cue.length >= 28) {
        // Past the 8-byte header, body offset 24 holds the first cue point's sample offset, which
        // is why 28 body bytes are required. The mask keeps it from going negative, since -1 means
        // no loop.
        info->loop_start = int(Le_U32(data + cue.at + 32) & 0x7fffffff);
        // The search starts at the cue chunk, so a LIST that comes before it is ignored. Its
        // length field counts from the loop start: a start of 1000 and a length of 5000 make the
        // sound end at sample 6000.
        const Chunk list = FindChunk(data, size, cue.at, "LIST");
        if (list.at >= 0 && list.length >= 24 && memcmp(data + list.at + 28, "mark", 4) == 0)
            marked = int64_t(info->loop_start) + Le_U32(data + list.at + 24);
    }

    const Chunk body = FindChunk(data, size, 12, "data");
    if (body.at < 0) {
        Com_Print("Missing data chunk\n");
        return false;
    }
    // Counts frames, not single values: 1000 bytes of 16-bit stereo are 250.
    const int64_t samples = body.length / (info->width * info->channels);
    if (marked >= 0) {
        if (marked > samples) Com_RaiseError(ERROR_ABORT_GAME, "Sound %s has a bad loop length", name);
        info->samples = int(marked);
    } else {
        // An oversized count is held at one past the limit so that it fits an int; at equal rates
        // AllocCache then refuses it.
        info->samples = samples > MAX_CACHE_SAMPLES ? MAX_CACHE_SAMPLES + 1 : int(samples);
    }
    // A loop start outside the sound means no loop.
    if (info->loop_start >= info->samples) info->loop_start = -1;
    info->data_offset = int(body.at + 8);
    return true;
}

SoundCache* S_ResampleToCache(Sfx* sfx, int rate, int width, const uint8_t* data, const WavInfo& info) {
    if (rate <= 0 || (width != 1 && width != 2) || dma.speed <= 0) return nullptr;
    // Source samples per output sample: 11025 Hz into 22050 Hz gives 0.5, so 1000 samples become
    // 2000.
    const double ratio = double(rate) / double(dma.speed);
    const int64_t length = int64_t(double(info.samples) / ratio);
    const int out_width = snd_vars.loadas8bit && snd_vars.loadas8bit->value != 0 ? 1 : width;
    SoundCache* cache = AllocCache(length, out_width);
    if (!cache) {
        Com_Print("Sound %s: %lld samples at the output rate is not a size we keep\n", sfx->name,
                  static_cast<long long>(length));
        return nullptr;
    }
    cache->length = int(length);
    cache->loop_start = info.loop_start >= 0 ? int(double(info.loop_start) / ratio) : -1;
    // Truncation can push the loop start onto the end: 5 samples looping at 4 with ratio 2 give
    // length 2 and start 2, so the loop is dropped.
    if (cache->loop_start >= cache->length) cache->loop_start = -1;
    cache->speed = dma.speed;
    cache->width = out_width;
    cache->stereo = 0;

    // With equal rates and 8 bits on both sides only the sign convention changes: the file's 200
    // is stored as 72.
    if (rate == dma.speed && width == 1 && out_width == 1) {
        for (int64_t i = 0; i < length; ++i) cache->data[i] = uint8_t(int(data[i]) - 128);
        return cache;
    }
    // 64-bit fixed point, 8 bits of fraction; every index stays below the source length.
    const int64_t step = int64_t(ratio * 256);
    int64_t frac = 0;
    for (int64_t i = 0; i < length; ++i) {
        // The shift drops the fraction. At ratio 0.5 the step is 128, so sources run 0, 0, 1, 1;
        // at ratio 2 it is 512 and every second sample is taken.
        int64_t source = frac >> 8;
        if (source >= info.samples) source = info.samples - 1;
        frac += step;
        const int sample = ReadSample(data, width, source);
        if (out_width == 2) {
            const int16_t v = int16_t(sample);
            memcpy(cache->data + i * 2, &v, 2);
        } else {
            // The high byte is kept as a signed value, the form Paint8 expects.
            cache->data[i] = uint8_t(int8_t(sample >> 8));
        }
    }
    return cache;
}

// The factor must be above zero, as it divides the length. A factor of 0.5 doubles the length and
// repeats each sample; 2 halves it. The speed field stays that of the source because the mixer
// steps one sample per frame.
SoundCache* S_PitchedCache(const SoundCache* source, float factor) {
    const int64_t length = int64_t(double(source->length) / factor);
    SoundCache* cache = AllocCache(length, source->width);
    if (!cache) return nullptr;
    cache->length = int(length);
    cache->loop_start = source->loop_start >= 0 ? int(double(source->loop_start) / factor) : -1;
    if (cache->loop_start >= cache->length) cache->loop_start = -1;
    cache->speed = source->speed;
    cache->width = source->width;
    const int64_t step = int64_t(double(factor) * 256);
    int64_t frac = 0;
    for (int64_t i = 0; i < length; ++i) {
        int64_t index = frac >> 8;
        if (index >= source->length) index = source->length - 1;
        frac += step;
        memcpy(cache->data + i * source->width, source->data + index * source->width, size_t(source->width));
    }
    return cache;
}

SoundCache* S_LoadSfx(Sfx* sfx) {
    // Names starting with '*' are placeholders without a file of their own.
    if (!sfx || sfx->name[0] == '*') return nullptr;
    if (SoundCache* ready = S_CacheOf(sfx)) return ready;
    // One loader at a time: a sound the other thread is loading is waited
    // for, then found loaded.
    static std::mutex loading;
    const std::lock_guard<std::mutex> hold(loading);
    if (sfx->cache) return sfx->cache;
    char path[SFX_NAME_SIZE + 8];
    // A leading '#' marks a path used as it stands; other names are looked up under sound/.
    if (sfx->name[0] == '#')
        snprintf(path, sizeof(path), "%s", sfx->name + 1);
    else
        snprintf(path, sizeof(path), "sound/%s", sfx->name);
    void* file = nullptr;
    const int size = FS_ReadWhole(path, &file);
    if (size < 0 || !file) {
        Com_DevPrint("Couldn't load %s\n", path);
        return nullptr;
    }
    const uint8_t* data = static_cast<const uint8_t*>(file);
    WavInfo info;
    bool ok = false;
    // A bad loop length raises an error from inside the parser, and the file buffer must be
    // released before it passes on.
    try {
        ok = S_ParseWav(sfx->name, data, size, &info);
    } catch (...) {
        FS_Release(file);
        throw;
    }
    if (ok && info.channels != 1) {
        Com_Print("%s is a stereo sample\n", sfx->name);
        ok = false;
    }
    SoundCache* cache = ok ? S_ResampleToCache(sfx, info.rate, info.width, data + info.data_offset, info) : nullptr;
    FS_Release(file);
    // The release store makes the filled cache visible before its pointer. A refused sound stores
    // null, so a later call reads the file again.
    std::atomic_ref<SoundCache*>(sfx->cache).store(cache, std::memory_order_release);
    return cache;
}
