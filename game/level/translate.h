// Message translation: the print wrappers of the working service table
// (slots 0-3) format the text, look it up in messages.txt and hand the
// translation (or the text itself) to the engine's own service.
#pragma once

#include <cstddef>
#include <string_view>

#include "game/base/records.h"
#include "game/base/limits.h"

void Trans_BroadcastPrint(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Trans_DevPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Trans_ClientPrint(Edict* ent, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Trans_CentrePrint(Edict* ent, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// (Re)loads the pairs of messages.txt; at every world spawn.
void Trans_LoadMessages();
// Frees the loaded pairs (library shut-down).
void Trans_Shutdown();
// The translation of `text` written into `out`, or `text` itself when no
// pair matches.
const char* Trans_Translate(const char* text, char* out, size_t out_size);
// Matches `pattern` (byte 1 = wildcard) against the whole of `text`, the
// wildcards from `depth` on taking the shortest captures that let the rest
// match. Captures land in `starts`/`lengths` (TRANS_MAX_CAPTURES entries).
bool Trans_MatchPattern(std::string_view pattern, std::string_view text, const char** starts, int* lengths, int depth);

constexpr int TRANS_MAX_PAIRS = 2048;
constexpr int TRANS_MAX_CAPTURES = 8;
constexpr char TRANS_WILDCARD = '\1';
constexpr int PRINT_LEVEL_CHAT = 3;
