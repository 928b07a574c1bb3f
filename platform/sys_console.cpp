#include "platform/sys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kMaxTyped = 254;

bool g_active = false;
bool g_stdin_open = false;   // false after end of input
int g_typed_fd = -1;         // the console host's typing, or -1
bool g_terminal = false;
termios g_saved{};
char g_pending[256];
int g_pending_len = 0;
char g_line[256];

// Terminal escape sequences (arrow, function and editing keys) are not
// text: they are read to their end and dropped. ESC [ starts a control
// sequence that ends with a byte from '@' to '~'; ESC O is followed by one
// byte; any other byte after ESC ends the sequence with it. A control byte
// (Enter, backspace) ends a sequence and keeps its own meaning.
enum class Escape { NONE, STARTED, CONTROL, SINGLE };
Escape g_escape = Escape::NONE;

// True when the byte belongs to an escape sequence.
bool InEscape(int c) {
    if (c == 27) {
        g_escape = Escape::STARTED;
        return true;
    }
    if (c < 32) {
        g_escape = Escape::NONE;
        return false;
    }
    switch (g_escape) {
    case Escape::NONE:
        return false;
    case Escape::STARTED:
        g_escape = c == '[' ? Escape::CONTROL : c == 'O' ? Escape::SINGLE : Escape::NONE;
        return true;
    case Escape::CONTROL:
        if (c >= '@' && c <= '~') g_escape = Escape::NONE;
        return true;
    case Escape::SINGLE:
        g_escape = Escape::NONE;
        return true;
    }
    return false;
}

void WriteRaw(const char* text, size_t len) {
    while (len > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void WriteRaw(const char* text) { WriteRaw(text, strlen(text)); }

bool InputWaiting(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// A program started with standard input, output or error closed would hand
// those numbers to the next file or socket it opens, and the console would
// then read a socket's datagrams as typed commands. They are held by the null
// device instead.
void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

// Reads the characters waiting on fd through the line editor; a completed
// line, or nullptr. False in *open at end of input.
const char* ReadTyped(int fd, bool* open) {
    while (InputWaiting(fd)) {
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) {
            // End of input on a pipe: stop listening rather than spinning.
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) *open = false;
            return nullptr;
        }
        if (const char* line = Sys_ConsoleKey(static_cast<unsigned char>(c))) return line;
    }
    return nullptr;
}

}  // namespace

void Sys_ConsoleInit() {
    HoldStandardDescriptors();
    g_active = true;
    g_stdin_open = true;
    g_pending_len = 0;
    g_escape = Escape::NONE;
    g_terminal = isatty(STDIN_FILENO) != 0;
    if (g_terminal && tcgetattr(STDIN_FILENO, &g_saved) == 0) {
        termios raw = g_saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    } else {
        g_terminal = false;
    }
}

void Sys_ConsoleShutdown() {
    if (g_active && g_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_active = false;
}

const char* Sys_ConsoleKey(int c) {
    if (InEscape(c)) return nullptr;
    if (c == 8 || c == 127) {
        if (g_pending_len > 0) {
            --g_pending_len;
            if (g_terminal) WriteRaw("\b \b");
        }
        return nullptr;
    }
    if (c == '\r' || c == '\n') {
        if (g_terminal) WriteRaw("\r\n");
        if (g_pending_len == 0) return nullptr;
        memcpy(g_line, g_pending, static_cast<size_t>(g_pending_len));
        g_line[g_pending_len] = 0;
        g_pending_len = 0;
        return g_line;
    }
    if (static_cast<signed char>(c) >= 32 && g_pending_len < kMaxTyped) {
        g_pending[g_pending_len++] = static_cast<char>(c);
        if (g_terminal) {
            const char ch = static_cast<char>(c);
            WriteRaw(&ch, 1);
        }
    }
    return nullptr;
}

void Sys_ConsoleSetTypedInput(int fd) { g_typed_fd = fd; }

const char* Sys_ReadConsoleLine() {
    if (!g_active) return nullptr;
    if (g_stdin_open)
        if (const char* line = ReadTyped(STDIN_FILENO, &g_stdin_open)) return line;
    if (g_typed_fd >= 0) {
        bool open = true;
        const char* line = ReadTyped(g_typed_fd, &open);
        if (!open) g_typed_fd = -1;
        return line;
    }
    return nullptr;
}

void Sys_WriteConsole(const char* text) {
    Sys_ScreenWrite(text);
    if (!g_active) {
        WriteRaw(text);
        return;
    }
    if (g_terminal && g_pending_len > 0) {
        WriteRaw("\r");
        for (int i = 0; i < g_pending_len; ++i) WriteRaw(" ");
        WriteRaw("\r");
    }
    WriteRaw(text);
    if (g_terminal && g_pending_len > 0) WriteRaw(g_pending, static_cast<size_t>(g_pending_len));
}
