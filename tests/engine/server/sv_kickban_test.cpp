// kickban turns only a dotted address into filter commands: whatever else a
// slot's "ip" holds (the local client's "loopback", text with command
// separators) kicks the player without a ban.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clients.h"

namespace {

std::vector<std::string> g_game_commands;
std::string g_printed;

void RecordGameCommand() {
    std::string words;
    for (int i = 1; i < Cmd_ArgCount(); ++i) words += (i > 1 ? " " : "") + std::string(Cmd_Arg(static_cast<unsigned>(i)));
    g_game_commands.push_back(words);
}

// Adds to what was caught before, then empties the buffer so the same text is not taken twice.
void Flush(int, char* buffer) {
    g_printed += buffer;
    buffer[0] = 0;
}

struct IpCase {
    const char* ip;
    std::vector<std::string> commands;   // what reaches the game's "sv"
};

class SvKickban : public ::testing::TestWithParam<IpCase> {
protected:
    void SetUp() override {
        fake::StartEngineWithClients();
        fake::exports.server_command = RecordGameCommand;
        // Both globals outlive a case, so each parameter has to start with them empty.
        g_game_commands.clear();
        g_printed.clear();
        Cvar_SetForced("maxclients", "2");
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
    }
};

TEST_P(SvKickban, OnlyADottedAddressIsBanned) {
    const IpCase& c = GetParam();
    fake::LoopClient client;
    ASSERT_EQ(client.Connect("\\name\\tester"), "client_connect");
    ClientSlot* slot = &svs.clients[0];
    // Set after the connect, so that kickban reads the case's text and not what the slot held for
    // the loopback client.
    Info_SetValue(slot->userinfo, "ip", c.ip);

    static char buffer[256];
    Com_RedirectBegin(1, buffer, sizeof(buffer), Flush);
    Cmd_ExecuteLine("kickban tester");
    // Runs commands still queued as text, so they reach RecordGameCommand before the checks.
    Cbuf_ExecuteAll();
    Com_RedirectEnd();

    // The kick is the same in every case; only the ban depends on the address.
    EXPECT_EQ(slot->state, SLOT_ZOMBIE);
    EXPECT_EQ(slot->last_message, svs.real_time);
    EXPECT_EQ(g_game_commands, c.commands) << c.ip;
    const bool unknown = g_printed.find("Unkown ip for tester, kicking instead\n") != std::string::npos;
    // The notice and the ban exclude each other: it is printed exactly when no command is
    // expected.
    EXPECT_EQ(unknown, c.commands.empty()) << g_printed;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SvKickban,
    ::testing::Values(IpCase{"10.1.2.3:27901", {"addip 10.1.2.3", "writeip"}},
                      IpCase{"10.1.2.3", {"addip 10.1.2.3", "writeip"}},
                      IpCase{"loopback", {}},
                      IpCase{"", {}},
                      IpCase{"10.1.2.3:", {}},
                      IpCase{"10.1.2.3:27901;quit", {}},
                      IpCase{"10.1.2.3;quit", {}},
                      IpCase{"10.1.2.3 writeip", {}},
                      IpCase{".1.2.3", {}}));

}  // namespace
