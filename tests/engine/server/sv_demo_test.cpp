// Server demos: a recording read back block by block, and playback that
// sends each block to the clients, ends at the end marker, and refuses
// blocks that cannot be a packet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/foundation/delta.h"
#include "fake_clients.h"
#include "support/test_client.h"

namespace {

namespace fs = std::filesystem;

std::string LittleEndian(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

// A demo file split into its blocks; `ended` when it closes with the end
// marker and nothing after it.
struct DemoFile {
    std::vector<std::vector<uint8_t>> blocks;
    bool ended = false;
};

DemoFile ReadDemoFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string file = ss.str();
    DemoFile demo;
    size_t at = 0;
    while (at + 4 <= file.size()) {
        int32_t length;
        memcpy(&length, file.data() + at, 4);
        at += 4;
        if (length == -1) {
            demo.ended = at == file.size();
            break;
        }
        if (length < 0 || at + static_cast<size_t>(length) > file.size()) break;
        demo.blocks.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + length);
        at += static_cast<size_t>(length);
    }
    return demo;
}

// A message read from a block.
SizeBuffer Reader(std::vector<uint8_t>& block) {
    SizeBuffer msg;
    SZ_Setup(&msg, block.data(), static_cast<int>(block.size()));
    msg.cur_size = static_cast<int>(block.size());
    return msg;
}

class SvDemo : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("bramvel_demo_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "demos");
        fake::StartEngineWithClients();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        FS_AddSearchDir(root.c_str());
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "4");
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(SvDemo, ARecordingReadsBack) {
    fake::on_spawn = [] {
        Edict* crate = fake::Spawn(5, {-200, 40, 16}, {-8, -8, -8}, {8, 8, 8}, SOLID_BBOX);
        crate->head.s.model_index = 3;
        fake::Spawn(6, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT);   // nothing to show
        Edict* hidden = fake::Spawn(7, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT);
        hidden->head.s.model_index = 2;
        hidden->head.server_flags = SERVER_FLAG_NOT_SENT;
    };
    SV_StartLevel(0, "three_rooms", 0);
    ASSERT_EQ(sv.state, SERVER_GAME);
    fake::Run("serverrecord first");
    ASSERT_NE(svs.demo_file, nullptr) << fake::console;

    // Two ticks; in the second the crate moves and makes a sound.
    for (int tick = 0; tick < 2; ++tick) {
        sv.frame_num = 10 + tick;
        if (tick == 1) {
            fake::Ent(5)->head.s.origin = {-190, 40, 16};
            fake::services.entity_sound(fake::Ent(5), 1, 4, 1.0f, 1.0f, 0);
        }
        SV_RecordDemoFrame();
    }
    fake::Run("serverstop");
    EXPECT_EQ(svs.demo_file, nullptr);
    EXPECT_NE(fake::console.find("Recording completed.\n"), std::string::npos);

    DemoFile demo = ReadDemoFile(root / "demos" / "first.rcd");
    EXPECT_TRUE(demo.ended);
    ASSERT_EQ(demo.blocks.size(), 3u);

    // The first block: every configstring of the level.
    SizeBuffer msg = Reader(demo.blocks[0]);
    int strings = 0;
    while (Msg_ReadByte(&msg) == svc_configstring) {
        const int index = Msg_ReadShort(&msg);
        EXPECT_STREQ(Msg_ReadString(&msg), sv.config_strings[index]);
        ++strings;
    }
    int expected = 0;
    for (const auto& row : sv.config_strings) expected += row[0] ? 1 : 0;
    EXPECT_EQ(strings, expected);

    // Then one block per tick with every entity that shows, and the tick's
    // multicast data after the list.
    static EntityState zero_baselines[MAX_EDICTS];
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        msg = Reader(demo.blocks[static_cast<size_t>(1 + tick)]);
        EXPECT_EQ(Msg_ReadByte(&msg), svc_frame);
        EXPECT_EQ(Msg_ReadLong(&msg), 10 + tick);
        EXPECT_EQ(Msg_ReadByte(&msg), svc_packetentities);
        std::vector<EntityState> entities;
        ASSERT_TRUE(TestClient_ReadPacketEntities(&msg, {}, zero_baselines, &entities));
        ASSERT_EQ(entities.size(), 1u);
        EXPECT_EQ(entities[0].number, 5);
        EXPECT_EQ(entities[0].origin, (tick == 0 ? Vector3{-200, 40, 16} : Vector3{-190, 40, 16}));
        const int kind = Msg_ReadByte(&msg);
        EXPECT_EQ(kind, tick == 1 ? svc_sound : -1);
    }
}

// A real level's sign-on is far longer than a packet: the recording must
// still play back on this server, every block sent whole to the end marker.
TEST_F(SvDemo, ALongLevelPlaysBackWholeToTheEnd) {
    // The block a packet carries beside the channel header.
    constexpr size_t kBlockLimit = MAX_MSGLEN - NETCHAN_HEADER;
    constexpr int kCrates = 200;
    fake::on_spawn = [] {
        for (int i = 0; i < 80; ++i)
            fake::services.register_sound(Com_Format("world/ambience/generator_hum_loop_%02d.wav", i));
        // A status-bar program that fills its rows runs past any one block.
        fake::services.set_config_string(CONFIG_STATUS_BAR, std::string(CONFIG_STATUS_BAR_ROWS * 64 - 8, 'x').c_str());
        for (int i = 0; i < kCrates; ++i) {
            Edict* crate = fake::Spawn(5 + i, {static_cast<float>(-900 + 9 * i), 40, 16}, {-8, -8, -8}, {8, 8, 8},
                                       SOLID_BBOX);
            crate->head.s.model_index = 3;
        }
    };
    SV_StartLevel(0, "three_rooms", 0);
    ASSERT_EQ(sv.state, SERVER_GAME);
    fake::Run("serverrecord long");
    ASSERT_NE(svs.demo_file, nullptr) << fake::console;
    std::map<int, std::string> signon;
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i) {
        if (sv.config_strings[i][0]) signon[i] = sv.config_strings[i];
    }

    // Tick 0: a frame alone. Tick 1: more multicast than its buffer holds.
    // Tick 2: a little, which cannot ride with the full frame.
    const int changes[] = {0, 60, 5};
    for (int tick = 0; tick < 3; ++tick) {
        sv.frame_num = 20 + tick;
        for (int i = 0; i < changes[tick]; ++i)
            fake::services.set_config_string(CONFIG_GENERAL + i, Com_Format("tick %i change %i: the gate opens", tick, i));
        SV_RecordDemoFrame();
    }
    std::map<int, std::string> live;
    for (int i = CONFIG_GENERAL; i < MAX_CONFIGSTRINGS; ++i) {
        if (sv.config_strings[i][0]) live[i] = sv.config_strings[i];
    }
    fake::Run("serverstop");
    SV_ShutdownServer("", 0);

    DemoFile demo = ReadDemoFile(root / "demos" / "long.rcd");
    ASSERT_TRUE(demo.ended);
    size_t signon_bytes = 0;
    for (const auto& block : demo.blocks) {
        EXPECT_GT(block.size(), 0u);
        EXPECT_LE(block.size(), kBlockLimit);
        if (!block.empty() && block[0] == svc_configstring) signon_bytes += block.size();
    }
    ASSERT_GT(signon_bytes, 2 * kBlockLimit);   // the fixture does what it is for

    Cvar_SetForced("nextserver", "");
    SV_StartLevel(1, "long.rcd", 0);
    ASSERT_EQ(sv.state, SERVER_DEMO);
    fake::LoopClient viewer;
    ASSERT_EQ(viewer.Connect("\\name\\viewer"), "client_connect");
    viewer.SendString("new");
    ASSERT_NE(sv.demo_file, nullptr);
    Cvar_FindOrCreate("demo_over", "0", 0);
    Cvar_SetForced("demo_over", "0");
    Cvar_SetForced("nextserver", "demo_over 1");

    // Every block arrives whole, one per tick, in order; then the end.
    std::vector<std::vector<uint8_t>> received;
    for (size_t tick = 0; tick <= demo.blocks.size(); ++tick) {
        SV_SendClientMessages();
        const auto bodies = viewer.Receive();
        if (tick == demo.blocks.size()) {
            EXPECT_TRUE(bodies.empty());
            break;
        }
        ASSERT_EQ(bodies.size(), 1u) << "block " << tick;
        ASSERT_EQ(bodies[0], demo.blocks[tick]) << "block " << tick;
        received.push_back(bodies[0]);
    }
    EXPECT_EQ(sv.demo_file, nullptr);
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("demo_over"), "1");

    // What the viewer was told: every message whole, every sign-on string,
    // the frames with as many crates as fit, and the later changes.
    std::map<int, std::string> strings;
    std::vector<int> frames;
    static EntityState zero_baselines[MAX_EDICTS];
    for (auto& body : received) {
        SizeBuffer msg = Reader(body);
        for (int kind; (kind = Msg_ReadByte(&msg)) != -1;) {
            if (kind == svc_configstring) {
                const int index = Msg_ReadShort(&msg);
                const std::string text = Msg_ReadString(&msg);
                // Before the first frame (the sign-on) each string comes once.
                EXPECT_TRUE(!frames.empty() || !strings.count(index)) << index;
                strings[index] = text;
            } else {
                ASSERT_EQ(kind, svc_frame);
                frames.push_back(Msg_ReadLong(&msg));
                ASSERT_EQ(Msg_ReadByte(&msg), svc_packetentities);
                std::vector<EntityState> entities;
                ASSERT_TRUE(TestClient_ReadPacketEntities(&msg, {}, zero_baselines, &entities));
                ASSERT_GT(entities.size(), 10u);
                ASSERT_LT(entities.size(), static_cast<size_t>(kCrates));
                for (size_t i = 0; i < entities.size(); ++i) {
                    EXPECT_EQ(entities[i].number, static_cast<int>(5 + i));
                    EXPECT_EQ(entities[i].origin[0], static_cast<float>(-900 + 9 * static_cast<int>(i)));
                }
            }
            ASSERT_FALSE(Msg_ReadPastEnd(&msg));
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{20, 21, 22}));
    for (const auto& [index, text] : signon) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(strings.count(index));
        // A text too long for any block arrives cut, never overlong.
        if (text.size() + 4 <= kBlockLimit) {
            EXPECT_EQ(strings[index], text);
        } else {
            EXPECT_FALSE(strings[index].empty());
            EXPECT_EQ(text.compare(0, strings[index].size(), strings[index]), 0);
        }
    }
    // Tick 1 overflowed its buffer and kept only its newest changes; those
    // that arrived are right, and tick 2's all arrived.
    for (const auto& [index, text] : strings) {
        if (index < CONFIG_GENERAL) continue;
        EXPECT_EQ(text, live[index]) << index;
    }
    for (int i = 0; i < changes[2]; ++i) EXPECT_EQ(strings[CONFIG_GENERAL + i], live[CONFIG_GENERAL + i]);
}

TEST_F(SvDemo, RecordingNeedsALevelAndAPlainName) {
    fake::Run("serverrecord nolevel");
    EXPECT_NE(fake::console.find("You must be in a level to record.\n"), std::string::npos);
    SV_StartLevel(0, "three_rooms", 0);
    for (const char* name : {"../escape", "sub/dir", "x:y"}) {
        fake::console.clear();
        fake::Run((std::string("serverrecord ") + name).c_str());
        EXPECT_EQ(svs.demo_file, nullptr) << name;
    }
    EXPECT_FALSE(fs::exists(root / "escape.rcd"));
    fake::Run("serverstop");
    EXPECT_NE(fake::console.find("Not doing a serverrecord.\n"), std::string::npos);
}

TEST_F(SvDemo, PlaybackSendsBlocksAndRefusesBadOnes) {
    const std::string one = "\x08\x08";   // two svc_nop
    const std::string two = "\x08";
    std::ofstream(root / "demos" / "good.rcd", std::ios::binary)
        << LittleEndian(2) << one << LittleEndian(1) << two << LittleEndian(-1);
    std::ofstream(root / "demos" / "neg.rcd", std::ios::binary) << LittleEndian(-5) << one;
    std::ofstream(root / "demos" / "big.rcd", std::ios::binary) << LittleEndian(1401) << std::string(1401, '\x08');
    std::ofstream(root / "demos" / "cut.rcd", std::ios::binary) << LittleEndian(2) << one << LittleEndian(9) << "ab";

    struct Case {
        const char* name;
        std::vector<std::string> blocks;   // sent before the end
        const char* error;                 // raised instead of the end, or null
    };
    const Case cases[] = {
        {"good.rcd", {one, two}, nullptr},
        {"cut.rcd", {one}, nullptr},
        {"neg.rcd", {}, "SV_SendClientMessages: bad demo block length -5"},
        {"big.rcd", {}, "SV_SendClientMessages: msglen > MAX_MSGLEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetForced("nextserver", "");
        SV_StartLevel(1, c.name, 0);
        ASSERT_EQ(sv.state, SERVER_DEMO);
        fake::LoopClient viewer;
        ASSERT_EQ(viewer.Connect("\\name\\viewer"), "client_connect");
        viewer.SendString("new");
        ASSERT_NE(sv.demo_file, nullptr);
        Cvar_FindOrCreate("demo_over", "0", 0);
        Cvar_SetForced("demo_over", "0");
        Cvar_SetForced("nextserver", "demo_over 1");

        for (const std::string& expected : c.blocks) {
            SV_SendClientMessages();
            const auto bodies = viewer.Receive();
            ASSERT_EQ(bodies.size(), 1u);
            EXPECT_EQ(std::string(bodies[0].begin(), bodies[0].end()), expected);
        }
        if (c.error) {
            ERROR_LEVEL level = ERROR_FATAL;
            EXPECT_EQ(fake::ErrorOf([] { SV_SendClientMessages(); }, &level), c.error);
            EXPECT_EQ(level, ERROR_ABORT_GAME);
        } else {
            // The end: nothing is sent, the next server is started.
            SV_SendClientMessages();
            EXPECT_TRUE(viewer.Receive().empty());
            EXPECT_EQ(sv.demo_file, nullptr);
            Cbuf_ExecuteAll();
            EXPECT_STREQ(Cvar_String("demo_over"), "1");
        }
        SV_ShutdownServer("", 0);
    }
}

}  // namespace
