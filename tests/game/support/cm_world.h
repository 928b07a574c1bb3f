// A real world for the game library's tests and benchmarks: a compiled map
// loaded into the engine's collision model, and a small area tree of the
// linked entities, behind the fake engine's trace, contents, link, area and
// model services. Traces clip against the map and against every linked solid
// entity (boxes, and the map's inline models for brush entities) the way the
// server does.
#pragma once

#include <string>

#include "engine/foundation/cm.h"

// The path of a fixture map, "<fixtures>/maps/<name>.bsp".
std::string CmWorld_FixtureMap(const char* name);
// The path of a map compiled for the game tests, "<fixtures>/game_maps/<name>.bsp".
std::string CmWorld_GameMap(const char* name);
// Loads the map and routes the fake engine's world services through it.
// Call after Fake_Reset (it installs hooks into Fake()) and before spawning
// entities. Throws std::runtime_error when the file cannot be read.
void CmWorld_Load(const std::string& path);
// Empties the area tree (the entity array is about to be cleared).
void CmWorld_ClearLinks();
// The loaded world model (mins/maxs of the whole map).
const InlineModel* CmWorld_Model();
// Number of entity traces run since the load.
long CmWorld_TraceCount();
