// The engine's patch record: the record's type and the exported object are
// declared in shared/patch_record.h, the object with its defaults is defined
// beside this header; and the names of server-message kinds for listings.
#pragma once

#include "shared/patch_record.h"

// The name of a server-message kind for listings: the engine's table, or the
// name the record gives a kind past it; null for an unnamed kind.
const char* Patch_ServerMessageName(int kind);
