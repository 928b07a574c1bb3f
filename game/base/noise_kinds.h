// The kinds of noise the characters hear: a player's jump, a gunshot, the
// impact of a shot or a thrown thing. The combat code and the players make
// them; the characters' hearing reads them.
#pragma once

constexpr int NOISE_JUMP = 0;
constexpr int NOISE_GUNSHOT = 1;
constexpr int NOISE_IMPACT = 2;
// A player's noise is heard until this long after it was made: its record
// keeps that end time.
constexpr float NOISE_HOLD = 2.0f;
