// The engine's side of the patch record (shared/patch_record.h): the
// exported record itself, the slot table and the checked entry list.
#pragma once

#include "shared/patch_record.h"

// The name of a server-message kind for listings: the engine's table, or the
// name the record gives a kind past it; null for an unnamed kind.
const char* Patch_ServerMessageName(int kind);
