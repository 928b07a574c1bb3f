// The bits of a character's aiflags, one name for each. The word is saved
// as a number (saved games, the "aiflags" spawn key), so a bit keeps its
// meaning: a new meaning takes a bit of its own.
#pragma once

#include <cstdint>

enum AIFLAG : int32_t {
    // Walk frames do not move the character (the hold-position order sets it
    // with AIFLAG_HOLD_POSITION; the story scripts for followers that wait).
    AIFLAG_STAND_GROUND = 0x1,
    // Says no voice line and is never chosen as a talk partner (also while
    // a burning character's cry plays).
    AIFLAG_SILENT = 0x4,
    // On marker entities the run routine heads for (cover spots, combat
    // path corners, start markers, the afraid markers); set on players too.
    AIFLAG_GOAL_MARKER = 0x8,
    // Set while the crouched fire move waits to face the enemy.
    AIFLAG_AIMING = 0x10,
    // Attacks the entity its leader's "move out" order points at.
    AIFLAG_ORDER_ATTACK = 0x20,
    // A fighter without a gun.
    AIFLAG_MELEE = 0x40,
    // Does not attack an enemy far above it.
    AIFLAG_NO_UPWARD_ATTACK = 0x80,
    // Crouch requested; the stand routine clears it.
    AIFLAG_CHOSE_CROUCH = 0x100,
    // goal_ent was given by a script, a locked door or a sight target; it
    // wins over the enemy.
    AIFLAG_SCRIPTED_GOAL = 0x200,
    // Step moves use a step height of 1. Characters; and the props a player
    // pushes (crates, critters), which move by the same step moves and so
    // never climb onto what they are pushed against.
    AIFLAG_NO_STEP_UP = 0x400,
    // The shotgun wants pumping before the next shot.
    AIFLAG_PUMP = 0x800,
    // Taking cover after being shot at.
    AIFLAG_SCARED = 0x1000,
    // On an entity used as a goal: it stays the goal once reached.
    AIFLAG_KEEP_GOAL = 0x2000,
    // A follower's special job ordered by the player's talk.
    AIFLAG_SPECIAL_ORDER = 0x4000,
    // Never takes an enemy on its own.
    AIFLAG_PASSIVE = 0x8000,
    // Talking with a partner.
    AIFLAG_IN_CONVERSATION = 0x10000,
    // A route jump in progress: the run routine waits for ground.
    AIFLAG_ROUTE_JUMP = 0x20000,
    // The followers' hold order.
    AIFLAG_HOLD_POSITION = 0x40000,
    AIFLAG_GOING_TO_COVER = 0x80000,
    // The level frame gives the character a second pass in a frame.
    AIFLAG_DOUBLE_PASS = 0x200000,
    // Step moves use the shot clip mask instead of the character clip mask.
    AIFLAG_SHOT_MASK_STEPS = 0x400000,
    // Never runs for cover (also the Skidrow story's mark on a character
    // whose part is done, who then holds his ground).
    AIFLAG_NEVER_COVER = 0x800000,
    // The ground check tilts the body to the floor.
    AIFLAG_SLOPE_BODY = 0x1000000,
    AIFLAG_MAY_TALK = 0x2000000,
    // Fires while strafing without turning to face the enemy.
    AIFLAG_STRAFE_FIRE = 0x4000000,
    // The last walk or strafe step was blocked.
    AIFLAG_STEP_BLOCKED = 0x8000000,
    AIFLAG_FAST_RUN = 0x10000000,
    // Run distances toward characters and players grow.
    AIFLAG_CLOSE_IN = 0x20000000,
    // Delayed hostility toward the player pending.
    AIFLAG_HOSTILITY_PENDING = 0x40000000,
    // The next talk-partner choice takes the partner without turning to it.
    AIFLAG_TALK_AT_ONCE = INT32_MIN,
};
