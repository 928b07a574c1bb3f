// The network channel: one connection between a client and the server over
// datagrams. Every packet carries a sequence number and the last sequence
// received from the other side; a reliable block is resent until the other
// side reports it received, and unreliable data rides along when it fits.
// Client-to-server packets also carry the client's 16-bit qport so that the
// server recognises a client whose port an address translator changed.
//
// Sequenced packet, little-endian:
//   0  4  outgoing sequence (bits 0-30), bit 31 set when a reliable block follows
//   4  4  the sender's incoming sequence (bits 0-30), bit 31 its reliable bit
//   8  2  qport (client to server only)
//   8/10  the reliable block when flagged, then the unreliable data
// Connectionless packet: four 0xFF bytes, then the data.
#pragma once

#include <cstdint>

#include "engine/foundation/common.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/limits.h"

constexpr int NETCHAN_HEADER = 8;              // bytes before the qport
constexpr int NETCHAN_CONNECTIONLESS_TEXT = MAX_MSGLEN - 4;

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

// Registers showpackets, showdrop and qport.
void Netchan_RegisterVariables();
void Netchan_Open(NETSRC side, NetChannel* chan, NetAddress address, int qport);
// 1 when the next send carries the reliable block.
int Netchan_ReliablePending(const NetChannel* chan);
// Sends one sequenced packet with the given unreliable data (0 for none).
void Netchan_Send(NetChannel* chan, int length, const void* data);
// 1 when the packet is new and accepted, 0 when stale, duplicate or too
// short to hold the header; 2 when the patch library takes an older client
// packet that carries only download data (the sequence numbers stay). The
// read position is left after the header.
int Netchan_Accept(NetChannel* chan, SizeBuffer* message);
void Netchan_SendConnectionless(NETSRC side, NetAddress address, int length, const void* data);
void Netchan_PrintConnectionless(NETSRC side, NetAddress address, const char* fmt, ...) BV_PRINTF(3, 4);
