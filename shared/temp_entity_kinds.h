// Kinds of temporary entity: the byte after svc_temp_entity that the game
// writes and the client reads. The payload that follows each kind is in
// temp_entity_payload.h. The numbers are the wire values; a number without a
// name (35, 36, 39, 57) is no kind, and a client that reads one drops the game.
#pragma once

enum TEMP_ENTITY_KIND : int {
    TE_GUNSHOT = 0,                 // impact puffs and a ricochet sound
    TE_GUNSHOT_SPARKS = 1,          // as TE_GUNSHOT with spark emitters
    TE_BLOOD = 2,
    TE_BOLT_SPARKS = 3,             // sparks and a short fading flash
    TE_PIERCING_BEAM = 4,
    TE_SILENT_IMPACT = 5,           // read, nothing shown
    TE_EXPLOSION = 6,               // debris, blast, fire and sound
    TE_FIREBALL = 7,
    TE_FLASH_BURST = 8,
    TE_FIREBALL_ALT = 9,
    TE_RICOCHET = 10,
    TE_SPARKS = 11,                 // read, nothing shown
    TE_SPLASH = 12,
    TE_BUBBLE_TRAIL = 13,
    TE_BURST_HOT = 14,
    TE_BURST_COLD = 15,
    TE_BULLET_SPARKS = 16,          // a ricochet sound only
    TE_PARTICLE_SPRAY = 17,
    TE_BEAM = 18,
    TE_FLASH_BURST_LOUD = 19,
    TE_FIREBALL_LOUD = 20,
    TE_BEAM_ALT = 21,
    TE_GREEN_FLASH = 22,
    TE_PARTICLE_EXPLOSION = 23,
    TE_TELEPORT_RING = 24,
    TE_LASER = 25,
    TE_BEAM_OFFSET = 26,
    TE_SPRAY_FLASH = 27,
    TE_SPARK_SPRAY = 28,
    TE_IMPACT_SPARKS = 29,
    TE_FIREBALL_SHORT = 30,
    TE_RISING_SPRAY = 31,
    TE_SMOKE_PUFF = 32,
    TE_DUST_PUFF = 33,
    TE_FLAME = 34,
    TE_SNOW = 37,
    TE_RAIN = 38,
    TE_EMPTY_FIRST = 40,            // no payload, nothing shown
    TE_EMPTY_SECOND = 41,           // no payload, nothing shown
    TE_LASTING_BLOOD = 42,
    TE_SURFACE_MARK = 43,           // a decal: kind, size, position, normal angles
    TE_BURNT_OUT = 44,              // a scorch mark
    TE_ROCKET_EXPLOSION = 45,
    TE_WATER_EXPLOSION = 46,
    TE_EXPLOSION_NO_DEBRIS = 47,
    TE_SOFT_IMPACT = 48,
    TE_DEBRIS = 49,
    TE_STEAM = 50,
    TE_DUST_CLOUD = 51,
    TE_MELEE_IMPACT = 52,
    TE_COLOURED_MARK = 53,
    TE_WORLD_EFFECT = 54,
    TE_GIB_BURST = 55,
    TE_GRENADE_EXPLOSION = 56,
    TE_DARK_SMOKE_PUFF = 58,
};

// One past the largest kind byte.
constexpr int TE_KIND_LIMIT = 59;
