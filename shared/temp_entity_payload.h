// The payload of each temporary-entity kind: one letter per field in wire
// order, p position, d direction byte, a angle byte, b byte, s short. A kind
// without a row is no kind (its entry is nullptr). The game writes, the client
// reads and skips, and the demo writer writes by this one table.
#pragma once

#include <array>

#include "shared/temp_entity_kinds.h"

struct TempEntityPayloadRow {
    TEMP_ENTITY_KIND kind;
    const char* fields;
};

inline constexpr TempEntityPayloadRow TENT_PAYLOAD_ROWS[] = {
    {.kind = TE_GUNSHOT, .fields = "pd"},
    {.kind = TE_GUNSHOT_SPARKS, .fields = "pd"},
    {.kind = TE_BLOOD, .fields = "pb"},
    {.kind = TE_BOLT_SPARKS, .fields = "pd"},
    {.kind = TE_PIERCING_BEAM, .fields = "ppd"},
    {.kind = TE_SILENT_IMPACT, .fields = "pd"},
    {.kind = TE_EXPLOSION, .fields = "pdbb"},
    {.kind = TE_FIREBALL, .fields = "p"},
    {.kind = TE_FLASH_BURST, .fields = "p"},
    {.kind = TE_FIREBALL_ALT, .fields = "p"},
    {.kind = TE_RICOCHET, .fields = "pd"},
    {.kind = TE_SPARKS, .fields = "pd"},
    {.kind = TE_SPLASH, .fields = "bpdb"},
    {.kind = TE_BUBBLE_TRAIL, .fields = "pp"},
    {.kind = TE_BURST_HOT, .fields = "pd"},
    {.kind = TE_BURST_COLD, .fields = "pd"},
    {.kind = TE_BULLET_SPARKS, .fields = "pd"},
    {.kind = TE_PARTICLE_SPRAY, .fields = "bpdb"},
    {.kind = TE_BEAM, .fields = "spp"},
    {.kind = TE_FLASH_BURST_LOUD, .fields = "p"},
    {.kind = TE_FIREBALL_LOUD, .fields = "p"},
    {.kind = TE_BEAM_ALT, .fields = "spp"},
    {.kind = TE_GREEN_FLASH, .fields = "p"},
    {.kind = TE_PARTICLE_EXPLOSION, .fields = "p"},
    {.kind = TE_TELEPORT_RING, .fields = "p"},
    {.kind = TE_LASER, .fields = "pp"},
    {.kind = TE_BEAM_OFFSET, .fields = "sppp"},
    {.kind = TE_SPRAY_FLASH, .fields = "bpdb"},
    {.kind = TE_SPARK_SPRAY, .fields = "pd"},
    {.kind = TE_IMPACT_SPARKS, .fields = "pd"},
    {.kind = TE_FIREBALL_SHORT, .fields = "p"},
    {.kind = TE_RISING_SPRAY, .fields = "bpdb"},
    {.kind = TE_SMOKE_PUFF, .fields = "pbb"},
    {.kind = TE_DUST_PUFF, .fields = "pbb"},
    {.kind = TE_FLAME, .fields = "pb"},
    {.kind = TE_SNOW, .fields = "pssss"},
    {.kind = TE_RAIN, .fields = "psssss"},
    {.kind = TE_EMPTY_FIRST, .fields = ""},
    {.kind = TE_EMPTY_SECOND, .fields = ""},
    {.kind = TE_LASTING_BLOOD, .fields = "pd"},
    {.kind = TE_SURFACE_MARK, .fields = "bbbpaa"},
    {.kind = TE_BURNT_OUT, .fields = "p"},
    {.kind = TE_ROCKET_EXPLOSION, .fields = "pdb"},
    {.kind = TE_WATER_EXPLOSION, .fields = "pdb"},
    {.kind = TE_EXPLOSION_NO_DEBRIS, .fields = "pdbb"},
    {.kind = TE_SOFT_IMPACT, .fields = "pd"},
    {.kind = TE_DEBRIS, .fields = "pdbb"},
    {.kind = TE_STEAM, .fields = "pdbbbbb"},
    {.kind = TE_DUST_CLOUD, .fields = "ppbbbb"},
    {.kind = TE_MELEE_IMPACT, .fields = "pd"},
    {.kind = TE_COLOURED_MARK, .fields = "psbbbb"},
    {.kind = TE_WORLD_EFFECT, .fields = "pp"},
    {.kind = TE_GIB_BURST, .fields = "pdbbbb"},
    {.kind = TE_GRENADE_EXPLOSION, .fields = "pdb"},
    {.kind = TE_DARK_SMOKE_PUFF, .fields = "pbb"},
};

constexpr int TENT_KINDS = TE_KIND_LIMIT;

// Every row names a kind in range, and no kind twice.
constexpr bool TentPayloadRowsValid() {
    std::array<bool, TENT_KINDS> seen{};
    for (const TempEntityPayloadRow& row : TENT_PAYLOAD_ROWS) {
        if (row.kind < 0 || row.kind >= TENT_KINDS || seen[row.kind] || !row.fields) return false;
        seen[row.kind] = true;
    }
    return true;
}
static_assert(TentPayloadRowsValid());

// The rows indexed by the kind byte.
inline constexpr std::array<const char*, TENT_KINDS> TENT_PAYLOAD = [] {
    std::array<const char*, TENT_KINDS> by_kind{};
    for (const TempEntityPayloadRow& row : TENT_PAYLOAD_ROWS) by_kind[row.kind] = row.fields;
    return by_kind;
}();
