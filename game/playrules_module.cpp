// The module's one export is GetGameAPI (framework/main.cpp); everything
// else in the library stays hidden.
#include <type_traits>

#include "game/base/game.h"
#include "game/level/main.h"

static_assert(std::is_same_v<decltype(&GetGameAPI), GetGameApiFn>);
