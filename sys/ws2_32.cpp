// libws2_32.so: the Winsock-style calls over BSD sockets. Socket handles are
// file descriptors; errno values become the WSA error codes so that callers
// see the error names they expect. Only IPv4 datagram and stream sockets are
// offered; other families (IPX) fail with WSAEAFNOSUPPORT.
#define BV_WINSOCK_BUILD 1
#include "sys/winsock_api.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {

// One last error per thread, so a failure on one thread can't overwrite the code another is about
// to read. The calls below set it on failure and do not clear it on success, so it means something
// only straight after a failed call.
thread_local int ws_last_error = 0;
// Shared by the whole process, unlike the last error: a start-up on one thread opens the calls to
// the others.
std::atomic<int> ws_startup_count{0};

constexpr int WS_MAX_ADDRESSES = 8;
// Backing store for the result of WS_gethostbyname. The pointers in entry and address_list lead
// back into this same object, so a copy of it would still point at the original.
struct HostStorage {
    WS_hostent entry;
    char name[256];
    char* aliases[1];
    std::array<WS_in_addr, WS_MAX_ADDRESSES> addresses;
    // One slot more than the addresses, so that the null terminator fits even when all eight are
    // filled.
    char* address_list[WS_MAX_ADDRESSES + 1];
};
thread_local HostStorage ws_host;
thread_local char ws_ntoa_text[16];

struct ErrnoToWsa {
    int err;
    int wsa;
};
// Searched from the top, first match wins. Several errno values may share one WSA code (EACCES and
// EPERM, EMFILE and ENFILE, ENOBUFS and ENOMEM), and a repeated errno is harmless: on Linux EAGAIN
// and EWOULDBLOCK are the same number and both rows give WSAEWOULDBLOCK.
constexpr ErrnoToWsa ws_error_map[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

int WsaFromErrno(int err) {
    for (const ErrnoToWsa& e : ws_error_map)
        if (e.err == err) return e.wsa;
    // An errno without a row still has to give a failure code, so it becomes WSAEINVAL rather than
    // 0.
    return WSAEINVAL;
}

// Records errno as the last error and gives the failure result.
int FailErrno() {
    // Must run straight after the failing system call, since another library call in between may
    // change errno.
    ws_last_error = WsaFromErrno(errno);
    return SOCKET_ERROR;
}

// For failures found here, without a system call: the caller names the WSA code itself. It returns
// SOCKET_ERROR so that an int call can end with a single return statement.
int Fail(int wsa) {
    ws_last_error = wsa;
    return SOCKET_ERROR;
}

// Gate for the calls that need WSAStartup first. It sets WSANOTINITIALISED itself, so callers only
// return their own failure value. In the usual test "!Started() || !ToFd(...)" the first failing
// check decides the error code.
bool Started() {
    if (ws_startup_count.load() > 0) return true;
    ws_last_error = WSANOTINITIALISED;
    return false;
}

// Socket handles are descriptors; anything outside the descriptor range is
// not a socket.
bool ToFd(SOCKET s, int* fd) {
    // SOCKET is unsigned and may be wider than int, so the range is tested before the narrowing
    // cast. On failure *fd is left unset, and callers must return without using it.
    if (s == INVALID_SOCKET || s > 0x7fffffffu) {
        ws_last_error = WSAENOTSOCK;
        return false;
    }
    *fd = static_cast<int>(s);
    return true;
}

// Reads an IPv4 address from the caller's form, field by field.
bool ToBsdAddress(const WS_sockaddr* name, int namelen, sockaddr_in* out) {
    // A longer namelen is accepted; only the first 16 bytes, the size of WS_sockaddr_in, are read.
    if (!name || namelen < static_cast<int>(sizeof(WS_sockaddr_in))) {
        ws_last_error = WSAEFAULT;
        return false;
    }
    // Copied instead of cast: the caller's pointer is typed as the generic address, and a copy
    // needs neither its alignment nor its type to match.
    WS_sockaddr_in in;
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != WS_AF_INET) {
        ws_last_error = WSAEAFNOSUPPORT;
        return false;
    }
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    // Port and address are in network byte order on both sides, so they pass through without a
    // swap.
    out->sin_port = in.sin_port;
    out->sin_addr.s_addr = in.sin_addr.s_addr;
    return true;
}

// Writes a full WS_sockaddr_in (16 bytes) without checking the room. Callers must first make sure
// that *namelen is at least that large; on return it holds the size written.
void FromBsdAddress(const sockaddr_in& in, WS_sockaddr* name, int* namelen) {
    WS_sockaddr_in out{};
    out.sin_family = WS_AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    std::memcpy(name, &out, sizeof out);
    *namelen = sizeof out;
}

// Translates the interface's option numbers, which differ from the host's: WS_SO_BROADCAST is
// 0x20, while Linux uses 6. It sets no last error when it returns false; the two option calls turn
// that into WSAENOPROTOOPT.
bool MapOption(int level, int optname, int* bsd_level, int* bsd_name) {
    if (level != WS_SOL_SOCKET) return false;
    *bsd_level = SOL_SOCKET;
    switch (optname) {
        case WS_SO_REUSEADDR:
            *bsd_name = SO_REUSEADDR;
            return true;
        case WS_SO_BROADCAST:
            *bsd_name = SO_BROADCAST;
            return true;
        case WS_SO_SNDBUF:
            *bsd_name = SO_SNDBUF;
            return true;
        case WS_SO_RCVBUF:
            *bsd_name = SO_RCVBUF;
            return true;
        default:
            return false;
    }
}

// getaddrinfo returns its own EAI codes instead of setting errno, so WsaFromErrno can't be used on
// them directly. Only EAI_SYSTEM says that the reason is in errno, which must then still be
// untouched.
int WsaFromResolver(int eai) {
    switch (eai) {
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
#ifdef EAI_NODATA
        // Guarded because not every host header defines this code; without it the case falls to
        // the default, host not found.
        case EAI_NODATA:
            return WSANO_DATA;
#endif
        case EAI_MEMORY:
            return WSAENOBUFS;
        case EAI_SYSTEM:
            return WsaFromErrno(errno);
        default:
            return WSAHOST_NOT_FOUND;
    }
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------

WS_API int WSAStartup(uint16_t version_requested, WSADATA* data) {
    // The low byte is the major number: 0x0101 is 1.1 and 0x0202 is 2.2. A request for 1.0
    // (0x0001) is refused below, and 3.0 (0x0003) is answered with 2.2.
    const int major = version_requested & 0xff;
    const int minor = version_requested >> 8;
    if (!data) return WSAEFAULT;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    // Versions above the highest we offer are answered with the highest.
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? WS_VERSION_2_2 : version_requested;
    data->wHighVersion = WS_VERSION_2_2;
    std::snprintf(data->szDescription, sizeof data->szDescription, "BSD socket stand-in");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 0xffff;
    data->iMaxUdpDg = 0xffff;
    // Counted only after the checks have passed, so a refused start-up needs no matching
    // WSACleanup.
    ws_startup_count.fetch_add(1);
    return 0;
}

WS_API int WSACleanup() {
    int n = ws_startup_count.load();
    // Takes one off without going below zero when threads clean up at once. A failed exchange
    // reloads n with the current count, so the loop tests again whether anything is left to
    // release. Sockets still open are not closed here.
    while (n > 0 && !ws_startup_count.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0) return Fail(WSANOTINITIALISED);
    return 0;
}

WS_API int WSAGetLastError() {
    return ws_last_error;
}
// Also the way in for libmswsock.so, whose calls report WSAEOPNOTSUPP through it; the variable
// itself is private to this library.
WS_API void WSASetLastError(int error) {
    ws_last_error = error;
}

// ---- Sockets -------------------------------------------------------------------

WS_API SOCKET WS_socket(int af, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    if (af != WS_AF_INET) {
        ws_last_error = WSAEAFNOSUPPORT;
        return INVALID_SOCKET;
    }
    int bsd_type;
    switch (type) {
        case WS_SOCK_DGRAM:
            bsd_type = SOCK_DGRAM;
            break;
        case WS_SOCK_STREAM:
            bsd_type = SOCK_STREAM;
            break;
        default:
            ws_last_error = WSAESOCKTNOSUPPORT;
            return INVALID_SOCKET;
    }
    // The protocol number is handed on unchanged: WS_IPPROTO_UDP is 17 on the host too, and 0
    // picks the default for the type. SOCK_CLOEXEC keeps the descriptor out of programs started
    // with exec.
    const int fd = ::socket(AF_INET, bsd_type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

WS_API int WS_closesocket(SOCKET s) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    // Not repeated on EINTR, unlike the receive: Linux has already released the descriptor by
    // then, and a second close could hit a new file that was given the same number.
    if (::close(fd) != 0) return FailErrno();
    return 0;
}

WS_API int WS_ioctlsocket(SOCKET s, int32_t cmd, uint32_t* argp) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    if (!argp) return Fail(WSAEFAULT);
    if (cmd == WS_FIONBIO) {
        // The current flags are read first so that only O_NONBLOCK changes. Any nonzero *argp
        // turns non-blocking mode on, zero turns it off.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0) return FailErrno();
        const int wanted = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(fd, F_SETFL, wanted) != 0) return FailErrno();
        return 0;
    }
    if (cmd == WS_FIONREAD) {
        int pending = 0;
        if (::ioctl(fd, FIONREAD, &pending) != 0) return FailErrno();
        *argp = static_cast<uint32_t>(pending);
        return 0;
    }
    return Fail(WSAEINVAL);
}

WS_API int WS_setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    int bsd_level, bsd_name;
    if (!MapOption(level, optname, &bsd_level, &bsd_name)) return Fail(WSAENOPROTOOPT);
    if (!optval || optlen < 1) return Fail(WSAEFAULT);
    // Boolean and size options: a 4-byte integer, or a single byte flag.
    int value = 0;
    // With 4 bytes or more the first four are taken as the integer; with 1 to 3 only the first
    // byte counts, so a one-byte flag of 1 becomes the int 1 that the host call expects.
    if (optlen >= static_cast<int>(sizeof value))
        std::memcpy(&value, optval, sizeof value);
    else
        value = static_cast<unsigned char>(optval[0]);
    if (::setsockopt(fd, bsd_level, bsd_name, &value, sizeof value) != 0) return FailErrno();
    return 0;
}

WS_API int WS_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    int bsd_level, bsd_name;
    if (!MapOption(level, optname, &bsd_level, &bsd_name)) return Fail(WSAENOPROTOOPT);
    // The result is always a full int, even for the on/off options, so a one-byte buffer is
    // refused here although WS_setsockopt accepts one.
    if (!optval || !optlen || *optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, bsd_level, bsd_name, &value, &len) != 0) return FailErrno();
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

WS_API int WS_bind(SOCKET s, const WS_sockaddr* name, int namelen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    sockaddr_in addr;
    if (!ToBsdAddress(name, namelen, &addr)) return SOCKET_ERROR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return FailErrno();
    return 0;
}

WS_API int WS_getsockname(SOCKET s, WS_sockaddr* name, int* namelen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    // The room is checked before the system call because FromBsdAddress writes the full structure
    // unchecked.
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(WS_sockaddr_in))) return Fail(WSAEFAULT);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return FailErrno();
    if (addr.sin_family != AF_INET) return Fail(WSAEINVAL);
    FromBsdAddress(addr, name, namelen);
    return 0;
}

WS_API int WS_sendto(SOCKET s, const char* buf, int len, int flags, const WS_sockaddr* to, int tolen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    // A null buffer is allowed with length 0, which on a datagram socket sends an empty datagram.
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // Flag values have no translation to the host's numbers, so anything but 0 is refused instead
    // of being passed on with another meaning.
    if (flags != 0) return Fail(WSAEOPNOTSUPP);
    sockaddr_in addr;
    if (!ToBsdAddress(to, tolen, &addr)) return SOCKET_ERROR;
    const ssize_t sent = ::sendto(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (sent < 0) return FailErrno();
    return static_cast<int>(sent);
}

WS_API int WS_connect(SOCKET s, const WS_sockaddr* name, int namelen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    sockaddr_in addr;
    if (!ToBsdAddress(name, namelen, &addr)) return SOCKET_ERROR;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return FailErrno();
    return 0;
}

WS_API int WS_send(SOCKET s, const char* buf, int len, int flags) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (flags != 0) return Fail(WSAEOPNOTSUPP);
    // No SIGPIPE when the peer is gone: the call fails instead.
    const ssize_t sent = ::send(fd, buf, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (sent < 0) return FailErrno();
    return static_cast<int>(sent);
}

WS_API int WS_recvfrom(SOCKET s, char* buf, int len, int flags, WS_sockaddr* from, int* fromlen) {
    int fd;
    if (!Started() || !ToFd(s, &fd)) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (flags != 0) return Fail(WSAEOPNOTSUPP);
    // The sender is optional, but a caller that asks for it must give room for the whole address;
    // this is tested before receiving, so that a bad argument does not use up a datagram.
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(WS_sockaddr_in)))) return Fail(WSAEFAULT);

    // Starts zeroed so that the family stays 0 when the system stores no sender, as on a connected
    // stream socket; the test below then clears the caller's address and sets its length to 0.
    sockaddr_in addr{};
    iovec iov{buf, static_cast<size_t>(len)};
    msghdr msg{};
    msg.msg_name = &addr;
    msg.msg_namelen = sizeof addr;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t got;
    do {
        // recvmsg rather than recvfrom, because msg_flags is what tells a cut datagram from one
        // that exactly fits. With a 1024-byte buffer both return 1024, but only the longer one has
        // MSG_TRUNC set.
        got = ::recvmsg(fd, &msg, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return FailErrno();
    if (from) {
        if (addr.sin_family == AF_INET) {
            FromBsdAddress(addr, from, fromlen);
        } else {
            std::memset(from, 0, static_cast<size_t>(*fromlen));
            *fromlen = 0;
        }
    }
    // A datagram that did not fit is cut to the buffer and reported as an
    // error, with the buffer and the sender filled in.
    if (msg.msg_flags & MSG_TRUNC) return Fail(WSAEMSGSIZE);
    return static_cast<int>(got);
}

WS_API int WS_select(int /*nfds*/, WS_fd_set* readfds, WS_fd_set* writefds, WS_fd_set* exceptfds,
                     const WS_timeval* timeout) {
    if (!Started()) return SOCKET_ERROR;
    // Room for three full sets, 192 entries; the check of fd_count against WS_FD_SETSIZE keeps
    // count within it.
    std::array<pollfd, 3 * WS_FD_SETSIZE> polls;
    nfds_t count = 0;
    WS_fd_set* sets[3] = {readfds, writefds, exceptfds};
    constexpr short wanted[3] = {POLLIN, POLLOUT, POLLPRI};
    // Flattens the sets into one list in the order read, write, except. A socket in two sets gets
    // two entries, each with its own wanted event.
    for (int k = 0; k < 3; k++) {
        if (!sets[k]) continue;
        if (sets[k]->fd_count > WS_FD_SETSIZE) return Fail(WSAEINVAL);
        for (uint32_t i = 0; i < sets[k]->fd_count; i++) {
            int fd;
            if (!ToFd(sets[k]->fd_array[i], &fd)) return SOCKET_ERROR;
            polls[count++] = pollfd{fd, wanted[k], 0};
        }
    }
    // With no socket in any set the call fails at once, so it can't serve as a plain sleep.
    if (count == 0) return Fail(WSAEINVAL);
    // poll takes a negative time as no limit, which is what a null timeout asks for.
    int wait_ms = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL);
        // Microseconds are rounded up: 1500 gives 2 ms, and 1 gives 1 ms instead of 0, which would
        // make a short wait return at once. The sum is 64-bit because the seconds times 1000 can
        // exceed an int; the next line caps it.
        const long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        wait_ms = ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
    }
    int ready;
    do {
        ready = ::poll(polls.data(), count, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return FailErrno();

    // Keep in each set only the sockets that are ready for what it asked.
    int total = 0;
    // Walks the poll list in step with the sets, so this loop must skip null sets and count
    // entries exactly as the filling loop did.
    nfds_t p = 0;
    for (int k = 0; k < 3; k++) {
        if (!sets[k]) continue;
        const uint32_t n = sets[k]->fd_count;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < n; i++, p++) {
            // A hang-up or error also counts as readable, so that the caller goes on to receive
            // and learns of it there.
            short hit = polls[p].revents & (wanted[k] | (k == 0 ? (POLLHUP | POLLERR) : 0));
            if (k == 2) hit = polls[p].revents & POLLPRI;
            // Compacts in place: kept never passes i, so no entry is overwritten before it is
            // read. After a timeout every set ends up empty.
            if (hit) sets[k]->fd_array[kept++] = sets[k]->fd_array[i];
        }
        sets[k]->fd_count = kept;
        // Counts entries, not distinct sockets: one that is both readable and writable adds 2.
        total += static_cast<int>(kept);
    }
    return total;
}

// ---- Names and byte order ------------------------------------------------------

WS_API WS_hostent* WS_gethostbyname(const char* name) {
    if (!Started()) return nullptr;
    if (!name) {
        ws_last_error = WSAEFAULT;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type. The choice
    // does not limit the result to datagram use, as only the address is kept.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    if (rc != 0) {
        ws_last_error = WsaFromResolver(rc);
        return nullptr;
    }
    HostStorage& h = ws_host;
    // The canonical name comes with the first list entry only; without one the name asked for is
    // used. Longer names are cut to 255 characters.
    std::snprintf(h.name, sizeof h.name, "%s", (list && list->ai_canonname) ? list->ai_canonname : name);
    h.aliases[0] = nullptr;
    int n = 0;
    for (addrinfo* a = list; a && n < WS_MAX_ADDRESSES; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in in;
        std::memcpy(&in, a->ai_addr, sizeof in);
        bool seen = false;
        // Leaves out repeats, so the eight places go to different addresses; those beyond the
        // eighth are dropped.
        for (int i = 0; i < n; i++) seen = seen || h.addresses[i].s_addr == in.sin_addr.s_addr;
        if (seen) continue;
        // Copied out of the resolver's list, which is freed before the result is returned.
        h.addresses[n].s_addr = in.sin_addr.s_addr;
        h.address_list[n] = reinterpret_cast<char*>(&h.addresses[n]);
        n++;
    }
    ::freeaddrinfo(list);
    if (n == 0) {
        ws_last_error = WSANO_DATA;
        return nullptr;
    }
    h.address_list[n] = nullptr;
    h.entry.h_name = h.name;
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = WS_AF_INET;
    h.entry.h_length = sizeof(WS_in_addr);
    h.entry.h_addr_list = h.address_list;
    return &h.entry;
}

WS_API int WS_gethostname(char* name, int namelen) {
    if (!Started()) return SOCKET_ERROR;
    if (!name || namelen <= 0) return Fail(WSAEFAULT);
    char text[256];
    if (::gethostname(text, sizeof text) != 0) return FailErrno();
    // A name cut by gethostname may arrive without a terminator, and strlen below relies on one.
    text[sizeof text - 1] = 0;
    // A name that does not fit whole is refused, never cut: "host" needs a namelen of at least 5.
    if (std::strlen(text) >= static_cast<size_t>(namelen)) return Fail(WSAEFAULT);
    std::memcpy(name, text, std::strlen(text) + 1);
    return 0;
}

WS_API uint32_t WS_inet_addr(const char* text) {
    if (!text) return WS_INADDR_NONE;
    in_addr addr;
    if (::inet_aton(text, &addr) == 0) return WS_INADDR_NONE;
    return addr.s_addr;
}

WS_API char* WS_inet_ntoa(WS_in_addr in) {
    // The value is in network order, so its bytes in memory are already the four numbers from left
    // to right, whatever the host's byte order.
    const auto* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
    std::snprintf(ws_ntoa_text, sizeof ws_ntoa_text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    // Per-thread storage: the next call on the same thread overwrites the text, so two results
    // can't be used in one expression.
    return ws_ntoa_text;
}

WS_API uint16_t WS_htons(uint16_t v) {
    return htons(v);
}
WS_API uint16_t WS_ntohs(uint16_t v) {
    return ntohs(v);
}
WS_API uint32_t WS_htonl(uint32_t v) {
    return htonl(v);
}
WS_API uint32_t WS_ntohl(uint32_t v) {
    return ntohl(v);
}
