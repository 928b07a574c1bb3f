// The common layer's calls into the network and collision parts of the
// foundation.
#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "engine/foundation/net.h"
#include "engine/foundation/netchan.h"

void Com_NetworkStartup() {
    NET_Startup();
    Netchan_RegisterVariables();
}

void Com_ShowTraceCounters() {
    Com_Print("%4i traces  %4i points\n", static_cast<int>(cm_counters.traces), static_cast<int>(cm_counters.point_queries));
    cm_counters = {};
}
