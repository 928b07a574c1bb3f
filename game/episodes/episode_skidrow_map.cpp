// The first episode's map entities and named scripts: the scared
// characters' markers, the talking radio that draws two gang members to it,
// the ambush marker, the flag trigger, the AI reset, the coil pickup, and
// the scripts that path corners, the alarm and the intro run.
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_skidrow.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"

namespace {

// The box is 32 units square and 72 tall, with its origin 24 units above the bottom face.
constexpr Vector3 MARKER_MINS = {-16, -16, -24};
constexpr Vector3 MARKER_MAXS = {16, 16, 48};
constexpr float RADIO_BEAT = 3.0f;
// Measured between origins in any direction, and exclusive: a character exactly 1024 units away is
// not drawn.
constexpr float RADIO_REACH = 1024.0f;
// No step of the radio's cycle is shorter than a frame: a radio whose
// delay, wait and speed are all 0 would otherwise restart every frame.
constexpr float RADIO_LEAST_STEP = 0.1f;
// These flags are set on the radio entity itself, not on the characters that take it as their
// goal.
constexpr int32_t AI_RADIO = AIFLAG_KEEP_GOAL | AIFLAG_GOAL_MARKER;
// What a character's box may not overlap where it is put back.
constexpr int CHARACTER_CLIP = 0x2020003;

// The phase is kept in the radio's count field and names the stretch now running, so a think in
// RADIO_WAITING means the delay is over and the radio starts.
enum RADIO_PHASE : int32_t { RADIO_WAITING, RADIO_ACTIVE, RADIO_RESTING };

// Steps of 0.1 s or less come out as 0.1, so a think time built with this lies ahead of the
// current time.
float Step(float seconds) {
    return seconds > RADIO_LEAST_STEP ? seconds : RADIO_LEAST_STEP;
}

// On true the entity is already freed, so the caller must return at once without touching it.
bool RemovedInDeathmatch(Edict* ent) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return true;
    }
    return false;
}

// Sets the fields only; linking is left to the caller, which may still move the entity or change
// its flags first.
void Marker(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->mins = MARKER_MINS;
    ent->maxs = MARKER_MAXS;
}

// A kept pointer can outlast its entity, and the slot may then hold something else, so both the
// in_use mark and the class name are checked.
bool IsRadio(const Edict* ent) {
    return ent && ent->in_use && ent->classname && std::strcmp(ent->classname, "misc_skidrow_radio") == 0;
}

// A sound entity belongs to a radio that is still there and still keeps it.
bool OwnedByRadio(const Edict* sound) {
    const Edict* radio = sound->owner;
    return IsRadio(radio) && (radio->handle == sound || radio->handle2 == sound);
}

void PlaySound(Edict* ent, const char* name) {
    g_engine.entity_sound(ent, CHAN_VOICE, g_engine.register_sound(name), 1, 1, 0);
}

// The caller must store the result in the radio's handle or handle2 before the entity's think
// runs; otherwise OwnedByRadio fails and the sound entity frees itself.
Edict* SoundEntity(Edict* radio) {
    Edict* e = ED_Alloc();
    e->classname = "radio_sound";
    e->solid = SOLID_NOT;
    e->movetype = MOVETYPE_NONE;
    e->owner = radio;
    e->s.origin = radio->s.origin;
    g_engine.link_entity(e);
    return e;
}

// The slot is passed by reference and ends up null in every case. The owner test keeps a stale
// pointer from freeing an entity that has since taken over the same slot.
void FreeSound(Edict* radio, Edict*& slot) {
    if (slot && slot->in_use && slot->owner == radio) {
        ED_Free(slot);
    }
    slot = nullptr;
}

bool MayTakeRadio(const Edict* c, const Edict* radio) {
    if (!c || c->enemy) {
        return false;
    }
    // No goal, this radio or a live path corner may be replaced. Any other goal stands, such as
    // the ambush marker given by the alarm, and so does a goal entity that is no longer in use.
    const Edict* goal = c->goal_ent;
    const bool free_goal = !goal || goal == radio ||
                           (goal->in_use && goal->classname && std::strcmp(goal->classname, "path_corner") == 0);
    return free_goal && Vec_Distance(c->s.origin, radio->s.origin) < RADIO_REACH;
}

void StartCheer(Edict* radio) {
    // One cheer at a time: a start frees the one still running.
    FreeSound(radio, radio->handle);
    Edict* cheer = SoundEntity(radio);
    cheer->think = EP_Skidrow_CheerThink;
    cheer->count = 0;
    radio->handle = cheer;
    // Called directly so that the first sound plays in this frame and the think time gets set. The
    // handle must already be stored, because the think checks it.
    EP_Skidrow_CheerThink(cheer);
}

// Runs at the start and again on each active beat, so a character who comes into reach or loses
// his enemy later still joins. Repeating it for one who already has the radio as goal changes
// nothing.
void DrawListeners(Edict* radio) {
    for (int who : {SR_BERNIE, SR_ARNOLD}) {
        Edict* c = EP_Living(who);
        if (MayTakeRadio(c, radio)) {
            c->goal_ent = radio;
            c->aiflags &= ~AIFLAG_MAY_TALK;
        }
    }
}

void ReleaseListeners(Edict* radio) {
    for (int who : {SR_BERNIE, SR_ARNOLD}) {
        Edict* c = EP_Living(who);
        if (!c) {
            continue;
        }
        // Only a character still heading for the radio loses his goal and is held, for the radio's
        // rest time of speed seconds. One with an enemy is not held.
        if (c->goal_ent == radio) {
            c->goal_ent = nullptr;
            if (!c->enemy) {
                c->hold_until = level.time + radio->speed;
            }
        }
        // Given back whatever the goal is now, since DrawListeners may have cleared the flag
        // before something else replaced the goal.
        c->aiflags |= AIFLAG_MAY_TALK;
    }
}

void FreeRadio(Edict* radio) {
    // Must come before the radio is freed: it compares goals with the radio and reads its speed,
    // and a goal left behind would point to a freed entity.
    ReleaseListeners(radio);
    FreeSound(radio, radio->handle);
    FreeSound(radio, radio->handle2);
    ED_Free(radio);
}

}  // namespace

// --- the radio ------------------------------------------------------------------------

void SP_misc_skidrow_radio(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    Marker(ent);
    // Marker hides the entity from clients; the radio takes that back.
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->aiflags |= AI_RADIO;
    // Negative map values count as 0. delay is the time before a start, wait the active time and
    // speed the rest after it.
    ent->delay = ent->delay < 0 ? 0 : ent->delay;
    ent->wait = ent->wait < 0 ? 0 : ent->wait;
    ent->speed = ent->speed < 0 ? 0 : ent->speed;
    ent->count = RADIO_WAITING;
    ent->think = EP_Skidrow_RadioThink;
    ent->next_think = level.time + Step(ent->delay);
    AI_DropSpotToFloor(ent);
    g_engine.link_entity(ent);
    Edict* crowd = SoundEntity(ent);
    crowd->think = EP_Skidrow_CrowdThink;
    crowd->next_think = level.time + 1.0f;
    ent->handle2 = crowd;
}

// Each think handles the end of one step and schedules the next. With delay 5, wait 10 and speed
// 4, the radio starts at 5 s, beats at 8, 11 and 14, releases its listeners at 15, ends its rest
// at 19 and starts again at 24.
void EP_Skidrow_RadioThink(Edict* radio) {
    switch (radio->count) {
    case RADIO_WAITING:
        StartCheer(radio);
        radio->count = RADIO_ACTIVE;
        // Despite its name, duration holds the level time at which the active phase ends, not a
        // length.
        radio->duration = level.time + radio->wait;
        DrawListeners(radio);
        radio->next_think = level.time + Step(radio->wait < RADIO_BEAT ? radio->wait : RADIO_BEAT);
        break;
    case RADIO_ACTIVE:
        if (level.time < radio->duration) {
            DrawListeners(radio);
            const float left = radio->duration - level.time;
            // The last beat is cut to the time left, so the release is not put off to the next
            // full 3 s.
            radio->next_think = level.time + Step(left < RADIO_BEAT ? left : RADIO_BEAT);
            break;
        }
        ReleaseListeners(radio);
        radio->count = RADIO_RESTING;
        radio->next_think = level.time + Step(radio->speed);
        break;
    default:
        radio->count = RADIO_WAITING;
        radio->next_think = level.time + Step(radio->delay);
        break;
    }
}

// count is the index of the next beat. The sounds come 0, 1, 7 and 13 s after the start, and at 15
// s count is 4, past the table, so the entity frees itself. This timing does not depend on the
// radio's wait; a new start can cut it short.
void EP_Skidrow_CheerThink(Edict* cheer) {
    struct Beat {
        const char* sound;
        float next;   // seconds to the next beat; 0: the cheer ends
    };
    static constexpr Beat BEATS[] = {
        {"world/cheerup.wav", 1},
        {"world/cheerhigh.wav", 6},
        {"world/cheerhigh.wav", 6},
        {"world/cheerdown.wav", 2},
    };
    constexpr int beat_count = static_cast<int>(sizeof(BEATS) / sizeof(BEATS[0]));
    if (!OwnedByRadio(cheer) || cheer->count < 0 || cheer->count >= beat_count) {
        // Clears the radio's pointer before the entity goes, so that the radio is not left with a
        // freed one.
        if (IsRadio(cheer->owner) && cheer->owner->handle == cheer) {
            cheer->owner->handle = nullptr;
        }
        ED_Free(cheer);
        return;
    }
    PlaySound(cheer, BEATS[cheer->count].sound);
    cheer->next_think = level.time + BEATS[cheer->count].next;
    ++cheer->count;
}

// Repeats each second through all phases of the radio, not just the active one, and stops once the
// radio no longer keeps this entity.
void EP_Skidrow_CrowdThink(Edict* crowd) {
    if (!OwnedByRadio(crowd)) {
        ED_Free(crowd);
        return;
    }
    PlaySound(crowd, "world/cheerlow.wav");
    crowd->next_think = level.time + 1.0f;
}

// --- markers and triggers -------------------------------------------------------------

void SP_misc_skidrow_afraid(Edict* ent) {
    EP_SpawnAfraidMarker(ent);
}

// Has no think or touch of its own; the alarm script finds it by class name and sends the two gang
// members to it.
void SP_misc_skidrow_ambush(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    Marker(ent);
    AI_DropSpotToFloor(ent);
    g_engine.link_entity(ent);
}

void SP_misc_skidrow_radio_repeater(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}

void SP_ep_skidrow_flag(Edict* ent) {
    if (RemovedInDeathmatch(ent)) {
        return;
    }
    G_SetUpTriggerBrush(ent, EP_Skidrow_FlagTouch);
}

// The trigger stays in place after a touch; a further touch by the same player sets the same bit
// again.
void EP_Skidrow_FlagTouch(Edict* /*self*/, Edict* other, MapPlane*, SurfaceInfo*) {
    if (EP_IsPlayer(other)) {
        EP_SetEpisodeFlag(other, SR_FLAG_TRIGGER);
    }
}

void EP_Skidrow_ItemPickup(Edict* item, Edict* player) {
    if (item && item->classname && std::strcmp(item->classname, "item_coil") == 0 && EP_IsPlayer(player)) {
        EP_SetEpisodeFlag(player, SR_COIL_TAKEN);
    }
}

// --- the AI reset ------------------------------------------------------------------------

void EP_Skidrow_AIReset(Edict* /*trigger*/, Edict* other) {
    // The player test must come first, because the second half reads other->client. Once the
    // player has the coil, the reset no longer does anything.
    if (!EP_IsPlayer(other) || (other->client->pers.episode_flags & SR_COIL_TAKEN)) {
        return;
    }
    Edict* arnold = EP_Living(SR_ARNOLD);
    Edict* bernie = EP_Living(SR_BERNIE);
    // Both must be alive; if either is missing, the other is not reset either.
    if (!arnold || !bernie) {
        return;
    }
    for (Edict* c : {arnold, bernie}) {
        SightingRecord* record = AI_GetSighting(c, other);
        // A character with no sighting record of this player is skipped whole: he keeps his place,
        // enemy and move.
        if (!record) {
            continue;
        }
        if (record->relation == SIGHT_ENEMY) {
            EP_CalmDown(c, record);
        }
        if (Edict* start = c->start_ent; start && start->in_use) {
            // He is put back at once only if his box fits at the start spot. If something blocks
            // it, he gets the spot as his goal instead and walks there.
            if (AI_TraceClear(start->s.origin, c->mins, c->maxs, c, CHARACTER_CLIP)) {
                c->s.origin = start->s.origin;
                g_engine.link_entity(c);
            } else {
                c->goal_ent = start;
                start->aiflags |= AIFLAG_GOAL_MARKER;
            }
        }
        c->enemy = nullptr;
        if (c->move_stand) {
            c->currentmove = c->move_stand;
        }
    }
}

// --- scripts -------------------------------------------------------------------------

namespace {

bool Runs(const Edict* ent, int name_index) {
    return EP_IsNamed(ent, name_index);
}

// IntroGuy on the ground: his box as low as a crouch, and his crouched
// stand from its first frame (the stand routine keeps a low character on it).
constexpr float INTRO_LYING_TOP = 24.0f;

// Sets the frame along with the move, so it plays from its beginning. A null move leaves the
// current one running.
void StartMove(Edict* ent, const CastMove* move) {
    if (move) {
        ent->currentmove = move;
        ent->s.frame = move->first_frame;
    }
}

// Seconds a move takes to play once (one frame each 0.1 s).
float MoveSeconds(const CastMove* move) {
    if (!move) {
        return 0.0f;
    }
    // Both end frames count, and a move may run backwards: 10 to 14 and 14 to 10 are each 5
    // frames, or 0.5 s.
    const int frames = move->last_frame >= move->first_frame ? move->last_frame - move->first_frame + 1
                                                               : move->first_frame - move->last_frame + 1;
    return 0.1f * static_cast<float>(frames);
}

void IntroLies(Edict* introguy) {
    introguy->turn_speed = 5;
    introguy->maxs[2] = INTRO_LYING_TOP;
    g_engine.link_entity(introguy);
    StartMove(introguy, introguy->move_crstand ? introguy->move_crstand : introguy->move_stand);
    // Stays set until EP_Skidrow_IntroGuyMoveEnd writes 0.
    introguy->s.parts[3].flags = 255;
    // The lock counts only when it is on and the override is off; a cvar that does not exist
    // counts as off. Without it, parts 0 and 2 get the skin after their base skin.
    const bool censored = gv.cl_parental_lock && gv.cl_parental_lock->value != 0.0f &&
                          !(gv.cl_parental_override && gv.cl_parental_override->value != 0.0f);
    if (!censored) {
        for (int part : {0, 2}) {
            introguy->s.parts[part].skins[0] = static_cast<uint8_t>(introguy->s.parts[part].base_skin + 1);
        }
    }
}

void Alarm() {
    Edict* ambush = EP_FindClassname(nullptr, "misc_skidrow_ambush");
    if (!ambush) {
        // A map without the marker is told whatever "developer" says.
        g_engine.debug_print("EP_Skidrow_Script: Can't find ambush marker!!\n");
    } else {
        for (int who : {SR_BERNIE, SR_ARNOLD}) {
            Edict* c = EP_Living(who);
            if (!c) {
                continue;
            }
            c->goal_ent = ambush;
            if (who == SR_BERNIE) {
                // EP_Skidrow_AIReset uses start_ent, so after the alarm a reset returns Bernie to
                // the ambush marker rather than to his first spot.
                c->start_ent = ambush;
            }
            c->guard_ent = nullptr;
            c->target = nullptr;
        }
    }
    // Done after the goals are changed: the release then finds neither man heading for the radio,
    // so it gives back their talk flag without clearing the new goal or holding them. The radio
    // goes even when the marker was not found.
    if (Edict* radio = EP_FindClassname(nullptr, "misc_skidrow_radio")) {
        FreeRadio(radio);
    }
}

}  // namespace

void EP_Skidrow_RunScript(Edict* ent, const char* script) {
    if (!script) {
        return;
    }
    // The view makes the comparisons below go by text instead of by pointer. It must not be built
    // from null, hence the test above.
    const std::string_view name = script;
    if (name == "alarm") {
        Alarm();
        return;
    }
    if (name == "jed_script" && Runs(ent, SR_JED)) {
        Edict* buster = EP_Living(SR_BUSTER);
        if (!buster) {
            return;
        }
        AI_MakeEnemy(ent, buster, 0);
        AI_RecordSighting(ent, buster, Vec_Distance(ent->s.origin, buster->s.origin));
        if (ent->move_evade) {
            ent->currentmove = ent->move_evade;
        }
        return;
    }
    if (name == "buster_script" && Runs(ent, SR_BUSTER)) {
        Edict* jed = EP_Living(SR_JED);
        if (!jed) {
            return;
        }
        for (int i = 0; i < level.num_characters && i < MAX_CHARACTERS; ++i) {
            Edict* c = level.characters[i];
            if (!c || !c->in_use || c->client || c->health <= 0 || c == jed) {
                continue;
            }
            // Buster himself always passes; others need his cast group and a distance of at most
            // 256 units.
            if (c != ent && (c->cast_group != ent->cast_group || Vec_Distance(c->s.origin, ent->s.origin) > 256)) {
                continue;
            }
            AI_RecordSighting(c, jed, Vec_Distance(c->s.origin, jed->s.origin));
            if (c->avoid) {
                c->avoid(c, jed, 0);
            }
            c->talk_ent = jed;
        }
        return;
    }
    if (name == "intro_script1" && Runs(ent, SR_TOUGHGUY1)) {
        ent->last_talk_time = level.time + 2.0f;
        if (ent->talk) {
            ent->talk(ent);
        }
        ent->hold_until = level.time + 7.0f;
        return;
    }
    if (name == "intro_script2" && Runs(ent, SR_TOUGHGUY1)) {
        ent->turn_speed = 40;
        if (Edict* second = EP_Living(SR_TOUGHGUY2)) {
            second->last_talk_time = level.time + 2.0f;
            if (second->talk) {
                second->talk(second);
            }
            second->leader = ent;
            second->turn_speed = 40;
            second->hold_until = level.time + 2.0f;
        }
        return;
    }
    if (name == "intro_player_script1") {
        if (Edict* introguy = EP_Living(SR_INTROGUY)) {
            IntroLies(introguy);
        }
    } else if (name == "intro_camera3") {
        EP_Later(SR_INTROGUY, 0.5f, EP_Skidrow_IntroGuyStandUp);
    } else if (name == "intro_player_script1a") {
        for (int who : {SR_TOUGHGUY1, SR_TOUGHGUY2}) {
            if (Edict* c = EP_AnyNamed(who)) {
                ED_Free(c);
            }
        }
    } else if (name == "intro_player_script2") {
        if (ent && ent->in_use) {
            ent->turn_speed = 40;
            ent->maxs[2] = 24;
        }
        for (Edict* t = EP_FindClassname(nullptr, "misc_cutscene_trigger"); t;
             t = EP_FindClassname(t, "misc_cutscene_trigger")) {
            // Only triggers with a think still pending are changed; idle ones keep their wait.
            if (t->think && t->next_think > level.time) {
                t->wait = 20;
            }
        }
    } else if (name == "intro_end") {
        if (Edict* introguy = EP_AnyNamed(SR_INTROGUY)) {
            ED_Free(introguy);
        }
    }
}

// Raises the box from its lying height of 24 and relinks him so the world uses the new size. From
// here the steps chain through EP_Later: with a stand-up move of 20 frames, the move ends 2 s
// later and he heads for his corner 0.7 s after that.
void EP_Skidrow_IntroGuyStandUp(Edict* introguy) {
    introguy->maxs[2] = introguy->stand_height;
    g_engine.link_entity(introguy);
    introguy->last_talk_time = level.time;
    if (Edict* corner = EP_FindTargetname("intro_player_corner1a")) {
        introguy->goal_ent = corner;
        introguy->goal_wait_time = level.time + 2.5f;
    }
    // He gets up with his stand-up move; its end is kept by a helper that
    // finds him again by name, so a death or removal meanwhile ends it.
    if (!introguy->move_stand_up) {
        // With no move to wait for, the end step runs directly in this frame.
        EP_Skidrow_IntroGuyMoveEnd(introguy);
        return;
    }
    StartMove(introguy, introguy->move_stand_up);
    EP_Later(SR_INTROGUY, MoveSeconds(introguy->move_stand_up), EP_Skidrow_IntroGuyMoveEnd);
}

void EP_Skidrow_IntroGuyMoveEnd(Edict* introguy) {
    introguy->maxs[2] = introguy->stand_height;
    g_engine.link_entity(introguy);
    introguy->s.parts[3].flags = 0;
    StartMove(introguy, introguy->move_stand);
    EP_Later(SR_INTROGUY, 0.7f, EP_Skidrow_IntroGuyToCorner);
}

// Replaces the goal set when he stood up. If the corner is missing, that earlier goal remains.
void EP_Skidrow_IntroGuyToCorner(Edict* introguy) {
    if (Edict* corner = EP_FindTargetname("intro_corner1")) {
        introguy->goal_ent = corner;
        corner->aiflags |= AIFLAG_KEEP_GOAL;
    }
}
