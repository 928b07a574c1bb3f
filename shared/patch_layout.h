// The layout fingerprint of the patch record: the record's own layout and
// that of the engine state it points to. The program stores it in the record
// before start-up; the patch library computes it from the same headers and
// binds only when the two agree, so a library built against other records
// never reads or writes them.
#pragma once

#include <cstddef>

#include "shared/client_state.h"
#include "shared/console_record.h"
#include "shared/key_state.h"
#include "shared/patch_record.h"
#include "shared/ref_api.h"

// The sizes and places of the engine state the record points to: every
// engine field the library reads or writes, and the size of every engine
// record and table it indexes.
inline constexpr uint64_t PATCH_ENGINE_LAYOUT[] = {
    sizeof(ClientLevelState), offsetof(ClientLevelState, frame), offsetof(ClientLevelState, parse_entities),
    offsetof(ClientLevelState, parse_ring), offsetof(ClientLevelState, time),
    offsetof(ClientLevelState, refresh_prepared), offsetof(ClientLevelState, cmd_time),
    sizeof(ClientLevelState::cmd_time), offsetof(ClientLevelState, cmds), sizeof(ClientLevelState::cmds),
    offsetof(ClientLevelState, config_strings), sizeof(ClientLevelState::config_strings),
    offsetof(ClientLevelState, player_number), offsetof(ClientLevelState, suppress_count),
    offsetof(ClientLevelState, view_angles),
    sizeof(ClientFrame), offsetof(ClientFrame, entity_count), offsetof(ClientFrame, first_entity),
    offsetof(ClientFrame, player_state), offsetof(ClientFrame, server_frame), offsetof(ClientFrame, server_time),
    sizeof(ClientEntity), offsetof(ClientEntity, current), offsetof(ClientEntity, previous),
    offsetof(ClientEntity, server_frame_seen),
    sizeof(ClientSession), offsetof(ClientSession, state), offsetof(ClientSession, key_dest),
    offsetof(ClientSession, real_time), offsetof(ClientSession, frame_time), offsetof(ClientSession, channel),
    sizeof(NetChannel), offsetof(NetChannel, remote), offsetof(NetChannel, dropped),
    offsetof(NetChannel, incoming_acknowledged), offsetof(NetChannel, outgoing_sequence),
    sizeof(NetAddress), offsetof(NetAddress, kind), offsetof(NetAddress, ip), offsetof(NetAddress, port),
    sizeof(Console), offsetof(Console, text), offsetof(Console, write_line), offsetof(Console, row_times), offsetof(Console, colour_mask),
    offsetof(Console, row_kinds), offsetof(Console, print_kind), offsetof(Console, bottom_line),
    offsetof(Console, row_count), offsetof(Console, row_width),
    sizeof(KeyState), offsetof(KeyState, lines), offsetof(KeyState, edit_line), offsetof(KeyState, line_pos), offsetof(KeyState, down),
    offsetof(KeyState, bindings), offsetof(KeyState, chat), sizeof(KeyState::chat), offsetof(KeyState, chat_length),
    offsetof(KeyState, chat_team),
    sizeof(RefExports),
    sizeof(EntityState), MAX_PARSE_ENTITIES,
};
constexpr int PATCH_ENGINE_LAYOUT_SIZE = static_cast<int>(sizeof PATCH_ENGINE_LAYOUT / sizeof PATCH_ENGINE_LAYOUT[0]);

constexpr uint64_t Patch_EngineFingerprint() {
    return Patch_HashNumbers(Patch_RecordLayoutHash(), PATCH_ENGINE_LAYOUT, PATCH_ENGINE_LAYOUT_SIZE);
}
