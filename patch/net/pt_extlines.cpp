// Extension lines: server command text that begins with the byte 0x7F and
// "p ". The client consumes them itself (they never reach the command
// buffer), answers some with a "cmd" line of the same form, and through them
// agrees with the server on compressed packets, the download rate and the
// rate of server frames. Also the connect request's suffix and the
// acceptance of late download packets.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "patch/core/patch_variables.h"
#include "patch/client/pt_console.h"
#include "patch/client/pt_console_bind.h"
#include "patch/client/pt_demo_control.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"

namespace {

constexpr int kMaxUpdateRate = 1000;
constexpr int kMinDownloadRate = 60;   // the requester's floor

constexpr PtConnection kFresh{100, 10, 250, 0, 0, 0};
PtConnection g_conn = kFresh;

// Whole-number argument; anything else (missing, words, out of int range)
// reads as `fallback`.
int Argument(const char* text, int fallback) {
    if (!text) return fallback;
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return fallback;
    return int(v);
}

void Reply(const char* word, int value) {
    if (!Patch_NetEngine().add_command_text) return;
    char text[64];
    snprintf(text, sizeof(text), "cmd \x7Fp %s %d\n", word, value);
    Patch_NetEngine().add_command_text(text);
}

constexpr int kMarkServerError = 0x10000;
constexpr int kGraphPing = 208;     // palette colours of the net graph's ping sample
constexpr int kGraphRepeat = 204;   // and of one whose packet came twice
constexpr int kServerErrorSize = 1024;

bool ContainsNoCase(const char* text, const char* word) {
    const size_t n = strlen(word);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, word, n) == 0) return true;
    return false;
}

// "error <text>" from the server: the text is shown as an alert and the
// connection ends; nothing of it runs. When this client's files may be what
// the server objects to, `redownload` is offered (or run, with
// cl_redownload).
bool ServerError(const char* line) {
    if (strncasecmp(line, "error ", 6) != 0) return false;
    const char* text = line + 6;
    char shown[kServerErrorSize];
    if (text[0] == '"') {
        ++text;
        const char* last = strrchr(text, '"');
        const size_t n = last ? size_t(last - text) : strlen(text);
        snprintf(shown, sizeof shown, "%.*s", int(n < sizeof shown ? n : sizeof shown - 1), text);
    } else {
        snprintf(shown, sizeof shown, "%s", text);
    }
    // Control characters (and the delete character) would draw as console
    // glyphs or move the cursor.
    for (char* p = shown; *p; ++p)
        if ((uint8_t(*p) < ' ' && *p != '\t') || uint8_t(*p) == 0x7F) *p = ' ';
    Patch_NextPrintKind(CON_KIND_ALERT);
    Patch_Printf("\n%s\n", shown);
    int& marks = Patch_DownloadMarks();
    if ((marks & ~Patch_FetchedPacks()) != 0) {
        marks |= kMarkServerError;
        if (ContainsNoCase(shown, "client") || ContainsNoCase(shown, "version") || ContainsNoCase(shown, "download")) {
            if (Patch_Cvar("cl_redownload") != 0 && Patch_NetEngine().add_command_text) {
                Patch_NetEngine().add_command_text("redownload\n");
            } else {
                Patch_NextPrintKind(CON_KIND_ALERT);
                Patch_Printf("Escribe \"redownload\" para reconectar y volver a descargar los archivos del cliente.\n");
            }
        }
    }
    if (Patch_NetEngine().drop_connection) Patch_NetEngine().drop_connection();
    return true;
}

}  // namespace

PtConnection& Patch_Connection() { return g_conn; }

void Patch_ExtLinesReset() { g_conn = kFresh; }

void Patch_ConnectReset() {
    g_conn = kFresh;
    Patch_SendRateReset();
    g_conn.snap = Patch_NetEngine().local_server && Patch_NetEngine().local_server() ? 1 : 0;
}

void Patch_ConnectSuffix(char* out, size_t size) {
    Patch_ConnectReset();
    Patch_DemoReset();
    if (!out || size == 0) return;
    out[0] = 0;
    if (Patch_Cvar("net_compress") != 0) snprintf(out, size, " cmp=1");
}

int Patch_FrameInterval() { return g_conn.frame_interval; }

int Patch_ServerLine(const char* line) {
    if (!line) return 0;
    // A rewind's silent replay runs no server text at all.
    if (Patch_Quiet()) return 1;
    const bool extension = line[0] == '\x7F' && line[1] == 'p' && line[2] == ' ';
    // A demo the local server plays carries the recorded server's text:
    // only its sounds, its update rate and the sign-on's last step run.
    if (Patch_ServerDemo() && !extension && strncmp(line, "play ", 5) != 0 && strncmp(line, "precache", 8) != 0)
        return 1;
    if (!extension) return ServerError(line) ? 1 : 0;
    // Sub-command and up to two numbers; the rest of the line is ignored.
    char words[3][32] = {};
    int count = 0;
    const char* p = line + 3;
    while (*p && count < 3) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        size_t n = 0;
        while (p[n] && p[n] != ' ' && p[n] != '\t') ++n;
        snprintf(words[count], sizeof(words[count]), "%.*s", int(n), p);
        ++count;
        p += n;
    }
    g_conn.library_server = 1;
    const char* word = words[0];
    const int a = Argument(count > 1 ? words[1] : nullptr, INT_MIN);
    const int b = Argument(count > 2 ? words[2] : nullptr, 0);

    if (strcmp(word, "dlr") == 0) {
        if (a == INT_MIN) return 1;
        g_conn.download_rate = a < kMinDownloadRate ? kMinDownloadRate : a;
        g_conn.download_flags = b & 1;
    } else if (strcmp(word, "cmp") == 0) {
        const int value = int(Patch_Cvar("net_compress"));
        if (value != 0) Reply("cmp", value);
    } else if (strcmp(word, "snp") == 0) {
        g_conn.snap = 1;
    } else if (strcmp(word, "fps") == 0) {
        if (a < 1) return 1;   // a maximum of 0 would divide by it
        g_conn.server_max_rate = a > kMaxUpdateRate ? kMaxUpdateRate : a;
        // The reply carries the value; a later change is sent by the frame gate.
        if (ConsoleVariable* rate = Patch_Var(PATCH_VAR_CL_UPDATERATE)) rate->modified = 0;
        Reply("upd", Patch_Cvar("rate") >= 15000 ? int(Patch_Cvar("cl_updaterate")) : 10);
    } else if (strcmp(word, "upd") == 0) {
        if (a < 1 || a > kMaxUpdateRate) return 1;
        g_conn.frame_interval = 1000 / a;
        const bool quiet = b != 0;
        char text[96];
        if (a < g_conn.server_max_rate)
            snprintf(text, sizeof(text), "Receiving %d out of %d updates/sec\n", a, g_conn.server_max_rate);
        else
            snprintf(text, sizeof(text), "Receiving %d updates/sec\n", a);
        if (quiet)
            Patch_DevPrintf("%s", text);
        else
            Patch_Printf("%s", text);
    }
    return 1;
}

void Patch_UpdateRateChanged(int value) {
    if (value >= 1) Reply("upd", value);
}

int Patch_LatePacket(const SizeBuffer* engine_msg, int reliable, int same_sequence) {
    const PatchMessage* msg = reinterpret_cast<const PatchMessage*>(engine_msg);
    // A packet that came twice shows in the net graph: its ping sample
    // turns from the ping colour to the repeat colour.
    if (same_sequence && Patch_NetEngine().graph_recolour) Patch_NetEngine().graph_recolour(kGraphPing, kGraphRepeat);
    if (same_sequence || reliable || !msg) return 0;
    constexpr int kHeader = 8;
    if (msg->read_pos != kHeader || msg->cur_size <= kHeader) return 0;
    const int kind = msg->data[kHeader];
    if (kind != PT_SVC_PUSHDOWNLOAD && kind != PT_SVC_XDOWNLOAD) return 0;
    if (Patch_Cvar("showdrop") != 0) Patch_Printf("Recovered out of order download packet\n");
    return 1;
}
