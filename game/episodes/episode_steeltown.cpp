// Steeltown's story: the waitress and her brother David, the mill's kids,
// the foreman Kroker and the safe, and the town's talkers.
#include "game/episodes/episode_steeltown.h"

#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/episodes/episode_scripting.h"
#include "game/episodes/episode_voices.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/services/character_services.h"
#include "game/services/player_services.h"
#include "game/services/episode_services.h"
#include "shared/trace_masks.h"

using namespace steeltown;

namespace {

// --- voice lines --------------------------------------------------------------

enum WAITRESS_LINE : int {
    WAITRESS_GET_GOING = 0,   // 3
    WAITRESS_FAILURE = 3,
    WAITRESS_SUCCESS = 4,
    WAITRESS_CLUE = 5,
    WAITRESS_HURRY = 6,       // 3
    WAITRESS_CURSE = 9,       // 3
    WAITRESS_SCOLD = 12,      // 3
};
VoiceLine WAITRESS[15] = {
    EP_StoryLine("What are you waiting for? Go.", "actors/female/waitress/getgoing1.wav"),
    EP_StoryLine("Get going, please.", "actors/female/waitress/getgoing2.wav"),
    EP_StoryLine("You've done enough here. Go.", "actors/female/waitress/getgoing3.wav"),
    EP_StoryLine("He's gone? Take this key and get them for it.", "actors/female/waitress/failure.wav", 2),
    EP_StoryLine("You got him out! Here, the office key.", "actors/female/waitress/success.wav"),
    EP_StoryLine("My kid brother David is stuck in the mill.", "actors/female/waitress/clue.wav", 4),
    EP_StoryLine("Please hurry.", "actors/female/waitress/hurry1.wav", 4),
    EP_StoryLine("David can't wait forever.", "actors/female/waitress/hurry2.wav", 4),
    EP_StoryLine("The mill, remember? Hurry.", "actors/female/waitress/hurry3.wav", 4),
    EP_StoryLine("Keep your hands to yourself.", "actors/female/waitress/curse1.wav", 3),
    EP_StoryLine("Get away from me.", "actors/female/waitress/curse2.wav", 3),
    EP_StoryLine("I don't talk to creeps.", "actors/female/waitress/curse3.wav", 3),
    EP_StoryLine("You should be ashamed.", "actors/female/waitress/scold1.wav", 2),
    EP_StoryLine("Is that how you help people?", "actors/female/waitress/scold2.wav", 2),
    EP_StoryLine("Shame on you.", "actors/female/waitress/scold3.wav", 2),
};

// Two runs of four without an enum: EP_Steeltown_Speech draws from index 0 in mode 0 and from
// index 4 in mode 2, so each run has to stay four lines long.
VoiceLine PETE[8] = {
    EP_StoryLine("Mill's been loud all week.", "actors/male/pete/rand1.wav"),
    EP_StoryLine("Kroker works those kids hard.", "actors/male/pete/rand2.wav"),
    EP_StoryLine("Don't drink the water here.", "actors/male/pete/rand3.wav"),
    EP_StoryLine("Nice night for it.", "actors/male/pete/rand4.wav"),
    EP_StoryLine("Back off.", "actors/male/pete/curse1.wav", 3),
    EP_StoryLine("You want trouble?", "actors/male/pete/curse2.wav", 3),
    EP_StoryLine("Walk away, pal.", "actors/male/pete/curse3.wav", 3),
    EP_StoryLine("Not another word.", "actors/male/pete/curse4.wav", 3),
};

enum MATHEW_LINE : int { MATHEW_WAITRESS = 0, MATHEW_MILL_LINE = 1, MATHEW_AMB = 2, MATHEW_CURSE = 6 };
VoiceLine MATHEW[9] = {
    EP_StoryLine("The waitress at the Boiler Room needs help.", "actors/male/mathew/waitress.wav", 4),
    EP_StoryLine("They keep kids in that steel mill.", "actors/male/mathew/mill.wav"),
    EP_StoryLine("Steeltown never sleeps.", "actors/male/mathew/amb1.wav"),
    EP_StoryLine("Watch your step round here.", "actors/male/mathew/amb2.wav"),
    EP_StoryLine("Moker runs this town.", "actors/male/mathew/amb3.wav"),
    EP_StoryLine("Seen the new guns they got?", "actors/male/mathew/amb4.wav"),
    EP_StoryLine("Get lost.", "actors/male/mathew/curse1.wav", 3),
    EP_StoryLine("Leave me be.", "actors/male/mathew/curse2.wav", 3),
    EP_StoryLine("I got nothing for you.", "actors/male/mathew/curse3.wav", 3),
};

enum BRITTANY_LINE : int { BRITTANY_CLUE_LINE = 0, BRITTANY_AMB = 1, BRITTANY_CURSE = 4 };
VoiceLine BRITTANY[7] = {
    EP_StoryLine("Moker keeps armour in the pawn shop's basement.", "actors/female/brittany/clue1.wav", 4),
    EP_StoryLine("Buy a girl a drink?", "actors/female/brittany/amb1.wav"),
    EP_StoryLine("Slow night.", "actors/female/brittany/amb2.wav"),
    EP_StoryLine("You're new here.", "actors/female/brittany/amb3.wav"),
    EP_StoryLine("Hands off.", "actors/female/brittany/curse1.wav", 3),
    EP_StoryLine("Creep.", "actors/female/brittany/curse2.wav", 3),
    EP_StoryLine("Go bother someone else.", "actors/female/brittany/curse3.wav", 3),
};

enum KROKER_LINE : int { KROKER_GET_OUT = 0, KROKER_OPEN_SAFE = 1 };
VoiceLine KROKER[2] = {
    EP_StoryLine("Get out of my mill.", "actors/male/kroker/getout.wav", 3),
    EP_StoryLine("All right, all right! I'll open the safe.", "actors/male/kroker/opensafe.wav", 2),
};

enum KID_LINE : int { KID_GUN_CLUE = 0, KID_DAVID_CLUES = 1, KID_DAVID_LOCKPICK = 4, KID_AFRAID = 9, KID_BE_BACK = 13 };
VoiceLine KIDS[14] = {
    EP_StoryLine("They got new guns in. Big ones.", "actors/male/steelkids/hmg_clue3.wav", 4),
    EP_StoryLine("David's the one who talks back.", "actors/male/steelkids/david_clue1.wav"),
    EP_StoryLine("Kroker locked David up.", "actors/male/steelkids/david_clue2.wav"),
    EP_StoryLine("David wants out real bad.", "actors/male/steelkids/david_clue3.wav"),
    EP_StoryLine("David can open any lock with a pick.", "actors/male/steelkids/david_clue4.wav", 4),
    EP_StoryLine("His sister works at the Boiler Room.", "actors/male/steelkids/david_clue5.wav"),
    EP_StoryLine("Don't tell Kroker I talked.", "actors/male/steelkids/david_clue6.wav"),
    EP_StoryLine("The guns are locked up tight.", "actors/male/steelkids/david_clue7.wav"),
    EP_StoryLine("David would know what to do.", "actors/male/steelkids/david_clue8.wav"),
    EP_StoryLine("Don't hurt me!", "actors/male/steelkids/afraid1.wav", 2),
    EP_StoryLine("Leave me alone!", "actors/male/steelkids/afraid2.wav", 2),
    EP_StoryLine("I didn't do nothing!", "actors/male/steelkids/afraid3.wav", 2),
    EP_StoryLine("Help!", "actors/male/steelkids/afraid4.wav", 2),
    EP_StoryLine("I'll be right back!", "actors/skidrow/magicj/beback.wav", 2),
};

VoiceLine DAVID[3] = {
    EP_StoryLine("Who are you? My sister sent you?", "actors/male/david/david1.wav", 4),
    EP_StoryLine("I don't know you, mister.", "actors/male/david/david2.wav", 4),
    EP_StoryLine("Okay. Ask me once more and I'm with you.", "actors/male/david/david3.wav", 4),
};

constexpr const char* SOUND_MOKER_AWAY = "scenaric/mokersnothere.wav";
constexpr const char* SOUND_DAVID_DEAD = "scenaric/daviddead.wav";

// A bit in a kid's sighting record of the player, not in anyone's episode_flags. The sighting hook
// sets or clears it by the player's holsteredweapon, and KidRunsScared drops it when there is
// nowhere to run.
constexpr uint32_t RECORD_SCARED = 0x40;
constexpr int32_t SPAWNFLAG_HIDDEN = 0x2;
// Has the same value as KID_SCOLD, but that one is tested on the player and this one on the kid's
// edict, so the two do not meet.
constexpr int32_t KID_RUNS_AT_ONCE = 0x8;   // a kid's own episode_flags
// A lower limit: a marker this near or nearer is not far enough away to flee to.
constexpr float AFRAID_DISTANCE = 384.0f;
// An upper limit, measured from David's origin to the middle of the door, not to its nearest edge.
constexpr float LOCKPICK_REACH = 384.0f;
constexpr float GOAL_REACHED = 32.0f;

bool IsKid(int index) {
    return index >= ST_KID_FIRST && index <= ST_KID_LAST;
}

bool Has(const Edict* player, uint32_t bits) {
    return EP_HasEpisodeFlag(player, bits);
}

bool FriendlyKey(const Edict* player) {
    return Player_LastTalkKey(player) == TALK_FRIENDLY;
}

// Either sign is enough, the relation or the flag. EP_CalmDown undoes both, so this is false for a
// record it has just handled.
bool Hostile(const SightingRecord* record) {
    return record->relation == SIGHT_ENEMY || (record->flags & SIGHT_FLAG_HOSTILE);
}

void CalmIfHostile(Edict* character, SightingRecord* record) {
    if (Hostile(record)) {
        EP_CalmDown(character, record);
    }
}

// A missing record reads as no flags, so a character without a memory of the listener takes the
// branch for someone not yet talked to.
uint32_t RecordFlags(Edict* speaker, Edict* listener) {
    const SightingRecord* record = AI_GetSighting(speaker, listener);
    return record ? record->flags : 0;
}

void ClearRecordFlag(Edict* speaker, Edict* listener, uint32_t flag) {
    if (SightingRecord* record = AI_GetSighting(speaker, listener)) {
        record->flags &= ~flag;
    }
}

// --- the waitress ---------------------------------------------------------------

int WaitressTalk(Edict* w, Edict* p) {
    // The talked flag in her record, not the speech mode, separates her story lines from her
    // replies. The key is tested first, so once it is handed over David's fate cannot pay out a
    // second time.
    if (!(RecordFlags(w, p) & SIGHT_FLAG_TALKED)) {
        if (Has(p, GOT_OFFICE_KEY)) {
            Voice_Random(w, p, WAITRESS + WAITRESS_GET_GOING, 3);
        } else if (Has(p, DAVID_KILLED) || Has(p, DAVID_ASKED3)) {
            EP_SetEpisodeFlag(p, GOT_OFFICE_KEY);
            // His death outranks his rescue: with both DAVID_ASKED3 and DAVID_KILLED set she
            // speaks the failure line. The key is given either way, so the story can go on.
            Voice_Specific(w, p, WAITRESS, Has(p, DAVID_KILLED) ? WAITRESS_FAILURE : WAITRESS_SUCCESS);
            EP_GiveItem(p, "Office_Key", 1);
        } else if (!Has(p, TOLD_OF_DAVID)) {
            Voice_Specific(w, p, WAITRESS, WAITRESS_CLUE);
            EP_SetEpisodeFlag(p, TOLD_OF_DAVID);
        } else {
            Voice_Random(w, p, WAITRESS + WAITRESS_HURRY, 3);
        }
        return 1;
    }
    // An unfriendly answer leaves the talked flag set, so the next talk lands here again. Only a
    // friendly one clears it and brings back the story branch above.
    if (!FriendlyKey(p)) {
        Voice_Random(w, p, WAITRESS + WAITRESS_CURSE, 3);
        return 1;
    }
    ClearRecordFlag(w, p, SIGHT_FLAG_TALKED);
    // The first request to David is already enough here, while the key above needs the third. If
    // neither this nor KID_SCOLD applies, the friendly answer just clears the flag without a line.
    if (Has(p, DAVID_KILLED) || Has(p, DAVID_ASKED1)) {
        Voice_Random(w, p, WAITRESS + WAITRESS_GET_GOING, 3);
    } else if (Has(p, KID_SCOLD)) {
        Voice_Random(w, p, WAITRESS + WAITRESS_SCOLD, 3);
    }
    return 1;
}

// --- the town's talkers ------------------------------------------------------------

int MathewTalk(Edict* m, Edict* p, int mode) {
    // Mode 2 depends on the player's talk key: friendly clears the talked flag and gets an ambient
    // line, anything else gets a curse and leaves the flag alone.
    if (mode == 2) {
        if (!FriendlyKey(p)) {
            Voice_Random(m, p, MATHEW + MATHEW_CURSE, 3);
        } else {
            ClearRecordFlag(m, p, SIGHT_FLAG_TALKED);
            Voice_Random(m, p, MATHEW + MATHEW_AMB, 4);
        }
        return 1;
    }
    // A cycle of three talks: the first sets MATHEW_SENT and names the waitress, the second sets
    // MATHEW_MILL and names the mill, the third plays an ambient line and clears both bits.
    // SEE_WAITRESS is left out of that clearing and stays set.
    if (!Has(p, MATHEW_SENT)) {
        EP_SetEpisodeFlag(p, MATHEW_SENT);
        EP_SetEpisodeFlag(p, SEE_WAITRESS);
        Voice_Specific(m, p, MATHEW, MATHEW_WAITRESS);
    } else if (Has(p, MATHEW_MILL)) {
        Voice_Random(m, p, MATHEW + MATHEW_AMB, 4);
        EP_ClearEpisodeFlag(p, MATHEW_SENT | MATHEW_MILL);   // his two lines come again
    } else {
        EP_SetEpisodeFlag(p, MATHEW_MILL);
        Voice_Specific(m, p, MATHEW, MATHEW_MILL_LINE);
    }
    return 1;
}

int BrittanyTalk(Edict* b, Edict* p, int mode) {
    if (mode == 2) {
        if (!FriendlyKey(p)) {
            Voice_Random(b, p, BRITTANY + BRITTANY_CURSE, 3);
        } else {
            ClearRecordFlag(b, p, SIGHT_FLAG_TALKED);
            Voice_Random(b, p, BRITTANY + BRITTANY_AMB, 3);
        }
        return 1;
    }
    // BRITTANY_TOLD is a toggle that makes the clue and an ambient line alternate. BRITTANY_CLUE
    // is set beside it but not cleared here, so the player keeps the knowledge when the toggle
    // falls.
    if (Has(p, BRITTANY_TOLD)) {
        Voice_Random(b, p, BRITTANY + BRITTANY_AMB, 3);
        EP_ClearEpisodeFlag(p, BRITTANY_TOLD);
    } else {
        EP_SetEpisodeFlag(p, BRITTANY_TOLD);
        EP_SetEpisodeFlag(p, BRITTANY_CLUE);
        Voice_Specific(b, p, BRITTANY, BRITTANY_CLUE_LINE);
    }
    return 1;
}

// --- Kroker and the safe --------------------------------------------------------------

int KrokerTalk(Edict* k, Edict* p) {
    // His scene takes several calls. The first talk orders the player out, the second makes him an
    // enemy, then EP_Steeltown_Sighting calms him and sets the talked flag, and with that flag the
    // next talk gets past this block to the safe.
    if (!(RecordFlags(k, p) & SIGHT_FLAG_TALKED)) {
        if (!Has(p, KROKER_GETOUT)) {
            Voice_Specific(k, p, KROKER, KROKER_GET_OUT);
            EP_SetEpisodeFlag(p, KROKER_GETOUT);
        } else {
            AI_MakeEnemy(k, p, 0);
        }
        return 1;
    }
    // Once he has opened the safe and fled there is nothing left to offer, so talking to him again
    // only makes him hostile.
    if (Has(p, KROKER_RAN)) {
        AI_MakeEnemy(k, p, 0);
        return 0;
    }
    // He has spoken: no small talk of the caller's after his line.
    Voice_Specific(k, p, KROKER, KROKER_OPEN_SAFE);
    Edict* safe = EP_FindTargetname("safe_door");
    if (!safe) {
        g_engine.debug_print("FIXME: failed to find safe_door\n");
        return 1;
    }
    // He walks to the safe only while its key field is -1; with any other value he turns on the
    // player, although the line has been spoken.
    if (safe->key != -1) {
        AI_MakeEnemy(k, p, 0);
        return 1;
    }
    // The safe's target names the spot to stand on. Without one there is no goal to walk to, so he
    // stays where he is.
    Edict* spot = safe->target ? G_PickTarget(safe->target) : nullptr;
    if (!spot) {
        g_engine.debug_print("safe_door has no target to open it from\n");
        return 1;
    }
    // The goal has to be in place for the walk: EP_Steeltown_SpecialMoveThink measures his
    // distance to it and starts the work on the safe within GOAL_REACHED.
    k->goal_ent = spot;
    EP_SetWeaponParts(k, EP_WEAPONS_HOLSTERED);
    EP_StartMove(k, EP_SpecialWalk(k));
    return 1;
}

// --- the kids ----------------------------------------------------------------------------

void KidRunsScared(Edict* kid, Edict* p) {
    if (!kid->groundentity) {
        return;   // in the air: nothing
    }
    // Takes the farthest marker beyond AFRAID_DISTANCE. With none, the scared bit is dropped and
    // the kid stays put.
    Edict* marker = EP_FarthestAfraidMarker(kid, "misc_steeltown_afraid", AFRAID_DISTANCE);
    if (!marker) {
        ClearRecordFlag(kid, p, RECORD_SCARED);
        return;
    }
    // The promise to return is spoken only for a marker not yet flagged as a goal. The flag is set
    // right after, so later runs to the same marker are silent while it remains.
    if (!(marker->aiflags & AIFLAG_GOAL_MARKER)) {
        Voice_Specific(kid, p, KIDS, KID_BE_BACK);
    }
    marker->aiflags |= AIFLAG_GOAL_MARKER;
    kid->goal_ent = marker;
    kid->aiflags |= AIFLAG_FAST_RUN | AIFLAG_SCRIPTED_GOAL;
    EP_StartMove(kid, kid->move_run);
}

int KidTalk(Edict* kid, Edict* p) {
    // A kid with this bit gives no clues and no cry of fear: each talk goes straight to the run.
    const bool runs_at_once = kid->episode_flags & KID_RUNS_AT_ONCE;
    if (!(RecordFlags(kid, p) & SIGHT_FLAG_TALKED) && !runs_at_once) {
        // The clue steps are kept on the player, not on the kid, so whichever kid is asked next
        // carries on: guns first, then the lockpick, then random lines about David.
        if (!Has(p, KID_GUNS)) {
            Voice_Specific(kid, p, KIDS, KID_GUN_CLUE);
            EP_SetEpisodeFlag(p, KID_GUNS);
        } else if (!Has(p, KID_LOCKPICK)) {
            Voice_Specific(kid, p, KIDS, KID_DAVID_LOCKPICK);
            EP_SetEpisodeFlag(p, KID_LOCKPICK);
        } else {
            Voice_Random(kid, p, KIDS + KID_DAVID_CLUES, 8);
        }
        return 1;
    }
    if (!runs_at_once) {
        Voice_Random(kid, p, KIDS + KID_AFRAID, 4);
    }
    KidRunsScared(kid, p);
    return 1;
}

}  // namespace

std::span<const VoiceTable> EP_SteeltownVoiceTables() {
    // Static storage keeps the returned span valid after the call. A new voice table of this
    // episode needs its own entry here.
    static constexpr VoiceTable TABLES[] = {
        EP_VoiceTable("ST_WAITRESS", WAITRESS),
        EP_VoiceTable("ST_PETE", PETE),
        EP_VoiceTable("ST_MATHEW", MATHEW),
        EP_VoiceTable("ST_BRITTANY", BRITTANY),
        EP_VoiceTable("ST_KROKER", KROKER),
        EP_VoiceTable("ST_KIDS", KIDS),
        EP_VoiceTable("ST_DAVID", DAVID),
    };
    return TABLES;
}

// --- hook bodies ----------------------------------------------------------------------------

void EP_Steeltown_Spawn(Edict* character) {
    EP_DoorManSpawn(character);
    if (character->name_index == ST_DAVID) {
        // He starts with his weapons put away; they are drawn when he sees the player as an enemy
        // or when he joins.
        EP_SetWeaponParts(character, EP_WEAPONS_HOLSTERED);
    }
}

int EP_Steeltown_Sighting(Edict* observer, Edict* seen, SightingRecord* record) {
    if (!observer || !seen || !record) {
        return 0;
    }
    const int who = observer->name_index;
    // For anything but a player only Pete's sightings return 1. Past this point seen has a client,
    // which the kids' branch reads without a test of its own.
    if (!EP_IsPlayer(seen)) {
        return who == ST_PETE ? 1 : 0;
    }
    if (who == ST_DAVID) {
        // Only the relation counts here, not the hostile flag that Hostile also accepts.
        if (record->relation == SIGHT_ENEMY) {
            EP_SetWeaponParts(observer, EP_WEAPONS_DRAWN);
        }
        return 0;
    }
    if (who == ST_PETE) {
        CalmIfHostile(observer, record);
        return 1;
    }
    if (EP_DoorManSighting(observer, seen, record)) {
        return 1;
    }
    if (IsKid(who)) {
        // An empty holsteredweapon is what frightens a kid; with something in it the scared bit is
        // cleared and the kid may speak again. Both ways the kid is calmed, so none of them stays
        // an enemy after this.
        if (!seen->client->pers.holsteredweapon) {
            record->flags |= RECORD_SCARED;
        } else {
            observer->aiflags &= ~AIFLAG_SILENT;
            record->flags &= ~RECORD_SCARED;
        }
        CalmIfHostile(observer, record);
        return 1;
    }
    if (who == ST_KROKER) {
        // Turned hostile by his own words, he gives in at the next sighting:
        // his next talk offers the safe.
        if (Hostile(record)) {
            EP_CalmDown(observer, record);
            // The talked flag is what moves KrokerTalk past its first block. Without it his next
            // talk would find KROKER_GETOUT set and make him an enemy again.
            record->flags |= SIGHT_FLAG_TALKED;
            return 1;
        }
        return Has(seen, KROKER_RAN) ? 0 : 1;
    }
    return 0;
}

int EP_Steeltown_Speech(Edict* speaker, Edict* listener, int mode) {
    if (!speaker || !EP_IsPlayer(listener)) {
        return 0;
    }
    // The door man goes first, and whatever he answers never reaches the story characters below.
    if (EP_DoorManSpeech(speaker, listener, mode)) {
        return 1;
    }
    if (mode != 0 && mode != 2) {
        return 0;
    }
    const int who = speaker->name_index;
    switch (who) {
    case ST_WAITRESS:
        return WaitressTalk(speaker, listener);
    case ST_PETE:
        // Mode 2 adds 4 to reach the curses at 4 to 7; mode 0 draws from 0 to 3.
        Voice_Random(speaker, listener, PETE + (mode == 2 ? 4 : 0), 4);
        return 1;
    case ST_MATHEW:
        return MathewTalk(speaker, listener, mode);
    case ST_BRITTANY:
        return BrittanyTalk(speaker, listener, mode);
    case ST_KROKER:
        return KrokerTalk(speaker, listener);
    default:
        return IsKid(who) ? KidTalk(speaker, listener) : 0;
    }
}

// Returning 1 lets the common hire go on, and 0 ends the request after one of David's answers.
// Requests one to three set DAVID_ASKED1, 2 and 3 in turn; the fourth finds DAVID_ASKED3 and makes
// him join.
int EP_Steeltown_HireRequest(Edict* player, Edict* character) {
    if (!player || !player->client || !character || character->name_index != ST_DAVID) {
        return 1;
    }
    if (Has(player, DAVID_ASKED3)) {
        // DAVID_JOINED lets this run once. Without it each later request would raise the player's
        // hired count again.
        if (!Has(player, DAVID_JOINED)) {
            // He is a follower from now on: his memory of the player says
            // hired, so the common hire gives him his orders instead of
            // asking a price and counting him a second time.
            if (SightingRecord* record = EP_RecordOf(character, player)) {
                record->flags |= SIGHT_FLAG_HIRE_ASKED | SIGHT_FLAG_HIRE_OFFERED | SIGHT_FLAG_HIRED;
            }
            character->aiflags |= AIFLAG_STAND_GROUND;
            character->leader = player;
            character->order = AI_ORDER_FOLLOW;
            character->order_timestamp = level.time;
            ++player->client->pers.hired;
            character->spawnflags &= ~SPAWNFLAG_HIDDEN;
            EP_SetWeaponParts(character, EP_WEAPONS_DRAWN);
            EP_SetEpisodeFlag(player, DAVID_JOINED);
        }
        return 1;
    }
    // His answers in turn.
    const uint32_t step = !Has(player, DAVID_ASKED1) ? DAVID_ASKED1 : !Has(player, DAVID_ASKED2) ? DAVID_ASKED2
                                                                                                  : DAVID_ASKED3;
    EP_SetEpisodeFlag(player, step);
    // The line is chosen from step, worked out before the flag was set. Testing the flags again at
    // this point would already give the next answer.
    Voice_Specific(character, player, DAVID, step == DAVID_ASKED1 ? 0 : step == DAVID_ASKED2 ? 1 : 2);
    return 0;
}

// True for David whether or not he has joined; DAVID_JOINED is not asked.
int EP_Steeltown_IsSpecialFollower(Edict* player, Edict* character) {
    return player && player->client && character && character->name_index == ST_DAVID ? 1 : 0;
}

namespace {

// A clear line from the character's eyes to the middle of a brush entity.
Vector3 Middle(const Edict* brush) {
    // Halfway between the absolute bounds on each axis, so 100 and 164 give 132. A brush entity's
    // origin is often the world's zero point and says nothing about where it stands.
    return {(brush->abs_min[0] + brush->abs_max[0]) * 0.5f, (brush->abs_min[1] + brush->abs_max[1]) * 0.5f,
            (brush->abs_min[2] + brush->abs_max[2]) * 0.5f};
}

bool SeesBrush(const Edict* who, const Edict* brush) {
    const Vector3 middle = Middle(brush);
    Vector3 eyes = who->s.origin;
    eyes[2] += static_cast<float>(who->view_height);
    const TraceResult tr = g_engine.trace_box(eyes, nullptr, nullptr, middle, const_cast<Edict*>(who), MASK_OPAQUE);
    // The trace aims at the inside of the brush, so it normally stops on the brush's own surface.
    // A hit on that entity therefore counts as seeing it, as does a trace that meets nothing.
    return tr.fraction == 1.0f || tr.entity == brush;
}

}  // namespace

void EP_Steeltown_SpecialOrder(Edict* player, Edict* pointed) {
    if (!player || !player->client) {
        return;
    }
    Edict* david = EP_Living(ST_DAVID);
    // Pointing at nothing, or at something without a targetname, cancels the order on both the
    // player and David.
    if (!pointed || !pointed->targetname) {
        player->aiflags &= ~AIFLAG_SPECIAL_ORDER;
        if (david) {
            david->aiflags &= ~AIFLAG_SPECIAL_ORDER;
        }
        return;
    }
    // Only david_door with a key of -1 takes the order. Other named things are ignored and the
    // order stays open, so the player can point again.
    if (std::strcmp(pointed->targetname, "david_door") != 0 || pointed->key != -1) {
        return;
    }
    if (!david || !(david->aiflags & AIFLAG_SPECIAL_ORDER)) {
        g_engine.debug_print("there is no one to open the safe\n");
        return;
    }
    const Vector3 middle = Middle(pointed);
    // Busy: he has a goal and an enemy at once.
    const bool busy = david->goal_ent && david->enemy;
    Edict* spot = pointed->target ? G_PickTarget(pointed->target) : nullptr;
    // Each of these refusals returns before the order flags are cleared, so the order still stands
    // once David is free, near enough and in view. At 384 units he goes, at 385 he does not.
    if (busy || !spot || Vec_Distance(david->s.origin, middle) > LOCKPICK_REACH || !SeesBrush(david, pointed)) {
        return;
    }
    player->aiflags &= ~AIFLAG_SPECIAL_ORDER;
    david->aiflags &= ~AIFLAG_SPECIAL_ORDER;
    david->goal_ent = spot;
    EP_StartMove(david, EP_SpecialWalk(david));
}

namespace {

// Fires the first entity of that name, with the same character as user and activator. A missing
// entity or one without a use function is passed over silently.
void UseNamed(const char* name, Edict* by) {
    Edict* ent = EP_FindTargetname(name);
    if (ent && ent->use) {
        ent->use(ent, by, by);
    }
}

}  // namespace

void EP_Steeltown_SpecialMoveThink(Edict* character) {
    // Does nothing until the character is within 32 units of a goal that still exists; the in_use
    // test guards against a goal entity freed on the way.
    if (!character || !character->goal_ent || !character->goal_ent->in_use ||
        Vec_Distance(character->s.origin, character->goal_ent->s.origin) > GOAL_REACHED) {
        return;
    }
    if (character->name_index == ST_KROKER) {
        EP_StartMove(character, EP_SpecialWork(character));
    } else if (character->name_index == ST_DAVID) {
        // The goal is let go before the trigger fires, so a further call returns at the test above
        // and trigger_david is not used twice.
        character->goal_ent = nullptr;
        UseNamed("trigger_david", character);
        EP_StartMove(character, EP_SpecialWork(character));
    }
}

void EP_Steeltown_SpecialMoveEnd(Edict* character) {
    if (!character) {
        return;
    }
    if (character->name_index == ST_DAVID) {
        EP_StartMove(character, character->move_run);
        return;
    }
    if (character->name_index != ST_KROKER) {
        return;
    }
    EP_StartMove(character, character->move_run);
    // Kroker's trigger fires when his work ends, David's when his work begins.
    UseNamed("trigger_kroker", character);
    Edict* marker = EP_FindClassname(nullptr, "misc_kroker_afraid");
    if (!marker) {
        g_engine.debug_print("didn't find misc_kroker_afraid\n");
        // Without a hiding place he must not keep the spot at the safe as his goal. KROKER_RAN is
        // not set on this path.
        character->goal_ent = nullptr;
        return;
    }
    // His hiding place is a goal he keeps: reached, it is not let go, so he
    // stays there instead of walking back to his post (and, with a goal,
    // turns to no one for small talk).
    marker->aiflags |= AIFLAG_GOAL_MARKER | AIFLAG_KEEP_GOAL;
    character->goal_ent = marker;
    character->aiflags |= AIFLAG_FAST_RUN | AIFLAG_SCRIPTED_GOAL;
    // EP_FirstPlayer may give null, which EP_SetEpisodeFlag ignores. From here on KrokerTalk
    // answers with hostility and his calm sightings return 0.
    EP_SetEpisodeFlag(EP_FirstPlayer(), KROKER_RAN);
}

void EP_Steeltown_CharacterKilled(Edict* character) {
    // His death counts only on a map whose name contains "steel3"; elsewhere no flag is set and no
    // sound played.
    if (!character || character->name_index != ST_DAVID || !std::strstr(level.mapname, "steel3")) {
        return;
    }
    Edict* p = EP_FirstPlayer();
    if (!p) {
        return;
    }
    EP_SetEpisodeFlag(p, DAVID_KILLED);
    // DAVID_KILLED is what the waitress tests. This second bit records whether the player had
    // heard of David from her before he died.
    EP_SetEpisodeFlag(p, Has(p, TOLD_OF_DAVID) ? DAVID_DEAD_KNOWN : DAVID_DEAD_STRANGER);
    EP_PlayOnPlayer(p, SOUND_DAVID_DEAD);
}

int EP_Steeltown_LockedDoor(Edict* /*player*/) {
    return EP_ReturnZero();
}

// --- map entities ------------------------------------------------------------------------------

void Spawn_misc_steeltown_afraid(Edict* ent) {
    // The class name matters as well as the box: KidRunsScared finds its refuges by searching for
    // misc_steeltown_afraid.
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
}

void Spawn_misc_kroker_afraid(Edict* ent) {
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
}

void Spawn_ai_moker_notinoffice(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Steeltown_MokerTouch);
}

void EP_Steeltown_MokerTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    // Others pass through without using up the trigger, as the touch function is removed only
    // after this test.
    if (!EP_IsPlayer(other)) {
        return;
    }
    self->touch = nullptr;   // the first player's touch only
    // The flag goes to the player who touched the brush, not to EP_FirstPlayer as in the hooks for
    // Kroker and David.
    EP_SetEpisodeFlag(other, MOKER_AWAY);
    EP_PlayOnPlayer(other, SOUND_MOKER_AWAY);
}
