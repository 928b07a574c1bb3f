// The sound system's costs: mixing 32 looping channels at 44.1 kHz in 11 ms
// steps (16-bit, 8-bit, and 16-bit with reverb at 22 kHz), one listener
// update with full channel and pending tables and 256 looping entities, and
// loading a 10 s 16-bit 22050 Hz file for 44.1 kHz output.
//
// Pointers handed to DoNotOptimize and used after it are const, so that it
// only reads them: its read-write form leaves a pointer null in the
// sanitized test build (GCC 12), and the block would not be freed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/sound/snd_local.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"

namespace {

// Times mixing, the listener update and sound loading on a sound system filled in by hand, with
// g_ring in place of a device's buffer. MakeWav builds a file in memory, Cache turns it into a
// cache block, and Setup resets the shared globals and gives every channel that sound. Each
// benchmark calls Setup first, because the output rate and the reverb switch are chosen there and
// would otherwise remain from the run before.
std::vector<uint8_t> g_ring(65536);

// A WAV file of `seconds` of a 16-bit (or 8-bit) saw at `rate`.
std::vector<uint8_t> MakeWav(int rate, int bits, double seconds) {
    // Fractions are cut off: 22050 Hz for 0.5 s gives 11025 samples, which is 22050 bytes at 16
    // bits.
    const int count = int(rate * seconds);
    const int width = bits / 8;
    std::vector<uint8_t> b;
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    // Writes the low byte first, as WAV needs, whatever the host's byte order; bits above the
    // sixteenth are dropped.
    const auto u16 = [&](int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(int(v & 0xffff));
        u16(int(v >> 16));
    };
    tag("RIFF");
    // The size counts what follows this field: 36 header bytes and the data. One second of 16 bits
    // at 22050 Hz gives 36 + 44100 = 44136.
    u32(uint32_t(36 + count * width));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Format 1 is plain PCM and the next 1 is one channel, which is why the byte rate below is
    // rate * width and the block size is just width.
    u16(1);
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate * width));
    u16(width);
    u16(bits);
    tag("data");
    u32(uint32_t(count * width));
    for (int i = 0; i < count; ++i) {
        // The 8-bit saw wraps about every 37 samples (256 / 7), the 16-bit one about every 676
        // (65536 / 97).
        if (width == 1)
            b.push_back(uint8_t(i * 7));
        else
            u16((i * 97) & 0xffff);
    }
    return b;
}

// The caller owns the returned block and releases it with Z_Free. Callers pass a temporary file,
// so the block must not refer to the file's bytes after the return.
SoundCache* Cache(const std::vector<uint8_t>& file, Sfx* sfx) {
    WavInfo info;
    S_ParseWav("bench.wav", file.data(), int64_t(file.size()), &info);
    return S_ResampleToCache(sfx, info.rate, info.width, file.data() + info.data_offset, info);
}

void Setup(int speed, int bits, bool reverb) {
    // Only the foundation is started once; everything after this block is done again on every
    // call.
    static bool started = false;
    if (!started) {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        started = true;
    }
    snd_vars.volume = Cvar_FindOrCreate("s_volume", "0.7", 0);
    snd_vars.loadas8bit = Cvar_FindOrCreate("s_loadas8bit", "0", 0);
    snd_vars.khz = Cvar_FindOrCreate("s_khz", "22", 0);
    // The default above counts only when the variable is new, so the value is forced to follow
    // each call's rate.
    Cvar_SetForced("s_khz", speed == 44100 ? "44" : "22");
    snd_vars.testsound = Cvar_FindOrCreate("s_testsound", "0", 0);
    snd_vars.reverb_test = Cvar_FindOrCreate("s_reverb_test", "0", 0);
    Cvar_SetForced("s_reverb_test", reverb ? "1" : "0");
    snd_vars.reverb_count = Cvar_FindOrCreate("s_reverb_count", "4", 0);
    snd_vars.reverb_delay = Cvar_FindOrCreate("s_reverb_delay", "1500", 0);
    snd_vars.reverb_volscale = Cvar_FindOrCreate("s_reverb_volscale", "0.4", 0);
    // 32768 samples of 16 bits fill exactly the 65536 bytes of g_ring; change the two together.
    dma = DmaBuffer{2, 32768, 1, 0, 16, speed, g_ring.data()};
    snd.started = 1;
    snd.painted = 0;
    snd.raw_end = 0;
    // A list head linked to itself is an empty list.
    snd.pending_list.next = snd.pending_list.prev = &snd.pending_list;
    S_BuildVolumeTable();
    // Static, because the channels keep a pointer to sfx[0] after Setup returns. The old cache is
    // freed before the entry is cleared, or its block would be lost.
    static Sfx sfx[2];
    for (Sfx& s : sfx) {
        if (s.cache) Z_Free(s.cache);
        s = Sfx{};
        strcpy(s.name, "bench.wav");
    }
    // The file is made at the output rate, so this sound needs no rate change.
    sfx[0].cache = Cache(MakeWav(speed, bits, 1.0), &sfx[0]);
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        SoundChannel& ch = snd.channels[i];
        ch = SoundChannel{};
        ch.sfx = &sfx[0];
        ch.left_volume = 200;
        ch.right_volume = 120;
        // Reverb applies to the local player's entity 1; loop the others.
        ch.entity = reverb ? 1 : 100 + i;
        ch.auto_sound = reverb ? 0 : 1;
        // Spreads the channels over the sound so that they do not all reach its end together. With
        // a length of 22050, channel 23 starts at 22931 - 22050 = 881.
        ch.position = (i * 997) % sfx[0].cache->length;
        // An end is a time on the snd.painted clock, which is 0 here, so it equals the samples
        // left to play.
        ch.end = sfx[0].cache->length - ch.position;
    }
    // With reverb the channels are not auto sounds, so the loop comes from the sound itself; all
    // channels share this one cache.
    if (reverb) sfx[0].cache->loop_start = 0;
}

void Mix(benchmark::State& state, int speed, int bits, bool reverb) {
    Setup(speed, bits, reverb);
    // Rounded down: 485 samples at 44100 Hz and 242 at 22050 Hz.
    const int step = speed * 11 / 1000;   // 11 ms
    int64_t samples = 0;
    for (auto _ : state) {
        S_MixChannels(snd.painted + step);
        samples += step;
        // Takes the clock back to 0 long before an int overflows, after some 553,000 steps at
        // 44100 Hz. The channel ends are on the same clock and must be set again with it.
        if (snd.painted > 1 << 28) {
            snd.painted = 0;
            for (SoundChannel& ch : snd.channels) ch.end = ch.sfx->cache->length - ch.position;
        }
    }
    // Every step mixes all channels, so the work is samples times channels; the inverted rate
    // below gives time per unit of it.
    const double channel_samples = double(samples) * MAX_CHANNELS;
    state.counters["ns_per_channel_sample"] =
        benchmark::Counter(channel_samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Share of one core: mixing time over the audio time it produced.
    state.counters["core_share"] =
        benchmark::Counter(double(samples) / speed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mix16Bit44k(benchmark::State& state) { Mix(state, 44100, 16, false); }
void BM_Mix8Bit44k(benchmark::State& state) { Mix(state, 44100, 8, false); }
void BM_MixReverb22k(benchmark::State& state) { Mix(state, 22050, 16, true); }
BENCHMARK(BM_Mix16Bit44k);
BENCHMARK(BM_Mix8Bit44k);
BENCHMARK(BM_MixReverb22k);

void BM_UpdateListener(benchmark::State& state) {
    Setup(22050, 16, false);
    cls.state = CONN_ACTIVE;
    cls.disable_screen = 0;
    cl.sound_prepared = 1;
    // Static, because the precache table, the pending sounds and the channels hold pointers to
    // these entries.
    static Sfx loops[8];
    for (int i = 0; i < 8; ++i) {
        loops[i] = Sfx{};
        strcpy(loops[i].name, "loop.wav");
        loops[i].cache = Cache(MakeWav(22050, 16, 0.5), &loops[i]);
        // Slot 0 is left out: the entities below use sounds 1 to 8, so entity index 0 plays
        // loops[0], index 7 loops[7], and index 8 loops[0] again.
        cl.sound_precache[i + 1] = &loops[i];
    }
    cl.frame.entity_count = 256;
    cl.frame.first_entity = 0;
    for (int i = 0; i < 256; ++i) {
        cl.parse_ring[i].number = i + 1;
        cl.parse_ring[i].sound = 1 + i % 8;
        // A grid of 16 by 16 at 64 units: index 17 stands at (64, 64).
        cl.parse_ring[i].origin = Vector3{float(i % 16) * 64, float(i / 16) * 64, 0};
    }
    // 32 positioned channels and 128 pending sounds a minute ahead.
    snd.free_list.next = snd.free_list.prev = &snd.free_list;
    // Every entry is appended before the list head, leaving the free list empty. The head's old
    // prev must be read before it is overwritten, and begin is so far ahead that none falls due
    // during the run.
    for (PendingSound& ps : snd.pending) {
        ps = PendingSound{};
        ps.sfx = &loops[0];
        ps.begin = 1 << 29;
        ps.fixed_origin = 1;
        ps.next = &snd.pending_list;
        ps.prev = snd.pending_list.prev;
        snd.pending_list.prev->next = &ps;
        snd.pending_list.prev = &ps;
    }
    const Vector3 forward{1, 0, 0}, right{0, -1, 0}, up{0, 0, 1};
    for (auto _ : state) {
        for (int i = 0; i < MAX_CHANNELS; ++i) {
            SoundChannel& ch = snd.channels[i];
            // Positioned channels stay; empty ones and those holding a looping entity's sound are
            // filled again, so each update starts from a full table. This refill is part of the
            // measured time.
            if (ch.sfx && !ch.auto_sound) continue;
            ch = SoundChannel{};
            ch.sfx = &loops[i % 8];
            ch.fixed_origin = 1;
            ch.origin = Vector3{float(i) * 30, 100, 0};
            ch.master_volume = 255;
            ch.distance_multiplier = 0.0005f;
            // Numbers from 500 up stay clear of the looping entities' 1 to 256.
            ch.entity = 500 + i;
            ch.end = snd.painted + 100000;
        }
        S_UpdateListener(Vector3{100, 100, 0}, forward, right, up);
    }
    // Leaves the sound system marked as stopped; the next Setup marks it started again.
    snd.started = 0;
}
BENCHMARK(BM_UpdateListener)->Unit(benchmark::kMicrosecond);

void BM_Load10sAt44k(benchmark::State& state) {
    // The output runs at twice the file's rate, so each load turns 220500 samples into 441000.
    Setup(44100, 16, false);
    const std::vector<uint8_t> file = MakeWav(22050, 16, 10.0);
    Sfx sfx{};
    strcpy(sfx.name, "long.wav");
    for (auto _ : state) {
        WavInfo info;
        S_ParseWav(sfx.name, file.data(), int64_t(file.size()), &info);
        SoundCache* const cache = S_ResampleToCache(&sfx, info.rate, info.width, file.data() + info.data_offset, info);
        benchmark::DoNotOptimize(cache);
        // Freed in each iteration, or the zone would grow by a whole converted sound every time;
        // the measured time thus includes the free.
        Z_Free(cache);
    }
}
BENCHMARK(BM_Load10sAt44k)->Unit(benchmark::kMillisecond);

}  // namespace
