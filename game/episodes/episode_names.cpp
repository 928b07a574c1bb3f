// The character-name table and the lookups that find a living story
// character by its name or its slot.
#include "game/services/episode_services.h"

#include <algorithm>
#include <array>

#include "game/base/game.h"
#include "game/base/utils.h"

namespace {

// The story scripts compare slot numbers: the order never changes.
constexpr std::array<const char*, CHARACTER_NAME_SLOTS> NAMES = {
    "--THIS SLOT MUST BE VACANT--",
    "Dutch",     "Beth",      "Magicj",    "Lisa",      "Louie",      // 1..5
    "Earl",      "Vinnie",    "Arnold",    "Carla",     "Otis",       // 6..10
    "Igmo",      "Harlan",    "Betty",     "Leroy",     "Jed",        // 11..15
    "Buster",    "Wendell",   "Momo",      "Gus",       "Frankie",    // 16..20
    "ToughGuy1", "ToughGuy2", "IntroGuy",  "Bernie",    "Lamont",     // 21..25
    "Mona",      "Lenny",     "Clancy",    "Dolores",   "Ray",        // 26..30
    "Stubbs",    "Marv",      "Rummy",     "Nick",      "Jesus",      // 31..35
    "Yolanda",   "Tex",       "Hector",    "Slim",      "Moose",      // 36..40
    "Rosa",      "Benny",     "Sid",       "Fingers",   "Tommy",      // 41..45
    "Cyrus",     "Knox",      "Ike",       "Peg",       "Bramvel",    // 46..50
    "Blunt",     "Dino",      "Rocco",     "Zeke",      "Flint",      // 51..55
    "Ed",        "Mouse",     "Dogg",      "Lou",       "Ricky",      // 56..60
    "Nora",      "BigWillie", "Sal",       "Lefty",     "Bwillie",    // 61..65
    "Chester",   "Spike",     "Luke",      "Hann",      "Kroker",     // 66..70
    "kid_1",     "kid_2",     "kid_3",     "kid_4",     "kid_5",      // 71..75
    "kid_6",     "kid_7",     "kid_8",     "Wally",     "David",      // 76..80
    "Marge",     "Brittany",  "Mathew",    "Pete",      "Moker",      // 81..85
    "Tiny",      "Butch",     "Patrick",   "Vic",       "Hank",       // 86..90
    "Duke",      "Blefty",    "Scalper",   "Mickey",    "Rochelle",   // 91..95
    "Lola",      "Gino",      "Razor",     "Boss",                    // 96..99
    "",                                                               // 100: the end
};
// Catches a shifted table at compile time: one extra name before slot 18 would put "Wendell" where
// "Momo" belongs and stop the build.
static_assert(NAMES[50][0] == 'B' && NAMES[18][0] == 'M');

// Callers pass 1 as the least health, so a character at 0 health counts as dead even while its
// entity is still in use.
bool IsLivingCharacter(const Edict* ent, int least_health) {
    return ent->in_use && (ent->server_flags & SERVER_FLAG_CHARACTER) && ent->health >= least_health;
}

}  // namespace

// Null for a slot outside 0..CHARACTER_NAME_LAST; slot 0 yields its placeholder text, not null.
const char* EP_CharacterName(int name_index) {
    return name_index >= 0 && name_index <= CHARACTER_NAME_LAST ? NAMES[name_index] : nullptr;
}

// Compares the name with the table in slot order, ignoring case, and stores the first match:
// "louie" gives 5.
void EP_SetNameIndex(Edict* character) {
    if (!character) {
        return;
    }
    // Reset before the search, so an empty or unmatched name leaves no slot from an earlier call.
    character->name_index = NAME_INDEX_NONE;
    if (!character->name || !character->name[0]) {
        return;
    }
    // The empty string at slot 100 ends the loop; without it the search for an unknown name would
    // run past the array.
    for (int i = 0; NAMES[i][0]; ++i) {
        if (Str_ICompare(character->name, NAMES[i]) == 0) {
            character->name_index = i;
            return;
        }
    }
    // A map author's misspelt name is told whatever "developer" says.
    g_engine.debug_print("EP_SetNameIndex: Un-matched \"name\" (%s)\n", character->name);
}

// The first entry with the slot decides: if that character is dead the result is null, without a
// look at later entries.
Edict* EP_FindCharacterByIndex(int name_index) {
    // The cap keeps the loop within MAX_CHARACTERS whatever the level's count says.
    const int count = std::min(level.num_characters, MAX_CHARACTERS);
    for (int i = 0; i < count; ++i) {
        Edict* ent = level.characters[i];
        if (ent && ent->name_index == name_index) {
            return IsLivingCharacter(ent, 1) ? ent : nullptr;
        }
    }
    return nullptr;
}

// Same rule as the lookup by slot, but by name and ignoring case. A dead match returns null
// silently; the debug line is for a name that no entry carries.
Edict* EP_GetCharacter(const char* name) {
    if (!name) {
        return nullptr;
    }
    const int count = std::min(level.num_characters, MAX_CHARACTERS);
    for (int i = 0; i < count; ++i) {
        Edict* ent = level.characters[i];
        if (ent && ent->name && Str_ICompare(ent->name, name) == 0) {
            return IsLivingCharacter(ent, 1) ? ent : nullptr;
        }
    }
    g_engine.debug_print("EP_GetCharacter: couldn't find %s\n", name);
    return nullptr;
}
