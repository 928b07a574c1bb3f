// Entity events: the one-frame `event` of an entity's state, set by the game
// and acted on by the client (sounds of steps, landings, falls and teleports).
#pragma once

// The surfaces of the step and landing sounds.
constexpr int FOOTSTEP_SURFACES = 9;

// Plain numbers, not an enum: a step or landing event is the base plus a
// surface kind.
constexpr int EVENT_NONE = 0;
constexpr int EVENT_ITEM_RESPAWN = 1;       // the client shows nothing for it
constexpr int EVENT_FOOTSTEP = 2;           // + surface
constexpr int EVENT_LADDER_STEP = EVENT_FOOTSTEP + 4;
constexpr int EVENT_WATER_FOOTSTEP = EVENT_FOOTSTEP + 8;
constexpr int EVENT_FOOTSTEP_LAST = EVENT_FOOTSTEP + FOOTSTEP_SURFACES - 1;
constexpr int EVENT_SHORT_FALL = 11;        // + surface: a landing
constexpr int EVENT_SHORT_FALL_LAST = EVENT_SHORT_FALL + FOOTSTEP_SURFACES - 1;
constexpr int EVENT_FALL = 20;
constexpr int EVENT_FAR_FALL = 21;
constexpr int EVENT_TELEPORT = 22;
// A train jumping to its next corner from a teleport corner: no sound; the
// client breaks the entity's interpolation as for EVENT_TELEPORT and starts
// it at its new origin rather than its old one.
constexpr int EVENT_TRAIN_TELEPORT = 23;
