// The name of the player under the crosshair: a search over the frame's
// players after every server frame, confirmed by a trace, remembered for
// 500 ms (100 ms once the player leaves the crosshair), drawn fading with the
// status bar in a team colour, with a team-mate's cash above it.
#pragma once

#include <cstddef>

#include "shared/shared.h"
#include "shared/trace_masks.h"

constexpr int PT_NAME_HOLD_MS = 500;       // a confirmed player stays named this long
constexpr int PT_NAME_LEAVE_MS = 100;      // ... and this long once off the crosshair

// The search distance for configstring 2's number: 2048 - 200000 x n, at
// least 512 (a text that is no number counts as 0).
float Patch_NameSearchDistance(const char* text);

// One player entity of the frame as the search sees it.
struct PtNameCandidate {
    int number;
    Vector3 centre;   // origin raised by the middle of its box
};

enum PT_NAME_MODE : int {
    PT_NAME_NONE = 0,
    PT_NAME_AHEAD = 1,    // the point straight ahead is traced (paused free look)
    PT_NAME_TARGET = 2,   // a player near the crosshair is traced
    PT_NAME_KEEP = 3,     // the remembered player is still near it
};

struct PtNamePick {
    int mode;         // PT_NAME_MODE
    int target;       // entity number for PT_NAME_TARGET, else 0
    Vector3 point;    // where the trace goes (TARGET: the player's centre)
    bool keep;        // the remembered player is still near the crosshair
};
// The nearest candidate within the cone (c > 1 - 4 / d, d the distance less
// 20) and whether the remembered entity is in the wider cone (1 - 40 / d).
PtNamePick Patch_NamePick(const Vector3& eye, const Vector3& forward, float distance, const PtNameCandidate* list,
                       int count, int remembered);

// The middle height of a packed entity box (solid 0: none).
float Patch_NameBoxMiddle(int solid);

// Team-mates: both client-info rows name a skin whose character 10 places
// after the "/" is the same (read only inside each row's text).
bool Patch_NameSameTeam(const char* a, size_t a_size, const char* b, size_t b_size);

// The status-bar program of a game whose money counter is drawn by "if 23"
// and a quoted CA$H: every "-" between "if 23" and the next "endif" becomes
// "+" (in place, within size). Returns whether the program is such a one.
bool Patch_NameCashRewrite(char* program, size_t size);

// Where and how strongly the name is drawn.
struct PtNameLook {
    float y;          // name row
    float cash_y;     // "$n" row
    float alpha;      // remaining ms / 100, at most 1
    float rgb[3];
};
PtNameLook Patch_NameLook(int setting, int height, int remaining_ms, bool team_mate);

// ---- Bound to the engine ----------------------------------------------------
// State of the name shown (for the tests).
struct PtNameState {
    int player;        // entity number shown, 0 none
    int until;         // client ms it is shown until
    bool team_mate;
    int cash;          // 0: none
};
void Patch_Names_Reset();
// The search after a parsed server frame.
void Patch_Names_FrameParsed();
// Draws the name inside the status bar's scale (and searches again while
// free look is on or the demo is paused).
void Patch_Names_StatusBarDrawn();
