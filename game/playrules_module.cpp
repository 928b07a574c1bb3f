// The module's one export is GetGameAPI (game/level/main.cpp), checked here
// against the engine's type for it; everything else in the library stays
// hidden (playrules.map).
#include <type_traits>

#include "game/base/game.h"
#include "game/level/main.h"

static_assert(std::is_same_v<decltype(&GetGameAPI), GetGameApiFn>);
