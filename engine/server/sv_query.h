// Masters and server browsers: the engine's heartbeat to the master list
// (sv_master.cpp) and the query-and-report module on the game port minus 10
// (sv_query.cpp, the server's replies in sv_query_replies.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/foundation/net.h"

constexpr int QUERY_REPLY_SIZE = 1400;        // a reply packet and each callback's text
constexpr int QUERY_SPLIT = 1350;             // a reply packet holds less than this before its id
constexpr int QUERY_READ_SIZE = 255;          // bytes of a query that are read
constexpr int QUERY_VALUE_SIZE = 256;
constexpr int QUERY_CHALLENGE_MAX = 128;      // a longer secure challenge ends the answer
constexpr int QUERY_KEY_LENGTH = 6;
constexpr int QUERY_PORT_OFFSET = 10;         // the query port is the game port minus this
constexpr int QUERY_PLAYER_RECORD = 160;      // characters of one player record at most
constexpr int QUERY_HEARTBEAT_MS = 300000;    // module heartbeat interval
constexpr int MASTER_HEARTBEAT_MS = 300000;   // engine heartbeat interval
constexpr int MASTER_DEFAULT_PORT = 27900;
constexpr const char* QUERY_GAME_NAME = "bramvel";
// Limits that keep the query port from amplifying traffic towards a forged sender.
constexpr int QUERY_DATAGRAMS_PER_TICK = 32;  // queries read per tick at most
constexpr int QUERY_SENDER_BURST = 4;         // answers to one sender at once...
constexpr int QUERY_SENDER_REFILL_MS = 1000;  // ...then one a second
constexpr int QUERY_GLOBAL_BURST = 40;        // answers to everybody at once...
constexpr int QUERY_GLOBAL_REFILL_MS = 25;    // ...then forty a second

// Fills out (size bytes, terminated) with whole records only.
using QueryCallback = void (*)(char* out, int size, void* user);

struct QueryCallbacks {
    QueryCallback basic;
    QueryCallback info;
    QueryCallback rules;
    QueryCallback players;
};

// One answer being built; send receives each finished packet.
struct QueryReply {
    char text[QUERY_REPLY_SIZE];
    int length;
    int query_count;                    // increased per query
    int packet_count;                   // reset per query
    void (*send)(const char* data, int length, void* user);
    void* user;
};

// Adds text to the reply; sends the reply first when both would not fit, and
// splits a text longer than QUERY_SPLIT before a key (a text that has no key
// to split at is dropped).
void Query_Append(QueryReply* reply, std::string_view text);
// Sends the reply with its "\queryid\q.p" suffix; nothing when it is empty.
void Query_Flush(QueryReply* reply);
// Answers one query; key is the secure reply key or null (no "\validate\").
void Query_Answer(QueryReply* reply, const char* query, const QueryCallbacks& callbacks, void* user,
                  const char* key);
// The keyed stream cipher of the secure challenge, in place.
void Query_Encrypt(uint8_t* data, int length, const uint8_t* key, int key_length);
// Base64 without '=' (a short last group still gives 4 characters); the
// length written, or -1 when out is too small.
int Query_Base64(const uint8_t* data, int length, char* out, int size);
// True when the key can validate secure queries: six printable characters.
bool Query_KeyUsable(const char* key);
// True when a query from this sender may be answered now (sender and global budgets).
bool Query_SenderAllowed(NetAddress from);
void Query_ResetLimits();

// 0 success, 1 making a socket failed, 2 binding the query socket failed, 4
// connecting the heartbeat socket failed. Nothing (0) on a listen server.
int Query_Init(int port, const char* game_name, const char* interface_text, void* user);
void Query_Process();
// Reports a change of the server's state (a new level): the next tick sends
// the module heartbeat at once with "\statechanged\" appended. Nothing
// before the module's first heartbeat.
void Query_StateChanged();
void Query_Shutdown();

// The server's replies (sv_query_replies.cpp).
void SV_QueryBasicReply(char* out, int size, void* user);
void SV_QueryInfoReply(char* out, int size, void* user);
void SV_QueryRulesReply(char* out, int size, void* user);
void SV_QueryPlayersReply(char* out, int size, void* user);
// Appends record to out (size bytes) only when the whole of it fits.
bool SV_AppendRecord(char* out, int size, std::string_view record);

// ---- Engine heartbeat (sv_master.cpp) ----------------------------------------
void SV_SendMasterHeartbeat();
void SV_SendMasterShutdown();
// At server start: master 0 from sv_master, the query module, the first beat.
void SV_StartMasters();
// "heartbeat\n" and the status text, cut at a line end to fit size bytes
// (terminator included); the length.
int SV_HeartbeatText(char* out, int size, const char* status);
// Keeps the heartbeat interval when real_time starts again at a level start.
void SV_ShiftHeartbeatClock(int elapsed);
