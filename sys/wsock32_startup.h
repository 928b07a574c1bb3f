// The system socket start-up behind the forwarders of sys/wsock32.cpp, for a
// library built from that file that supplies its own WSAStartup.
#pragma once

#include "sys/winsock_api.h"

int Wsock_SystemStartup(uint16_t version_requested, WSADATA* data);
