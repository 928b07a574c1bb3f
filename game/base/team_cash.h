// The team cash-match state the pickups, the safes and the scoreboard share.
#pragma once

#include <cstdint>

// The team cash-match state (teams 1 and 2; slot 0 unused). The safes keep
// a copy of their team's bank and clocks, so a saved level brings it back.
struct TeamCash {
    int32_t bank[3];
    int32_t loose_cash;         // cash thrown out by spawners, still lying about
    float last_deposit_time[3];
    float last_theft_time[3];
    int32_t mode;               // 3 once a cash spawner has started: the carrying caps apply
};
extern TeamCash team_cash;
