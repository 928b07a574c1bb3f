// The player's HUD as the game sends it: the 32 status values filled each
// frame, and the layout texts of the scoreboards and the journal screen.
#pragma once

#include <cstdarg>

#include "game/framework/records.h"
#include "shared/entity_state.h"

// Status value indices (STAT_FRAGS, 14, is shared with the engine).
enum STAT_INDEX : int {
    STAT_CASH_PICKUP = 0,
    STAT_HEALTH = 1,
    STAT_AMMO_ICON = 2,
    STAT_AMMO = 3,
    STAT_ARMOUR_HEAD = 4,
    STAT_ARMOUR_BODY = 5,
    STAT_ARMOUR_LEGS = 6,
    STAT_PICKUP_IMAGE = 7,
    STAT_PICKUP_NAME = 8,
    STAT_HELP_FLASH = 11,
    STAT_SELECTED_ITEM = 12,
    STAT_LAYOUTS = 13,
    STAT_DAMAGE_FLASH = 15,
    STAT_CASH = 16,
    STAT_PICKUP_ALPHA = 17,
    STAT_CLIP = 18,
    STAT_KEY_ITEMS = 20,
    STAT_TALK_HINT = 21,
    STAT_DEPOSITED = 22,
    STAT_TALK_ALPHA = 23,
    STAT_TALK2_ALPHA = 24,
    STAT_IN_SHOP = 25,
    STAT_FOLLOWER1_HEALTH = 26,
    STAT_FOLLOWER2_HEALTH = 27,
    STAT_FOLLOWER1_ORDER = 28,
    STAT_FOLLOWER2_ORDER = 29,
    STAT_CINEMATIC = 30,
    STAT_NOTICE = 31,
};
constexpr int STAT_COUNT = 32;

// Bits of STAT_LAYOUTS.
constexpr int LAYOUT_SHOW = 1;
constexpr int LAYOUT_INVENTORY = 2;

// Configstring row of item i's display name.
constexpr int CONFIG_ITEM_NAMES = 1440;

// How long a pickup stays on the HUD.
constexpr float PICKUP_DISPLAY_TIME = 5.5f;

// Layout texts stay within one configstring-free message string.
constexpr int LAYOUT_MAX = 1024;   // the text holds at most LAYOUT_MAX - 1 characters

// A layout text under construction: Add appends only when the whole piece
// fits, so a row that does not fit is never half written.
struct LayoutText {
    char text[LAYOUT_MAX] = {};
    int length = 0;

    bool Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool Fits(int more) const { return length + more < LAYOUT_MAX; }
};

// Copies text for a quoted layout token: cut at a '"' (which would end the
// quote early) and at the buffer size.
void Hud_QuotedText(char* dest, int size, const char* text);

// A 16-bit status value from any whole number.
int16_t Hud_StatValue(int value);

void Hud_SetStats(Edict* ent);
// Write the scoreboard layout message (message kind and text); the caller sends it.
void Hud_DeathmatchScoreboard(Edict* ent, Edict* killer);
void Hud_TeamScoreboard(Edict* ent, Edict* killer);
// The layout texts themselves (what the two above write).
void Hud_BuildDeathmatchScoreboard(Edict* ent, Edict* killer, LayoutText& out);
void Hud_BuildTeamScoreboard(Edict* ent, Edict* killer, LayoutText& out);
// The scoreboard with the entity's enemy as killer, sent unreliably.
void Hud_ShowScoreboard(Edict* ent);
void Hud_ScoreCommand(Edict* ent);
void Hud_HelpCommand(Edict* ent, int step);
void Hud_JournalScreen(Edict* ent, int step);
