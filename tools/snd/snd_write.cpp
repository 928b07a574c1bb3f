// Synthesis and the WAV encoding of the sound writer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "shared/bytes.h"
#include "tools/snd/snd.h"

namespace {

// Bytes are appended by growing the buffer and copying in, one field at a
// time.
void PutBytes(std::vector<uint8_t>* out, const void* bytes, size_t n) {
    const size_t at = out->size();
    out->resize(at + n);
    std::memcpy(out->data() + at, bytes, n);
}

// Negative samples convert modulo 2^32, so their low 16 bits are already the two's complement
// form: -1 ends in 0xFFFF.
void Put16(std::vector<uint8_t>* out, int v) {
    uint8_t b[2];
    Le_PutU16(b, uint32_t(v));
    PutBytes(out, b, sizeof(b));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t b[4];
    Le_PutU32(b, v);
    PutBytes(out, b, sizeof(b));
}

// Copies exactly four characters and no terminator, so a tag must have at least four; "fmt " needs
// its trailing space.
void PutTag(std::vector<uint8_t>* out, const char* tag) { PutBytes(out, tag, 4); }

int Frames(const SndDesc& desc, double seconds) { return int(std::lround(seconds * desc.rate)); }

}  // namespace

std::vector<int> Snd_Synthesise(const SndDesc& desc) {
    const int count = Frames(desc, desc.seconds);
    const double full = desc.bits == 8 ? 127.0 : 32767.0;
    const int lo = desc.bits == 8 ? -128 : -32768;
    const int hi = desc.bits == 8 ? 127 : 32767;
    std::vector<double> phase(desc.tones.size(), 0.0);
    std::vector<uint32_t> state(desc.noise.begin(), desc.noise.end());
    // A negative duration gives an empty result instead of a huge allocation.
    std::vector<int> samples(size_t(std::max(count, 0)));
    const double attack = desc.attack * desc.rate;
    const double release = desc.release * desc.rate;
    for (int i = 0; i < count; ++i) {
        double v = 0;
        for (size_t t = 0; t < desc.tones.size(); ++t) {
            v += std::sin(phase[t]);
            // Runs from 0 on the first frame to exactly 1 on the last; a single frame would
            // otherwise divide by zero.
            const double along = count > 1 ? double(i) / double(count - 1) : 0.0;
            const double f = desc.tones[t].from + (desc.tones[t].to - desc.tones[t].from) * along;
            // Accumulating phase keeps the wave continuous while the frequency glides, and the
            // wrap keeps the sine's argument small.
            phase[t] = std::fmod(phase[t] + 2.0 * std::numbers::pi * f / desc.rate, 2.0 * std::numbers::pi);
        }
        for (uint32_t& s : state) {
            s = s * 1664525u + 1013904223u;
            // The top 24 bits map to -1 up to just under 1: 12582912 / 8388608 - 1 = 0.5.
            v += double(s >> 8) / double(1u << 23) - 1.0;
        }
        const size_t parts = desc.tones.size() + desc.noise.size();
        // Averaging keeps the mix within -1 to 1 however many tones and noises are summed.
        if (parts > 1) v /= double(parts);
        double gain = desc.amp;
        if (attack > 0 && i < attack) gain *= double(i) / attack;
        // Mirrors the attack, reaching zero on the last frame. Where the two ramps overlap, their
        // gains multiply.
        if (release > 0 && count - 1 - i < release) gain *= double(count - 1 - i) / release;
        // The offset is added after the gain, so the envelope does not fade it; the clamp then
        // covers the sum.
        const long value = std::lround(v * gain * full) + desc.dc;
        samples[size_t(i)] = int(std::clamp<long>(value, lo, hi));
    }
    return samples;
}

std::vector<uint8_t> Snd_EncodeWav(const SndDesc& desc, const std::vector<int>& samples) {
    const int width = desc.bits / 8;
    std::vector<uint8_t> body;
    PutTag(&body, "WAVE");
    PutTag(&body, "fmt ");
    Put32(&body, 16);
    Put16(&body, 1);  // PCM
    Put16(&body, desc.channels);
    Put32(&body, uint32_t(desc.rate));
    Put32(&body, uint32_t(desc.rate * width * desc.channels));
    Put16(&body, width * desc.channels);
    Put16(&body, desc.bits);
    if (desc.loop >= 0) {
        // One cue point; its sample offset is the loop start.
        PutTag(&body, "cue ");
        // A 4-byte count plus one 24-byte cue point.
        Put32(&body, 28);
        Put32(&body, 1);
        Put32(&body, 1);  // cue id
        Put32(&body, 0);  // position
        PutTag(&body, "data");
        Put32(&body, 0);
        Put32(&body, 0);
        Put32(&body, uint32_t(Frames(desc, desc.loop)));
        if (desc.loop_length >= 0) {
            // A labelled-text entry of purpose "mark": the looped length.
            PutTag(&body, "LIST");
            // The list type, the ltxt chunk header and its 20-byte payload.
            Put32(&body, 4 + 8 + 20);
            PutTag(&body, "adtl");
            PutTag(&body, "ltxt");
            Put32(&body, 20);
            Put32(&body, 1);  // cue id
            Put32(&body, uint32_t(Frames(desc, desc.loop_length)));
            PutTag(&body, "mark");
            Put16(&body, 0);  // country
            Put16(&body, 0);  // language
            Put16(&body, 0);  // dialect
            Put16(&body, 0);  // code page
        }
    }
    PutTag(&body, "data");
    Put32(&body, uint32_t(samples.size() * size_t(width * desc.channels)));
    // Samples are mono; each is repeated for every channel to form a frame.
    for (const int s : samples) {
        for (int c = 0; c < desc.channels; ++c) {
            if (width == 1) {
                // 8-bit WAV is unsigned, so -128 becomes 0 and silence becomes 128.
                const uint8_t b = uint8_t(s + 128);
                PutBytes(&body, &b, 1);
            } else {
                Put16(&body, s);
            }
        }
    }
    // The data size written above excludes this pad byte, but the RIFF size below includes it.
    if (body.size() % 2) body.resize(body.size() + 1);  // chunks are padded to even sizes
    std::vector<uint8_t> file;
    PutTag(&file, "RIFF");
    Put32(&file, uint32_t(body.size()));
    PutBytes(&file, body.data(), body.size());
    return file;
}
