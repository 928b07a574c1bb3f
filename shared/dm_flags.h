// The bits of the dmflags variable: the deathmatch rules a server runs
// with. The game reads them; the engine's menu sets them row by row.
#pragma once

enum DMFLAG : int {
    DF_NO_HEALTH = 0x1,          // no health or adrenaline pickups
    DF_AUTO_TEAM = 0x2,          // a player without a team joins the smaller one
    DF_WEAPONS_STAY = 0x4,       // a weapon picked up stays for the others
    DF_NO_FALLING = 0x8,         // no falling damage
    DF_SAME_LEVEL = 0x20,        // the level is played again at its end
    // Teams by model and skin: team-mates for friendly fire and team chat.
    DF_SKIN_TEAMS = 0x80,
    // Team-mates do no damage to each other; shots leave no blood marks.
    DF_NO_FRIENDLY_FIRE = 0x100,
    DF_SPAWN_FARTHEST = 0x200,   // a player enters at the spot farthest from the others
    DF_FORCE_RESPAWN = 0x400,    // a dead player comes back without pressing a key
    DF_NO_ARMOUR = 0x800,        // no armour pickups
    DF_ALLOW_EXIT = 0x1000,      // the level's exit can be used in deathmatch
    // Infinite ammunition: no ammunition pickups, no clip or gas spent.
    DF_INFINITE_AMMO = 0x2000,
    DF_FIXED_FOV = 0x8000,       // the field of view stays at 90
};
