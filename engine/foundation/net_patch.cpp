#include "engine/foundation/net_patch.h"

// Filled by the client at start-up (services) and by the library (hooks).
PatchNetSlots net_patch{};
