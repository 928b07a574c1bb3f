// Skidrow, the first episode: the story characters' talk and sighting
// rules, its map entities (the scared characters' markers, the talking
// radio, the ambush marker, the flag trigger), the item pickup and AI reset
// rules and the named scripts run by path corners, the alarm and the intro.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/records.h"
#include "game/base/sighting_record.h"
#include "game/base/spawn_table.h"

// Progress bits of the episode (the player's episode flags).
enum SKIDROW_FLAG : uint32_t {
    SR_CROWBAR_OFFERED = 0x1,
    SR_PAWN_TRADE = 0x8,
    SR_COIL_TAKEN = 0x10,
    SR_DOLLAR_PAID = 0x20,
    SR_DOOR_WARNED = 0x40,
    SR_DOOR_PAID = 0x80,
    SR_DOOR_GREETED = 0x100,
    SR_LENNY_WATCH = 0x200,
    SR_BAR_TALK = 0x1000,
    SR_LENNY_KEY = 0x2000,
    SR_NICK_STEP2 = 0x4000,
    SR_NICK_STEP3 = 0x80000,
    SR_NICK_STEP4 = 0x100000,
    SR_RUMMY_COMBO = 0x200000,
    SR_RUMMY_ASKED_AGAIN = 0x400000,
    SR_GANG_SEEN = 0x800000,
    SR_FLAG_TRIGGER = 0x10000000,
    SR_MONA_WARNED = 0x2000000,
    SR_NICK_BIKE = 0x4000000,
    SR_BIKE_NO_BATTERY = 0x8000000,
    SR_RUMMY_BOOZE = 0x20000000,
};

// Name indexes of the episode's story characters.
enum SKIDROW_NAME : int {
    SR_BETH = 2,
    SR_MAGICJ = 3,
    SR_LISA = 4,
    SR_LOUIE = 5,
    SR_ARNOLD = 8,
    SR_IGMO = 11,
    SR_BETTY = 13,
    SR_LEROY = 14,
    SR_JED = 15,
    SR_BUSTER = 16,
    SR_MOMO = 18,
    SR_TOUGHGUY1 = 21,
    SR_TOUGHGUY2 = 22,
    SR_INTROGUY = 23,
    SR_BERNIE = 24,
    SR_LAMONT = 25,
    SR_MONA = 26,
    SR_LENNY = 27,
    SR_RUMMY = 33,
    SR_NICK = 34,
    SR_JESUS = 35,
    SR_ED = 56,
};

// --- hook bodies ----------------------------------------------------------------
int EP_Skidrow_Sighting(Edict* observer, Edict* seen, SightingRecord* record);
int EP_Skidrow_CharacterUse(Edict* character, Edict* other, Edict* activator);
int EP_Skidrow_Speech(Edict* speaker, Edict* listener, int mode);
void EP_Skidrow_ItemPickup(Edict* item, Edict* player);
void EP_Skidrow_RunScript(Edict* ent, const char* script);
void EP_Skidrow_AIReset(Edict* trigger, Edict* other);
void EP_Skidrow_CharacterSpawn(Edict* character);
void EP_Skidrow_PlayerTalk(Edict* player, SightingRecord* record);
// The motorcycle trigger's touch: 1 when the player rode away.
int EP_Skidrow_MotorcycleTouch(Edict* player, Edict* trigger);

// --- answers (sighting-record responses; player and character in either order)
void EP_Skidrow_DollarAnswer(Edict* a, Edict* b, int answer);
void EP_Skidrow_WhiskeyAnswer(Edict* a, Edict* b, int answer);
void EP_Skidrow_LennyAnswer(Edict* a, Edict* b, int answer);

// --- map entities -------------------------------------------------------------------
void SP_misc_skidrow_radio(Edict* ent);
void SP_misc_skidrow_ambush(Edict* ent);
void SP_misc_skidrow_radio_repeater(Edict* ent);
void SP_ep_skidrow_flag(Edict* ent);
void SP_misc_skidrow_afraid(Edict* ent);
// The radio's thinks: a start, the active beat every 3 s, the release.
void EP_Skidrow_RadioThink(Edict* radio);
// The cheer sequence entity of one radio start, and the crowd noise.
void EP_Skidrow_CheerThink(Edict* cheer);
void EP_Skidrow_CrowdThink(Edict* crowd);
void EP_Skidrow_FlagTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
// The intro's delayed steps and the end of IntroGuy's stand-up move.
void EP_Skidrow_IntroGuyStandUp(Edict* introguy);
void EP_Skidrow_IntroGuyMoveEnd(Edict* introguy);
void EP_Skidrow_IntroGuyToCorner(Edict* introguy);

inline constexpr std::array<CallbackEntry, 10> SKIDROW_CALLBACKS = {{
    {"EP_Skidrow_DollarAnswer", EP_Skidrow_DollarAnswer},
    {"EP_Skidrow_WhiskeyAnswer", EP_Skidrow_WhiskeyAnswer},
    {"EP_Skidrow_LennyAnswer", EP_Skidrow_LennyAnswer},
    {"EP_Skidrow_RadioThink", EP_Skidrow_RadioThink},
    {"EP_Skidrow_CheerThink", EP_Skidrow_CheerThink},
    {"EP_Skidrow_CrowdThink", EP_Skidrow_CrowdThink},
    {"EP_Skidrow_FlagTouch", EP_Skidrow_FlagTouch},
    {"EP_Skidrow_IntroGuyStandUp", EP_Skidrow_IntroGuyStandUp},
    {"EP_Skidrow_IntroGuyMoveEnd", EP_Skidrow_IntroGuyMoveEnd},
    {"EP_Skidrow_IntroGuyToCorner", EP_Skidrow_IntroGuyToCorner},
}};
