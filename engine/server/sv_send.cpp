// The tick's send step: each spawned player gets one datagram with its frame
// and the unreliable data gathered for it, held back when the player's rate
// is used up; signing-on and dropped slots get their reliable data and a
// keep-alive; during a cinematic, picture or demo every slot gets the demo
// block.
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/server/server.h"
#include "platform/sys.h"

namespace {

constexpr int kKeepAliveMs = 1000;

}  // namespace

int SV_OverRateLimit(ClientSlot* slot) {
    if (NET_IsLoopback(slot->channel.remote)) return 0;
    int total = 0;
    for (int size : slot->message_size) total += size;
    if (total > slot->rate) {
        slot->suppress_count++;
        slot->message_size[sv.frame_num % RATE_MESSAGES] = 0;
        return 1;
    }
    return 0;
}

void SV_SendClientDatagram(ClientSlot* slot) {
    SV_BuildFrameForClient(slot);

    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    msg.allow_overflow = 1;
    SV_WriteFrameToClient(slot, &msg);

    // Sounds and effects gathered during the tick ride behind the frame.
    if (slot->datagram.overflowed) {
        Com_Print("WARNING: datagram overflowed for %s\n", slot->name);
    } else {
        SZ_Append(&msg, slot->datagram.data, slot->datagram.cur_size);
    }
    SZ_Reset(&slot->datagram);

    if (msg.overflowed) {
        Com_Print("WARNING: msg overflowed for %s\n", slot->name);
        SZ_Reset(&msg);
    }
    Netchan_Send(&slot->channel, msg.cur_size, msg.data);
    slot->message_size[sv.frame_num % RATE_MESSAGES] = msg.cur_size;
}

void SV_SendClientMessages() {
    uint8_t block[MAX_MSGLEN];
    int block_length = 0;
    if (sv.state == SERVER_DEMO && sv.demo_file) {
        block_length = SV_ReadDemoBlock(block);
        if (block_length < 0) return;   // the demo ended; nothing goes out this tick
    }

    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state == SLOT_FREE) continue;
        NetChannel& chan = slot->channel;
        if (chan.message.overflowed) {
            SZ_Reset(&chan.message);
            SZ_Reset(&slot->datagram);
            SV_BroadcastPrint(PRINT_HIGH, "%s overflowed\n", slot->name);
            SV_DisconnectClient(slot);
        }
        if (sv.state == SERVER_CINEMATIC || sv.state == SERVER_DEMO || sv.state == SERVER_PICTURE) {
            Netchan_Send(&chan, block_length, block);
        } else if (slot->state == SLOT_SPAWNED) {
            if (SV_OverRateLimit(slot)) continue;
            SV_SendClientDatagram(slot);
        } else if (chan.download_message.cur_size > 0 || chan.message.cur_size > 0 ||
                   Sys_CurrentTime() - chan.last_sent > kKeepAliveMs) {
            // Signing on or dropped: reliable data, download chunks and a
            // keep-alive.
            Netchan_Send(&chan, chan.download_message.cur_size, chan.download_message.data);
            SZ_Reset(&chan.download_message);
        }
    }
}
