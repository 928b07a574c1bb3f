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
#include "shared/net_channel.h"

constexpr int NETCHAN_HEADER = 8;              // bytes before the qport
constexpr int NETCHAN_CONNECTIONLESS_TEXT = MAX_MSGLEN - 4;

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
