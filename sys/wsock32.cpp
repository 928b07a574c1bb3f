// libwsock32.so: the socket library the engine links against. It only passes
// each call on to libws2_32.so or libmswsock.so, which it loads from its own
// folder (or from sys/ below it, so that a copy placed beside the program
// still finds the stand-ins). A replacement library with this file name put
// beside the program is found first and takes over every socket call.
//
// The patch library (patch/) is built from this same file with
// BV_WSOCK32_OWN_STARTUP defined: it keeps every forwarder and supplies its
// own WSAStartup, which reaches the system one through Wsock_SystemStartup.
#define BV_WINSOCK_BUILD 1
#include "sys/winsock_api.h"
#include "sys/wsock32_startup.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// clang-format off
#define WS2_FUNCTIONS(X)                                                                  \
    X(WSAStartup) X(WSACleanup) X(WSAGetLastError) X(WSASetLastError)                     \
    X(WS_socket) X(WS_closesocket) X(WS_ioctlsocket) X(WS_setsockopt) X(WS_getsockopt)   \
    X(WS_bind) X(WS_getsockname) X(WS_sendto) X(WS_recvfrom) X(WS_select)                \
    X(WS_connect) X(WS_send)                                                              \
    X(WS_gethostbyname) X(WS_gethostname) X(WS_inet_addr) X(WS_inet_ntoa)                 \
    X(WS_htons) X(WS_ntohs) X(WS_htonl) X(WS_ntohl)
// Each list drives both a slot in Targets and a dlsym lookup in Load, so a name must stand in the
// list whose library exports it. A forwarder reads its slot by the same name and does not compile
// without the entry.
#define MSWSOCK_FUNCTIONS(X) X(WSARecvEx) X(TransmitFile) X(AcceptEx) X(GetAcceptExSockaddrs)
// clang-format on

struct Targets {
// The pointer type comes from the function's own declaration, so slot and prototype cannot drift
// apart. The leading :: is needed because the member has the same name as the global function. A
// slot left null means the function could not be resolved.
#define SLOT(name) decltype(&::name) name = nullptr;
    WS2_FUNCTIONS(SLOT)
    MSWSOCK_FUNCTIONS(SLOT)
#undef SLOT
};

// Last error for the case where the real library could not be loaded.
thread_local int missing_error = 0;

// Only its address matters: dladdr turns it into the path of the binary that holds this code,
// whatever the working directory is.
void Anchor() {}

// Returns a dlopen handle, or null when no candidate loads. The handle is never closed, because
// the pointers Load takes from it must stay valid for later calls.
void* OpenBeside(const char* file) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &info) || !info.dli_fname) return nullptr;
    char dir[4096];
    std::snprintf(dir, sizeof dir, "%s", info.dli_fname);
    char* slash = std::strrchr(dir, '/');
    // Cuts the file name off: /opt/game/libwsock32.so leaves /opt/game. A bare name without a
    // slash falls back to the current directory.
    if (slash)
        *slash = 0;
    else
        std::snprintf(dir, sizeof dir, ".");
    for (const char* sub : {"", "/sys"}) {
        // Room for the longest case: 4095 characters of dir, 4 for /sys, 1 for the slash and up to
        // 99 of file name, plus the terminator, make 4200.
        char path[4200];
        std::snprintf(path, sizeof path, "%s%s/%s", dir, sub, file);
        // RTLD_NOW makes a library with unresolved functions fail here, where the next folder can
        // still be tried, and not at a later call. RTLD_LOCAL keeps its symbols out of the global
        // scope; they are reached through the handle.
        if (void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    std::fprintf(stderr, "libwsock32: cannot load %s\n", file);
    return nullptr;
}

// The two libraries are independent: if one fails to load, only its own slots stay null. A single
// symbol that dlsym does not find ends the same way.
Targets Load() {
    Targets t;
// Uses the variable named library from the enclosing if, and looks the function up by its plain
// spelling, so the target must export it unmangled.
#define RESOLVE(name) t.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
    if (void* library = OpenBeside("libws2_32.so")) {
        WS2_FUNCTIONS(RESOLVE)
    }
    if (void* library = OpenBeside("libmswsock.so")) {
        MSWSOCK_FUNCTIONS(RESOLVE)
    }
#undef RESOLVE
    return t;
}

// Loading happens on the first call that needs a target. The language lets one thread initialise
// the static while others wait, and the table is constant afterwards. A failed load is kept too
// and not tried again.
const Targets& T() {
    static const Targets targets = Load();
    return targets;
}

}  // namespace

// params and args bring their own parentheses and are pasted in as they stand, so both must list
// the arguments in the same order. With a null slot the call records WSASYSNOTREADY for this
// thread and returns fail.
#define FORWARD(ret, name, fail, params, args) \
    WS_API ret name params {                   \
        const auto f = T().name;               \
        if (!f) {                              \
            missing_error = WSASYSNOTREADY;    \
            return fail;                       \
        }                                      \
        return f args;                         \
    }

// Hidden visibility lets other sources of the same library call this without exporting it. The
// error is the return value itself, so missing_error is not touched.
__attribute__((visibility("hidden"))) int Wsock_SystemStartup(uint16_t version_requested, WSADATA* data) {
    const auto f = T().WSAStartup;
    return f ? f(version_requested, data) : WSASYSNOTREADY;
}

#if !defined(BV_WSOCK32_OWN_STARTUP)
WS_API int WSAStartup(uint16_t version_requested, WSADATA* data) {
    return Wsock_SystemStartup(version_requested, data);
}
#endif

// missing_error is read only when this function's own slot is null; otherwise the loaded library
// keeps the error.
WS_API int WSAGetLastError() {
    const auto f = T().WSAGetLastError;
    return f ? f() : missing_error;
}

WS_API void WSASetLastError(int error) {
    if (const auto f = T().WSASetLastError)
        f(error);
    else
        missing_error = error;
}

// Without a target the four output pointers keep whatever the caller had in them, and no error is
// recorded.
WS_API void GetAcceptExSockaddrs(void* output, uint32_t receive_length, uint32_t local_address_length,
                                 uint32_t remote_address_length, WS_sockaddr** local_address, int* local_length,
                                 WS_sockaddr** remote_address, int* remote_length) {
    if (const auto f = T().GetAcceptExSockaddrs)
        f(output, receive_length, local_address_length, remote_address_length, local_address, local_length,
          remote_address, remote_length);
}

// The third argument is each function's own failure value, so a caller's usual check also catches
// a missing library: INVALID_SOCKET for a new socket, null for pointers, 0 for TransmitFile and
// AcceptEx. The byte-order functions have no failure value, so WS_htons(80) then simply gives 0.
FORWARD(int, WSACleanup, SOCKET_ERROR, (), ())
FORWARD(SOCKET, WS_socket, INVALID_SOCKET, (int af, int type, int protocol), (af, type, protocol))
FORWARD(int, WS_closesocket, SOCKET_ERROR, (SOCKET s), (s))
FORWARD(int, WS_ioctlsocket, SOCKET_ERROR, (SOCKET s, int32_t cmd, uint32_t* argp), (s, cmd, argp))
FORWARD(int, WS_setsockopt, SOCKET_ERROR, (SOCKET s, int level, int optname, const char* optval, int optlen),
        (s, level, optname, optval, optlen))
FORWARD(int, WS_getsockopt, SOCKET_ERROR, (SOCKET s, int level, int optname, char* optval, int* optlen),
        (s, level, optname, optval, optlen))
FORWARD(int, WS_bind, SOCKET_ERROR, (SOCKET s, const WS_sockaddr* name, int namelen), (s, name, namelen))
FORWARD(int, WS_getsockname, SOCKET_ERROR, (SOCKET s, WS_sockaddr* name, int* namelen), (s, name, namelen))
FORWARD(int, WS_sendto, SOCKET_ERROR, (SOCKET s, const char* buf, int len, int flags, const WS_sockaddr* to, int tolen),
        (s, buf, len, flags, to, tolen))
FORWARD(int, WS_connect, SOCKET_ERROR, (SOCKET s, const WS_sockaddr* name, int namelen), (s, name, namelen))
FORWARD(int, WS_send, SOCKET_ERROR, (SOCKET s, const char* buf, int len, int flags), (s, buf, len, flags))
FORWARD(int, WS_recvfrom, SOCKET_ERROR, (SOCKET s, char* buf, int len, int flags, WS_sockaddr* from, int* fromlen),
        (s, buf, len, flags, from, fromlen))
FORWARD(int, WS_select, SOCKET_ERROR,
        (int nfds, WS_fd_set* readfds, WS_fd_set* writefds, WS_fd_set* exceptfds, const WS_timeval* timeout),
        (nfds, readfds, writefds, exceptfds, timeout))
FORWARD(WS_hostent*, WS_gethostbyname, nullptr, (const char* name), (name))
FORWARD(int, WS_gethostname, SOCKET_ERROR, (char* name, int namelen), (name, namelen))
FORWARD(uint32_t, WS_inet_addr, WS_INADDR_NONE, (const char* text), (text))
FORWARD(char*, WS_inet_ntoa, nullptr, (WS_in_addr in), (in))
FORWARD(uint16_t, WS_htons, 0, (uint16_t v), (v))
FORWARD(uint16_t, WS_ntohs, 0, (uint16_t v), (v))
FORWARD(uint32_t, WS_htonl, 0, (uint32_t v), (v))
FORWARD(uint32_t, WS_ntohl, 0, (uint32_t v), (v))
FORWARD(int, WSARecvEx, SOCKET_ERROR, (SOCKET s, char* buf, int len, int* flags), (s, buf, len, flags))
FORWARD(int, TransmitFile, 0,
        (SOCKET s, void* file, uint32_t bytes_to_write, uint32_t bytes_per_send, void* overlapped, void* buffers,
         uint32_t flags),
        (s, file, bytes_to_write, bytes_per_send, overlapped, buffers, flags))
FORWARD(int, AcceptEx, 0,
        (SOCKET listen_socket, SOCKET accept_socket, void* output, uint32_t receive_length,
         uint32_t local_address_length, uint32_t remote_address_length, uint32_t* bytes_received, void* overlapped),
        (listen_socket, accept_socket, output, receive_length, local_address_length, remote_address_length,
         bytes_received, overlapped))
