// Trainyard's story: the drifters Luke and Hann, and the triggers that tell
// of the blown fuse and the missing valve handle.
#include "game/base/utils.h"
#include "game/episodes/episode_trainyard.h"

#include "game/base/game.h"
#include "game/episodes/episode_scripting.h"
#include "game/episodes/episode_voices.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/services/character_services.h"
#include "game/services/player_services.h"

using namespace trainyard;

namespace {

// A drifter's lines: two clues, four small-talk lines, three curses.
enum DRIFTER_LINE : int { CLUE1 = 0, CLUE2 = 1, SMALL_TALK = 2, HOSTILE = 6 };
// The blocks must add up: 2 clues + 4 small-talk lines + 3 curses = 9, so small talk fills 2 to 5
// and curses 6 to 8. DrifterTalk passes the 4 and the 3 as literals; resizing a block means
// changing those calls and HOSTILE too.
constexpr int DRIFTER_LINES = 9;

// Lines are picked by position, so their order must follow DRIFTER_LINE. Swapping a clue with a
// small-talk line would set a clue flag while the wrong line plays.
VoiceLine LUKE[DRIFTER_LINES] = {
    EP_StoryLine("No train's leaving. The sewers are the only way out.", "actors/male/luke/clue1.wav", 4),
    EP_StoryLine("There's a ladder down past the yard office.", "actors/male/luke/clue2.wav", 4),
    EP_StoryLine("Cold tonight.", "actors/male/luke/rand1.wav"),
    EP_StoryLine("Trains don't stop here no more.", "actors/male/luke/rand2.wav"),
    EP_StoryLine("Got a smoke?", "actors/male/luke/rand3.wav"),
    EP_StoryLine("Watch the rails.", "actors/male/luke/rand4.wav"),
    EP_StoryLine("Keep walking.", "actors/male/luke/hostile1.wav", 3),
    EP_StoryLine("I said beat it.", "actors/male/luke/hostile2.wav", 3),
    EP_StoryLine("You don't want this.", "actors/male/luke/hostile3.wav", 3),
};

VoiceLine HANN[DRIFTER_LINES] = {
    EP_StoryLine("Want out of town? Go under it, through the sewers.", "actors/male/hann/clue1.wav", 4),
    EP_StoryLine("The access panel needs a valve handle.", "actors/male/hann/clue2.wav", 4),
    EP_StoryLine("Mind the dogs.", "actors/male/hann/rand1.wav"),
    EP_StoryLine("Seen better days.", "actors/male/hann/rand2.wav"),
    EP_StoryLine("Nobody comes down here.", "actors/male/hann/rand3.wav"),
    EP_StoryLine("Rain's coming.", "actors/male/hann/rand4.wav"),
    EP_StoryLine("Back off.", "actors/male/hann/hostile1.wav", 3),
    EP_StoryLine("Get away from me.", "actors/male/hann/hostile2.wav", 3),
    EP_StoryLine("Last time I ask nice.", "actors/male/hann/hostile3.wav", 3),
};

// Ties a character's name index to his lines and his two clue bits, so that both drifters share
// DrifterTalk. lines must point to an array laid out by DRIFTER_LINE.
struct Drifter {
    int name_index;
    VoiceLine* lines;
    uint32_t first_clue;
    uint32_t second_clue;
};
constexpr Drifter DRIFTERS[] = {
    {TY_LUKE, LUKE, LUKE_CLUE1, LUKE_CLUE2},
    {TY_HANN, HANN, HANN_CLUE1, HANN_CLUE2},
};

int DrifterTalk(const Drifter& d, Edict* self, Edict* p, int mode) {
    if (mode == 2) {
        if (Player_LastTalkKey(p) == TALK_FRIENDLY) {
            // There may be no sighting record of this player. The talked mark is cleared only
            // after a friendly key; another key leaves it as it was and draws a curse.
            if (SightingRecord* record = AI_GetSighting(self, p)) {
                record->flags &= ~SIGHT_FLAG_TALKED;
            }
            Voice_Random(self, p, d.lines + SMALL_TALK, 4);
        } else {
            Voice_Random(self, p, d.lines + HOSTILE, 3);
        }
        return 1;
    }
    if (mode != 0) {
        return 0;
    }
    if (!EP_HasEpisodeFlag(p, d.first_clue)) {
        EP_SetEpisodeFlag(p, d.first_clue);
        EP_SetEpisodeFlag(p, SEWER_WAY);
        Voice_Specific(self, p, d.lines, CLUE1);
    } else if (!EP_HasEpisodeFlag(p, d.second_clue)) {
        EP_SetEpisodeFlag(p, d.second_clue);
        Voice_Specific(self, p, d.lines, CLUE2);
    } else {
        Voice_Random(self, p, d.lines + SMALL_TALK, 4);
    }
    return 1;
}

}  // namespace

std::span<const VoiceTable> EP_TrainyardVoiceTables() {
    // Static storage keeps the array alive after the return, since the span only points to it.
    static constexpr VoiceTable TABLES[] = {
        EP_VoiceTable("TY_LUKE", LUKE),
        EP_VoiceTable("TY_HANN", HANN),
    };
    return TABLES;
}

int EP_Trainyard_Speech(Edict* speaker, Edict* listener, int mode) {
    if (!speaker || !EP_IsPlayer(listener)) {
        return 0;
    }
    // A speaker who is not in DRIFTERS falls through to the 0 below, as does a listener who is not
    // a player above.
    for (const Drifter& d : DRIFTERS) {
        if (speaker->name_index == d.name_index) {
            return DrifterTalk(d, speaker, listener, mode);
        }
    }
    return 0;
}

int EP_Trainyard_HireRequest(Edict* /*player*/, Edict* /*character*/) {
    return 1;
}

void Spawn_misc_ty_afraid(Edict* ent) {
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
}

void Spawn_ai_ty_mo_boundry(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Trainyard_BoundaryTouch);
}

void Spawn_ai_ty_fuseblown(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Trainyard_FuseTouch);
}

void Spawn_ai_ty_valvehandle(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Trainyard_ValveTouch);
}

void EP_Trainyard_BoundaryTouch(Edict*, Edict*, MapPlane*, SurfaceInfo*) {}

// Anything but a player leaves the trigger armed.
void EP_Trainyard_FuseTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!EP_IsPlayer(other)) {
        return;
    }
    self->touch = nullptr;   // the first player's touch only
    EP_SetEpisodeFlag(other, FUSE_BLOWN);
    EP_PlayOnPlayer(other, "scenaric/need_fuse.wav");
}

// A player who already has the valve hears nothing and does not use up the trigger, so it can
// still speak on a later touch without one. Unlike the fuse trigger, this one sets no episode
// flag.
void EP_Trainyard_ValveTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!EP_IsPlayer(other) || EP_ItemCount(other, "Valve") > 0) {
        return;
    }
    EP_PlayOnPlayer(other, "scenaric/need_valvehandle.wav");
    self->touch = nullptr;
}
