// The server browser in the program with the patch library: servers on
// 127.0.0.1 answer its pings, the join list is drawn where the browser
// places it at the sizes the video menu offers and stays on the screen, and
// the operator's own address-book entries from 16 on are pinged after the
// menu's refresh, with no master to ask.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Servers that answer an "info" request, each from a socket of its own.
// The last answers only after all the others, so that its name in the
// client's console says that every answer has arrived.
class AnsweringServers {
public:
    explicit AnsweringServers(int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
            socklen_t size = sizeof at;
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
            fds_.push_back(fd);
            ports_.push_back(ntohs(at.sin_port));
        }
        if (count > 0) thread_ = std::thread([this] { Run(); });
    }
    ~AnsweringServers() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const int fd : fds_) close(fd);
    }
    static std::string Name(int i) {
        char name[16];
        snprintf(name, sizeof name, "joinhost%02d", i);
        return name;
    }
    int Port(int i) const { return ports_[size_t(i)]; }
    int Count() const { return int(fds_.size()); }

private:
    void Run() {
        const size_t last = fds_.size() - 1;
        std::vector<bool> answered(fds_.size(), false);
        size_t others = 0;                // servers before the last that have answered
        std::vector<sockaddr_in> held;    // who asked the last one meanwhile
        while (!stop_) {
            std::vector<pollfd> polls;
            for (const int fd : fds_) polls.push_back({fd, POLLIN, 0});
            if (poll(polls.data(), polls.size(), 50) <= 0) continue;
            for (size_t i = 0; i < polls.size(); ++i) {
                if (!(polls[i].revents & POLLIN)) continue;
                char packet[256];
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = recvfrom(fds_[i], packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &size);
                if (n < 8 || std::string(packet + 4, 4) != "info") continue;
                if (i == last) {
                    held.push_back(from);
                    continue;
                }
                Answer(i, from);
                if (!answered[i]) answered[i] = true, ++others;
            }
            if (others == last) {
                for (const sockaddr_in& from : held) Answer(last, from);
                held.clear();
            }
        }
    }
    void Answer(size_t i, const sockaddr_in& to) {
        char text[128];
        const int n = snprintf(text, sizeof text, "\xff\xff\xff\xffinfo\n%16s %8s %2i/%2i\n", Name(int(i)).c_str(), "sample", 2, 8);
        sendto(fds_[i], text, size_t(n) + 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    std::vector<int> fds_;
    std::vector<int> ports_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// Upper-cased without blanks, as the library's menu letters draw a text.
std::string Folded(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    return out;
}

// The menu rows of the last whole frame of the log, by the row the library
// writes its letters on (a letter stands two units above it, another
// character one), each row's text folded; and the height of the 2-D screen
// it was drawn on.
struct Screen {
    std::map<int, std::string> rows;
    int height = 0;
};
Screen LastMenuScreen(const std::string& log, int window_height) {
    Screen last, current;
    int height_2d = window_height;   // the 2-D size in force: the menu's while it draws
    std::map<int, std::vector<std::pair<int, char>>> cells;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0, w = 0, h = 0;
        float r = 0, g = 0, b = 0, xs = 0, ys = 0;
        if (sscanf(line.c_str(), "Set2dSize %d %d", &w, &h) == 2) {
            height_2d = h > 0 ? h : window_height;
        } else if (line.rfind("EndDisplayFrame", 0) == 0) {
            current.rows.clear();
            for (auto& [row, letters] : cells) {
                std::stable_sort(letters.begin(), letters.end(), [](const auto& a, const auto& b2) { return a.first < b2.first; });
                std::string text;
                for (const auto& l : letters) text += l.second;
                current.rows[row] = Folded(text);
            }
            cells.clear();
            if (!current.rows.empty()) last = current;
        } else if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g %g %g", &x, &y, &c, &r, &g, &b, &xs, &ys) == 8 &&
                   r == g && g == b && (r == 0.65f || r == 0.95f)) {
            cells[y + (xs > 1.01f ? 2 : 1)].push_back({x, char(c & 127)});
            current.height = height_2d;
        }
    }
    return last;
}

// The refresh runs as the join screen opens: with no master to ask and no
// saved list it pings the address book, the browser's part of it included.
std::string OpenTheJoinScreen(const std::string& wait_for) {
    return "until ref.log EndDisplayFrame\nframes 10\n"
           "press Escape\nframes 5\n"
           "press Down\npress Return\nframes 5\n"   // multiplayer
           "press Return\n"                          // join
           "until main/jconsole.log " + wait_for + "\nframes 10\nclose\n";
}

// With 31 servers and more the list rises 5 units a server, never so far
// that its first row's letters (two units above the row) leave the screen's
// top; before it stands 170 units above the line at 0.4 x the height. Its
// first server row is 40 units below that place.
int PlaceOfTheList(int height, int servers) {
    const int line = int(0.4f * float(height));
    const int offset = servers >= 31 ? std::max((-servers - 4) * 5, 2 - line) : -170;
    return line + offset;
}

TEST(BrowserProgram, TheJoinListStandsAtItsPlaceAndOnTheScreen) {
    const struct {
        int width, height, servers;
    } cases[] = {
        {1024, 768, 0},    // no empty rows run down the screen
        {1280, 720, 40},   // the list where it is placed, not pushed down from the top
        {1280, 720, 50},
        {1920, 1080, 45},
        {640, 480, 40},
        {800, 600, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.servers) +
                     " servers");
        AnsweringServers servers(c.servers);
        ScratchBase base;
        PlaceProgram(base.root, PatchMode::With);
        // The saved list holds the servers' query ports, 10 below the game's.
        std::string saved;
        for (int i = 0; i < servers.Count(); ++i) saved += "127.0.0.1:" + std::to_string(servers.Port(i) - 10) + "\n";
        base.Write("servers.txt", saved);
        const std::string wait = c.servers > 0 ? AnsweringServers::Name(c.servers - 1) : "Failed to get live server list";
        const KeyRun r = RunWithKeys(base, OpenTheJoinScreen(wait),
                                     {"+set", "null_width", std::to_string(c.width), "+set", "null_height",
                                      std::to_string(c.height), "+set", "clientport", "-1", "+set", "logfile", "2"});
        EXPECT_EQ(r.result.status, 0) << r.result.output;
        ASSERT_TRUE(Has(r.result.output, wait)) << r.result.output;
        const Screen screen = LastMenuScreen(r.log, c.height);
        ASSERT_FALSE(screen.rows.empty()) << "the join screen is not drawn";
        std::string all;
        for (const auto& [y, text] : screen.rows) all += std::to_string(y) + " " + text + "\n";
        // Another program's server on this machine may answer the refresh's
        // broadcast too: the list is placed by every server row it shows
        // ("<players>/<most><name>"), the test's own among them.
        int first = INT_MAX, last = INT_MIN, listed = 0, rows = 0, top = INT_MAX, empty = 0;
        for (const auto& [y, text] : screen.rows) {
            empty += Has(text, "<NOSERVER>");
            if (Has(text, "ADDRESSBOOK")) top = y;
            listed += Has(text, "JOINHOST");
            const size_t slash = text.find('/');
            if (slash == 0 || slash == std::string::npos || !std::isdigit(uint8_t(text[0])) ||
                text.find_first_not_of("0123456789") != slash)
                continue;
            ++rows;
            first = std::min(first, y);
            last = std::max(last, y);
        }
        EXPECT_EQ(empty, 0) << "rows without a server\n" << all;
        EXPECT_EQ(listed, c.servers) << all;
        EXPECT_EQ(top, PlaceOfTheList(screen.height, rows)) << all;
        if (rows > 0) {
            EXPECT_EQ(first, top + 40) << all;
            EXPECT_EQ(last, first + 10 * (rows - 1)) << all;
            EXPECT_LE(last + 10, screen.height) << "a row past the screen's bottom\n" << all;
        }
        EXPECT_GE(top, 2) << "the first row's letters leave the screen's top\n" << all;
    }
}

// An operator's own entry at adr16 is no master's: opening the join screen
// without a master to ask keeps it, pings it, and lists its server.
TEST(BrowserProgram, TheOperatorsOwnEntryFrom16OnIsListed) {
    AnsweringServers server(1);
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    const std::string own = "127.0.0.1:" + std::to_string(server.Port(0));
    const KeyRun r = RunWithKeys(base, OpenTheJoinScreen(AnsweringServers::Name(0)),
                                 {"+set", "adr16", own, "+set", "clientport", "-1", "+set", "logfile", "2"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_TRUE(Has(r.result.output, "Failed to get live server list")) << r.result.output;
    EXPECT_TRUE(Has(r.result.output, "pinging " + own)) << r.result.output;
    const Screen screen = LastMenuScreen(r.log, 720);
    std::string all;
    for (const auto& [y, text] : screen.rows) all += text + "\n";
    EXPECT_TRUE(Has(all, Folded(AnsweringServers::Name(0)))) << all;
}

}  // namespace
