// libwsock32.so, the patch library: the socket forwarders of sys/wsock32.cpp,
// its own WSAStartup that runs the set-up once, the patch-level export and
// the load-time change of the working folder.
#define BV_WINSOCK_BUILD 1
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "shared/patch_layout.h"
#include "patch/wiring/patch_setup.h"
#include "sys/winsock_api.h"
#include "sys/wsock32_startup.h"

// The library's patch level, a 4-byte text.
extern "C" __attribute__((visibility("default"))) const char patch[4] = "12";

namespace {

std::atomic<bool> setup_done{false};

// The layout this library was built for. A test build adds a salt: a library
// built for another engine.
constexpr uint64_t ExpectedFingerprint() {
#if defined(BV_PATCH_FINGERPRINT_SALT)
    return Patch_EngineFingerprint() ^ static_cast<uint64_t>(BV_PATCH_FINGERPRINT_SALT);
#else
    return Patch_EngineFingerprint();
#endif
}

// Loaded with the program: work in the program's folder, whatever folder it
// was started from.
__attribute__((constructor)) void EnterProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return;
    *(slash == path ? slash + 1 : slash) = 0;
    if (chdir(path) != 0) return;
}

}  // namespace

WS_API int WSAStartup(uint16_t version_requested, WSADATA* data) {
    // The flag is set before the set-up runs: it runs at most once, even if
    // something inside it starts the sockets again.
    if (!setup_done.exchange(true)) Patch_Setup(ExpectedFingerprint());
    return Wsock_SystemStartup(version_requested, data);
}
