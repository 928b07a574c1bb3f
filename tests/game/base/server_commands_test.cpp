// The operator's "sv" sub-commands and the address filter: parsing filters,
// matching addresses (with and without filterban), the list's free entries,
// removal, the written file and the refusal of a filtered player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/base/server_commands.h"
#include "game/base/base_testing.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

// The fixture plays the operator: it puts words in the fake engine's argument list, runs the
// library's server command and hands back the printed text. The tests then check that text against
// what the address check, the entry count and the written file say. The list lives inside the game
// library, so its state carries from one command to the next within a test and is lost on Restart.
class ServerCommandTest : public GameTest {
protected:
    // Runs "sv <words>" and returns what it printed to the operator.
    std::string Sv(const std::vector<std::string>& words) {
        // The list is rebuilt from scratch, so no word of an earlier command can pass for an
        // argument of this one.
        Fake().args = {"sv"};
        for (const auto& w : words) Fake().args.push_back(w);
        // Cleared before the call, so the returned text is the output of this command alone.
        Fake().client_prints.clear();
        exports->server_command();
        std::string all;
        for (const auto& [ent, text] : Fake().client_prints) {
            // A null entity stands for the operator's console; any other recipient means a
            // connected player would have seen the reply.
            EXPECT_EQ(ent, nullptr) << "operator output went to a player";
            all += text;
        }
        return all;
    }
    std::string AddIp(const std::string& filter) { return Sv({"addip", filter}); }
};

// ---------------------------------------------------------------------------
// Filters.

struct ParseCase {
    const char* text;
    bool ok;
    uint32_t mask, compare;   // first byte lowest
    const char* message;      // printed on failure
};

class ParseFilterTest : public ServerCommandTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseFilterTest, BytesMaskAndRefusals) {
    const ParseCase& c = GetParam();
    // Filled with a nonzero pattern, so a successful parse must set every byte itself; a mask byte
    // left over from here would show.
    IpFilter f{0x12345678, 0x12345678};
    Fake().client_prints.clear();
    EXPECT_EQ(Svcmd_ParseFilter(c.text, &f), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(f.mask, c.mask) << c.text;
        EXPECT_EQ(f.compare, c.compare) << c.text;
        EXPECT_TRUE(Fake().client_prints.empty());
    } else {
        // Exactly one message per refusal, even when the text has several bad parts.
        ASSERT_EQ(Fake().client_prints.size(), 1u) << c.text;
        EXPECT_EQ(Fake().client_prints[0].second, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ParseFilterTest,
    ::testing::Values(ParseCase{"10.0.0.5", true, 0xFF0000FF, 0x0500000A, ""},
                      ParseCase{"10.0.0.05", true, 0xFF0000FF, 0x0500000A, ""},
                      ParseCase{"192.168", true, 0x0000FFFF, 0x0000A8C0, ""},
                      ParseCase{"10", true, 0x000000FF, 0x0000000A, ""},
                      ParseCase{"0.0.0.0", true, 0, 0, ""},
                      ParseCase{"255.255.255.255", true, 0xFFFFFFFF, 0xFFFFFFFF, ""},
                      ParseCase{"0000000000000000000001.2", true, 0x0000FFFF, 0x00000201, ""},
                      ParseCase{"1.2.3.4.5", true, 0xFFFFFFFF, 0x04030201, ""},
                      ParseCase{"1.2.3.256", false, 0, 0, "Bad filter address: 256\n"},
                      ParseCase{"300", false, 0, 0, "Bad filter address: 300\n"},
                      ParseCase{"99999999999999999999999", false, 0, 0, "Bad filter address: 99999999999999999999999\n"},
                      ParseCase{"host.example", false, 0, 0, "Bad filter address: host.example\n"},
                      ParseCase{"10..5", false, 0, 0, "Bad filter address: .5\n"},
                      ParseCase{"", false, 0, 0, "Bad filter address: \n"}));

struct MatchCase {
    // With "1" a matching address is refused; with "0" the list turns round and only matching
    // addresses are admitted.
    const char* filterban;
    std::vector<const char*> filters;
    const char* address;
    int refused;
};

class AddressFilterTest : public ServerCommandTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(AddressFilterTest, RefusedOrAdmitted) {
    const MatchCase& c = GetParam();
    // The restart has to come before the filters are added, since it empties the list.
    Restart({{"filterban", c.filterban}});
    for (const char* f : c.filters) EXPECT_EQ(AddIp(f), "");
    EXPECT_EQ(G_AddressFiltered(c.address), c.refused) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressFilterTest,
    ::testing::Values(MatchCase{"1", {"10.0.0.5"}, "10.0.0.5:27901", 1},
                      MatchCase{"1", {"10.0.0.5"}, "10.0.0.5", 1},
                      MatchCase{"1", {"10.0.0.5"}, "10.0.0.6:27901", 0},
                      MatchCase{"1", {"10"}, "10.200.3.4:5", 1},
                      MatchCase{"1", {"10"}, "11.0.0.10", 0},
                      MatchCase{"1", {"192.168"}, "192.168.7.7", 1},
                      MatchCase{"1", {"192.168"}, "192.169.7.7", 0},
                      MatchCase{"1", {}, "10.0.0.5", 0},
                      MatchCase{"0", {}, "10.0.0.5", 1},
                      MatchCase{"0", {"10"}, "10.1.2.3", 0},
                      MatchCase{"0", {"10"}, "11.1.2.3", 1},
                      // Parts accumulate modulo 256: 266 is 10, 2^32 + 10 too.
                      MatchCase{"1", {"10.0.0.5"}, "266.0.0.5", 1},
                      MatchCase{"1", {"10.0.0.5"}, "4294967306.0.0.5", 1},
                      // The local address text reads as 0.0.0.0.
                      MatchCase{"1", {"0"}, "loopback", 1},
                      MatchCase{"1", {"10"}, "loopback", 0},
                      MatchCase{"1", {"10.0.0.5"}, "", 0}));

// ---------------------------------------------------------------------------
// The list.

TEST_F(ServerCommandTest, FreeEntriesAreListedAndReused) {
    EXPECT_EQ(AddIp("10.0.0.5"), "");
    // A refused addip still takes an entry and leaves it free, which is why the count below is 2
    // and not 1.
    EXPECT_EQ(AddIp("abc"), "Bad filter address: abc\n");
    EXPECT_EQ(AddIp("1.2.3.256"), "Bad filter address: 256\n");   // reuses the same free entry
    EXPECT_EQ(Sv({"listip"}), "Filter list:\n 10.  0.  0.  5\n255.255.255.255\n");
    EXPECT_EQ(G_AddressFilterCount(), 2);
    // The free entry matches nobody.
    EXPECT_EQ(G_AddressFiltered("255.255.255.255"), 0);

    // "addip 255.255.255.255" (as a written list holds a free entry) leaves
    // a free entry; the next addip takes it.
    EXPECT_EQ(AddIp("255.255.255.255"), "");
    // Still 2: the free entry was taken and became free again, so nothing was appended.
    EXPECT_EQ(G_AddressFilterCount(), 2);
    EXPECT_EQ(AddIp("7"), "");
    // The command word is matched without regard to case. The 7 now stands where the free entry
    // was, so order in the list is by slot.
    EXPECT_EQ(Sv({"LISTIP"}), "Filter list:\n 10.  0.  0.  5\n  7.  0.  0.  0\n");
}

TEST_F(ServerCommandTest, RemoveTakesOnlyTheExactFilter) {
    AddIp("10");
    AddIp("10.0.0.5");
    // Duplicates are stored as separate entries, and each needs its own removal.
    AddIp("10.0.0.5");
    EXPECT_EQ(Sv({"removeip", "10.0.0.6"}), "Didn't find 10.0.0.6.\n");
    // The fifth part is ignored by the parser, so this text names the same filter. One of the two
    // copies goes, and the wider filter 10 stays although it covers the address.
    EXPECT_EQ(Sv({"removeip", "10.0.0.5.0"}), "Removed.\n");   // same mask and compare
    EXPECT_EQ(Sv({"listip"}), "Filter list:\n 10.  0.  0.  0\n 10.  0.  0.  5\n");
    EXPECT_EQ(Sv({"RemoveIP", "10.0.0.05"}), "Removed.\n");
    EXPECT_EQ(Sv({"removeip", "10.0.0.5"}), "Didn't find 10.0.0.5.\n");
    EXPECT_EQ(Sv({"removeip", "x"}), "Bad filter address: x\n");
    EXPECT_EQ(Sv({"listip"}), "Filter list:\n 10.  0.  0.  0\n");
    // Removing the exact filter does not admit the address while the wider one still matches it.
    EXPECT_EQ(G_AddressFiltered("10.0.0.5"), 1);
}

TEST_F(ServerCommandTest, TheListHoldsAThousandAndTwentyFourFilters) {
    for (int i = 0; i < MAX_IP_FILTERS; ++i) {
        ASSERT_EQ(AddIp(std::to_string(i / 256 + 1) + "." + std::to_string(i % 256) + ".1.1"), "") << i;
    }
    // A full list refuses with a message and keeps its count; no older filter is pushed out.
    EXPECT_EQ(AddIp("9.9.9.9"), "IP filter list is full\n");
    EXPECT_EQ(G_AddressFilterCount(), MAX_IP_FILTERS);
    // A removal makes room again.
    EXPECT_EQ(Sv({"removeip", "1.0.1.1"}), "Removed.\n");
    EXPECT_EQ(AddIp("9.9.9.9"), "");
    // Shows that the filter was really stored in the freed place and not merely accepted without a
    // message.
    EXPECT_EQ(G_AddressFiltered("9.9.9.9"), 1);
}

TEST_F(ServerCommandTest, UsageAndUnknownWords) {
    struct Row {
        std::vector<std::string> words;
        const char* printed;
    };
    // The last row checks that an unknown word is printed as plain text: its percent signs must
    // come back unchanged and not act as a format. The listipx row shows that a known command
    // followed by extra letters is not accepted.
    const Row rows[] = {
        {{"addip"}, "Usage:  addip <ip-mask>\n"},
        {{"removeip"}, "Usage:  sv removeip <ip-mask>\n"},
        {{"TeSt"}, "Svcmd_Test_f()\n"},
        {{"listipx"}, "Unknown server command \"listipx\"\n"},
        {{"%s%n"}, "Unknown server command \"%s%n\"\n"},
    };
    for (const Row& r : rows) EXPECT_EQ(Sv(r.words), r.printed) << r.words[0];
    // An addip without its argument must not leave a free entry behind, unlike one with a bad
    // address.
    EXPECT_EQ(G_AddressFilterCount(), 0);
}

TEST_F(ServerCommandTest, TheListIsEmptyAfterARestart) {
    AddIp("10");
    Restart({});
    EXPECT_EQ(G_AddressFilterCount(), 0);
    EXPECT_EQ(G_AddressFiltered("10.0.0.1"), 0);
}

// ---------------------------------------------------------------------------
// The written file.

class WriteIpTest : public ServerCommandTest {
protected:
    void SetUp() override {
        ServerCommandTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/bv_writeip_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
    }
    // Not in TearDown: Restart calls that.
    ~WriteIpTest() override {
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    // A file that cannot be opened reads as an empty string, so compare against nonempty text to
    // prove that it exists.
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A fresh folder per test, passed to the game as basedir and deleted with the fixture.
    fs::path base;
};

TEST_F(WriteIpTest, FileRebuildsTheListWhenExecuted) {
    struct Row {
        const char* gamedir;
        const char* folder;
    };
    // An empty gamedir means the folder main; otherwise its own name is the folder.
    for (const Row& r : {Row{"", "main"}, Row{"mymod", "mymod"}}) {
        // The game variable points outside the base folder to show that it has no say in the path,
        // and filterban gets a value that the file must carry over.
        Restart({{"basedir", base.c_str()}, {"gamedir", r.gamedir}, {"game", "../elsewhere"}, {"filterban", "0"}});
        fs::create_directories(base / r.folder);
        AddIp("10.0.0.5");
        AddIp("192.168");
        AddIp("bad");
        const fs::path path = base / r.folder / "listip.cfg";
        EXPECT_EQ(Sv({"writeip"}), "Writing " + path.string() + ".\n");
        // Missing parts are written as zeros, which parse back to the same mask. The refused "bad"
        // left a free entry, and that is written as 255.255.255.255.
        EXPECT_EQ(ReadFile(path), "set filterban 0\nsv addip 10.0.0.5\nsv addip 192.168.0.0\nsv addip 255.255.255.255\n");
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
        EXPECT_FALSE(fs::exists(base / "elsewhere"));

        // Executing the lines on a fresh library gives the same list back,
        // the free entry included.
        const std::string before = Sv({"listip"});
        // filterban is left out here, so only the set line in the file can bring the 0 back.
        Restart({{"basedir", base.c_str()}, {"gamedir", r.gamedir}});
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (w[0] == "set") {
                Fake_SetCvar(w[1].c_str(), w[2].c_str());
            } else {
                ASSERT_EQ(w[0], "sv");
                // Sv puts the leading word in by itself, so it is dropped here.
                w.erase(w.begin());
                EXPECT_EQ(Sv(w), "") << line;
            }
        }
        EXPECT_EQ(Sv({"listip"}), before);
        // With filterban 0 an unlisted address is refused and a listed one admitted, the reverse
        // of the usual sense.
        EXPECT_EQ(G_AddressFiltered("11.0.0.1"), 1);   // filterban 0 came back too
        EXPECT_EQ(G_AddressFiltered("10.0.0.5"), 0);
    }
}

TEST_F(WriteIpTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    Restart({{"basedir", base.c_str()}});
    fs::create_directories(base / "main");
    AddIp("10.0.0.5");
    ASSERT_EQ(Sv({"writeip"}).find("Couldn't"), std::string::npos);
    const fs::path path = base / "main" / "listip.cfg";
    const std::string old = ReadFile(path);

    // A folder in the temporary file's place: nothing can be written.
    fs::create_directory(path.string() + ".tmp");
    // Makes the list differ from the saved file, so any write that got through would change its
    // contents.
    AddIp("10.0.0.6");
    // The message names the final path, although it is the temporary one that could not be opened.
    EXPECT_EQ(Sv({"writeip"}),
              "Writing " + path.string() + ".\nCouldn't open " + path.string() + " (Is a directory)\n");
    EXPECT_EQ(ReadFile(path), old);

    // No game folder at all.
    Restart({{"basedir", (base / "missing").c_str()}});
    EXPECT_NE(Sv({"writeip"}).find("Couldn't open " + (base / "missing/main/listip.cfg").string() +
                                    " (No such file or directory)\n"),
              std::string::npos);
    // The writer does not create missing folders, which is why the other tests make them first.
    EXPECT_FALSE(fs::exists(base / "missing"));
}

// ---------------------------------------------------------------------------
// Admission.

TEST_F(ServerCommandTest, AFilteredPlayerIsRefusedBeforeThePassword) {
    struct Row {
        const char* ip;
        int accepted;
    };
    const Row rows[] = {{"10.0.0.5:27901", 0}, {"10.0.0.6:27901", 1}, {"loopback", 1}};
    for (const Row& r : rows) {
        // Each row gets a new game, so a player accepted in one row cannot affect the next.
        Restart({{"maxclients", "4"}});
        Spawn(WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}));
        AddIp("10.0.0.5");
        char info[MAX_INFO_STRING] = {};
        // The user info is a run of keys and values separated by backslashes; the address to be
        // filtered is taken from its ip key.
        std::snprintf(info, sizeof(info), "\\name\\Ann\\skin\\male_thug/001 002 003\\ip\\%s", r.ip);
        EXPECT_EQ(exports->client_connect(Ent(1), info), r.accepted) << r.ip;
    }
}

}  // namespace
