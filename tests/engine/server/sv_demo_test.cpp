// Server demos: a recording read back block by block, and playback that
// sends each block to the clients, ends at the end marker, and refuses
// blocks that cannot be a packet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

    std::ifstream in(root / "demos" / "first.rcd", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string file = ss.str();
    size_t at = 0;
    auto next_block = [&](std::vector<uint8_t>* block) {
        if (at + 4 > file.size()) return false;
        int32_t length;
        memcpy(&length, file.data() + at, 4);
        at += 4;
        if (length < 0 || at + static_cast<size_t>(length) > file.size()) return false;
        block->assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + length);
        at += static_cast<size_t>(length);
        return true;
    };

    // The first block: every configstring of the level.
    std::vector<uint8_t> block;
    ASSERT_TRUE(next_block(&block));
    SizeBuffer msg;
    SZ_Setup(&msg, block.data(), static_cast<int>(block.size()));
    msg.cur_size = static_cast<int>(block.size());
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
        ASSERT_TRUE(next_block(&block));
        SZ_Setup(&msg, block.data(), static_cast<int>(block.size()));
        msg.cur_size = static_cast<int>(block.size());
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
    EXPECT_FALSE(next_block(&block));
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
