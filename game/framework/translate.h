// The print wrappers of the working service table (slots 0-3). They will
// translate game messages through messages.txt; for now they format the
// text and hand it to the engine unchanged.
#pragma once

#include "game/framework/records.h"
#include "game/framework/limits.h"

void Trans_BroadcastPrint(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Trans_DevPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Trans_ClientPrint(Edict* ent, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Trans_CentrePrint(Edict* ent, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Trans_LoadMessages();

