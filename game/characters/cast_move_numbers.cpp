// The numbers saved games give the characters' moves: every move table of
// the character types, one after the other (new tables are appended, so
// numbers stay).
#include <array>
#include <cstddef>

#include "game/services/cast_routines.h"
#include "game/services/gun_carrier_moves.h"

namespace {
// The characters' move tables, one set per type (new sets are appended:
// numbers stay).
struct MoveSet {
    const CastMove* moves;
    int count;
};
constexpr MoveSet MOVE_SETS[] = {
    {CAST_THUG_MOVES, THUG_MOVE_COUNT},
    {CAST_THUG_SIT_MOVES, THUG_SIT_MOVE_COUNT},
    {CAST_RUNT_MOVES, RUNT_MOVE_COUNT},
    {CAST_BITCH_MOVES, BITCH_MOVE_COUNT},
    {CAST_PUNK_MOVES.data(), PUNK_MOVES},
    {CAST_SHORTY_MOVES.data(), SHORTY_MOVES},
    {CAST_WHORE_MOVES.data(), WHORE_MOVES},
    {CAST_BUM_SIT_MOVES, BUM_SIT_MOVE_COUNT},
    {CAST_DOG_MOVES, DOG_MOVE_TABLE_COUNT},
};
constexpr size_t MoveTotal() {
    size_t n = 0;
    for (const MoveSet& set : MOVE_SETS) {
        n += static_cast<size_t>(set.count);
    }
    return n;
}
constexpr auto MOVE_TABLE = [] {
    std::array<const CastMove*, MoveTotal()> table{};
    size_t n = 0;
    for (const MoveSet& set : MOVE_SETS) {
        for (int i = 0; i < set.count; ++i) {
            table[n++] = &set.moves[i];
        }
    }
    return table;
}();
}  // namespace

int Move_Number(const CastMove* move) {
    if (!move) {
        return 0;
    }
    for (size_t i = 0; i < MOVE_TABLE.size(); ++i) {
        if (MOVE_TABLE[i] == move) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

const CastMove* Move_ByNumber(int number) {
    return number >= 1 && number <= static_cast<int>(MOVE_TABLE.size()) ? MOVE_TABLE[number - 1] : nullptr;
}

int Move_Count() {
    return static_cast<int>(MOVE_TABLE.size());
}

