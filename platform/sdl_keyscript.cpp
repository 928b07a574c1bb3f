// The headless key script: a test-only file of key events, named by the
// environment variable WIN_KEY_SCRIPT, that the window stand-in posts as the
// scan-code events SDL would give, so that the whole key path of the client
// runs without a display. It is read only while no SDL event subsystem runs;
// a real window ignores it. One command per line, '#' starts a comment:
//
//   wait MS        post nothing more until MS milliseconds have passed
//   frames N       post nothing more for N event pumps (about N frames)
//   until FILE TEXT  post nothing more until FILE (from the working folder)
//                  holds TEXT, a readiness signal such as a log line; after
//                  90 seconds it gives up with a note on standard error
//   grown FILE BYTES  post nothing more until FILE has grown by BYTES since
//                  this line, such as a capture of the sound played; gives
//                  up as "until" does
//   press KEY      the key down, then up
//   down KEY       the key down
//   up KEY         the key up
//   type TEXT      press the key of each character (letters, digits, blanks
//                  and the unshifted punctuation keys), each with the typed
//                  character between its down and up, as a keyboard gives
//                  them; the rest of the line
//   chars TEXT     only the typed characters of TEXT (any character, as a
//                  keyboard layout may give them); the rest of the line
//   clipboard TEXT the clipboard holds TEXT ("\n", "\r" and "\t" stand for
//                  those characters); the rest of the line
//   focus 0|1      the window loses (0) or gains (1) the focus
//   sizing W H     the user drags the window's frame to a client area of W x H
//   wheel N        turn the mouse wheel N notches (negative: toward the player)
//   close          the window's close button
//
// KEY is an SDL key name ("Escape", "Return", "Up", "Left Ctrl", "K",
// "Backspace", "Keypad Enter"); names are case-blind. Unknown names and lines
// are skipped with a note on standard error.
#include "platform/sdl_keyscript.h"
#include "platform/platform_testing.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl_window.h"
#include "platform/sys.h"

namespace {

constexpr unsigned kUntilGiveUpMs = 90000;

struct KeyScript {
    bool loaded = false;
    std::vector<std::string> lines;
    size_t next = 0;
    unsigned wait_until = 0;
    bool waiting_time = false;
    int frames_left = 0;
    // "until": the file and text awaited, how far the file was read, and the
    // end of what was read (a text may straddle two reads).
    bool waiting_text = false;
    std::string until_file;
    std::string until_text;
    long until_read = 0;
    std::string until_tail;
    unsigned until_give_up = 0;
    // "grown": the size the file must reach.
    bool waiting_size = false;
    long grown_to = 0;
};

KeyScript g_script;

void Load() {
    g_script.loaded = true;
    const char* path = getenv("WIN_KEY_SCRIPT");
    if (!path || !path[0]) return;
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "key script: cannot open %s\n", path);
        return;
    }
    char line[512];
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        g_script.lines.emplace_back(line);
    }
    fclose(file);
}

bool PostScan(SDL_Scancode code, int down) {
    int extended = 0;
    const int scan = SdlWin_ScanCode(code, &extended);
    if (!scan) return false;
    WinEvent e{};
    e.kind = WIN_EVENT_KEY;
    e.a = scan;
    e.b = extended;
    e.down = down;
    e.time = Sys_RawMilliseconds();
    SdlWin_PostEvent(e);
    return true;
}

void PostCharacter(int c) {
    WinEvent e{};
    e.kind = WIN_EVENT_CHAR;
    e.a = c;
    e.time = Sys_RawMilliseconds();
    SdlWin_PostEvent(e);
}

SDL_Scancode CharacterKey(char c) {
    if (c == ' ') return SDL_SCANCODE_SPACE;
    const char name[2] = {c, 0};
    return SDL_GetScancodeFromName(name);
}

long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// Runs one line; false when the line makes the script wait.
bool RunLine(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') return true;
    const size_t gap = text.find_first_of(" \t", start);
    const std::string verb = text.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
    std::string rest;
    if (gap != std::string::npos) {
        const size_t arg = text.find_first_not_of(" \t", gap);
        if (arg != std::string::npos) rest = text.substr(arg);
    }
    if (verb == "wait") {
        g_script.wait_until = Sys_RawMilliseconds() + unsigned(atoi(rest.c_str()));
        g_script.waiting_time = true;
        return false;
    }
    if (verb == "until") {
        const size_t split = rest.find_first_of(" \t");
        const size_t from = split == std::string::npos ? std::string::npos : rest.find_first_not_of(" \t", split);
        if (from == std::string::npos) {
            fprintf(stderr, "key script: \"until\" needs a file and a text\n");
            return true;
        }
        g_script.until_file = rest.substr(0, split);
        g_script.until_text = rest.substr(from);
        g_script.until_read = 0;
        g_script.until_tail.clear();
        g_script.until_give_up = Sys_RawMilliseconds() + kUntilGiveUpMs;
        g_script.waiting_text = true;
        return false;
    }
    if (verb == "grown") {
        const size_t split = rest.find_first_of(" \t");
        const long bytes = split == std::string::npos ? 0 : atol(rest.c_str() + split);
        if (bytes <= 0) {
            fprintf(stderr, "key script: \"grown\" needs a file and a count of bytes\n");
            return true;
        }
        g_script.until_file = rest.substr(0, split);
        g_script.grown_to = FileSize(g_script.until_file) + bytes;
        g_script.until_give_up = Sys_RawMilliseconds() + kUntilGiveUpMs;
        g_script.waiting_size = true;
        return false;
    }
    if (verb == "frames") {
        g_script.frames_left = atoi(rest.c_str());
        return false;
    }
    if (verb == "type") {
        for (char c : rest) {
            const SDL_Scancode code = CharacterKey(c);
            if (PostScan(code, 1)) {
                PostCharacter(static_cast<unsigned char>(c));
                PostScan(code, 0);
            }
        }
        return true;
    }
    if (verb == "chars") {
        for (char c : rest) PostCharacter(static_cast<unsigned char>(c));
        return true;
    }
    if (verb == "clipboard") {
        std::string clip;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size() && strchr("nrt", rest[i + 1])) {
                const char e = rest[++i];
                clip += e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
            } else {
                clip += rest[i];
            }
        }
        SdlWin_SetHeadlessClipboard(clip.c_str());
        return true;
    }
    if (verb == "focus" || verb == "sizing") {
        WinEvent e{};
        e.kind = verb == "focus" ? WIN_EVENT_ACTIVATE : WIN_EVENT_SIZING;
        if (sscanf(rest.c_str(), "%d %d", &e.a, &e.b) < 1) fprintf(stderr, "key script: bad line \"%s\"\n", text.c_str());
        e.time = Sys_RawMilliseconds();
        SdlWin_PostEvent(e);
        return true;
    }
    if (verb == "wheel") {
        WinEvent e{};
        e.kind = WIN_EVENT_WHEEL;
        e.a = atoi(rest.c_str());
        e.time = Sys_RawMilliseconds();
        if (e.a == 0 || !SdlWin_PostEvent(e)) fprintf(stderr, "key script: no wheel turn \"%s\"\n", rest.c_str());
        return true;
    }
    if (verb == "close") {
        WinEvent e{};
        e.kind = WIN_EVENT_QUIT;
        e.time = Sys_RawMilliseconds();
        SdlWin_PostEvent(e);
        return true;
    }
    if (verb == "press" || verb == "down" || verb == "up") {
        const SDL_Scancode code = SDL_GetScancodeFromName(rest.c_str());
        bool ok = code != SDL_SCANCODE_UNKNOWN;
        if (ok && verb != "up") ok = PostScan(code, 1);
        if (ok && verb != "down") ok = PostScan(code, 0);
        if (!ok) fprintf(stderr, "key script: no key \"%s\"\n", rest.c_str());
        return true;
    }
    fprintf(stderr, "key script: unknown line \"%s\"\n", text.c_str());
    return true;
}

// Reads what the awaited file gained since the last look; true once it
// holds the text.
bool UntilReached() {
    FILE* file = fopen(g_script.until_file.c_str(), "rb");
    if (!file) return false;
    bool found = false;
    if (fseek(file, g_script.until_read, SEEK_SET) == 0) {
        char piece[4096];
        size_t n;
        while (!found && (n = fread(piece, 1, sizeof piece, file)) > 0) {
            g_script.until_read += long(n);
            std::string seen = g_script.until_tail;
            seen.append(piece, n);
            found = seen.find(g_script.until_text) != std::string::npos;
            const size_t keep = g_script.until_text.size() - 1;
            g_script.until_tail = seen.size() > keep ? seen.substr(seen.size() - keep) : seen;
        }
    }
    fclose(file);
    return found;
}

}  // namespace

void SdlWin_RunKeyScript() {
    if (!g_script.loaded) Load();
    if (g_script.waiting_text) {
        if (!UntilReached()) {
            if (int(Sys_RawMilliseconds() - g_script.until_give_up) < 0) return;
            fprintf(stderr, "key script: gave up waiting for \"%s\" in %s\n", g_script.until_text.c_str(),
                    g_script.until_file.c_str());
        }
        g_script.waiting_text = false;
    }
    if (g_script.waiting_size) {
        if (FileSize(g_script.until_file) < g_script.grown_to) {
            if (int(Sys_RawMilliseconds() - g_script.until_give_up) < 0) return;
            fprintf(stderr, "key script: gave up waiting for %s to grow to %ld bytes\n", g_script.until_file.c_str(),
                    g_script.grown_to);
        }
        g_script.waiting_size = false;
    }
    if (g_script.waiting_time) {
        if (int(Sys_RawMilliseconds() - g_script.wait_until) < 0) return;
        g_script.waiting_time = false;
    }
    if (g_script.frames_left > 0) {
        --g_script.frames_left;
        return;
    }
    while (g_script.next < g_script.lines.size())
        if (!RunLine(g_script.lines[g_script.next++])) return;
}

void SdlWin_ResetKeyScript() { g_script = KeyScript{}; }
