// Radiocity (episode 6): the player joins the Jokers by killing three Tunnel
// Freaks without a gun, buys the sky-tram ticket from the scalper and hears
// a clue from Lola.
#pragma once

#include "game/base/records.h"
#include "game/episodes/episode_bodies.h"
#include "game/episodes/episode_journal.h"

constexpr int RC_BUTCH = 87;
constexpr int RC_PATRICK = 88;
constexpr int RC_FREAK_FIRST = 89;   // 89, 90, 91
constexpr int RC_FREAK_LAST = 91;
constexpr int RC_SCALPER = 93;
constexpr int RC_LOLA = 96;

namespace radiocity {
constexpr uint32_t BRUSH_BACK = 0x8;
constexpr uint32_t BRUSH_FRONT = 0x10;
constexpr uint32_t HEARD_SHOT = 0x20;
constexpr uint32_t SENT_AWAY = 0x80;
constexpr uint32_t TUNNEL1 = 0x100;
constexpr uint32_t TUNNEL2 = 0x200;
constexpr uint32_t FREAK_89 = 0x400;
constexpr uint32_t FREAK_90 = 0x800;
constexpr uint32_t FREAK_91 = 0x1000;
constexpr uint32_t JOINED = 0x2000;
constexpr uint32_t PRICE_NAMED = 0x4000;
constexpr uint32_t GUN_LINES = 0x8000;
constexpr uint32_t OFFER_OPEN = 0x10000;
constexpr uint32_t OFFER_MADE = 0x20000;
constexpr uint32_t TICKET = 0x40000;
constexpr uint32_t SCALPER_MET = 0x80000;
constexpr uint32_t LOLA_TOLD = 0x100000;
constexpr uint32_t SKY_TRAM = 0x200000;
constexpr uint32_t LOLA_CLUE = 0x400000;
constexpr uint32_t JOKER_REFUSED = 0x800000;
constexpr uint32_t AFTER_SALE = 0x1000000;
constexpr uint32_t NO_SHOOTING_TOLD = 0x2000000;
}  // namespace radiocity

// The price of joining after the gang heard a shot, and of the ticket.
constexpr int RC_JOIN_PRICE = 500;
constexpr int RC_TICKET_PRICE = 50;

void EP_Radiocity_Spawn(Edict* character);
int EP_Radiocity_Sighting(Edict* observer, Edict* seen, SightingRecord* record);
int EP_Radiocity_Speech(Edict* speaker, Edict* listener, int mode);
int EP_Radiocity_HireRequest(Edict* player, Edict* character);
void EP_Radiocity_CharacterKilled(Edict* character);
// The player's answer to the scalper's ticket offer: (player, scalper,
// answer: 0 yes, 1 no).
void EP_Radiocity_TicketAnswer(Edict* player, Edict* scalper, int answer);

inline constexpr EpisodeBodies RADIOCITY_BODIES = {
    .build_journal_page = EP_Radiocity_JournalPage,
    .on_sighting = EP_Radiocity_Sighting,
    .on_character_speech = EP_Radiocity_Speech,
    .on_character_spawn = EP_Radiocity_Spawn,
    .on_hire_request = EP_Radiocity_HireRequest,
    .on_player_talk = EP_CountDoorTalk,
    .on_character_killed = EP_Radiocity_CharacterKilled,
};

// Map entities.
void Spawn_rc_initiation_brush(Edict* ent);
void Spawn_rc_initiation_observer(Edict* ent);
void EP_Radiocity_BrushTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void EP_Radiocity_ObserverThink(Edict* self);
