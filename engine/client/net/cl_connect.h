// The connection: challenge and connect requests, the packets received each
// frame, the connectionless replies, and the reliable string commands.
#pragma once

#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"

// Commands the patch record hands out: "reconnect", "pingservers".
void ReconnectCommand();
void PingServersCommand();
void CL_CloseConnection();
void CL_SendCommandLineToServer();
void CL_ReceivePackets();
void CL_ConnectionlessPacket(NetAddress from, SizeBuffer* msg);
void CL_SendConnectRequest();
void CL_CheckResend();
void CL_RegisterConnectCommands();
// The network message buffer the packets are read into.
SizeBuffer* CL_NetMessage();
// Writes a string command into the reliable buffer.
void CL_WriteStringCommand(const char* text);
