// A client slot from connect to spawn over the channel: the sign-on
// commands, the client message reader (moves, userinfo, string commands)
// and the faults that drop only the slot that sent them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/delta.h"
#include "fake_clients.h"

namespace {

// One server message as the test reads it back.
struct Message {
    int kind = 0;
    std::string text;   // stufftext, print, configstring, serverdata level name
    int number = 0;     // configstring index, baseline number, serverdata spawn count
    int player = 0;     // serverdata player number
};

// Walks one packet body message by message and stops when the kind reads as -1 at the end of the
// data. Each kind has to be read field by field, since nothing in the stream gives a message's
// length: one field too few and the next byte would be taken for a kind.
std::vector<Message> Parse(const std::vector<uint8_t>& body) {
    std::vector<Message> out;
    std::vector<uint8_t> copy(body);
    SizeBuffer msg;
    SZ_Setup(&msg, copy.data(), static_cast<int>(copy.size()));
    // The buffer is set up over bytes that are already there, so its size is set by hand; a reader
    // that believed it empty would find no messages.
    msg.cur_size = static_cast<int>(copy.size());
    for (;;) {
        const int kind = Msg_ReadByte(&msg);
        if (kind == -1) break;
        Message m;
        m.kind = kind;
        switch (kind) {
            case svc_serverdata:
                EXPECT_EQ(Msg_ReadLong(&msg), PROTOCOL_VERSION);
                m.number = Msg_ReadLong(&msg);
                // This byte and the string after it are read just to get past them to the player
                // number.
                Msg_ReadByte(&msg);
                Msg_ReadString(&msg);
                m.player = Msg_ReadShort(&msg);
                m.text = Msg_ReadString(&msg);
                break;
            case svc_stufftext:
                m.text = Msg_ReadString(&msg);
                break;
            case svc_print:
                Msg_ReadByte(&msg);
                m.text = Msg_ReadString(&msg);
                break;
            case svc_configstring:
                m.number = Msg_ReadShort(&msg);
                m.text = Msg_ReadString(&msg);
                break;
            case svc_spawnbaseline: {
                uint32_t bits = 0;
                m.number = Msg_ReadEntityBits(&msg, &bits);
                EntityState zero{}, state{};
                // The delta is decoded against an all-zero state to move the read position past
                // it. The decoded state is dropped; the tests look at the entity number alone.
                Msg_ReadDeltaEntity(&msg, &zero, &state, m.number, bits);
                break;
            }
            case svc_disconnect:
                break;
            default:
                // Frames end up here as well, so a test that expects one takes the raw body from
                // client.Receive() instead of Replies(). Parsing gives up because the length of an
                // unknown message is not known.
                ADD_FAILURE() << "unexpected kind " << kind;
                return out;
        }
        // Catches a message cut off by the end of the body, whose last fields would otherwise be
        // compared as if they had been sent.
        EXPECT_FALSE(Msg_ReadPastEnd(&msg));
        out.push_back(m);
    }
    return out;
}

// Runs a real level with one loopback client. The usual order is SignOn(), then packets through
// client, then checks on Slot() and on what the fake game recorded in fake::client_calls.
class SvClient : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngineWithClients();
        // Both variables are forced before SV_StartLevel so that the level comes up with them.
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "4");
        // A door with a model: one baseline besides the world.
        fake::on_spawn = [] {
            Edict* door = fake::Spawn(7, {0, 0, 0}, {-8, -8, 0}, {8, 8, 64}, SOLID_BBOX);
            door->head.s.model_index = 3;
        };
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        // A failed ASSERT leaves a test early, so the variables a test may have forced are put
        // back here, where they cannot carry over into the next one.
        for (const char* name : {"paused", "sv_enforcetime"}) Cvar_SetForced(name, "0");
        Cvar_SetForced("developer", "0");
    }

    // What the server sent the client since the last look.
    std::vector<Message> Replies() {
        // Queued text goes out in the send step, so that runs first; the bodies received are then
        // joined into one list in order of arrival.
        SV_SendClientMessages();
        std::vector<Message> all;
        for (const auto& body : client.Receive())
            for (const Message& m : Parse(body)) all.push_back(m);
        return all;
    }
    // The text of the last command text the server stuffed.
    static std::string LastStuffed(const std::vector<Message>& messages) {
        // Searches from the back, because a reply ends with the request for the next step. An
        // empty result means that nothing was stuffed, which SignOn() treats as a failure.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->kind == svc_stufftext) return it->text;
        return "";
    }
    // Sign-on commands carry this number to name the level they belong to. It is read afresh on
    // each call, as a new level changes it.
    std::string Count() const { return std::to_string(svs.spawn_count); }

    // The first client of a fresh level gets slot 0. A test that connects several times in one
    // level must look its slot up by qport instead.
    ClientSlot* Slot() { return &svs.clients[0]; }

    // The whole sign-on; the configstrings and baselines received.
    void SignOn(std::vector<Message>* received = nullptr) {
        ASSERT_EQ(client.Connect("\\name\\tester\\rate\\25000"), "client_connect");
        client.SendString("new");
        std::vector<Message> got = Replies();
        // The server leads and the client follows: whatever command was stuffed last is sent back,
        // until "precache" ends the exchange. The bound of 200 turns an endless exchange into a
        // failure.
        for (int guard = 0; guard < 200; ++guard) {
            const std::string next = LastStuffed(got);
            if (received) received->insert(received->end(), got.begin(), got.end());
            // An ASSERT in here returns from SignOn() alone, not from the test that called it,
            // which is why some callers check HasFailure() afterwards.
            ASSERT_FALSE(next.empty());
            if (next.rfind("cmd ", 0) == 0) {
                // Drops the four characters of "cmd ", so "cmd baselines 5 0" goes back as
                // "baselines 5 0".
                client.SendString(next.substr(4));
            } else {
                ASSERT_EQ(next, "precache " + Count() + "\n");
                client.SendString("begin " + Count());
                return;
            }
            got = Replies();
        }
        FAIL() << "the sign-on did not end";
    }

    // A move packet from the client.
    void Move(const UserCommand (&cmds)[3], int skip_sequences = 0) {
        // Jumping the sequence number makes the server see a gap, as if that many packets had been
        // lost. It has to happen before MoveMessage, which builds the move for the channel's
        // current sequence.
        client.chan.outgoing_sequence += skip_sequences;
        client.Send(fake::MoveMessage(client.chan, Slot()->challenge, -1, cmds));
    }

    fake::LoopClient client;
};

// The forward value serves as a label by which the tests recognise a command once it has run. The
// message time is stored in 8 bits, so msec must stay at 255 or below.
UserCommand Cmd(int forward, int msec = 10) {
    UserCommand c{};
    c.forward_move = static_cast<int16_t>(forward);
    c.msec = static_cast<uint8_t>(msec);
    return c;
}

// The labels of the commands the game ran, in the order it ran them.
std::vector<int> Forwards() {
    std::vector<int> out;
    for (const UserCommand& c : fake::client_calls.thinks) out.push_back(c.forward_move);
    return out;
}

TEST_F(SvClient, SignOnFromConnectToFirstFrame) {
    std::vector<Message> received;
    SignOn(&received);
    ASSERT_FALSE(HasFailure());

    // "new": the level, this player's number, then the first request.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].kind, svc_serverdata);
    EXPECT_EQ(received[0].number, svs.spawn_count);
    EXPECT_EQ(received[0].player, 0);
    EXPECT_EQ(received[0].text, "three_rooms");
    EXPECT_EQ(received[1].text, "cmd configstrings " + Count() + " 0\n");

    // Every non-empty configstring arrived once, then the baselines: the
    // door's only (the world has none).
    std::map<int, std::string> strings;
    std::vector<int> baselines;
    for (const Message& m : received) {
        if (m.kind == svc_configstring) {
            // emplace reports false for an index that is already present, so a configstring sent
            // twice fails here.
            EXPECT_TRUE(strings.emplace(m.number, m.text).second) << m.number;
        }
        if (m.kind == svc_spawnbaseline) baselines.push_back(m.number);
    }
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        if (sv.config_strings[i][0]) {
            // Indexing the map creates an empty entry for a row that never arrived, which then
            // differs from the non-empty server row and fails.
            EXPECT_EQ(strings[i], sv.config_strings[i]) << i;
        }
    }
    EXPECT_EQ(strings[CONFIG_MODELS + 1], "maps/three_rooms.bsp");
    EXPECT_EQ(baselines, std::vector<int>{7});

    EXPECT_EQ(Slot()->state, SLOT_SPAWNED);
    EXPECT_EQ(fake::client_calls.begins, 1);
    // The 25000 asked for in the connect userinfo is cut to the upper limit.
    EXPECT_EQ(Slot()->rate, 15000);
    EXPECT_STREQ(Slot()->name, "tester");

    // The next send step carries a frame.
    SV_SendClientMessages();
    // Read as raw bodies, since Parse() does not decode frames.
    const auto bodies = client.Receive();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0][0], svc_frame);
}

TEST_F(SvClient, SignOnCommandsCheckLevelAndState) {
    ASSERT_EQ(client.Connect("\\name\\tester"), "client_connect");
    client.SendString("new");
    Replies();

    // A request from an earlier level starts over with "new".
    struct Case {
        std::string command, message;
    };
    // The number 1 stands for an earlier level, so these cases rely on the running level having a
    // different spawn count.
    const Case stale[] = {
        {"configstrings 1 0", "SV_Configstrings_f from different level\n"},
        {"baselines 1 0", "SV_Baselines_f from different level\n"},
        {"begin 1", "SV_Begin_f from different level\n"},
    };
    for (const Case& c : stale) {
        SCOPED_TRACE(c.command);
        // Cleared for each case so that the message found below comes from this command.
        fake::console.clear();
        client.SendString(c.command);
        EXPECT_NE(fake::console.find(c.message), std::string::npos) << fake::console;
        const auto got = Replies();
        ASSERT_FALSE(got.empty());
        // A serverdata message in first place shows that the sign-on began again, just as after
        // "new".
        EXPECT_EQ(got[0].kind, svc_serverdata);
        EXPECT_EQ(Slot()->state, SLOT_CONNECTED);
    }

    // A start of 3000 sends only the rows from there; a negative start
    // counts as 0.
    Str_Copy(sv.config_strings[3000], "row 3000", CONFIGSTRING_SIZE);
    Str_Copy(sv.config_strings[3050], "row 3050", CONFIGSTRING_SIZE);
    client.SendString("configstrings " + Count() + " 3000");
    auto got = Replies();
    // The two rows and the request for the next step: empty rows are skipped, so nothing is sent
    // for those between 3000 and 3050.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].number, 3000);
    EXPECT_EQ(got[1].number, 3050);
    EXPECT_EQ(got[2].text, "cmd baselines " + Count() + " 0\n");
    client.SendString("configstrings " + Count() + " -5");
    got = Replies();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].number, 0);

    // "begin" is taken once the baselines have all gone out.
    client.SendString("begin " + Count());
    EXPECT_EQ(Slot()->state, SLOT_CONNECTED);
    for (int guard = 0; guard < 50 && LastStuffed(got) != "precache " + Count() + "\n"; ++guard) {
        // The first pass goes straight to the baselines and ignores the request that the
        // configstrings reply ended with; later passes follow the server's requests. Finishing the
        // baselines is what makes "begin" acceptable.
        client.SendString(guard == 0 ? "baselines " + Count() + " 0" : LastStuffed(got).substr(4));
        got = Replies();
    }
    client.SendString("begin " + Count());
    EXPECT_EQ(Slot()->state, SLOT_SPAWNED);

    // Once spawned, the sign-on steps are refused.
    fake::console.clear();
    client.SendString("new");
    client.SendString("configstrings " + Count() + " 0");
    client.SendString("baselines " + Count() + " 0");
    EXPECT_NE(fake::console.find("New not valid -- already spawned\n"), std::string::npos);
    EXPECT_NE(fake::console.find("configstrings not valid -- already spawned\n"), std::string::npos);
    EXPECT_NE(fake::console.find("baselines not valid -- already spawned\n"), std::string::npos);
}

TEST_F(SvClient, ALongConfigstringNeverOverflowsTheReliableBuffer) {
    // The status bar runs on over 22 rows.
    std::string program(CONFIG_STATUS_BAR_ROWS * CONFIGSTRING_SIZE - 1, 'x');
    // The text and its terminator fill the status bar rows exactly. It is copied with memcpy
    // because it runs across row boundaries, where a copy limited to CONFIGSTRING_SIZE would stop
    // after the first row.
    memcpy(sv.config_strings[CONFIG_STATUS_BAR], program.c_str(), program.size() + 1);
    std::vector<Message> received;
    SignOn(&received);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Slot()->state, SLOT_SPAWNED);
    bool seen = false;
    // Looks for the first status bar row by its index; the text itself is not compared.
    for (const Message& m : received) seen = seen || (m.kind == svc_configstring && m.number == CONFIG_STATUS_BAR);
    EXPECT_TRUE(seen);
}

TEST_F(SvClient, OtherCommandsGoToTheGameWordForWord) {
    SignOn();
    Cvar_SetForced("rcon_password", "secret");
    client.SendString("say \"hello there\" $rcon_password");
    client.SendString("+activate");
    client.SendString("-activate");
    ASSERT_EQ(fake::client_calls.commands.size(), 2u);
    // The quotes are gone because the line was split into words, but "$rcon_password" stays as
    // typed: expanding a client's text would let a player read the server's variables.
    EXPECT_EQ(fake::client_calls.commands[0], "say hello there $rcon_password");
    EXPECT_EQ(fake::client_calls.commands[1], "+activate");
    Cvar_SetForced("rcon_password", "");
}

// A move holds three commands, oldest first, and normally the newest alone runs. With packets
// lost, the older two fill the gap first and the previous move's newest command is repeated for
// the rest: five lost gives 5 - 2 = 3 repeats of 9, then 1, 2, 3. With twenty-five lost the gap is
// too long and nothing is replayed.
TEST_F(SvClient, MovesReplayLostCommands) {
    SignOn();
    struct Case {
        const char* name;
        int lost;
        bool paused;
        std::vector<int> run;   // forward moves the game saw
    };
    // The previous move's newest command (forward 9) is what a lost packet
    // replays.
    const Case cases[] = {
        {"nothing lost", 0, false, {3}},
        {"one lost", 1, false, {2, 3}},
        {"two lost", 2, false, {1, 2, 3}},
        {"five lost", 5, false, {9, 9, 9, 1, 2, 3}},
        {"twenty-five lost", 25, false, {3}},
        {"paused", 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case the same starting point, a last command of 9. What this move itself ran
        // is cleared on the next line.
        Move({Cmd(7), Cmd(8), Cmd(9)});
        fake::client_calls.thinks.clear();
        Cvar_SetForced("paused", c.paused ? "1" : "0");
        Move({Cmd(1), Cmd(2), Cmd(3)}, c.lost);
        EXPECT_EQ(Forwards(), c.run);
        // Holds in the paused case too: the command is remembered although the game did not run
        // it.
        EXPECT_EQ(Slot()->last_cmd.forward_move, 3);
        Cvar_SetForced("paused", "0");
    }
}

TEST_F(SvClient, OneMoveAndSevenStringCommandsPerPacket) {
    SignOn();
    fake::client_calls.thinks.clear();
    const UserCommand first[3] = {Cmd(1), Cmd(2), Cmd(3)};
    const UserCommand second[3] = {Cmd(4), Cmd(5), Cmd(6)};
    std::vector<uint8_t> packet = fake::MoveMessage(client.chan, 0, -1, first);
    // The second move is keyed for the same packet; it must not run.
    const std::vector<uint8_t> again = fake::MoveMessage(client.chan, 0, -1, second);
    packet.insert(packet.end(), again.begin(), again.end());
    client.Send(packet);
    // The label 3 is the newest command of the first move; a 6 would mean that the second had run
    // as well.
    EXPECT_EQ(Forwards(), std::vector<int>{3});

    std::vector<uint8_t> commands;
    for (int i = 0; i < 10; ++i) {
        commands.push_back(CLMSG_STRINGCMD);
        const std::string text = "cmd" + std::to_string(i);
        commands.insert(commands.end(), text.begin(), text.end());
        commands.push_back(0);
    }
    client.Send(commands);
    // Ten commands were sent and cmd0 to cmd6 ran. The surplus is ignored, not treated as a fault,
    // so the slot stays spawned below.
    ASSERT_EQ(fake::client_calls.commands.size(), 7u);
    EXPECT_EQ(fake::client_calls.commands.back(), "cmd6");
    EXPECT_EQ(Slot()->state, SLOT_SPAWNED);
}

TEST_F(SvClient, EnforcedCommandTimeIgnoresTheExcess) {
    SignOn();
    Cvar_SetForced("sv_enforcetime", "1");
    Slot()->command_msec = COMMAND_MSEC_BUDGET;
    fake::client_calls.thinks.clear();
    // No packet is lost, so each move runs one command of 250 ms. After seven, 1800 - 1750 = 50 ms
    // remain, too little for the eighth.
    for (int i = 0; i < 10; ++i) Move({Cmd(1, 250), Cmd(1, 250), Cmd(1, 250)});
    EXPECT_EQ(fake::client_calls.thinks.size(), 7u);   // 7 x 250 ms fit in 1800
}

TEST_F(SvClient, MalformedPacketsDropOnlyTheirSender) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;    // printed; null: the slot stays
    };
    // The data ends shortly after the checksum byte, so reading the move runs past the end of the
    // packet.
    const std::vector<uint8_t> cut_move = {CLMSG_MOVE, 0, 1, 0};
    const Case cases[] = {
        {"unknown kind", {CLMSG_NOP, 9}, "SV_ReadClientMessage: unknown command char\n"},
        {"zero kind", {0}, "SV_ReadClientMessage: unknown command char\n"},
        {"move cut short", cut_move, "SV_ReadClientMessage: badread\n"},
        {"bad checksum", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level is restarted at the end of each case, so the client starts over with a fresh
        // channel as well.
        client = fake::LoopClient{};
        SignOn();
        fake::console.clear();
        fake::client_calls.thinks.clear();
        fake::client_calls.commands.clear();
        std::vector<uint8_t> bytes = c.bytes;
        if (!c.message) {
            // A move with a wrong checksum: its commands and the rest of the
            // packet are ignored, the player stays.
            bytes = fake::MoveMessage(client.chan, 0, -1, {Cmd(1), Cmd(2), Cmd(3)});
            // Byte 1 of a move is its checksum. XOR with a non-zero value is certain to change it,
            // whatever it was.
            bytes[1] ^= 0x5a;
            bytes.insert(bytes.end(), {CLMSG_STRINGCMD, 'h', 'i', 0});
        }
        client.Send(bytes);
        if (c.message) {
            EXPECT_NE(fake::console.find(c.message), std::string::npos) << fake::console;
            EXPECT_EQ(Slot()->state, SLOT_ZOMBIE);
            const auto got = Replies();
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back().kind, svc_disconnect);
        } else {
            EXPECT_EQ(Slot()->state, SLOT_SPAWNED);
            EXPECT_TRUE(fake::client_calls.thinks.empty());
            EXPECT_TRUE(fake::client_calls.commands.empty());
        }
        // The dropped client's slot is still a zombie, so the server is restarted to let the next
        // case sign on in slot 0 again.
        SV_ShutdownServer("", 0);
        SV_StartLevel(0, "three_rooms", 0);
    }
}

TEST_F(SvClient, UserinfoIsAppliedWithTheChannelAddress) {
    SignOn();
    struct Case {
        std::string userinfo;
        int rate, version, message_level;
        const char* name;
    };
    // The order of the rows matters: the message level of 2 set by "d" stays for the later rows,
    // which send none, while rate and version fall back to 5000 and 100. Rates are held between
    // 100 and 15000. In names the high bit is stripped, so 0xe5 becomes 0x65, "e"; 0x8a becomes a
    // line feed and is dropped.
    const Case cases[] = {
        {"\\name\\a\\rate\\50", 100, 100, 0, "a"},
        {"\\name\\b", 5000, 100, 0, "b"},
        {"\\name\\c\\rate\\20000\\ver\\90", 15000, 100, 0, "c"},
        {"\\name\\d\\ver\\120\\msg\\2", 5000, 120, 2, "d"},
        {"\\name\\\xe5\xf6\\ip\\10.1.2.3\\ip\\10.4.5.6", 5000, 100, 2, "ev"},
        {"\\name\\x\x8ay\ty", 5000, 100, 2, "xyy"},   // no control characters, whatever the high bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userinfo);
        // A change runs at once only when the interval since the last one has passed; otherwise it
        // would wait and the checks would see the old values.
        svs.real_time += USERINFO_INTERVAL_MS;
        std::vector<uint8_t> bytes{CLMSG_USERINFO};
        bytes.insert(bytes.end(), c.userinfo.begin(), c.userinfo.end());
        bytes.push_back(0);
        client.Send(bytes);
        EXPECT_EQ(Slot()->rate, c.rate);
        EXPECT_EQ(Slot()->version, c.version);
        EXPECT_EQ(Slot()->message_level, c.message_level);
        EXPECT_STREQ(Slot()->name, c.name);
        // Whatever the client wrote, "ip" is the channel's address, once.
        EXPECT_STREQ(Info_GetValue(Slot()->userinfo, "ip"), "loopback");
        EXPECT_EQ(std::string(Slot()->userinfo).find("10."), std::string::npos) << Slot()->userinfo;
        EXPECT_EQ(fake::client_calls.userinfo_changes.back(), Slot()->userinfo);
    }

    // A userinfo with no room left for the address is not taken.
    const std::string before = Slot()->userinfo;
    std::string full = "\\name\\f\\pad\\";
    // Pads the text to the longest that fits with its terminator, leaving no room to add the "ip"
    // pair.
    full += std::string(MAX_USERINFO - 1 - full.size(), 'p');
    // Two bytes more than the text: the kind in front and the terminating zero, which the vector
    // has already set.
    std::vector<uint8_t> bytes(full.size() + 2);
    bytes[0] = CLMSG_USERINFO;
    std::copy(full.begin(), full.end(), bytes.begin() + 1);
    svs.real_time += USERINFO_INTERVAL_MS;
    client.Send(bytes);
    EXPECT_EQ(before, Slot()->userinfo);
}

TEST_F(SvClient, UserinfoChangesRunOncePerIntervalAndTheNewestIsKept) {
    SignOn();
    svs.real_time += USERINFO_INTERVAL_MS;
    // Signing on may already have made calls, so the checks below count from here.
    const size_t calls = fake::client_calls.userinfo_changes.size();
    // Thirty changes in one packet: the first runs, the newest waits.
    std::vector<uint8_t> packet;
    for (int n = 0; n < 30; ++n) {
        const std::string text = "\\name\\n" + std::to_string(n);
        packet.push_back(CLMSG_USERINFO);
        packet.insert(packet.end(), text.begin(), text.end());
        packet.push_back(0);
    }
    client.Send(packet);
    EXPECT_EQ(fake::client_calls.userinfo_changes.size(), calls + 1);
    EXPECT_STREQ(Slot()->name, "n0");
    // Another packet within the interval: nothing runs.
    svs.real_time += USERINFO_INTERVAL_MS / 2;
    client.Send(packet);
    EXPECT_EQ(fake::client_calls.userinfo_changes.size(), calls + 1);
    // Once the interval has passed the newest text runs, without another packet.
    svs.real_time += USERINFO_INTERVAL_MS / 2;
    // No packet is waiting, so it is the read step itself that runs the text held back. The second
    // call below shows that the text is used up once it has run.
    SV_ReadPackets();
    EXPECT_EQ(fake::client_calls.userinfo_changes.size(), calls + 2);
    EXPECT_STREQ(Slot()->name, "n29");
    SV_ReadPackets();
    EXPECT_EQ(fake::client_calls.userinfo_changes.size(), calls + 2);
}

TEST_F(SvClient, BeginIsTakenOnlyAtTheEndOfTheSignOn) {
    struct Case {
        const char* name;
        int steps;            // 0: just connected; 1: after "new"; 2: whole sign-on before "begin"
        int count_offset;
        ClientSlotState state;
        int begins;
    };
    const Case cases[] = {
        {"right after the connect", 0, 0, SLOT_CONNECTED, 0},
        {"after new only", 1, 0, SLOT_CONNECTED, 0},
        {"after the baselines", 2, 0, SLOT_SPAWNED, 1},
        {"wrong spawn count", 2, 1, SLOT_CONNECTED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::client_calls = {};
        // A new qport makes each connect a different client. Its slot is then found by that qport,
        // since nothing here fixes which slot it gets.
        client.qport++;
        ASSERT_EQ(client.Connect("\\name\\b"), "client_connect");
        ClientSlot* slot = nullptr;
        for (int i = 0; i < svs.max_clients; ++i)
            if (svs.clients[i].state == SLOT_CONNECTED && svs.clients[i].channel.qport == client.qport)
                slot = &svs.clients[i];
        ASSERT_NE(slot, nullptr);
        if (c.steps >= 1) {
            client.SendString("new");
            Replies();
        }
        // Starting at the last entity index leaves no further baselines to send, so a single
        // request completes this step.
        if (c.steps >= 2) client.SendString("baselines " + Count() + " " + std::to_string(MAX_EDICTS - 1));
        // Sent seven times to show that repeats change nothing: a good "begin" counts once, and a
        // bad one is not accepted on a later try.
        for (int n = 0; n < 7; ++n) client.SendString("begin " + std::to_string(svs.spawn_count + c.count_offset));
        EXPECT_EQ(slot->state, c.state);
        EXPECT_EQ(fake::client_calls.begins, c.begins);
        client.Receive();
        client.SendString("disconnect");
        // "disconnect" leaves the slot a zombie; freeing it by hand keeps it from staying taken
        // for the cases that follow.
        slot->state = SLOT_FREE;
    }
}

TEST_F(SvClient, DisconnectAndTheNextServer) {
    SignOn();
    client.SendString("disconnect");
    EXPECT_EQ(Slot()->state, SLOT_ZOMBIE);
    EXPECT_EQ(fake::client_calls.disconnects, 1);
    auto got = Replies();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, svc_disconnect);

    // "nextserver" does nothing during a game.
    const int count = svs.spawn_count;
    SV_AdvanceToNextServer();
    // Starting a level changes the spawn count, so an equal count means that the level was left
    // running.
    EXPECT_EQ(svs.spawn_count, count);
}

}  // namespace
