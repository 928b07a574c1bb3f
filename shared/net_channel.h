// The network channel's record: one connection between a client and the
// server, with its sequence numbers and the reliable data waiting to go (the
// channel's routines and its packet layout are the engine's,
// engine/foundation/netchan.h).
#pragma once

#include <cstdint>

#include "shared/client_limits.h"
#include "shared/net_address.h"
#include "shared/size_buffer.h"

struct NetChannel {
    int failed;  // reliable data overflowed; the owner drops the connection
    NETSRC side;
    int dropped;        // packets missed just before the last accepted one
    int last_received;  // clock at the last accepted packet
    int last_sent;      // clock at the last send
    NetAddress remote;
    int qport;
    int incoming_sequence;               // last accepted sequence
    int incoming_acknowledged;           // last of our sequences the other side acknowledged
    int incoming_reliable_acknowledged;  // reliable bit it reported with that (0/1)
    int incoming_reliable_sequence;      // flips with every accepted reliable block (0/1)
    int outgoing_sequence;               // next sequence to send
    int reliable_sequence;               // flips when new reliable data is taken (0/1)
    int last_reliable_sequence;          // outgoing sequence when the pending block was last sent
    SizeBuffer message;                  // reliable data being gathered by the owner
    uint8_t message_buffer[MAX_RELIABLE];
    int reliable_length;  // pending (sent, unacknowledged) block; 0 = none
    uint8_t reliable_data[MAX_RELIABLE];
    SizeBuffer download_message;  // extra unreliable data (download chunks)
    uint8_t download_buffer[MAX_RELIABLE];
};
