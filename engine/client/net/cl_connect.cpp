// The connection: reading packets, the connectionless replies a client
// answers, the connect handshake, time-outs, closing, and the connection
// commands (connect, reconnect, rcon, pingservers).
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/client/cinematic/cin.h"
#include "engine/client/menu/menu.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/sound/snd.h"
#include "engine/client/net/cl_demo.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/foundation/net_patch.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/seams.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"
#include "shared/names.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"

namespace {

// Carries the client from disconnected to connected and back, with cls.state as the state that its
// functions share. A connect command or a running local server sets CONN_CONNECTING;
// CL_CheckResend then asks for a challenge, the reply leads to CL_SendConnectRequest, and
// "client_connect" opens the channel and queues "new". CL_ReceivePackets reads everything into one
// buffer and splits connectionless packets from those of the channel. CL_CloseConnection undoes it
// all, and the commands that start a new attempt call it before they set the new state, because it
// resets state and timer.
uint8_t g_net_message_buffer[MAX_MSGLEN];
SizeBuffer g_net_message;
// Set by the first CL_NetMessage call, which ties the buffer to its storage.
bool g_net_message_ready = false;

bool ParseServerAddress(const char* text, NetAddress* address) {
    if (!NET_ParseAddress(text, address)) return false;
    // An address given without a port gets the standard server port, in network byte order like
    // the parsed ones.
    if (address->port == 0) address->port = WS_htons(PORT_SERVER);
    return true;
}

// Connection replies count only from the server we are connecting to.
bool FromConnectingServer(NetAddress from) {
    return cls.state == CONN_CONNECTING && NET_SameAddress(from, cls.server_address);
}

void ConnectCommand() {
    if (Cmd_ArgCount() != 2) {
        Com_Print("usage: connect <server>\n");
        return;
    }
    // A server running in this program is shut down, otherwise the connection is closed directly.
    if (CL_LocalServerRunning())
        Com_Seams().sv_shutdown("Server quit\n", 0);
    else
        CL_CloseConnection();
    NET_Enable(1);
    // After the shutdown branch the client may still hold a connection; after the other branch
    // this call returns at once.
    CL_CloseConnection();
    cls.state = CONN_CONNECTING;
    Str_Copy(cls.server_name, Cmd_Arg(1), sizeof(cls.server_name));
    // A time far in the past makes the 3000 ms wait in CL_CheckResend count as over, so the first
    // request goes out on its next call.
    cls.connect_time = -99999;
}

}  // namespace

void ReconnectCommand() {
    // Reconnecting is refused while a download file is open.
    if (CL_DownloadFileOpen()) return;
    S_StopAllSounds();
    // The channel is already open at this stage, so asking for the sign-on again with "new" is
    // enough and no new handshake is made.
    if (cls.state == CONN_CONNECTED) {
        Com_Print("reconnecting...\n");
        CL_WriteStringCommand("new");
        return;
    }
    if (!cls.server_name[0]) return;
    if (cls.state < CONN_CONNECTED) cls.connect_time = -99999;
    if (cls.state == CONN_ACTIVE) {
        CL_CloseConnection();
        // Set after closing, which zeroes the timer. Half of the 3000 ms wait counts as over, so
        // the challenge request follows about 1.5 seconds later.
        cls.connect_time = static_cast<float>(cls.real_time - 1500);
    }
    cls.state = CONN_CONNECTING;
    Com_Print("reconnecting...\n");
}

namespace {

void RconCommand() {
    if (!cl_vars.rcon_password || !cl_vars.rcon_password->text[0]) {
        Com_Print("You must set 'rcon_password' before\nissuing an rcon command.\n");
        return;
    }
    NET_Enable(1);
    // Four 0xff bytes read as the long -1, the mark of a connectionless packet. The hex escape
    // ends at the "r", which is not a hex digit.
    std::string text = "\xff\xff\xff\xffrcon ";
    text += cl_vars.rcon_password->text;
    text += ' ';
    // The arguments are joined again with single spaces, so "rcon map x" ends in "map x " after
    // the password.
    for (int i = 1; i < Cmd_ArgCount(); ++i) {
        text += Cmd_Arg(static_cast<unsigned>(i));
        text += ' ';
    }
    NetAddress to{};
    // With a connection the command goes to that server; otherwise rcon_address has to name one.
    if (cls.state >= CONN_CONNECTED) {
        to = cls.channel.remote;
    } else {
        if (!cl_vars.rcon_address || !cl_vars.rcon_address->text[0]) {
            Com_Print("You must either be connected,\nor set the 'rcon_address' cvar\nto issue rcon commands\n");
            return;
        }
        if (!ParseServerAddress(cl_vars.rcon_address->text, &to)) {
            Com_Print("Bad address: %s\n", cl_vars.rcon_address->text);
            return;
        }
    }
    // One packet, terminating zero included; a line too long for a packet is refused.
    if (text.size() + 1 > static_cast<size_t>(MAX_MSGLEN)) {
        Com_Print("rcon: command too long\n");
        return;
    }
    // The target is remembered before sending, because CL_ConnectionlessPacket accepts a "print"
    // outside the handshake just from this address. Closing the connection clears the mark.
    cls.rcon_target = to;
    cls.rcon_sent = 1;
    NET_SendPacket(NETSRC_CLIENT, static_cast<int>(text.size() + 1), text.c_str(), to);
}

}  // namespace

// Asks for server information by broadcast and from each filled address book entry. The answers
// come back later as "info" packets.
void PingServersCommand() {
    PatchScreenSlots& browser = engine_patch_record.screen;
    if (browser.ping_start) browser.ping_start();
    NET_Enable(1);
    Com_Print("pinging broadcast...\n");
    const ConsoleVariable* noudp = Cvar_FindOrCreate("noudp", "0", CVAR_WRITE_PROTECTED);
    const ConsoleVariable* noipx = Cvar_FindOrCreate("noipx", "0", CVAR_WRITE_PROTECTED);
    char text[32];
    snprintf(text, sizeof(text), "info %i", PROTOCOL_VERSION);
    // The length leaves out the terminating zero, unlike the rcon packet.
    const int length = static_cast<int>(strlen(text));
    if (noudp->value == 0) {
        NetAddress to{};
        to.kind = NETADR_BROADCAST;
        to.port = WS_htons(PORT_SERVER);
        Netchan_SendConnectionless(NETSRC_CLIENT, to, length, text);
    }
    if (noipx->value == 0) {
        NetAddress to{};
        to.kind = NETADR_BROADCAST_IPX;
        to.port = WS_htons(PORT_SERVER);
        Netchan_SendConnectionless(NETSRC_CLIENT, to, length, text);
    }
    // 16 entries of the address book, or as many as the patch record says
    // (the browser stores the master's list from 16 on).
    const int entries = std::clamp(int(browser.ping_book_entries), 16, PATCH_PING_BOOK_CAPACITY);
    for (int i = 0; i < entries; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "adr%i", i);
        const char* address_text = Cvar_String(name);
        if (!address_text[0]) continue;
        Com_Print("pinging %s...\n", address_text);
        NetAddress to{};
        if (!ParseServerAddress(address_text, &to)) {
            Com_Print("Bad address: %s\n", address_text);
            // A bad entry is reported and skipped; the rest of the book is still pinged.
            continue;
        }
        // A true result means that the hook took over this ping, so the plain packet is not sent
        // as well.
        if (browser.ping_send && browser.ping_send(&to, text)) continue;
        Netchan_SendConnectionless(NETSRC_CLIENT, to, length, text);
    }
}

// Hands out the one receive buffer. Its contents last until the next packet is read, so text
// needed longer has to be copied.
SizeBuffer* CL_NetMessage() {
    if (!g_net_message_ready) {
        SZ_Setup(&g_net_message, g_net_message_buffer, sizeof(g_net_message_buffer));
        g_net_message_ready = true;
    }
    return &g_net_message;
}

void CL_RegisterConnectCommands() {
    Cmd_AddCommand("connect", ConnectCommand);
    Cmd_AddCommand("reconnect", ReconnectCommand);
    Cmd_AddCommand("rcon", RconCommand);
}

void CL_SendCommandLineToServer() {
    const char* word = Cmd_Arg(0);
    // Words that start with + or - stay here even in a running game; they are reported as unknown
    // rather than sent to the server.
    if (cls.state != CONN_ACTIVE || word[0] == '+' || word[0] == '-') {
        Com_Print("Unknown command \"%s\"\n", word);
        return;
    }
    std::string line = word;
    if (Cmd_ArgCount() > 1) {
        line += ' ';
        line += Cmd_ArgsText();
    }
    CL_WriteStringCommand(line.c_str());
}

// ---- Packets --------------------------------------------------------------------------

void CL_ReceivePackets() {
    SizeBuffer* msg = CL_NetMessage();
    NetAddress from{};
    while (NET_GetPacket(NETSRC_CLIENT, &from, msg)) {
        Msg_BeginReading(msg);
        // The size is tested first, so a packet under four bytes is not read as a mark.
        if (msg->cur_size >= 4 && Msg_ReadLong(msg) == -1) {
            CL_ConnectionlessPacket(from, msg);
            continue;
        }
        // In these two states no channel is open, so a sequenced packet belongs to nothing and is
        // dropped.
        if (cls.state == CONN_DISCONNECTED || cls.state == CONN_CONNECTING) continue;
        if (msg->cur_size < 8) {
            Com_Print("%s: Runt packet\n", NET_AddressText(from));
            continue;
        }
        if (!NET_SameAddress(from, cls.channel.remote)) {
            Com_DevPrint("%s:sequenced packet without connection\n", NET_AddressText(from));
            continue;
        }
        // Zero means that the packet is to be ignored, 2 sends it to the parser for late messages,
        // and other values are read as a normal server message.
        const int accepted = Netchan_Accept(&cls.channel, msg);
        if (!accepted) continue;
        if (accepted == 2)
            CL_ParseLateMessage(msg);
        else
            CL_ParseServerMessage(msg);
    }

    // Checked after the queue is emptied, so packets that were already waiting are handled first.
    // The variable is in seconds, the clock in milliseconds: a value of 120 allows 120000 ms.
    if (cls.state >= CONN_CONNECTED && cl_vars.timeout &&
        static_cast<float>(cls.real_time - cls.channel.last_received) > cl_vars.timeout->value * 1000.0f) {
        // The connection closes on the sixth call in a row over the limit. One call within it
        // starts the count again, so a single long stall of the program does not end the game.
        if (++cl.timeout_count > 5) {
            Com_Print("\nServer connection timed out.\n");
            CL_CloseConnection();
            return;
        }
    } else {
        cl.timeout_count = 0;
    }
}

// Answers one packet that carries the -1 mark. The first word of its line picks the reply, and
// what follows the line is read by the branch that needs it.
void CL_ConnectionlessPacket(NetAddress from, SizeBuffer* msg) {
    // The caller has already read the mark, so reading starts over and skips it here.
    Msg_BeginReading(msg);
    Msg_ReadLong(msg);
    // The line is copied: Cmd_Tokenize and the readers below reuse buffers.
    char line[MSG_MAX_STRING];
    Str_Copy(line, Msg_ReadStringLine(msg), sizeof(line));
    Cmd_Tokenize(line, 0);
    const std::string word = Cmd_Arg(0);
    Com_Print("%s: %s\n", NET_AddressText(from), word.c_str());

    if (word == "client_connect") {
        // A repeated reply would otherwise open the channel anew in the middle of the sign-on.
        if (cls.state == CONN_CONNECTED) {
            Com_Print("Dup connect received.  Ignored.\n");
            return;
        }
        if (!FromConnectingServer(from)) {
            Com_DevPrint("client_connect from %s ignored\n", NET_AddressText(from));
            return;
        }
        // The channel has to be open before "new" is queued, because CL_WriteStringCommand writes
        // into the channel's own buffer.
        Netchan_Open(NETSRC_CLIENT, &cls.channel, from, cls.qport);
        CL_WriteStringCommand("new");
        cls.state = CONN_CONNECTED;
        return;
    }
    if (word == "info") {
        char text[MSG_MAX_STRING];
        Str_Copy(text, Msg_ReadString(msg), sizeof(text));
        Com_Print("%s", text);
        // A true result means that the hook used the reply; otherwise the server goes to the
        // menu's list.
        if (engine_patch_record.screen.status_reply && engine_patch_record.screen.status_reply(&from, text)) return;
        Menu_AddFoundServer(from, text);
        return;
    }
    if (word == "cmd") {
        // The text that follows is run as console commands, so it is taken from this machine
        // alone.
        if (!NET_IsLoopback(from)) {
            Com_Print("Command packet from remote host.  Ignored.\n");
            return;
        }
        SdlWin_BringToFront(video.window);
        char text[MSG_MAX_STRING];
        Str_Copy(text, Msg_ReadString(msg), sizeof(text));
        Cbuf_AddTextFrom(text, CMD_SOURCE_NETWORK);
        // The line break ends the command, so that later text in the buffer does not join it.
        Cbuf_AddTextFrom("\n", CMD_SOURCE_NETWORK);
        return;
    }
    if (word == "print") {
        // Refusals while connecting, and the answers to our remote commands.
        const bool rcon_reply = cls.rcon_sent && NET_SameAddress(from, cls.rcon_target);
        if (!FromConnectingServer(from) && !rcon_reply) {
            Com_DevPrint("print from %s ignored\n", NET_AddressText(from));
            return;
        }
        Com_Print("%s", Msg_ReadString(msg));
        return;
    }
    if (word == "ping") {
        Netchan_PrintConnectionless(NETSRC_CLIENT, from, "ack");
        return;
    }
    if (word == "challenge") {
        if (!FromConnectingServer(from)) {
            Com_DevPrint("challenge from %s ignored\n", NET_AddressText(from));
            return;
        }
        // The number is stored first, since CL_SendConnectRequest puts it into its packet.
        cls.challenge = Text_ToInt(Cmd_Arg(1));
        CL_SendConnectRequest();
        return;
    }
    if (word == "echo") {
        // The text is passed as an argument and not as the format, so percent signs in it stay
        // plain characters.
        Netchan_PrintConnectionless(NETSRC_CLIENT, from, "%s", Cmd_Arg(1));
        return;
    }
    Com_Print("Unknown command.\n");
}

void CL_SendConnectRequest() {
    NetAddress address{};
    if (!ParseServerAddress(cls.server_name, &address)) {
        Com_Print("Bad server address\n");
        cls.connect_time = 0;
        return;
    }
    // FromConnectingServer compares replies with this address, so it is stored before the request
    // leaves.
    cls.server_address = address;
    cls.qport = static_cast<int>(Cvar_Value("qport"));
    // The request carries the whole user info, so earlier changes need no separate update.
    cvar_userinfo_modified = 0;
    // The patch library announces what it accepts (" cmp=1") and starts its
    // per-connection values over.
    char suffix[32] = "";
    if (net_patch.hooks.connect_suffix) net_patch.hooks.connect_suffix(suffix, sizeof(suffix));
    // Ends the text whatever the hook wrote into the buffer.
    suffix[sizeof(suffix) - 1] = 0;
    Netchan_PrintConnectionless(NETSRC_CLIENT, address, "connect %i %i %i \"%s\"%s\n", PROTOCOL_VERSION, cls.qport,
                                cls.challenge, Cvar_UserInfo(), suffix);
}

// Drives the handshake by time. Repeating the challenge request makes up for packets lost on the
// way.
void CL_CheckResend() {
    // A local server needs no challenge round: the connect request goes to it directly.
    if (cls.state == CONN_DISCONNECTED && CL_LocalServerRunning()) {
        cls.state = CONN_CONNECTING;
        Str_Copy(cls.server_name, "localhost", sizeof(cls.server_name));
        CL_SendConnectRequest();
        return;
    }
    if (cls.state != CONN_CONNECTING) return;
    // With a last request at 10000 ms, the next goes out at 13000 or later.
    if (static_cast<float>(cls.real_time) - cls.connect_time < 3000.0f) return;

    NetAddress address{};
    if (!ParseServerAddress(cls.server_name, &address)) {
        Com_Print("Bad server address\n");
        // Leaving the connecting state stops the retries, which would print the same message again
        // and again.
        cls.state = CONN_DISCONNECTED;
        return;
    }
    cls.server_address = address;
    cls.connect_time = static_cast<float>(cls.real_time);
    Com_Print("Connecting to %s...\n", cls.server_name);
    Netchan_PrintConnectionless(NETSRC_CLIENT, address, "getchallenge\n");
}

void CL_CloseConnection() {
    // A second call does nothing, so callers need not check the state first.
    if (cls.state == CONN_DISCONNECTED) return;

    if (cl_vars.timedemo && cl_vars.timedemo->value != 0 && cl.timedemo_start) {
        const int ms = Sys_ElapsedMs() - cl.timedemo_start;
        // The test keeps the division below from a zero time. As an example, 1000 frames in 20000
        // ms print as 50.0 fps.
        if (ms > 0)
            Com_Print("%i frames, %3.1f seconds: %3.1f fps\n", cl.timedemo_frames, ms / 1000.0,
                      cl.timedemo_frames * 1000.0 / ms);
    }
    ref.SetRawPalette(nullptr);
    M_CloseAllMenus();
    cls.connect_time = 0;
    Cin_Stop();
    if (cls.demo_recording) CL_StopRecording();

    // Only a channel that was opened has somewhere to send the goodbye.
    if (cls.state >= CONN_CONNECTED) {
        static const uint8_t kDisconnect[] = {CLMSG_STRINGCMD, 'd', 'i', 's', 'c', 'o', 'n', 'n', 'e', 'c', 't'};
        // The goodbye is sent three times because a single packet can get lost and none is sent
        // again later.
        for (int i = 0; i < 3; ++i) Netchan_Send(&cls.channel, sizeof(kDisconnect), kDisconnect);
    }

    CL_ClearLevelState();
    CL_AbandonDownload();
    // The state changes after the goodbye, whose test above needs the old value.
    cls.state = CONN_DISCONNECTED;
    cls.rcon_sent = 0;
}

// Queues the command and sends nothing itself. The channel has to be open, since the bytes go into
// its message buffer.
void CL_WriteStringCommand(const char* text) {
    Msg_WriteByte(&cls.channel.message, CLMSG_STRINGCMD);
    Msg_WriteString(&cls.channel.message, text);
}
