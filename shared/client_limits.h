// The sizes the client's records and the network channel are built with.
// The engine's other limits are in engine/foundation/limits.h; these sit
// here because the patch library reads the records they size.
#pragma once

#include "shared/config_strings.h"

// ---- Network -----------------------------------------------------------------------------
constexpr int MAX_MSGLEN = 1400;       // largest packet, header included
constexpr int MAX_RELIABLE = MAX_MSGLEN - 16;  // largest reliable block (1384)

// ---- Client ------------------------------------------------------------------------------
constexpr int MAX_PARSE_ENTITIES = 2048;     // entity parse ring, at its largest
constexpr int MAX_AREA_BYTES = 32;
constexpr int MAX_LAYOUT = 1024;
constexpr int MAX_CLIENT_FLARES = MAX_FLARES;             // 128
constexpr int MAX_CLIENT_LIGHT_SOURCES = MAX_LIGHTSOURCES; // 512
