/*
 * Joins the classname lists into one table at compile time and finds spawn functions in it by
 * name. The joined table keeps list order for callers that walk it, while a sorted copy of it
 * serves the binary search. Static asserts check the lists, so a faulty one stops the build
 * instead of showing up as a failed lookup.
 */
#include "game/level/level_testing.h"
#include "game/level/spawn.h"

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

// A list sized one above its entries leaves a single empty name, which still counts as unique;
// this check catches that case.
constexpr bool EveryEntryNamed() {
    for (const auto& e : SPAWN_TABLE) {
        if (e.name.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(EveryEntryNamed());

// The classes that are solid through their brush model, sorted.
constexpr std::array<std::string_view, 20> BRUSH_CLASSES = {
    "elements_raincloud", "elements_snowcloud", "func_button",          "func_conveyor",
    "func_door",          "func_door_rotating", "func_door_secret",     "func_explosive",
    "func_lift",          "func_object",        "func_plat",            "func_rotating",
    "func_subdoor_base",  "func_subdoor_handle1", "func_subdoor_handle2", "func_train",
    "func_train_rotating", "func_wall",         "func_water",           "target_character",
};
// Spawn_NeedsBrushModel searches by halves, so a name added out of order could be missed.
static_assert(std::is_sorted(BRUSH_CLASSES.begin(), BRUSH_CLASSES.end()));

constexpr bool BrushClassesSpawn() {
    for (const auto name : BRUSH_CLASSES) {
        if (std::find_if(SPAWN_TABLE.begin(), SPAWN_TABLE.end(), [&](const SpawnEntry& e) { return e.name == name; }) ==
            SPAWN_TABLE.end()) {
            return false;
        }
    }
    return true;
}
static_assert(BrushClassesSpawn(), "a brush class is not in the classname table");

}  // namespace

SpawnFn Spawn_Find(const char* classname) {
    if (!classname) {
        return nullptr;
    }
    const std::string_view name(classname);
    const auto it = std::lower_bound(SPAWN_TABLE_SORTED.begin(), SPAWN_TABLE_SORTED.end(), name,
                                     [](const SpawnEntry& e, std::string_view n) { return e.name < n; });
    // lower_bound stops at the first entry not less than the name, which for an unknown classname
    // is merely its successor, hence the second comparison.
    if (it == SPAWN_TABLE_SORTED.end() || it->name != name) {
        return nullptr;
    }
    return it->spawn;
}

std::span<const SpawnEntry> Spawn_Table() {
    return SPAWN_TABLE;
}

bool Spawn_NeedsBrushModel(const char* classname) {
    // The null test comes first because a string_view must not be built from a null pointer.
    return classname && std::binary_search(BRUSH_CLASSES.begin(), BRUSH_CLASSES.end(), std::string_view(classname));
}
