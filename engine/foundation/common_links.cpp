// The common layer's calls into the network and collision parts of the
// foundation.
#include "engine/foundation/common.h"

void Com_NetworkStartup() {}

void Com_ShowTraceCounters() {}
