#include "game/base/spawn_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/characters/character_lists.h"
#include "game/episodes/episode_lists.h"
#include "game/level/framework_lists.h"
#include "game/player/player_lists.h"
#include "game/world/world_lists.h"

namespace {

constexpr auto SPAWN_TABLE =
    Table_Concat(FRAMEWORK_SPAWNS, PLAYER_SPAWNS, WORLD_SPAWNS, CHARACTER_SPAWNS, EPISODE_SPAWNS);
static_assert(SPAWN_TABLE.size() == SPAWN_TABLE_SIZE, "the classname table has 285 entries");
static_assert(Table_NamesUnique(SPAWN_TABLE), "a classname is listed twice or a list is sized above its entries");

// The same entries sorted by name, for a binary search per spawned entity.
constexpr auto SPAWN_TABLE_SORTED = [] {
    auto sorted = SPAWN_TABLE;
    std::sort(sorted.begin(), sorted.end(),
              [](const SpawnEntry& a, const SpawnEntry& b) { return a.name < b.name; });
    return sorted;
}();

constexpr bool EveryEntryNamed() {
    for (const auto& e : SPAWN_TABLE) {
        if (e.name.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(EveryEntryNamed());

}  // namespace

SpawnFn Spawn_Find(const char* classname) {
    if (!classname) {
        return nullptr;
    }
    const std::string_view name(classname);
    const auto it = std::lower_bound(SPAWN_TABLE_SORTED.begin(), SPAWN_TABLE_SORTED.end(), name,
                                     [](const SpawnEntry& e, std::string_view n) { return e.name < n; });
    if (it == SPAWN_TABLE_SORTED.end() || it->name != name) {
        return nullptr;
    }
    return it->spawn;
}

std::span<const SpawnEntry> Spawn_Table() {
    return SPAWN_TABLE;
}
