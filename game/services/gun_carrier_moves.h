// The gun carriers' move tables, as saved games number them: the punk's,
// the shorty's and the whore's moves in their tables' order.
#pragma once

#include <array>

#include "game/base/records.h"

constexpr int PUNK_MOVES = 88;
constexpr int SHORTY_MOVES = 80;
constexpr int WHORE_MOVES = 84;

extern const std::array<CastMove, PUNK_MOVES> CAST_PUNK_MOVES;
extern const std::array<CastMove, SHORTY_MOVES> CAST_SHORTY_MOVES;
extern const std::array<CastMove, WHORE_MOVES> CAST_WHORE_MOVES;
