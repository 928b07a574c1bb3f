// What a gang member says on its turf and to a drawn weapon: the warning
// before it attacks and the taunt when it does. The named characters with
// lines of their own use those.
#include "game/services/character_services.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/characters/memory_local.h"

namespace {

// The named characters who warn trespassers with their own line 10.
constexpr int OWN_TURF_WARNERS[] = {35, 50, 51, 52, 67, 85, 86};
// Those who warn a drawn weapon from their second table, and with their line 11.
constexpr int OWN_WEAPON_TABLE[] = {35, 50};
constexpr int OWN_WEAPON_LINE[] = {52, 86};
constexpr int FEMALE_PUT_AWAY_LINES = 3;
constexpr int FEMALE_INSULT_3_LINES = 3;
constexpr int MALE_FIGHT_LINES = 10;
constexpr int MALE_TRESPASS_LINES = 2;
constexpr int MALE_DROP_WEAPON_LINES = 3;
constexpr int OWN_WEAPON_TABLE_LINES = 10;

template <size_t N>
bool Among(const int (&list)[N], int name_index) {
    for (const int n : list) {
        if (n == name_index) {
            return true;
        }
    }
    return false;
}

}  // namespace

void AI_SayWarning(Edict* self, Edict* other, bool turf) {
    if (G_IsFemale(self)) {
        Voice_Random(self, other, VOICE_FEMALE_PUT_AWAY, FEMALE_PUT_AWAY_LINES);
        return;
    }
    const NamedVoices* own = Voice_Named(self->name_index);
    if (turf) {
        if (own && own->own && own->own_count > VOICE_OWN_TURF_WARNING && Among(OWN_TURF_WARNERS, self->name_index)) {
            Voice_Specific(self, other, own->own, VOICE_OWN_TURF_WARNING);
        } else {
            Voice_Random(self, other, VOICE_MALE_TRESPASS, MALE_TRESPASS_LINES);
        }
        return;
    }
    if (own && own->weapon && own->weapon_count >= OWN_WEAPON_TABLE_LINES && Among(OWN_WEAPON_TABLE, self->name_index)) {
        Voice_Random(self, other, own->weapon, OWN_WEAPON_TABLE_LINES);
    } else if (own && own->own && own->own_count > VOICE_OWN_WEAPON_WARNING &&
               Among(OWN_WEAPON_LINE, self->name_index)) {
        Voice_Specific(self, other, own->own, VOICE_OWN_WEAPON_WARNING);
    } else {
        Voice_Random(self, other, VOICE_MALE_DROP_WEAPON, MALE_DROP_WEAPON_LINES);
    }
}

void AI_SayTaunt(Edict* self, Edict* other, bool drawn) {
    const bool female = G_IsFemale(self) != 0;
    if (!drawn) {
        if (female) {
            Voice_Specific(self, other, VOICE_FEMALE_FIGHT, VOICE_FEMALE_FIXED_TAUNT);
        } else {
            Voice_Specific(self, other, VOICE_MALE_FIGHT, VOICE_MALE_FIXED_TAUNT);
        }
    } else if (female) {
        Voice_Random(self, other, VOICE_FEMALE_INSULT_3, FEMALE_INSULT_3_LINES);
    } else {
        Voice_Random(self, other, VOICE_MALE_FIGHT, MALE_FIGHT_LINES);
    }
}
