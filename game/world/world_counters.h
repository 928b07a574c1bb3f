// Counters shown on brush digits: target_string puts its message on the
// target_character digits of its team, func_clock counts seconds (up, down,
// or the time of day) onto a target_string and fires its `pathtarget` when
// it runs out.
#pragma once

#include "game/base/records.h"

// The digit frame that shows nothing.
constexpr int DIGIT_BLANK_FRAME = 12;
// The digit frame of a character: digits their value, '-' 10, ':' 11, else blank.
int World_DigitFrame(char c);

void Spawn_target_character(Edict* ent);
void Spawn_target_string(Edict* ent);
void World_TargetStringUse(Edict* self, Edict* other, Edict* activator);

void Spawn_func_clock(Edict* ent);
void World_ClockThink(Edict* self);
void World_ClockUse(Edict* self, Edict* other, Edict* activator);
// The clock's text for a count of seconds in the given style (0 seconds,
// 1 minutes:seconds, 2 hours:minutes:seconds), blanks after a colon filled
// with '0'. `text` holds at least 16 bytes.
void World_ClockFormat(int style, int seconds, char* text);
