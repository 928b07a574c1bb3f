// What the framework calls of the world entities: light sources, team cash,
// the level-change bookkeeping. Until the world entities are built these
// keep the least behaviour the framework relies on: the level has no light
// sources, the team banks are cleared, and every world classname spawns as
// an entity that keeps its model and place.
#pragma once

#include <cstdint>

#include "game/base/records.h"

// The team cash-match state (teams 1 and 2; slot 0 unused).
struct TeamCash {
    int32_t bank[3];
    int32_t loose_cash;
    float last_deposit_time[3];
    float last_theft_time[3];
    int32_t mode;               // 3 while a team cash match runs
};
extern TeamCash team_cash;

// Picks the nearest light sources for a lit entity into its light block.
void Light_PickNearestForEntity(Edict* ent);
// Publishes the level's light sources as configstrings.
void Light_SendSources();
void Light_ResetFlares();
void Team_ResetScores();

// The map left through the last level change (empty when none).
const char* World_PreviousMapName();
void World_ClearPreviousMapName();

void World_SpawnStandIn(Edict* ent);

// The door movers' blocked callback. The physics compares a pusher's
// `blocked` with it: such a door (style 0) is stopped at once by anything
// that is not a character. Until the movers are built it does nothing: the
// door simply waits until the way is free.
void Mover_DoorBlocked(Edict* self, Edict* other);
