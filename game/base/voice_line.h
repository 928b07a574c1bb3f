// A line of speech as the characters' and the players' voice tables hold it.
#pragma once

#include <cstdint>

// One line a character can say: its text (caption), its sound file (null
// while it has none) and the kind shown to the listener.
struct VoiceLine {
    const char* text;
    const char* sound;
    int32_t kind;
};
