// The layout fingerprint of the patch record: the record's own layout and
// that of the engine state it points to. The program stores it in the record
// before start-up; the patch library computes it from the same headers and
// binds only when the two agree, so a library built against other records
// never reads or writes them.
#pragma once

#include <cstddef>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "shared/patch_record.h"
#include "shared/ref_api.h"

// The sizes and places of the engine state the record points to.
inline constexpr uint64_t PATCH_ENGINE_LAYOUT[] = {
    sizeof(ClientLevelState), offsetof(ClientLevelState, frame), offsetof(ClientLevelState, parse_entities),
    offsetof(ClientLevelState, parse_ring), offsetof(ClientLevelState, time),
    offsetof(ClientLevelState, refresh_prepared),
    sizeof(ClientSession), offsetof(ClientSession, state), offsetof(ClientSession, key_dest),
    offsetof(ClientSession, real_time), offsetof(ClientSession, channel), offsetof(NetChannel, remote),
    sizeof(Console), offsetof(Console, text), offsetof(Console, write_line), offsetof(Console, row_times), offsetof(Console, colour_mask),
    offsetof(Console, row_kinds), offsetof(Console, print_kind),
    sizeof(KeyState), offsetof(KeyState, lines), offsetof(KeyState, edit_line), offsetof(KeyState, line_pos), offsetof(KeyState, down),
    sizeof(RefExports),
    sizeof(EntityState), MAX_PARSE_ENTITIES,
};
constexpr int PATCH_ENGINE_LAYOUT_SIZE = static_cast<int>(sizeof PATCH_ENGINE_LAYOUT / sizeof PATCH_ENGINE_LAYOUT[0]);

constexpr uint64_t Patch_EngineFingerprint() {
    return Patch_HashNumbers(Patch_RecordLayoutHash(), PATCH_ENGINE_LAYOUT, PATCH_ENGINE_LAYOUT_SIZE);
}
