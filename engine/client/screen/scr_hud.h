// The HUD layout language: the interpreter that runs the status-bar program
// (configstring 7) and the layout text the server sends, the HUD numbers
// drawn with the digit pictures, the text blocks, and the two small 3-D views
// (a spinning model icon and a player's portrait).
#pragma once

#include <cstdint>

#include "engine/client/entities/cl_players.h"
#include "shared/ref_api.h"

// ---- Layout programs ------------------------------------------------------------
// Runs one program against the current frame's status values. Bad client and
// picture indices raise abort-game errors; status indices outside 0..31 make
// their token do nothing.
void Scr_RunLayoutProgram(const char* text, int hud_level);
// The status-bar program, while `scr_hud` is non-zero.
void Scr_DrawStatusBarLayout();
// The layout text of the last layout message, while status value 13 is set.
void Scr_DrawServerLayout();

// ---- HUD numbers ------------------------------------------------------------------
constexpr int HUD_NUMBER_MAX_WIDTH = 5;
constexpr int HUD_DIGIT_ROW_PLAIN = 0;    // hud_
constexpr int HUD_DIGIT_ROW_GREEN = 1;    // ghud_
constexpr int HUD_DIGIT_ROW_RED = 2;      // rhud_
constexpr int HUD_DIGIT_ROW_DARK_RED = 3; // rrhud_

struct HudDigitOffset {
    int dx, dy;
};
// A number of at most `width` (1..5) characters right-aligned in a field of
// 16 x width pixels at (x, y), digits from `row` at scale 0.75. `offsets` is
// nullptr or holds at least `width` pairs: the k-th character is displaced by
// the k-th pair.
void Scr_DrawHudNumber(int x, int y, int row, int width, int value, const HudDigitOffset* offsets);
// Height in pixels of the digits of a row as Scr_DrawHudNumber draws them.
int Scr_HudDigitHeight(int row);
// The same with each digit stretched to its picture size x scale, alpha 0.75.
void Scr_DrawHudNumberStretched(int x, int y, int row, int width, int value, float scale);

// ---- Text ------------------------------------------------------------------------
// Lines of console-font text, 8 pixels per character; with centre_width
// non-zero each line is centred in a column of that width starting at x.
// Every character is XOR-ed with `xor_bits`. Lines are 8 pixels apart.
void Scr_DrawTextBlock(const char* text, int x, int y, int centre_width, int xor_bits);
// The same with the large characters, lines 12 pixels apart.
void Scr_DrawTextBlockLarge(const char* text, int x, int y, int centre_width, int xor_bits);

// ---- Players and 3-D icons ---------------------------------------------------------
// The player records the HUD reads (HudClientInfo) are the entities'.

// Where the HUD finds client information. Every slot always holds a callable
// function. The defaults know only the names the player configstrings carry
// and no models or skins; the main frame installs the player records
// (CL_HudPlayerRecord, CL_HudBaseRecord).
struct HudHooks {
    // The record of client 0..255 (never nullptr).
    const HudClientInfo* (*client_info)(int client);
    // The record used for a player whose first model part is not loaded;
    // nullptr when there is none.
    const HudClientInfo* (*base_client_info)();
};
HudHooks& Scr_HudHooks();

// A spinning model in a small view at (x, y, w, h).
void Scr_DrawModelIcon(int x, int y, const char* model_name, int w, int h);
// An animated 3-D portrait of a player at (x, y, w, h).
void Scr_DrawPlayerPortrait(int x, int y, const HudClientInfo* info, int w, int h);
// Starts the portrait's animation afresh at its next draw.
void Scr_ResetPortraitAnimation();
