// The first episode's story characters: what they do on seeing someone,
// what they say when they talk, and the yes / no answers the player gives
// them. Progress lives in the player's episode flags (tested in the entity
// copy) and in the characters' records of the player.
#include "game/episodes/episode_skidrow.h"

#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/items/items.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_skidrow_voices.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/services/world_services.h"

namespace {

// Lines of the episode's tables, by index.
enum MAGICJ_LINE : int { MJ_BEBACK, MJ_PIPEDOWN, MJ_FUCKUP, MJ_FUCKTHAT, MJ_FUCKSHIT, MJ_IDLE1, MJ_CROWBAR = 9,
                         MJ_GETBACK, MJ_HOLDBUCK, MJ_GOTDOLLAR };
enum RUMMY_LINE : int { RU_GETME1, RU_WORKED1 = 2, RU_YESGOT1 = 4, RU_COMBO1 = 6, RU_NOGOT1 = 8 };
enum BETH_LINE : int { BE_BACKOFF, BE_DISTRACTED = 2 };
enum LISA_LINE : int { LI_RIPSHREDS, LI_FINDPIECE = 3, LI_PAWNOMATIC = 9 };
enum MONA_LINE : int { MO_NOBAR1, MO_ANGRY1 = 8, MO_LENNY1 = 13, MO_LAMONT1 = 16, MO_BADASS = 22 };
enum NICK_LINE : int { NI_OUTOFSKIDROW, NI_KEEPOUT, NI_RIPASS, NI_ALLIKNOW = 4, NI_MOTARD = 6 };
// LE_IDLE2 is played alone in the introduction and also starts a run of three, 10 to 12, after a
// refusal. LE_INTRO2 likewise starts a run of nine, 13 to 21, which ends just before LE_WATCH1.
enum LENNY_LINE : int { LE_THANKS1, LE_LEAVE = 2, LE_STOLE1, LE_GOTWATCH = 6, LE_GREAT, LE_KEY, LE_IDLE1, LE_IDLE2,
                        LE_INTRO2 = 13, LE_WATCH1 = 22 };
enum LEROY_LINE : int { LR_WARNED, LR_FUCKYOU = 2, LR_STEPOFF = 5, LR_CONV1 };
enum LAMONT_LINE : int { LA_OUTOFFACE, LA_APPROACH1, LA_COUNT0 = 10, LA_OTHER1 = 15 };
enum PLAYER_LINE : int { PL_WHISKEY, PL_NOWHISKEY, PL_HERESDOLLAR, PL_NODOLLAR, PL_YES };
constexpr int TAUNT_CURSE = 14;
// Indices into VOICE_SR_TAUNT, taken in this order by Buster's talk count of 0, 1 and 2.
constexpr int BUSTER_TAUNTS[3] = {7, 17, 11};

constexpr float ANSWER_FRESH = 5.0f;
// A marker value in Lenny's talk_count, far above the small counts he otherwise keeps there,
// meaning that the watch has been seen but not yet taken.
constexpr int LENNY_WATCH_SHOWN = 199;
// Added to Lamont's talk_count while the other is within 200 units, so one byte holds both the
// approach count and the near state.
constexpr uint8_t LAMONT_NEAR_MARK = 10;
// These bits share the record's flags word with the SIGHT_FLAG values.
constexpr uint32_t RECORD_WARNED = 0x10;
constexpr uint32_t RECORD_LEROY_PAUSE = 0x20;
constexpr uint32_t RECORD_DOOR_WARNED = 0x40;
constexpr uint32_t RECORD_SENT_BACK = 0x80;
constexpr uint32_t RECORD_WEAPON_WARNED = 0x100;

// The flags are stored signed; the cast lets the unsigned SR bits be tested without sign trouble.
uint32_t Copy(const Edict* player) {
    return static_cast<uint32_t>(player->episode_flags);
}

// Reads the flags in the client's persistent data rather than the copy on the entity. It needs a
// client, so callers pass players.
uint32_t Pers(const Edict* player) {
    return static_cast<uint32_t>(player->client->pers.episode_flags);
}

void Say(Edict* speaker, Edict* listener, VoiceLine* table, int index) {
    Voice_Specific(speaker, listener, table, index);
}

void SayOneOf(Edict* speaker, Edict* listener, VoiceLine* table, int first, int count) {
    Voice_Random(speaker, listener, table + first, count);
}

float Distance(const Edict* a, const Edict* b) {
    return Vec_Distance(a->s.origin, b->s.origin);
}

bool IsBarOrOffice() {
    return std::strstr(level.mapname, "bar_") || std::strstr(level.mapname, "office_");
}

bool Standing(const Edict* c) {
    // The first test keeps a character with neither a current nor a standing move from counting as
    // standing, since two nulls would compare equal.
    return c->currentmove && c->currentmove == c->move_stand;
}

void Stand(Edict* c) {
    if (c->move_stand) {
        c->currentmove = c->move_stand;
    }
}

void StepAside(Edict* c, Edict* from) {
    if (c->avoid && from) {
        c->avoid(c, from, 0);
    }
}

void Talk(Edict* c) {
    if (c->talk) {
        c->talk(c);
    }
}

bool DebugMemory() {
    return gv.ai_debug_memory && gv.ai_debug_memory->value != 0.0f;
}

// --- sightings --------------------------------------------------------------

// Cast group 3: the gang that owns the street.
int GangSighting(Edict* self, Edict* seen, SightingRecord* record) {
    if (self->cast_group != 3) {
        return 0;
    }
    if (EP_IsPlayer(seen) && !(Copy(seen) & SR_GANG_SEEN)) {
        EP_SetEpisodeFlag(seen, SR_GANG_SEEN);
    }
    // A last conversation time ahead of the clock means that a talk pause is running. Someone sent
    // back during it gets one insult, and the pause is set anew to 3 s plus a random part of 9 s.
    if ((record->flags & RECORD_SENT_BACK) && Voice_LastConversationTime() > level.time) {
        record->flags &= ~RECORD_SENT_BACK;
        Voice_Random(self, self->talk_ent, VOICE_MALE_INSULT_2, 17);
        Voice_SetLastConversationTime(level.time + 3.0f + 9.0f * Com_RandomUnit());
        Stand(self);
    }
    return 0;
}

// The scared routine of a character that runs to the afraid markers.
int ScaredSighting(Edict* self, Edict* seen, SightingRecord* record) {
    if (!EP_IsPlayer(seen) || !EP_WeaponInHand(seen) || !(record->flags & RECORD_DOOR_WARNED)) {
        return 0;
    }
    // Already on his way: leave goal and move alone.
    if (self->move_run && self->currentmove == self->move_run) {
        return 1;
    }
    const float d = Distance(self, seen);
    const bool hostile = record->relation == SIGHT_ENEMY;
    if (d < 200 && !hostile) {
        Edict* marker = EP_FarthestAfraidMarker(self, "misc_skidrow_afraid", 384);
        if (!marker) {
            record->flags &= ~RECORD_DOOR_WARNED;
            return 1;
        }
        // He isn't sent running while off the ground; a later sighting tries again.
        if (!self->groundentity) {
            return 1;
        }
        // The scripted goal flag is set just below, so the line is said when the flight starts and
        // not again while it lasts.
        if (!(self->aiflags & AIFLAG_SCRIPTED_GOAL)) {
            Say(self, seen, VOICE_SR_MAGICJ, MJ_BEBACK);
        }
        self->goal_ent = marker;
        marker->aiflags |= AIFLAG_GOAL_MARKER;
        self->aiflags |= AIFLAG_FAST_RUN | AIFLAG_SCRIPTED_GOAL;
        if (self->move_run) {
            self->currentmove = self->move_run;
        }
        return 1;
    }
    if (d < 384 && !hostile) {
        // Warned when there is no deadline yet or it passed 5 s ago or more;
        // cowering in the 5 s after it passes.
        const float deadline = record->warning_deadline;
        if (deadline <= 0 || level.time - deadline >= 5.0f) {
            const ItemDef* weapon = seen->client->pers.weapon;
            // A weapon without an ammo name uses none, and it gets its own line.
            if (weapon && !weapon->ammo_name) {
                Say(self, seen, VOICE_SR_MAGICJ, MJ_PIPEDOWN);
            } else {
                SayOneOf(self, seen, VOICE_SR_WEAPON_WARNING, 0, 3);
            }
            // Warned at 10, the deadline is 15: nothing is said up to 15, he cowers from 15 until
            // just before 20, and from 20 on he warns afresh.
            record->warning_deadline = level.time + 5.0f;
            if (DebugMemory()) {
                g_engine.debug_print("AI_RecordSighting: i'm about to run in %d seconds\n", 5);
            }
            if (Standing(self) && self->move_avoid_walk) {
                StepAside(self, seen);
            }
        } else if (level.time >= deadline) {
            // The silent flag limits him to one curse. EP_Skidrow_Sighting clears it when the
            // player has a holstered weapon.
            if (!(self->aiflags & AIFLAG_SILENT)) {
                Say(self, seen, VOICE_SR_MAGICJ, Com_Random15() % 3 == 0 ? MJ_FUCKUP : MJ_FUCKTHAT);
                self->aiflags |= AIFLAG_SILENT;
            }
            if (DebugMemory()) {
                g_engine.debug_print("AI_RecordSighting: is cowering!\n");
            }
            if (Standing(self)) {
                self->ideal_yaw = G_YawBetween(self, seen);
                // Only a character of low morale with an evading stance cowers visibly; evade_time
                // records when it began.
                if (self->moral < 4 && self->move_stand_evade) {
                    self->currentmove = self->move_stand_evade;
                    self->evade_time = level.time;
                }
            }
        }
    }
    return 1;
}

int LamontSighting(Edict* self, Edict* seen, SightingRecord* record) {
    // In a fight he is kept silent and the approach count rests; the flag is lifted at the first
    // sighting without an enemy.
    if (self->enemy) {
        self->aiflags |= AIFLAG_SILENT;
        return 0;
    }
    self->aiflags &= ~AIFLAG_SILENT;
    self->aiflags |= AIFLAG_DOUBLE_PASS;
    const bool player = EP_IsPlayer(seen);
    Edict* first = EP_FirstPlayer();
    // With the player within 200 units he pays no heed to other characters.
    if (!player && first && Distance(self, first) < 200) {
        return 0;
    }
    const float d = Distance(self, seen);
    // Takes the byte apart: 13 means three approaches and near, 3 means three approaches and far.
    // Coming within 200 turns 2 into 13, staying there changes nothing, leaving gives 3, and
    // coming back gives 14, the fourth approach.
    int approaches = record->talk_count % LAMONT_NEAR_MARK;
    const bool near = record->talk_count >= LAMONT_NEAR_MARK;
    if (d < 200 && !near) {
        if (approaches < 4) {
            ++approaches;
        }
        record->talk_count = static_cast<uint8_t>(approaches + LAMONT_NEAR_MARK);
    } else if (d >= 200 && near) {
        record->talk_count = static_cast<uint8_t>(approaches);
    }
    // He speaks at most every 3 s, and while standing, unless the player is closer than 100.
    if (level.time - self->last_talk_time <= 3.0f || !(Standing(self) || (player && d < 100))) {
        return 0;
    }
    if (d < 100) {
        self->hold_until = level.time + 2.0f;
    }
    if (!player || d >= 200) {
        SayOneOf(self, seen, VOICE_SR_LAMONT, LA_APPROACH1, player ? 9 : 6);
    } else if (approaches > 3) {
        AI_MakeEnemy(self, seen, 0);
        Say(self, seen, VOICE_SR_LAMONT, LA_OUTOFFACE);
    } else {
        // The line matches the approach count, for example 10 + 2 = 12 for the second. If it was
        // heard within the last 10 s, one of seven others takes its place.
        VoiceLine& line = VOICE_SR_LAMONT[LA_COUNT0 + approaches];
        if (EP_LineQuietFor(line, 10.0f)) {
            Say(self, seen, VOICE_SR_LAMONT, LA_COUNT0 + approaches);
        } else {
            SayOneOf(self, seen, VOICE_SR_LAMONT, LA_OTHER1, 7);
        }
    }
    if (d >= 200 || AI_FacesSquarely(self, seen)) {
        self->talk_ent = seen;
        Talk(self);
    } else {
        StepAside(self, seen);
    }
    // Moves his patrol on by 0 to 3 corners along the target chain, stopping early at a corner
    // without a target, and has him wait there 1 to 4 s.
    if (Edict* corner = self->goal_ent; corner && corner->in_use && corner->target) {
        const int hops = Com_Random15() % 4;
        for (int i = 0; i < hops && corner && corner->target; ++i) {
            corner = G_PickTarget(corner->target);
        }
        if (corner) {
            self->goal_ent = corner;
            corner->wait = 1.0f + static_cast<float>(Com_Random15() % 4);
        }
    } else if (corner && corner->wait <= 0) {
        corner->wait = 1.0f + static_cast<float>(Com_Random15() % 4);
    }
    return 0;
}

bool GoesToRadio(const Edict* c) {
    return c->goal_ent && c->goal_ent->in_use && c->goal_ent->classname &&
           std::strcmp(c->goal_ent->classname, "misc_skidrow_radio") == 0;
}

}  // namespace

// The door man rule goes first and can end the matter. After that the observer's name picks the
// reaction, and names without a case of their own fall to the gang's rule. A missing record gives
// 0 here, so the routines below may use it unchecked.
int EP_Skidrow_Sighting(Edict* self, Edict* seen, SightingRecord* record) {
    if (!self || !seen || !record) {
        return 0;
    }
    if (EP_DoorManSighting(self, seen, record)) {
        return 1;
    }
    const bool player = EP_IsPlayer(seen);
    switch (self->name_index) {
    case SR_JESUS:
        // Once he has seen his battery he holds his ground in any fight.
        if (player && !(self->aiflags & AIFLAG_NEVER_COVER) && EP_ItemCount(seen, "Battery") > 0) {
            self->aiflags |= AIFLAG_NEVER_COVER;
            Say(self, seen, VOICE_SR_JESUS, 0);
            self->attack_hold_time = 99999;
            self->aiflags &= ~AIFLAG_GOING_TO_COVER;
            self->combat_goalent = nullptr;
        }
        return 0;
    case SR_RUMMY:
        if (player) {
            // Dropping this bit at a sighting makes RummySpeech put its offer again before it
            // looks for an answer. Rummy then shares the calming rule of the next two cases.
            EP_ClearEpisodeFlagCopy(seen, SR_RUMMY_ASKED_AGAIN);
        }
        [[fallthrough]];
    case SR_NICK:
    case SR_ED:
        // An enemy or hostile record is calmed when the player has no current weapon.
        if (player && (record->relation == SIGHT_ENEMY || (record->flags & SIGHT_FLAG_HOSTILE)) &&
            !seen->client->pers.weapon) {
            EP_CalmDown(self, record);
        }
        return 1;
    case SR_MONA:
        self->aiflags |= AIFLAG_SILENT;
        return GangSighting(self, seen, record);
    case SR_BERNIE:
    case SR_ARNOLD:
        // On the way to the radio they ignore the player, unless he is in their own territory and
        // closer than 200. Then he becomes the enemy and the radio goal is dropped.
        if (player && GoesToRadio(self)) {
            if (!self->enemy) {
                if (seen->territory_group != self->cast_group || Distance(self, seen) >= 200) {
                    return 1;
                }
                AI_MakeEnemy(self, seen, 0);
                AI_SetEnemy(self, seen);
            }
            self->goal_ent = nullptr;
            return 0;
        }
        return GangSighting(self, seen, record);
    case SR_LAMONT:
        return LamontSighting(self, seen, record);
    case SR_BETH:
        // The warning comes once per record, within 384 units and not within 3 s of her last talk.
        if (player && EP_WeaponInHand(seen) && level.time - self->last_talk_time > 3.0f &&
            !(record->flags & RECORD_WEAPON_WARNED) && Distance(self, seen) < 384) {
            record->flags |= RECORD_WEAPON_WARNED;
            SayOneOf(self, seen, VOICE_SR_BETH, BE_BACKOFF, 2);
        }
        return GangSighting(self, seen, record);
    case SR_MAGICJ:
        if (player) {
            // Holstering is what calms him: a holstered weapon clears the mark that ScaredSighting
            // requires and lets him speak again.
            if (!seen->client->pers.holsteredweapon) {
                record->flags |= RECORD_DOOR_WARNED;
            } else {
                record->flags &= ~RECORD_DOOR_WARNED;
                self->aiflags &= ~AIFLAG_SILENT;
            }
        }
        return ScaredSighting(self, seen, record);
    default:
        return GangSighting(self, seen, record);
    }
}

int EP_Skidrow_CharacterUse(Edict* character, Edict* other, Edict* /*activator*/) {
    // Applies when the entity used by the character is the dead SR_LOUIE. The body becomes the
    // character's goal, and the old target is cleared.
    if (!character || !EP_IsNamed(other, SR_LOUIE) || other->health > 0) {
        return 0;
    }
    character->goal_ent = other;
    character->target = nullptr;
    other->aiflags |= AIFLAG_GOAL_MARKER;
    return 1;
}

void EP_Skidrow_CharacterSpawn(Edict* character) {
    if (character) {
        EP_DoorManSpawn(character);
    }
}

void EP_Skidrow_PlayerTalk(Edict* player, SightingRecord* record) {
    EP_CountDoorTalk(player, record);
}

// --- speech ---------------------------------------------------------------------

namespace {

int LookAheadSpeech(Edict* speaker, Edict* listener) {
    if (speaker->enemy == listener) {
        return 0;
    }
    // Must be asked before the sighting is recorded, because recording may create the very record
    // that is being tested. The result is 1 when this first look makes the listener an enemy.
    const bool known = AI_GetSighting(speaker, listener) != nullptr;
    AI_RecordSighting(speaker, listener, Distance(speaker, listener));
    if (known) {
        return 0;
    }
    SightingRecord* record = AI_GetSighting(speaker, listener);
    return record && record->relation == SIGHT_ENEMY ? 1 : 0;
}

// Betty and Leroy answer a player who bothers Betty.
int CoupleSpeech(Edict* speaker, Edict* player) {
    Edict* betty = EP_AnyNamed(SR_BETTY);
    Edict* leroy = EP_Living(SR_LEROY);
    if (!betty || betty->health < 0 || !leroy) {
        return 0;
    }
    speaker->last_talk_time = level.time;
    // Leroy's record counts the offences whichever of the two is spoken to. On a fresh record the
    // first brings a curse, the second a curse and a longer pause, the third the warning, and
    // after that facing the speaker squarely starts the fight.
    SightingRecord* record = AI_GetSighting(leroy, player);
    if (!record) {
        return 0;
    }
    if ((record->flags & RECORD_WARNED) && AI_FacesSquarely(player, speaker)) {
        SayOneOf(leroy, speaker->talk_ent ? speaker->talk_ent : player, VOICE_SR_LEROY, LR_WARNED, 2);
        AI_MakeEnemy(leroy, player, 0);
        return 1;
    }
    float pause = 0;
    if (!(record->flags & RECORD_LEROY_PAUSE)) {
        SayOneOf(leroy, player, VOICE_SR_LEROY, LR_FUCKYOU, 3);
        if (record->flags & SIGHT_FLAG_TALKED) {
            pause = 3;
            record->flags |= RECORD_LEROY_PAUSE;
        }
        record->flags |= SIGHT_FLAG_TALKED;
    } else {
        record->flags |= RECORD_WARNED;
        const VoiceLine& stepoff = VOICE_SR_LEROY[LR_STEPOFF];
        // A stamp of zero or one ahead of the level clock counts as never played, so the line is
        // not held back by it.
        if (stepoff.last_played <= 0 || stepoff.last_played > level.time) {
            Say(leroy, player, VOICE_SR_LEROY, LR_STEPOFF);
        } else {
            SayOneOf(leroy, player, VOICE_SR_LEROY, LR_FUCKYOU, 3);
        }
        pause = 10;
    }
    // The pause after the line is 3 s at first, 6 s the second time and 13 s with the warning.
    Voice_SetLastConversationTime(level.time + 3.0f + pause);
    if (AI_InFront(leroy, player) && Standing(leroy)) {
        leroy->talk_ent = player;
        Talk(leroy);
    } else {
        StepAside(leroy, player);
    }
    return 1;
}

int WarnedSpeech(Edict* speaker, Edict* player) {
    SightingRecord* record = AI_GetSighting(speaker, player);
    const bool friendly_key = Player_LastTalkKey(player) == TALK_FRIENDLY;
    switch (speaker->name_index) {
    case SR_ED:
        SayOneOf(speaker, player, VOICE_BUM, 0, 4);
        return 1;
    case SR_BETH:
        // Values 76 to 99 pass, so about one time in four she uses the general lines.
        if (Com_Random15() % 100 > 75) {
            SayOneOf(speaker, player, VOICE_SR_FEMALE_IN_FACE, 0, 3);
        } else {
            Say(speaker, player, VOICE_SR_BETH, BE_BACKOFF);
        }
        return 1;
    case SR_MONA:
        if (EP_Living(SR_LAMONT) && !(Copy(player) & SR_MONA_WARNED)) {
            EP_SetEpisodeFlag(player, SR_MONA_WARNED);
        }
        // The silent flag is lifted so that her line can be played. An unfriendly talk puts it
        // back at once, otherwise her next sighting does.
        speaker->aiflags &= ~AIFLAG_SILENT;
        if (friendly_key) {
            if (record) {
                record->flags &= ~SIGHT_FLAG_TALKED;
            }
            SayOneOf(speaker, player, VOICE_SR_MONA, MO_NOBAR1, 8);
        } else {
            SayOneOf(speaker, player, VOICE_SR_MONA, MO_ANGRY1, 5);
            speaker->aiflags |= AIFLAG_SILENT;
        }
        return 1;
    case SR_MAGICJ:
        if (!friendly_key) {
            // Four times in ten the single curse, else one of two neighbouring lines.
            if (Com_Random15() % 10 < 4) {
                Say(speaker, player, VOICE_SR_MAGICJ, MJ_FUCKSHIT);
            } else {
                SayOneOf(speaker, player, VOICE_SR_MAGICJ, MJ_FUCKUP, 2);
            }
        } else {
            if (record) {
                record->flags &= ~SIGHT_FLAG_TALKED;
            }
            SayOneOf(speaker, player, VOICE_SR_MAGICJ, MJ_IDLE1, 4);
        }
        return 1;
    case SR_RUMMY:
    case SR_NICK:
        if (friendly_key && record) {
            record->flags &= ~SIGHT_FLAG_TALKED;
        }
        if (speaker->name_index == SR_RUMMY) {
            SayOneOf(speaker, player, VOICE_SR_RUMMY, RU_WORKED1, 2);
        } else if (!(Copy(player) & SR_NICK_BIKE)) {
            Say(speaker, player, VOICE_SR_NICK, NI_OUTOFSKIDROW);
            EP_SetEpisodeFlag(player, SR_NICK_BIKE);
        } else {
            SayOneOf(speaker, player, VOICE_BUM, 0, 3);
        }
        return 1;
    case SR_BETTY:
    case SR_LEROY:
        return CoupleSpeech(speaker, player);
    default:
        return 0;
    }
}

// Walks from the first offer to a second one, then to the player's answer, with the bits kept on
// the player. The yes or no itself arrives between calls through EP_Skidrow_WhiskeyAnswer, which
// this routine installs in the record each time it asks.
int RummySpeech(Edict* rummy, Edict* player) {
    SightingRecord* record = AI_GetSighting(rummy, player);
    if (Copy(player) & SR_RUMMY_COMBO) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_YESGOT1, 2);
        return 1;
    }
    if (!(Copy(player) & SR_RUMMY_BOOZE) && !(static_cast<uint32_t>(rummy->episode_flags) & SR_RUMMY_COMBO)) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_GETME1, 2);
        EP_SetEpisodeFlag(player, SR_RUMMY_BOOZE);
        if (record) {
            record->response = EP_Skidrow_WhiskeyAnswer;
        }
        return 1;
    }
    if (!(Copy(player) & SR_RUMMY_ASKED_AGAIN)) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_GETME1, 2);
        EP_SetEpisodeFlag(player, SR_RUMMY_ASKED_AGAIN);
        if (record) {
            record->response = EP_Skidrow_WhiskeyAnswer;
        }
        return 1;
    }
    // 0 is yes, 1 is no and a negative value means no answer in the last 5 s. A yes without
    // whiskey has already been turned into a no, so 0 can be trusted to mean that he had some.
    const int answer = EP_FreshAnswer(player, rummy, ANSWER_FRESH);
    if (answer == 0) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_COMBO1, 2);
        EP_TakeAllItems(player, "Whiskey");
        EP_ShowPickup(player, "Whiskey");
        EP_SetEpisodeFlag(player, SR_RUMMY_COMBO);
        EP_UnlockSafeDoor("safedoor_sr");
    } else if (answer == 1) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_NOGOT1, 2);
    }
    // The answer and the callback are removed once used, so the same reply does not count twice.
    if (answer >= 0) {
        EP_ClearAnswer(player);
        if (record) {
            record->response = nullptr;
        }
        return 1;
    }
    // No fresh answer: the offer is made again once both offer lines have
    // been quiet for a while, else he talks about the old days.
    if (EP_LineQuietFor(VOICE_SR_RUMMY[RU_GETME1], 3.0f) && EP_LineQuietFor(VOICE_SR_RUMMY[RU_GETME1 + 1], 4.0f)) {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_GETME1, 2);
        if (record) {
            record->response = EP_Skidrow_WhiskeyAnswer;
        }
    } else {
        SayOneOf(rummy, player, VOICE_SR_RUMMY, RU_WORKED1, 2);
    }
    return 1;
}

int NickSpeech(Edict* nick, Edict* player) {
    struct Step {
        uint32_t bit;
        int line;
        int count;
    };
    // One step is spoken per call, the first whose bit is still clear. The bits are the memory, so
    // the order of this table is the order of his talk.
    constexpr Step STEPS[] = {
        {SR_NICK_BIKE, NI_OUTOFSKIDROW, 1},
        {SR_NICK_STEP2, NI_KEEPOUT, 1},
        {SR_NICK_STEP3, NI_RIPASS, 2},
        {SR_NICK_STEP4, NI_ALLIKNOW, 2},
    };
    for (const Step& step : STEPS) {
        if (!(Copy(player) & step.bit)) {
            SayOneOf(nick, player, VOICE_SR_NICK, step.line, step.count);
            EP_SetEpisodeFlag(player, step.bit);
            return 1;
        }
    }
    Say(nick, player, VOICE_SR_NICK, NI_MOTARD);
    // The bike bit is left set, so the next round begins at step 2 and the bike line is not
    // repeated.
    EP_ClearEpisodeFlag(player, SR_NICK_STEP2 | SR_NICK_STEP3 | SR_NICK_STEP4);
    return 1;
}

void LennyAskAnswer(Edict* lenny, Edict* player) {
    if (SightingRecord* record = AI_GetSighting(lenny, player)) {
        record->response = EP_Skidrow_LennyAnswer;
    }
}

void PlayerTalksAfter(Edict* lenny, Edict* player) {
    // Keeps the player's talk stamp 1 s behind Lenny's, so it must run after Lenny's own stamp has
    // been set.
    player->last_talk_time = lenny->last_talk_time - 1.0f;
}

int LennySpeech(Edict* lenny, Edict* player) {
    lenny->aiflags |= AIFLAG_IN_CONVERSATION;
    SightingRecord* record = AI_GetSighting(lenny, player);
    if (!record) {
        return 0;
    }
    const bool watch = EP_ItemCount(player, "Watch") > 0;
    // Handles both ends of the watch deal: the player carries it now, or has already traded it for
    // the key. The watch is tested again inside because it decides which of the two applies.
    if (watch || (Copy(player) & SR_LENNY_KEY)) {
        if (!watch) {
            // After the trade the count runs 0, 1, 2, 3, 4, 5 and then back to 1, so the opening
            // thanks are given once and the rest goes round.
            switch (record->talk_count) {
            case 0:
                Say(lenny, player, VOICE_SR_LENNY, LE_THANKS1);
                record->talk_count = 1;
                break;
            case 1:
                SayOneOf(lenny, player, VOICE_SR_LENNY, LE_THANKS1, 2);
                record->talk_count = 2;
                break;
            case 2:
                Say(lenny, player, VOICE_SR_LENNY, LE_LEAVE);
                lenny->last_talk_time = level.time + 5.0f;
                record->talk_count = 3;
                break;
            default:
                SayOneOf(lenny, player, VOICE_SR_LENNY, LE_STOLE1, 3);
                record->talk_count = record->talk_count >= 5 ? 1 : static_cast<uint8_t>(record->talk_count + 1);
                break;
            }
            LennyAskAnswer(lenny, player);
            return 1;
        }
        // Two calls make the trade. The first comments on the watch and sets the marker value; the
        // second finds the marker, takes the watch and gives the key.
        if (record->talk_count != LENNY_WATCH_SHOWN) {
            const bool told = Pers(player) & SR_LENNY_WATCH;
            Say(lenny, player, VOICE_SR_LENNY, told ? LE_GREAT : LE_GOTWATCH);
            // Set back in time, so whatever measures from his last talk counts 7.5 s or 4.5 s as
            // already passed. Stamps ahead of the clock elsewhere in this routine do the opposite.
            lenny->last_talk_time = level.time - (told ? 7.5f : 4.5f);
            PlayerTalksAfter(lenny, player);
            record->talk_count = LENNY_WATCH_SHOWN;
            LennyAskAnswer(lenny, player);
            return 1;
        }
        EP_TakeAllItems(player, "Watch");
        EP_SetEpisodeFlag(player, SR_LENNY_KEY);
        Say(lenny, player, VOICE_SR_LENNY, LE_KEY);
        EP_GiveItem(player, "StoreRoomKey", 1);
        // Replaces the marker value, so the thanks start at their first line on the next talk.
        record->talk_count = 0;
        LennyAskAnswer(lenny, player);
        return 1;
    }
    // The player's last reply to Lenny was a no. Clearing response_ent uses it up, and the next
    // talk goes on as usual.
    if (player->response_ent == lenny && player->last_response == 1) {
        SayOneOf(lenny, player, VOICE_SR_LENNY, LE_IDLE2, 3);
        player->response_ent = nullptr;
        return 1;
    }
    // The introduction takes three talks, counted 0, 1, 2; the third sets the watch bit and puts
    // the count back to 0 for the chatter that follows.
    if (!(Pers(player) & SR_LENNY_WATCH)) {
        if (record->talk_count == 0) {
            Say(lenny, player, VOICE_SR_LENNY, LE_IDLE1);
            lenny->last_talk_time = level.time - 4.0f;
            record->talk_count = 1;
        } else if (record->talk_count == 1) {
            Say(lenny, player, VOICE_SR_LENNY, LE_IDLE2);
            lenny->last_talk_time = level.time - 7.0f;
            record->talk_count = 2;
        } else {
            Say(lenny, player, VOICE_SR_LENNY, LE_INTRO2);
            lenny->last_talk_time = level.time - 6.0f;
            EP_SetEpisodeFlag(player, SR_LENNY_WATCH);
            record->talk_count = 0;
        }
        PlayerTalksAfter(lenny, player);
    } else if (level.time - lenny->last_talk_time > 15.0f) {
        SayOneOf(lenny, player, VOICE_SR_LENNY, LE_WATCH1, 3);
    } else if (record->talk_count > 4) {
        Say(lenny, player, VOICE_SR_LENNY, LE_LEAVE);
        lenny->last_talk_time = level.time + 3.0f;
        record->talk_count = 0;
    } else {
        SayOneOf(lenny, player, VOICE_SR_LENNY, LE_INTRO2, 9);
        ++record->talk_count;
    }
    LennyAskAnswer(lenny, player);
    return 1;
}

int MonaSpeech(Edict* mona, Edict* player) {
    // Lifted for the length of this call and set again before returning, since her sightings
    // otherwise keep her silent.
    mona->aiflags &= ~AIFLAG_SILENT;
    // Finds him dead or alive, while the choice of lines below asks whether he still lives.
    Edict* lamont_any = EP_AnyNamed(SR_LAMONT);
    if (lamont_any && !(Copy(player) & SR_MONA_WARNED)) {
        EP_SetEpisodeFlag(player, SR_MONA_WARNED);
    }
    if (EP_Living(SR_LAMONT)) {
        // The topic follows the player's progress: no bar talk yet, then Lenny's watch not yet
        // mentioned, then Lamont himself.
        if (!(Pers(player) & SR_BAR_TALK)) {
            SayOneOf(mona, player, VOICE_SR_MONA, MO_NOBAR1, 8);
        } else if (!(Pers(player) & SR_LENNY_WATCH)) {
            SayOneOf(mona, player, VOICE_SR_MONA, MO_LENNY1, 3);
        } else {
            SayOneOf(mona, player, VOICE_SR_MONA, MO_LAMONT1, 6);
        }
    } else if (!(Pers(player) & SR_LENNY_WATCH) && (Com_Random15() & 1)) {
        SayOneOf(mona, player, VOICE_SR_MONA, MO_NOBAR1, 4);
    } else {
        SayOneOf(mona, player, VOICE_SR_MONA, MO_BADASS, 2);
    }
    mona->aiflags |= AIFLAG_SILENT;
    return 1;
}

int MagicjSpeech(Edict* magicj, Edict* player) {
    SightingRecord* record = AI_GetSighting(magicj, player);
    if (Copy(player) & SR_DOLLAR_PAID) {
        SayOneOf(magicj, player, VOICE_SR_MAGICJ, MJ_IDLE1, 4);
        return 1;
    }
    if (Copy(player) & SR_CROWBAR_OFFERED) {
        // By now EP_Skidrow_DollarAnswer has taken the dollar or turned the yes into a no, so 0
        // means paid and the crowbar can be handed over.
        const int answer = EP_FreshAnswer(player, magicj, ANSWER_FRESH);
        if (answer >= 0) {
            if (answer == 0) {
                Say(magicj, player, VOICE_SR_MAGICJ, MJ_CROWBAR);
                EP_GiveItem(player, "Crowbar", 1);
                EP_SetEpisodeFlag(player, SR_DOLLAR_PAID);
            } else {
                Say(magicj, player, VOICE_SR_MAGICJ, MJ_GETBACK);
            }
            EP_ClearAnswer(player);
            if (record) {
                record->response = nullptr;
            }
        } else if (EP_LineQuietFor(VOICE_SR_MAGICJ[MJ_HOLDBUCK], 30.0f) && EP_LineQuietFor(VOICE_SR_MAGICJ[MJ_GOTDOLLAR], 40.0f)) {
            Say(magicj, player, VOICE_SR_MAGICJ, MJ_GOTDOLLAR);
            if (record) {
                record->response = EP_Skidrow_DollarAnswer;
            }
        } else {
            SayOneOf(magicj, player, VOICE_SR_MAGICJ, MJ_IDLE1, 4);
        }
        return 1;
    }
    // The first offer needs a record to hold the callback. Without one the offered bit stays
    // clear, so the offer is not lost.
    if (!record) {
        return 0;
    }
    Say(magicj, player, VOICE_SR_MAGICJ, MJ_HOLDBUCK);
    EP_SetEpisodeFlag(player, SR_CROWBAR_OFFERED);
    record->response = EP_Skidrow_DollarAnswer;
    return 1;
}

int FriendlySpeech(Edict* speaker, Edict* listener) {
    const bool player = EP_IsPlayer(listener);
    switch (speaker->name_index) {
    case SR_RUMMY:
        return player ? RummySpeech(speaker, listener) : 0;
    case SR_NICK:
        return player ? NickSpeech(speaker, listener) : 0;
    case SR_ED:
        if (player) {
            SayOneOf(speaker, listener, VOICE_BUM, 0, 4);
            return 1;
        }
        return 0;
    case SR_LENNY:
        return player ? LennySpeech(speaker, listener) : 0;
    case SR_LISA:
        if (!player) {
            return 0;
        }
        // Both tests are needed: SR_IGMO must exist in the level and be dead, as a level without
        // him would also have no living one.
        if (EP_AnyNamed(SR_IGMO) && !EP_Living(SR_IGMO)) {
            Say(speaker, listener, VOICE_SR_MONA, MO_BADASS);
        } else if (EP_ItemCount(listener, "Pistol") > 0) {
            SayOneOf(speaker, listener, VOICE_SR_LISA, LI_RIPSHREDS, 3);
        } else if (Pers(listener) & SR_PAWN_TRADE) {
            SayOneOf(speaker, listener, VOICE_SR_LISA, LI_FINDPIECE, 6);
        } else {
            SayOneOf(speaker, listener, VOICE_SR_LISA, LI_PAWNOMATIC, 8);
        }
        return 1;
    case SR_BETH:
        if (!player) {
            return 0;
        }
        // With the coil taken she borrows three of Lisa's lines.
        if (Pers(listener) & SR_COIL_TAKEN) {
            SayOneOf(speaker, listener, VOICE_SR_LISA, LI_RIPSHREDS, 3);
        } else {
            SayOneOf(speaker, listener, VOICE_SR_BETH, BE_DISTRACTED, 6);
        }
        return 1;
    case SR_MONA:
        return player ? MonaSpeech(speaker, listener) : 0;
    case SR_MAGICJ:
        return player ? MagicjSpeech(speaker, listener) : 0;
    case SR_LEROY:
        if (EP_IsNamed(listener, SR_BETTY)) {
            SayOneOf(speaker, listener, VOICE_SR_LEROY, LR_CONV1, 11);
            return 1;
        }
        return 0;
    case SR_BUSTER:
        if (EP_IsNamed(listener, SR_JED)) {
            SightingRecord* record = AI_GetSighting(speaker, listener);
            if (!record) {
                return 0;
            }
            // The count also bounds the index into the three taunts. The fourth talk finds 3, and
            // Buster curses and attacks.
            if (record->talk_count < 3) {
                Say(speaker, listener, VOICE_SR_TAUNT, BUSTER_TAUNTS[record->talk_count]);
                listener->hold_until = level.time + 2.0f;
                ++record->talk_count;
            } else {
                Say(speaker, listener, VOICE_SR_TAUNT, TAUNT_CURSE);
                AI_MakeEnemy(speaker, listener, 0);
            }
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int EP_Skidrow_Speech(Edict* speaker, Edict* listener, int mode) {
    if (!speaker || !listener || !speaker->in_use || !listener->in_use) {
        return 0;
    }
    // Reported as handled without a word, because Lamont's lines are chosen in LamontSighting.
    if (speaker->name_index == SR_LAMONT) {
        return 1;
    }
    if (EP_DoorManSpeech(speaker, listener, mode)) {
        return 1;
    }
    // Any talk to the player in a bar or office map that gets this far sets the bit, whoever
    // speaks. MonaSpeech later picks her topic by it.
    if (EP_IsPlayer(listener) && IsBarOrOffice() && !(Copy(listener) & SR_BAR_TALK)) {
        EP_SetEpisodeFlag(listener, SR_BAR_TALK);
    }
    switch (mode) {
    case 3:
        return LookAheadSpeech(speaker, listener);
    case 2:
        return EP_IsPlayer(listener) ? WarnedSpeech(speaker, listener) : 0;
    case 0:
        return FriendlySpeech(speaker, listener);
    default:
        return 0;
    }
}

// --- answers ---------------------------------------------------------------------

void EP_Skidrow_DollarAnswer(Edict* a, Edict* b, int answer) {
    Edict* player = nullptr;
    Edict* magicj = nullptr;
    // The two entities may come in either order; this sorts them into player and character or ends
    // the call.
    if (!EP_SortResponders(a, b, &player, &magicj)) {
        return;
    }
    // Magicj's own flag remembers the payment, the player's flag the crowbar. If the first yes
    // went stale before Magicj spoke, a second yes is noted as 0 without charging again.
    if (answer == 0 && !(static_cast<uint32_t>(magicj->episode_flags) & SR_DOLLAR_PAID)) {
        if (player->client->pers.cash >= 1) {
            Say(player, magicj, VOICE_SR_PLAYER, PL_HERESDOLLAR);
            player->client->pers.cash -= 1;
            magicj->currentcash += 1;
            magicj->episode_flags |= static_cast<int32_t>(SR_DOLLAR_PAID);
        } else {
            Say(player, magicj, VOICE_SR_PLAYER, PL_NODOLLAR);
            // A yes that can't be paid is noted as a no, so MagicjSpeech never gives the crowbar
            // for it.
            answer = 1;
        }
    }
    EP_NoteAnswer(player, magicj, answer);
}

void EP_Skidrow_WhiskeyAnswer(Edict* a, Edict* b, int answer) {
    Edict* player = nullptr;
    Edict* rummy = nullptr;
    if (!EP_SortResponders(a, b, &player, &rummy)) {
        return;
    }
    // The bottle is just checked here and taken later in RummySpeech. A yes without one, or after
    // the combination is known, is noted as a no.
    if (answer == 0 && EP_ItemCount(player, "Whiskey") > 0 && !(Copy(player) & SR_RUMMY_COMBO)) {
        Say(player, rummy, VOICE_SR_PLAYER, PL_WHISKEY);
        rummy->episode_flags |= static_cast<int32_t>(SR_RUMMY_COMBO);
    } else {
        Say(player, rummy, VOICE_SR_PLAYER, PL_NOWHISKEY);
        answer = 1;
    }
    EP_NoteAnswer(player, rummy, answer);
}

void EP_Skidrow_LennyAnswer(Edict* a, Edict* b, int answer) {
    Edict* player = nullptr;
    Edict* lenny = nullptr;
    if (!EP_SortResponders(a, b, &player, &lenny)) {
        return;
    }
    if (answer == 0) {
        Say(player, lenny, VOICE_SR_PLAYER, PL_YES);
        // A yes marks the player's talk with 1 and any other answer with 3, after the fitting
        // voice line.
        Voice_MarkTalk(player, 1);
    } else {
        Voice_Random(player, lenny, VOICE_PLAYER_INSULT_MILD, 11);
        Voice_MarkTalk(player, 3);
    }
    EP_NoteAnswer(player, lenny, answer);
}

// --- the motorcycle ---------------------------------------------------------------

int EP_Skidrow_MotorcycleTouch(Edict* player, Edict* trigger) {
    if (!EP_IsPlayer(player)) {
        return 0;
    }
    if (EP_ItemCount(player, "Battery") <= 0) {
        // The bit keeps the voice from repeating at each touch; without a battery the touch has no
        // other effect.
        if (!(Copy(player) & SR_BIKE_NO_BATTERY)) {
            g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound("scenaric/bikenobattery.wav"), 1, 1, 0);
            EP_SetEpisodeFlag(player, SR_BIKE_NO_BATTERY);
        }
        return 0;
    }
    EP_TakeAllItems(player, "Battery");
    if (trigger) {
        G_FireTargets(trigger, player);
    }
    // The bike rides off from where the first parked one stood (the level's
    // own scene); a level without a parked bike uses the scene's fixed place.
    bool parked = false;
    Vector3 place{};
    for (Edict* bike = EP_FindClassname(nullptr, "props_motorcycle"); bike;
         bike = EP_FindClassname(bike, "props_motorcycle")) {
        if (!parked) {
            parked = true;
            // Copied by value because the bike is freed a moment later. The first one found sets
            // the place, and further parked bikes are simply removed.
            place = bike->s.origin;
        }
        ED_Free(bike);
    }
    Prop_MakeRideAwayBike(ED_Alloc(), parked ? &place : nullptr);
    return 1;
}
