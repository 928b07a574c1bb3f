// Kinds of muzzle flash: the byte after svc_muzzleflash and the entity
// number. The client lights the entity and plays the weapon's sound by the
// kind; the logout and respawn kinds also throw a particle burst.
#pragma once

enum MUZZLE_FLASH : int {
    MZ_BLAST = 0,
    MZ_TOMMYGUN = 1,
    MZ_SHOTGUN = 2,
    MZ_MACHINEGUN_ONE = 3,          // a machine gun's shots in one frame: 1, 2, 3
    MZ_MACHINEGUN_TWO = 4,
    MZ_MACHINEGUN_THREE = 5,
    MZ_SLUG = 6,
    MZ_BAZOOKA = 7,
    MZ_GRENADE_LAUNCHER = 8,
    MZ_LOGIN = 9,                   // the teleport sound, no burst
    MZ_LOGOUT = 10,                 // the teleport sound and a burst
    MZ_RESPAWN = 11,                // the teleport sound and a burst
    MZ_DARK = 12,                   // the default light and no sound; kinds past the table use it
    MZ_DOUBLE_SHOTGUN = 13,
    MZ_HYPER_BLAST = 14,
    MZ_UNUSED_FIRST = 15,
    MZ_UNUSED_SECOND = 16,
    MZ_HYPER_BLAST_BLUE = 17,
    MZ_UNUSED_THIRD = 18,
    MZ_PISTOL = 19,
    MZ_PIPE = 20,
    MZ_PIPE_QUIET = 21,
    MZ_SPISTOL = 22,
    MZ_MAGNUM = 23,
    MZ_CROWBAR = 24,
    MZ_CROWBAR_QUIET = 25,
    MZ_HMG_FIRST = 26,
    MZ_HMG = 27,
};

// The kinds the client's flash table holds.
constexpr int MUZZLE_FLASH_KINDS = 28;

// Added to the kind byte: the shot was silenced (a dimmer light, a quieter sound).
constexpr int MZ_SILENCED = 0x80;
