// Entity events: the one-frame `event` of an entity's state, set by the game
// and acted on by the client (sounds of steps, landings, falls and teleports).
#pragma once

// The surfaces of the step and landing sounds.
constexpr int FOOTSTEP_SURFACES = 9;

enum ENTITY_EVENT : int {
    EVENT_NONE = 0,
    EVENT_ITEM_RESPAWN = 1,         // the client shows nothing for it
    EVENT_FOOTSTEP = 2,             // + surface
    EVENT_LADDER_STEP = EVENT_FOOTSTEP + 4,
    EVENT_WATER_FOOTSTEP = EVENT_FOOTSTEP + 8,
    EVENT_FOOTSTEP_LAST = EVENT_FOOTSTEP + FOOTSTEP_SURFACES - 1,
    EVENT_SHORT_FALL = 11,          // + surface: a landing
    EVENT_SHORT_FALL_LAST = EVENT_SHORT_FALL + FOOTSTEP_SURFACES - 1,
    EVENT_FALL = 20,
    EVENT_FAR_FALL = 21,
    EVENT_TELEPORT = 22,
};
