// The story characters' voice tables as each episode lists them for the
// registry of voice tables (saved games keep a character's last line by its
// table and line numbers). A new table goes at the end of its episode's
// list, and the episodes' lists keep their order, so that saved games keep
// their numbers.
#pragma once

#include <cstddef>
#include <span>

#include "game/base/voice_tables.h"

// A story table: no radio-city copies.
template <size_t N>
constexpr VoiceTable EP_VoiceTable(const char* name, VoiceLine (&lines)[N]) {
    return VoiceTable{name, lines, static_cast<int>(N), -1, -1};
}

// The tables written inside the episodes' script files.
std::span<const VoiceTable> EP_SteeltownVoiceTables();
std::span<const VoiceTable> EP_TrainyardVoiceTables();
std::span<const VoiceTable> EP_RadiocityVoiceTables();
