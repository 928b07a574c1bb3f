// The Winsock-style socket interface that the engine imports from
// libwsock32.so. The stand-ins in this folder implement it over BSD sockets:
// libws2_32.so does the work, libmswsock.so holds the extension calls (which
// fail cleanly) and libwsock32.so passes every call through to those two, so
// that a replacement libwsock32.so beside the program can take its place.
//
// Every name that a BSD or C library function also uses carries the prefix
// WS_ so that no exported symbol collides with libc; the WSA* names keep
// their own form. Types and constants here are this interface's own and do
// not depend on the host's socket headers: code that includes this header
// must not need <sys/socket.h>.
#pragma once

#include <cstdint>

#if defined(BV_WINSOCK_BUILD)
#define WS_API extern "C" __attribute__((visibility("default")))
#else
#define WS_API extern "C"
#endif

// ---- Types -----------------------------------------------------------------
using SOCKET = uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr uint16_t WS_VERSION_1_1 = 0x0101;  // low byte major, high byte minor
constexpr uint16_t WS_VERSION_2_2 = 0x0202;

struct WSADATA {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char* lpVendorInfo;
};

struct WS_in_addr {
    uint32_t s_addr;  // network byte order
};

// Generic address: the family selects one of the forms below.
struct WS_sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

struct WS_sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;  // network byte order
    WS_in_addr sin_addr;
    char sin_zero[8];
};

struct WS_sockaddr_ipx {
    int16_t sa_family;
    char sa_netnum[4];
    char sa_nodenum[6];
    uint16_t sa_socket;  // network byte order
};

struct WS_hostent {
    char* h_name;
    char** h_aliases;
    int16_t h_addrtype;
    int16_t h_length;
    char** h_addr_list;  // null-terminated list of h_length-byte addresses
};

struct WS_timeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

constexpr int WS_FD_SETSIZE = 64;
struct WS_fd_set {
    uint32_t fd_count;
    SOCKET fd_array[WS_FD_SETSIZE];
};

inline void WS_FD_ZERO(WS_fd_set* set) {
    set->fd_count = 0;
}
inline void WS_FD_SET(SOCKET s, WS_fd_set* set) {
    for (uint32_t i = 0; i < set->fd_count; i++)
        if (set->fd_array[i] == s) return;
    if (set->fd_count < WS_FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}

// ---- Constants ---------------------------------------------------------------
constexpr int WS_AF_UNSPEC = 0;
constexpr int WS_AF_INET = 2;
constexpr int WS_AF_IPX = 6;
constexpr int WS_SOCK_STREAM = 1;
constexpr int WS_SOCK_DGRAM = 2;
constexpr int WS_IPPROTO_UDP = 17;
constexpr int WS_NSPROTO_IPX = 1000;

constexpr int WS_SOL_SOCKET = 0xffff;
constexpr int WS_SO_REUSEADDR = 0x0004;
constexpr int WS_SO_BROADCAST = 0x0020;
constexpr int WS_SO_SNDBUF = 0x1001;
constexpr int WS_SO_RCVBUF = 0x1002;

constexpr int32_t WS_FIONREAD = 0x4004667f;
constexpr int32_t WS_FIONBIO = static_cast<int32_t>(0x8004667eu);

constexpr uint32_t WS_INADDR_ANY = 0x00000000u;
constexpr uint32_t WS_INADDR_NONE = 0xffffffffu;
constexpr uint32_t WS_INADDR_BROADCAST = 0xffffffffu;

// ---- Error codes (WSAGetLastError) --------------------------------------------
enum WSA_ERROR : int {
    WSA_NO_ERROR = 0,
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSASYSNOTREADY = 10091,
    WSAVERNOTSUPPORTED = 10092,
    WSANOTINITIALISED = 10093,
    WSAEDISCON = 10101,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// ---- Functions of libws2_32.so (re-exported by libwsock32.so) ------------------
// Start-up returns 0 or an error code; it does not set the last error.
WS_API int WSAStartup(uint16_t version_requested, WSADATA* data);
WS_API int WSACleanup();
WS_API int WSAGetLastError();
WS_API void WSASetLastError(int error);

WS_API SOCKET WS_socket(int af, int type, int protocol);
WS_API int WS_closesocket(SOCKET s);
WS_API int WS_ioctlsocket(SOCKET s, int32_t cmd, uint32_t* argp);
WS_API int WS_setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
WS_API int WS_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
WS_API int WS_bind(SOCKET s, const WS_sockaddr* name, int namelen);
WS_API int WS_getsockname(SOCKET s, WS_sockaddr* name, int* namelen);
WS_API int WS_sendto(SOCKET s, const char* buf, int len, int flags, const WS_sockaddr* to, int tolen);
// Fixes the peer of a datagram socket; WS_send then sends to it.
WS_API int WS_connect(SOCKET s, const WS_sockaddr* name, int namelen);
WS_API int WS_send(SOCKET s, const char* buf, int len, int flags);
// A datagram longer than len fills the buffer and fails with WSAEMSGSIZE (the
// sender's address is still stored).
WS_API int WS_recvfrom(SOCKET s, char* buf, int len, int flags, WS_sockaddr* from, int* fromlen);
// nfds is ignored. A null timeout waits without limit.
WS_API int WS_select(int nfds, WS_fd_set* readfds, WS_fd_set* writefds, WS_fd_set* exceptfds,
                     const WS_timeval* timeout);
// The result lives in per-thread storage overwritten by the next call.
WS_API WS_hostent* WS_gethostbyname(const char* name);
WS_API int WS_gethostname(char* name, int namelen);
WS_API uint32_t WS_inet_addr(const char* text);
WS_API char* WS_inet_ntoa(WS_in_addr in);
WS_API uint16_t WS_htons(uint16_t v);
WS_API uint16_t WS_ntohs(uint16_t v);
WS_API uint32_t WS_htonl(uint32_t v);
WS_API uint32_t WS_ntohl(uint32_t v);

// ---- Functions of libmswsock.so (re-exported by libwsock32.so) -----------------
// Extension calls the stand-in does not provide: each fails with WSAEOPNOTSUPP.
WS_API int WSARecvEx(SOCKET s, char* buf, int len, int* flags);
WS_API int TransmitFile(SOCKET s, void* file, uint32_t bytes_to_write, uint32_t bytes_per_send, void* overlapped,
                        void* buffers, uint32_t flags);
WS_API int AcceptEx(SOCKET listen_socket, SOCKET accept_socket, void* output, uint32_t receive_length,
                    uint32_t local_address_length, uint32_t remote_address_length, uint32_t* bytes_received,
                    void* overlapped);
WS_API void GetAcceptExSockaddrs(void* output, uint32_t receive_length, uint32_t local_address_length,
                                 uint32_t remote_address_length, WS_sockaddr** local_address, int* local_length,
                                 WS_sockaddr** remote_address, int* remote_length);
