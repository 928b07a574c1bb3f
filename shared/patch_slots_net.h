// Patch record: the network area (compressed packets, windowed downloads,
// extension lines, file and content downloads). The slots below are the
// places the network features fill; each is null until they do.
#pragma once

#include <cstdint>

struct PatchNetSlots {
    // A server message of a kind past the engine's own table (25, 26): parses
    // it and returns 1, or 0 to leave it a bad message. `data`/`length` are
    // the whole message, `*read` the read position, moved past what it read.
    int (*parse_extended_message)(int kind, const uint8_t* data, int length, int* read);
    // Called once per client frame before the move is sent (chunk requests).
    void (*before_send_move)();
    // A connectionless packet the engine does not know: 1 when handled.
    int (*connectionless_packet)(const char* command);
};

// clang-format off
#define PATCH_NET_SLOTS(X)                                                         \
    X(NET_PARSE_EXTENDED_MESSAGE, HOOK, net.parse_extended_message, 0, 0)         \
    X(NET_BEFORE_SEND_MOVE, HOOK, net.before_send_move, 0, 0)                      \
    X(NET_CONNECTIONLESS_PACKET, HOOK, net.connectionless_packet, 0, 0)
// clang-format on
