// The socket stand-ins in sys/: what they export, how the program finds
// them, and that a libwsock32.so beside the program takes over.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "sys/winsock_api.h"
#include "support/symbols.h"

namespace fs = std::filesystem;

namespace {

const fs::path kOut = BV_OUT_DIR;

// Runs the command through the shell and returns only what it writes to standard output. The exit
// status is dropped and a failed popen gives an empty string, so callers judge success by
// searching the text.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    pclose(pipe);
    return out;
}

// RTLD_NOLOAD hands back a handle only when libc is already in the process, so the path is that of
// the copy this test runs with, not of another one on disk. An empty path means the lookup failed.
fs::path LibcPath() {
    void* handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    return map->l_name;
}

// A scratch folder on the build tree's file system (so the program can be
// hard-linked into it), removed afterwards.
struct Scratch {
    fs::path root;
    Scratch() {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Tests within one process share the name, so one Scratch must be gone before the
        // next is made.
        root = fs::path(BV_BINARY_DIR) / ("sockets-scratch-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sys");
    }
    ~Scratch() { fs::remove_all(root); }
    // Links when it can and copies when linking fails, for instance across file systems. A linked
    // file is the build's own file under a second name, so it must never be written to in place.
    void Place(const fs::path& from, const fs::path& to) const {
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
};

// The whole export list, compared for equality below: a call added to or removed from the library
// has to be changed here too.
const std::set<std::string> kWs2Names = {
    "WSAStartup",     "WSACleanup",    "WSAGetLastError",  "WSASetLastError", "WS_socket",      "WS_closesocket",
    "WS_ioctlsocket", "WS_setsockopt", "WS_getsockopt",    "WS_bind",         "WS_getsockname", "WS_sendto",
    "WS_recvfrom",    "WS_select",     "WS_gethostbyname", "WS_gethostname",  "WS_inet_addr",   "WS_inet_ntoa",
    "WS_htons",       "WS_ntohs",      "WS_htonl",         "WS_ntohl",        "WS_connect",     "WS_send",
};
const std::set<std::string> kMswsockNames = {"WSARecvEx", "TransmitFile", "AcceptEx", "GetAcceptExSockaddrs"};

TEST(SocketLibraries, ExportOnlyTheSocketNamesAndNoneThatLibcDefines) {
    const fs::path libc = LibcPath();
    ASSERT_FALSE(libc.empty());
    const std::set<std::string> libc_names = DefinedSymbols(libc);
    // The check means something only if libc's list is really there.
    for (const char* name : {"socket", "bind", "sendto", "recvfrom", "select", "htons", "inet_addr"})
        ASSERT_TRUE(libc_names.count(name)) << name;

    std::set<std::string> all_names = kWs2Names;
    all_names.insert(kMswsockNames.begin(), kMswsockNames.end());
    struct Case {
        const char* file;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"libws2_32.so", kWs2Names},
        {"libmswsock.so", kMswsockNames},
        {"libwsock32.so", all_names},  // the pass-through offers every call of both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::set<std::string> exported = DefinedSymbols(kOut / "sys" / c.file);
        // Set equality catches both a missing call and a helper that became visible by accident.
        EXPECT_EQ(exported, c.expected);
        // A shared name could be bound in place of libc's own function for the whole process, so
        // even one overlap is an error.
        for (const std::string& name : exported)
            EXPECT_FALSE(libc_names.count(name)) << name << " is also a libc symbol";
    }
}

TEST(SocketLibraries, ProgramNeedsTheSocketLibraryAndLooksBesideItselfFirst) {
    // The searches below match readelf's text with its column spacing, so they depend on that
    // layout. On failure the whole listing is printed.
    const std::string dynamic = RunCommand("readelf -d '" + (kOut / "bramvel").string() + "'");
    EXPECT_NE(dynamic.find("(NEEDED)             Shared library: [libwsock32.so]"), std::string::npos) << dynamic;
    // An old-style search path: it is searched before LD_LIBRARY_PATH and
    // also serves the libraries the program loads.
    EXPECT_NE(dynamic.find("(RPATH)              Library rpath: [$ORIGIN:$ORIGIN/sys"), std::string::npos) << dynamic;
    // The loader ignores RPATH in an object that also has RUNPATH, and RUNPATH is searched only
    // after LD_LIBRARY_PATH, so its absence matters as much as the entry above.
    EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
}

TEST(SocketLibraries, ALibraryBesideTheProgramReplacesTheStandIn) {
    Scratch scratch;
    // A hard link or copy makes $ORIGIN the scratch folder. A symbolic link would not do, since
    // the loader would resolve it back to the build folder.
    scratch.Place(kOut / "bramvel", scratch.root / "bramvel");
    for (const char* lib : {"libwsock32.so", "libws2_32.so", "libmswsock.so"})
        scratch.Place(kOut / "sys" / lib, scratch.root / "sys" / lib);

    // The loader lists what it would bind without running the program.
    const std::string trace = "LD_TRACE_LOADED_OBJECTS=1 '" + (scratch.root / "bramvel").string() + "'";
    // The two expected lines cannot match each other's text, because one path has "sys/" before
    // the file name and the other does not.
    const std::string stand_in = "libwsock32.so => " + (scratch.root / "sys" / "libwsock32.so").string();
    const std::string beside = "libwsock32.so => " + (scratch.root / "libwsock32.so").string();
    std::string listed = RunCommand(trace);
    EXPECT_NE(listed.find(stand_in), std::string::npos) << listed;

    // The scratch root is $ORIGIN, which comes before $ORIGIN/sys in the search path, so the same
    // program must now pick this file.
    fs::copy_file(kOut / "sys" / "libwsock32.so", scratch.root / "libwsock32.so");
    listed = RunCommand(trace);
    EXPECT_NE(listed.find(beside), std::string::npos) << listed;
    EXPECT_EQ(listed.find(stand_in), std::string::npos) << listed;
}

TEST(SocketLibraries, PassThroughBesideTheProgramStillReachesTheStandIns) {
    Scratch scratch;
    // Real copies, not links: glibc recognises an already loaded library by its device and inode,
    // so a hard link to a loaded file would give back that one instead of a second copy.
    fs::copy_file(kOut / "sys" / "libwsock32.so", scratch.root / "libwsock32.so");
    for (const char* lib : {"libws2_32.so", "libmswsock.so"})
        fs::copy_file(kOut / "sys" / lib, scratch.root / "sys" / lib);
    // RTLD_NOW binds every function at once, so an unresolved one fails here and not at its first
    // call. RTLD_LOCAL keeps these names from serving lookups elsewhere in the process.
    void* lib = dlopen((scratch.root / "libwsock32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();

    // The types come from the header's declarations, so each pointer has the declared signature,
    // while the address comes from the library just opened.
    const auto startup = reinterpret_cast<decltype(&WSAStartup)>(dlsym(lib, "WSAStartup"));
    const auto last_error = reinterpret_cast<decltype(&WSAGetLastError)>(dlsym(lib, "WSAGetLastError"));
    const auto open_socket = reinterpret_cast<decltype(&WS_socket)>(dlsym(lib, "WS_socket"));
    const auto close_socket = reinterpret_cast<decltype(&WS_closesocket)>(dlsym(lib, "WS_closesocket"));
    const auto recv_ex = reinterpret_cast<decltype(&WSARecvEx)>(dlsym(lib, "WSARecvEx"));
    const auto to_net = reinterpret_cast<decltype(&WS_htons)>(dlsym(lib, "WS_htons"));
    ASSERT_TRUE(startup && last_error && open_socket && close_socket && recv_ex && to_net);

    WSADATA data;
    // The low byte is the major version and the high byte the minor one, so 0x0001 reads as 1.0.
    EXPECT_EQ(startup(0x0001, &data), WSAVERNOTSUPPORTED);  // 1.0 is too old
    ASSERT_EQ(startup(WS_VERSION_1_1, &data), 0);
    EXPECT_EQ(data.wVersion, WS_VERSION_1_1);
    EXPECT_EQ(to_net(0x1234), 0x3412);

    EXPECT_EQ(open_socket(WS_AF_IPX, WS_SOCK_DGRAM, WS_NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_EQ(last_error(), WSAEAFNOSUPPORT);
    const SOCKET s = open_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);
    char buf[8];
    int flags = 0;
    // The extension calls fail cleanly. (Their error code lands in the
    // process's first socket library, not in this second copy.)
    EXPECT_EQ(recv_ex(s, buf, sizeof buf, &flags), SOCKET_ERROR);
    EXPECT_EQ(close_socket(s), 0);
    dlclose(lib);
}

// The program's own import, as the engine uses it.
TEST(SocketLibraries, CallsNeedStartupAndCleanupUndoesIt) {
    // This needs a library not yet started: an earlier WSAStartup left open in the process's own
    // copy would let the call succeed.
    EXPECT_EQ(WS_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    ASSERT_EQ(WSAStartup(WS_VERSION_2_2, &data), 0);
    const SOCKET s = WS_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP);
    ASSERT_NE(s, INVALID_SOCKET);

    // select: nothing waiting gives 0 after the time-out; a datagram makes
    // the socket readable and the set keeps it.
    WS_sockaddr_in any{};
    // The port stays zero, so the system picks a free one on 127.0.0.1. WS_getsockname then reads
    // it into self, which serves below as the address to send to.
    any.sin_family = WS_AF_INET;
    any.sin_addr.s_addr = WS_htonl(0x7f000001);
    ASSERT_EQ(WS_bind(s, reinterpret_cast<WS_sockaddr*>(&any), sizeof any), 0);
    WS_sockaddr_in self{};
    int length = sizeof self;
    ASSERT_EQ(WS_getsockname(s, reinterpret_cast<WS_sockaddr*>(&self), &length), 0);
    WS_fd_set readable;
    WS_FD_ZERO(&readable);
    WS_FD_SET(s, &readable);
    WS_timeval wait{0, 10000};
    EXPECT_EQ(WS_select(0, &readable, nullptr, nullptr, &wait), 0);
    EXPECT_EQ(readable.fd_count, 0u);
    ASSERT_EQ(WS_sendto(s, "ab", 2, 0, reinterpret_cast<WS_sockaddr*>(&self), sizeof self), 2);
    // The time-out above emptied the set, so the socket has to be added again before each wait.
    WS_FD_SET(s, &readable);
    // Five seconds is only an upper limit; select returns as soon as the datagram is there.
    wait = {5, 0};
    EXPECT_EQ(WS_select(0, &readable, nullptr, nullptr, &wait), 1);
    ASSERT_EQ(readable.fd_count, 1u);
    EXPECT_EQ(readable.fd_array[0], s);

    char buf[8];
    int flags = 0;
    // The refused call must leave the datagram queued, as the one-byte receive below still expects
    // its 'a'.
    EXPECT_EQ(WSARecvEx(s, buf, sizeof buf, &flags), SOCKET_ERROR);  // extension calls fail cleanly
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);

    // A datagram longer than the buffer is cut and reported as too long.
    char one;
    WS_sockaddr_in from{};
    int from_length = sizeof from;
    // Of "ab" only 'a' fits. The sender's address is filled in despite the error, and 'b' is
    // discarded, since the next receive gets exactly "hello".
    EXPECT_EQ(WS_recvfrom(s, &one, 1, 0, reinterpret_cast<WS_sockaddr*>(&from), &from_length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(one, 'a');
    EXPECT_EQ(from.sin_port, self.sin_port);

    // A connected socket sends to its peer with WS_send; a bad peer address
    // and a send with no peer fail with their codes.
    const SOCKET peer = WS_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP);
    ASSERT_NE(peer, INVALID_SOCKET);
    EXPECT_EQ(WS_send(peer, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEDESTADDRREQ);
    // Four bytes are too few for an address, so the call fails before a peer is set.
    EXPECT_EQ(WS_connect(peer, reinterpret_cast<WS_sockaddr*>(&self), 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    ASSERT_EQ(WS_connect(peer, reinterpret_cast<WS_sockaddr*>(&self), sizeof self), 0);
    EXPECT_EQ(WS_send(peer, "hello", 5, 0), 5);
    EXPECT_EQ(WS_send(peer, "x", 1, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
    // Zero-filled so that the five bytes received end as a string for the comparison.
    char got[8] = {};
    WS_FD_ZERO(&readable);
    WS_FD_SET(s, &readable);
    ASSERT_EQ(WS_select(0, &readable, nullptr, nullptr, &wait), 1);
    // The length is both input and output, so it is set to the full size again before reuse.
    from_length = sizeof from;
    EXPECT_EQ(WS_recvfrom(s, got, sizeof got, 0, reinterpret_cast<WS_sockaddr*>(&from), &from_length), 5);
    EXPECT_STREQ(got, "hello");
    EXPECT_EQ(WS_closesocket(peer), 0);

    EXPECT_EQ(WS_closesocket(s), 0);
    // One cleanup matches the one startup, so sockets are refused again and a second cleanup has
    // nothing left to undo.
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WS_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

}  // namespace
