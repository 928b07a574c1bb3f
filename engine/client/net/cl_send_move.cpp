// The move packet: the frame's command is built by the input room and sent
// here with the two before it; while connected but not active the chunk
// requests of a download or a keep-alive go out instead.
#include "engine/client/net/cl_send_move.h"

#include <cstdio>

#include "engine/client/cinematic/cin.h"
#include "engine/client/client.h"
#include "engine/client/input/cl_input.h"
#include "engine/client/net/cl_download.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/md4.h"
#include "engine/foundation/net_patch.h"

namespace {

// The move as the patch library's send-rate hook sees it.
PatchSendMove SendMoveView(int sequence) {
    PatchSendMove move{};
    move.cmd = &cl.cmds[sequence & CMD_MASK];
    move.prev = &cl.cmds[(sequence - 1) & CMD_MASK];
    move.outgoing_sequence = &cls.channel.outgoing_sequence;
    move.incoming_sequence = cls.channel.incoming_sequence;
    const int16_t* velocity = cl.frame.player_state.move.velocity;
    move.player_still = velocity[0] == 0 && velocity[1] == 0 && cls.channel.message.cur_size == 0 &&
                        cls.channel.reliable_length == 0;
    const int own = cl.player_number + 1;
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState& s = cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()];
        if (s.number != own) continue;
        move.own_in_frame = 1;
        move.own_unmoved = s.origin[0] == s.old_origin[0] && s.origin[1] == s.old_origin[1] &&
                           s.origin[2] == s.old_origin[2];
        break;
    }
    return move;
}

}  // namespace

void CL_SendMove() {
    int sequence = cls.channel.outgoing_sequence;
    const int slot = sequence & CMD_MASK;
    cl.cmd_time[slot] = cls.real_time;
    CL_CreateMoveCommand(&cl.cmd);
    cl.cmds[slot] = cl.cmd;

    if (cls.state == CONN_DISCONNECTED || cls.state == CONN_CONNECTING) return;

    if (cls.state == CONN_CONNECTED) {
        if (const auto requests = net_patch.hooks.chunk_requests) {
            // The patch library paces the requests of every chunked download.
            uint8_t data[256];
            const int length = requests(data, sizeof(data));
            if (length > 0 && length <= static_cast<int>(sizeof(data))) {
                Netchan_Send(&cls.channel, length, data);
                return;
            }
        } else if (CL_ChunkedDownloadActive()) {
            const int chunk = CL_NextChunkToRequest();
            if (chunk >= 0) {
                // The string command ends in 0xFF instead of a terminator.
                uint8_t data[64];
                const int length = snprintf(reinterpret_cast<char*>(data) + 1, sizeof(data) - 2, "nextdl2 %i", chunk);
                data[0] = CLMSG_STRINGCMD;
                data[length + 1] = 0xFF;
                Netchan_Send(&cls.channel, length + 2, data);
                CL_NoteChunkRequest(chunk);
                return;
            }
        }
        if (!cls.channel.message.cur_size && cls.real_time - cls.channel.last_sent <= 1000) return;
        Netchan_Send(&cls.channel, 0, nullptr);
        return;
    }

    if (const auto send_rate = net_patch.hooks.send_rate) {
        // The patch library decides when a move packet goes out; it may fold
        // this command into the one before and move the outgoing sequence.
        PatchSendMove move = SendMoveView(sequence);
        if (!send_rate(&move)) return;
        sequence = cls.channel.outgoing_sequence;
    }

    if (cvar_userinfo_modified) {
        cvar_userinfo_modified = 0;
        Msg_WriteByte(&cls.channel.message, CLMSG_USERINFO);
        Msg_WriteString(&cls.channel.message, Cvar_UserInfo());
    }
    if (cl.cmd.buttons && cl.cinematic_time > 0 && !cl.attract_loop && cls.real_time - cl.cinematic_time > 1000)
        Cin_Finish();

    uint8_t data[128];
    SizeBuffer buf;
    SZ_Setup(&buf, data, sizeof(data));
    Msg_WriteByte(&buf, CLMSG_MOVE);
    const int checksum_index = buf.cur_size;
    Msg_WriteByte(&buf, 0);
    const ConsoleVariable* nodelta = cl_vars.nodelta;
    const bool full = (nodelta && nodelta->value != 0) || !cl.frame.valid || cls.demo_waiting;
    Msg_WriteLong(&buf, full ? -1 : cl.frame.server_frame);

    static const UserCommand kZero{};
    const UserCommand* oldest = &cl.cmds[(sequence - 2) & CMD_MASK];
    const UserCommand* middle = &cl.cmds[(sequence - 1) & CMD_MASK];
    const UserCommand* newest = &cl.cmds[sequence & CMD_MASK];
    Msg_WriteDeltaUserCommand(&buf, &kZero, oldest);
    Msg_WriteDeltaUserCommand(&buf, oldest, middle);
    Msg_WriteDeltaUserCommand(&buf, middle, newest);

    data[checksum_index] = Com_MoveChecksum(data + checksum_index + 1, buf.cur_size - checksum_index - 1, sequence,
                                            cls.challenge);
    Netchan_Send(&cls.channel, buf.cur_size, data);
}

