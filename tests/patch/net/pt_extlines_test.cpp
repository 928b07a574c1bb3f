// Extension lines, the connect suffix and late download packets.
#include <gtest/gtest.h>

#include "tests/patch/net/pt_fake_engine.h"

namespace {

// Feeds text lines and raw packets straight into the library and checks what it answers and what
// the fake engine recorded. A line that starts with byte 0x7F, a 'p' and a command word belongs to
// the library; it changes the connection state, may print, and may queue a reply command. That
// state lasts from line to line until Patch_ConnectSuffix starts it over, so the order of calls
// matters. The last test covers Patch_LatePacket, which judges a packet by its first message and
// by how it arrived.
TEST(ExtensionLines, LinesSetTheConnectionAndAnswer) {
    struct Case {
        const char* name;
        // Sent in order over one connection: in the first case fps 30 sets the maximum that the
        // following upd 20 is reported against.
        std::vector<std::string> lines;
        std::map<std::string, float> cvars;
        // Milliseconds between updates, 1000 divided by the upd rate: 20 gives 50, 1000 gives 1.
        // It stays at 100 when no upd value is accepted.
        int frame_interval;
        int max_rate;
        int download_rate;
        // Of the flags value 3 only the lowest bit is kept, hence 1.
        int download_flags;
        // The last number of an upd line picks the output: 0 prints to the player, 1 goes to the
        // developer print.
        const char* printed;
        const char* dev_printed;
        // An fps line is answered with an upd request. Variables that are not set read as 0, and
        // the request is then still 10.
        const char* commands;
    };
    const Case cases[] = {
        {"upd below the maximum", {"\x7Fp fps 30", "\x7Fp upd 20 0"}, {}, 50, 30, 250, 0,
         "Receiving 20 out of 30 updates/sec\n", "", "cmd \x7Fp upd 10\n"},
        {"quiet upd", {"\x7Fp upd 10 1"}, {}, 100, 10, 250, 0, "", "Receiving 10 updates/sec\n", ""},
        {"fps on a slow line answers 10", {"\x7Fp fps 40"}, {{"rate", 10000}, {"cl_updaterate", 20}}, 100, 40, 250,
         0, "", "", "cmd \x7Fp upd 10\n"},
        {"fps on a fast line answers the variable", {"\x7Fp fps 40"}, {{"rate", 25000}, {"cl_updaterate", 20}}, 100,
         40, 250, 0, "", "", "cmd \x7Fp upd 20\n"},
        {"cmp answered with the variable", {"\x7Fp cmp"}, {{"net_compress", 1}}, 100, 10, 250, 0, "", "",
         "cmd \x7Fp cmp 1\n"},
        {"cmp not answered when off", {"\x7Fp cmp"}, {{"net_compress", 0}}, 100, 10, 250, 0, "", "", ""},
        {"dlr with flags", {"\x7Fp dlr 500 3"}, {}, 100, 10, 500, 1, "", "", ""},
        {"dlr keeps the floor", {"\x7Fp dlr 0 0"}, {}, 100, 10, 60, 0, "", "", ""},
        {"dlr without numbers", {"\x7Fp dlr"}, {}, 100, 10, 250, 0, "", "", ""},
        // Rates that would divide by zero or make no sense are ignored.
        {"upd zero", {"\x7Fp upd 0 0"}, {}, 100, 10, 250, 0, "", "", ""},
        {"upd negative", {"\x7Fp upd -5 0"}, {}, 100, 10, 250, 0, "", "", ""},
        {"upd over 1000", {"\x7Fp upd 1001 0"}, {}, 100, 10, 250, 0, "", "", ""},
        {"upd words", {"\x7Fp upd fast 0"}, {}, 100, 10, 250, 0, "", "", ""},
        {"upd 1000", {"\x7Fp upd 1000 0"}, {}, 1, 10, 250, 0, "Receiving 1000 updates/sec\n", "", ""},
        {"fps zero", {"\x7Fp fps 0"}, {}, 100, 10, 250, 0, "", "", ""},
        {"fps huge", {"\x7Fp fps 99999999999"}, {}, 100, 10, 250, 0, "", "", ""},
        {"unknown word", {"\x7Fp zap 1 2"}, {}, 100, 10, 250, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        e.cvars = c.cvars;
        FakeInstall(e);
        char suffix[16];
        Patch_ConnectSuffix(suffix, sizeof(suffix));
        // 1 means the line was taken, not that it changed anything: refused values and the unknown
        // word return it too.
        for (const std::string& line : c.lines) EXPECT_EQ(Patch_ServerLine(line.c_str()), 1) << c.name;
        const PtConnection& conn = Patch_Connection();
        EXPECT_EQ(conn.frame_interval, c.frame_interval) << c.name;
        EXPECT_EQ(Patch_FrameInterval(), c.frame_interval) << c.name;
        EXPECT_EQ(conn.server_max_rate, c.max_rate) << c.name;
        EXPECT_EQ(conn.download_rate, c.download_rate) << c.name;
        EXPECT_EQ(conn.download_flags, c.download_flags) << c.name;
        EXPECT_EQ(e.printed, c.printed) << c.name;
        EXPECT_EQ(e.dev_printed, c.dev_printed) << c.name;
        EXPECT_EQ(e.commands, c.commands) << c.name;
    }
}

TEST(ExtensionLines, OrdinaryTextIsLeftToTheEngine) {
    FakeEngine e;
    FakeInstall(e);
    // The marker must be the first byte and be followed by 'p' and more text; a bare marker is
    // left alone. In these literals the hex escape ends at 7F because 'p' and 'q' are not hex
    // digits.
    for (const char* line : {"precache 3", "cmd \x7Fp cmp 1", "\x7F", "\x7Fp", "\x7Fq upd 20", "p upd 20", ""})
        EXPECT_EQ(Patch_ServerLine(line), 0) << line;
    EXPECT_EQ(Patch_ServerLine(nullptr), 0);
    EXPECT_EQ(Patch_FrameInterval(), 100);
}

TEST(ExtensionLines, ConnectStartsTheConnectionOver) {
    FakeEngine e;
    FakeInstall(e);
    // Asserted, because the checks for default values below would prove nothing if these lines had
    // not been taken first.
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 20 0"), 1);
    ASSERT_EQ(Patch_ServerLine("\x7Fp dlr 900 1"), 1);
    ASSERT_EQ(Patch_ServerLine("\x7Fp snp"), 1);
    // Starts non-empty, so the empty result below shows that the call wrote the terminator.
    char suffix[16] = "x";
    e.cvars["net_compress"] = 0;
    Patch_ConnectSuffix(suffix, sizeof(suffix));
    EXPECT_STREQ(suffix, "");
    EXPECT_EQ(Patch_FrameInterval(), 100);
    EXPECT_EQ(Patch_Connection().download_rate, 250);
    EXPECT_EQ(Patch_Connection().download_flags, 0);
    EXPECT_EQ(Patch_Connection().snap, 0);
    e.cvars["net_compress"] = 1;
    Patch_ConnectSuffix(suffix, sizeof(suffix));
    EXPECT_STREQ(suffix, " cmp=1");
}

TEST(LatePackets, OnlyUnreliableDownloadPacketsAreTaken) {
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        // Every packet begins with eight header bytes, so 8 is the position of the first message
        // byte. A packet is refused at 9 even though the byte there is a download kind as well.
        int read_pos;
        int reliable;
        int same;
        int accepted;
    };
    const std::vector<uint8_t> header(8, 0);
    auto with = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> p = header;
        p.insert(p.end(), body.begin(), body.end());
        return p;
    };
    const Case cases[] = {
        {"windowed chunk", with({26, 1, 2}), 8, 0, 0, 1},
        {"engine chunk", with({24, 1, 2}), 8, 0, 0, 1},
        {"frame", with({22, 1}), 8, 0, 0, 0},
        {"stufftext", with({13, 'a', 0}), 8, 0, 0, 0},
        {"reliable", with({26, 1}), 8, 1, 0, 0},
        {"same sequence", with({26, 1}), 8, 0, 1, 0},
        {"empty", header, 8, 0, 0, 0},
        {"read position moved", with({26, 26}), 9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FakeEngine e;
        e.cvars["showdrop"] = 1;
        FakeInstall(e);
        // A copy, because the message buffer needs a writable pointer and the case is const.
        std::vector<uint8_t> bytes = c.packet;
        SizeBuffer msg{};
        msg.data = bytes.data();
        msg.cur_size = msg.max_size = int(bytes.size());
        msg.read_pos = c.read_pos;
        EXPECT_EQ(Patch_LatePacket(&msg, c.reliable, c.same), c.accepted) << c.name;
        // showdrop is on for every case, so a refused packet stays silent because it was refused.
        EXPECT_EQ(e.printed, c.accepted ? "Recovered out of order download packet\n" : "") << c.name;
    }
}

}  // namespace
