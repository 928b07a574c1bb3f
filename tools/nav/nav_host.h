// The route writer's stand-in for the engine (see nav_host.cpp).
#pragma once

#include <string>

#include "shared/game_api.h"

// The services the game's route code calls; debug prints go to stdout
// when asked for.
EngineServices NavHost_Services(bool print_debug);
// Loads a compiled map into the collision model; false with a reason.
bool NavHost_LoadMap(const char* path, std::string& error);
