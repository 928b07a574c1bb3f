/*
 * Refreshes the join menu's server list by asking a master for addresses, then pinging them and
 * collecting the answers. A refresh runs as one blocking call: the fetched addresses, or the saved
 * file's when none could be stored, become "adr" variables, and the engine's ping command is run.
 * The ping hooks note who was asked, and each usable reply is turned into a text, inserted in
 * order and pushed to the menu. All of this shares the one state object g without a lock.
 * Patch_Browser_Bind resets that state and creates the settings, so it belongs before the first
 * refresh.
 */
#include "patch/net/pt_browser.h"
#include "patch/net/net_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "shared/client_state.h"
#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_renderer.h"

namespace {

// Settings of the master service: the host (empty: no master, the saved
// list is used), its port and the six-letter validation key.
constexpr const char* kMasterVar = "browser_master";
constexpr const char* kMasterPortVar = "browser_masterport";
constexpr const char* kKeyVar = "browser_key";
constexpr const char* kDefaultPort = "28900";
constexpr const char* kDefaultKey = "Hvetyx";
constexpr const char* kListRequest = "\\list\\\\gamename\\bramvel";
constexpr const char* kFinal = "\\final\\";
constexpr const char* kEntryTag = "\\ip\\";
// An entry text's player field: players, "/" and the maximum, two
// characters each.
constexpr int kPlayerField = 5;

// Entry i of the stored ones lives in the variable "adr" plus 16 + i, so the stored count also
// marks where the next one goes. The pending addresses are those asked in this pass that have not
// answered yet; their order carries no meaning.
struct Browser {
    PtServerList list{};
    NetAddress pending[PATCH_BROWSER_LIST]{};
    int pending_count = 0;
    int retries = 0;
    int last_pass_ms = 0;
    int last_query_ms = 0;   // 0: never
    int stored = 0;          // master entries in the address book
    int sent_this_pass = 0;
};
Browser g;

// Milliseconds from the engine's clock, or from the monotonic system clock when the engine offers
// none. Callers work with differences, so the starting point does not matter.
int Now() {
    const PatchRecord* r = Patch_Engine();
    if (r && r->services.Sys_ElapsedMs) return r->services.Sys_ElapsedMs();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Compares field by field, so padding or other fields of the address cannot make two equal
// addresses differ.
bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.kind == b.kind && !std::memcmp(a.ip, b.ip, sizeof a.ip) && a.port == b.port;
}

// The fallback stands in for a missing variable or a null text, not for an empty one: a host set
// to "" stays empty and means no master. The result may point at the variable's own text, so use
// it before that variable is set again.
const char* VarText(const char* name, const char* fallback) {
    const PatchServices& s = Patch_Engine()->services;
    const ConsoleVariable* var = s.Cvar_Find ? s.Cvar_Find(name) : nullptr;
    return var && var->text ? var->text : fallback;
}

// Passes the arrays inside g with the current count. It has to follow a change of the list, or the
// menu is not told of the new count.
void PushList() {
    if (Patch_Engine() && Patch_Engine()->screen.Menu_SetFoundServers)
        Patch_Engine()->screen.Menu_SetFoundServers(g.list.addresses, g.list.texts, g.list.count);
}

// Stores one master address in the next address-book entry.
bool StoreAddress(const char* entry, size_t length) {
    // With 111 entries from 16 on, the last name is "adr126". A refused address leaves the count
    // alone, so the filled entries have no gaps.
    if (g.stored >= PT_BROWSER_STORED_MAX) return false;
    char game[32];
    if (!Patch_BrowserGameAddress(entry, length, game, sizeof game)) return false;
    char name[16];
    std::snprintf(name, sizeof name, "adr%d", PT_BROWSER_BOOK_FIRST + g.stored);
    Patch_Engine()->services.Cvar_SetString(name, game);
    ++g.stored;
    return true;
}

// Empties the address-book entries from the stored count's up to `end`,
// then counts only the entries below it: the browser's own entries go, the
// operator's further on stay.
void ClearStoredFrom(int kept, int end) {
    const PatchServices& s = Patch_Engine()->services;
    for (int i = kept; i < end; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "adr%d", PT_BROWSER_BOOK_FIRST + i);
        const ConsoleVariable* var = s.Cvar_Find ? s.Cvar_Find(name) : nullptr;
        // Variables that are already empty are not written again.
        if (var && var->text && var->text[0]) s.Cvar_SetString(name, "");
    }
    g.stored = kept;
}

// ---- The master exchange ------------------------------------------------------

struct Socket {
    // -1 means no socket. The destructor closes it on whichever return FetchList takes.
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

int Remaining(int deadline) { return std::max(deadline - Now(), 0); }

// Waits for the socket (POLLIN or POLLOUT) up to 3 s and never past the deadline.
bool WaitFor(int fd, short events, int deadline) {
    // With 1200 ms left of the deadline the wait is 1200, not 3000.
    const int wait = std::min(PT_BROWSER_WAIT_MS, Remaining(deadline));
    if (wait <= 0) return false;
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, wait);
    } while (r < 0 && errno == EINTR);
    // A hang-up or error counts as ready, so the caller's next socket call reports it at once
    // instead of the wait running out.
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

bool SendAll(int fd, const char* data, size_t length, int deadline) {
    while (length > 0) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing to a
        // connection the master has closed would raise SIGPIPE, which ends the process by default.
        const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Reads what arrives within one wait; -1 on a closed or failed socket, 0 when
// the wait ran out.
int ReadSome(int fd, char* buffer, int room, int deadline) {
    if (room <= 0 || !WaitFor(fd, POLLIN, deadline)) return 0;
    const ssize_t n = recv(fd, buffer, size_t(room), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    // recv answers 0 for an orderly close. That becomes -1 here, which keeps 0 free for "nothing
    // arrived".
    return n > 0 ? int(n) : -1;
}

// The master's list into buffer (terminated); the length, 0 when the master
// could not be asked.
int FetchList(const sockaddr_in& master, const char* key, char* buffer, int size) {
    // One deadline covers the connect, the greeting, both requests and the list; the single waits
    // only share it out.
    const int deadline = Now() + PT_BROWSER_DEADLINE_MS;
    Socket sock;
    // On a non-blocking socket connect returns at once with EINPROGRESS, and the wait for POLLOUT
    // bounds the time it may take.
    sock.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock.fd < 0) return 0;
    if (connect(sock.fd, reinterpret_cast<const sockaddr*>(&master), sizeof master) < 0 && errno != EINPROGRESS)
        return 0;
    if (!WaitFor(sock.fd, POLLOUT, deadline)) return 0;
    int error = 0;
    socklen_t error_size = sizeof error;
    // A socket also turns writable when its connect has failed; SO_ERROR tells the two apart.
    if (getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &error_size) < 0 || error != 0) return 0;

    // The greeting: one read of what the master sends first.
    char greeting[PT_BROWSER_BUFFER];
    int got = 0;
    while (got == 0) {
        const int n = ReadSome(sock.fd, greeting, int(sizeof greeting) - 1, deadline);
        if (n < 0) return 0;
        if (n == 0 && Remaining(deadline) == 0) return 0;
        if (n == 0) return 0;   // a wait ran out
        got = n;
    }
    // Room for 66 characters and the terminator. A challenge of 66 still passes the parser and
    // gets the empty answer from Patch_BrowserValidate; a longer one ends the exchange.
    char challenge[PT_BROWSER_CHALLENGE_MAX + 2];
    if (!Patch_BrowserChallenge(greeting, size_t(got), challenge, sizeof challenge)) return 0;
    // The old entries go only once the master has greeted properly. When it cannot be reached they
    // are still there for the caller to fall back on.
    ClearStoredFrom(0, g.stored);

    // The longest challenge, 65 bytes, makes 87 Base64 characters without padding, so the answer
    // fits with its terminator.
    char answer[128];
    Patch_BrowserValidate(Patch_Engine()->services, challenge, std::strlen(challenge), key, answer, sizeof answer);
    char validate[256];
    const int vlen = std::snprintf(validate, sizeof validate, "\\gamename\\gspylite\\validate\\%s\\final\\", answer);
    // snprintf returns the length it wanted, so a value of the buffer size or more means the text
    // was cut and must not be sent.
    if (vlen <= 0 || vlen >= int(sizeof validate)) return 0;
    if (!SendAll(sock.fd, validate, size_t(vlen), deadline)) return 0;
    if (!SendAll(sock.fd, kListRequest, std::strlen(kListRequest), deadline)) return 0;

    int length = 0;
    buffer[0] = 0;
    // The whole buffer is searched after each read, because the end marker may arrive split over
    // two of them. One byte is kept for the terminator that strstr needs.
    while (length < size - 1 && !std::strstr(buffer, kFinal)) {
        const int n = ReadSome(sock.fd, buffer + length, size - 1 - length, deadline);
        // A close or an expired wait ends the loop but keeps what has come; whole entries in it
        // are still used.
        if (n <= 0) break;
        length += n;
        buffer[length] = 0;
    }
    return length;
}

bool ResolveMaster(sockaddr_in* out) {
    const char* host = VarText(kMasterVar, "");
    if (!host[0]) return false;
    const int port = std::atoi(VarText(kMasterPortVar, kDefaultPort));
    // atoi gives 0 for text that is not a number, so such a port is refused here too.
    if (port <= 0 || port > 65535) return false;
    addrinfo hints{};
    // Only IPv4 results are asked for, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The lookup blocks for as long as the resolver takes; the exchange's deadline starts only
    // afterwards, in FetchList.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    *out = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // No service was passed to getaddrinfo, so the port is filled in here, in network byte order.
    out->sin_port = htons(uint16_t(port));
    freeaddrinfo(found);
    return true;
}

// The list is written to a temporary file renamed over the saved one only
// when every line was written.
void SaveList(const std::vector<std::string_view>& entries) {
    const std::string temp = std::string(PT_BROWSER_SAVED) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return;
    bool ok = true;
    int written = 0;
    for (std::string_view e : entries) {
        if (written >= PT_BROWSER_STORED_MAX) break;
        char game[32];
        // The converted address serves only as a check. The line keeps the master's own port,
        // because loading runs it through StoreAddress, which adds the 10 again.
        if (!Patch_BrowserGameAddress(e.data(), e.size(), game, sizeof game)) continue;
        ok = ok && std::fprintf(f, "%.*s\n", int(e.size()), e.data()) > 0;
        ++written;
    }
    // fclose stands first so that the file is closed even after a failed write. Buffered data may
    // reach the disk only here, so its result counts as well.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), PT_BROWSER_SAVED) == 0;
    if (!ok) std::remove(temp.c_str());
}

int LoadSavedList() {
    FILE* f = std::fopen(PT_BROWSER_SAVED, "r");
    if (!f) return 0;
    // Room for 30 characters, the newline and the terminator.
    char line[PT_BROWSER_LINE + 2];
    int stored = 0;
    while (g.stored < PT_BROWSER_STORED_MAX && std::fgets(line, sizeof line, f)) {
        // Cuts at the first CR or LF, so files with either line ending load alike.
        const size_t length = std::strcspn(line, "\r\n");
        // A longer line: the rest of it is skipped.
        if (line[length] == 0 && !std::feof(f)) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        // Lines that are no valid address are passed over. The result is 0 both for a missing file
        // and for one without a usable line.
        if (StoreAddress(line, length)) ++stored;
    }
    std::fclose(f);
    return stored;
}

// "Please wait" across the middle of the screen, shown at once.
void ShowWait() {
    const PatchScreenSlots& slots = Patch_Engine()->screen;
    const auto* ref = Patch_Engine()->state.ref;
    const RefPatchRecord* r = Patch_Vid_Renderer();
    if (!ref || !slots.video_width || !slots.video_height) return;
    const int width = *slots.video_width, height = *slots.video_height;
    // The notice grows with the screen: one unit is a pixel for each full 440 of width, so a width
    // of 1280 gives 2.
    const int u = std::max(width / 440, 1);
    const float band[4] = {0, 0, 0, 0.333f};
    if (r) r->screen.fill_rgba(0, height / 2 - 5 * u, width, 30 * u, band);
    // The text has 11 characters, each advancing 11 units, hence 121. At a width of 1280 it starts
    // at (1280 - 242) / 2 = 519.
    int x = (width - 121 * u) / 2;
    const float scale = float(11 * u) / 8.0f;
    if (ref->DrawCharScaled)
        for (const char* c = "Please wait"; *c; ++c, x += 11 * u) ref->DrawCharScaled(x, height / 2, uint8_t(*c), nullptr, scale, scale);
    // The picture must be presented here, since the caller goes straight into the blocking
    // exchange.
    if (slots.Vid_PresentNow) slots.Vid_PresentNow();
}

void RunPings() {
    if (Patch_Engine()->services.CL_PingServersCommand) Patch_Engine()->services.CL_PingServersCommand();
    // Taken after the command returns, so the time spent sending does not shorten the wait before
    // the first retry.
    g.last_pass_ms = Now();
}

}  // namespace

int Patch_BrowserValidate(const PatchServices& services, const char* challenge, size_t length, const char* key,
                       char* out, int size) {
    if (size <= 0) return 0;
    out[0] = 0;
    // The key must have exactly 6 characters; looking at 7 is enough to find a longer one. Any
    // failed check leaves the empty answer set above.
    if (!challenge || length < 1 || length > size_t(PT_BROWSER_CHALLENGE_MAX) || !key ||
        strnlen(key, PT_BROWSER_KEY_LENGTH + 1) != size_t(PT_BROWSER_KEY_LENGTH) || !services.Query_Encrypt ||
        !services.Query_Base64)
        return 0;
    // The encryption works in place, so it gets a copy and the caller's challenge stays as it was.
    uint8_t data[PT_BROWSER_CHALLENGE_MAX];
    std::memcpy(data, challenge, length);
    services.Query_Encrypt(data, int(length), reinterpret_cast<const uint8_t*>(key), PT_BROWSER_KEY_LENGTH);
    const int n = services.Query_Base64(data, int(length), out, size);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n;
}

bool Patch_BrowserChallenge(const char* message, size_t length, char* out, size_t size) {
    const size_t head = std::strlen(PT_BROWSER_GREETING);
    if (size == 0) return false;
    out[0] = 0;
    // The length is tested before the comparison, so a short message is not read past its end. A
    // greeting with nothing after it is refused.
    if (!message || length <= head || std::memcmp(message, PT_BROWSER_GREETING, head) != 0) return false;
    size_t n = 0;
    for (size_t i = head; i < length && message[i] != '\\' && message[i] != 0; ++i) {
        if (n + 1 >= size) return false;   // longer than any challenge answered
        out[n++] = message[i];
    }
    out[n] = 0;
    return true;
}

bool Patch_BrowserGameAddress(const char* entry, size_t length, char* out, size_t size) {
    if (!entry || size == 0) return false;
    const char* colon = static_cast<const char*>(std::memchr(entry, ':', length));
    if (!colon) return false;
    int octets[4] = {0, 0, 0, 0}, dots = 0, digits = 0;
    for (const char* p = entry; p < colon; ++p) {
        if (*p == '.') {
            // A dot needs at least one digit before it, and a fourth dot is refused before it
            // could index past the four octets.
            if (digits == 0 || ++dots > 3) return false;
            digits = 0;
        } else if (*p >= '0' && *p <= '9') {
            if (++digits > 3) return false;
            octets[dots] = octets[dots] * 10 + (*p - '0');
            if (octets[dots] > 255) return false;
        } else {
            return false;
        }
    }
    // The last octet has no dot after it, so its digits are checked here.
    if (dots != 3 || digits == 0) return false;
    const char* p = colon + 1;
    const char* end = entry + length;
    if (p == end) return false;
    long port = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        port = port * 10 + (*p - '0');
        // Checking after each digit keeps a long run of digits from overflowing the number.
        if (port > 65535) return false;
    }
    port += 10;
    // The limit holds after the addition too: 65525 passes as 65535, while 65526 is refused.
    if (port > 65535) return false;
    const int n =
        std::snprintf(out, size, "%d.%d.%d.%d:%ld", octets[0], octets[1], octets[2], octets[3], port);
    return n > 0 && size_t(n) < size;
}

// The entries are views into the reply and hold only as long as its buffer does. A reply that does
// not begin with the tag gives none.
std::vector<std::string_view> Patch_BrowserListEntries(std::string_view reply) {
    std::vector<std::string_view> entries;
    const std::string_view tag(kEntryTag);
    if (reply.substr(0, tag.size()) != tag) return entries;
    size_t at = 0;
    while ((at = reply.find(tag, at)) != std::string_view::npos) {
        at += tag.size();
        const size_t end = reply.find('\\', at);
        if (end == std::string_view::npos) break;   // cut off: not a whole entry
        entries.push_back(reply.substr(at, end - at));
        // The backslash that ends one entry is also the first character of the next tag, so the
        // search resumes on it, not after it.
        at = end;
    }
    return entries;
}

// Takes a line of host, map and player counts apart from its end. "My Host map1  3/ 8" has the
// player field " 3/ 8"; the last word before it, "map1", is dropped, and the result is " 3/ 8 My
// Host".
bool Patch_BrowserEntryText(const char* info, char* out, size_t size) {
    if (!info || size == 0) return false;
    while (*info == ' ') ++info;
    std::string_view text(info, strnlen(info, 1024));
    // The server ends its line with a newline.
    while (!text.empty() && uint8_t(text.back()) <= ' ') text.remove_suffix(1);
    // The last slash is the one between the counts, so a host name may contain slashes itself.
    const size_t slash = text.rfind('/');
    if (slash == std::string_view::npos || slash < 2 || slash + 3 > text.size())
        return false;
    const std::string_view players = text.substr(slash - 2, kPlayerField);
    std::string_view rest = text.substr(0, slash - 2);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    const size_t space = rest.find_last_of(' ');
    if (space == std::string_view::npos) return false;   // only a map name: no host
    rest = rest.substr(0, space);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (rest.empty()) return false;
    std::snprintf(out, std::min(size, size_t(PATCH_BROWSER_TEXT)), "%.*s %.*s", int(players.size()), players.data(),
                  int(rest.size()), rest.data());
    return true;
}

namespace {

// atoi skips the padding and stops at the slash: " 3/ 8" gives 3.
int Players(const char* text) { return std::atoi(text); }

// The host name of an entry text: after the player field and its blank.
// The field is fixed in width and padded with blanks (" 3/ 8"), so the
// host starts at the same place in every text.
const char* HostOf(const char* text) {
    const size_t length = strnlen(text, PATCH_BROWSER_TEXT);
    // A text longer than the field has at least 6 characters, so the pointer lands at most on the
    // terminator.
    return length > size_t(kPlayerField) ? text + kPlayerField + 1 : "";
}

// Equal entries are not before each other, so a newcomer goes behind those already listed with the
// same count and name.
bool Before(const char* a, const char* b) {
    const int pa = Players(a), pb = Players(b);
    if (pa != pb) return pa > pb;
    return strcasecmp(HostOf(a), HostOf(b)) < 0;
}

}  // namespace

bool Patch_BrowserInsert(PtServerList* list, const NetAddress& address, const char* text) {
    int at = 0;
    while (at < list->count && !Before(text, list->texts[at])) ++at;
    if (list->count >= PATCH_BROWSER_LIST) {
        // In a full list a server without players displaces nobody, nor does one that would sort
        // last.
        if (Players(text) <= 0 || at >= list->count) return false;
        list->count = PATCH_BROWSER_LIST - 1;   // the last one makes room
    }
    // Moves from the end backwards, so no entry is overwritten before it has been copied.
    for (int i = list->count; i > at; --i) {
        list->addresses[i] = list->addresses[i - 1];
        std::memcpy(list->texts[i], list->texts[i - 1], PATCH_BROWSER_TEXT);
    }
    list->addresses[at] = address;
    std::snprintf(list->texts[at], PATCH_BROWSER_TEXT, "%s", text);
    ++list->count;
    return true;
}

// ---- Bound to the engine --------------------------------------------------------

void Patch_AddBrowserEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_PING_START>(Patch_Browser_ResetPings));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_PING_SEND>(Patch_Browser_SendPing));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_STATUS_REPLY>(Patch_Browser_StatusReply));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_JOIN_REFRESH>(Patch_Browser_QueryMaster));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_JOIN_DRAW>(Patch_Browser_RetryPings));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_JOIN_STATUS>(Patch_Browser_JoinSelected));
    list->push_back(Patch_Hook<PATCH_SLOT_SCREEN_JOIN_PLACE>(Patch_Browser_JoinPlace));
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_PING_BOOK_ENTRIES>(PATCH_PING_BOOK_CAPACITY));
    // The same constant sizes the arrays of PtServerList, so the count PushList hands over stays
    // within it.
    list->push_back(Patch_Value<PATCH_SLOT_SCREEN_FOUND_SERVERS>(PATCH_BROWSER_LIST));
}

void Patch_Browser_Bind() {
    // The stored count returns to 0 without emptying address-book variables that are already
    // filled.
    g = Browser{};
    const PatchRecord* engine = Patch_Engine();
    if (!engine) return;
    const PatchServices& s = engine->services;
    s.Cvar_FindOrCreate(kMasterVar, "", CVAR_ARCHIVE);
    s.Cvar_FindOrCreate(kMasterPortVar, kDefaultPort, CVAR_ARCHIVE);
    s.Cvar_FindOrCreate(kKeyVar, kDefaultKey, 0);
}

int Patch_Browser_QueryMaster() {
    if (!Patch_Engine()) return 0;
    // The list is emptied even when the guard below stops a new fetch, as the ping pass that
    // follows collects the answers afresh.
    g.list.count = 0;
    PushList();
    const int now = Now();
    if (g.last_query_ms != 0 && now - g.last_query_ms < PT_BROWSER_GUARD_MS) {
        RunPings();
        return 1;
    }
    // 0 stands for "never asked", so a clock reading of 0 is kept as 1. The time is set before the
    // exchange, so a failed try holds off the next one too.
    g.last_query_ms = now == 0 ? 1 : now;
    // From here the call may block for seconds, so sounds are stopped and the notice is drawn
    // first.
    if (Patch_Engine()->services.S_StopAllSounds) Patch_Engine()->services.S_StopAllSounds();
    ShowWait();

    int stored_now = 0;
    sockaddr_in master{};
    if (ResolveMaster(&master)) {
        // The entries found below point into this buffer. It keeps its content between calls, but
        // a failed fetch gives length 0 and so hides the old reply.
        static char reply[PT_BROWSER_BUFFER];
        const int length = FetchList(master, VarText(kKeyVar, kDefaultKey), reply, int(sizeof reply));
        const std::vector<std::string_view> entries = Patch_BrowserListEntries(std::string_view(reply, size_t(length)));
        // An empty answer must not replace the last good saved list.
        if (!entries.empty()) SaveList(entries);
        for (std::string_view e : entries)
            if (StoreAddress(e.data(), e.size())) ++stored_now;
    }
    if (stored_now == 0) {
        Patch_Engine()->services.Com_Print("Failed to get live server list\n");
        // The saved list takes the places of the entries the browser filled
        // before (it holds the same list or a newer one), so that a refresh
        // without the master neither repeats it nor writes over the
        // operator's entries after it. Without a saved list they stay.
        const int before = g.stored;
        g.stored = 0;
        if (LoadSavedList() > 0) {
            Patch_Engine()->services.Com_Print("Using saved server list\n");
            // With 40 entries before and 25 loaded, "adr16" to "adr40" were written anew and
            // "adr41" to "adr55" are emptied.
            ClearStoredFrom(g.stored, before);
        } else {
            // Nothing was stored in this case, so the former count still matches the variables.
            g.stored = before;
        }
    }
    RunPings();
    return 1;
}

// Begins a new ping pass; the list of servers already found is not touched.
void Patch_Browser_ResetPings() {
    g.pending_count = 0;
    g.retries = 0;
    g.sent_this_pass = 0;
}

int Patch_Browser_SendPing(const NetAddress* to, const char* text) {
    if (!Patch_Engine() || !to || !text || !Patch_Engine()->screen.Net_SendText) return 0;
    for (int i = 0; i < g.pending_count; ++i)
        if (SameAddress(g.pending[i], *to)) return 1;   // asked already in this pass
    // With the pending list full the request is still sent, but that server will not be asked
    // again if it stays silent.
    if (g.pending_count < PATCH_BROWSER_LIST) g.pending[g.pending_count++] = *to;
    // The pause comes before every request but the first: three requests make two pauses.
    if (g.sent_this_pass++ > 0) {
        if (Patch_Engine()->services.Sys_Sleep) Patch_Engine()->services.Sys_Sleep(1);
        else usleep(1000);
    }
    Patch_Engine()->screen.Net_SendText(to, text);
    return 1;
}

void Patch_Browser_RetryPings() {
    // Being hooked to the menu's drawing, this must return quickly while nothing is due. An
    // address becomes pending only after SendPing has found Net_SendText present, so the call
    // below needs no check of its own.
    if (!Patch_Engine() || g.pending_count == 0 || g.retries >= PT_BROWSER_RETRIES) return;
    const int now = Now();
    if (now - g.last_pass_ms <= PT_BROWSER_RETRY_MS) return;
    char text[32];
    std::snprintf(text, sizeof text, "info %d", PROTOCOL_VERSION);
    for (int i = 0; i < g.pending_count; ++i) Patch_Engine()->screen.Net_SendText(&g.pending[i], text);
    ++g.retries;
    g.last_pass_ms = now;
}

// Returns 0 when an argument or the session is missing or the menu does not have the keys.
// Otherwise it returns 1, even if the answer adds nothing to the list.
int Patch_Browser_StatusReply(const NetAddress* from, const char* info) {
    if (!Patch_Engine() || !from || !info) return 0;
    const ClientSession* session = Patch_Engine()->state.cls;
    if (!session || session->key_dest != KEYDEST_MENU) return 0;
    for (int i = 0; i < g.pending_count; ++i)
        if (SameAddress(g.pending[i], *from)) {
            // The last pending address fills the gap. This happens before the text is checked, so
            // a server with an unusable answer is not asked again either.
            g.pending[i] = g.pending[--g.pending_count];
            break;
        }
    // A server may answer both the first request and a retry; only its first usable answer is
    // listed.
    for (int i = 0; i < g.list.count; ++i)
        if (SameAddress(g.list.addresses[i], *from)) return 1;
    char text[PATCH_BROWSER_TEXT];
    if (!Patch_BrowserEntryText(info, text, sizeof text)) return 1;
    if (Patch_BrowserInsert(&g.list, *from, text)) PushList();
    return 1;
}

// The row indexes the same order PushList gave the menu, so it stands for the server shown there.
const char* Patch_Browser_JoinSelected(int row) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->screen.Net_AddressText || row < 0 || row >= g.list.count) return nullptr;
    return r->screen.Net_AddressText(&g.list.addresses[row]);
}

void Patch_Browser_JoinPlace(int width, int height, int count, int* x, int* y, int* cursor) {
    // At height 480 the line is at 192. With 30 servers the list starts at 192 - 170 = 22 and with
    // 31 at 192 - 175 = 17; from 34 on it stays at 2.
    const int centre_y = int(0.4f * float(height));
    int offset = PT_BROWSER_JOIN_Y;
    // Rising, the list stops where its first row's letters still stand on
    // the screen.
    if (count >= PT_BROWSER_SCROLL_FROM) offset = std::max((-count - 4) * 5, PT_BROWSER_TOP_ROOM - centre_y);
    if (x) *x = width / 2 + PT_BROWSER_JOIN_X;
    if (y) *y = centre_y + offset;
    if (cursor) *cursor = '>';
}

// A reference to the live list, so what it shows changes with later replies and refreshes.
const PtServerList& Patch_Browser_List() { return g.list; }
int Patch_Browser_PendingCount() { return g.pending_count; }
int Patch_Browser_StoredCount() { return g.stored; }
