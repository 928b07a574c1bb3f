/*
 * Joins the callback lists of the game's modules into one table at compile time, where an entry's
 * position is its number. Lookups by function, by number and by name all work on that table, and
 * the hash walks it from first entry to last. Adding, removing or moving an entry in a list
 * therefore shifts the numbers behind it and gives the hash a different sequence to digest.
 */
#include "game/level/level_testing.h"
#include "game/level/callbacks.h"

#include <cstring>

#include "game/characters/character_lists.h"
#include "game/episodes/episode_lists.h"
#include "game/combat/fire_lists.h"
#include "game/level/framework_lists.h"
#include "game/player/player_lists.h"
#include "game/world/props_lists.h"
#include "game/world/world_lists.h"

namespace {

// The order of the lists fixes the numbers: FRAMEWORK_CALLBACKS comes first with 8 entries, so it
// takes 0 to 7 and FIRE_CALLBACKS starts at 8.
constexpr auto CALLBACK_TABLE = Table_Concat(FRAMEWORK_CALLBACKS, FIRE_CALLBACKS, PLAYER_CALLBACKS, WORLD_CALLBACKS,
                                             RIDE_CALLBACKS, DOOR_CALLBACKS, SCENE_CALLBACKS, HAZARD_AND_CASH_CALLBACKS,
                                             CHARACTER_CALLBACKS, EPISODE_CALLBACKS, MEMORY_CALLBACKS,
                                             AI_MARKER_CALLBACKS, CAST_PAIN_CALLBACKS, FIGHTER_CALLBACKS,
                                             GUN_CARRIER_CALLBACKS, SEATED_AND_DOG_CALLBACKS,
                                             TRIGGER_CALLBACKS, TARGET_CALLBACKS, PROP_CALLBACKS);
static_assert(Table_NamesUnique(CALLBACK_TABLE), "a callback name is listed twice or a list is sized above its entries");

// The bits of an entry's function, whatever its kind.
const void* EntryBits(const CallbackEntry& e) {
    const void* bits = nullptr;
    // Copied as raw bytes because functions of different signatures share this member; it relies
    // on function pointers being as wide as data pointers.
    std::memcpy(&bits, &e.fn, sizeof(bits));
    return bits;
}

}  // namespace

int Callback_NumberOfSlot(const void* slot) {
    const void* bits = nullptr;
    // The argument is the address of the record's function pointer, not the function itself.
    std::memcpy(&bits, slot, sizeof(bits));
    if (!bits) {
        return CALLBACK_NONE;
    }
    // The first match wins, so a function listed under two names yields the lower number.
    for (size_t i = 0; i < CALLBACK_TABLE.size(); ++i) {
        if (EntryBits(CALLBACK_TABLE[i]) == bits) {
            return static_cast<int>(i);
        }
    }
    return CALLBACK_UNREGISTERED;
}

bool Callback_StoreInSlot(void* slot, int number, CALLBACK_KIND kind) {
    if (number == CALLBACK_NONE) {
        const void* none = nullptr;
        std::memcpy(slot, &none, sizeof(none));
        return true;
    }
    // The kind must match because the slot's owner will call the function through its own
    // signature. Null needs no such test and fits a slot of any kind.
    const CallbackEntry* e = Callback_ByNumber(number);
    if (!e || e->kind != kind) {
        return false;
    }
    std::memcpy(slot, &e->fn, sizeof(void*));
    return true;
}

const CallbackEntry* Callback_ByNumber(int number) {
    if (number < 0 || static_cast<size_t>(number) >= CALLBACK_TABLE.size()) {
        return nullptr;
    }
    // Points into the constant table, so the result stays valid for the whole run and is not to be
    // freed.
    return &CALLBACK_TABLE[static_cast<size_t>(number)];
}

int Callback_NumberByName(std::string_view name) {
    for (size_t i = 0; i < CALLBACK_TABLE.size(); ++i) {
        if (CALLBACK_TABLE[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return CALLBACK_UNREGISTERED;
}

uint32_t Callback_RegistryHash() {
    // FNV-1a over "name\0kind" of every entry in order.
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 16777619u;
    };
    for (const auto& e : CALLBACK_TABLE) {
        for (char c : e.name) {
            mix(static_cast<uint8_t>(c));
        }
        // The zero byte marks where the name ends, so its last characters cannot run together with
        // the kind byte. Addresses stay out of the hash because they may differ between runs.
        mix(0);
        mix(static_cast<uint8_t>(e.kind));
    }
    return h;
}
