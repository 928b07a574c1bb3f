// The callback registry's lookups: saved games store the number of a
// registry entry instead of a function's address, and these turn one into
// the other.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "game/base/callback_table.h"

std::span<const CallbackEntry> Callback_Table();

// Number of the entry that holds fn (of the matching kind); CALLBACK_NONE for
// null, CALLBACK_UNREGISTERED when it is not listed.
int Callback_Number(SelfFn fn);
int Callback_Number(PairFn fn);
int Callback_Number(TouchFn fn);
int Callback_Number(UseFn fn);
int Callback_Number(PainFn fn);
int Callback_Number(DieFn fn);
int Callback_Number(DodgeFn fn);
int Callback_Number(DecideFn fn);
int Callback_Number(PairIntFn fn);

// The same for the raw contents of a callback slot in a record.
int Callback_NumberOfSlot(const void* slot);
// Writes entry `number` (or null for CALLBACK_NONE) into a slot that holds
// functions of `kind`. False, and the slot untouched, when the number is out
// of range or names a function of another kind.
bool Callback_StoreInSlot(void* slot, int number, CALLBACK_KIND kind);

const CallbackEntry* Callback_ByNumber(int number);
const CallbackEntry* Callback_ByName(std::string_view name);
int Callback_NumberByName(std::string_view name);

// A hash of the registry's names and kinds in order: part of the build
// identity that saved games carry.
uint32_t Callback_RegistryHash();
