// The shipyards story's hook bodies and story entities.
#include "game/episodes/episode_shipyards.h"

#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/sighting_record.h"
#include "game/base/utils.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_scripting.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"

namespace {
// Scripts the people of the docks around bits kept in the player's episode flags. The hook bodies
// switch on a character's name_index and hand talk, sightings, hire requests and deaths to small
// routines, which test a bit, play a line and set the bit, so that the next call moves one step
// on. The count in pers.hired decides who may still join. Touch triggers and two think functions
// carry what happens without talk: crossing the boundary, Blefty's exit, the dock hand's flight
// and the late reaction to his death.
constexpr int SPAWNFLAG_WAITING = 0x2;
constexpr int ORDER_FOLLOW = 3;
constexpr int TALK_KEY_FRIENDLY = 1;
constexpr float DOCKHAND_FORGETS = 8.0f;
constexpr float SAILOR_CALLS = 192.0f;
constexpr float HIDING_REACHED = 256.0f;
constexpr float STEP_PAUSE = 2.0f;
constexpr float REACT_DELAY = 1.5f;

// The null check lets the hooks pass on whatever entity they were handed; an entity without a
// client fails as well.
bool IsPlayer(const Edict* ent) {
    return ent && ent->client;
}

void Set(Edict* player, uint32_t bit) {
    EP_SetEpisodeFlag(player, bit);
}

int Followers(const Edict* player) {
    return player->client->pers.hired;
}

// A character joins the player's followers at once.
void MarkHired(Edict* player, Edict* character) {
    // Without a record the flag is skipped, but the follower is still counted. A second call for
    // the same character would count him twice, so callers check first: WillieHire by the hired
    // flag, SalHire and LeftyHire by their joined bits.
    if (SightingRecord* record = EP_RecordOf(character, player)) {
        record->flags |= SIGHT_FLAG_HIRED;
    }
    ++player->client->pers.hired;
    character->spawnflags &= ~SPAWNFLAG_WAITING;
}

// Gives the character a leader and the follow order directly, stamped with the present level time,
// and leaves the count and the record to MarkHired.
void Join(Edict* player, Edict* character) {
    character->aiflags |= AIFLAG_STAND_GROUND;
    character->leader = player;
    character->order = ORDER_FOLLOW;
    character->order_timestamp = level.time;
    MarkHired(player, character);
}

// --- the dock hand ----------------------------------------------------------

void TurnCompanions(Edict* dockhand, Edict* on, bool with_him) {
    if (with_him) {
        AI_MakeEnemy(dockhand, on, 0);
    }
    // The companions are looked up by index at the moment of the call; one that isn't found is
    // skipped and the other still turns.
    for (int index : {SY_DOCKMATE_1, SY_DOCKMATE_2}) {
        if (Edict* mate = EP_FindCharacterByIndex(index)) {
            AI_MakeEnemy(mate, on, 0);
        }
    }
}

void RunToHide(Edict* dockhand) {
    Edict* marker = G_FindByField(nullptr, &Edict::classname, "misc_sy_afraid");
    if (!marker) {
        EP_LevelNote("dock hand missing misc_sy_afraid marker\n");
        return;
    }
    // The marker does the waiting: as his goal it gets a think of its own, and
    // EP_Shipyards_HideThink then measures his distance every 0.1 s until he is near.
    dockhand->goal_ent = marker;
    marker->aiflags |= AIFLAG_GOAL_MARKER;
    marker->think = EP_Shipyards_HideThink;
    marker->next_think = level.time + 0.1f;
    if (dockhand->move_run) {
        dockhand->currentmove = dockhand->move_run;
    }
}

// Climbs one of two ladders, cowering or defiance, by one step a call. The first step of either
// clears the bits of the other, so a change of tone starts from the bottom: after two cowering
// steps and one defiant answer, the next threat is cowering step 1 again. The fourth call on a
// ladder ends it: he runs away, or he calls his companions to attack.
void DockhandRoutine(Edict* dockhand, Edict* player, SightingRecord* record) {
    if (EP_HasEpisodeFlag(player, SY_DOCK_RAN)) {
        return;
    }
    // The story flag outweighs the talk key. DockhandTalk clears it before a mode 2 call and sets
    // it before a mode 0 call, so cowering is reached from mode 2 alone.
    const bool pressed = Player_LastTalkKey(player) != TALK_KEY_FRIENDLY && !(record->flags & SIGHT_FLAG_STORY);
    if (pressed) {
        constexpr uint32_t COWER[] = {SY_COWER_1, SY_COWER_2, SY_COWER_3};
        bool said = false;
        // Looks for the lowest unset bit. With SY_COWER_1 already set, i = 1 sets SY_COWER_2 and
        // plays line SY_DOCK_COWER + 1 = 2. If the three bits are used up, said stays false and he
        // runs.
        for (int i = 0; i < 3 && !said; ++i) {
            if (EP_HasEpisodeFlag(player, COWER[i])) {
                continue;
            }
            if (i == 0) {
                EP_ClearEpisodeFlag(player, SY_DEFY_1 | SY_DEFY_2 | SY_DEFY_3);
                Set(player, SY_DOCK_COWERED);
            }
            Set(player, COWER[i]);
            Voice_Specific(dockhand, player, SY_VOICE_DOCKHAND, SY_DOCK_COWER + i);
            said = true;
        }
        if (!said) {
            RunToHide(dockhand);
            Set(player, SY_DOCK_RAN);
        }
        Voice_SetLastConversationTime(level.time + STEP_PAUSE);
        return;
    }
    record->flags &= ~SIGHT_FLAG_TALKED;
    constexpr uint32_t DEFY[] = {SY_DEFY_1, SY_DEFY_2, SY_DEFY_3};
    for (int i = 0; i < 3; ++i) {
        if (EP_HasEpisodeFlag(player, DEFY[i])) {
            continue;
        }
        if (i == 0) {
            EP_ClearEpisodeFlag(player, SY_COWER_1 | SY_COWER_2 | SY_COWER_3);
        }
        Set(player, DEFY[i]);
        // The line is drawn from four and is not tied to the step, so the three defiant answers
        // need not follow the table's order.
        Voice_Random(dockhand, player, &SY_VOICE_DOCKHAND[SY_DOCK_DEFY], 4);
        return;
    }
    Voice_Specific(dockhand, player, SY_VOICE_DOCKHAND, SY_DOCK_KILLHIM);
    // The attack goes to whoever he is talking to, with the player as the fallback when talk_ent
    // is null.
    TurnCompanions(dockhand, dockhand->talk_ent ? dockhand->talk_ent : player, true);
}

int DockhandTalk(Edict* dockhand, Edict* player, int mode) {
    SightingRecord* record = EP_RecordOf(dockhand, player);
    if (!record) {
        return 0;
    }
    if (mode == 2) {
        record->flags &= ~SIGHT_FLAG_STORY;
        DockhandRoutine(dockhand, player, record);
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, SY_DOCK_GREETED)) {
        Voice_Specific(dockhand, player, SY_VOICE_DOCKHAND, SY_DOCK_GREET);
        Set(player, SY_DOCK_GREETED);
        record->flags |= SIGHT_FLAG_STORY;
        return 1;
    }
    // Reached in mode 0 after the greeting. The greeting sets the story flag, so the next talk
    // goes on whatever key was used; once a mode 2 call has cleared the flag, an unfriendly key
    // gets no reply, though the result is still 1.
    if (Player_LastTalkKey(player) == TALK_KEY_FRIENDLY || (record->flags & SIGHT_FLAG_STORY)) {
        record->flags |= SIGHT_FLAG_STORY;
        DockhandRoutine(dockhand, player, record);
    }
    return 1;
}

// --- the old sailor ---------------------------------------------------------

int SailorAboutTheFind(Edict* sailor, Edict* player) {
    // Three stages hang on two bits: one of 6 lines before the proof, the found line a single time
    // once SY_PROOF is set, then one of 7 lines.
    if (!EP_HasEpisodeFlag(player, SY_PROOF)) {
        Voice_Random(sailor, player, &SY_VOICE_SAILOR[SY_SAILOR_BEFORE], 6);
    } else if (!EP_HasEpisodeFlag(player, SY_SAILOR_FOUND)) {
        Voice_Specific(sailor, player, SY_VOICE_SAILOR, SY_SAILOR_LINE_FOUND);
        Set(player, SY_SAILOR_FOUND);
    } else {
        Voice_Random(sailor, player, &SY_VOICE_SAILOR[SY_SAILOR_AFTER], 7);
    }
    return 1;
}

int SailorTalk(Edict* sailor, Edict* player, int mode) {
    if (mode == 2) {
        if (Player_LastTalkKey(player) != TALK_KEY_FRIENDLY) {
            Voice_Random(sailor, player, &SY_VOICE_SAILOR[SY_SAILOR_HOSTILE], 3);
            return 1;
        }
        if (SightingRecord* record = EP_RecordOf(sailor, player)) {
            record->flags &= ~SIGHT_FLAG_TALKED;
        }
        return SailorAboutTheFind(sailor, player);
    }
    // Beyond 192 units he just whistles and no bit is set, so his first and second lines wait
    // until the player has come close.
    if (Vec_Distance(sailor->s.origin, player->s.origin) > SAILOR_CALLS) {
        Voice_Specific(sailor, player, SY_VOICE_SAILOR, SY_SAILOR_WHISTLE);
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, SY_SAILOR_FIRST)) {
        Voice_Specific(sailor, player, SY_VOICE_SAILOR, SY_SAILOR_LINE_FIRST);
        Set(player, SY_SAILOR_FIRST);
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, SY_SAILOR_SECOND)) {
        Voice_Specific(sailor, player, SY_VOICE_SAILOR, SY_SAILOR_LINE_SECOND);
        Set(player, SY_SAILOR_SECOND);
        return 1;
    }
    // With a follower along the hint is passed over but its bit stays clear, so he can still give
    // it when the player is alone again.
    if (!EP_HasEpisodeFlag(player, SY_BAR_HINT) && Followers(player) == 0) {
        Voice_Specific(sailor, player, SY_VOICE_SAILOR, SY_SAILOR_BARHINT);
        Set(player, SY_BAR_HINT);
        return 1;
    }
    return SailorAboutTheFind(sailor, player);
}

// --- hires ------------------------------------------------------------------

int WillieHire(Edict* player, Edict* willie) {
    // Nothing more happens once the key has been given, which also keeps Lefty and Willie from
    // being added a second time.
    if (EP_HasEpisodeFlag(player, SY_WILLY_KEY) || !EP_HasEpisodeFlag(player, SY_PROOF)) {
        return 1;
    }
    if (!EP_HasEpisodeFlag(player, SY_WILLY_TOLD)) {
        Set(player, SY_WILLY_TOLD);
        Voice_Specific(willie, player, SY_VOICE_WILLY, SY_WILLY_LIZZY);
        return 0;
    }
    Set(player, SY_WILLY_KEY);
    // The head leaves the inventory but SY_PROOF stays set; the sailor's and Lefty's later lines
    // and Blefty's trigger still depend on it.
    if (ItemDef* head = Item_FindByName("Lizzy Head")) {
        player->client->pers.inventory[Item_Index(head)] = 0;
    }
    // He hands over the key whoever follows the player: it is the only way
    // through the gate. Hired before, he is not counted again; with a full
    // crew he stays behind.
    const SightingRecord* record = EP_RecordOf(willie, player);
    const bool hired = record && (record->flags & SIGHT_FLAG_HIRED);
    // Read before anyone joins, so the tests below see the crew as it was. From 0, Lefty makes 1
    // and Willie 2; from 1, Willie alone brings it to 2.
    const int followers = Followers(player);
    if (!hired && followers == 2) {
        EP_LevelNote("FIXME: level problem with Bigwillie\n");
    } else if (!hired && followers < 2) {
        if (followers == 0) {
            if (Edict* lefty = EP_FindCharacterByIndex(SY_LEFTY)) {
                Join(player, lefty);
                Set(player, SY_LEFTY_JOINED);
            }
        }
        // Willie gets the count and the record flag here, but not the leader and order that Join
        // sets for Lefty.
        MarkHired(player, willie);
    }
    EP_GiveItem(player, "Shipyard_Key", 1);
    return 1;
}

// Takes at least three requests: the first two tell his story and return 0, the third can hire
// him. The joined bit is tested before the crew size, so asking him again when he is one of two
// followers gives 1 and not the full-crew line.
int SalHire(Edict* player, Edict* sal) {
    if (!EP_HasEpisodeFlag(player, SY_SAL_KIDNAPPED)) {
        Voice_Specific(sal, player, SY_VOICE_SAL, SY_SAL_LINE_KIDNAPPED);
        Set(player, SY_SAL_KIDNAPPED);
        return 0;
    }
    if (!EP_HasEpisodeFlag(player, SY_SAL_GETHERBACK)) {
        Voice_Specific(sal, player, SY_VOICE_SAL, SY_SAL_LINE_GETHERBACK);
        Set(player, SY_SAL_GETHERBACK);
        return 0;
    }
    if (EP_HasEpisodeFlag(player, SY_SAL_JOINED)) {
        return 1;
    }
    if (Followers(player) >= 2) {
        Voice_Random(sal, player, &SY_VOICE_SAL[SY_SAL_TOOMANY], 2);
        return 0;
    }
    Join(player, sal);
    Set(player, SY_SAL_JOINED);
    EP_GiveItem(player, "Warehouse_Key", 1);
    return 1;
}

int LeftyHire(Edict* player, Edict* lefty) {
    // Blefty shares this routine but fails this test, so he never gets past the refusals below.
    if (lefty->name_index == SY_LEFTY) {
        if (EP_HasEpisodeFlag(player, SY_LEFTY_JOINED)) {
            return 1;
        }
        if (EP_HasEpisodeFlag(player, SY_WILLY_KEY)) {
            const auto kept = static_cast<uint32_t>(player->client->pers.episode_flags);
            // A place must have opened: Willie's or Sal's death bit is set and fewer than two
            // follow. Setting a death bit does not lower the count, so both are tested.
            if ((kept & (SY_WILLY_DEAD | SY_SAL_DEAD)) && Followers(player) < 2) {
                Join(player, lefty);
                Set(player, SY_LEFTY_JOINED);
                return 1;
            }
            Voice_Random(lefty, player, &SY_VOICE_LEFTY[SY_LEFTY_FULL], 2);
            return 0;
        }
    }
    if (!EP_HasEpisodeFlag(player, SY_LEFTY_REFUSED)) {
        Set(player, SY_LEFTY_REFUSED);
        Voice_Specific(lefty, player, SY_VOICE_LEFTY, SY_LEFTY_NOHIRE);
    } else if (EP_HasEpisodeFlag(player, SY_PROOF)) {
        Voice_Random(lefty, player, &SY_VOICE_LEFTY[SY_LEFTY_REFUSE], 2);
    } else {
        Voice_Random(lefty, player, &SY_VOICE_LEFTY[SY_LEFTY_LINES], 3);
    }
    return 0;
}

}  // namespace

// --- hook bodies ------------------------------------------------------------

void EP_Shipyards_OnCharacterSpawn(Edict* character) {
    if (character->name_index == SY_DOOR_MAN) {
        EP_DoorManSpawn(character);
    }
}

void EP_Shipyards_OnItemPickup(Edict* item, Edict* player) {
    // The proof bit makes this a one-time event: picking up another head neither sets it again nor
    // repeats the voice.
    if (IsPlayer(player) && item && item->classname && std::strcmp(item->classname, "item_lizzyhead") == 0 &&
        !EP_HasEpisodeFlag(player, SY_PROOF)) {
        Set(player, SY_PROOF);
        g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound("scenaric/tellwilly.wav"), 1.0f, 1.0f,
                              0.0f);
    }
}

int EP_Shipyards_OnSighting(Edict* observer, Edict* seen, SightingRecord* record) {
    switch (observer->name_index) {
    case SY_DOCKHAND:
        // More than 8 s out of his sight takes the greeted bit from the player's flag copy. Last
        // seen at 90 and met again at 99, the test is 90 < 91.
        if (IsPlayer(seen) && record && record->last_seen_time < level.time - DOCKHAND_FORGETS) {
            EP_ClearEpisodeFlagCopy(seen, SY_DOCK_GREETED);
        }
        return 0;
    case SY_DOOR_MAN:
        return EP_DoorManSighting(observer, seen, record);
    case SY_SAILOR:
        // He calms down when the player he holds for an enemy has no current weapon.
        if (IsPlayer(seen) && record && !seen->client->pers.weapon && record->relation == SIGHT_ENEMY) {
            EP_CalmDown(observer, record);
        }
        return 0;
    default:
        return 0;
    }
}

int EP_Shipyards_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode) {
    // Modes other than 0 and 2 get 0 before any name is looked at. Willie and Dogg speak to any
    // listener; the other three need a player.
    if (!listener || (mode != 0 && mode != 2)) {
        return 0;
    }
    switch (speaker->name_index) {
    case SY_DOCKHAND:
        return IsPlayer(listener) ? DockhandTalk(speaker, listener, mode) : 0;
    case SY_BWILLIE:
        Voice_Random(speaker, listener, &SY_VOICE_WILLY[SY_WILLY_ONFLOOR], 5);
        return 1;
    case SY_DOGG:
        Voice_Random(speaker, listener, SY_VOICE_DOGG, 5);
        return 1;
    case SY_DOOR_MAN:
        return IsPlayer(listener) ? EP_DoorManTalk(speaker, listener) : 0;
    case SY_SAILOR:
        return IsPlayer(listener) ? SailorTalk(speaker, listener, mode) : 0;
    default:
        return 0;
    }
}

int EP_Shipyards_OnHireRequest(Edict* player, Edict* character) {
    // Unusable arguments and characters without a rule here give 1, while the speech hook's
    // default is 0.
    if (!IsPlayer(player) || !character) {
        return 1;
    }
    switch (character->name_index) {
    case SY_BIGWILLIE:
        return WillieHire(player, character);
    case SY_SAL:
        return SalHire(player, character);
    case SY_LEFTY:
    case SY_BLEFTY:
        return LeftyHire(player, character);
    default:
        return 1;
    }
}

void EP_Shipyards_OnCharacterKilled(Edict* character) {
    Edict* player = EP_FirstPlayer();
    switch (character->name_index) {
    case SY_DOCKHAND:
        // The reaction has to come 1.5 s later, so an entity is made just to carry the think; it
        // is never sent to clients and frees itself in EP_Shipyards_ReactThink.
        if (EP_FindCharacterByIndex(SY_DOCKMATE_1)) {
            Edict* helper = ED_Alloc();
            helper->classname = "sy_dockmate_react";
            helper->think = EP_Shipyards_ReactThink;
            helper->next_think = level.time + REACT_DELAY;
            helper->server_flags |= SERVER_FLAG_NOT_SENT;
            g_engine.link_entity(helper);
        }
        break;
    case SY_BIGWILLIE:
        // The hook learns who died but not by whose hand, so the bit goes to the first player, if
        // there is one.
        if (player) {
            Set(player, SY_WILLY_DEAD);
        }
        break;
    case SY_SAL:
        if (player) {
            Set(player, SY_SAL_DEAD);
        }
        break;
    default:
        break;
    }
}



void EP_Shipyards_HideThink(Edict* marker) {
    Edict* dockhand = EP_FindCharacterByIndex(SY_DOCKHAND);
    // Returning without a new next_think ends the polling, when he can't be found or has been
    // given another goal.
    if (!dockhand || dockhand->goal_ent != marker) {
        return;
    }
    if (Vec_Distance(dockhand->s.origin, marker->s.origin) >= HIDING_REACHED) {
        marker->next_think = level.time + 0.1f;
        return;
    }
    dockhand->aiflags |= AIFLAG_MAY_TALK;
    if (dockhand->move_run) {
        dockhand->currentmove = dockhand->move_run;
    }
    for (int index : {SY_DOCKMATE_1, SY_DOCKMATE_2}) {
        if (Edict* mate = EP_FindCharacterByIndex(index)) {
            AI_MakeEnemy(dockhand, mate, 0);
        }
    }
}

void EP_Shipyards_ReactThink(Edict* helper) {
    // Looked up again because the companion or the player may have gone during the delay; the
    // helper is freed in either case.
    Edict* mate = EP_FindCharacterByIndex(SY_DOCKMATE_1);
    Edict* player = EP_FirstPlayer();
    if (mate && player) {
        Voice_Specific(mate, player, SY_VOICE_DOCKHAND, SY_DOCKMATE_REACT);
    }
    ED_Free(helper);
}

void EP_Shipyards_BoundaryTouch(Edict* /*trigger*/, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (IsPlayer(other) && EP_FindCharacterByIndex(SY_DOCKHAND)) {
        for (int index : {SY_DOCKMATE_1, SY_DOCKMATE_2}) {
            if (Edict* mate = EP_FindCharacterByIndex(index)) {
                AI_MakeEnemy(mate, other, 0);
            }
        }
    }
}

void EP_Shipyards_OilcanTouch(Edict* trigger, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (IsPlayer(other)) {
        Set(other, SY_OILCAN);
        trigger->touch = nullptr;
    }
}

void EP_Shipyards_BleftyTouch(Edict* trigger, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!IsPlayer(other) || !EP_HasEpisodeFlag(other, SY_PROOF)) {
        return;
    }
    // Cleared before the lookup, so the trigger is spent even if Blefty is not in the level.
    // Without the proof it stays armed.
    trigger->touch = nullptr;
    Edict* blefty = EP_FindCharacterByIndex(SY_BLEFTY);
    if (!blefty) {
        return;
    }
    // He leaves play the way a character waiting for its trigger is kept out.
    AI_ForgetCharacter(blefty);
    blefty->server_flags |= SERVER_FLAG_NOT_SENT;
    blefty->server_flags &= ~SERVER_FLAG_CHARACTER;
    blefty->solid = SOLID_NOT;
    blefty->movetype = MOVETYPE_NONE;
    // With no think, use or touchable body nothing here can start him again, yet the entity stays
    // allocated.
    blefty->think = nullptr;
    blefty->next_think = 0.0f;
    blefty->use = nullptr;
    g_engine.unlink_entity(blefty);
}

void Spawn_misc_sy_afraid(Edict* ent) {
    // RunToHide finds this marker by its classname, so that string and the search there must stay
    // the same.
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
}

void Spawn_ai_sy_dykes_boundry(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Shipyards_BoundaryTouch);
}

void Spawn_ai_sy_oilcan(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Shipyards_OilcanTouch);
}

void Spawn_ai_sy_blefty(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Shipyards_BleftyTouch);
}
