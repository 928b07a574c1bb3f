// Client slots: dropping one, applying a player's userinfo, reading the
// packets a connected client sends and running its moves. Everything here
// reads data from the network: every read is bounded, a malformed packet
// drops only the slot that sent it.
#include <cstdlib>
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/md4.h"
#include "engine/server/server.h"
#include "shared/names.h"

ClientSlot* sv_client = nullptr;
Edict* sv_player = nullptr;

namespace {

constexpr int kDefaultRate = 5000;
constexpr int kMinRate = 100;
constexpr int kMaxRate = 15000;
constexpr int kMinVersion = 100;
// Beyond this many lost packets the older commands are not replayed.
constexpr int kMaxReplayedDrops = 20;

void DropBadPacket(ClientSlot* slot, const char* message) {
    Com_Print("%s", message);
    SV_DisconnectClient(slot);
}

// Reads the move message after its kind byte; false ends the packet.
bool ReadMove(ClientSlot* slot, SizeBuffer* msg) {
    const int checksum_position = msg->read_pos;
    const int checksum = Msg_ReadByte(msg);
    const int last_frame = Msg_ReadLong(msg);
    UserCommand null_cmd{}, oldest{}, older{}, newest{};
    Msg_ReadDeltaUserCommand(msg, &null_cmd, &oldest);
    Msg_ReadDeltaUserCommand(msg, &oldest, &older);
    Msg_ReadDeltaUserCommand(msg, &older, &newest);
    // A cut move is never checked or run: its bytes are not all there.
    if (Msg_ReadPastEnd(msg)) {
        DropBadPacket(slot, "SV_ReadClientMessage: badread\n");
        return false;
    }

    if (last_frame != slot->last_frame) {
        slot->last_frame = last_frame;
        if (last_frame > 0) {
            const SentFrame& sent = slot->frames[last_frame & UPDATE_MASK];
            slot->frame_latency[last_frame & (LATENCY_COUNTS - 1)] = svs.real_time - sent.sent_time;
        }
    }
    if (slot->state != SLOT_SPAWNED) {
        slot->last_frame = -1;
        return true;
    }

    const int length = msg->read_pos - checksum_position - 1;
    const uint8_t computed = Com_MoveChecksum(msg->data + checksum_position + 1, length,
                                              slot->channel.incoming_sequence, slot->challenge);
    if (computed != checksum) {
        Com_DevPrint("Failed command checksum for %s\n", slot->name);
        return false;
    }

    if (sv_vars.paused->value == 0) {
        int dropped = slot->channel.dropped;
        if (dropped < kMaxReplayedDrops) {
            while (dropped > 2) {
                SV_RunClientMove(slot, &slot->last_cmd);
                --dropped;
            }
            if (dropped > 1) SV_RunClientMove(slot, &oldest);
            if (dropped > 0) SV_RunClientMove(slot, &older);
        }
        SV_RunClientMove(slot, &newest);
    }
    slot->last_cmd = newest;
    slot->played = 1;
    return true;
}

}  // namespace

void SV_RemoveInfoKey(char* userinfo, const char* key) {
    // A sender may repeat a key; every copy goes.
    for (;;) {
        const size_t before = strlen(userinfo);
        Info_DeleteKey(userinfo, key);
        if (strlen(userinfo) == before) return;
    }
}

bool SV_StampAddress(char* userinfo, NetAddress address) {
    userinfo[MAX_USERINFO - 1] = 0;
    SV_RemoveInfoKey(userinfo, "ip");
    char text[NET_ADDRESS_TEXT];
    Str_Copy(text, NET_AddressText(address), sizeof(text));
    Info_SetValue(userinfo, "ip", text);
    return strcmp(Info_GetValue(userinfo, "ip"), text) == 0;
}

void SV_DisconnectClient(ClientSlot* slot) {
    Msg_WriteByte(&slot->channel.message, svc_disconnect);
    if (slot->state == SLOT_SPAWNED && ge && slot->edict) {
        SV_GameCallScope in_game;
        ge->client_disconnect(slot->edict);
    }
    SV_FreeDownload(slot);
    slot->state = SLOT_ZOMBIE;
    slot->name[0] = 0;
}

void SV_ApplyUserinfo(ClientSlot* slot) {
    SV_StampAddress(slot->userinfo, slot->channel.remote);
    if (ge && slot->edict) {
        SV_GameCallScope in_game;
        ge->client_userinfo_changed(slot->edict, slot->userinfo);
    }
    // The game may rewrite the text; the address stays the channel's.
    SV_StampAddress(slot->userinfo, slot->channel.remote);

    // 7-bit characters; control characters are left out, so a name can never
    // start a new line in the status reply or on the console.
    const char* name = Info_GetValue(slot->userinfo, "name");
    size_t length = 0;
    for (size_t i = 0; name[i] && length < sizeof(slot->name) - 1; ++i) {
        const char c = static_cast<char>(name[i] & 127);
        if (c >= ' ' && c != 127) slot->name[length++] = c;
    }
    slot->name[length] = 0;

    const char* rate = Info_GetValue(slot->userinfo, "rate");
    if (rate[0]) {
        slot->rate = Text_ToInt(rate, kMinRate, kMaxRate, kMinRate);
    } else {
        slot->rate = kDefaultRate;
    }

    const char* version = Info_GetValue(slot->userinfo, "ver");
    const int ver = Text_ToInt(version);
    slot->version = ver < kMinVersion ? kMinVersion : ver;

    const char* level = Info_GetValue(slot->userinfo, "msg");
    if (level[0]) slot->message_level = Text_ToInt(level);
}

void SV_SetUserinfo(ClientSlot* slot, const char* text) {
    char userinfo[MAX_USERINFO];
    Str_Copy(userinfo, text, sizeof(userinfo));
    // A text with no room for the address is not taken: the player keeps the
    // userinfo he had.
    if (!SV_StampAddress(userinfo, slot->channel.remote)) {
        Com_DevPrint("Userinfo from %s refused: no room for the address\n", slot->name);
        return;
    }
    memcpy(slot->userinfo, userinfo, sizeof(userinfo));
    SV_ApplyUserinfo(slot);
}

bool SV_ApplyPendingUserinfo(ClientSlot* slot) {
    if (!slot->userinfo_pending) return false;
    // real_time starts again at every level: a time "in the future" was on
    // an earlier one.
    const int since = svs.real_time - slot->userinfo_time;
    if (since >= 0 && since < USERINFO_INTERVAL_MS && slot->userinfo_time != 0) return false;
    slot->userinfo_pending = 0;
    slot->userinfo_time = svs.real_time ? svs.real_time : 1;
    SV_SetUserinfo(slot, slot->pending_userinfo);
    return true;
}

void SV_RunClientMove(ClientSlot* slot, const UserCommand* cmd) {
    slot->command_msec -= cmd->msec;
    if (slot->command_msec < 0 && sv_vars.enforcetime->value != 0) {
        Com_DevPrint("commandMsec underflow from %s\n", slot->name);
        return;
    }
    // The game gets its own copy; ours is kept as the last command.
    UserCommand copy = *cmd;
    if (ge && slot->edict) {
        SV_GameCallScope in_game;
        ge->client_think(slot->edict, &copy);
    }
}

void SV_ReadClientMessage(ClientSlot* slot, SizeBuffer* msg) {
    sv_client = slot;
    sv_player = slot->edict;
    bool moved = false;
    bool userinfo_applied = false;
    int string_commands = 0;
    for (;;) {
        if (Msg_ReadPastEnd(msg)) {
            DropBadPacket(slot, "SV_ReadClientMessage: badread\n");
            return;
        }
        const int kind = Msg_ReadByte(msg);
        if (kind == -1) return;
        switch (kind) {
            case CLMSG_NOP:
                break;
            case CLMSG_USERINFO:
                // Every change makes the game tell every client: at most one
                // runs per packet and per interval. The newest text waits for
                // its turn, so a change is never lost.
                Str_Copy(slot->pending_userinfo, Msg_ReadString(msg), sizeof(slot->pending_userinfo));
                slot->userinfo_pending = 1;
                if (!userinfo_applied) userinfo_applied = SV_ApplyPendingUserinfo(slot);
                break;
            case CLMSG_MOVE:
                // One move per packet.
                if (moved) return;
                moved = true;
                if (!ReadMove(slot, msg)) return;
                break;
            case CLMSG_STRINGCMD: {
                const char* text = Msg_ReadString(msg);
                if (++string_commands <= MAX_STRING_COMMANDS) SV_RunClientCommand(text);
                if (slot->state == SLOT_ZOMBIE) return;
                break;
            }
            default:
                DropBadPacket(slot, "SV_ReadClientMessage: unknown command char\n");
                return;
        }
    }
}
