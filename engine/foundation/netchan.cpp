// The network channel: sequencing, reliable resend and connectionless
// packets. At most one reliable block is in flight: it stays pending until a
// packet from the other side reports the block's reliable bit, and is sent
// again whenever the other side acknowledges a later packet with the old bit.
#include "engine/foundation/netchan.h"
#include "engine/foundation/net_patch.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/cvar.h"
#include "platform/sys.h"
#include "shared/check.h"
#include "shared/cvar_rows.h"

namespace {

ConsoleVariable* chan_showpackets;
ConsoleVariable* chan_showdrop;
ConsoleVariable* chan_qport;

constexpr uint32_t SEQUENCE_MASK = 0x7fffffffu;
constexpr uint32_t RELIABLE_BIT = 0x80000000u;

bool Enabled(const ConsoleVariable* v) {
    return v && v->value != 0;
}

int QportValue() {
    return chan_qport ? static_cast<int>(chan_qport->value) : static_cast<int>(Cvar_Value("qport"));
}

int HeaderSize(NETSRC side) {
    // Only client-to-server packets carry the qport, so the server reads it.
    return side == NETSRC_SERVER ? NETCHAN_HEADER + 2 : NETCHAN_HEADER;
}

}  // namespace

void Netchan_RegisterVariables() {
    char text[16];
    std::snprintf(text, sizeof text, "%i", Sys_ElapsedMs() & 0xffff);
    const CvarRow variables[] = {
        {"showpackets", "0", 0, &chan_showpackets},
        {"showdrop", "0", 0, &chan_showdrop},
        {"qport", text, CVAR_WRITE_PROTECTED, &chan_qport},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
}

void Netchan_Open(NETSRC side, NetChannel* chan, NetAddress address, int qport) {
    std::memset(chan, 0, sizeof *chan);
    chan->side = side;
    chan->remote = address;
    chan->qport = qport;
    chan->last_received = Sys_CurrentTime();
    chan->incoming_sequence = 0;
    chan->outgoing_sequence = 1;
    SZ_Setup(&chan->message, chan->message_buffer, sizeof chan->message_buffer);
    chan->message.allow_overflow = 1;
    SZ_Setup(&chan->download_message, chan->download_buffer, sizeof chan->download_buffer);
    chan->download_message.allow_overflow = 1;
}

int Netchan_ReliablePending(const NetChannel* chan) {
    // The other side answered a packet sent after the block with the old
    // reliable bit: the block was lost.
    if (chan->incoming_acknowledged > chan->last_reliable_sequence &&
        chan->incoming_reliable_acknowledged != chan->reliable_sequence)
        return 1;
    // Nothing in flight and new reliable data waiting.
    if (!chan->reliable_length && chan->message.cur_size) return 1;
    return 0;
}

void Netchan_Send(NetChannel* chan, int length, const void* data) {
    if (chan->message.overflowed) {
        chan->failed = 1;
        Com_Print("%s:Outgoing message overflow\n", NET_AddressText(chan->remote));
        return;
    }

    const int send_reliable = Netchan_ReliablePending(chan);
    if (!chan->reliable_length && chan->message.cur_size) {
        // The channel's message buffer is never larger than the block it moves into.
        BV_CHECK(chan->message.cur_size <= static_cast<int>(sizeof(chan->reliable_data)));
        std::memcpy(chan->reliable_data, chan->message.data, static_cast<size_t>(chan->message.cur_size));
        chan->reliable_length = chan->message.cur_size;
        SZ_Reset(&chan->message);
        chan->reliable_sequence ^= 1;
    }

    uint8_t packet[MAX_MSGLEN];
    SizeBuffer send;
    SZ_Setup(&send, packet, sizeof packet);

    const uint32_t w1 =
        (static_cast<uint32_t>(chan->outgoing_sequence) & SEQUENCE_MASK) | (send_reliable ? RELIABLE_BIT : 0u);
    const uint32_t w2 = (static_cast<uint32_t>(chan->incoming_sequence) & SEQUENCE_MASK) |
                        (chan->incoming_reliable_sequence ? RELIABLE_BIT : 0u);
    chan->outgoing_sequence++;
    chan->last_sent = Sys_CurrentTime();

    Msg_WriteLong(&send, static_cast<int>(w1));
    Msg_WriteLong(&send, static_cast<int>(w2));
    if (chan->side == NETSRC_CLIENT) Msg_WriteShort(&send, QportValue());

    if (send_reliable) {
        SZ_Append(&send, chan->reliable_data, chan->reliable_length);
        // With the patch library: the number of this very packet, so a
        // lost block is sent again with the first answer that lacks it.
        chan->last_reliable_sequence = chan->outgoing_sequence - (net_patch.flags.reliable_sent_number ? 1 : 0);
    }
    // Unreliable data goes only when it fits beside the header and block.
    if (length > 0 && data && send.max_size - send.cur_size >= length) SZ_Append(&send, data, length);

    NET_SendPacket(chan->side, send.cur_size, send.data, chan->remote);

    if (Enabled(chan_showpackets)) {
        if (send_reliable)
            Com_Print("send %4i : s=%i reliable=%i ack=%i rack=%i\n", send.cur_size, chan->outgoing_sequence - 1,
                      chan->reliable_sequence, chan->incoming_sequence, chan->incoming_reliable_sequence);
        else
            Com_Print("send %4i : s=%i ack=%i rack=%i\n", send.cur_size, chan->outgoing_sequence - 1,
                      chan->incoming_sequence, chan->incoming_reliable_sequence);
    }
}

int Netchan_Accept(NetChannel* chan, SizeBuffer* message) {
    Msg_BeginReading(message);
    // A packet too short for the header would read as sequence 0x7fffffff
    // and lock the channel: every later packet would look stale.
    if (message->cur_size < HeaderSize(chan->side)) return 0;

    uint32_t sequence = static_cast<uint32_t>(Msg_ReadLong(message));
    uint32_t ack = static_cast<uint32_t>(Msg_ReadLong(message));
    if (chan->side == NETSRC_SERVER) Msg_ReadShort(message);  // the qport; the server matched it already

    const int reliable_message = (sequence & RELIABLE_BIT) ? 1 : 0;
    const int reliable_ack = (ack & RELIABLE_BIT) ? 1 : 0;
    sequence &= SEQUENCE_MASK;
    ack &= SEQUENCE_MASK;
    const int seq = static_cast<int>(sequence);

    if (Enabled(chan_showpackets)) {
        if (reliable_message)
            Com_Print("recv %4i : s=%i reliable=%i ack=%i rack=%i\n", message->cur_size, seq,
                      chan->incoming_reliable_sequence ^ 1, static_cast<int>(ack), reliable_ack);
        else
            Com_Print("recv %4i : s=%i ack=%i rack=%i\n", message->cur_size, seq, static_cast<int>(ack), reliable_ack);
    }

    if (seq <= chan->incoming_sequence) {
        const int same = seq == chan->incoming_sequence;
        const auto late = net_patch.hooks.late_packet;
        if (late && chan->side == NETSRC_CLIENT) {
            // The library takes late download packets; a repeat of the last
            // packet is refused without a word.
            if (!same && Enabled(chan_showdrop))
                Com_Print("%s:Out of order packet %i at %i\n", NET_AddressText(chan->remote), seq,
                          chan->incoming_sequence);
            if (!late(message, reliable_message, same)) return 0;
            chan->dropped = 0;
            return 2;
        }
        if (Enabled(chan_showdrop))
            Com_Print("%s:Out of order packet %i at %i\n", NET_AddressText(chan->remote), seq, chan->incoming_sequence);
        return 0;
    }

    chan->dropped = seq - (chan->incoming_sequence + 1);
    if (chan->dropped > 0 && Enabled(chan_showdrop))
        Com_Print("%s:Dropped %i packets at %i\n", NET_AddressText(chan->remote), chan->dropped, seq);

    if (reliable_ack == chan->reliable_sequence) chan->reliable_length = 0;  // the pending block arrived

    chan->incoming_sequence = seq;
    chan->incoming_acknowledged = static_cast<int>(ack);
    chan->incoming_reliable_acknowledged = reliable_ack;
    if (reliable_message) chan->incoming_reliable_sequence ^= 1;

    chan->last_received = Sys_CurrentTime();
    return 1;
}

void Netchan_SendConnectionless(NETSRC side, NetAddress address, int length, const void* data) {
    if (length < 0 || length > MAX_MSGLEN - 4) {
        Com_Print("Netchan_SendConnectionless: %i bytes is too long\n", length);
        return;
    }
    uint8_t packet[MAX_MSGLEN];
    SizeBuffer send;
    SZ_Setup(&send, packet, sizeof packet);
    Msg_WriteLong(&send, -1);
    SZ_Append(&send, data, length);
    NET_SendPacket(side, send.cur_size, send.data, address);
}

void Netchan_PrintConnectionless(NETSRC side, NetAddress address, const char* fmt, ...) {
    char text[NETCHAN_CONNECTIONLESS_TEXT];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Netchan_SendConnectionless(side, address, static_cast<int>(std::strlen(text)), text);
}
