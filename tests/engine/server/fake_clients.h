// Players for the server's tests: the fake game's client entries (connect,
// begin, userinfo, commands, think) with a record of every call, and a
// client on the in-process loopback queue that speaks the channel protocol
// to the server directly (one at a time: the loopback queue does not tell
// clients apart).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/foundation/md4.h"
#include "engine/foundation/netchan.h"
#include "fake_game.h"

struct GameClient {
    GameClientHeader head;
};

namespace fake {

inline std::array<GameClient, 16> clients;

struct ClientCalls {
    int connects = 0, begins = 0, disconnects = 0;
    std::vector<std::string> connect_userinfo;   // as the game saw it
    std::vector<std::string> userinfo_changes;
    std::vector<std::string> commands;           // the words, joined by blanks
    std::vector<UserCommand> thinks;
};
inline ClientCalls client_calls;
inline bool refuse_connect = false;

inline int SlotOf(Edict* ent) { return static_cast<int>(ent - edicts.data()) - 1; }

inline int ClientConnect(Edict* ent, char* userinfo) {
    ++client_calls.connects;
    client_calls.connect_userinfo.push_back(userinfo);
    if (refuse_connect) return 0;
    ent->head.client = &clients[static_cast<size_t>(SlotOf(ent))];
    return 1;
}
inline void ClientBegin(Edict* ent) {
    ++client_calls.begins;
    ent->head.in_use = 1;
    ent->head.client = &clients[static_cast<size_t>(SlotOf(ent))];
}
inline void ClientUserinfoChanged(Edict*, char* userinfo) { client_calls.userinfo_changes.push_back(userinfo); }
inline void ClientDisconnect(Edict*) { ++client_calls.disconnects; }
inline void ClientCommand(Edict*) {
    std::string words;
    for (int i = 0; i < Cmd_ArgCount(); ++i) {
        if (i) words += ' ';
        words += Cmd_Arg(static_cast<unsigned>(i));
    }
    client_calls.commands.push_back(words);
}
inline void ClientThink(Edict*, UserCommand* cmd) { client_calls.thinks.push_back(*cmd); }

// The engine with the fake game and its client entries.
inline void StartEngineWithClients() {
    StartEngine();
    client_calls = ClientCalls{};
    refuse_connect = false;
    clients.fill(GameClient{});
    exports.client_connect = ClientConnect;
    exports.client_begin = ClientBegin;
    exports.client_userinfo_changed = ClientUserinfoChanged;
    exports.client_disconnect = ClientDisconnect;
    exports.client_command = ClientCommand;
    exports.client_think = ClientThink;
}

inline NetAddress Loopback() {
    NetAddress a{};
    a.kind = NETADR_LOOPBACK;
    return a;
}

// Drains whatever waits for the client side of the loopback queue.
inline std::vector<std::vector<uint8_t>> TakeClientPackets() {
    std::vector<std::vector<uint8_t>> packets;
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    NetAddress from{};
    while (NET_GetPacket(NETSRC_CLIENT, &from, &msg)) packets.emplace_back(storage, storage + msg.cur_size);
    return packets;
}

// A connectionless request from the loopback client, handled at once; the
// reply text (after the -1 header), or "" for none.
inline std::string Ask(const std::string& text) {
    TakeClientPackets();
    Netchan_SendConnectionless(NETSRC_CLIENT, Loopback(), static_cast<int>(text.size()), text.data());
    SV_ReadPackets();
    std::string reply;
    for (const auto& p : TakeClientPackets())
        if (p.size() >= 4) reply += std::string(p.begin() + 4, p.end());
    return reply;
}

// A connected client on the loopback queue.
struct LoopClient {
    NetChannel chan{};
    int qport = 4242;

    // Sends "connect" and opens the channel; the server's reply.
    std::string Connect(const std::string& userinfo, int challenge = 0) {
        const std::string reply = Ask("connect 32 " + std::to_string(qport) + " " + std::to_string(challenge) +
                                      " \"" + userinfo + "\"");
        Netchan_Open(NETSRC_CLIENT, &chan, Loopback(), qport);
        return reply;
    }
    // One packet with these bytes as unreliable data, read by the server.
    void Send(const std::vector<uint8_t>& bytes) {
        Cvar_SetForced("qport", std::to_string(qport).c_str());
        Netchan_Send(&chan, static_cast<int>(bytes.size()), bytes.data());
        SV_ReadPackets();
    }
    void SendString(const std::string& text) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(CLMSG_STRINGCMD)};
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        Send(bytes);
    }
    // The message bodies of the server's packets that wait for us.
    std::vector<std::vector<uint8_t>> Receive() {
        std::vector<std::vector<uint8_t>> bodies;
        for (auto& p : TakeClientPackets()) {
            SizeBuffer msg;
            SZ_Setup(&msg, p.data(), static_cast<int>(p.size()));
            msg.cur_size = static_cast<int>(p.size());
            if (!Netchan_Accept(&chan, &msg)) continue;
            bodies.emplace_back(p.begin() + msg.read_pos, p.end());
        }
        return bodies;
    }
};

// The move message: checksum, last frame, three commands (oldest first),
// keyed for the packet the channel sends next.
inline std::vector<uint8_t> MoveMessage(const NetChannel& chan, int challenge, int last_frame,
                                        const UserCommand (&cmds)[3]) {
    uint8_t storage[128];
    SizeBuffer m;
    SZ_Setup(&m, storage, sizeof(storage));
    Msg_WriteByte(&m, CLMSG_MOVE);
    Msg_WriteByte(&m, 0);
    Msg_WriteLong(&m, last_frame);
    const UserCommand zero{};
    Msg_WriteDeltaUserCommand(&m, &zero, &cmds[0]);
    Msg_WriteDeltaUserCommand(&m, &cmds[0], &cmds[1]);
    Msg_WriteDeltaUserCommand(&m, &cmds[1], &cmds[2]);
    storage[1] = Com_MoveChecksum(storage + 2, m.cur_size - 2, chan.outgoing_sequence, challenge);
    return std::vector<uint8_t>(storage, storage + m.cur_size);
}

}  // namespace fake
