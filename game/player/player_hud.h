// The player's HUD as the game sends it: the 32 status values filled each
// frame, and the layout texts of the scoreboards and the journal screen.
#pragma once

#include <cstdarg>

#include "game/base/player_stats.h"
#include "game/base/records.h"
#include "shared/entity_state.h"

// Bits of STAT_LAYOUTS.
constexpr int LAYOUT_SHOW = 1;
constexpr int LAYOUT_INVENTORY = 2;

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
