// The mixer: due pending sounds become channels, the channels and the raw
// streamed samples are painted into a 32-bit stereo buffer, and the buffer is
// written into the output ring in the device's format.
#include <cmath>
#include <cstring>

#include "engine/client/sound/snd_local.h"
#include "engine/foundation/common.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

// Mixes sound for the output device in chunks of at most PAINT_BUFFER_SIZE frames. For each chunk
// S_MixChannels starts due sounds, fills the paint buffer from the raw stream, lets PaintChannels
// add the channels on top, and has S_OutputPaintBuffer convert the sum into the ring. Entry 0 of
// the buffer stands for the frame at snd.painted, so that counter moves only after the output.
// Sums carry 8 bits more than a 16-bit sample, which leaves headroom until they are clamped.
RawSample g_paint[PAINT_BUFFER_SIZE];
// Indexed by channel volume divided by 8, then by the raw sample byte.
int g_volume_table[32][256];
// Master volume as 0..256, refreshed at the start of each S_MixChannels call.
int g_mix_volume;

void Paint8(SoundChannel* ch, const SoundCache* sc, int count, int offset) {
    if (engine_patch_record.sound.paint8_exact) {
        // Signed samples at the channel's own left and right volumes.
        const int left = (ch->left_volume > 255 ? 255 : ch->left_volume) * g_mix_volume;
        const int right = (ch->right_volume > 255 ? 255 : ch->right_volume) * g_mix_volume;
        const int8_t* data = reinterpret_cast<const int8_t*>(sc->data) + ch->position;
        RawSample* out = g_paint + offset;
        for (int i = 0; i < count; ++i) {
            out[i].left += data[i] * left;
            out[i].right += data[i] * right;
        }
        ch->position += count;
        return;
    }
    int left = ch->left_volume > 255 ? 255 : ch->left_volume;
    int right = ch->right_volume > 255 ? 255 : ch->right_volume;
    // Only the top five bits of the volume select a row: 100 uses row 12, the same as 96, and
    // volumes below 8 use row 0, which is silent.
    const int* lscale = g_volume_table[(left & 0xF8) >> 3];
    const int* rscale = g_volume_table[(right & 0xF8) >> 3];
    const uint8_t* sfx = sc->data + ch->position;
    RawSample* out = g_paint + offset;
    for (int i = 0; i < count; ++i) {
        // The signed sample is used as an unsigned index; the table turns byte 200 back into -56.
        const int data = sfx[i];
        out[i].left += lscale[data];
        out[i].right += rscale[data];
    }
    ch->position += count;
}

int16_t Sample16(const SoundCache* sc, int index) {
    int16_t v;
    // The data is a byte array, so the value is copied out rather than read through a 16-bit
    // pointer.
    memcpy(&v, sc->data + index * 2, 2);
    return v;
}

void Paint16(SoundChannel* ch, const SoundCache* sc, int count, int offset) {
    RawSample* out = g_paint + offset;
    if (!S_ReverbEligible(ch)) {
        // With volumes up to 255 the product peaks at 255 * 256 * 32768, which still fits an int.
        // The shift by 8 then brings it to the scale Paint8 produces.
        const int left = ch->left_volume * g_mix_volume;
        const int right = ch->right_volume * g_mix_volume;
        for (int i = 0; i < count; ++i) {
            const int s = Sample16(sc, ch->position + i);
            out[i].left += (left * s) >> 8;
            out[i].right += (right * s) >> 8;
        }
        ch->position += count;
        return;
    }
    // The direct sound and its echoes: tap i starts i delays later at volscale^i.
    const int taps = S_ReverbCount();
    const int delay = S_ReverbDelay();
    const float scale = S_ReverbVolscale();
    float gain = 1;
    // With four taps and a scale of 0.4 the gains are 1, 0.4, 0.16 and 0.064.
    for (int tap = 0; tap < taps; ++tap, gain *= scale) {
        const int d = tap * delay;
        const int left = int(gain * float(ch->left_volume) * float(g_mix_volume));
        const int right = int(gain * float(ch->right_volume) * float(g_mix_volume));
        // A tap that begins inside this chunk starts at its own first sample.
        for (int j = d > ch->position ? d - ch->position : 0; j < count && ch->position + j < d + sc->length; ++j) {
            // Position 1000 with a delay of 1500 makes tap 1 start at j = 500, reading sample 0.
            // The loop's upper bound stops each tap at the sound's last sample.
            const int s = Sample16(sc, ch->position + j - d);
            out[j].left += (left * s) >> 8;
            out[j].right += (right * s) >> 8;
        }
    }
    // The position runs on past the sound's length during the tail; the echoes still need it to
    // find their place.
    ch->position += count;
}

// The reverb tail of a channel: frames past its end while echoes still sound.
int ReverbTail(const SoundChannel* ch, const SoundCache* sc) {
    if (!S_ReverbEligible(ch) || sc->width != 2 || ch->auto_sound || sc->loop_start >= 0) return 0;
    // The last echo starts this many frames after the direct sound: 3 * 1500 = 4500 with the
    // defaults.
    return (S_ReverbCount() - 1) * S_ReverbDelay();
}

void PaintChannels(int end) {
    for (SoundChannel& chr : snd.channels) {
        SoundChannel* ch = &chr;
        // Each channel keeps its own time within the chunk, as a short loop may restart several
        // times before `end`.
        int local = snd.painted;
        while (local < end) {
            // A channel with both volumes at zero is passed over without advancing or ending.
            if (!ch->sfx || (!ch->left_volume && !ch->right_volume)) break;
            // Normally returns the ready cache; a sound not yet loaded is read here, during
            // mixing.
            const SoundCache* sc = S_LoadSfx(ch->sfx);
            if (!sc) break;
            const int tail = ReverbTail(ch, sc);
            int count = end - local;
            if (ch->end + tail - local < count) count = ch->end + tail - local;
            // Never past the sound's data (the direct sound of a reverb channel included).
            if (!tail && ch->position + count > sc->length) count = sc->length - ch->position;
            if (count > 0) {
                if (sc->width == 1)
                    Paint8(ch, sc, count, local - snd.painted);
                else
                    Paint16(ch, sc, count, local - snd.painted);
                local += count;
            }
            // Reached at the sound's end or when nothing could be painted. An auto sound restarts
            // from sample 0, while a looping one returns to its loop start: length 1000 looping at
            // 200 runs 800 more frames.
            if (local >= ch->end + tail || count <= 0) {
                if (ch->auto_sound) {
                    ch->position = 0;
                    ch->end = local + sc->length;
                } else if (sc->loop_start >= 0) {
                    ch->position = sc->loop_start;
                    ch->end = local + sc->length - sc->loop_start;
                } else {
                    // The channel's pointer is needed to release a pitched copy, so it is cleared
                    // afterwards.
                    S_ReleasePitched(ch->sfx);
                    ch->sfx = nullptr;
                    break;
                }
            }
        }
    }
}

// The limits are the 16-bit range times 256, so the shift lands within -32768..32767.
int16_t Clamp16(int v) {
    if (v > 0x7fffff) return 32767;
    if (v < -0x800000) return -32768;
    return int16_t(v >> 8);
}

}  // namespace

void S_BuildVolumeTable() {
    const float volume = S_Volume();
    for (int r = 0; r < 32; ++r) {
        // Row r stands for volume r * 8, and 8 * 256 = 2048 matches the scale of the exact path.
        // Row 12 at full volume gives 24576 per sample step.
        const int scale = int(float(r) * 2048 * volume);
        for (int j = 0; j < 256; ++j) g_volume_table[r][j] = int(int8_t(uint8_t(j))) * scale;
    }
    // The table now matches the volume, so the change mark is cleared.
    if (snd_vars.volume) snd_vars.volume->modified = 0;
}

void S_SilenceDmaBuffer() {
    if (!dma.buffer) return;
    // Unsigned 8-bit output rests at 0x80, 16-bit output at 0.
    memset(dma.buffer, dma.sample_bits == 8 ? 0x80 : 0, size_t(dma.samples * dma.sample_bits / 8));
}

void S_OutputPaintBuffer(int end_time) {
    const int count = end_time - snd.painted;
    if (snd_vars.testsound && snd_vars.testsound->value != 0) {
        for (int i = 0; i < count; ++i) {
            // The tone replaces the mix. Its phase comes from the paint time, so it continues
            // smoothly across chunks, and its peak is 5120000 / 256 = 20000 in 16-bit output.
            const int v = int(std::sin(double(snd.painted + i) * 0.1) * 5120000);
            g_paint[i].left = g_paint[i].right = v;
        }
    }
    // Without a buffer the chunk is dropped, yet S_MixChannels still advances the paint time.
    if (!dma.buffer || dma.samples <= 0) return;
    if (dma.sample_bits == 16 && dma.channels == 2) {
        // 16-bit stereo: whole frames into the ring, wrapping at its end.
        int16_t* out = reinterpret_cast<int16_t*>(dma.buffer);
        const int frames = dma.samples >> 1;
        int time = snd.painted;
        int done = 0;
        while (time < end_time) {
            // Masking needs a power of two: with 8192 frames, time 8200 lands at 8. A run from
            // 8190 writes two frames, and the next pass continues at 0.
            const int at = time & (frames - 1);
            int run = end_time - time;
            if (run > frames - at) run = frames - at;
            for (int i = 0; i < run; ++i) {
                out[(at + i) * 2] = Clamp16(g_paint[done + i].left);
                out[(at + i) * 2 + 1] = Clamp16(g_paint[done + i].right);
            }
            done += run;
            time += run;
        }
        return;
    }
    const int mask = dma.samples - 1;
    // This path counts single values, not frames, so the paint time is multiplied by the channel
    // count.
    int index = (snd.painted * dma.channels) & mask;
    const int values = count * dma.channels;
    for (int n = 0; n < values; ++n) {
        // Mono output takes one frame per value and uses the left side only.
        const RawSample& pair = g_paint[dma.channels == 2 ? n >> 1 : n];
        const int v = dma.channels == 2 && (n & 1) ? pair.right : pair.left;
        if (dma.sample_bits == 16) {
            reinterpret_cast<int16_t*>(dma.buffer)[index] = Clamp16(v);
        } else {
            // Shifting by 16 leaves -128..127, and adding 128 gives the unsigned form the device
            // expects.
            const int b = v > 0x7fffff ? 127 : v < -0x800000 ? -128 : v >> 16;
            dma.buffer[index] = uint8_t(b + 128);
        }
        index = (index + 1) & mask;
    }
}

void S_MixChannels(int end_time) {
    g_mix_volume = int(S_Volume() * 256);
    while (snd.painted < end_time) {
        int end = end_time;
        if (end - snd.painted > PAINT_BUFFER_SIZE) end = snd.painted + PAINT_BUFFER_SIZE;

        // Sounds that fall due become channels; a later one ends the chunk at its begin.
        for (;;) {
            // Only the head is examined, so the list must be kept in order of begin time.
            PendingSound* ps = snd.pending_list.next;
            if (ps == &snd.pending_list) break;
            if (ps->begin > snd.painted) {
                // Painted at 1000, chunk end at 3048 and a begin of 1500 give a 500-frame chunk,
                // so the sound starts exactly on its frame.
                if (ps->begin < end) end = ps->begin;
                break;
            }
            // This call has to take the entry off the list, or the loop would meet the same head
            // again.
            S_IssuePendingSound(ps);
        }

        // Raw streamed samples, silence past their end.
        const int count = end - snd.painted;
        if (snd.raw_end < snd.painted) {
            memset(g_paint, 0, size_t(count) * sizeof(RawSample));
        } else {
            const int stop = end < snd.raw_end ? end : snd.raw_end;
            int i = snd.painted;
            // Assigning rather than adding also wipes the previous chunk's mix. The raw store is a
            // ring indexed by paint time.
            for (; i < stop; ++i) g_paint[i - snd.painted] = snd.raw[i & (MAX_RAW_SAMPLES - 1)];
            for (; i < end; ++i) g_paint[i - snd.painted] = RawSample{0, 0};
        }

        PaintChannels(end);
        // The hook sees the mix as interleaved left and right ints, before clamping.
        if (const auto reverb = engine_patch_record.sound.hooks.apply_reverb) reverb(&g_paint[0].left, end - snd.painted);
        S_OutputPaintBuffer(end);
        snd.painted = end;
    }
}
