// A network address as the engine and the patch library hold it, and the two
// sides of the datagram layer. Copied by value everywhere.
#pragma once

#include <cstdint>

enum NETADR_KIND : int32_t {
    NETADR_LOOPBACK = 0,
    NETADR_BROADCAST = 1,  // IP broadcast
    NETADR_IP = 2,
    NETADR_IPX = 3,
    NETADR_BROADCAST_IPX = 4,
};

enum NETSRC : int {
    NETSRC_CLIENT = 0,
    NETSRC_SERVER = 1,
};

struct NetAddress {
    NETADR_KIND kind;
    uint8_t ip[4];    // IPv4 address, network order
    uint8_t ipx[10];  // IPX network number (4 bytes) and node (6 bytes)
    uint16_t port;    // network byte order
};
static_assert(sizeof(NetAddress) == 20);
