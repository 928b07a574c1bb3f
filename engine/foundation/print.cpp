// Print, errors and the capture buffer.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/system.h"
#include "platform/sys.h"

namespace {

constexpr int kPrintBuffer = 4096;
constexpr int kErrorBuffer = 1024;

struct Capture {
    int target = 0;
    char* buffer = nullptr;
    int size = 0;
    RedirectFlush flush = nullptr;
};

Capture g_capture;
FILE* g_log = nullptr;
bool g_in_error = false;
char g_error_text[kErrorBuffer];
int g_server_state = 0;

void CaptureText(const char* text) {
    // Text longer than the capture area goes out in pieces, so the capture
    // buffer is never overrun whatever the caller prints.
    const int room = g_capture.size - 1;
    size_t len = strlen(text);
    while (len > 0) {
        int used = static_cast<int>(strlen(g_capture.buffer));
        if (used + static_cast<int>(len) > room && used > 0) {
            g_capture.flush(g_capture.target, g_capture.buffer);
            g_capture.buffer[0] = 0;
            used = 0;
        }
        const size_t piece = std::min(len, static_cast<size_t>(room - used));
        memcpy(g_capture.buffer + used, text, piece);
        g_capture.buffer[used + static_cast<int>(piece)] = 0;
        text += piece;
        len -= piece;
    }
}

void WriteLog(const char* text) {
    const ConsoleVariable* logfile = Cvar_Find("logfile");
    if (!logfile || logfile->value == 0) return;
    // Until the file system has a game folder there is nowhere to put it;
    // the prints before that are not logged.
    if (!g_log && FS_GameDir()[0]) {
        char name[64];
        snprintf(name, sizeof(name), "%s/jconsole.log", FS_GameDir());
        g_log = fopen(name, "w");
    }
    if (!g_log) return;
    fputs(text, g_log);
    if (logfile->value > 1) fflush(g_log);
}

// The terminal and the log get no control characters but line ends, tabs
// and the carriage return that ends a progress line (last in its print, or
// before a line end): text from the network (a player's chat, a packet's
// words) could otherwise carry escape sequences that retitle or clear the
// operator's terminal, or a carriage return that writes over the start of
// the line. The font's rule-line pieces (29-31, the bar printed at every
// level start) become '-'; the other control characters '?'. The in-game
// console draws every character as a glyph and gets the text as it is.
char TerminalCharacter(const char* at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c >= 29 && c <= 31) return '-';
    if (c == '\r') return (at[1] == 0 || at[1] == '\n') ? '\r' : '?';
    if ((c < 32 && c != '\n' && c != '\t') || c == 127) return '?';
    return static_cast<char>(c);
}

void WriteOut(const char* text) {
    char piece[kPrintBuffer];
    while (*text) {
        size_t n = 0;
        for (; text[n] && n + 1 < sizeof(piece); ++n) piece[n] = TerminalCharacter(text + n);
        piece[n] = 0;
        Sys_WriteConsole(piece);
        WriteLog(piece);
        text += n;
    }
}

void VFormat(char* out, size_t size, const char* fmt, va_list ap) {
    const int n = vsnprintf(out, size, fmt, ap);
    if (n < 0) out[0] = 0;
}

}  // namespace

void Com_PrintText(const char* text) {
    // Worker threads of the patch library print too: the capture, the log
    // and the console ring take one line at a time. The same thread may come
    // back in (a capture flush that prints).
    static std::recursive_mutex print_lock;
    const std::lock_guard<std::recursive_mutex> hold(print_lock);
    if (g_capture.buffer) {
        CaptureText(text);
        return;
    }
    Com_Seams().con_add_text(text);
    WriteOut(text);
}

void Com_Print(const char* fmt, ...) {
    // A demo rewind's replay prints nothing.
    if (const auto quiet = engine_patch_record.client.quiet; quiet && quiet()) return;
    char line[kPrintBuffer];
    va_list ap;
    va_start(ap, fmt);
    VFormat(line, sizeof(line), fmt, ap);
    va_end(ap);
    Com_PrintText(line);
}

void Com_DevPrint(const char* fmt, ...) {
    if (Cvar_Value("developer") == 0 || Cvar_Value("verbose") == 0) return;
    char line[kPrintBuffer];
    va_list ap;
    va_start(ap, fmt);
    VFormat(line, sizeof(line), fmt, ap);
    va_end(ap);
    Com_Print("%s", line);
}

void Com_CloseLog() {
    if (g_log) fclose(g_log);
    g_log = nullptr;
}

void Com_RedirectBegin(int target, char* buffer, int size, RedirectFlush flush) {
    if (!target || !buffer || size <= 1 || !flush) return;
    g_capture = {target, buffer, size, flush};
    buffer[0] = 0;
}

void Com_RedirectEnd() {
    if (g_capture.flush) g_capture.flush(g_capture.target, g_capture.buffer);
    g_capture = {};
}

void Com_ResetPrinting() {
    Com_CloseLog();
    g_capture = {};
    g_in_error = false;
    g_error_text[0] = 0;
    g_server_state = 0;
}

int Com_ReadServerState() { return g_server_state; }
void Com_WriteServerState(int state) { g_server_state = state; }

void Com_RaiseError(ERROR_LEVEL level, const char* fmt, ...) {
    if (g_in_error) Sys_FatalError("recursive error after: %s", g_error_text);
    g_in_error = true;

    const ConsoleVariable* alt_tab = Cvar_FindOrCreate("win_allowalttab", "0", 0);
    if (alt_tab && alt_tab->value == 0) Com_Seams().vid_allow_alt_tab(1);

    va_list ap;
    va_start(ap, fmt);
    VFormat(g_error_text, sizeof(g_error_text), fmt, ap);
    va_end(ap);

    char final_message[kErrorBuffer + 32];
    switch (level) {
        case ERROR_DISCONNECT:
            Com_Seams().cl_drop_to_console();
            g_in_error = false;
            throw ComError(level, g_error_text);
        case ERROR_ABORT_GAME:
            // With the patch library the player's own disconnect is no error.
            if (engine_patch_record.client.console_plain_text && strcmp(g_error_text, "Disconnected from server") == 0)
                Com_Print("%s\n", g_error_text);
            else
                Com_Print("********************\nERROR: %s\n********************\n", g_error_text);
            snprintf(final_message, sizeof(final_message), "Server crashed: %s\n", g_error_text);
            Com_Seams().sv_shutdown(final_message, 0);
            Com_Seams().cl_drop_to_console();
            g_in_error = false;
            throw ComError(level, g_error_text);
        default:
            // The client's shut-down closes the window; the error's message
            // box is shown after it.
            Sys_NoteErrorWindow();
            snprintf(final_message, sizeof(final_message), "Server fatal crashed: %s\n", g_error_text);
            Com_Seams().sv_shutdown(final_message, 0);
            Com_ShutdownClientOnce();
            Com_CloseLog();
            Sys_FatalError("%s", g_error_text);
    }
}

void Com_AbortFrame() { throw ComError(ERROR_ABORT_FRAME, ""); }

void Com_ErrorCommand() { Com_RaiseError(ERROR_FATAL, "%s", Cmd_Arg(1)); }
