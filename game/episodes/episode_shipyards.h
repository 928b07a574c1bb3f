// The shipyards story (episode 3): the old sailor, the frightened dock hand
// and his companions, Sal and Big Willie with their keys, Lizzy's head as
// proof, Lefty who joins later and Blefty who leaves.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/callback_table.h"
#include "game/base/voice_line.h"
#include "game/base/sighting_record.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_journal.h"

// Gives the shipyards story its shared vocabulary: progress bits, character numbers, and the
// indices and tables of spoken lines. The hook bodies read a character's name_index, test and set
// the bits in the player's episode flags, and use the line indices as offsets into the voice
// tables. SHIPYARDS_BODIES gathers the hooks into one constant and SHIPYARDS_CALLBACKS pairs the
// think and touch functions with their names.
enum SY_BIT : uint32_t {
    SY_BAR_HINT = 0x1,
    SY_SAILOR_FIRST = 0x2,
    SY_PROOF = 0x4,
    SY_LEFTY_REFUSED = 0x80,
    SY_DOOR_WARNED = 0x100,
    SY_SAL_KIDNAPPED = 0x800,
    SY_SAILOR_SECOND = 0x1000,
    SY_SAL_JOINED = 0x2000,
    SY_SAL_GETHERBACK = 0x4000,
    SY_DOCK_GREETED = 0x8000,
    // The three defiant and the three cowering bits form two ladders. Starting one clears the
    // other, so bits of both are not left set together by the dock hand's routine.
    SY_DEFY_1 = 0x10000,
    SY_DEFY_2 = 0x20000,
    SY_DEFY_3 = 0x40000,
    SY_COWER_1 = 0x80000,
    SY_COWER_2 = 0x100000,
    SY_COWER_3 = 0x200000,
    SY_WILLY_KEY = 0x400000,
    SY_WILLY_DEAD = 0x800000,
    SY_SAL_DEAD = 0x1000000,
    SY_WILLY_TOLD = 0x2000000,
    SY_LEFTY_JOINED = 0x4000000,
    SY_DOCK_RAN = 0x8000000,
    SY_SAILOR_FOUND = 0x20000000,
    SY_DOCK_COWERED = 0x40000000,
    // This is the top bit of 32, so the enum needs its unsigned base, and flag words stored as
    // signed are cast to uint32_t before testing.
    SY_OILCAN = 0x80000000,
};

// Matched against name_index. 62 is the Willie who can be hired, 65 the one who speaks the floor
// lines; both use SY_VOICE_WILLY.
enum SY_NAME : int {
    SY_DOOR_MAN = 18,
    SY_DOCKHAND = 53,
    SY_DOCKMATE_1 = 54,
    SY_DOCKMATE_2 = 55,
    SY_SAILOR = 57,
    SY_DOGG = 58,
    SY_BIGWILLIE = 62,
    SY_SAL = 63,
    SY_LEFTY = 64,
    SY_BWILLIE = 65,
    SY_BLEFTY = 92,
};

// Names the first index of a run, the rest being reached by an offset: cowering starts at 1 and
// has 3 lines, so defiance starts at 4.
enum SY_DOCKHAND_LINE : int {
    SY_DOCK_GREET,
    SY_DOCK_COWER,          // 3 lines
    SY_DOCK_DEFY = 4,       // 4 lines
    SY_DOCK_KILLHIM = 8,
    SY_DOCKMATE_REACT = 9,
    SY_DOCKHAND_LINE_COUNT
};
// The runs must stay back to back: 4 + 6 = 10, 11 + 7 = 18, 18 + 3 = 21. A longer run shifts the
// fixed numbers after it.
enum SY_SAILOR_LINE : int {
    SY_SAILOR_WHISTLE,
    SY_SAILOR_LINE_FIRST,
    SY_SAILOR_LINE_SECOND,
    SY_SAILOR_BARHINT,
    SY_SAILOR_BEFORE,       // 6 lines
    SY_SAILOR_LINE_FOUND = 10,
    SY_SAILOR_AFTER = 11,   // 7 lines
    SY_SAILOR_HOSTILE = 18, // 3 lines
    SY_SAILOR_LINE_COUNT = 21
};
enum SY_WILLY_LINE : int { SY_WILLY_LIZZY, SY_WILLY_ONFLOOR, SY_WILLY_LINE_COUNT = 6 };
enum SY_SAL_LINE : int { SY_SAL_LINE_KIDNAPPED, SY_SAL_LINE_GETHERBACK, SY_SAL_TOOMANY, SY_SAL_LINE_COUNT = 4 };
// Runs are 0, 1 to 2, 3 to 5 and 6 to 7; LeftyHire passes the lengths as literals.
enum SY_LEFTY_LINE : int { SY_LEFTY_NOHIRE, SY_LEFTY_REFUSE = 1, SY_LEFTY_LINES = 3, SY_LEFTY_FULL = 6,
                           SY_LEFTY_LINE_COUNT = 8 };

extern VoiceLine SY_VOICE_DOCKHAND[SY_DOCKHAND_LINE_COUNT];
extern VoiceLine SY_VOICE_SAILOR[SY_SAILOR_LINE_COUNT];
extern VoiceLine SY_VOICE_WILLY[SY_WILLY_LINE_COUNT];
extern VoiceLine SY_VOICE_DOGG[5];
extern VoiceLine SY_VOICE_SAL[SY_SAL_LINE_COUNT];
extern VoiceLine SY_VOICE_LEFTY[SY_LEFTY_LINE_COUNT];

// The hook bodies of the episode.
int EP_Shipyards_OnSighting(Edict* observer, Edict* seen, SightingRecord* record);
int EP_Shipyards_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
void EP_Shipyards_OnItemPickup(Edict* item, Edict* player);
void EP_Shipyards_OnCharacterSpawn(Edict* character);
int EP_Shipyards_OnHireRequest(Edict* player, Edict* character);
void EP_Shipyards_OnCharacterKilled(Edict* character);
// Designated initialisers must follow the order in which EpisodeBodies declares its members.
inline constexpr EpisodeBodies SHIPYARDS_BODIES = {
    .build_journal_page = EP_Shipyards_JournalPage,
    .on_sighting = EP_Shipyards_OnSighting,
    .on_character_speech = EP_Shipyards_OnCharacterSpeech,
    .on_item_pickup = EP_Shipyards_OnItemPickup,
    .on_character_spawn = EP_Shipyards_OnCharacterSpawn,
    .on_hire_request = EP_Shipyards_OnHireRequest,
    .on_player_talk = EP_CountDoorTalk,
    .on_character_killed = EP_Shipyards_OnCharacterKilled,
};

// Think of the dock hand's hiding place: waits for him, then he hides.
void EP_Shipyards_HideThink(Edict* marker);
// Think of the helper that lets a companion react to the dock hand's death.
void EP_Shipyards_ReactThink(Edict* helper);
void EP_Shipyards_BoundaryTouch(Edict* trigger, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Shipyards_OilcanTouch(Edict* trigger, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Shipyards_BleftyTouch(Edict* trigger, Edict* other, MapPlane* plane, SurfaceInfo* surface);

void Spawn_misc_sy_afraid(Edict* ent);
void Spawn_ai_sy_dykes_boundry(Edict* ent);
void Spawn_ai_sy_oilcan(Edict* ent);
void Spawn_ai_sy_blefty(Edict* ent);

// The size is fixed at 5: a sixth entry needs a new count, and a removed one would leave an empty
// entry behind.
inline constexpr std::array<CallbackEntry, 5> SHIPYARDS_CALLBACKS = {{
    {"EP_Shipyards_HideThink", EP_Shipyards_HideThink},
    {"EP_Shipyards_ReactThink", EP_Shipyards_ReactThink},
    {"EP_Shipyards_BoundaryTouch", EP_Shipyards_BoundaryTouch},
    {"EP_Shipyards_OilcanTouch", EP_Shipyards_OilcanTouch},
    {"EP_Shipyards_BleftyTouch", EP_Shipyards_BleftyTouch},
}};
