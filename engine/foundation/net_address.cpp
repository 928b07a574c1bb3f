// Network addresses: comparison, text forms, parsing, and the names of the
// socket library's error codes.
#include "engine/foundation/net.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Size of the local copy including its terminator, so the longest accepted text has 127
// characters.
constexpr int NET_PARSE_TEXT = 128;  // longest address text we parse

struct ErrorName {
    int code;
    const char* name;
};

// Searched from the top by NET_ErrorText. Only the names are kept, so a new code needs just one
// more row.
constexpr ErrorName net_error_names[] = {
    {WSAEINTR, "WSAEINTR"},
    {WSAEBADF, "WSAEBADF"},
    {WSAEACCES, "WSAEACCES"},
    {WSAEFAULT, "WSAEFAULT"},
    {WSAEINVAL, "WSAEINVAL"},
    {WSAEMFILE, "WSAEMFILE"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {WSAEINPROGRESS, "WSAEINPROGRESS"},
    {WSAEALREADY, "WSAEALREADY"},
    {WSAENOTSOCK, "WSAENOTSOCK"},
    {WSAEDESTADDRREQ, "WSAEDESTADDRREQ"},
    {WSAEMSGSIZE, "WSAEMSGSIZE"},
    {WSAEPROTOTYPE, "WSAEPROTOTYPE"},
    {WSAENOPROTOOPT, "WSAENOPROTOOPT"},
    {WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {WSAESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
    {WSAEOPNOTSUPP, "WSAEOPNOTSUPP"},
    {WSAEPFNOSUPPORT, "WSAEPFNOSUPPORT"},
    {WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {WSAEADDRINUSE, "WSAEADDRINUSE"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {WSAENETDOWN, "WSAENETDOWN"},
    {WSAENETUNREACH, "WSAENETUNREACH"},
    {WSAENETRESET, "WSAENETRESET"},
    {WSAECONNABORTED, "WSAECONNABORTED"},
    {WSAECONNRESET, "WSAECONNRESET"},
    {WSAENOBUFS, "WSAENOBUFS"},
    {WSAEISCONN, "WSAEISCONN"},
    {WSAENOTCONN, "WSAENOTCONN"},
    {WSAESHUTDOWN, "WSAESHUTDOWN"},
    {WSAETOOMANYREFS, "WSAETOOMANYREFS"},
    {WSAETIMEDOUT, "WSAETIMEDOUT"},
    {WSAECONNREFUSED, "WSAECONNREFUSED"},
    {WSAELOOP, "WSAELOOP"},
    {WSAENAMETOOLONG, "WSAENAMETOOLONG"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {WSASYSNOTREADY, "WSASYSNOTREADY"},
    {WSAVERNOTSUPPORTED, "WSAVERNOTSUPPORTED"},
    {WSANOTINITIALISED, "WSANOTINITIALISED"},
    {WSAEDISCON, "WSAEDISCON"},
    {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"},
    {WSATRY_AGAIN, "WSATRY_AGAIN"},
    {WSANO_RECOVERY, "WSANO_RECOVERY"},
    {WSANO_DATA, "WSANO_DATA"},
};

// The value 0 to 15 of a digit in either letter case, or -1 for any other character, including the
// terminator.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads count bytes written as pairs of hexadecimal digits.
bool ParseHexBytes(const char* text, uint8_t* out, int count) {
    // "1f" gives 1 and 15, stored as 0x1f. The text must have at least 2 * count characters,
    // because both digits of a pair are read before either is checked; bytes before a bad pair are
    // already written.
    for (int i = 0; i < count; i++) {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// A decimal port from 0 to 65535; an empty text is port 0.
bool ParsePort(const char* text, int* port) {
    // Makes "host:" with nothing after the colon mean the same as "host".
    if (!*text) {
        *port = 0;
        return true;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value < 0 || value > 0xffff) return false;
    *port = static_cast<int>(value);
    return true;
}

// Works by fixed positions: eight digits at 0, a colon at 8, twelve digits at 9, a colon at 21 and
// the port from 22. The caller must have checked the length and both colons.
bool ParseIpx(const char* text, NetAddress* address) {
    // Parsed into a local first, so address is not touched unless every part is valid.
    uint8_t bytes[10];
    if (!ParseHexBytes(text, bytes, 4) || !ParseHexBytes(text + 9, bytes + 4, 6)) return false;
    int port;
    if (!ParsePort(text + 22, &port)) return false;
    address->kind = NETADR_IPX;
    std::memcpy(address->ipx, bytes, sizeof bytes);
    address->port = WS_htons(static_cast<uint16_t>(port));
    return true;
}

}  // namespace

// Compares host and port. Broadcast kinds fall into the default case, so a broadcast address does
// not even equal itself.
int NET_SameAddress(NetAddress a, NetAddress b) {
    if (a.kind != b.kind) return 0;
    switch (a.kind) {
        // There is only one loopback peer, so its port and address bytes are not compared.
        case NETADR_LOOPBACK:
            return 1;
        case NETADR_IP:
            return std::memcmp(a.ip, b.ip, sizeof a.ip) == 0 && a.port == b.port;
        case NETADR_IPX:
            return std::memcmp(a.ipx, b.ipx, sizeof a.ipx) == 0 && a.port == b.port;
        default:
            return 0;
    }
}

// Like NET_SameAddress but without the port, so two programs on one machine, or several players
// behind one shared IP address, count as the same host.
int NET_SameHost(NetAddress a, NetAddress b) {
    if (a.kind != b.kind) return 0;
    switch (a.kind) {
        case NETADR_LOOPBACK:
            return 1;
        case NETADR_IP:
            return std::memcmp(a.ip, b.ip, sizeof a.ip) == 0;
        case NETADR_IPX:
            return std::memcmp(a.ipx, b.ipx, sizeof a.ipx) == 0;
        default:
            return 0;
    }
}

int NET_IsLoopback(NetAddress address) {
    return address.kind == NETADR_LOOPBACK;
}

const char* NET_AddressText(NetAddress a) {
    static char text[NET_ADDRESS_TEXT];
    const int port = WS_ntohs(a.port);
    if (a.kind == NETADR_LOOPBACK)
        std::snprintf(text, sizeof text, "loopback");
    else if (a.kind == NETADR_IP)
        std::snprintf(text, sizeof text, "%i.%i.%i.%i:%i", a.ip[0], a.ip[1], a.ip[2], a.ip[3], port);
    else
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x:%i", a.ipx[0], a.ipx[1], a.ipx[2],
                      a.ipx[3], a.ipx[4], a.ipx[5], a.ipx[6], a.ipx[7], a.ipx[8], a.ipx[9], port);
    return text;
}

int NET_ParseSockAddress(const char* text, WS_sockaddr_in* out) {
    // Cleared before any check, so a failed call never leaves old contents in out.
    std::memset(out, 0, sizeof *out);
    out->sin_family = WS_AF_INET;
    if (!text || std::strlen(text) >= NET_PARSE_TEXT) return 0;

    char copy[NET_PARSE_TEXT];
    // The colon is overwritten below, so this works on a copy and the caller's text stays as it
    // was.
    std::snprintf(copy, sizeof copy, "%s", text);
    int port = 0;
    if (char* colon = std::strchr(copy, ':')) {
        *colon = 0;
        if (!ParsePort(colon + 1, &port)) return 0;
    }
    out->sin_port = WS_htons(static_cast<uint16_t>(port));

    // A leading digit selects the dotted form, and such a text is never looked up as a name. This
    // avoids a lookup, which can block for a long time.
    if (copy[0] >= '0' && copy[0] <= '9') {
        const uint32_t ip = WS_inet_addr(copy);
        // The "no address" answer is also the broadcast address; only the
        // text that really says so may give it.
        if (ip == WS_INADDR_NONE && std::string_view(copy) != "255.255.255.255") return 0;
        out->sin_addr.s_addr = ip;
        return 1;
    }
    const WS_hostent* host = WS_gethostbyname(copy);
    // The copy below takes exactly one IPv4 address, so an answer of another length or an empty
    // list counts as not found.
    if (!host || host->h_length != sizeof(WS_in_addr) || !host->h_addr_list || !host->h_addr_list[0]) return 0;
    std::memcpy(&out->sin_addr.s_addr, host->h_addr_list[0], sizeof out->sin_addr.s_addr);
    return 1;
}

// Tries the forms from the most specific to the most general: the exact word "localhost", then the
// IPX layout, then IP. On failure address is all zero.
int NET_ParseAddress(const char* text, NetAddress* address) {
    std::memset(address, 0, sizeof *address);
    if (!text) return 0;
    if (std::strcmp(text, "localhost") == 0) {
        address->kind = NETADR_LOOPBACK;
        return 1;
    }
    // 23 characters are the two colons, the twenty hex digits and at least one character of port.
    // The length is tested first, which keeps the two index reads inside the text.
    if (std::strlen(text) >= 23 && text[8] == ':' && text[21] == ':') {
        if (ParseIpx(text, address)) return 1;
        std::memset(address, 0, sizeof *address);
        // A text with the IPX layout is not tried as a host name afterwards.
        return 0;
    }
    WS_sockaddr_in sock;
    if (!NET_ParseSockAddress(text, &sock)) return 0;
    address->kind = NETADR_IP;
    std::memcpy(address->ip, &sock.sin_addr.s_addr, sizeof address->ip);
    // Already in network order, as NetAddress expects.
    address->port = sock.sin_port;
    return 1;
}

const char* NET_ErrorText() {
    // Reads the library's current error, so call it before any other socket call. The result is a
    // constant string, which a later call does not overwrite.
    const int code = WSAGetLastError();
    for (const ErrorName& e : net_error_names)
        if (e.code == code) return e.name;
    return "NO ERROR";
}
