// A line of speech as the voice tables hold it.
#pragma once

#include <cstdint>

constexpr int VOICE_MAX_RESPONSES = 5;

// One line a character or a player can say. The first fields are the line's
// content; the last four are written while the game runs (when it was said,
// and the sound index it was registered under on which level).
struct VoiceLine {
    VoiceLine* response_table;   // a listener answers this line from that table; null: no answer
    const char* text;            // the words; also the caption's key
    const char* censored;        // the words with the profane ones masked
    const char* sound;           // sound file; null while the line has no recording
    int32_t response_count;      // valid entries of responses (0..5)
    int32_t responses[VOICE_MAX_RESPONSES];   // lines of response_table
    float last_played;           // level time it was last said; 0: never
    int32_t disabled;            // never chosen at random
    int32_t kind;                // talk hint shown to a listening player
    int32_t sound_cache;         // registered sound index + 1; 0: not registered
    int32_t cache_level;         // the level count when sound_cache was filled
};
