// bvsnd: the sound writer. One text line describes one sound; the writer
// turns it into a PCM WAV file. The same line always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One tone: a sine whose frequency moves linearly from `from` to `to` Hz
// over the sound's length (equal for a steady tone).
struct SndTone {
    double from = 0;
    double to = 0;
};

struct SndDesc {
    std::string name;             // output path, relative to the output folder
    int rate = 22050;             // frames per second
    int bits = 16;                // 8 or 16
    int channels = 1;             // 1, or 2 with the same samples in both
    double seconds = 0;           // length
    std::vector<SndTone> tones;   // summed sines
    std::vector<uint32_t> noise;  // seeds of summed white-noise sources
    double amp = 0.5;             // peak of the mixed signal, 0..1 of full scale
    double attack = 0;            // linear fade-in, seconds
    double release = 0;           // linear fade-out at the end, seconds
    int dc = 0;                   // constant added to every sample, in sample units
    double loop = -1;             // loop start in seconds (-1: none) -> "cue " chunk
    double loop_length = -1;      // loop length in seconds (-1: none) -> "LIST"/"mark"
};

// Parses one line; false with *error set when it is malformed. Blank and
// comment lines ('#') give true with an empty name.
bool Snd_ParseLine(std::string_view line, SndDesc* out, std::string* error);

// The signed samples of the sound (in -128..127 or -32768..32767).
std::vector<int> Snd_Synthesise(const SndDesc& desc);

// The whole WAV file.
std::vector<uint8_t> Snd_EncodeWav(const SndDesc& desc, const std::vector<int>& samples);
