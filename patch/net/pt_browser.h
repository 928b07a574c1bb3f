// The server browser: the join menu's refresh fetches the list of live
// servers from a master server over a stream socket (kept in servers.txt
// for when the master cannot be reached), stores the addresses in the
// address book from "adr16" on, pings each server once with a 1 ms pause
// between requests and asks the silent ones twice more, and keeps up to 50
// answering servers sorted by their number of players.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/net_address.h"
#include "shared/patch_record.h"

constexpr int PT_BROWSER_BOOK_FIRST = 16;     // the first address-book entry the master fills
constexpr int PT_BROWSER_STORED_MAX = 111;    // entries stored from the master or the saved list
constexpr int PT_BROWSER_BUFFER = 4096;       // the master's reply, terminator included
constexpr int PT_BROWSER_DEADLINE_MS = 6000;  // the whole master exchange
constexpr int PT_BROWSER_WAIT_MS = 3000;      // one wait for data within it
constexpr int PT_BROWSER_GUARD_MS = 60001;    // refreshes closer than this only ping
constexpr int PT_BROWSER_RETRIES = 2;
constexpr int PT_BROWSER_RETRY_MS = 1000;
constexpr int PT_BROWSER_LINE = 30;           // characters of a saved-list line that are read
constexpr int PT_BROWSER_CHALLENGE_MAX = 65;
constexpr int PT_BROWSER_JOIN_X = -120;       // the join menu's items from the screen's centre
constexpr int PT_BROWSER_JOIN_Y = -170;
constexpr int PT_BROWSER_SCROLL_FROM = 31;    // servers listed before the join menu scrolls
constexpr int PT_BROWSER_TOP_ROOM = 2;        // the menu letters stand this far above their row
constexpr int PT_BROWSER_KEY_LENGTH = 6;
constexpr const char* PT_BROWSER_SAVED = "servers.txt";
constexpr const char* PT_BROWSER_GREETING = "\\basic\\\\secure\\";   // 15 characters

// The validate answer to a challenge: the keyed stream over the challenge,
// in Base64 without padding. A challenge of 0 or more than 65 characters
// gives the empty answer. Returns the length written.
int Patch_BrowserValidate(const PatchServices& services, const char* challenge, size_t length, const char* key,
                       char* out, int size);

// The challenge of the master's first message (only within its length
// bytes): false when the message is not a greeting.
bool Patch_BrowserChallenge(const char* message, size_t length, char* out, size_t size);

// A master entry "a.b.c.d:port" as the game address "a.b.c.d:port+10":
// digits and exactly three dots before the colon, octets 0..255, the game
// port at most 65535. False for anything else.
bool Patch_BrowserGameAddress(const char* entry, size_t length, char* out, size_t size);

// The addresses of a master list ("\ip\" entries up to "\final\"), in order.
std::vector<std::string_view> Patch_BrowserListEntries(std::string_view reply);

// A server's info answer as a list text ("players/max host"); false when it
// has no host name or its last "/" lacks two characters on either side.
bool Patch_BrowserEntryText(const char* info, char* out, size_t size);

// The sorted list of answering servers.
struct PtServerList {
    NetAddress addresses[PATCH_BROWSER_LIST];
    char texts[PATCH_BROWSER_LIST][PATCH_BROWSER_TEXT];
    int count;
};
// Puts an entry at its place (players descending, then host names without
// case); false when it was dropped (a full list and no room for it).
bool Patch_BrowserInsert(PtServerList* list, const NetAddress& address, const char* text);

// ---- Bound to the engine ----------------------------------------------------
void Patch_AddBrowserEntries(std::vector<PatchEntry>* list);
void Patch_Browser_Bind();

// The engine's hooks (public for the tests).
int Patch_Browser_QueryMaster();
void Patch_Browser_ResetPings();
int Patch_Browser_SendPing(const NetAddress* to, const char* text);
void Patch_Browser_RetryPings();
int Patch_Browser_StatusReply(const NetAddress* from, const char* info);
// The status line of the join menu's server row: its address, none past the list.
const char* Patch_Browser_JoinSelected(int row);
// The join menu's items are laid out from 120 units left of the screen's
// centre and 170 above its line at 0.4 x the height; from 31 servers on the
// list scrolls up 5 units a server, up to that line reaching the screen's top.
// Its cursor is ">".
void Patch_Browser_JoinPlace(int width, int height, int count, int* x, int* y, int* cursor);
