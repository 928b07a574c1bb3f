// The callback registry's lookups: saved games store the number of a
// registry entry instead of a function's address, and these turn one into
// the other.
#pragma once

#include <cstdint>

#include "game/base/callback_table.h"

// Number of the entry that holds the function in a callback slot of a
// record; CALLBACK_NONE for null, CALLBACK_UNREGISTERED when it is not listed.
int Callback_NumberOfSlot(const void* slot);
// Writes entry `number` (or null for CALLBACK_NONE) into a slot that holds
// functions of `kind`. False, and the slot untouched, when the number is out
// of range or names a function of another kind.
bool Callback_StoreInSlot(void* slot, int number, CALLBACK_KIND kind);

const CallbackEntry* Callback_ByNumber(int number);

// A hash of the registry's names and kinds in order: part of the build
// identity that saved games carry.
uint32_t Callback_RegistryHash();
