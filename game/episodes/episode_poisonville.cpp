// The poisonville story's hook bodies and story entities.
#include "game/episodes/episode_poisonville.h"

#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/sighting_record.h"
#include "game/base/utils.h"
#include "game/combat/fire.h"
#include "game/items/items.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_scripting.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"

namespace {
// Runs the poisonville story from talk, sighting, hire and kill hooks and a few map triggers, with
// flag bits on the player as the shared state. Louie's talk steps through those bits until the
// safe documents are handed over, then gives a key. Buster or Fingers is hired and ordered to the
// safe, where the special-move think starts the job and the move's end marks the safe open. Paying
// Yolanda arms a marker whose think brings her and then two guards to the spot. Player answers
// arrive through routines that the talk code stores in sighting records.
constexpr int YOLANDA_PRICE = 10;
// Seconds out of her sight after which an unpaid offer is dropped.
constexpr float YOLANDA_FORGETS = 8.0f;
constexpr float GUARD_TURF_RANGE = 200.0f;
// A specialist takes the safe order only within this distance of the goal and with the goal in
// view.
constexpr float JOB_SIGHT_RANGE = 384.0f;
constexpr float AT_GOAL = 32.0f;
// Wider than AT_GOAL: the marker starts her dance walk at 128 units, and that walk carries her on
// to within 32.
constexpr float YOLANDA_ARRIVES = 128.0f;
constexpr int TALK_KEY_FRIENDLY = 1;
constexpr int GENDER_MALE = 1;
constexpr int GENDER_FEMALE = 2;
constexpr uint8_t WEAPONS_HOLSTERED = 3;

// The marker's walk with Yolanda: not started, on her way, guards sent.
enum MARKER_STATE : int { MARKER_IDLE, MARKER_WAITING, MARKER_ARRIVED };

bool IsPlayer(const Edict* ent) {
    return ent && ent->client;
}

void Set(Edict* player, uint32_t bit) {
    EP_SetEpisodeFlag(player, bit);
}

float Distance(const Edict* a, const Edict* b) {
    return Vec_Distance(a->s.origin, b->s.origin);
}

// An answer routine may be called with the player first or second.
void OrderAnswerArguments(Edict*& player, Edict*& character) {
    // Swaps only when the second is a player and the first is not; with two players, or none, the
    // order stays as given.
    if (!IsPlayer(player) && IsPlayer(character)) {
        Edict* kept = player;
        player = character;
        character = kept;
    }
}

void SaySorry(Edict* character, Edict* player) {
    Voice_Random(character, player, character->gender == GENDER_MALE ? PV_HIRE_MALE : PV_HIRE_FEMALE,
                 PV_SORRY_COUNT);
}

// Starts from the beginning of the entity list, so with several markers in a map the same first
// one is found. Null when the map has none.
Edict* FirstAfraidMarker() {
    return G_FindByField(nullptr, &Edict::classname, "misc_pv_afraid");
}

// The places the distraction sends Yolanda and the guards to are goal
// markers they keep once there: a reached goal they did not keep would be
// let go, and a character standing without a goal walks home.
void MakeKeptGoal(Edict* character, Edict* goal) {
    character->goal_ent = goal;
    goal->aiflags |= AIFLAG_GOAL_MARKER | AIFLAG_KEEP_GOAL;
}

// Sends a character running at a goal that becomes a goal marker.
void SendTo(Edict* character, Edict* goal) {
    // Drops any talk under way along with the permission to talk, so that the run is not held up
    // by a conversation. A character without a run move keeps its current one.
    MakeKeptGoal(character, goal);
    character->aiflags &= ~AIFLAG_MAY_TALK;
    character->talk_ent = nullptr;
    if (character->move_run) {
        character->currentmove = character->move_run;
    }
}

// --- Louie ------------------------------------------------------------------

void LouieEarlySteps(Edict* player) {
    // Counts Louie's opening steps as done, so a player who already took the documents goes
    // straight on to the later talk.
    for (uint32_t bit : {PV_LOUIE_MET, PV_LOUIE_SAFE, PV_LOUIE_MUSCLE, PV_LOUIE_FAVOR}) {
        Set(player, bit);
    }
}

// Speaks one step per talk and returns 1 throughout. Without the documents, talks one to four set
// the early bits, five to eight the late ones, and from the ninth on he just urges the player to
// get going.
int LouieTalk(Edict* louie, Edict* player) {
    SightingRecord* record = EP_RecordOf(louie, player);
    if (EP_HasEpisodeFlag(player, PV_DOCS_TAKEN)) {
        LouieEarlySteps(player);
    }
    struct Step {
        uint32_t bit;
        int line;
    };
    static constexpr Step EARLY[] = {
        {PV_LOUIE_MET, PV_LOUIE_DIDNTKILL},
        {PV_LOUIE_SAFE, PV_LOUIE_LINE_SAFE},
        {PV_LOUIE_MUSCLE, PV_LOUIE_LINE_MUSCLE},
        {PV_LOUIE_FAVOR, PV_LOUIE_LINE_FAVOR},
    };
    // The first bit not yet set picks the line, so the order of the rows is the order of the
    // story.
    for (const Step& step : EARLY) {
        if (!EP_HasEpisodeFlag(player, step.bit)) {
            Set(player, step.bit);
            Voice_Specific(louie, player, PV_LOUIE_STEPS, step.line);
            return 1;
        }
    }
    if (!EP_HasEpisodeFlag(player, PV_DOCS_HANDED)) {
        // The flag alone is not enough: the item must still be in the inventory. The count is then
        // zeroed, which takes the documents from the player whatever number was carried.
        if (EP_HasEpisodeFlag(player, PV_DOCS_TAKEN) && EP_ItemCount(player, "Safe docs") > 0) {
            Voice_Specific(louie, player, PV_LOUIE_STEPS, PV_LOUIE_MADEIT);
            Set(player, PV_DOCS_HANDED);
            if (ItemDef* docs = Item_FindByName("Safe docs")) {
                player->client->pers.inventory[Item_Index(docs)] = 0;
            }
            return 1;
        }
        static constexpr Step LATE[] = {
            {PV_LOUIE_PAYBACK, PV_LOUIE_LINE_PAYBACK},
            {PV_LOUIE_BUSTER, PV_LOUIE_LINE_BUSTER},
            {PV_LOUIE_ENTRANCE, PV_LOUIE_LINE_ENTRANCE},
            {PV_LOUIE_QUESTIONS, PV_LOUIE_LINE_QUESTIONS},
        };
        for (const Step& step : LATE) {
            if (!EP_HasEpisodeFlag(player, step.bit)) {
                Set(player, step.bit);
                Voice_Specific(louie, player, PV_LOUIE_STEPS, step.line);
                // This last line is the question, so the answer routine is armed with it and not
                // with the earlier steps.
                if (step.bit == PV_LOUIE_QUESTIONS && record) {
                    record->response = EP_Poisonville_LouieAnswer;
                }
                return 1;
            }
        }
        Voice_Random(louie, player, PV_LOUIE_GETGOING, 5);
        return 1;
    }
    // Looks at the flags kept in the client's persistent data directly, unlike the checks above.
    const auto kept = static_cast<uint32_t>(player->client->pers.episode_flags);
    // Setting the bit makes this a single gift: the first talk after the hand-over gives the key
    // line, the key and the good-luck line, later talks just the last.
    if (!(kept & PV_KEY_GIVEN)) {
        Voice_Specific(louie, player, PV_LOUIE_STEPS, PV_LOUIE_KEY);
        Set(player, PV_KEY_GIVEN);
        EP_GiveItem(player, "Chem_Plant_Key", 1);
    }
    Voice_Specific(louie, player, PV_LOUIE_STEPS, PV_LOUIE_GOODLUCK);
    return 1;
}

// Handles talk mode 2. Clearing the talked flag on the record happens when the player has the
// documents or pressed the friendly key; otherwise he tells the player to get out and the flag
// stays.
int LouieAfterWarning(Edict* louie, Edict* player) {
    SightingRecord* record = EP_RecordOf(louie, player);
    if (EP_HasEpisodeFlag(player, PV_DOCS_TAKEN)) {
        LouieEarlySteps(player);
        Voice_Random(louie, player, PV_LOUIE_GETOUT, 3);
        if (record) {
            record->flags &= ~SIGHT_FLAG_TALKED;
        }
    } else if (Player_LastTalkKey(player) == TALK_KEY_FRIENDLY) {
        Voice_Random(louie, player, PV_LOUIE_GETGOING, 3);
        if (record) {
            record->flags &= ~SIGHT_FLAG_TALKED;
        }
    } else {
        Voice_Random(louie, player, PV_LOUIE_GETOUT, 3);
    }
    return 1;
}

// --- Yolanda ----------------------------------------------------------------

bool BothGuardsAlive() {
    // Relies on the lookup returning null for a dead character, so one dead guard is enough to end
    // the distraction offer.
    return EP_FindCharacterByIndex(PV_GUARD_FIRST) && EP_FindCharacterByIndex(PV_GUARD_SECOND);
}

// Three stages: the offer with its answer routine, reminders until the player pays, and small talk
// afterwards.
int DistractionTalk(Edict* yolanda, Edict* player) {
    SightingRecord* record = EP_RecordOf(yolanda, player);
    if (EP_HasEpisodeFlag(player, PV_YOLANDA_PAID)) {
        Voice_Random(yolanda, player, PV_YOLANDA_BACKTHERE, 3);
    } else if (!EP_HasEpisodeFlag(player, PV_YOLANDA_OFFERED)) {
        Voice_Specific(yolanda, player, PV_YOLANDA_DISTRACT, PV_DISTRACT_OFFER);
        Set(player, PV_YOLANDA_OFFERED);
        if (record) {
            record->response = EP_Poisonville_YolandaPay;
        }
    } else {
        Voice_Random(yolanda, player, &PV_YOLANDA_DISTRACT[PV_DISTRACT_LATER], 2);
        const VoiceLine* said = yolanda->last_voice_line;
        // The voice call picks one of two lines, so the last line's address shows whether a
        // reminder was really chosen. With the time check, the answer routine is armed again only
        // when she said it this very frame.
        const bool reminded = said == &PV_YOLANDA_DISTRACT[PV_DISTRACT_LATER] ||
                              said == &PV_YOLANDA_DISTRACT[PV_DISTRACT_LATER + 1];
        if (reminded && yolanda->last_talk_time == level.time && record) {
            record->response = EP_Poisonville_YolandaPay;
        }
    }
    return 1;
}

// Mode 2 goes by the player's last talk key: friendly ends her silence, anything else gets an
// angry line and leaves her silent. The other mode passed here, 0, leads to the distraction or to
// small talk.
int YolandaTalk(Edict* yolanda, Edict* listener, int mode) {
    if (mode == 2) {
        if (!IsPlayer(listener)) {
            return 0;
        }
        // Lifted before either line and set again after the angry one; setting it earlier would
        // have her marked silent while she is asked to speak.
        yolanda->aiflags &= ~AIFLAG_SILENT;
        if (Player_LastTalkKey(listener) == TALK_KEY_FRIENDLY) {
            if (SightingRecord* record = EP_RecordOf(yolanda, listener)) {
                record->flags &= ~SIGHT_FLAG_TALKED;
            }
            Voice_Random(yolanda, listener, PV_YOLANDA_BACKTHERE, 2);
        } else {
            Voice_Random(yolanda, listener, PV_YOLANDA_ANGRY, 8);
            yolanda->aiflags |= AIFLAG_SILENT;
        }
        return 1;
    }
    if (!IsPlayer(listener)) {
        Voice_Random(yolanda, listener, PV_YOLANDA_WASSUP, 5);
        return 1;
    }
    // The offer needs a hired specialist and two living guards, since it exists to draw those
    // guards off.
    if (EP_HasEpisodeFlag(listener, PV_SPECIALIST_HIRED) && BothGuardsAlive()) {
        return DistractionTalk(yolanda, listener);
    }
    Voice_Random(yolanda, listener, PV_YOLANDA_BACKTHERE, 5);
    return 1;
}

// --- the specialists --------------------------------------------------------

bool IsSpecialist(int name_index) {
    return name_index == PV_BUSTER || name_index == PV_FINGERS;
}

// False for a null character or when he has no record of the player, so the result of a failed
// lookup can be passed straight in.
bool Hired(Edict* character, Edict* player) {
    const SightingRecord* record = character ? AI_GetSighting(character, player) : nullptr;
    return record && (record->flags & SIGHT_FLAG_HIRED);
}

// Does nothing when the map lacks the target or the target has no use function.
void UseNamed(const char* name, Edict* other, Edict* activator) {
    Edict* target = G_FindByField(nullptr, &Edict::targetname, name);
    if (target && target->use) {
        target->use(target, other, activator);
    }
}

// True picks the special walk, false the special work at the goal. If there is no such move the
// character keeps the one he has.
void Walk(Edict* character, bool walk) {
    if (const CastMove* move = walk ? EP_SpecialWalk(character) : EP_SpecialWork(character)) {
        character->currentmove = move;
    }
}

// The fuse box touch: which box this is and its sound bits.
struct FuseBox {
    uint32_t own_bit;
    uint32_t other_bit;
};
// The second row mirrors the first, so a touch can tell from one row whether the other box was
// already seen.
constexpr FuseBox FUSE_BOXES[] = {{PV_FUSE_FIRST_SEEN, PV_FUSE_SECOND_SEEN}, {PV_FUSE_SECOND_SEEN, PV_FUSE_FIRST_SEEN}};

}  // namespace

// --- hook bodies ------------------------------------------------------------

void EP_Poisonville_OnCharacterSpawn(Edict* character) {
    if (character->name_index == PV_DOOR_MAN) {
        EP_DoorManSpawn(character);
    }
    // Matches "bar_" anywhere in the map name; characters whose gender is neither male nor female
    // keep their weapon parts.
    if (std::strstr(level.mapname, "bar_") &&
        (character->gender == GENDER_MALE || character->gender == GENDER_FEMALE)) {
        EP_SetWeaponParts(character, WEAPONS_HOLSTERED);
    }
}

// Having the documents implies an open safe, so both bits are set together. The open bit also
// keeps the specialists' deaths from ending the story.
void EP_Poisonville_OnItemPickup(Edict* item, Edict* player) {
    if (IsPlayer(player) && item && item->classname && std::strcmp(item->classname, "item_safedocs") == 0) {
        Set(player, PV_DOCS_TAKEN);
        Set(player, PV_SAFE_OPEN);
    }
}

// For the guards, 1 means no enemy and no trespasser to deal with; Yolanda's case may change flags
// or mood but still returns 0.
int EP_Poisonville_OnSighting(Edict* observer, Edict* seen, SightingRecord* record) {
    switch (observer->name_index) {
    case PV_DOOR_MAN:
        return EP_DoorManSighting(observer, seen, record);
    case PV_YOLANDA:
        if (IsPlayer(seen) && record) {
            // At level time 100 a last sighting before 92 drops the offer, unless she was already
            // paid.
            if (record->last_seen_time < level.time - YOLANDA_FORGETS && !EP_HasEpisodeFlag(seen, PV_YOLANDA_PAID)) {
                EP_ClearEpisodeFlagCopy(seen, PV_YOLANDA_OFFERED);
            }
            // Putting the weapon away is enough for her to stop treating the player as an enemy.
            if (!seen->client->pers.weapon && record->relation == SIGHT_ENEMY) {
                EP_CalmDown(observer, record);
            }
        }
        return 0;
    case PV_GUARD_FIRST:
    case PV_GUARD_SECOND:
        // With a fight on, the goal is let go, so a guard sent to the marker is no longer tied to
        // it.
        if (observer->enemy) {
            observer->goal_ent = nullptr;
            return 0;
        }
        // Both conditions must hold: the player stands in the guard's own territory and within 200
        // units. At 201 units he is left alone.
        if (IsPlayer(seen) && seen->territory_group == observer->cast_group &&
            Distance(observer, seen) <= GUARD_TURF_RANGE) {
            AI_MakeEnemy(observer, seen, 0);
            AI_SetEnemy(observer, seen);
            observer->goal_ent = nullptr;
            return 0;
        }
        return 1;
    default:
        return 0;
    }
}

// Returns 1 when a story line took over the talk, 0 when nothing here applies. The door man and
// Yolanda come first because they handle modes 0 and 2; the mode 2 branch below knows only Louie.
int EP_Poisonville_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode) {
    if (!listener) {
        return 0;
    }
    if (speaker->name_index == PV_DOOR_MAN && IsPlayer(listener) && (mode == 0 || mode == 2)) {
        return EP_DoorManTalk(speaker, listener);
    }
    if (speaker->name_index == PV_YOLANDA && (mode == 0 || mode == 2)) {
        return YolandaTalk(speaker, listener, mode);
    }
    if (mode == 2) {
        return speaker->name_index == PV_LOUIE && IsPlayer(listener) ? LouieAfterWarning(speaker, listener) : 0;
    }
    if (mode != 0) {
        return 0;
    }
    // Small talk of the guards with Yolanda; a player who speaks to them falls through to 0.
    if ((speaker->name_index == PV_GUARD_FIRST || speaker->name_index == PV_GUARD_SECOND) &&
        listener->name_index == PV_YOLANDA) {
        Voice_Random(speaker, listener, PV_GUARD_CHAT, 10);
        return 1;
    }
    if (speaker->name_index == PV_LOUIE && IsPlayer(listener)) {
        return LouieTalk(speaker, listener);
    }
    return 0;
}

// Returns 1 to let the hire go on and 0 after a refusal or an introduction. Ordinary characters
// refuse until Louie has his documents, while the specialists are hired for the job before that.
int EP_Poisonville_OnHireRequest(Edict* player, Edict* character) {
    if (!IsPlayer(player) || !character) {
        return 1;
    }
    if (!IsSpecialist(character->name_index)) {
        if (EP_HasEpisodeFlag(player, PV_DOCS_HANDED)) {
            return 1;
        }
        Set(player, PV_HIRE_REFUSED);
        SaySorry(character, player);
        return 0;
    }
    SightingRecord* record = EP_RecordOf(character, player);
    if (!record) {
        return 0;
    }
    // One who is already hired passes this test, so handing over the documents does not by itself
    // turn him down.
    if (EP_HasEpisodeFlag(player, PV_DOCS_HANDED) && !(record->flags & SIGHT_FLAG_HIRED)) {
        // Louie's job is done: only his first "sorry".
        Voice_Specific(character, player, character->gender == GENDER_MALE ? PV_HIRE_MALE : PV_HIRE_FEMALE,
                       PV_LOUIESORRY);
        return 0;
    }
    if (!EP_HasEpisodeFlag(player, PV_LOUIE_MET)) {
        SaySorry(character, player);
        return 0;
    }
    // The two exclude each other: while one is alive and hired, the other says he works alone.
    const int other = character->name_index == PV_BUSTER ? PV_FINGERS : PV_BUSTER;
    if (Hired(EP_FindCharacterByIndex(other), player)) {
        Voice_Specific(character, player, PV_HIRE_MALE, PV_WORKALONE);
        return 0;
    }
    // The first request only brings his introduction and sets the asked bit; the second finds the
    // bit and gets 1.
    if (!(record->flags & SIGHT_FLAG_HIRE_ASKED)) {
        Voice_Specific(character, player, PV_HIRE_MALE,
                       character->name_index == PV_BUSTER ? PV_BUSTER_INTRO : PV_FINGERS_INTRO);
        record->flags |= SIGHT_FLAG_HIRE_ASKED;
        return 0;
    }
    return 1;
}

void EP_Poisonville_OnHired(Edict* player, Edict* character) {
    if (character && IsSpecialist(character->name_index)) {
        Set(player, PV_SPECIALIST_HIRED);
    }
}

int EP_Poisonville_IsSpecialFollower(Edict* player, Edict* character) {
    if (!character) {
        return 0;
    }
    return character->name_index == PV_FINGERS || (character->name_index == PV_BUSTER && IsPlayer(player)) ? 1 : 0;
}

// A null or unnamed target cancels the order on the player and both specialists. A locked safe
// door hands the job to the first of Buster and Fingers who carries the order, is not busy and can
// see the goal.
void EP_Poisonville_OnSpecialOrder(Edict* player, Edict* target) {
    if (!player) {
        return;
    }
    if (!target || !target->targetname) {
        player->aiflags &= ~AIFLAG_SPECIAL_ORDER;
        for (int index : {PV_BUSTER, PV_FINGERS}) {
            if (Edict* c = EP_FindCharacterByIndex(index)) {
                c->aiflags &= ~AIFLAG_SPECIAL_ORDER;
            }
        }
        return;
    }
    // Other doors are ignored, and so is the safe door once its key is no longer -1.
    if (std::strcmp(target->targetname, "safe_door") != 0 || target->key != -1) {
        return;
    }
    // The door's own target names the spot where the specialist has to stand.
    Edict* goal = G_FindByField(nullptr, &Edict::targetname, target->target);
    if (!goal) {
        return;
    }
    bool ordered = false;
    for (int index : {PV_BUSTER, PV_FINGERS}) {
        Edict* c = EP_FindCharacterByIndex(index);
        if (!c || !(c->aiflags & AIFLAG_SPECIAL_ORDER)) {
            continue;
        }
        ordered = true;
        // Busy takes a goal and an enemy together; one without the other does not hold him back.
        const bool busy = c->goal_ent && c->enemy;
        if (busy || Distance(c, goal) > JOB_SIGHT_RANGE || !AI_CanSee(c, goal)) {
            continue;
        }
        c->goal_ent = goal;
        // The order is cleared on both sides as the walk starts, so it is carried out once. A
        // specialist skipped as too far away keeps his flag and can be sent by a later call.
        player->aiflags &= ~AIFLAG_SPECIAL_ORDER;
        c->aiflags &= ~AIFLAG_SPECIAL_ORDER;
        Walk(c, true);
        if (index == PV_FINGERS) {
            EP_SetWeaponParts(c, WEAPONS_HOLSTERED);
        }
        return;
    }
    // Stays quiet if a specialist has the order but cannot start yet; the note is for the case
    // where neither has it.
    if (!ordered) {
        EP_LevelNote("there is no one to open the safe\n");
    }
}

// Does nothing until the character is within 32 units of his goal, then switches by name from
// walking to the job.
void EP_Poisonville_SpecialMoveThink(Edict* character) {
    Edict* goal = character->goal_ent;
    if (!goal || Distance(character, goal) > AT_GOAL) {
        return;
    }
    switch (character->name_index) {
    case PV_BUSTER:
        // Buster's goal stays set while he works; the end of his move clears it.
        Walk(character, false);
        break;
    case PV_FINGERS:
        // Dropping the goal makes the next think return early, so his trigger is used once and the
        // work is not started over.
        character->goal_ent = nullptr;
        UseNamed("trigger_fingers", character, character);
        Walk(character, false);
        break;
    case PV_YOLANDA: {
        // On her spot the first time (the marker took her talk at her
        // arrival): she talks again and turns to the first guard, who gives
        // his cue. Her dance goes on there, her spot kept as her goal: she
        // stays on it while the guards come, and no talk turns her away.
        // Her dance is no stand, whose think would answer whoever talks to
        // her: it answers for itself, and dances on after her line.
        if (character->aiflags & AIFLAG_MAY_TALK) {
            // The talk think may replace her move, so the dance and its frame are kept and put
            // back; without the frame she would not resume at the same step.
            const CastMove* dance = character->currentmove;
            const int step = character->s.frame;
            AI_TalkThink(character, character->gender == GENDER_MALE ? 1 : 0);
            if (character->currentmove != dance) {
                character->currentmove = dance;
                character->s.frame = step;
            }
            break;
        }
        // Marks the first arrival as done: later thinks take the branch above, and the guard's cue
        // is not repeated.
        character->aiflags |= AIFLAG_MAY_TALK;
        if (Edict* guard = EP_FindCharacterByIndex(PV_GUARD_FIRST)) {
            Vector3 to = {guard->s.origin[0] - character->s.origin[0], guard->s.origin[1] - character->s.origin[1],
                          0.0f};
            character->ideal_yaw = G_VectorToYaw(to);
            character->s.angles[1] = character->ideal_yaw;
            Voice_Specific(guard, character, PV_GUARD_CUE, 0);
        }
        break;
    }
    default:
        break;
    }
}

// Finishes the job begun at the goal. Both specialists return to their run move and mark the safe
// open for the player; Buster also uses his trigger and fires dynamite, whereas Fingers used his
// trigger on arrival.
void EP_Poisonville_SpecialMoveEnd(Edict* character) {
    Edict* player = EP_FirstPlayer();
    switch (character->name_index) {
    case PV_BUSTER: {
        if (character->move_run) {
            character->currentmove = character->move_run;
        }
        character->goal_ent = nullptr;
        UseNamed("trigger_buster", character, character);
        Vector3 forward;
        // The dynamite leaves along the way he faces, so his angles at the end of the move aim it.
        Ang_ToVectors(character->s.angles, &forward, nullptr, nullptr);
        Fire_Dynamite(character, character->s.origin, forward, 120, 750, 2.5f, 160.0f);
        if (player) {
            Voice_Specific(character, player, PV_HIRE_MALE, PV_BUSTER_DONE);
            Set(player, PV_SAFE_OPEN);
        }
        break;
    }
    case PV_FINGERS:
        if (character->move_run) {
            character->currentmove = character->move_run;
        }
        Voice_Specific(character, player, PV_HIRE_MALE, PV_FINGERS_DONE);
        if (player) {
            Set(player, PV_SAFE_OPEN);
        }
        // Undoes the holstering from the start of his walk.
        EP_SetWeaponParts(character, 0);
        break;
    default:
        break;
    }
}

int EP_Poisonville_CanOpenLockedDoor(Edict* /*player*/) {
    return EP_ReturnZero();
}

// Records which specialist died. Once the check on the death bits passes with the safe still shut,
// the job cannot be done, so the map's failure trigger fires and the story flags are wiped.
void EP_Poisonville_OnCharacterKilled(Edict* character) {
    Edict* player = EP_FirstPlayer();
    if (!player || !IsSpecialist(character->name_index)) {
        return;
    }
    Set(player, character->name_index == PV_BUSTER ? PV_BUSTER_DEAD : PV_FINGERS_DEAD);
    if (EP_HasEpisodeFlag(player, PV_BUSTER_DEAD | PV_FINGERS_DEAD) && !EP_HasEpisodeFlag(player, PV_SAFE_OPEN)) {
        Edict* idiot = G_FindByField(nullptr, &Edict::targetname, "trigger_idiot");
        if (idiot && idiot->use) {
            idiot->use(idiot, player, player);
        } else {
            EP_LevelNote("error you are an idiot\n");
        }
        // The use may have ended the level or freed the player: look again.
        if ((player = EP_FirstPlayer())) {
            // The flags live in two places, the persistent client data and the entity; clearing
            // one alone would leave the other with the old story.
            player->client->pers.episode_flags = 0;
            player->episode_flags = 0;
        }
    }
}



// Removes the answer routine first, so a question is answered once, then stores the answer with
// its time on the player.
void EP_Poisonville_LouieAnswer(Edict* player, Edict* louie, int answer) {
    OrderAnswerArguments(player, louie);
    if (!IsPlayer(player) || !louie) {
        return;
    }
    if (SightingRecord* record = AI_GetSighting(louie, player)) {
        record->response = nullptr;
    }
    // Answer 1 makes him repeat himself: the next talk finds the Buster bit unset and says that
    // line, and the one after skips the entrance, still set, and asks the question again.
    if (answer == 1) {
        EP_ClearEpisodeFlag(player, PV_LOUIE_BUSTER | PV_LOUIE_QUESTIONS);
    }
    player->response_ent = louie;
    player->last_response_time = level.time;
    player->last_response = answer;
}

// Answer 0 accepts and 1 refuses. The paid bit is checked at the top, so a late second answer
// cannot charge the player twice.
void EP_Poisonville_YolandaPay(Edict* player, Edict* yolanda, int answer) {
    OrderAnswerArguments(player, yolanda);
    if (!IsPlayer(player) || !yolanda || EP_HasEpisodeFlag(player, PV_YOLANDA_PAID)) {
        return;
    }
    if (answer == 0) {
        Voice_MarkTalk(player, 8);
        GameClient* client = player->client;
        // Exactly 10 is enough and leaves 0; with 9 the answer becomes 1, so the refusal below
        // runs and is what gets stored.
        if (client->pers.cash < YOLANDA_PRICE) {
            Voice_Random(player, yolanda, PV_PLAYER_NO_MONEY, 2);
            answer = 1;
        } else {
            Voice_Random(player, yolanda, PV_PLAYER_MONEY, 2);
            client->pers.cash -= YOLANDA_PRICE;
            yolanda->currentcash += YOLANDA_PRICE;
            Set(player, PV_YOLANDA_PAID);
            Voice_Specific(yolanda, player, PV_YOLANDA_DISTRACT, PV_DISTRACT_HEREGO);
            if (Edict* marker = FirstAfraidMarker()) {
                MakeKeptGoal(yolanda, marker);
                yolanda->aiflags &= ~AIFLAG_MAY_TALK;
                if (SightingRecord* record = AI_GetSighting(yolanda, player)) {
                    record->response = nullptr;
                }
                // Restarts the walk from its first state and gives her a two second lead before
                // the marker first looks at her.
                marker->count = MARKER_IDLE;
                marker->think = EP_Poisonville_MarkerThink;
                marker->next_think = level.time + 2.0f;
            } else {
                EP_LevelNote("yolanda missing misc_pv_afraid marker\n");
            }
        }
    }
    if (answer == 1) {
        Voice_Specific(player, yolanda, PV_PLAYER_NO_DOLLAR, 0);
        Voice_MarkTalk(player, 7);
    }
    player->response_ent = yolanda;
    player->last_response_time = level.time;
    player->last_response = answer;
}

// Steps through the states by count and goes on only while it sets its next think. It stops for
// good when Yolanda is dead or gone.
void EP_Poisonville_MarkerThink(Edict* marker) {
    Edict* yolanda = EP_FindCharacterByIndex(PV_YOLANDA);
    if (!yolanda) {
        return;
    }
    switch (marker->count) {
    // Runs once per payment: the sound plays, the state moves on, and the distance is checked in
    // the same call.
    case MARKER_IDLE:
        g_engine.entity_sound(yolanda, CHAN_VOICE, g_engine.register_sound("actors/female/yolanda/shakin.wav"), 1.0f,
                              1.0f, 0.0f);
        marker->count = MARKER_WAITING;
        [[fallthrough]];
    case MARKER_WAITING: {
        if (Distance(yolanda, marker) >= YOLANDA_ARRIVES) {
            // Her run stops within its reach of the spot, which may be short
            // of it, and a talk on the way stands her: stopped short, or with
            // her goal gone, she goes on to it on her job walk.
            if (!yolanda->enemy && (yolanda->goal_ent != marker || AI_IsStanding(yolanda))) {
                MakeKeptGoal(yolanda, marker);
                Walk(yolanda, true);
            }
            // Looks again ten times a second while she is still 128 units or more away.
            marker->next_think = level.time + 0.1f;
            return;
        }
        // Her dance, which takes her onto the spot (its think gives the
        // first guard his cue there) and goes on there.
        yolanda->aiflags &= ~AIFLAG_MAY_TALK;
        // In a fight her goal is left alone, though the dance move below is still set.
        if (!yolanda->enemy) {
            MakeKeptGoal(yolanda, marker);
        }
        Walk(yolanda, true);
        Edict* first = EP_FindCharacterByIndex(PV_GUARD_FIRST);
        // Without the first guard no further think is set, so the second is not sent either.
        if (!first) {
            return;
        }
        // The marker becomes his goal, and the second guard follows on the think two seconds
        // later.
        SendTo(first, marker);
        marker->count = MARKER_ARRIVED;
        marker->next_think = level.time + 2.0f;
        return;
    }
    default: {
        if (Edict* second = EP_FindCharacterByIndex(PV_GUARD_SECOND)) {
            Edict* first = EP_FindCharacterByIndex(PV_GUARD_FIRST);
            // The second guard runs to the first rather than to the marker, or to Yolanda if the
            // first has died meanwhile. No think follows, which ends the sequence.
            SendTo(second, first ? first : yolanda);
        }
        return;
    }
    }
}

// Works once per trigger, for the first player to touch it; one who already carries a fuse uses it
// up without any flag or sound.
void EP_Poisonville_FuseTouch(Edict* trigger, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!IsPlayer(other)) {
        return;
    }
    trigger->touch = nullptr;
    if (EP_ItemCount(other, "Fuse") > 0) {
        return;
    }
    // A count of 2 picks the second row, any other value the first.
    const FuseBox& box = FUSE_BOXES[trigger->count == 2 ? 1 : 0];
    Set(other, PV_FUSE_NEEDED);
    // The sound depends on the order of discovery, not on the box: whichever is found first plays
    // fuse1, and the other then plays fuse2.
    if (!EP_HasEpisodeFlag(other, box.own_bit)) {
        Set(other, box.own_bit);
        EP_PlayOnPlayer(other, EP_HasEpisodeFlag(other, box.other_bit) ? "scenaric/fuse2.wav" : "scenaric/fuse1.wav");
    }
}

// Sets the bit for the first player to touch it and then disarms itself; other entities pass
// through without using it up.
void EP_Poisonville_DeadLouieTouch(Edict* trigger, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (!IsPlayer(other)) {
        return;
    }
    Set(other, PV_LOUIE_DEAD_SEEN);
    trigger->touch = nullptr;
}

void Spawn_misc_pv_afraid(Edict* ent) {
    // The story marker has no place in deathmatch; after the free the entity must not be touched,
    // hence the return.
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return;
    }
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
}

void Spawn_ai_pv_fuseblown1(Edict* ent) {
    // The box number is written only when the trigger was set up; the touch function reads it to
    // choose its row.
    if (G_SetUpTriggerBrush(ent, EP_Poisonville_FuseTouch)) {
        ent->count = 1;
    }
}

void Spawn_ai_pv_fuseblown2(Edict* ent) {
    if (G_SetUpTriggerBrush(ent, EP_Poisonville_FuseTouch)) {
        ent->count = 2;
    }
}

void Spawn_ai_pv_deadlouie(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Poisonville_DeadLouieTouch);
}
