// Reading the server's packets: connectionless text commands go to their
// handlers; a sequenced packet goes through the channel of the slot it
// belongs to (same host, same qport) and then to the client message reader.
// A packet that belongs to nobody is ignored.
#include "engine/foundation/common.h"
#include "engine/foundation/net.h"
#include "engine/foundation/net_patch.h"
#include "engine/server/server.h"

namespace {

constexpr int kSequencedHeader = NETCHAN_HEADER + 2;   // sequence, acknowledgement, qport

bool Connectionless(const SizeBuffer& msg) {
    return msg.cur_size >= 4 && msg.data[0] == 0xff && msg.data[1] == 0xff && msg.data[2] == 0xff &&
           msg.data[3] == 0xff;
}

}  // namespace

void SV_ReadPackets() {
    NetAddress from{};
    while (NET_GetPacket(NETSRC_SERVER, &from, &sv_incoming)) {
        if (Connectionless(sv_incoming)) {
            // With the patch library a server playing a demo answers nobody.
            if (!(net_patch.flags.demo_no_connectionless && sv.state == SERVER_DEMO && sv.demo_file))
                SV_ConnectionlessPacket(from, &sv_incoming);
            continue;
        }
        if (sv_incoming.cur_size < kSequencedHeader) continue;
        Msg_BeginReading(&sv_incoming);
        Msg_ReadLong(&sv_incoming);
        Msg_ReadLong(&sv_incoming);
        const int qport = Msg_ReadShort(&sv_incoming) & 0xffff;

        for (int i = 0; i < svs.max_clients; ++i) {
            ClientSlot* slot = &svs.clients[i];
            if (slot->state == SLOT_FREE) continue;
            if (!NET_SameHost(from, slot->channel.remote)) continue;
            if ((slot->channel.qport & 0xffff) != qport) continue;
            if (slot->channel.remote.port != from.port) {
                Com_Print("SV_ReadPackets: fixing up a translated port\n");
                slot->channel.remote.port = from.port;
            }
            if (Netchan_Accept(&slot->channel, &sv_incoming) && slot->state != SLOT_ZOMBIE) {
                slot->last_message = svs.real_time;
                slot->channel_heard = 1;
                SV_ReadClientMessage(slot, &sv_incoming);
                // With the patch library a client signing on gets its answer
                // now, not with the next server frame.
                if (net_patch.flags.send_signon_now && slot->state == SLOT_CONNECTED &&
                    Netchan_ReliablePending(&slot->channel))
                    Netchan_Send(&slot->channel, 0, nullptr);
            }
            break;
        }
    }
    // Userinfo changes and download requests that waited for their interval.
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state != SLOT_CONNECTED && slot->state != SLOT_SPAWNED) continue;
        SV_ApplyPendingUserinfo(slot);
        SV_RunPendingDownload(slot);
    }
    SV_LogFlush();
}
