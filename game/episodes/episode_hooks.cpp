// The hooks: each hands its arguments to the body of the level's episode,
// or does its default when that episode has none.
#include "game/services/episode_services.h"

#include <array>

#include "game/base/game.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_journal.h"
#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_radiocity.h"
#include "game/episodes/episode_shipyards.h"
#include "game/episodes/episode_skidrow.h"
#include "game/episodes/episode_steeltown.h"
#include "game/episodes/episode_trainyard.h"

namespace {

// Slot 0 stands for every number outside 1..6; each episode's record holds
// its journal, its story bodies and the bar door man's hooks they chain to
// (episode_doormen.h).
constexpr std::array<EpisodeBodies, EPISODE_LAST + 1> BODIES = {{
    {},
    {.build_journal_page = EP_Skidrow_JournalPage, .on_sighting = EP_Skidrow_Sighting, .on_character_use = EP_Skidrow_CharacterUse, .on_character_speech = EP_Skidrow_Speech, .on_item_pickup = EP_Skidrow_ItemPickup, .run_script = EP_Skidrow_RunScript, .on_ai_reset = EP_Skidrow_AIReset, .on_character_spawn = EP_Skidrow_CharacterSpawn, .on_player_talk = EP_Skidrow_PlayerTalk},   // skidrow
    POISONVILLE_BODIES,   // poisonville
    SHIPYARDS_BODIES,   // shipyards
    STEELTOWN_BODIES,   // steeltown
    TRAINYARD_BODIES,   // trainyard
    RADIOCITY_BODIES,   // radiocity
}};

// Gives the record for level.episode, or the empty record in slot 0 when EP_Bodies answers null.
// The reference is therefore valid whatever the level's number is, and the hooks below test just
// the one slot they call, not the record itself.
const EpisodeBodies& Current() {
    const EpisodeBodies* bodies = EP_Bodies(level.episode);
    return bodies ? *bodies : BODIES[0];
}

}  // namespace

// The array is indexed by the episode number itself, so the range test has to come before the
// cast: -1 would otherwise turn into a huge index. Numbers 1 to 6 give a record; 0 and 7 give
// null, although slot 0 exists, so a caller can tell "no episode" from an episode with empty
// slots.
const EpisodeBodies* EP_Bodies(int episode) {
    return episode >= EPISODE_FIRST && episode <= EPISODE_LAST ? &BODIES[static_cast<size_t>(episode)] : nullptr;
}

int EP_ReturnZero() {
    return 0;
}

// The hooks without a result share this shape: an empty slot means that nothing happens, so an
// episode may leave out whatever it has no use for.
void EP_BuildJournalPage(Edict* player, int step) {
    if (auto body = Current().build_journal_page) {
        body(player, step);
    }
}

// An empty slot answers 0, the same value the door man's part gives for a case that is not his. An
// episode without a body is thus indistinguishable from one whose body declined.
int EP_OnSighting(Edict* observer, Edict* seen, SightingRecord* record) {
    auto body = Current().on_sighting;
    return body ? body(observer, seen, record) : 0;
}

int EP_OnCharacterUse(Edict* character, Edict* other, Edict* activator) {
    auto body = Current().on_character_use;
    return body ? body(character, other, activator) : 0;
}

int EP_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode) {
    auto body = Current().on_character_speech;
    return body ? body(speaker, listener, mode) : 0;
}

void EP_OnItemPickup(Edict* item, Edict* player) {
    if (auto body = Current().on_item_pickup) {
        body(item, player);
    }
}

void EP_RunScript(Edict* ent, const char* script) {
    if (auto body = Current().run_script) {
        body(ent, script);
    }
}

void EP_OnAIReset(Edict* trigger, Edict* other) {
    if (auto body = Current().on_ai_reset) {
        body(trigger, other);
    }
}

void EP_OnCharacterSpawn(Edict* character) {
    if (auto body = Current().on_character_spawn) {
        body(character);
    }
}

// The one hook here whose empty slot answers 1 and not 0. Giving it the default of its neighbours
// would change the reply to every hire request in the episodes that leave the slot empty.
int EP_OnHireRequest(Edict* player, Edict* character) {
    auto body = Current().on_hire_request;
    return body ? body(player, character) : 1;
}

void EP_OnPlayerTalk(Edict* player, SightingRecord* record) {
    if (auto body = Current().on_player_talk) {
        body(player, record);
    }
}

int EP_IsSpecialFollower(Edict* player, Edict* character) {
    auto body = Current().is_special_follower;
    return body ? body(player, character) : 0;
}

void EP_OnSpecialOrder(Edict* player, Edict* target) {
    if (auto body = Current().on_special_order) {
        body(player, target);
    }
}

void EP_SpecialMoveThink(Edict* character) {
    if (auto body = Current().special_move_think) {
        body(character);
    }
}

void EP_SpecialMoveEnd(Edict* character) {
    if (auto body = Current().special_move_end) {
        body(character);
    }
}

void EP_OnHired(Edict* player, Edict* character) {
    if (auto body = Current().on_hired) {
        body(player, character);
    }
}

void EP_OnCharacterKilled(Edict* character) {
    if (auto body = Current().on_character_killed) {
        body(character);
    }
}

// An empty slot answers 0 here, so a yes has to come from an episode's own body.
int EP_CanOpenLockedDoor(Edict* player) {
    auto body = Current().can_open_locked_door;
    return body ? body(player) : 0;
}
