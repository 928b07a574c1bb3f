// Command text a server sends (svc_stufftext). A server legitimately sends
// only a few commands: the sign-on and level-change steps, text forwarded
// back to it with "cmd", messages, sounds, and a handful of variables it is
// entitled to set. Everything else (binds, aliases, exec, quit, rcon,
// writing files ...) is refused, so a hostile server cannot run our
// commands. Allowed lines enter the command buffer marked as network text,
// which the buffer never "$"-expands.
#include <cstring>
#include <string>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/net_patch.h"
#include "engine/client/net/cl_parse.h"

namespace {

// Commands a server may run on its clients.
constexpr const char* kServerCommands[] = {
    "changing",     // level change begins
    "reconnect",    // level change: sign on again
    "precache",     // last step of the sign-on
    "cmd",          // text sent back to the server ("cmd configstrings", "cmd baselines", ...)
    "echo",         // messages, e.g. a refused download
    "play",         // sounds the game plays on every client
    "disconnect",   // the server may always end the connection
};

// Variables a server may set: the ones it controls on its clients anyway.
constexpr const char* kServerVariables[] = {
    "timescale",    "timedemo",   "r_drawworld", "cl_testlights", "r_fullbright", "r_drawflat",
    "paused",       "fixedtime",  "sw_draworder", "gl_lightmap",  "gl_modulate",  "gl_saturatelighting",
};

template <size_t N>
bool InList(const char* word, const char* const (&list)[N]) {
    for (const char* name : list) {
        if (Str_ICompare(word, name) == 0) return true;
    }
    return false;
}

void AddLine(const std::string& line, int* refused) {
    // With the patch library every line passes it first: it reads its
    // extension lines (0x7F, "p ") and a server's "error " text itself and
    // never runs them, and drops what a replayed demo must not run. Without
    // it those are refused below like any other unknown word.
    if (net_patch.hooks.server_line && net_patch.hooks.server_line(line.c_str())) return;
    if (CL_ServerLineAllowed(line.c_str())) {
        // Each line ends here, so server text never runs on into whatever
        // is appended to the buffer after it.
        Cbuf_AddTextFrom((line + "\n").c_str(), CMD_SOURCE_NETWORK);
        return;
    }
    // Blank lines and comments run nothing; they are not worth a message.
    const char* cursor = line.c_str();
    Com_NextToken(&cursor);
    if (!cursor) return;
    ++*refused;
    Com_DevPrint("stufftext refused: %.200s\n", line.c_str());
}

}  // namespace

bool CL_ServerLineAllowed(const char* line) {
    if (!line) return false;
    std::string words[4];
    int count = 0;
    const char* cursor = line;
    for (;;) {
        const char* token = Com_NextToken(&cursor);
        if (!cursor) break;
        if (count < 4) words[count] = token;
        ++count;
    }
    if (count == 0) return false;
    const char* first = words[0].c_str();
    if (InList(first, kServerCommands)) return true;
    if (InList(first, kServerVariables)) return count <= 2;
    if (Str_ICompare(first, "set") == 0) return count == 3 && InList(words[1].c_str(), kServerVariables);
    return false;
}

int CL_AddServerCommandText(const char* text) {
    int refused = 0;
    if (!text) return 0;
    // Lines split exactly as the command buffer will split them: at a
    // newline, or at ';' outside double quotes.
    std::string line;
    int quotes = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '"') ++quotes;
        if (c == '\n' || (c == ';' && !(quotes & 1))) {
            AddLine(line, &refused);
            line.clear();
            quotes = 0;
            continue;
        }
        line += c;
    }
    if (!line.empty()) AddLine(line, &refused);
    return refused;
}
