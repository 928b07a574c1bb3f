// The server browser: the validate answer (the keyed stream and Base64 of
// the engine's query code), the master's greeting, list and addresses, the
// answers' list texts and their order, and whole refreshes against a fake
// master on 127.0.0.1 (a long list, the guard between refreshes, an
// unreachable master and the saved list, a master that trickles past the
// deadline, a server that never answers).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/client/menu/menu_testing.h"
#include "engine/server/sv_query.h"
#include "patch/net/pt_browser.h"
#include "patch/net/net_testing.h"
#include "tests/patch/screen/pt_screen_fixture.h"

namespace {

using screen_fixture::ScreenTest;

PatchServices QueryServices() {
    PatchServices s{};
    s.Query_Encrypt = Query_Encrypt;
    s.Query_Base64 = Query_Base64;
    return s;
}

TEST(BrowserValidate, KeyedStreamAndBase64) {
    const PatchServices s = QueryServices();
    // The all-zero challenge gives the plain key stream: for the key
    // "Secret" the published stream begins 04 D4 6B 05 3C A8 7B 59 ...
    const char zeros[14] = {};
    char out[128];
    EXPECT_EQ(Patch_BrowserValidate(s, zeros, sizeof zeros, "Secret", out, sizeof out), 20);
    EXPECT_STREQ(out, "BNRrBTyoe1lBcjAq7JsA");
    // Base64 pads with zero bytes and writes no "=".
    char b64[8];
    ASSERT_EQ(s.Query_Base64(reinterpret_cast<const uint8_t*>("f"), 1, b64, sizeof b64), 4);
    EXPECT_STREQ(b64, "ZgAA");
    // Challenges of 1..65 characters are answered; others get nothing.
    const std::string longest(65, 'c'), too_long(66, 'c');
    EXPECT_GT(Patch_BrowserValidate(s, longest.data(), longest.size(), "Secret", out, sizeof out), 0);
    EXPECT_EQ(Patch_BrowserValidate(s, too_long.data(), too_long.size(), "Secret", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Patch_BrowserValidate(s, "", 0, "Secret", out, sizeof out), 0);
    EXPECT_EQ(Patch_BrowserValidate(s, "abc", 3, "short", out, sizeof out), 0);   // not a six-letter key
    EXPECT_EQ(Patch_BrowserValidate(s, longest.data(), longest.size(), "Secret", out, 8), 0);   // no room
}

TEST(BrowserMaster, GreetingListAndAddresses) {
    char challenge[80];
    const std::string greeting = "\\basic\\\\secure\\ABCDEF\\";
    EXPECT_TRUE(Patch_BrowserChallenge(greeting.data(), greeting.size(), challenge, sizeof challenge));
    EXPECT_STREQ(challenge, "ABCDEF");
    // The challenge is read only inside the received bytes.
    EXPECT_TRUE(Patch_BrowserChallenge(greeting.data(), 18, challenge, sizeof challenge));
    EXPECT_STREQ(challenge, "ABC");
    EXPECT_FALSE(Patch_BrowserChallenge(greeting.data(), 15, challenge, sizeof challenge));   // not longer than 15
    EXPECT_FALSE(Patch_BrowserChallenge("\\basic\\\\insecure\\x", 18, challenge, sizeof challenge));

    struct Case {
        const char* entry;
        const char* game;   // nullptr: skipped
    };
    const Case cases[] = {
        {"10.0.0.1:27900", "10.0.0.1:27910"},
        {"255.255.255.255:65525", "255.255.255.255:65535"},
        {"1.2.3.4:65526", nullptr},   // the game port would pass 65535
        {"256.1.1.1:27900", nullptr},
        {"1.2.3:27900", nullptr},
        {"1.2.3.4.5:27900", nullptr},
        {"1..3.4:27900", nullptr},
        {"a.b.c.d:27900", nullptr},
        {"1.2.3.4:", nullptr},
        {"1.2.3.4:27x", nullptr},
        {"1.2.3.4", nullptr},
        {"1111.2.3.4:27900", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        char game[32];
        const bool ok = Patch_BrowserGameAddress(c.entry, std::strlen(c.entry), game, sizeof game);
        ASSERT_EQ(ok, c.game != nullptr);
        if (ok) {
            EXPECT_STREQ(game, c.game);
        }
    }

    const auto entries = Patch_BrowserListEntries("\\ip\\1.2.3.4:100\\ip\\5.6.7.8:200\\final\\");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "5.6.7.8:200");
    EXPECT_TRUE(Patch_BrowserListEntries("\\basic\\ip\\1.2.3.4:100\\final\\").empty());   // not a list
    EXPECT_EQ(Patch_BrowserListEntries("\\ip\\1.2.3.4:100\\ip\\5.6.7").size(), 1u);   // cut off at the end
}

TEST(BrowserList, AnswerTextsAndTheirOrder) {
    struct Text {
        const char* info;
        const char* entry;   // nullptr: ignored
    };
    const Text texts[] = {
        {"   My Server   sample  3/16\n", " 3/16 My Server"},
        {"Bar sample 12/16", "12/16 Bar"},
        {"sample 3/16", nullptr},   // no host name
        {"Host map 3/", nullptr},   // the last "/" lacks two characters after it
        {"x/16", nullptr},            // one character before it
        {"Host map/16", "ap/16 Host"},   // two either side: read as the rule says
        {"", nullptr},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.info);
        char entry[PATCH_BROWSER_TEXT];
        const bool ok = Patch_BrowserEntryText(t.info, entry, sizeof entry);
        ASSERT_EQ(ok, t.entry != nullptr);
        if (ok) {
            EXPECT_STREQ(entry, t.entry);
        }
    }
    const std::string long_host(200, 'h');
    char entry[PATCH_BROWSER_TEXT];
    ASSERT_TRUE(Patch_BrowserEntryText((long_host + " map  1/16").c_str(), entry, sizeof entry));
    EXPECT_EQ(std::strlen(entry), 79u);

    PtServerList list{};
    NetAddress a{};
    // More players first; as many players: host names without case.
    for (const char* text : {" 3/16 zulu", " 3/16 Alpha", "10/16 busy", " 0/16 empty", " 3/16 mike"}) {
        ++a.port;
        EXPECT_TRUE(Patch_BrowserInsert(&list, a, text));
    }
    const char* order[] = {"10/16 busy", " 3/16 Alpha", " 3/16 mike", " 3/16 zulu", " 0/16 empty"};
    ASSERT_EQ(list.count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(list.texts[i], order[i]);
    // A full list drops answers without players or that sort after all, and
    // otherwise its last entry.
    while (list.count < PATCH_BROWSER_LIST) Patch_BrowserInsert(&list, a, " 1/16 filler");
    EXPECT_FALSE(Patch_BrowserInsert(&list, a, " 0/16 nobody"));
    EXPECT_TRUE(Patch_BrowserInsert(&list, a, " 1/16 zzz"));   // before the empty server, which goes
    EXPECT_STREQ(list.texts[PATCH_BROWSER_LIST - 1], " 1/16 zzz");
    EXPECT_FALSE(Patch_BrowserInsert(&list, a, " 1/16 zzzz"));   // after every entry
    EXPECT_TRUE(Patch_BrowserInsert(&list, a, " 5/16 new"));
    EXPECT_EQ(list.count, PATCH_BROWSER_LIST);
    EXPECT_STREQ(list.texts[1], " 5/16 new");
    EXPECT_STREQ(list.texts[PATCH_BROWSER_LIST - 1], " 1/16 filler");
}

// ---- Whole refreshes against a fake master ------------------------------------------

enum class MasterKind { List, Trickle, Silent };

// A master on 127.0.0.1 that answers one connection at a time until stopped.
struct FakeMaster {
    int listen_fd = -1;
    int port = 0;
    MasterKind kind = MasterKind::List;
    std::string list;
    std::string received;
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::thread thread;

    FakeMaster() {
        listen_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(listen_fd, reinterpret_cast<sockaddr*>(&at), &size);
        port = ntohs(at.sin_port);
        listen(listen_fd, 4);
        thread = std::thread([this] { Run(); });
    }
    ~FakeMaster() {
        stop = true;
        thread.join();
        close(listen_fd);
    }
    void Run() {
        while (!stop) {
            pollfd p{listen_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept(listen_fd, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections;
            Serve(fd);
            close(fd);
        }
    }
    void Serve(int fd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        if (kind == MasterKind::Silent) {
            while (!stop && std::chrono::steady_clock::now() < deadline) {
                char b[256];
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && recv(fd, b, sizeof b, 0) <= 0) return;
            }
            return;
        }
        const std::string greeting = "\\basic\\\\secure\\TXKOAT";
        send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        // The validate message and the list request.
        while (received.find("\\list\\\\gamename\\bramvel") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline && !stop) {
            char b[512];
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd, b, sizeof b, 0);
            if (n <= 0) return;
            received.append(b, size_t(n));
        }
        if (kind == MasterKind::List) {
            send(fd, list.data(), list.size(), MSG_NOSIGNAL);
            return;
        }
        // Trickle: an entry's byte every 100 ms, never the end.
        const std::string slow = "\\ip\\10.0.0.1:27900\\ip\\10.0.0.2:27900\\ip\\10.0.0.3:27900\\ip\\10.0.0.4:27900";
        for (size_t i = 0; i < slow.size() && !stop && std::chrono::steady_clock::now() < deadline; ++i) {
            if (send(fd, slow.data() + i, 1, MSG_NOSIGNAL) <= 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

std::string ListOf(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "\\ip\\10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + ":27900";
    return s + "\\final\\";
}

int g_clock_offset = 0;
int TestClock() {
    using namespace std::chrono;
    return int(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % 1000000000) +
           g_clock_offset;
}

std::vector<std::string> g_sent;
void RecordSend(const NetAddress* to, const char* text) {
    g_sent.push_back(std::string(NET_AddressText(*to)) + " " + text);
}
int g_pings = 0;
// The engine's ping command as the library sees it: the start, then each
// address-book entry within the record's limit.
void FakePingCommand() {
    ++g_pings;
    engine_patch_record.screen.ping_start();
    for (int i = 0; i < engine_patch_record.screen.ping_book_entries; ++i) {
        char name[16];
        snprintf(name, sizeof name, "adr%d", i);
        const char* text = Cvar_String(name);
        NetAddress to{};
        if (!text[0] || !NET_ParseAddress(text, &to)) continue;
        engine_patch_record.screen.ping_send(&to, "info 32");
    }
}

std::string ReadSaved() {
    std::ifstream f(PT_BROWSER_SAVED);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

class BrowserRefresh : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        g_clock_offset = 0;
        g_sent.clear();
        g_pings = 0;
    }
    void BindBrowser(int port) {
        Bind(640, 480);
        PatchRecord& r = engine_patch_record;
        r.services.Sys_ElapsedMs = TestClock;
        r.services.CL_PingServersCommand = FakePingCommand;
        r.services.S_StopAllSounds = nullptr;
        r.screen.Net_SendText = RecordSend;
        r.screen.Vid_PresentNow = nullptr;
        r.services.Query_Encrypt = Query_Encrypt;
        r.services.Query_Base64 = Query_Base64;
        Cvar_SetString("browser_master", "127.0.0.1");
        Cvar_SetString("browser_masterport", std::to_string(port).c_str());
    }
};

TEST_F(BrowserRefresh, ALongListStoresAndSavesTheFirst111AndTheNextRefreshOnlyPings) {
    FakeMaster master;
    master.list = ListOf(200);
    BindBrowser(master.port);
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    EXPECT_EQ(Patch_Browser_StoredCount(), 111);
    EXPECT_STREQ(Cvar_String("adr16"), "10.0.0.1:27910");
    EXPECT_STREQ(Cvar_String("adr126"), "10.0.0.111:27910");
    EXPECT_STREQ(Cvar_String("adr127"), "");
    const std::string saved = ReadSaved();
    EXPECT_EQ(Lines(saved), 111);
    EXPECT_EQ(saved.substr(0, saved.find('\n')), "10.0.0.1:27900");
    EXPECT_FALSE(std::filesystem::exists(std::string(PT_BROWSER_SAVED) + ".tmp"));
    EXPECT_NE(master.received.find("\\gamename\\gspylite\\validate\\"), std::string::npos) << master.received;
    // The pings: every stored server once, the first 50 kept pending.
    EXPECT_EQ(g_pings, 1);
    EXPECT_EQ(g_sent.size(), 111u);
    EXPECT_EQ(Patch_Browser_PendingCount(), 50);

    // 30 s later the master is not asked again.
    g_clock_offset += 30000;
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    EXPECT_EQ(master.connections, 1);
    EXPECT_EQ(g_pings, 2);
}

TEST_F(BrowserRefresh, AnUnreachableMasterFallsBackToTheSavedList) {
    std::ofstream(PT_BROWSER_SAVED) << "10.1.1.1:27900\nnot an address\n10.1.1.2:27900\r\n"
                                    << std::string(200, '9') << "\n10.1.1.3:27900";
    // A port nobody listens on.
    int port = 0;
    {
        FakeMaster closed;
        port = closed.port;
    }
    BindBrowser(port);
    TakeCaptured();
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    const std::string printed = TakeCaptured();
    EXPECT_NE(printed.find("Failed to get live server list\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Using saved server list\n"), std::string::npos) << printed;
    EXPECT_EQ(Patch_Browser_StoredCount(), 3);
    EXPECT_STREQ(Cvar_String("adr18"), "10.1.1.3:27910");
    EXPECT_EQ(g_pings, 1);

    // No saved list: only the failure; the stored entries stay.
    std::filesystem::remove(PT_BROWSER_SAVED);
    g_clock_offset += 70000;
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    const std::string again = TakeCaptured();
    EXPECT_NE(again.find("Failed to get live server list\n"), std::string::npos);
    EXPECT_EQ(again.find("Using saved"), std::string::npos);
    EXPECT_EQ(Patch_Browser_StoredCount(), 3);
    EXPECT_STREQ(Cvar_String("adr18"), "10.1.1.3:27910");
}

// The address book from 16 on is the operator's as well: a refresh empties
// only the entries the browser itself filled, and only once the master has
// sent its challenge; the saved list takes its own earlier places again.
TEST_F(BrowserRefresh, TheOperatorsOwnEntriesOutliveRefreshes) {
    std::filesystem::remove(PT_BROWSER_SAVED);
    int closed_port = 0;
    {
        FakeMaster closed;
        closed_port = closed.port;
    }
    BindBrowser(closed_port);
    Cvar_SetString("adr16", "192.0.2.16:27910");
    Cvar_SetString("adr20", "192.0.2.20:27910");
    struct Step {
        const char* what;
        const char* saved;   // servers.txt, nullptr: none
        bool master;         // a master answers with one address
        const char* adr16;
        const char* adr17;
        const char* adr18;
        int stored;
    };
    const Step steps[] = {
        {"no master, no saved list", nullptr, false, "192.0.2.16:27910", "", "", 0},
        {"no master, a saved list", "10.1.1.1:27900\n10.1.1.2:27900\n", false, "10.1.1.1:27910", "10.1.1.2:27910", "", 2},
        {"no master again: the saved list again in its places", "10.1.1.1:27900\n10.1.1.2:27900\n", false,
         "10.1.1.1:27910", "10.1.1.2:27910", "", 2},
        {"no master, a shorter saved list", "10.1.1.3:27900\n", false, "10.1.1.3:27910", "", "", 1},
        {"no master and no saved list: the entries stay", nullptr, false, "10.1.1.3:27910", "", "", 1},
        {"the master's list", nullptr, true, "10.0.0.1:27910", "", "", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::filesystem::remove(PT_BROWSER_SAVED);
        if (step.saved) std::ofstream(PT_BROWSER_SAVED) << step.saved;
        FakeMaster master;
        master.list = ListOf(1);
        Cvar_SetString("browser_masterport", std::to_string(step.master ? master.port : closed_port).c_str());
        g_clock_offset += 70000;   // past the guard
        g_sent.clear();
        ASSERT_TRUE(engine_patch_record.screen.join_refresh());
        EXPECT_EQ(master.connections, step.master ? 1 : 0);
        EXPECT_STREQ(Cvar_String("adr16"), step.adr16);
        EXPECT_STREQ(Cvar_String("adr17"), step.adr17);
        EXPECT_STREQ(Cvar_String("adr18"), step.adr18);
        EXPECT_EQ(Patch_Browser_StoredCount(), step.stored);
        // The operator's entry past the browser's is kept and pinged.
        EXPECT_STREQ(Cvar_String("adr20"), "192.0.2.20:27910");
        EXPECT_NE(std::find(g_sent.begin(), g_sent.end(), "192.0.2.20:27910 info 32"), g_sent.end());
    }
}

TEST_F(BrowserRefresh, AMasterThatTricklesOrIsSilentIsLeftAtTheDeadline) {
    for (MasterKind kind : {MasterKind::Trickle, MasterKind::Silent}) {
        SCOPED_TRACE(kind == MasterKind::Trickle ? "trickle" : "silent");
        std::filesystem::remove(PT_BROWSER_SAVED);   // no saved list to fall back to
        FakeMaster master;
        master.kind = kind;
        BindBrowser(master.port);
        g_clock_offset += 100000;   // past the guard of the last refresh
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine_patch_record.screen.join_refresh());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(PT_BROWSER_DEADLINE_MS + 1500));
        if (kind == MasterKind::Trickle) {
            // The whole entries that came before the deadline are used.
            EXPECT_GE(took, std::chrono::milliseconds(PT_BROWSER_DEADLINE_MS - 500));
            EXPECT_GE(Patch_Browser_StoredCount(), 1);
        } else {
            EXPECT_EQ(Patch_Browser_StoredCount(), 0);
        }
        Patch_SetupRecord(nullptr, 0);
    }
}

// The join menu shows the browser's whole list, not just the engine's own
// eight entries.
TEST_F(BrowserRefresh, TheJoinMenuHoldsMoreServersThanTheEnginesOwnList) {
    FakeMaster master;
    master.list = ListOf(12);
    BindBrowser(master.port);
    cls.key_dest = KEYDEST_MENU;
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    for (int i = 1; i <= 12; ++i) {
        NetAddress from{};
        ASSERT_TRUE(NET_ParseAddress(("10.0.0." + std::to_string(i) + ":27910").c_str(), &from));
        const std::string reply = "       Host" + std::to_string(i) + "   sample  1/ 8\n";
        EXPECT_TRUE(engine_patch_record.screen.status_reply(&from, reply.c_str()));
    }
    ASSERT_EQ(Patch_Browser_List().count, 12);
    EXPECT_EQ(Menu_FoundServerCount(), 12);
}

// The servers' answers as the engine hands them over, each refresh's list
// in order: more players first, then host names without case, whatever the
// width of the player counts and maximums.
TEST_F(BrowserRefresh, AnswersAreListedByPlayersThenByHostName) {
    FakeMaster master;
    master.list = ListOf(1);
    BindBrowser(master.port);
    cls.key_dest = KEYDEST_MENU;
    struct Case {
        const char* what;
        std::vector<const char*> answers;   // the info texts, in the order they come
        std::vector<const char*> listed;
    };
    const Case cases[] = {
        {"one-digit and two-digit maximums",
         {"            ZETA     bar  3/ 8\n", "           ALPHA     bar  3/16\n", "            MIKE     bar  3/12\n"},
         {" 3/16 ALPHA", " 3/12 MIKE", " 3/ 8 ZETA"}},
        {"one-digit maximums",
         {"           delta     bar  2/ 4\n", "           bravo     bar  2/ 8\n", "         Charlie     bar  2/ 6\n"},
         {" 2/ 8 bravo", " 2/ 6 Charlie", " 2/ 4 delta"}},
        {"two-digit player counts",
         {"             zed     bar 12/16\n", "             Abe     bar 12/32\n", "            full     bar  8/ 8\n"},
         {"12/32 Abe", "12/16 zed", " 8/ 8 full"}},
        {"players first",
         {"          aaaaaa     bar  0/ 8\n", "            yyyy     bar  1/ 2\n", "            bbbb     bar 10/16\n"},
         {"10/16 bbbb", " 1/ 2 yyyy", " 0/ 8 aaaaaa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine_patch_record.screen.join_refresh());   // empties the list
        ASSERT_EQ(Patch_Browser_List().count, 0);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            NetAddress from{};
            ASSERT_TRUE(NET_ParseAddress(("10.0.1." + std::to_string(i + 1) + ":27910").c_str(), &from));
            EXPECT_TRUE(engine_patch_record.screen.status_reply(&from, c.answers[i]));
        }
        const PtServerList& list = Patch_Browser_List();
        ASSERT_EQ(list.count, int(c.listed.size()));
        for (int i = 0; i < list.count; ++i) EXPECT_STREQ(list.texts[i], c.listed[size_t(i)]) << "row " << i;
    }
}

TEST_F(BrowserRefresh, ASilentServerIsAskedThreeTimesAndAnAnswerIsListed) {
    FakeMaster master;
    master.list = ListOf(2);
    BindBrowser(master.port);
    cls.key_dest = KEYDEST_MENU;
    ASSERT_TRUE(engine_patch_record.screen.join_refresh());
    ASSERT_EQ(g_sent.size(), 2u);
    // The first answers; the second stays silent.
    NetAddress first{};
    ASSERT_TRUE(NET_ParseAddress("10.0.0.1:27910", &first));
    EXPECT_TRUE(engine_patch_record.screen.status_reply(&first, "       Somewhere   sample  2/ 8\n"));
    ASSERT_EQ(Patch_Browser_List().count, 1);
    EXPECT_STREQ(Patch_Browser_List().texts[0], " 2/ 8 Somewhere");
    EXPECT_TRUE(engine_patch_record.screen.status_reply(&first, "       Somewhere   sample  2/ 8\n"));   // once
    EXPECT_EQ(Patch_Browser_List().count, 1);
    for (int pass = 0; pass < 5; ++pass) {
        engine_patch_record.screen.join_draw();   // within a second: nothing
        g_clock_offset += 1001;
        engine_patch_record.screen.join_draw();
    }
    int asked = 0;
    for (const std::string& s : g_sent) asked += s.rfind("10.0.0.2:27910 ", 0) == 0;
    EXPECT_EQ(asked, 3);
    // Outside the menu the engine keeps its own handling.
    cls.key_dest = KEYDEST_GAME;
    EXPECT_FALSE(engine_patch_record.screen.status_reply(&first, "x y 1/2"));
}

}  // namespace
