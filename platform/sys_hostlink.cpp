// The dedicated console's host link (see sys_hostlink.h). The block is read
// and written with pread/pwrite at the size fstat gives for each request,
// never mapped: a host that shrank the object during a request would
// otherwise end the server with a bus error. Everything read from the block
// is checked against the block's size. The thread waits in poll() on the
// host's request signal and the link's own done signal, and never blocks
// anywhere else: typed text goes to a non-blocking pipe (text that does not
// fit is dropped), the reply waits for room together with the done signal.
#include "platform/sys_hostlink.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys.h"

namespace {

enum class Signal { EVENT, PIPE };

struct Link {
    int argc = 0;
    const char* const* argv = nullptr;
    int block_fd = -1;
    int parent_fd = -1;
    int child_fd = -1;
    Signal parent_kind = Signal::EVENT;
    Signal child_kind = Signal::EVENT;
    int done_fd = -1;
    int typed_read = -1;
    int typed_write = -1;
    std::thread thread;
};

Link g_link;

uint32_t GetWord(const uint8_t* block, size_t offset) {
    return uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 | uint32_t(block[offset + 2]) << 16 |
           uint32_t(block[offset + 3]) << 24;
}

void PutWord(uint8_t* block, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// Written straight to standard output: the thread must not touch the
// console's line editor.
void Say(const char* text) {
    Sys_ScreenWrite(text);
    const ssize_t n = write(STDOUT_FILENO, text, std::strlen(text));
    (void)n;
}

// ---- Descriptors named by the host -------------------------------------------

bool IsEventFd(int fd) {
    char link[64];
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = 0;
    return std::strcmp(link, "anon_inode:[eventfd]") == 0;
}

// Why fd cannot serve as the block or a signal, or nullptr. A signal's kind
// is stored in *kind.
const char* DescriptorProblem(int fd, bool block, int wanted_access, Signal* kind) {
    if (fd <= 2) return "one of the console's own descriptors";
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return "not open";
    const int access = flags & O_ACCMODE;
    if (access != O_RDWR && access != wanted_access) return "not open the right way for it";
    struct stat st;
    if (fstat(fd, &st) != 0) return "not open";
    if (block) return S_ISREG(st.st_mode) ? nullptr : "not a shared memory object";
    if (IsEventFd(fd)) {
        *kind = Signal::EVENT;
        return nullptr;
    }
    if (S_ISFIFO(st.st_mode)) {
        *kind = Signal::PIPE;
        return nullptr;
    }
    return "neither an eventfd nor a pipe";
}

// The switch's value: 0 when it is missing, has no argument or no digits;
// -1 when it does not fit a descriptor number.
long SwitchValue(const char* name) {
    const int index = HostLink_FindArg(name);
    if (index == 0 || index + 1 >= g_link.argc || !g_link.argv[index + 1]) return 0;
    errno = 0;
    const long value = std::strtol(g_link.argv[index + 1], nullptr, 10);
    if (errno == ERANGE || value < 0 || value > INT_MAX) return -1;
    return value;
}

// ---- The thread -----------------------------------------------------------------

void TypeIntoBuffer(char c, void* user) { static_cast<std::string*>(user)->push_back(c); }

// Takes one request signal: 1 taken, 0 nothing there after all, -1 the link is gone.
int TakeRequest() {
    uint64_t count;
    const size_t want = g_link.parent_kind == Signal::EVENT ? sizeof count : 1;
    const ssize_t n = read(g_link.parent_fd, &count, want);
    if (n == ssize_t(want)) return 1;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;
}

// Waits for room to reply (or the done signal) and replies. False when the
// link is gone or done.
bool Reply() {
    for (;;) {
        pollfd p[2] = {{g_link.child_fd, POLLOUT, 0}, {g_link.done_fd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (p[1].revents) return false;
        if (!(p[0].revents & POLLOUT)) return false;
        const uint64_t one = 1;
        const size_t size = g_link.child_kind == Signal::EVENT ? sizeof one : 1;
        const ssize_t n = write(g_link.child_fd, &one, size);
        if (n == ssize_t(size)) return true;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return false;
    }
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// One request: the block at its present size, served and written back.
bool ServeBlock(std::vector<uint8_t>* buffer) {
    struct stat st;
    if (fstat(g_link.block_fd, &st) != 0 || st.st_size < off_t(HOSTLINK_BLOCK_MIN)) return false;
    const size_t size = st.st_size > off_t(HOSTLINK_BLOCK_MAX) ? HOSTLINK_BLOCK_MAX : size_t(st.st_size);
    if (!ReadAll(g_link.block_fd, buffer->data(), size)) return false;
    std::string typed;
    const size_t changed = HostLink_Serve(buffer->data(), size, TypeIntoBuffer, &typed);
    if (!typed.empty()) {
        // Never blocks: what the pipe cannot take now is dropped.
        const ssize_t n = write(g_link.typed_write, typed.data(), typed.size());
        (void)n;
    }
    return WriteAll(g_link.block_fd, buffer->data(), changed);
}

void LinkThread() {
    std::vector<uint8_t> buffer(HOSTLINK_BLOCK_MAX);
    for (;;) {
        pollfd p[2] = {{g_link.parent_fd, POLLIN, 0}, {g_link.done_fd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        // A hang-up, an error or a descriptor that went away ends the link.
        if (!(p[0].revents & POLLIN)) return;
        const int taken = TakeRequest();
        if (taken < 0) return;
        if (taken == 0) continue;
        if (!ServeBlock(&buffer)) {
            Say("Invalid hfileBuffer\n");
            return;
        }
        if (!Reply()) return;
    }
}

void CloseLinkFds() {
    for (int* fd : {&g_link.done_fd, &g_link.typed_read, &g_link.typed_write}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

}  // namespace

int HostLink_FindArg(const char* text) {
    for (int i = 1; i < g_link.argc; ++i)
        if (g_link.argv[i] && std::strcmp(g_link.argv[i], text) == 0) return i;
    return 0;
}

int HostLink_ResizeConsole(int columns, int lines) {
    if (columns > SYS_SCREEN_COLUMNS) columns = SYS_SCREEN_COLUMNS;
    if (columns < SYS_SCREEN_COLUMNS) return 0;
    return Sys_ScreenResize(lines);
}

size_t HostLink_Serve(uint8_t* block, size_t size, HostLinkTypeFn typed, void* user) {
    if (size < HOSTLINK_BLOCK_MIN) return 0;
    switch (int32_t(GetWord(block, 0))) {
    case HOSTLINK_REQUEST_TYPE: {
        size_t i = 4;
        for (; i < size && block[i]; ++i) {
            if (block[i] == '\n') block[i] = '\r';
            if (typed) typed(char(block[i]), user);
        }
        PutWord(block, 0, 1);
        return i;
    }
    case HOSTLINK_REQUEST_READ: {
        if (size < 12) {
            PutWord(block, 0, 0);
            return 4;
        }
        const int first = int32_t(GetWord(block, 4));
        const int last = int32_t(GetWord(block, 8));
        const size_t room = size - 4 > size_t(INT_MAX) ? size_t(INT_MAX) : size - 4;
        const int count = Sys_ScreenRead(first, last, reinterpret_cast<char*>(block + 4), int(room));
        PutWord(block, 0, count < 0 ? 0 : 1);
        return 4 + size_t(count < 0 ? 0 : count) + 1;
    }
    case HOSTLINK_REQUEST_GET_LINES:
        PutWord(block, 4, uint32_t(Sys_ScreenLines()));
        PutWord(block, 0, 1);
        return 8;
    case HOSTLINK_REQUEST_SET_LINES:
        PutWord(block, 0, uint32_t(HostLink_ResizeConsole(SYS_SCREEN_COLUMNS, int32_t(GetWord(block, 4)))));
        return 4;
    default:
        return 0;
    }
}

void HostLink_Init(int argc, const char* const* argv, HostLinkPrintFn print) {
    if (!print) print = Sys_WriteConsole;
    g_link.argc = argc;
    g_link.argv = argv;
    const long block = SwitchValue("-HFILE");
    const long parent = SwitchValue("-HPARENT");
    const long child = SwitchValue("-HCHILD");
    if (block == 0 || parent == 0 || child == 0) {
        print("Jhost not present.\n");
        return;
    }
    const struct {
        const char* name;
        long fd;
        bool block;
        int access;
        Signal* kind;
    } checks[] = {
        {"-HFILE", block, true, O_RDWR, nullptr},
        {"-HPARENT", parent, false, O_RDONLY, &g_link.parent_kind},
        {"-HCHILD", child, false, O_WRONLY, &g_link.child_kind},
    };
    for (const auto& c : checks) {
        const char* problem = c.fd < 0 ? "not a descriptor number" : DescriptorProblem(int(c.fd), c.block, c.access, c.kind);
        if (problem) {
            char text[160];
            std::snprintf(text, sizeof text, "Jhost not usable: %s %ld is %s.\n", c.name, c.fd, problem);
            print(text);
            return;
        }
    }
    if (parent == child) {
        // Our own reply would be the next request, and so on for ever.
        print("Jhost not usable: -HPARENT and -HCHILD name the same descriptor.\n");
        return;
    }
    print("Initializing for jhost.\n");
    g_link.block_fd = int(block);
    g_link.parent_fd = int(parent);
    g_link.child_fd = int(child);
    g_link.done_fd = eventfd(0, EFD_CLOEXEC);
    if (g_link.done_fd < 0) {
        print("Couldn't create heventDone\n");
        return;
    }
    int typed[2];
    bool started = pipe2(typed, O_CLOEXEC | O_NONBLOCK) == 0;
    if (started) {
        g_link.typed_read = typed[0];
        g_link.typed_write = typed[1];
        Sys_ScreenStart();
        // The thread takes no signals: a quit signal is the main thread's, and
        // a reply to a host that is gone fails with EPIPE instead of ending us.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        try {
            g_link.thread = std::thread(LinkThread);
        } catch (...) {
            started = false;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    if (!started) {
        Sys_ScreenStop();
        CloseLinkFds();
        print("Couldn't create JHOST thread\n");
        return;
    }
    Sys_ConsoleSetTypedInput(g_link.typed_read);
    HostLink_ResizeConsole(SYS_SCREEN_COLUMNS, SYS_SCREEN_LINES);
}

void HostLink_SignalDone() {
    if (g_link.done_fd < 0) return;
    const uint64_t one = 1;
    const ssize_t n = write(g_link.done_fd, &one, sizeof one);
    (void)n;
    if (g_link.thread.joinable() && g_link.thread.get_id() != std::this_thread::get_id()) g_link.thread.join();
    Sys_ConsoleSetTypedInput(-1);
    Sys_ScreenStop();
    CloseLinkFds();
}
